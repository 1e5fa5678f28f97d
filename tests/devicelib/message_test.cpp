// Short messages over loopback: each terminal layout (text coding and id width) gives its message
// size, head size, byte order of the text and result types, for add, read, heads and delete.
#include "sdk_fixture.h"

using namespace stlx;
using namespace stlx::test;

namespace {

struct LayoutCase
{
    const char *name;
    const char *model;
    bool ver4; // the basic configuration promotes the terminal to version-4 ids
    std::size_t size, head;
    bool utf16;
    int readType, addType, headsType;
};

const LayoutCase kLayouts[] = {
    {"Utf16", "J8QEX", false, 107, 11, true, STLX_RES_MSGGETBYIDX_UTF16, STLX_RES_MSGADDNEW_UTF16, STLX_RES_MSGGETALLHEAD_UTF16},
    {"Utf16Ver4", "J8QEX", true, 130, 34, true, STLX_RES_MSGGETBYIDX_UTF16, STLX_RES_MSGADDNEW_UTF16,
     STLX_RES_MSGGETALLHEAD_UTF16},
    {"SingleByte", "B3X", false, 59, 11, false, STLX_RES_MSGGETBYIDX, STLX_RES_MSGADDNEW, STLX_RES_MSGGETALLHEAD},
    {"SingleByteVer4", "B3X", true, 82, 34, false, STLX_RES_MSGGETBYIDX, STLX_RES_MSGADDNEW, STLX_RES_MSGGETALLHEAD},
};

sim::TerminalState StateFor(const LayoutCase &c)
{
    sim::TerminalState s;
    s.model = c.model;
    if (c.ver4) {
        s.flagByte = 0x41;
        s.protocolByte = 2;
    }
    return s;
}

std::vector<std::uint8_t> Tail(const Result &r, std::size_t from)
{
    return {r.payload.begin() + static_cast<long>(from), r.payload.end()};
}

} // namespace

class MessageLayoutTest : public SdkFixture, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P(MessageLayoutTest, AddReadHeadsAndDeleteUseTheTerminalsLayout)
{
    const LayoutCase c = GetParam();
    StartServer();
    auto &t = Connect(StateFor(c));
    auto online = Take(STLX_RES_DEV_ONLINE);
    ASSERT_TRUE(online);
    const int idx = online->idx;
    ASSERT_EQ((online->As<STLX_RET_DEV_ONLINE_STRU>().DevTypeFlag & DEV_TYPE_VER_4_NEWID) != 0, c.ver4);
    sim.Locked([&] { return t.state.blocks.messageHeadBytes = c.head; });

    // A caller's message longer than the terminal's: exactly the message size goes out and comes back.
    std::vector<std::uint8_t> text(c.size + 20);
    for (std::size_t k = 0; k < text.size(); ++k)
        text[k] = static_cast<std::uint8_t>(k + 1);
    ASSERT_EQ(Stlx_MsgAddNew(h, idx, text.data(), static_cast<int>(text.size())), 1);
    auto added = Take(c.addType);
    ASSERT_TRUE(added);
    const auto addHead = added->As<STLX_RET_MESSAGE_STRU>();
    EXPECT_EQ(addHead.Result, 0);
    EXPECT_EQ(addHead.Length, static_cast<int>(c.size));
    const std::vector<std::uint8_t> sent(text.begin(), text.begin() + static_cast<long>(c.size));
    EXPECT_EQ(Tail(*added, 12), sent);
    EXPECT_EQ(sim.Locked([&] { return t.state.blocks.messages[1]; }), sent);

    // Read back: a UTF-16 text arrives little-endian (each byte pair behind the head turned round).
    ASSERT_EQ(Stlx_MsgGetByIdx(h, idx, 1), 1);
    auto read = Take(c.readType);
    ASSERT_TRUE(read);
    std::vector<std::uint8_t> expected = sent;
    if (c.utf16)
        for (std::size_t k = c.head; k + 1 < expected.size(); k += 2)
            std::swap(expected[k], expected[k + 1]);
    EXPECT_EQ(read->As<STLX_RET_MESSAGE_STRU>().Length, static_cast<int>(c.size));
    EXPECT_EQ(Tail(*read, 12), expected);

    ASSERT_EQ(Stlx_MsgGetAllHead(h, idx), 1);
    auto heads = Take(c.headsType);
    ASSERT_TRUE(heads);
    EXPECT_EQ(Tail(*heads, 12), std::vector<std::uint8_t>(sent.begin(), sent.begin() + static_cast<long>(c.head)));

    ASSERT_EQ(Stlx_MsgDelByIdx(h, idx, 1), 1);
    auto deleted = Take(STLX_RES_MSGDELBYIDX);
    ASSERT_TRUE(deleted);
    ASSERT_EQ(deleted->payload.size(), 12u);
    EXPECT_EQ(deleted->As<STLX_RET_MSGDEL_STRU>().Result, 0);
    EXPECT_EQ(deleted->As<STLX_RET_MSGDEL_STRU>().MessageNo, 1);

    // The terminal refuses a read of the deleted message: no bytes, a 12-byte payload.
    ASSERT_EQ(Stlx_MsgGetByIdx(h, idx, 1), 1);
    auto refused = Take(c.readType);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->payload.size(), 12u);
    EXPECT_EQ(refused->As<STLX_RET_MESSAGE_STRU>().Result, -1);
    EXPECT_EQ(refused->As<STLX_RET_MESSAGE_STRU>().Length, 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, MessageLayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const auto &info) { return std::string(info.param.name); });
