// Connect handshake, online and offline results, client indexes and the result queue, against the
// terminal simulator over loopback.
#include "sdk_fixture.h"

#include "platform/crc16.h"

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace stlx;
using namespace stlx::test;

namespace {

// Builds a request as the library must send it: 0xA5, the machine id in four bytes high byte
// first, the code, the body length in two bytes high byte first, the body, then the CRC low byte
// first. With id 0x01020304, code 0x3C and no body that is A5 01 02 03 04 3C 00 00 and two CRC
// bytes, 10 in all.
std::vector<std::uint8_t> RequestFrame(std::uint32_t id, std::uint8_t code, const std::vector<std::uint8_t> &body = {})
{
    std::vector<std::uint8_t> f;
    f.reserve(10 + body.size());
    for (int shift : {24, 16, 8, 0})
        f.push_back(static_cast<std::uint8_t>(id >> shift));
    f.insert(f.begin(), 0xA5);
    f.push_back(code);
    f.push_back(static_cast<std::uint8_t>(body.size() >> 8));
    f.push_back(static_cast<std::uint8_t>(body.size()));
    for (auto b : body)
        f.push_back(b);
    // The CRC covers all bytes before it, the start byte included, so it is worked out before its
    // own two bytes are added.
    const std::uint16_t crc = CalcCrc16(f.data(), f.size());
    f.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    return f;
}

// strncpy fills the rest of a field with zeros, which matters because the handshake test compares
// these bytes as they go out. A text as long as its field has no ending zero.
STLX_AUTH_STRU Auth(const char *user, const char *password)
{
    STLX_AUTH_STRU a{};
    std::strncpy(a.UserName, user, sizeof a.UserName);
    std::strncpy(a.Password, password, sizeof a.Password);
    return a;
}

// Stops at the end of the field, for a full field has no ending zero: the version 03.10.01 takes
// all 8 bytes of Version.
std::string Text(const char *field, std::size_t n)
{
    return std::string(field, ::strnlen(field, n));
}

} // namespace

struct HandshakeCase
{
    const char *name;
    bool clientMode;
    bool authentication;
};

class HandshakeTest : public SdkFixture, public ::testing::WithParamInterface<HandshakeCase>
{
};

// Covers both directions of connecting, with and without a password. Authentication is set before
// the connection exists because the handshake starts with it; the frames the terminal received are
// then compared byte for byte.
TEST_P(HandshakeTest, SendsTheIdentificationSequenceAndPostsOnline)
{
    const auto param = GetParam();
    sim::TerminalState state;
    state.machineId = 0x01020304;
    state.authPassword = "1234";
    sim::Terminal *t = nullptr;
    if (param.clientMode) {
        StartClientMode();
        std::uint16_t termPort = 0;
        t = &sim.AddListening(termPort, state);
        if (param.authentication) {
            const auto auth = Auth("admin", "1234");
            ASSERT_EQ(Stlx_Set_Connect_Authentication(h, &auth), 1);
        }
        ASSERT_EQ(STlx_ClientConnect(h, "127.0.0.1", termPort), 1);
    } else {
        StartServer();
        if (param.authentication) {
            const auto auth = Auth("admin", "1234");
            ASSERT_EQ(Stlx_Set_Connect_Authentication(h, &auth), 1);
        }
        t = &Connect(state);
    }
    auto online = Take(STLX_RES_DEV_ONLINE);
    ASSERT_TRUE(online);
    // The online result may be taken before the counter request has reached the terminal; without
    // this wait the list below could be one frame short.
    ASSERT_TRUE(sim.WaitFor([&] { return t->CountReceived(0x3C) >= 1; }, 2000));

    std::vector<std::vector<std::uint8_t>> expected;
    if (param.authentication) {
        const auto auth = Auth("admin", "1234");
        expected.push_back(RequestFrame(0, 0x04,
                                        std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t *>(&auth),
                                                                  reinterpret_cast<const std::uint8_t *>(&auth) + 24)));
    }
    // The machine id is not known yet, so these requests carry id 0.
    expected.push_back(RequestFrame(0, 0x48));
    expected.push_back(RequestFrame(0, 0x30));
    expected.push_back(RequestFrame(0x01020304, 0x3C)); // identified: the counters go to its machine id
    sim.Locked([&] {
        // Later polls may follow, so at least this many frames are needed and just the first ones
        // are compared. They are read under the simulator's lock, as the terminal may still be
        // receiving.
        ASSERT_GE(t->received.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(t->received[k].raw, expected[k]) << "frame " << k;
    });
    if (param.authentication) {
        auto auth = Take(STLX_RES_CONNECTION_AUTHENTICATION);
        ASSERT_TRUE(auth);
        EXPECT_EQ(auth->As<STLX_RET_COMMON_STRU>().Result, 0);
    }

    ASSERT_EQ(online->payload.size(), sizeof(STLX_RET_DEV_ONLINE_STRU));
    const auto o = online->As<STLX_RET_DEV_ONLINE_STRU>();
    EXPECT_EQ(o.DevIdx, 1);
    EXPECT_EQ(online->idx, 1);
    EXPECT_EQ(o.MachineId, 0x01020304u);
    EXPECT_EQ(Text(o.Addr, 24).rfind("127.0.0.1:", 0), 0u);
    EXPECT_EQ(Text(o.Version, 8), "03.10.01");
    EXPECT_EQ(Text(o.DevType, 8), "J8QEX");
    EXPECT_EQ(o.DevTypeFlag, 0x101204u);
}

INSTANTIATE_TEST_SUITE_P(Modes, HandshakeTest,
                         ::testing::Values(HandshakeCase{"ServerPlain", false, false}, HandshakeCase{"ServerAuth", false, true},
                                           HandshakeCase{"ClientPlain", true, false}, HandshakeCase{"ClientAuth", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SdkFixture, RefusedAuthenticationStillBringsTheTerminalOnline)
{
    StartServer();
    const auto auth = Auth("admin", "wrong");
    ASSERT_EQ(Stlx_Set_Connect_Authentication(h, &auth), 1);
    Connect();
    auto result = Take(STLX_RES_CONNECTION_AUTHENTICATION);
    ASSERT_TRUE(result);
    // The refusal is reported with Result -1, and identification goes on all the same.
    EXPECT_EQ(result->As<STLX_RET_COMMON_STRU>().Result, -1);
    EXPECT_TRUE(Take(STLX_RES_DEV_ONLINE));
}

TEST_F(SdkFixture, UnansweredAuthenticationIsFollowedByIdentificationAfterThreeSeconds)
{
    StartServer();
    const auto auth = Auth("admin", "");
    ASSERT_EQ(Stlx_Set_Connect_Authentication(h, &auth), 1);
    sim::TerminalState state;
    auto &t = Connect(state);
    sim.Locked([&] { return t.silent.insert(0x04); });
    // Longer than the usual 3 seconds, which pass before identification even starts here.
    ASSERT_TRUE(Take(STLX_RES_DEV_ONLINE, 6000));
    sim.Locked([&] {
        EXPECT_EQ(t.received.at(0).code, 0x04);
        EXPECT_EQ(t.received.at(1).code, 0x48);
        const auto waited = t.received[1].atMs - t.received[0].atMs;
        // The wait is 3 seconds; 100 ms of slack below allows for coarse timing, and the wider
        // margin above for a busy machine.
        EXPECT_GE(waited, 2900);
        EXPECT_LT(waited, 4500);
        return 0;
    });
    // No answer means no authentication result, neither success nor refusal.
    EXPECT_FALSE(Take(STLX_RES_CONNECTION_AUTHENTICATION, 100));
}

TEST_F(SdkFixture, OfflineResultDescribesTheTerminalThatLeft)
{
    StartServer();
    sim::TerminalState state;
    state.machineId = 77;
    auto &t = Connect(state);
    const auto online = Take(STLX_RES_DEV_ONLINE);
    ASSERT_TRUE(online);
    sim.Locked([&] {
        t.Close();
        return 0;
    });
    auto offline = Take(STLX_RES_DEV_OFFLINE);
    ASSERT_TRUE(offline);
    ASSERT_EQ(offline->payload.size(), sizeof(STLX_RET_DEV_OFFLINE_STRU));
    const auto o = offline->As<STLX_RET_DEV_OFFLINE_STRU>();
    EXPECT_EQ(o.DevIdx, online->idx);
    EXPECT_EQ(o.MachineId, 77u);
    EXPECT_LT(o.OnlineSeconds, 5u);
    EXPECT_EQ(Text(o.Addr, 24), Text(online->As<STLX_RET_DEV_ONLINE_STRU>().Addr, 24));
    EXPECT_EQ(Text(o.Version, 8), "03.10.01");
    EXPECT_EQ(Text(o.DevType, 8), "J8QEX");
    EXPECT_EQ(Stlx_Find_DevIdx_By_MachineId(h, 77), -1);
}

TEST_F(SdkFixture, ClientModeConnectFailurePostsTheAddress)
{
    StartClientMode();
    // A loopback port that was just free: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(probe);
    const int deadPort = ntohs(addr.sin_port);
    // Returns 1 although the connection is bound to fail: connecting goes on in the background and
    // the outcome comes as a result.
    ASSERT_EQ(STlx_ClientConnect(h, "127.0.0.1", deadPort), 1);
    auto fail = Take(STLX_RES_CONNECT_FAIL);
    ASSERT_TRUE(fail);
    // No connection came about, so there is no client index to name; the address tells the host
    // which attempt failed.
    EXPECT_EQ(fail->idx, -1);
    ASSERT_EQ(fail->payload.size(), 28u);
    const auto f = fail->As<STLX_RET_CONNECT_FAIL_STRU>();
    EXPECT_EQ(f.Result, -1);
    EXPECT_EQ(Text(f.Addr, 24), "127.0.0.1:" + std::to_string(deadPort));
}

TEST_F(SdkFixture, ClientIndexesAreReusedFirstInFirstOut)
{
    StartServer();
    std::vector<sim::Terminal *> terms;
    for (std::uint32_t id = 1; id <= 3; ++id) {
        sim::TerminalState s;
        s.machineId = id;
        terms.push_back(&Connect(s));
        // Waiting for each terminal before the next connects ties index to machine id: 1, 2, 3.
        auto online = Take(STLX_RES_DEV_ONLINE);
        ASSERT_TRUE(online);
        EXPECT_EQ(online->idx, static_cast<int>(id));
    }
    sim.Locked([&] {
        terms[1]->Close();
        return 0;
    });
    auto offline = Take(STLX_RES_DEV_OFFLINE);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->idx, 2);
    Connect();
    auto next = Take(STLX_RES_DEV_ONLINE);
    ASSERT_TRUE(next);
    // Index 2 went to the back of the free ones, so the next terminal gets 4 and not 2. A late
    // command for the old terminal therefore does not reach a new one straight away.
    EXPECT_EQ(next->idx, 4);
}

TEST_F(SdkFixture, UpdateLeavesAResultTooLargeForTheBufferFirstInTheQueue)
{
    StartServer();
    int idx = 123, type = 456;
    char buf[64];
    // An empty queue gives 0 and leaves idx and type as they were.
    EXPECT_EQ(Stlx_Update(h, &idx, &type, buf, sizeof buf), 0);
    EXPECT_EQ(idx, 123);
    EXPECT_EQ(type, 456);
    EXPECT_EQ(Stlx_Update(h, nullptr, &type, buf, sizeof buf), -1);
    EXPECT_EQ(Stlx_Update(h, &idx, nullptr, buf, sizeof buf), -1);
    EXPECT_EQ(Stlx_Update(h, &idx, &type, nullptr, sizeof buf), -1);
    EXPECT_EQ(Stlx_Update(nullptr, &idx, &type, buf, sizeof buf), -1);

    Connect();
    int n = 0;
    // Polls by hand for up to about 3 seconds, because Take reads with a large buffer and would
    // remove the result under test.
    for (int k = 0; k < 300 && n == 0; ++k) {
        n = Stlx_Update(h, &idx, &type, buf, 51);
        if (n == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The online result is 52 bytes long. With 51 offered, the return value is the needed size as
    // a negative number, and the result stays queued, so a host can come back with a larger
    // buffer.
    EXPECT_EQ(n, -52);
    EXPECT_EQ(Stlx_Update(h, &idx, &type, buf, 51), -52); // still first
    EXPECT_EQ(Stlx_Update(h, &idx, &type, buf, 52), 52);
    EXPECT_EQ(type, STLX_RES_DEV_ONLINE);
    EXPECT_EQ(idx, 1);
}

// The stream from a terminal may arrive cut anywhere, several frames in one segment, or with junk.
struct StreamCase
{
    const char *name;
    std::function<void(sim::Terminal &)> shape;
};

class StreamCuttingTest : public SdkFixture, public ::testing::WithParamInterface<StreamCase>
{
};

TEST_P(StreamCuttingTest, TerminalStillComesOnline)
{
    StartServer();
    sim::TerminalState state;
    state.model = "YUMOR1";
    auto &t = Connect(state);
    sim.Locked([&] {
        GetParam().shape(t);
        return 0;
    });
    auto online = Take(STLX_RES_DEV_ONLINE);
    ASSERT_TRUE(online);
    const auto o = online->As<STLX_RET_DEV_ONLINE_STRU>();
    EXPECT_EQ(Text(o.DevType, 8), "YUMOR1");
    EXPECT_EQ(o.DevTypeFlag, 0x980204u);
    EXPECT_EQ(Text(o.Version, 8), "03.10.01");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, StreamCuttingTest,
    ::testing::Values(StreamCase{"SplitIntoSingleBytes", [](sim::Terminal &t) { t.splitChunk = 1; }},
                      StreamCase{"SplitInThrees", [](sim::Terminal &t) { t.splitChunk = 3; }},
                      StreamCase{"JunkBeforeStartByte",
                                 [](sim::Terminal &t) {
                                     // None of these is 0xA5, the byte a frame starts with, so a
                                     // reader that skips to the start byte finds the frame.
                                     t.junkBefore = {0x00, 0x13, 0x37, 0xFF};
                                 }},
                      StreamCase{"SlowAnswers", [](sim::Terminal &t) { t.delayMs[0x48] = t.delayMs[0x30] = 700; }},
                      // The identification answer and the basic configuration in one segment.
                      StreamCase{
                          "TwoFramesInOneWrite",
                          [](sim::Terminal &t) {
                              // Answers 0x48 and adds 0xB0, the reply code of 0x30, before 0x30
                              // was asked for. The reader must go on to the second frame after it
                              // has handled the first.
                              t.SetHandler(0x48, [](sim::Terminal &term, const sim::Frame &f) {
                                  // The type field is 8 bytes, padded with zeros; a longer model
                                  // name would run past it.
                                  sim::Bytes type(8, 0);
                                  std::memcpy(type.data(), term.state.model.data(), term.state.model.size());
                                  sim::Bytes cfg(18, 0);
                                  std::memcpy(cfg.data(), "03.10.01", 8);
                                  return std::vector<sim::Reply>{term.Answer(f, type), sim::Reply{0xB0, 0, cfg, std::nullopt}};
                              });
                          }}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SdkFixture, LaterBasicConfigurationAnswerReportsTypeChange)
{
    StartServer();
    sim::TerminalState state;
    auto &t = Connect(state);
    const int idx = Take(STLX_RES_DEV_ONLINE)->idx;
    ASSERT_EQ(Stlx_GetRecordInfoStatus(h, idx), 1); // any built command: proves the queue path
    ASSERT_TRUE(Take(STLX_RES_RECORD_INFO));
    // A terminal that now reports version-4 ids: the same answer turns into a type change.
    sim.Locked([&] {
        t.state.flagByte = 0x41;
        t.state.protocolByte = 2;
        // The handshake's basic configuration comes again with the authentication export.
        return 0;
    });
    const auto auth = Auth("admin", "");
    ASSERT_EQ(Stlx_ConnectionAuthentication(h, idx, &auth), 1);
    auto changed = Take(STLX_RES_DEV_TYPE_CHANGED);
    ASSERT_TRUE(changed);
    // The low byte was 0x04 in the flag 0x101204 this model came online with; the new flag byte
    // and protocol byte make it 0x40.
    EXPECT_EQ(changed->As<STLX_RET_DEV_ONLINE_STRU>().DevTypeFlag & 0xFF, 0x40u);
    // The identification of a terminal already online is reported too.
    auto ident = Take(STLX_RES_DEV_IDENTIFICATION);
    ASSERT_TRUE(ident);
    EXPECT_EQ(std::string(ident->As<STLX_RET_DEV_IDENTIFICATION_STRU>().DevType), "J8QEX");
    // The identification gives the flag of the model alone, so it still reads 0x101204; the new
    // low byte came with the configuration answer.
    EXPECT_EQ(ident->As<STLX_RET_DEV_IDENTIFICATION_STRU>().DevTypeFlag, 0x101204u);
    // The configuration answer is reported as the type change and not a second time as a
    // configuration result.
    EXPECT_FALSE(Take(STLX_RES_GET_BASIC_CFG, 300));
}

TEST_F(SdkFixture, CountersAnswerAndMachineIdLookup)
{
    StartServer();
    sim::TerminalState a;
    a.machineId = 9;
    a.users = 3;
    a.cards = 2;
    a.records.assign(5, sim::MakeRecord(1, 100));
    a.newRecords = 2;
    const int first = ConnectOnline(a);
    const int second = ConnectOnline(a);
    // With two terminals under one machine id the lookup gives the lower index.
    EXPECT_EQ(Stlx_Find_DevIdx_By_MachineId(h, 9), std::min(first, second));
    EXPECT_EQ(Stlx_Find_DevIdx_By_MachineId(h, 10), -1);

    auto changed = Take(STLX_RES_RECORD_INFO_CHANGED);
    ASSERT_TRUE(changed);
    ASSERT_EQ(Stlx_GetRecordInfoStatus(h, first), 1);
    auto info = Take(STLX_RES_RECORD_INFO);
    ASSERT_TRUE(info);
    const auto i = info->As<STLX_RET_RECORD_INFO_STRU>();
    EXPECT_EQ(i.MachineId, 9u);
    EXPECT_EQ(i.UserCount, 3);
    EXPECT_EQ(i.CardCount, 2);
    EXPECT_EQ(i.RecordCount, 5);
    EXPECT_EQ(i.NewRecordCount, 2);
}

TEST_F(SdkFixture, CommandForAnEmptyIndexIsDroppedWithoutResult)
{
    StartServer();
    // No terminal is online, yet both calls return 1: that says the command was queued. It is
    // dropped later without a word, so a host cannot count on a result for every command.
    EXPECT_EQ(Stlx_GetRecordInfoStatus(h, 0), 1);
    EXPECT_EQ(Stlx_GetRecordInfoStatus(h, 5), 1);
    EXPECT_FALSE(Take(STLX_RES_RECORD_INFO, 400));
}

TEST_F(SdkFixture, DisconnectExportRemovesTheTerminal)
{
    StartServer();
    auto &t = Connect();
    const int idx = Take(STLX_RES_DEV_ONLINE)->idx;
    ASSERT_EQ(STlx_ClientDisconnect(h, idx), 1);
    auto offline = Take(STLX_RES_DEV_OFFLINE);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->idx, idx);
    EXPECT_TRUE(sim.WaitFor([&] { return t.closedByPeer; }, 2000));
}

TEST(SdkStart, ClientModeBindsNoPortAndAPortServesOneManager)
{
    // The port argument has no effect in client mode, as the -1 below shows.
    STLX_HANDLE client = Stlx_Start_With_Param(1, 5010);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(Stlx_Get_Service_Port(client), -1);
    Stlx_Stop(client);

    STLX_HANDLE first = Stlx_Start_With_Param(0, 0);
    ASSERT_NE(first, nullptr);
    const int bound = Stlx_Get_Service_Port(first);
    EXPECT_GT(bound, 0);
    // The port is already taken by the first manager, so the start fails and gives null, not
    // another port.
    EXPECT_EQ(Stlx_Start_With_Param(0, bound), nullptr);
    Stlx_Stop(first);
    EXPECT_EQ(Stlx_Get_Service_Port(nullptr), -1);
    Stlx_Stop(nullptr); // nothing happens
}

TEST(SdkVersion, ReportsVersion63)
{
    Stlx_Init();
    EXPECT_EQ(Stlx_Version(), 63);
    EXPECT_STREQ(Stlx_Version2(), "0.0.63");
}

TEST_F(SdkFixture, TrafficLogIsWrittenToTheCurrentFolder)
{
    // The process id keeps test runs side by side out of each other's folder.
    const std::string folder = testing::TempDir() + "stlx_traffic_" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    // The log goes to the folder that is current, so the change comes before the start. The
    // current folder belongs to the whole process and is put back before the checks.
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    StartServer();
    Stlx_SetSdkConfig(h, 0, 0, 1);
    sim::TerminalState state;
    state.machineId = 4321;
    Connect(state);
    ASSERT_TRUE(Take(STLX_RES_DEV_ONLINE));
    // Stopped before the files are read, so that the log is complete; h is cleared to keep
    // TearDown from stopping the manager again.
    Stlx_Stop(h);
    h = nullptr;
    ASSERT_EQ(::chdir(previous), 0);
    std::string text;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_TRUE(entry.path().filename().string().ends_with("debuginfo.log")) << entry.path();
        std::ifstream in(entry.path());
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    EXPECT_NE(text.find("00000001    "), std::string::npos) << text;
    EXPECT_NE(text.find("add dev-------------0----1"), std::string::npos) << text;
    EXPECT_NE(text.find("MachineId = 4321 ######Send:CliIdx==1 Type==0x0030"), std::string::npos) << text;
    EXPECT_NE(text.find("~~~~~~Cliidx = 1 Is Devtype=J8QEX"), std::string::npos) << text;
    std::filesystem::remove_all(folder);
}

// A terminal that stops answering is removed 30 s after the send; meanwhile its counter polls do
// not pile up behind the unanswered one.
TEST_F(SdkFixture, SilentTerminalIsRemovedAfterThirtySeconds)
{
    StartServer();
    auto &t = Connect();
    auto online = Take(STLX_RES_DEV_ONLINE);
    ASSERT_TRUE(online);
    ASSERT_TRUE(sim.WaitFor([&] { return t.CountReceived(0x3C) == 1; }, 2000)); // the handshake's, answered
    // Gives the handshake's counter answer time to arrive, so the silence starts with no request
    // open.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sim.Locked([&] { t.silent.insert(0x3C); });
    ASSERT_EQ(Stlx_GetRecordInfoStatus(h, online->idx), 1);
    const auto start = std::chrono::steady_clock::now();
    auto offline = Take(STLX_RES_DEV_OFFLINE, 45000);
    ASSERT_TRUE(offline);
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    // The seconds are cut to whole ones, so 29.9 counts as 29; the limit is set one below 30 for
    // that.
    EXPECT_GE(waited, 29);
    EXPECT_GE(offline->As<STLX_RET_DEV_OFFLINE_STRU>().OnlineSeconds, 29u);
    // With a poll every 4 seconds about 7 more requests would fit into the 30 seconds; the count
    // of 2 shows that they were held back.
    EXPECT_EQ(sim.Locked([&] { return t.CountReceived(0x3C); }), 2u); // the handshake's and the silent one
    EXPECT_FALSE(Take(STLX_RES_RECORD_INFO, 10));
}

// The result descriptor: readable from the first queued result until Stlx_Update finds the queue
// empty, so a host can sleep on it instead of polling; several results give one signal.
TEST_F(SdkFixture, ResultDescriptorIsReadableWhileResultsWait)
{
    EXPECT_EQ(Stlx_GetResultEvent(nullptr), -1);
    StartServer();
    const int fd = Stlx_GetResultEvent(h);
    ASSERT_GE(fd, 0);
    // With a time-out of 0 this just looks at the descriptor; otherwise it sleeps until a result
    // waits or the time runs out.
    const auto readable = [fd](int timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & POLLIN) != 0;
    };
    EXPECT_FALSE(readable(0));

    const int idx = ConnectOnline(); // the online result was waited for on the descriptor's side too
    // Drain calls Stlx_Update until it returns 0, and that last call is what makes the descriptor
    // unreadable again.
    Drain();
    EXPECT_FALSE(readable(0));
    ASSERT_EQ(Stlx_GetTime(h, idx), 1);
    ASSERT_EQ(Stlx_GetRecordInfoStatus(h, idx), 1);
    ASSERT_TRUE(readable(3000));
    // Each answer is taken only once the descriptor says a result waits.
    std::vector<char> buf(4096);
    int from = 0, type = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    std::size_t taken = 0;
    while (taken < 2 && std::chrono::steady_clock::now() < end) {
        if (!readable(100))
            continue;
        const int n = Stlx_Update(h, &from, &type, buf.data(), static_cast<int>(buf.size()));
        // Other results, such as changed counters, may come in between; they are taken but not
        // counted.
        if (n > 0 && (type == STLX_RES_GETTIME || type == STLX_RES_RECORD_INFO))
            ++taken;
    }
    EXPECT_EQ(taken, 2u) << "an answer came without the descriptor saying so";
    // Both answers may have been taken without the queue ever being found empty; this call finds
    // it so and resets the descriptor.
    EXPECT_EQ(Stlx_Update(h, &from, &type, buf.data(), static_cast<int>(buf.size())), 0);
    EXPECT_FALSE(readable(0));
}

// A manager whose terminals are all idle sleeps between counter poll rounds: the rounds still come
// every 4 s, and a command queued in the sleep goes out and is answered long before the next round.
TEST_F(SdkFixture, IdleManagerKeepsItsPollRoundsAndAnswersAtOnce)
{
    StartServer();
    auto &t = Connect();
    auto online = Take(STLX_RES_DEV_ONLINE);
    ASSERT_TRUE(online);
    ASSERT_TRUE(sim.WaitFor([&] { return t.CountReceived(0x3C) == 1; }, 2000));  // the handshake's
    ASSERT_TRUE(sim.WaitFor([&] { return t.CountReceived(0x3C) == 3; }, 10000)); // two rounds while idle
    std::this_thread::sleep_for(std::chrono::milliseconds(500));                 // the round is answered: the manager sleeps
    ASSERT_EQ(Stlx_GetRecordInfoStatus(h, online->idx), 1);
    // 2 seconds is well short of the next round, so the answer must come from the command and not
    // from a poll.
    EXPECT_TRUE(Take(STLX_RES_RECORD_INFO, 2000));
    EXPECT_EQ(sim.Locked([&] { return t.CountReceived(0x3C); }), 4u);
}

// Stopping wakes every thread of the library, asleep or not, and ends it; the port is free again.
TEST(SdkStart, StopEndsEveryThreadAndTheLibraryStartsAgain)
{
    // /proc/self/task has one entry for each thread of the process.
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator{});
    };
    const auto before = threads();
    STLX_HANDLE h = Stlx_Start_With_Param(0, 0);
    ASSERT_NE(h, nullptr);
    const int port = Stlx_Get_Service_Port(h);
    EXPECT_GT(threads(), before);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // workers and manager asleep
    Stlx_Stop(h);
    // Counted right after Stlx_Stop returns, so it has to wait for its threads to end and not
    // merely tell them to.
    EXPECT_EQ(threads(), before);
    STLX_HANDLE again = Stlx_Start_With_Param(0, port);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Stlx_Get_Service_Port(again), port);
    Stlx_Stop(again);
    EXPECT_EQ(threads(), before);
}
