// The main road: a simulated terminal's new check-ins downloaded through the real library, the pump
// and the dispatcher into Checkinout, and the terminal's new-record mark cleared only after a
// complete download.
#include "core/messagepump.h"
#include "core/language.h"
#include "core/progress.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/recorddownload.h"
#include "devicecomm_fixture.h"
#include "tests/support/mountspace.h"
#include "devicelib/stlx_private.h"
#include "testtimes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QThread>
#include <QSqlQuery>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sched.h>
#include <sys/mount.h>

using namespace stlx;

namespace {

// A terminal whose records are count check-ins of ids first, first + 1, ..., a second apart.
sim::TerminalState TerminalWithRecords(std::uint32_t machineId, int count, std::uint64_t first, std::size_t newRecords)
{
    sim::TerminalState s;
    s.machineId = machineId;
    for (int k = 0; k < count; ++k)
        s.records.push_back(sim::MakeRecord(first + k, T0 + k, 1));
    s.newRecords = newRecords;
    return s;
}

sim::Record14 WithWorkCode(sim::Record14 r, std::uint32_t work)
{
    sim::PutBe(r.data() + 11, work, 3);
    return r;
}

sim::Record14 InvalidForm(std::uint32_t id, std::uint32_t seconds, std::uint8_t verify)
{
    sim::Record14 r = sim::MakeRecord(id, seconds, verify);
    r[0] = 0xFF;
    return r;
}

// The 0x40 clear-mark frames the terminal received: (delete type, count).
std::vector<std::pair<int, std::uint32_t>> MarkFrames(const sim::Terminal &t)
{
    std::vector<std::pair<int, std::uint32_t>> out;
    for (const auto &f : t.received)
        if (f.code == 0x4E && f.body.size() >= 4)
            out.emplace_back(f.body[0], sim::GetBe(f.body.data() + 1, 3));
    return out;
}

class DownloadTest : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        DeviceCommTest::SetUp();
        StartLibrary();
        // As the program starts the library: no automatic download, the library clears no mark.
        Stlx_SetSdkConfig(DeviceSession().library, 0, 0, 0);
    }
    sim::Terminal &Connected(sim::TerminalState state)
    {
        sim::Terminal &t = DialledTerminal(1, std::move(state));
        LoadTerminal(1);
        EXPECT_TRUE(ConnectCurrentDevice(DeviceSession()));
        return t;
    }
    QVariant Col(const QString &column, const QString &userid)
    {
        return Scalar("select " + column + " from Checkinout where Userid=:u", {{"u", userid}});
    }
    // The stored check time as text, read without any time zone on either kind of database.
    QString TimeText(const QString &userid)
    {
        return Col(kind() == DbKind::PostgreSQL ? "to_char(CheckTime,'YYYY-MM-DD HH24:MI:SS')" : "CheckTime", userid).toString();
    }
    // A terminal of link mode 4 that dials in and is online once its row is in the device list.
    sim::Terminal &DialsIn(int clientNumber, std::uint32_t machineId, const char *model, int recStatus = 0)
    {
        AddTerminalRow(clientNumber, machineId, 4, 0, {}, recStatus);
        sim::TerminalState s;
        s.machineId = machineId;
        s.model = model;
        sim::Terminal &t = sim.AddConnecting("127.0.0.1", port, s);
        const std::uint32_t start = TickCount();
        while (!(DM->MemDeviceList.isOpen() && DM->MemDeviceList.locate("devID", {static_cast<qint64>(machineId)}))
               && TickCount() - start < 3000)
            DelayWithMessages(20);
        EXPECT_TRUE(DM->MemDeviceList.locate("devID", {static_cast<qint64>(machineId)}));
        return t;
    }
    bool WaitForRows(const QString &where, int count = 1)
    {
        const std::uint32_t start = TickCount();
        while (Rows(where) < count && TickCount() - start < 3000)
            DelayWithMessages(20);
        return Rows(where) >= count;
    }
};

// Wall-clock times around the daylight-saving changes of Berlin and New York; the suite runs these
// tests with the computer in each of those zones (and in UTC).
const struct
{
    std::uint32_t seconds;
    const char *text;
} ClockChangeTimes[] = {
    {765079199, "2024-03-31 01:59:59"}, {765079200, "2024-03-31 02:00:00"}, {765081000, "2024-03-31 02:30:00"},
    {765082800, "2024-03-31 03:00:00"}, {783225000, "2024-10-27 02:30:00"}, {763264799, "2024-03-10 01:59:59"},
    {763266600, "2024-03-10 02:30:00"}, {763268400, "2024-03-10 03:00:00"}, {783826200, "2024-11-03 01:30:00"},
};

} // namespace

TEST_P(DownloadTest, NewRecordsLandOnceAndTheMarkIsClearedAfterACompleteDownload)
{
    // Stored earlier from another terminal: the same punch of 1003 must not be stored twice.
    Exec("insert into Checkinout(Userid,CheckTime,Sensorid) values('1003','2024-03-01 08:00:05',9)");
    sim::TerminalState s;
    s.machineId = 8001;
    s.model = "B82";                                                             // keeps no long ids itself (features 14 and 22)
    s.records = {sim::MakeRecord(900, T0 - 100), sim::MakeRecord(901, T0 - 50)}; // already taken
    s.records.push_back(sim::MakeRecord(1001, T0, 1, 0));
    s.records.push_back(InvalidForm(4711, T0 + 1, 8));
    s.records.push_back(WithWorkCode(sim::MakeRecord(0xFF100, T0 + 2, 1), 0x123));
    s.records.push_back(sim::MakeRecord(0, T0 + 3));
    s.records.push_back(sim::MakeRecord(0xFFFFFFFF, T0 + 4));
    s.records.push_back(sim::MakeRecord(1003, T0 + 5, 2, 0));
    s.records.push_back(sim::MakeRecord(1002, T0 + 6, 4, 0x81));
    for (int k = 0; k < 25; ++k) // more than one page
        s.records.push_back(sim::MakeRecord(2000 + k, T0 + 100 + k, 16, 1));
    s.newRecords = s.records.size() - 2;
    sim::Terminal &t = Connected(s);

    ASSERT_TRUE(DownloadNewRecords(DeviceSession(), "1(T1)"));
    EXPECT_EQ(DeviceSession().expectedCount, 32);
    EXPECT_EQ(DeviceSession().receivedCount, 32); // the duplicate and the dropped ids are counted too
    EXPECT_EQ(Rows(), 1 + 29);
    EXPECT_EQ(Rows("Userid='1003'"), 1);
    EXPECT_EQ(Rows("Userid in ('0','4294967295','900','901')"), 0);

    EXPECT_EQ(Col("AttFlag", "1001").toInt(), 1);
    EXPECT_EQ(Col("Sensorid", "1001").toInt(), 1);
    EXPECT_EQ(Col("CheckTime", "1001").toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    EXPECT_EQ(Col("AttFlag", "4711").toInt(), 128);
    EXPECT_EQ(Col("AttFlag", "268435747").toInt(), 128);
    EXPECT_EQ(Col("WorkType", "268435747").toInt(), 0);
    EXPECT_EQ(Col("CheckType", "1002").toInt(), 1);
    EXPECT_EQ(Col("OpenDoorFlag", "1002").toInt(), 1);
    EXPECT_EQ(Col("AttFlag", "1002").toInt(), 4);
    EXPECT_EQ(Col("AttFlag", "2024").toInt(), 16);
    EXPECT_EQ(Col("CheckType", "2024").toInt(), 1);
    EXPECT_EQ(Col("Exported", "2024").toInt(), 0);

    sim.Locked([&] {
        EXPECT_EQ(MarkFrames(t), (std::vector<std::pair<int, std::uint32_t>>{{2, 32}}));
        EXPECT_EQ(t.state.newRecords, 0u);
    });
    EXPECT_TRUE(op.lines.last().endsWith(QString::fromUtf8("读取考勤记录完成，记录总数：32 ，读取成功：32 ")));
    EXPECT_EQ(op.position, 32);

    // Nothing new any more: no download is asked for.
    const std::size_t downloads = sim.Locked([&] { return t.CountReceived(0x40); });
    ASSERT_TRUE(DownloadNewRecords(DeviceSession(), "1(T1)"));
    EXPECT_TRUE(op.lines.last().endsWith(QString::fromUtf8("没有新记录")));
    EXPECT_EQ(sim.Locked([&] { return t.CountReceived(0x40); }), downloads);
}

TEST_P(DownloadTest, AnInterruptedDownloadLeavesTheMarkAndTheNextOneBringsTheRest)
{
    BaseSet.NET_RespTimeout = 1;
    sim::Terminal &t = Connected(TerminalWithRecords(8002, 30, 3000, 30));

    // The terminal answers the first page, then hangs up when asked for the next one.
    sim.Locked([&] {
        t.SetHandler(0x40, [](sim::Terminal &term, const sim::Frame &f) {
            if (f.body.empty() || f.body[0] == 0) {
                term.Close();
                return std::vector<sim::Reply>{};
            }
            sim::Bytes page{25};
            for (int k = 0; k < 25; ++k)
                page.insert(page.end(), term.state.records[k].begin(), term.state.records[k].end());
            return std::vector<sim::Reply>{term.Answer(f, page)};
        });
    });
    EXPECT_FALSE(DownloadNewRecords(DeviceSession(), "1(T1)"));
    EXPECT_TRUE(op.lines.last().endsWith(QString::fromUtf8("读取考勤记录失败")));
    EXPECT_EQ(DeviceSession().receivedCount, 25);
    EXPECT_EQ(Rows(), 25); // what came is kept
    sim.Locked([&] {
        EXPECT_TRUE(MarkFrames(t).empty());
        EXPECT_EQ(t.state.newRecords, 30u);
        sim::RegisterRecordHandlers(t); // the terminal behaves again
    });

    // The operation ends, the next one connects afresh.
    ResetCurrentDevice(DeviceSession());
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    ASSERT_TRUE(DownloadNewRecords(DeviceSession(), "1(T1)"));
    EXPECT_EQ(DeviceSession().receivedCount, 30);
    EXPECT_EQ(Rows(), 30); // nothing lost, nothing twice
    EXPECT_EQ(Scalar("select count(distinct Userid) from Checkinout").toInt(), 30);
    sim.Locked([&] {
        EXPECT_EQ(MarkFrames(t), (std::vector<std::pair<int, std::uint32_t>>{{2, 30}}));
        EXPECT_EQ(t.state.newRecords, 0u);
    });
}

// A download larger than the library keeps queued for the host: the terminal is asked for its next
// page only while the records asked for and not yet stored stay within the library's bound, however
// slowly the database takes them, and every record lands once.
TEST_P(DownloadTest, ALargeDownloadAsksForPagesOnlyAsFastAsTheyAreStored)
{
    constexpr int count = 5 * static_cast<int>(kHoldResults);
    sim::Terminal &t = Connected(TerminalWithRecords(8010, count, 100000, count));
    // Each time the pump shows the gauge: the records the terminal was asked for (25 a page) against
    // the last one dispatched to the store.
    struct Watch : ScriptedOperator
    {
        void SetProgress(int position, int maximum) override
        {
            ScriptedOperator::SetProgress(position, maximum);
            const auto asked = static_cast<int>(sim->Locked([&] { return terminal->CountReceived(0x40); })) * 25;
            ahead = std::max(ahead, asked - position);
        }
        sim::SimHost *sim = nullptr;
        sim::Terminal *terminal = nullptr;
        int ahead = 0;
    } watch;
    watch.sim = &sim;
    watch.terminal = &t;
    bool ok = false;
    {
        TDeviceOperatorScope watching(DeviceSession(), watch);
        ok = DownloadNewRecords(DeviceSession(), "1(T1)");
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(DeviceSession().receivedCount, count);
    EXPECT_EQ(Rows(), count);
    // Held at the bound: the page that reached it and the one on its way.
    EXPECT_LE(watch.ahead, static_cast<int>(kHoldResults) + 2 * 25);
    EXPECT_GT(watch.ahead, 0);
    sim.Locked([&] { EXPECT_EQ(t.state.newRecords, 0u); });
}

TEST_P(DownloadTest, AllRecordsClearOnlyTheNewOnesMark)
{
    sim::Terminal &t = Connected(TerminalWithRecords(8003, 5, 4000, 2));
    ASSERT_TRUE(DownloadAllRecords(DeviceSession(), "1(T1)"));
    EXPECT_EQ(Rows(), 5);
    sim.Locked([&] { EXPECT_EQ(MarkFrames(t), (std::vector<std::pair<int, std::uint32_t>>{{2, 2}})); });

    // No new records left: a second complete download sends no mark.
    ASSERT_TRUE(DownloadAllRecords(DeviceSession(), "1(T1)"));
    EXPECT_EQ(Rows(), 5);
    sim.Locked([&] { EXPECT_EQ(MarkFrames(t).size(), 1u); });
}

TEST_P(DownloadTest, RecordsByEmployeeAndTime)
{
    sim::TerminalState s;
    s.machineId = 8004;
    s.model = "B82";
    for (int k = 0; k < 30; ++k) // 4711 on 2024-03-01 from 08:30 and on the day after
        s.records.push_back(sim::MakeRecord(4711, T0 + 1800 + k * 3600, 1));
    s.records.push_back(WithWorkCode(sim::MakeRecord(0xFF100, T0, 1), 0x123));
    s.newRecords = 5;
    sim::Terminal &t = Connected(s);

    DeviceSession().recordQuery = {"4711", QDate(2024, 3, 1), QDate(2024, 3, 1)};
    ASSERT_TRUE(DownloadRecordsByUserAndTime(DeviceSession(), "1(T1)"));
    EXPECT_EQ(DeviceSession().answers.recordCount, 16); // 08:30 to 23:30
    EXPECT_EQ(DeviceSession().receivedCount, 16);
    EXPECT_EQ(Rows("Userid='4711'"), 16);

    // Records of a query keep their id as sent; the mark is not touched.
    DeviceSession().recordQuery = {"1044736", QDate(2024, 3, 1), QDate(2024, 3, 2)};
    ASSERT_TRUE(DownloadRecordsByUserAndTime(DeviceSession(), "1(T1)"));
    EXPECT_EQ(DeviceSession().answers.recordCount, 1);
    EXPECT_EQ(Col("WorkType", "1044736").toInt(), 0x123);
    DeviceSession().recordQuery = {"12345", QDate(2024, 3, 1), QDate(2024, 3, 2)};
    ASSERT_TRUE(DownloadRecordsByUserAndTime(DeviceSession(), "1(T1)"));
    EXPECT_TRUE(op.lines.last().endsWith(QString::fromUtf8("没有记录")));
    sim.Locked([&] { EXPECT_TRUE(MarkFrames(t).empty()); });
    DeviceSession().recordQuery = {};
}

TEST_P(DownloadTest, ClearingTheTerminalsRecords)
{
    sim::Terminal &t = Connected(TerminalWithRecords(8005, 1, 5000, 1));
    ASSERT_TRUE(ClearDeviceRecords(DeviceSession(), "1(T1)"));
    EXPECT_EQ(op.informed, QStringList{MsgBoxCaption + QString::fromUtf8("|清除考勤记录成功")});
    EXPECT_EQ(op.pictures.back(), InfoPicture::Information);
    sim.Locked([&] {
        EXPECT_TRUE(t.state.records.empty());
        t.refuse.insert(0x4E);
    });
    EXPECT_FALSE(ClearDeviceRecords(DeviceSession(), "1(T1)"));
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + QString::fromUtf8("|清除考勤记录失败"));
    EXPECT_EQ(op.pictures.back(), InfoPicture::Failure);
}

// The pushed check-in is taken as soon as the library's descriptor says a result waits, not on the
// pump's timer, which is stopped here.
TEST_P(DownloadTest, APushedRecordIsStoredWhileAnotherTerminalIsWorkedOn)
{
    Connected(TerminalWithRecords(8006, 0, 0, 0));
    AddTerminalRow(7, 8007, 4, 0, {}, 2);
    sim::TerminalState pusher;
    pusher.machineId = 8007;
    sim::Terminal &p = sim.AddConnecting("127.0.0.1", port, pusher);
    ASSERT_TRUE(sim.WaitFor([&] { return p.CountReceived(0x30) > 0; }, 3000));
    DelayWithMessages(200);
    pump->Timer4.stop();
    // A check-in the terminal sends on its own (code 0x5F with a 14-byte record).
    const auto r = sim::MakeRecord(6000, T0, 8, 0);
    sim.Locked([&] { p.Push(sim::Reply{0xDF, 0, sim::Bytes(r.begin(), r.end()), std::nullopt}); });
    const std::uint32_t start = TickCount();
    while (Rows("Userid='6000'") == 0 && TickCount() - start < 3000)
        DelayWithMessages(5);
    EXPECT_EQ(Col("Sensorid", "6000").toInt(), 7);
    EXPECT_EQ(Col("CheckType", "6000").toInt(), 1); // that terminal's status override
    EXPECT_EQ(Col("AttFlag", "6000").toInt(), 8);
}

TEST_P(DownloadTest, TimesAroundClockChangesAreStoredAsTheTerminalGaveThem)
{
    sim::TerminalState s;
    s.machineId = 8010;
    int k = 0;
    for (const auto &c : ClockChangeTimes)
        s.records.push_back(sim::MakeRecord(7000 + k++, c.seconds, 1));
    s.newRecords = s.records.size();
    sim::Terminal &t = Connected(s);
    const int n = static_cast<int>(s.records.size());

    ASSERT_TRUE(DownloadNewRecords(DeviceSession(), "1(T1)"));
    k = 0;
    for (const auto &c : ClockChangeTimes)
        EXPECT_EQ(TimeText(QString::number(7000 + k++)), QString::fromLatin1(c.text));
    EXPECT_EQ(Rows(), n);
    EXPECT_EQ(Rows("CheckTime is null"), 0);
    sim.Locked([&] {
        EXPECT_EQ(MarkFrames(t), (std::vector<std::pair<int, std::uint32_t>>{{2, static_cast<std::uint32_t>(n)}}));
    });

    // The same records downloaded again are all duplicates.
    ASSERT_TRUE(DownloadAllRecords(DeviceSession(), "1(T1)"));
    EXPECT_EQ(DeviceSession().receivedCount, n);
    EXPECT_EQ(Rows(), n);
}

// A version-4 terminal pushes 37-byte records with a 28-byte key, which the stores do not convert:
// nothing is stored for them, never a row read from the wrong bytes.
TEST_P(DownloadTest, APushedRecordOfAVersion4TerminalStoresNothing)
{
    sim::TerminalState s = TerminalWithRecords(8011, 0, 0, 0);
    s.version = "04.01.00";
    s.flagByte = 0x41; // version-4 ids
    s.protocolByte = 2;
    sim::Terminal &t = Connected(s);
    ASSERT_NE(DeviceSession().terminal.devFlag & DEV_TYPE_VER_4_NEWID, 0u);
    sim::Bytes record(37, 0);
    record[0] = 0x31; // an id key "1234" ...
    record[1] = 0x32;
    record[2] = 0x33;
    record[3] = 0x34;
    sim::PutBe(record.data() + 28, T0, 4);
    record[32] = 1;
    sim.Locked([&] { t.Push(sim::Reply{0xDF, 0, record, std::nullopt}); });
    // A counter request answered on the same connection comes after the pushed record.
    ASSERT_TRUE(ReadDeviceCounts(DeviceSession(), "1(T1)"));
    DelayWithMessages(50);
    EXPECT_EQ(Rows(), 0);
}

// Long ids are taken apart by the model of the terminal that pushed the record, whatever terminal is
// being worked on (or none).
TEST_P(DownloadTest, PushedLongIdsFollowThePushingTerminalsModel)
{
    const struct
    {
        const char *current; // nullptr: no terminal is worked on
        const char *pusher;
        const char *userid;
    } cases[] = {
        {"J8QEX", "B82", "268435747"}, // the pusher keeps no long ids itself: joined with the work code
        {nullptr, "J8QEX", "1044736"}, // the pusher carries long ids: kept as sent
        {"B82", "J8QEX", "1044736"},
    };
    int number = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pusher);
        Exec("delete from Checkinout");
        DeviceSession().terminal = TMachineInfo();
        if (c.current) {
            sim::TerminalState cur = TerminalWithRecords(8020 + static_cast<std::uint32_t>(number), 0, 0, 0);
            cur.model = c.current;
            DialledTerminal(number, cur);
            LoadTerminal(number);
            ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
            ASSERT_EQ(DeviceSession().terminal.MType, c.current);
        }
        ++number;
        sim::Terminal &p = DialsIn(number, 8030 + static_cast<std::uint32_t>(number), c.pusher);
        ++number;
        const auto r = WithWorkCode(sim::MakeRecord(0xFF100, T0, 1), 0x123);
        sim.Locked([&] { p.Push(sim::Reply{0xDF, 0, sim::Bytes(r.begin(), r.end()), std::nullopt}); });
        ASSERT_TRUE(WaitForRows("1=1"));
        EXPECT_EQ(Rows(QString("Userid='%1'").arg(c.userid)), 1);
        ResetCurrentDevice(DeviceSession());
    }
}

// No terminal is worked on and the library's list no longer holds the pusher: the model the terminal
// reported when it came online, kept in its row, still decides how a long id is read.
TEST_P(DownloadTest, APushedLongIdFollowsTheModelTheTerminalLastReported)
{
    const struct
    {
        const char *pusher;
        const char *userid;
    } cases[] = {{"J8QEX", "1044736"}, {"B82", "268435747"}};
    int number = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pusher);
        Exec("delete from Checkinout");
        DeviceSession().terminal = TMachineInfo();
        const std::uint32_t machineId = 8050 + static_cast<std::uint32_t>(number);
        sim::Terminal &p = DialsIn(number++, machineId, c.pusher);
        EXPECT_EQ(Scalar("select devicememo from FingerClient where Clientid=:id", {{"id", machineId}}).toString(), c.pusher);
        ASSERT_TRUE(DM->MemDeviceList.locate("devID", {static_cast<qint64>(machineId)}));
        DM->MemDeviceList.deleteRecord();
        const auto r = WithWorkCode(sim::MakeRecord(0xFF100, T0, 1), 0x123);
        sim.Locked([&] { p.Push(sim::Reply{0xDF, 0, sim::Bytes(r.begin(), r.end()), std::nullopt}); });
        ASSERT_TRUE(WaitForRows("1=1"));
        EXPECT_EQ(Rows(QString("Userid='%1'").arg(c.userid)), 1);
    }
}

// A record counts as received only once its row is committed. When the database refuses a row of the
// download (at its first, a middle or its last record, or at the commit), the download fails with a
// line that says so and an operator-log line, none of its rows stays, the terminal keeps its mark, and
// the next download, once the database takes rows again, brings exactly the records that are missing.
TEST_P(DownloadTest, ARefusedWriteFailsTheDownloadAndTheNextOneBringsWhatIsMissing)
{
    const struct
    {
        const char *name;
        int failing; // index of the refused record among the new ones
        bool atCommit;
    } cases[] = {
        {"first record", 0, false},
        {"a middle record", 60, false},
        {"last record", 119, false},
        {"at the commit", 30, true},
    };
    std::uint32_t machine = 8100;
    int number = 1;
    for (const auto &c : cases) {
        if (c.atCommit && kind() == DbKind::SQLite)
            continue; // SQLite defers nothing to the commit; its full disk is the next test
        SCOPED_TRACE(c.name);
        Exec("delete from Checkinout");
        Exec("delete from OPLog");
        op.lines.clear();
        // 10 records taken by an earlier download, then 120 new ones (pages of 25: the last one short).
        sim::Terminal &t = DialledTerminal(number, TerminalWithRecords(++machine, 130, 20000, 120));
        LoadTerminal(number++);
        ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
        for (int k = 0; k < 10; ++k)
            Exec("insert into Checkinout(Userid,CheckTime,Sensorid) values(:u,:t,1)",
                 {{"u", QString::number(20000 + k)}, {"t", QString("2024-03-01 08:00:0%1").arg(k)}});

        const QString who = QString::number(20010 + c.failing);
        RefuseWrites("Checkinout", who, c.atCommit);
        EXPECT_FALSE(DownloadNewRecords(DeviceSession(), "1(T1)"));
        EXPECT_EQ(Rows(), 10); // none of the download's rows stays
        sim.Locked([&] {
            EXPECT_TRUE(MarkFrames(t).empty());
            EXPECT_EQ(t.state.newRecords, 120u);
        });
        EXPECT_TRUE(op.lines.join("\n").contains(QString::fromUtf8("数据库未能保存考勤记录")))
            << op.lines.join("\n").toStdString();
        EXPECT_EQ(Scalar("select count(*) from OPLog").toInt(), 1);

        AcceptWrites("Checkinout");
        ASSERT_TRUE(DownloadNewRecords(DeviceSession(), "1(T1)"));
        EXPECT_EQ(DeviceSession().receivedCount, 120);
        EXPECT_EQ(Rows(), 130);
        EXPECT_EQ(Scalar("select count(distinct Userid) from Checkinout").toInt(), 130);
        sim.Locked([&] {
            EXPECT_EQ(MarkFrames(t), (std::vector<std::pair<int, std::uint32_t>>{{2, 120}}));
            EXPECT_EQ(t.state.newRecords, 0u);
        });
        ResetCurrentDevice(DeviceSession());
    }
}

// The download window's status line says what happened: a download the database refused and that was
// undone is not "Operation completed"; the next one, whose records are stored, is.
TEST_P(DownloadTest, TheStatusLineOfAnUndoneDownloadSaysItFailed)
{
    ListedTerminal(1, TerminalWithRecords(8401, 20, 50000, 20));
    RefuseWrites("Checkinout", "50005");
    RunDeviceOperation(DeviceSession(), doReadNewRecords, op);
    EXPECT_EQ(Rows(), 0);
    ASSERT_EQ(op.finished.size(), 1);
    EXPECT_EQ(op.finished.last(), QString::fromUtf8("操作结束，1 台终端未能完成，见上面的记录"));
    EXPECT_EQ(op.linesEndingWith(op.finished.last()), 1);

    AcceptWrites("Checkinout");
    RunDeviceOperation(DeviceSession(), doReadNewRecords, op);
    EXPECT_EQ(Rows(), 20);
    EXPECT_EQ(op.finished.last(), QString::fromUtf8("操作完成"));
}

// Another program holds the database's write lock longer than the store waits: the download fails and
// keeps nothing; once the lock is gone the next download brings every record.
TEST_P(DownloadTest, AHeldWriteLockFailsTheDownloadAndTheNextOneBringsEverything)
{
    sim::Terminal &t = Connected(TerminalWithRecords(8201, 40, 30000, 40));
    const QString name = "stlx_other_writer";
    {
        QSqlDatabase other = kind() == DbKind::SQLite ? QSqlDatabase::addDatabase("QSQLITE", name)
                                                      : QSqlDatabase::cloneDatabase(DM->database(), name);
        if (kind() == DbKind::SQLite)
            other.setDatabaseName(DM->database().databaseName());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        ASSERT_TRUE(lock.exec(kind() == DbKind::SQLite ? "begin immediate" : "begin"));
        if (kind() == DbKind::PostgreSQL) {
            ASSERT_TRUE(lock.exec("lock table Checkinout in exclusive mode"));
        }

        EXPECT_FALSE(DownloadNewRecords(DeviceSession(), "1(T1)"));
        EXPECT_TRUE(op.lines.join("\n").contains(QString::fromUtf8("数据库未能保存考勤记录")));
        ASSERT_TRUE(lock.exec("rollback"));
        other.close();
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_EQ(Rows(), 0);
    sim.Locked([&] {
        EXPECT_TRUE(MarkFrames(t).empty());
        EXPECT_EQ(t.state.newRecords, 40u);
    });
    ASSERT_TRUE(DownloadNewRecords(DeviceSession(), "1(T1)"));
    EXPECT_EQ(Rows(), 40);
    sim.Locked([&] { EXPECT_EQ(t.state.newRecords, 0u); });
}

// The disk under the database is full. SQLite holds the download's rows in its page cache and finds
// out when the commit writes them: the test mounts a small file system of its own (in a mount namespace
// of its own) for the database and fills it. The test server's disk cannot be filled from here; there
// the server's own disk-full refusal at the commit stands for it.
TEST_P(DownloadTest, AFullDiskFailsTheDownloadAndTheNextOneBringsEverything)
{
    const QString folder = m_dir.path() + "/DB";
    const QString filler = folder + "/filler";
    bool mounted = false;
    if (kind() == DbKind::SQLite) {
        const QString file = folder + "/Stellanox.db", copy = m_dir.path() + "/Stellanox.copy";
        DM->closeConnection();
        ASSERT_TRUE(QFile::copy(file, copy));
        const std::string privateSpace = testsupport::EnterPrivateMountSpace(folder.toLocal8Bit().constData());
        ASSERT_TRUE(privateSpace.empty()) << privateSpace;
        const QByteArray options = "size=" + QByteArray::number(QFileInfo(copy).size() + 2 * 1024 * 1024);
        ASSERT_EQ(mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", 0, options.constData()), 0) << std::strerror(errno);
        mounted = true;
        ASSERT_TRUE(QFile::copy(copy, file));
        QString error;
        ASSERT_TRUE(DM->openConnection(connectionString(), &error)) << error.toStdString();
    }
    sim::Terminal &t = Connected(TerminalWithRecords(8301, 500, 40000, 500));
    if (kind() == DbKind::SQLite) {
        // Everything the file system has left goes to a file of its own.
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (fill.write(block) == block.size() && fill.flush()) {
        }
    } else {
        RefuseWrites("Checkinout", "40123", true);
    }

    EXPECT_FALSE(DownloadNewRecords(DeviceSession(), "1(T1)"));
    EXPECT_TRUE(op.lines.join("\n").contains(QString::fromUtf8("数据库未能保存考勤记录"))) << op.lines.join("\n").toStdString();
    QFile log(m_dir.path() + "/err.log");
    EXPECT_TRUE(log.open(QIODevice::ReadOnly) && log.readAll().contains("Checkinout"));
    sim.Locked([&] {
        EXPECT_TRUE(MarkFrames(t).empty());
        EXPECT_EQ(t.state.newRecords, 500u);
    });

    if (kind() == DbKind::SQLite)
        ASSERT_TRUE(QFile::remove(filler));
    else
        AcceptWrites("Checkinout");
    EXPECT_EQ(Rows(), 0);
    ASSERT_TRUE(DownloadNewRecords(DeviceSession(), "1(T1)"));
    EXPECT_EQ(Rows(), 500);
    sim.Locked([&] { EXPECT_EQ(t.state.newRecords, 0u); });
    if (mounted) {
        DM->closeConnection();
        umount2(folder.toLocal8Bit().constData(), MNT_DETACH);
    }
}

// A download whose program is killed at any moment (a crash, a power cut) keeps all of its rows or
// none, never a part; the terminal's mark is cleared only once they were all committed; the next
// download brings exactly what is missing. The downloads run in a child program that is killed with
// SIGKILL at random moments.
TEST_P(DownloadTest, ADownloadKilledAtAnyMomentKeepsAllOrNothingAndComesAgain)
{
    const int count = 2000;
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);
    std::vector<sim::Terminal *> terminals;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        const std::uint64_t first = 50000 + static_cast<std::uint64_t>(round) * count;
        sim::Terminal &t = DialledTerminal(round + 1, TerminalWithRecords(8400 + round, count, first, count));
        sim.Locked([&] { t.delayMs[0x40] = 4; }); // about half a second for the whole download
        terminals.push_back(&t);

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STLX_CHILD_CONNECTION", connectionString());
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(STLX_BINARY_DIR "/tests/devicecomm_download_child"),
                    {m_dir.path(), QString::number(round + 1)});
        ASSERT_TRUE(child.waitForStarted(5000));
        ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().toStdString();
        ASSERT_TRUE(child.readAllStandardOutput().contains("connected"));
        QThread::msleep(random.bounded(900));
        child.kill();
        ASSERT_TRUE(child.waitForFinished(5000));

        const QString mine = QString("cast(Userid as bigint) between %1 and %2").arg(first).arg(first + count - 1);
        const int rows = Rows(mine);
        EXPECT_TRUE(rows == 0 || rows == count) << rows;
        const std::size_t left = sim.Locked([&] { return t.state.newRecords; });
        std::printf("killed: %d rows stored, %zu records still new\n", rows, left);
        EXPECT_TRUE(left == static_cast<std::size_t>(count) || left == 0) << left;
        if (left == 0) {
            EXPECT_EQ(rows, count); // the mark is cleared only after the commit
        }
    }
    // This program downloads every terminal again.
    for (int round = 0; round < 4; ++round) {
        LoadTerminal(round + 1);
        ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
        ASSERT_TRUE(DownloadNewRecords(DeviceSession(), "1(T1)"));
        ResetCurrentDevice(DeviceSession());
        sim.Locked([&] { EXPECT_EQ(terminals[static_cast<std::size_t>(round)]->state.newRecords, 0u); });
    }
    EXPECT_EQ(Rows(), 4 * count);
    EXPECT_EQ(Scalar("select count(distinct Userid) from Checkinout").toInt(), 4 * count);
}

// Ten terminals downloading into the one database at once, each from a program of its own: every
// download completes, every record is stored once and every terminal's mark is cleared.
TEST_P(DownloadTest, TenTerminalsAtOnceLoseNothing)
{
    const int count = 400, terminalsAtOnce = 10;
    std::vector<sim::Terminal *> terminals;
    std::vector<std::unique_ptr<QProcess>> children;
    for (int k = 0; k < terminalsAtOnce; ++k) {
        terminals.push_back(&DialledTerminal(k + 1, TerminalWithRecords(8500 + static_cast<std::uint32_t>(k), count,
                                                                        60000 + static_cast<std::uint64_t>(k) * count, count)));
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STLX_CHILD_CONNECTION", connectionString());
        child->setProcessEnvironment(env);
        children.push_back(std::move(child));
    }
    for (int k = 0; k < terminalsAtOnce; ++k)
        children[static_cast<std::size_t>(k)]->start(QStringLiteral(STLX_BINARY_DIR "/tests/devicecomm_download_child"),
                                                     {m_dir.path(), QString::number(k + 1)});
    for (auto &child : children) {
        ASSERT_TRUE(child->waitForFinished(30000));
        EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().toStdString();
    }
    EXPECT_EQ(Rows(), terminalsAtOnce * count);
    EXPECT_EQ(Scalar("select count(distinct Userid) from Checkinout").toInt(), terminalsAtOnce * count);
    for (sim::Terminal *t : terminals)
        sim.Locked([&] { EXPECT_EQ(t->state.newRecords, 0u); });
}

STLX_BOTH_KINDS(DownloadTest);
