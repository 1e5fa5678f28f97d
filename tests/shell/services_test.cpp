// The services of the first show and the orderly stop, on a database of each kind, with terminals
// played by loopback listeners.
#include "../database/dbtest.h"

#include "core/scrambler.h"
#include "core/settings.h"
#include "attendance/rules.h"
#include "app/mainservices.h"
#include "app/startup.h"
#include "settings/systemparameters.h"
#include "tests/support/scriptedoperator.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/resultpump.h"
#include "platform/inifile.h"
#include "tools/terminal_sim.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QCoreApplication>
#include <cstring>

namespace {
// Each test starts on a freshly opened database, adds its terminals to FingerClient with
// AddTerminal, and then drives TMainServices through start, calls and stop. The device library,
// BaseSet and LoginUser are reached as state outside the fixture, so a test that starts the
// library ends it with saveMainState, and one that fills LoginUser empties it again.
class Services : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
    }

    // One number serves as Clientid, ClientNumber and, with a T before it, the name. The row
    // starts with linkstatus 1 so that a test can see the start of the library clear it. The
    // password is stored scrambled with TerminalPasswordKey; an empty one goes in as a null string
    // and is not scrambled.
    void AddTerminal(int number, int linkMode, const QString &ip, int port, const QString &password = {})
    {
        Exec("insert into FingerClient (Clientid, ClientNumber, ClientName, LinkMode, IPaddress, CommPort, CommPWD, linkstatus)"
             " values (:id, :id, :name, :mode, :ip, :port, :pwd, 1)",
             {{"id", number},
              {"name", QStringLiteral("T%1").arg(number)},
              {"mode", linkMode},
              {"ip", ip},
              {"port", port},
              {"pwd", password.isEmpty() ? QString() : ScrambleText(password, TerminalPasswordKey)}});
    }

    // Runs the event loop while it waits, because a QTcpServer reports a pending connection after
    // its events have been processed. The wait ends after about five seconds, and the last
    // evaluation decides, so a condition met during the final round of events still counts.
    static bool WaitFor(const std::function<bool()> &condition)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return condition();
    }
};

TEST_P(Services, LibraryStartsCallsLinkModeOneTerminalsAndStopsInOrder)
{
    // Plain servers are enough here: the test looks at whether a connection arrives, not at what
    // is said on it. Without a port number, listen takes a free one, which the rows then carry.
    QTcpServer called, notCalled;
    ASSERT_TRUE(called.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(notCalled.listen(QHostAddress::LocalHost));
    AddTerminal(1, 1, "127.0.0.1", called.serverPort(), "first");
    AddTerminal(2, 0, "127.0.0.1", notCalled.serverPort(), "second");

    TMainServices services(*DM);
    std::vector<bool> rows;
    services.startDeviceLibrary(0, false);
    ASSERT_NE(DeviceSession().library, nullptr);
    EXPECT_TRUE(services.resultPump().active());
    EXPECT_TRUE(DM->MemDeviceList.isOpen());
    // Both rows were inserted with linkstatus 1, so a count of 0 shows that the start reset them.
    EXPECT_EQ(Scalar("select count(*) from fingerclient where linkstatus<>0").toInt(), 0);
    // The library listens for terminals on its port.
    const int port = Stlx_Get_Service_Port(DeviceSession().library);
    QTcpSocket terminal;
    terminal.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    EXPECT_TRUE(terminal.waitForConnected(3000));

    ASSERT_TRUE(DM->QryDevice.open());
    // The callback runs once for each terminal row, with a call for one that is dialled and an
    // empty optional for one that is passed over. Link mode 1 followed by link mode 0 therefore
    // gives true, false.
    services.connectTerminals([&](const std::optional<TerminalCall> &call) { rows.push_back(call.has_value()); });
    EXPECT_EQ(rows, (std::vector<bool>{true, false}));
    EXPECT_TRUE(WaitFor([&] { return called.hasPendingConnections(); }));
    // Checked after the wait above, so events have been processed before the absence of a
    // connection is taken as a result.
    EXPECT_FALSE(notCalled.hasPendingConnections());

    // One call both stops the services and writes the language, the style and the operator to
    // Att.ini, so the checks below cover the two halves.
    services.saveMainState({"English", "Blue", "ADMIN"});
    EXPECT_EQ(DeviceSession().library, nullptr);
    EXPECT_FALSE(services.resultPump().active());
    EXPECT_FALSE(DM->MemDeviceList.isOpen());
    IniFile ini = AttIni();
    EXPECT_FALSE(ini.readString("System", "LastRunTime").isEmpty());
    EXPECT_EQ(ini.readString("System", "Language"), QStringLiteral("English"));
    EXPECT_EQ(ini.readString("System", "Style"), QStringLiteral("Blue"));
    EXPECT_EQ(ini.readString("FormSetting", "LogonUser"), QStringLiteral("ADMIN"));
    // After the stop the port is free again.
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    EXPECT_FALSE(late.waitForConnected(1000));
}

TEST_P(Services, SaveMainStateKeepsTheLastOperatorWhenNoneIsLoggedIn)
{
    AttIni().writeString("FormSetting", "LogonUser", "CLERK");
    TMainServices services(*DM);
    // The empty operator name leaves the stored CLERK in place, while the language is written all
    // the same.
    services.saveMainState({"Chinese", {}, {}});
    services.saveMainState({"English", {}, "OTHER"}); // the second call finds everything stopped
    EXPECT_EQ(AttIni().readString("FormSetting", "LogonUser"), QStringLiteral("CLERK"));
    EXPECT_EQ(AttIni().readString("System", "Language"), QStringLiteral("Chinese"));
}

// The library authenticates every terminal it dials with one password: the first stored one.
TEST_P(Services, OnlyTheFirstTerminalPasswordReachesTheLibrary)
{
    stlx::sim::SimHost host;
    std::uint16_t firstPort = 0, secondPort = 0;
    stlx::sim::TerminalState first, second;
    first.machineId = 11;
    // The two terminals expect different passwords, so the second one receiving "first" can't be
    // mistaken for its own.
    first.authPassword = "first";
    second.machineId = 12;
    second.authPassword = "second";
    stlx::sim::Terminal &a = host.AddListening(firstPort, first);
    stlx::sim::Terminal &b = host.AddListening(secondPort, second);
    host.Start();
    AddTerminal(1, 1, "127.0.0.1", firstPort, "first");
    AddTerminal(2, 1, "127.0.0.1", secondPort, "second");

    TMainServices services(*DM);
    services.startDeviceLibrary(0, false);
    ASSERT_TRUE(DM->QryDevice.open());
    services.connectTerminals({});
    // The password sits in bytes 12 to 23 of the frame's body, hence the minimum of 24 bytes. The
    // length is bounded by 12 because a password that fills the field has no terminating zero;
    // "first" ends at its fifth character.
    const auto passwordsSent = [&](stlx::sim::Terminal &t) {
        std::vector<std::string> sent;
        for (const stlx::sim::Frame &f : t.received) {
            if (f.code == 0x04 && f.body.size() >= 24)
                sent.emplace_back(reinterpret_cast<const char *>(f.body.data() + 12),
                                  ::strnlen(reinterpret_cast<const char *>(f.body.data() + 12), 12));
        }
        return sent;
    };
    ASSERT_TRUE(host.WaitFor([&] { return a.CountReceived(0x04) > 0 && b.CountReceived(0x04) > 0; }, 5000));
    // The host is still running, so the received frames are read inside Locked.
    EXPECT_EQ(host.Locked([&] { return passwordsSent(a); }), std::vector<std::string>{"first"});
    EXPECT_EQ(host.Locked([&] { return passwordsSent(b); }), std::vector<std::string>{"first"});
    services.saveMainState({"English", {}, {}});
    host.Stop();
}

// A new port on the system parameters page: the library moves there and the link-mode-1 terminal is
// called again; a port another program holds leaves the library where it was, and Att.ini says so.
TEST_P(Services, ANewPortMovesTheLibraryAndAPortInUseKeepsTheOldOne)
{
    stlx::sim::SimHost host;
    std::uint16_t terminalPort = 0;
    stlx::sim::TerminalState state;
    state.machineId = 21;
    state.authPassword = "pw";
    stlx::sim::Terminal &terminal = host.AddListening(terminalPort, state);
    host.Start();
    AddTerminal(1, 1, "127.0.0.1", terminalPort, "pw");

    TMainServices services(*DM);
    services.startDeviceLibrary(0, false);
    ASSERT_NE(DeviceSession().library, nullptr);
    ASSERT_TRUE(DM->QryDevice.open());
    services.connectTerminals({});
    ASSERT_TRUE(host.WaitFor([&] { return terminal.CountReceived(0x04) >= 1; }, 5000));
    const int oldPort = Stlx_Get_Service_Port(DeviceSession().library);
    // The settings must name the port in use before the change, so that they and the library start
    // from the same state.
    BaseSet.NetPort = oldPort;
    LoginUser = TLoginUser();
    LoginUser.ID = 1;
    // The value is 1 + 4 = 5, bits 0 and 2 of this entry.
    LoginUser.Power[1] = 1 | (1 << 2);
    ScriptedOperator op;
    const TPortChange move = [&](int port) { return services.changeDeviceLibraryPort(port, false); };

    // Listening and closing again finds a port that is free on every interface. The probe has to
    // close before the library can listen there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::Any));
    const int freePort = probe.serverPort();
    probe.close();
    TCommParameters values = CommParametersFromSettings();
    values.port = QString::number(freePort);
    Exec("update fingerclient set linkstatus = 1");
    ASSERT_EQ(ApplyCommParameters(op, LoginUser, values, "comm", move), TActionOutcome::Done);
    EXPECT_EQ(Stlx_Get_Service_Port(DeviceSession().library), freePort);
    EXPECT_EQ(AttIni().readString("CommSetting", "NETPort"), QString::number(freePort));
    EXPECT_TRUE(host.WaitFor([&] { return terminal.CountReceived(0x04) >= 2; }, 5000)); // called again
    QTcpSocket oldListener;
    oldListener.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(oldPort));
    EXPECT_FALSE(oldListener.waitForConnected(1000));

    // Unlike the probe, this server keeps listening to the end of the test, so the library can't
    // take its port.
    QTcpServer blocker;
    ASSERT_TRUE(blocker.listen(QHostAddress::Any));
    values.port = QString::number(blocker.serverPort());
    op.informed.clear();
    EXPECT_EQ(ApplyCommParameters(op, LoginUser, values, "comm", move), TActionOutcome::Failed);
    // After the refusal the library, BaseSet and Att.ini must still agree on the port of the
    // successful move, not on the first one.
    EXPECT_EQ(Stlx_Get_Service_Port(DeviceSession().library), freePort);
    EXPECT_EQ(BaseSet.NetPort, freePort);
    EXPECT_EQ(AttIni().readString("CommSetting", "NETPort"), QString::number(freePort));
    ASSERT_EQ(op.informed.size(), 1);
    EXPECT_TRUE(op.informed.first().contains(QString::number(blocker.serverPort())));

    services.saveMainState({"English", {}, {}});
    host.Stop();
    LoginUser = TLoginUser();
}

// The start-up's database step leaves the attendance states and parameters loaded from the database,
// the missing rows created.
TEST_P(Services, OpeningTheDatabaseLoadsTheAttendanceStatesAndParameters)
{
    Exec("delete from Status");
    Exec("insert into Status (Statusid, StatusChar, StatusText) values (0, '0', 'Arrive')");
    Exec("update BasePara set Latetime=17");
    // Emptying the copies in memory makes sure that the values checked below come from this
    // opening of the database.
    StatusTexts = {};
    BasePar = {};
    ASSERT_TRUE(OpenProgramDatabase(*DM, connectionString()));
    EXPECT_EQ(StatusTexts[0].Text, QStringLiteral("Arrive"));
    // Row 0 keeps the text stored above, and rows 1 to 15 are created with default texts: "Out"
    // for 1 and the plain number for 15, which makes 16 rows.
    EXPECT_EQ(StatusTexts[1].Text, QStringLiteral("Out"));
    EXPECT_EQ(StatusTexts[15].Text, QStringLiteral("15"));
    EXPECT_EQ(Scalar("select count(*) from Status").toInt(), 16);
    EXPECT_EQ(BasePar.LateTime, 17);
}

// The TEST_P bodies above run through this instantiation, once for each kind of database.
STLX_BOTH_KINDS(Services);
} // namespace
