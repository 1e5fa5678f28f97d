// Firmware upload in pieces and the firmware state; log-record counting, paged reading, the
// further operations and entries pushed by the terminal. Over loopback against the simulator.
#include "sdk_fixture.h"

using namespace stlx;
using namespace stlx::test;

namespace {

// The bytes follow from their position alone, so a test can build the same content again and
// compare it with what the simulator put together.
std::vector<std::uint8_t> FileOf(std::size_t n)
{
    std::vector<std::uint8_t> data(n);
    for (std::size_t k = 0; k < n; ++k)
        data[k] = static_cast<std::uint8_t>(k * 13 + 5);
    return data;
}

// One upload and what it should become. The pieces have to add up to fileSize, and flags needs one
// value for each piece, since the test walks both lists with the same index.
struct PieceCase
{
    const char *name;
    std::size_t fileSize;
    std::vector<std::size_t> pieces;
    std::vector<std::uint8_t> flags;
};

} // namespace

// The fixture already brings the test base class, so the parameter comes in through
// WithParamInterface. TestWithParam would add a second testing::Test base.
class FirmwareTest : public SdkFixture, public ::testing::WithParamInterface<PieceCase>
{
};

// One call to the export leads to one progress result for each piece. The test compares these
// results, then the frames the terminal received, and at last the file it assembled from them.
TEST_P(FirmwareTest, FileGoesOutInPiecesWithTheirFlags)
{
    const PieceCase c = GetParam();
    StartServer();
    auto &t = Connect();
    auto online = Take(STLX_RES_DEV_ONLINE);
    ASSERT_TRUE(online);
    const auto data = FileOf(c.fileSize);
    ASSERT_EQ(Stlx_UploadFile(h, online->idx, 0x123456, "firmware-image.bin", data.data(), static_cast<int>(data.size())), 1);
    auto progress = TakeAll(STLX_RES_UPLOADFILE, c.pieces.size());
    ASSERT_EQ(progress.size(), c.pieces.size());
    std::size_t sent = 0;
    for (std::size_t k = 0; k < progress.size(); ++k) {
        // BytesSent is a running total, not the size of the piece: for 70,000 bytes the results
        // say 32768, 65536 and 70000.
        sent += c.pieces[k];
        const auto p = progress[k].As<STLX_RET_UPLOADFILE_STRU>();
        EXPECT_EQ(p.Result, 0);
        EXPECT_EQ(p.FileSize, static_cast<int>(c.fileSize));
        EXPECT_EQ(p.BytesSent, static_cast<int>(sent));
    }
    // The frames are copied out under the simulator's lock, so the checks below work on a list
    // that no longer changes.
    const auto frames = sim.Locked([&] {
        std::vector<sim::Frame> pieces;
        for (const auto &f : t.received)
            if (f.code == 0x10)
                pieces.push_back(f);
        return pieces;
    });
    ASSERT_EQ(frames.size(), c.pieces.size());
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const auto &body = frames[k].body;
        // The 16 bytes in front of the data are one flag byte, three bytes of the caller's number
        // in big-endian order and 12 bytes of the file name.
        EXPECT_EQ(body.size(), 16 + c.pieces[k]);
        EXPECT_EQ(body[0], c.flags[k]) << "piece " << k;
        EXPECT_EQ(sim::GetBe(body.data() + 1, 3), 0x123456u);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(body.data() + 4), 12), "firmware-ima"); // 12 characters kept
    }
    EXPECT_EQ(sim.Locked([&] { return t.state.blocks.firmware; }), data);
}

// The sizes cover a file with a middle piece, one that fills a piece exactly and one that is a
// single byte longer. In the flags 1 marks the first piece, 0 a middle one and 2 the last; a file
// of one piece carries 2, so last goes before first. The names become part of the test names and
// may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, FirmwareTest,
                         ::testing::Values(PieceCase{"Bytes70000", 70000, {32768, 32768, 4464}, {1, 0, 2}},
                                           PieceCase{"Bytes32768", 32768, {32768}, {2}},
                                           PieceCase{"Bytes32769", 32769, {32768, 1}, {1, 2}}),
                         [](const auto &info) { return std::string(info.param.name); });

class FirmwareAndLog : public SdkFixture
{
protected:
    // The state is moved into the simulated terminal, so a test fills it in before this call. The
    // returned index is what the exports take, and term is null until the call has set it.
    int Online(sim::TerminalState s = {})
    {
        StartServer();
        return ConnectOnline(std::move(s), &term);
    }
    sim::Terminal *term = nullptr;
};

TEST_F(FirmwareAndLog, RefusedPieceEndsTheUploadAndTheNextOneStartsAfresh)
{
    const int idx = Online();
    // While 0x10 is in the refuse set the terminal turns each piece down. It is taken out again
    // before the second upload.
    sim.Locked([&] { return term->refuse.insert(0x10); });
    const auto data = FileOf(70000);
    ASSERT_EQ(Stlx_UploadFile(h, idx, 1, "fw", data.data(), 70000), 1);
    auto refused = Take(STLX_RES_UPLOADFILE);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->As<STLX_RET_UPLOADFILE_STRU>().Result, -1);
    // The refused piece is counted as sent, so BytesSent says how far the upload got and not how
    // much the terminal accepted.
    EXPECT_EQ(refused->As<STLX_RET_UPLOADFILE_STRU>().BytesSent, 32768);
    sim.Locked([&] { return term->refuse.erase(0x10); });
    ASSERT_EQ(Stlx_UploadFile(h, idx, 1, "fw", data.data(), 70000), 1);
    auto again = TakeAll(STLX_RES_UPLOADFILE, 3);
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again.back().As<STLX_RET_UPLOADFILE_STRU>().BytesSent, 70000);
    // One refused piece and the three of the full second upload make 4. After the refusal no
    // further piece of the first upload went out, and the second began again with its first piece.
    EXPECT_EQ(sim.Locked([&] { return term->CountReceived(0x10); }), 4u);
    EXPECT_EQ(Stlx_UploadFile(h, idx, 1, "fw", data.data(), 0), -1);
}

TEST_F(FirmwareAndLog, FirmwareStateCarriesTheAnswersTwoBytes)
{
    sim::TerminalState s;
    // The two bytes have different values, so an exchange of State0 and State1 would be noticed.
    s.blocks.firmwareState[0] = 2;
    s.blocks.firmwareState[1] = 77;
    const int idx = Online(s);
    ASSERT_EQ(Stlx_UpdateDevStatus(h, idx), 1);
    auto state = Take(STLX_RES_UPLOADFILE_STATUS);
    ASSERT_TRUE(state);
    ASSERT_EQ(state->payload.size(), 16u);
    EXPECT_EQ(state->As<STLX_RET_UPLOADFILE_STATUS_STRU>().State0, 2);
    EXPECT_EQ(state->As<STLX_RET_UPLOADFILE_STATUS_STRU>().State1, 77);
}

namespace {

// The selection bytes run from 0xA0 to 0xA7, which lets a test recognise them, and their order, in
// the request the terminal receives.
STLX_LOG_RECORD_REQ_STRU LogRequest(std::uint8_t operation, std::uint8_t extra = 0)
{
    STLX_LOG_RECORD_REQ_STRU r{};
    for (int k = 0; k < 8; ++k)
        r.Selection[k] = static_cast<std::uint8_t>(0xA0 + k);
    r.Operation = operation;
    r.Extra = extra;
    return r;
}

// The export takes plain bytes, so the structure's layout is part of the call: moving a field
// changes what the library reads.
int Manage(STLX_HANDLE h, int idx, const STLX_LOG_RECORD_REQ_STRU &r)
{
    return Stlx_ManageLogRecord(h, idx, reinterpret_cast<const std::uint8_t *>(&r));
}

} // namespace

TEST_F(FirmwareAndLog, ReadingThirtyEntriesAsksPagesOfTwentyFiveAndFive)
{
    sim::TerminalState s;
    for (int k = 0; k < 30; ++k) {
        std::array<std::uint8_t, 13> e{};
        // The values wrap at 256: entry 20 starts with 260 - 256 = 4. The checks below use the
        // same cast and so expect the wrapped value.
        for (int b = 0; b < 13; ++b)
            e[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(k * 13 + b);
        s.blocks.logEntries.push_back(e);
    }
    const int idx = Online(s);
    ASSERT_EQ(Manage(h, idx, LogRequest(1)), 1);
    auto entries = TakeAll(STLX_RES_MANAGE_LOG_RECORD, 30);
    ASSERT_EQ(entries.size(), 30u);
    for (std::size_t k = 0; k < entries.size(); ++k) {
        ASSERT_EQ(entries[k].payload.size(), 40u);
        const auto r = entries[k].As<STLX_RET_LOG_RECORD_STRU>();
        EXPECT_EQ(r.Operation, 1);
        EXPECT_EQ(r.Result, 0);
        // Count is the total from the first request and is the same on all results, while EntryNo
        // runs from 1 to 30 across both pages.
        EXPECT_EQ(r.Count, 30);
        EXPECT_EQ(r.EntryNo, static_cast<int>(k + 1));
        EXPECT_EQ(r.Entry[0], static_cast<std::uint8_t>(k * 13));
        EXPECT_EQ(r.Entry[12], static_cast<std::uint8_t>(k * 13 + 12));
    }
    // Count, then start 0 count 25, then start 25 count 5; each with the caller's selection.
    const auto asked = sim.Locked([&] {
        // A request body has 14 bytes: the selection in 0 to 7, the operation in 8, the start as
        // four big-endian bytes in 9 to 12 and the count in 13.
        std::vector<std::tuple<int, std::uint32_t, int>> list;
        for (const auto &f : term->received)
            if (f.code == 0x13) {
                EXPECT_EQ(f.body.size(), 14u);
                EXPECT_EQ(f.body[0], 0xA0);
                EXPECT_EQ(f.body[7], 0xA7);
                list.emplace_back(f.body[8], sim::GetBe(f.body.data() + 9, 4), f.body[13]);
            }
        return list;
    });
    EXPECT_EQ(asked, (std::vector<std::tuple<int, std::uint32_t, int>>{{0, 0, 0}, {1, 0, 25}, {1, 25, 5}}));
}

TEST_F(FirmwareAndLog, CountOperationsAndPushedEntries)
{
    sim::TerminalState s;
    s.blocks.logEntries.resize(7);
    s.blocks.logValue = 9;
    const int idx = Online(s);
    struct Case
    {
        std::uint8_t operation, extra;
        int value, count;
    };
    // Count only; the two further operations with their values; operation 5 asked for itself.
    for (const Case c : {Case{0, 0, 0, 7}, Case{3, 42, 42, 0}, Case{4, 0, 9, 0}, Case{5, 0, 0, 0}, Case{0, 0, 0, 7}}) {
        ASSERT_EQ(Manage(h, idx, LogRequest(c.operation, c.extra)), 1);
        auto r = Take(STLX_RES_MANAGE_LOG_RECORD);
        ASSERT_TRUE(r) << int(c.operation);
        const auto log = r->As<STLX_RET_LOG_RECORD_STRU>();
        EXPECT_EQ(log.Operation, c.operation);
        EXPECT_EQ(log.Result, 0);
        EXPECT_EQ(log.Value, c.value) << int(c.operation);
        EXPECT_EQ(log.Count, c.count) << int(c.operation);
    }
    // Operation 3 sends the caller's further byte as the count byte.
    EXPECT_EQ(sim.Locked([&] {
        for (const auto &f : term->received)
            if (f.code == 0x13 && f.body[8] == 3)
                return static_cast<int>(f.body[13]);
        // A byte can't be -1, so a request that was never sent fails the comparison with 42.
        return -1;
    }),
              42);

    // An entry pushed by the terminal on its own.
    sim::Bytes push{5, 0, 1};
    for (int b = 0; b < 13; ++b)
        push.push_back(static_cast<std::uint8_t>(0x30 + b));
    sim.Locked([&] {
        // The code 0x93 is 0x13 with the top bit set, as in an answer. The entry reaches the
        // caller under the same result code as a requested one, so the operation tells them apart.
        term->Push(sim::Reply{0x93, 0, push, std::nullopt});
        return 0;
    });
    auto pushed = Take(STLX_RES_MANAGE_LOG_RECORD);
    ASSERT_TRUE(pushed);
    const auto log = pushed->As<STLX_RET_LOG_RECORD_STRU>();
    EXPECT_EQ(log.Operation, 5);
    EXPECT_EQ(log.Count, 1);
    EXPECT_EQ(log.EntryNo, 1);
    EXPECT_EQ(log.Entry[0], 0x30);
    EXPECT_EQ(log.Entry[12], 0x3C);
}

// With a count of 0 there is no entry to deliver, yet the caller still gets one result and needn't
// run into a timeout. The silence afterwards shows that it is the only one.
TEST_F(FirmwareAndLog, ReadingWithoutEntriesPostsOneEmptyResult)
{
    const int idx = Online();
    ASSERT_EQ(Manage(h, idx, LogRequest(1)), 1);
    auto r = Take(STLX_RES_MANAGE_LOG_RECORD);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->As<STLX_RET_LOG_RECORD_STRU>().Operation, 1);
    EXPECT_EQ(r->As<STLX_RET_LOG_RECORD_STRU>().Count, 0);
    EXPECT_FALSE(Take(STLX_RES_MANAGE_LOG_RECORD, 300));
}
