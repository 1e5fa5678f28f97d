// Connecting, authenticating and counting a simulated terminal through the real library, the result
// pump and the dispatcher; the rules of the wait and of the pump.
#include "core/messagepump.h"
#include "core/scrambler.h"
#include "devicecomm/commwait.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/dispatcher.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm_fixture.h"

#include <QTimer>
#include <stdexcept>
#include <thread>

using namespace stlx;

namespace {

bool PumpUntil(const std::function<bool()> &done, int timeoutMs = 3000)
{
    const std::uint32_t start = TickCount();
    while (!done()) {
        if (TickCount() - start > static_cast<std::uint32_t>(timeoutMs))
            return false;
        DelayWithMessages(10);
    }
    return true;
}

sim::TerminalState Terminal(std::uint32_t machineId, const char *model = "J8QEX")
{
    sim::TerminalState s;
    s.machineId = machineId;
    s.model = model;
    s.users = 3;
    s.fingerprints = 5;
    s.passwords = 1;
    s.cards = 2;
    for (int k = 0; k < 4; ++k)
        s.records.push_back(sim::MakeRecord(1000 + k, 1000 + k));
    s.newRecords = 2;
    return s;
}

class CommTest : public DeviceCommTest
{
};

} // namespace

TEST_P(CommTest, ADialledTerminalIsConnectedAuthenticatedAndCounted)
{
    StartLibrary();
    std::set<qint64> pushed;
    DeviceSession().events.pushDeviceUpdate = [&](qint64 machineId) { pushed.insert(machineId); };
    auto state = Terminal(7001);
    state.authPassword = "1234";
    sim::Terminal &t = DialledTerminal(1, state, ScrambleText("1234", TerminalPasswordKey));
    LoadTerminal(1);
    EXPECT_EQ(DeviceSession().terminal.CommPWD, "1234");

    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    EXPECT_TRUE(DeviceSession().terminal.IsLinked);
    EXPECT_GT(DeviceSession().terminal.devIndex, 0);
    EXPECT_EQ(DeviceSession().terminal.MType, "J8QEX");
    EXPECT_FALSE(
        DeviceSession().terminal.IsUnicode
        == (ModelSupports("J8QEX", ModelFeature::BellCodedZeroThree) || ModelSupports("J8QEX", ModelFeature::NoUtf16Texts)));
    // Once in the library's handshake, once by the authentication that proves the terminal answers.
    EXPECT_EQ(sim.Locked([&] { return t.CountReceived(0x04); }), 2u);
    EXPECT_EQ(DeviceSession().answers.counts.NewRecCount, 2);
    EXPECT_EQ(Scalar("select linkstatus from FingerClient where Clientid=7001").toInt(), 1);
    EXPECT_EQ(Scalar("select devicememo from FingerClient where Clientid=7001").toString(), "J8QEX");
    EXPECT_EQ(Scalar("select devicesn from FingerClient where Clientid=7001").toString(),
              "$%&'()*+,-./0123"); // the simulator's serial
    EXPECT_EQ(Scalar("select usercount from FingerClient where Clientid=7001").toInt(), 3);
    EXPECT_EQ(Scalar("select tmpcount from FingerClient where Clientid=7001").toInt(), 5);
    EXPECT_EQ(Scalar("select recordcount from FingerClient where Clientid=7001").toInt(), 4);
    EXPECT_EQ(Scalar("select passwordcount from FingerClient where Clientid=7001").toInt(), 1);
    EXPECT_EQ(Scalar("select cardcount from FingerClient where Clientid=7001").toInt(), 2);
    EXPECT_EQ(pushed, std::set<qint64>({7001})); // the dashboard is told which terminal changed
    ASSERT_TRUE(DM->MemDeviceList.locate("devID", {7001}));
    EXPECT_EQ(DM->MemDeviceList.fieldByName("devIndex").asInteger(), DeviceSession().terminal.devIndex);

    // The terminal hangs up: its row goes offline and leaves the list.
    sim.Locked([&] { t.Close(); });
    EXPECT_TRUE(PumpUntil([&] { return Scalar("select linkstatus from FingerClient where Clientid=7001").toInt() == 0; }));
    EXPECT_FALSE(DM->MemDeviceList.locate("devID", {7001}));

    ResetCurrentDevice(DeviceSession());
    EXPECT_EQ(DeviceSession().terminal.SID, -1);
    EXPECT_EQ(DeviceSession().terminal.devIndex, 0);
}

TEST_P(CommTest, ACardTerminalCountsCardsAsTemplates)
{
    StartLibrary();
    DialledTerminal(1, Terminal(7002, "IG361"));
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    EXPECT_EQ(Scalar("select tmpcount from FingerClient where Clientid=7002").toInt(), 2);
}

TEST_P(CommTest, ATerminalThatDialsInIsTakenFromTheList)
{
    StartLibrary();
    AddTerminalRow(2, 7003, 4);
    sim.AddConnecting("127.0.0.1", port, Terminal(7003));
    ASSERT_TRUE(PumpUntil([] { return DM->MemDeviceList.isOpen() && DM->MemDeviceList.locate("devID", {7003}); }));
    EXPECT_EQ(Scalar("select linkstatus from FingerClient where Clientid=7003").toInt(), 1);
    LoadTerminal(2);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    EXPECT_EQ(DeviceSession().terminal.devIndex, DM->MemDeviceList.fieldByName("devIndex").asInteger());
    EXPECT_EQ(DeviceSession().answers.counts.Usercount, 3);

    // Another terminal of link mode 4 that has not dialled in is not connected.
    AddTerminalRow(3, 7004, 4);
    Exec("update FingerClient set linkstatus=1 where Clientid=7004");
    LoadTerminal(3);
    EXPECT_FALSE(ConnectCurrentDevice(DeviceSession()));
    EXPECT_EQ(Scalar("select linkstatus from FingerClient where Clientid=7004").toInt(), 0);
}

TEST_P(CommTest, AnUnreachableTerminalFailsFast)
{
    StartLibrary();
    AddTerminalRow(4, 7005, 1, 1); // port 1 on loopback: refused at once
    Exec("update FingerClient set linkstatus=1 where Clientid=7005");
    LoadTerminal(4);
    const std::uint32_t start = TickCount();
    EXPECT_FALSE(ConnectCurrentDevice(DeviceSession()));
    EXPECT_LT(TickCount() - start, 3000u); // ended by the connect failure, not the time-out
    EXPECT_EQ(Scalar("select linkstatus from FingerClient where Clientid=7005").toInt(), 0);
}

TEST_P(CommTest, AWaitEndsOnlyOnItsOwnResultTypes)
{
    StartLibrary();
    DialledTerminal(1, Terminal(7006));
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    DeviceSession().answers.counts = TCountInfo();
    // The counters answer arrives and is taken, but it is not the answer this request waits for.
    EXPECT_FALSE(RunRequest(
        DeviceSession(), {STLX_RES_CONNECTION_AUTHENTICATION},
        [] { return Stlx_GetRecordInfoStatus(DeviceSession().library, DeviceSession().terminal.devIndex); }, 500));
    EXPECT_EQ(DeviceSession().terminal.commRet, CommPending);
    EXPECT_EQ(DeviceSession().answers.counts.Usercount, 3);
    // A request started by an event during a wait ends on its own answer and leaves the outer one waiting.
    bool inner = false;
    EXPECT_FALSE(RunRequest(
        DeviceSession(), {STLX_RES_CONNECTION_AUTHENTICATION},
        [&] {
            QTimer::singleShot(0, [&] { inner = ReadDeviceCounts(DeviceSession(), "1(T1)").has_value(); });
            return 1;
        },
        800));
    EXPECT_TRUE(inner);
    // A command the library refuses fails at once.
    const std::uint32_t start = TickCount();
    EXPECT_FALSE(RunRequest(DeviceSession(), {STLX_RES_RECORD_INFO},
                            [] { return Stlx_GetRecordInfoStatus(DeviceSession().library, 2048); }));
    EXPECT_LT(TickCount() - start, 1000u);
}

// These models also send their counters unasked, so only an asked-for counter answer ends a wait; the
// connection asks for them, so such a terminal without a password connects all the same.
TEST_P(CommTest, ModelsThatSendCountersUnaskedConnectOnAnAskedAnswer)
{
    StartLibrary();
    DialledTerminal(1, Terminal(7007, "Z8")); // feature 38, no communication password
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    EXPECT_TRUE(DeviceSession().terminal.IsLinked);
    EXPECT_EQ(Scalar("select linkstatus from FingerClient where Clientid=7007").toInt(), 1);
    EXPECT_EQ(Scalar("select usercount from FingerClient where Clientid=7007").toInt(), 3);
    EXPECT_TRUE(AuthenticateDevice(DeviceSession()));
    EXPECT_TRUE(ReadDeviceCounts(DeviceSession(), "1(T1)"));

    // A counter answer nobody asked for updates the counters but ends no wait.
    DeviceSession().answers.counts = TCountInfo();
    EXPECT_FALSE(RunRequest(
        DeviceSession(), {STLX_RES_RECORD_INFO},
        [] { return Stlx_GetRecordInfoStatus(DeviceSession().library, DeviceSession().terminal.devIndex); }, 500));
    EXPECT_EQ(DeviceSession().answers.counts.Usercount, 3);
}

TEST_P(CommTest, OneTickTakesEveryQueuedResult)
{
    StartLibrary();
    pump->stop();
    for (std::uint32_t id : {7101u, 7102u, 7103u})
        sim.AddConnecting("127.0.0.1", port, Terminal(id));
    // The online result follows the basic-configuration answer; the library posts it at once.
    ASSERT_TRUE(sim.WaitFor(
        [&] {
            for (std::size_t k = 0; k < 3; ++k)
                if (sim.At(k).CountReceived(0x30) == 0)
                    return false;
            return true;
        },
        3000));
    // The answers' results are posted by the library's own threads; on a loaded machine that can take a
    // while after the request reached the terminal.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // Storing three terminals' rows can outlast the tick's budget on a loaded machine; this is about the
    // tick taking what is queued, not about the budget.
    pump->budgetMs = 10000;
    EXPECT_GE(pump->Timer4Timer(), 3); // with whatever else the handshakes posted
    EXPECT_EQ(DM->MemDeviceList.recordCount(), 3);
    EXPECT_TRUE(pump->active());
}

TEST_P(CommTest, AResultLargerThanTheBufferIsTakenWithItsOwnSize)
{
    StartLibrary(16); // smaller than any online result
    sim.AddConnecting("127.0.0.1", port, Terminal(7201));
    sim.AddConnecting("127.0.0.1", port, Terminal(7202));
    EXPECT_TRUE(PumpUntil([] { return DM->MemDeviceList.isOpen() && DM->MemDeviceList.recordCount() == 2; }));
}

TEST_P(CommTest, AFailingDispatchIsLoggedAndThePumpGoesOn)
{
    StartLibrary();
    QStringList errors;
    DeviceSession().events.logError = [&](const QString &line) { errors << line; };
    DeviceSession().events.pushDeviceUpdate = [](qint64) { throw std::runtime_error("dashboard gone"); };
    AddTerminalRow(1, 7301, 4);
    AddTerminalRow(2, 7302, 4);
    sim.AddConnecting("127.0.0.1", port, Terminal(7301));
    ASSERT_TRUE(PumpUntil([] { return DM->MemDeviceList.isOpen() && DM->MemDeviceList.recordCount() == 1; }));
    sim.AddConnecting("127.0.0.1", port, Terminal(7302));
    EXPECT_TRUE(PumpUntil([] { return DM->MemDeviceList.recordCount() == 2; }));
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains("dashboard gone"));
    EXPECT_TRUE(pump->active());
}

TEST_P(CommTest, CheckedRowsOfTheDeviceList)
{
    TMemTable &cards = DM->MemDeviceCard;
    cards.open();
    EXPECT_EQ(CountCheckedDevices(), 0);
    for (int k = 1; k <= 4; ++k) {
        ASSERT_TRUE(cards.append());
        cards.setValue("clientnumber", k);
        cards.setValue("checked", k % 2 == 1);
        ASSERT_TRUE(cards.post());
    }
    EXPECT_EQ(CountCheckedDevices(), 2);
}

STLX_BOTH_KINDS(CommTest);
