// UDP search and set-up against simulated terminals on a loopback "segment": the manager's search
// target points at the segment's port, so nothing is broadcast.
#include "sdk_fixture.h"
#include "tools/terminal_sim_udp.h"

#include "platform/crc16.h"

using namespace stlx;
using namespace stlx::test;

namespace {

// Texts are copied without their terminator; the zeroed structure supplies it, along with the
// padding that the frame comparison expects. The set-up tests rely on these exact values, so a
// change here must be repeated in the expected body.
STLX_UDP_CFG_STRU SetupBlock(int variant, std::uint8_t macLast)
{
    STLX_UDP_CFG_STRU c{};
    const std::uint8_t ip[4] = {10, 0, 0, 9}, mask[4] = {255, 255, 0, 0}, gw[4] = {10, 0, 0, 1}, server[4] = {10, 0, 0, 2};
    std::memcpy(c.Ip, ip, 4);
    std::memcpy(c.Mask, mask, 4);
    std::memcpy(c.Gateway, gw, 4);
    const auto mac = sim::SegmentMac(macLast);
    std::memcpy(c.Mac, mac.data(), 6);
    std::memcpy(c.ServerIp, server, 4);
    c.ServerPort[0] = 0x13;
    c.ServerPort[1] = 0x92;
    c.NetMode = 2;
    c.MachineId = 0x01020304;
    std::memcpy(c.Passthrough, "\x11\x22\x33\x44", 4);
    std::memcpy(c.UserName, "admin", 5);
    std::memcpy(c.Password, "s3cret", 6);
    c.Variant = variant;
    const std::uint8_t dns[4] = {8, 8, 4, 4};
    std::memcpy(c.Dns, dns, 4);
    std::memcpy(c.ServerUrl, "http://cloud.example/att", 24);
    return c;
}

} // namespace

class UdpSearch : public SdkFixture
{
protected:
    // The segment's port is needed here, before a test calls segment.Start(). Tests then add their
    // terminals, start the segment and only after that search or set up, so that the terminals are
    // there when the frame arrives.
    void SetUp() override
    {
        StartServer();
        ASSERT_EQ(Stlx_SetUdpSearchTarget(h, "127.0.0.1", segment.Port(), 0), 1);
    }
    void TearDown() override
    {
        segment.Stop();
        SdkFixture::TearDown();
    }
    sim::UdpSegment segment;
};

TEST_F(UdpSearch, ThreeTerminalsOneAnsweringTwiceFillThreeSlots)
{
    // One terminal with the same serial number and MAC, answering short and then long. The two
    // answers share a slot, and the longer one is expected in it.
    const auto shortA = sim::SearchAnswerBody("J8QEX", "SN-A", sim::SegmentMac(1), false);
    const auto longA = sim::SearchAnswerBody("J8QEX", "SN-A", sim::SegmentMac(1), true);
    const auto longB = sim::SearchAnswerBody("MIRU2YX", "SN-B", sim::SegmentMac(2), true, 11);
    const auto shortC = sim::SearchAnswerBody("B3", "SN-C", sim::SegmentMac(3), false, 12);
    segment.Add(sim::SearchedTerminal(0xA1, {shortA, longA}, 1));
    segment.Add(sim::SearchedTerminal(0xB2, {longB}, 2));
    segment.Add(sim::SearchedTerminal(0xC3, {shortC}, 3));
    segment.Start();
    ASSERT_EQ(STlx_Udp_Search_Dev(h), 1);
    auto found = Take(STLX_RES_UDP_SEARCH_DEV, 8000);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->idx, 0);
    // The payload ends after the slots in use: a 4-byte count and three slots of 180 bytes, 544 in
    // all. Of each slot, 168 bytes are the answer area.
    ASSERT_EQ(found->payload.size(), 4u + 3 * 180);
    const auto r = found->As<STLX_RET_UDP_SEARCH_STRU>();
    ASSERT_EQ(r.Count, 3);
    const std::pair<std::uint32_t, sim::Bytes> expected[] = {{0xA1, longA}, {0xB2, longB}, {0xC3, shortC}};
    for (int k = 0; k < 3; ++k) {
        const auto &slot = r.Slots[k];
        EXPECT_EQ(slot.TerminalId, expected[k].first) << k;
        EXPECT_EQ(slot.AnswerLength, expected[k].second.size()) << k;
        EXPECT_EQ(slot.Zero, 0u);
        sim::Bytes kept(slot.Answer, slot.Answer + 168);
        sim::Bytes want = expected[k].second;
        // Shorter answers are padded with zeros, so the unused tail of the slot is checked as
        // well; AnswerLength keeps the real size.
        want.resize(168, 0);
        EXPECT_EQ(kept, want) << k;
    }
    // The search frame itself: A5, id 0, 0x02, empty body, CRC low byte first.
    const auto frames = segment.Received(1, 1000);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].raw, (sim::Bytes{0xA5, 0, 0, 0, 0, 0x02, 0, 0, 0x47, 0x23}));
}

TEST_F(UdpSearch, TwoAnswersInOneDatagramGiveTwoSlots)
{
    // Both answers carry terminal id 0x77 but differ in serial number and MAC, and they take two
    // slots. The repeated answer of 0xA1 in the test above agreed in both and took one, so the
    // terminal id alone does not decide. Reading must also go on past the first answer in a
    // datagram.
    auto t = sim::SearchedTerminal(0x77, {sim::SearchAnswerBody("J8QEX", "SN-1", sim::SegmentMac(1), true),
                                          sim::SearchAnswerBody("J8QEX", "SN-2", sim::SegmentMac(2), true)});
    t.oneDatagram = true;
    segment.Add(t);
    segment.Start();
    ASSERT_EQ(STlx_Udp_Search_Dev(h), 1);
    auto found = Take(STLX_RES_UDP_SEARCH_DEV, 8000);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->As<STLX_RET_UDP_SEARCH_STRU>().Count, 2);
}

TEST_F(UdpSearch, SilenceEndsTheSearchWithNoTerminal)
{
    segment.Start();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(STlx_Udp_Search_Dev(h), 1);
    auto found = Take(STLX_RES_UDP_SEARCH_DEV, 8000);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->payload.size(), 4u);
    EXPECT_EQ(found->As<STLX_RET_UDP_SEARCH_STRU>().Count, 0);
    // Silence must not end the search early. The clock starts before the call, so the measured
    // time includes the whole search.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
}

struct SetupCase
{
    const char *name;
    int variant;
    // Ten bytes of header and CRC plus the body: 161 bytes make 171, and 57 make 67.
    std::size_t frameBytes;
};

class UdpSetup : public UdpSearch, public ::testing::WithParamInterface<SetupCase>
{
};

TEST_P(UdpSetup, FrameCarriesTheBlockAndTheAcceptingTerminalsIdComesBack)
{
    const SetupCase c = GetParam();
    auto refusing = sim::SearchedTerminal(0x55, {}, 1);
    // This terminal refuses, and its answer must not end the set-up. The result has to name 0x66,
    // which accepts, and neither 0x55 nor the block's own 0x01020304.
    refusing.setupVerdict = 1;
    segment.Add(refusing);
    segment.Add(sim::SearchedTerminal(0x66, {}, 2));
    segment.Start();
    const auto block = SetupBlock(c.variant, 2);
    ASSERT_EQ(STlx_Udp_Set_Dev_Config(h, &block), 1);
    auto done = Take(STLX_RES_UDP_SET_DEV_CONFIG, 8000);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->idx, 0);
    ASSERT_EQ(done->payload.size(), 8u);
    EXPECT_EQ(done->As<STLX_RET_COMMON_STRU>().MachineId, 0x66u);
    EXPECT_EQ(done->As<STLX_RET_COMMON_STRU>().Result, 0);

    const auto frames = segment.Received(1, 1000);
    ASSERT_EQ(frames.size(), 1u);
    const sim::Bytes &f = frames[0].raw;
    ASSERT_EQ(f.size(), c.frameBytes);
    const std::size_t bodyLen = c.frameBytes - 10;
    EXPECT_EQ(sim::Bytes(f.begin(), f.begin() + 8), (sim::Bytes{0xA5, 0, 0, 0, 0, 0x03, 0, static_cast<std::uint8_t>(bodyLen)}));
    sim::Bytes body(57, 0);
    const sim::Bytes head{10, 0,  0, 9, 255, 255,  0,    0, 10,   0,    0,    1,    0x00, 0x1A, 0x2B, 0x3C, 0x4D,
                          2,  10, 0, 0, 2,   0x13, 0x92, 2, 0x01, 0x02, 0x03, 0x04, 0x11, 0x22, 0x33, 0x44};
    std::copy(head.begin(), head.end(), body.begin());
    // The name at 33 and the password at 45 take 12 bytes each, up to 57 where the short form
    // stops. Bytes after the text stay zero.
    std::memcpy(body.data() + 33, "admin", 5);
    std::memcpy(body.data() + 45, "s3cret", 6);
    if (c.variant == 1) {
        // The long form adds 104 bytes: four for the DNS address at 57, then 100 for the server
        // URL at 61, zero-filled up to 161.
        body.resize(161, 0);
        const std::uint8_t dns[4] = {8, 8, 4, 4};
        std::memcpy(body.data() + 57, dns, 4);
        std::memcpy(body.data() + 61, "http://cloud.example/att", 24);
    }
    EXPECT_EQ(sim::Bytes(f.begin() + 8, f.end() - 2), body);
    // The CRC covers everything from the A5 to the last body byte and is sent low byte first,
    // unlike the length field.
    const std::uint16_t crc = CalcCrc16(f.data(), f.size() - 2);
    EXPECT_EQ(f[f.size() - 2], crc & 0xFF);
    EXPECT_EQ(f[f.size() - 1], crc >> 8);
}

INSTANTIATE_TEST_SUITE_P(Variants, UdpSetup, ::testing::Values(SetupCase{"Long", 1, 171}, SetupCase{"Short", 0, 67}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(UdpSearch, SetupPassedOverOrUnansweredEndsWithMinusOne)
{
    auto refusing = sim::SearchedTerminal(0x55, {}, 1);
    refusing.setupVerdict = 1;
    segment.Add(refusing);
    segment.Start();
    auto block = SetupBlock(1, 1);
    ASSERT_EQ(STlx_Udp_Set_Dev_Config(h, &block), 1);
    auto done = Take(STLX_RES_UDP_SET_DEV_CONFIG, 8000);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->As<STLX_RET_COMMON_STRU>().Result, -1);
    EXPECT_EQ(done->As<STLX_RET_COMMON_STRU>().MachineId, 0x01020304u); // the block's own id
    // From here the calls themselves return -1, whereas the set-up above was taken with 1 and
    // failed only in its posted result.
    block.Variant = 2;
    EXPECT_EQ(STlx_Udp_Set_Dev_Config(h, &block), -1);
    EXPECT_EQ(STlx_Udp_Set_Dev_Config(h, nullptr), -1);
    EXPECT_EQ(STlx_Udp_Set_Dev_Config(nullptr, &block), -1);
    EXPECT_EQ(Stlx_SetUdpSearchTarget(h, "not an address", 5050, 0), -1);
    EXPECT_EQ(Stlx_SetUdpSearchTarget(h, "127.0.0.1", 0, 0), -1);
}
