#pragma once
// A database of each kind, the real device library with the result pump running, and simulated
// terminals over loopback: the whole road from a terminal to Checkinout.
#include "core/settings.h"
#include "dbtest.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/resultpump.h"
#include "tools/terminal_sim.h"
#include "../support/scriptedoperator.h"

#include <memory>
#include <optional>

// A simulated terminal's state with its machine id and model.
inline stlx::sim::TerminalState State(std::uint32_t machineId, const char *model = "J8QEX")
{
    stlx::sim::TerminalState s;
    s.machineId = machineId;
    s.model = model;
    return s;
}

class DeviceCommTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        DeviceSession().terminal = TMachineInfo();
        DeviceSession().clientNumber.clear();
        DeviceSession().answers.counts = TCountInfo();
        DeviceSession().expectedCount = DeviceSession().receivedCount = DeviceSession().answers.recordCount = 0;
        DeviceSession().realTimeStarted = false;
        DeviceSession().closing = false;
        DeviceSession().lastDownloadTick = QTime();
        DeviceSession().events = TDeviceCommEvents();
        operatorScope.emplace(DeviceSession(), op);
        BaseSet.NET_RespTimeout = 2;
    }
    void TearDown() override
    {
        pump.reset();
        sim.Stop();
        if (DeviceSession().library)
            Stlx_Stop(DeviceSession().library);
        DeviceSession().library = nullptr;
        operatorScope.reset();
        DeviceSession().events = TDeviceCommEvents();
        DbTest::TearDown();
    }

    // The library in server mode on a free loopback port, the simulator and the pump running.
    void StartLibrary(int pumpBuffer = TResultPump::BufferSize)
    {
        DeviceSession().library = Stlx_Start_With_Param(0, 0);
        ASSERT_NE(DeviceSession().library, nullptr);
        port = static_cast<std::uint16_t>(Stlx_Get_Service_Port(DeviceSession().library));
        sim.Start();
        pump = std::make_unique<TResultPump>(DeviceSession(), nullptr, pumpBuffer);
        pump->start();
    }

    // A FingerClient row, then the session's terminal loaded from it the way the operations load it.
    void AddTerminalRow(int clientNumber, std::uint32_t machineId, int linkMode, int commPort = 0,
                        const QString &scrambledPassword = {}, int recStatus = 0)
    {
        Exec("insert into FingerClient(Clientid,ClientNumber,ClientName,LinkMode,IPaddress,CommPort,CommPWD,DeviceType,"
             "RecStatus,linkstatus) values(:id,:n,:name,:mode,'127.0.0.1',:port,:pwd,0,:rs,0)",
             {{"id", static_cast<qint64>(machineId)},
              {"n", clientNumber},
              {"name", QString("T%1").arg(clientNumber)},
              {"mode", linkMode},
              {"port", commPort},
              {"pwd", scrambledPassword},
              {"rs", recStatus}});
    }
    void LoadTerminal(int clientNumber)
    {
        TQuery q(DM);
        q.setSql("select * from FingerClient where ClientNumber=:n");
        q.setParam("n", clientNumber);
        ASSERT_TRUE(q.open());
        ASSERT_FALSE(q.isEmpty());
        LoadCurrentTerminal(DeviceSession(), q);
    }

    // A terminal that waits for the library to dial it (link mode 1), with its FingerClient row.
    stlx::sim::Terminal &DialledTerminal(int clientNumber, stlx::sim::TerminalState state, const QString &scrambledPassword = {})
    {
        std::uint16_t termPort = 0;
        const std::uint32_t machineId = state.machineId;
        stlx::sim::Terminal &t = sim.AddListening(termPort, std::move(state));
        AddTerminalRow(clientNumber, machineId, 1, termPort, scrambledPassword);
        return t;
    }

    // A dialled terminal (link mode 1) with its FingerClient row and its row in the device list.
    stlx::sim::Terminal &ListedTerminal(int clientNumber, stlx::sim::TerminalState state, bool checked = true)
    {
        const std::uint32_t machineId = state.machineId;
        stlx::sim::Terminal &t = DialledTerminal(clientNumber, std::move(state));
        TMemTable &cards = DM->MemDeviceCard;
        cards.open();
        EXPECT_TRUE(cards.append());
        cards.setValue("clientnumber", clientNumber);
        cards.setValue("clientid", static_cast<qint64>(machineId));
        cards.setValue("clientname", QString("T%1").arg(clientNumber));
        cards.setValue("linkmode", 1);
        cards.setValue("ipaddress", "127.0.0.1");
        cards.setValue("DeviceType", 0);
        cards.setValue("CommPort", Scalar("select CommPort from FingerClient where ClientNumber=:n", {{"n", clientNumber}}));
        cards.setValue("checked", checked);
        EXPECT_TRUE(cards.post());
        return t;
    }

    // A listed terminal, made the current row and connected.
    stlx::sim::Terminal &ConnectedListedTerminal(int clientNumber, stlx::sim::TerminalState state)
    {
        stlx::sim::Terminal &t = ListedTerminal(clientNumber, std::move(state));
        EXPECT_TRUE(DM->MemDeviceCard.locate("clientnumber", {clientNumber}));
        LoadTerminal(clientNumber);
        EXPECT_TRUE(ConnectCurrentDevice(DeviceSession()));
        return t;
    }

    // The bodies of the frames of one request code that a terminal received, in order.
    std::vector<stlx::sim::Bytes> Bodies(stlx::sim::Terminal &t, std::uint8_t code)
    {
        return sim.Locked([&] {
            std::vector<stlx::sim::Bytes> out;
            for (const auto &f : t.received)
                if (f.code == code)
                    out.push_back(f.body);
            return out;
        });
    }

    int Rows(const QString &where = "1=1") { return Scalar("select count(*) from Checkinout where " + where).toInt(); }

    // The database refuses the table's rows of Userid 'who' while the trigger exists: a failing write,
    // at the insert or, with atCommit, only when the transaction commits (as a full disk does on the
    // server; SQLite defers nothing to the commit).
    void RefuseWrites(const QString &table, const QString &who, bool atCommit = false)
    {
        if (kind() == DbKind::SQLite) {
            Exec("create trigger stlx_refuse before insert on " + table + " when new.Userid='" + who
                 + "' begin select raise(abort, 'database or disk is full'); end");
            return;
        }
        Exec("create or replace function stlx_refuse() returns trigger language plpgsql as $f$ begin if new.Userid='" + who
             + "' then raise exception 'could not extend file' using errcode = 'disk_full'; end if; return new; end $f$");
        if (atCommit)
            Exec("create constraint trigger stlx_refuse after insert on " + table
                 + " deferrable initially deferred for each row execute function stlx_refuse()");
        else
            Exec("create trigger stlx_refuse before insert on " + table + " for each row execute function stlx_refuse()");
    }
    void AcceptWrites(const QString &table)
    {
        Exec(kind() == DbKind::SQLite ? QString("drop trigger stlx_refuse") : "drop trigger stlx_refuse on " + table);
    }

    std::uint16_t port = 0;
    stlx::sim::SimHost sim;
    std::unique_ptr<TResultPump> pump;
    // The operator the device layer asks and informs during every test.
    ScriptedOperator op;
    std::optional<TDeviceOperatorScope> operatorScope;
};
