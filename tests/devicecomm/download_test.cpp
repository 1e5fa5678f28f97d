// The main road: a simulated terminal's new check-ins downloaded through the real library, the pump
// and the dispatcher into Checkinout, and the terminal's new-record mark cleared only after a
// complete download.
#include "core/messagepump.h"
#include "core/progress.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/recorddownload.h"
#include "devicecomm_fixture.h"

using namespace stlx;

namespace {

struct RecordingProgress : ProgressReport
{
    void addLine(const QString &line) override { lines << line; }
    void setGauge(int position, int maximum) override
    {
        gauge = position;
        gaugeMax = maximum;
    }
    void stepGauge() override { ++gauge; }
    QStringList lines;
    int gauge = 0, gaugeMax = 0;
};

const std::uint32_t T0 = 762480000 + 8 * 3600; // 2024-03-01 08:00:00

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
        DeviceCommHooks.progress = &progress;
        StartLibrary();
        // As the program starts the library: no automatic download, the library clears no mark.
        Stlx_SetSdkConfig(LibraryHandle, 0, 0, 0);
    }
    sim::Terminal &Connected(sim::TerminalState state)
    {
        sim::Terminal &t = DialledTerminal(1, std::move(state));
        LoadTerminal(1);
        EXPECT_TRUE(ConnectCurrentDevice());
        return t;
    }
    QVariant Col(const QString &column, const QString &userid)
    {
        return Scalar("select " + column + " from Checkinout where Userid=:u", {{"u", userid}});
    }
    RecordingProgress progress;
};

} // namespace

TEST_P(DownloadTest, NewRecordsLandOnceAndTheMarkIsClearedAfterACompleteDownload)
{
    // Stored earlier from another terminal: the same punch of 1003 must not be stored twice.
    Exec("insert into Checkinout(Userid,CheckTime,Sensorid) values('1003','2024-03-01 08:00:05',9)");
    sim::TerminalState s;
    s.machineId = 8001;
    s.model = "B82"; // keeps no long ids itself (features 14 and 22)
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

    ASSERT_TRUE(DownloadNewRecords("1(T1)"));
    EXPECT_EQ(ExpectedCount, 32);
    EXPECT_EQ(ReceivedCount, 32); // the duplicate and the dropped ids are counted too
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
    EXPECT_TRUE(progress.lines.last().endsWith(QString::fromUtf8("读取考勤记录完成，记录总数：32 ，读取成功：32 ")));
    EXPECT_EQ(progress.gauge, 32);

    // Nothing new any more: no download is asked for.
    const std::size_t downloads = sim.Locked([&] { return t.CountReceived(0x40); });
    ASSERT_TRUE(DownloadNewRecords("1(T1)"));
    EXPECT_TRUE(progress.lines.last().endsWith(QString::fromUtf8("没有新记录")));
    EXPECT_EQ(sim.Locked([&] { return t.CountReceived(0x40); }), downloads);
}

TEST_P(DownloadTest, AnInterruptedDownloadLeavesTheMarkAndTheNextOneBringsTheRest)
{
    BaseSet.NET_RespTimeout = 1;
    sim::TerminalState s;
    s.machineId = 8002;
    for (int k = 0; k < 30; ++k)
        s.records.push_back(sim::MakeRecord(3000 + k, T0 + k, 1));
    s.newRecords = 30;
    sim::Terminal &t = Connected(s);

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
    EXPECT_FALSE(DownloadNewRecords("1(T1)"));
    EXPECT_TRUE(progress.lines.last().endsWith(QString::fromUtf8("读取考勤记录失败")));
    EXPECT_EQ(ReceivedCount, 25);
    EXPECT_EQ(Rows(), 25); // what came is kept
    sim.Locked([&] {
        EXPECT_TRUE(MarkFrames(t).empty());
        EXPECT_EQ(t.state.newRecords, 30u);
        sim::RegisterRecordHandlers(t); // the terminal behaves again
    });

    // The operation ends, the next one connects afresh.
    ResetCurrentDevice();
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice());
    ASSERT_TRUE(DownloadNewRecords("1(T1)"));
    EXPECT_EQ(ReceivedCount, 30);
    EXPECT_EQ(Rows(), 30); // nothing lost, nothing twice
    EXPECT_EQ(Scalar("select count(distinct Userid) from Checkinout").toInt(), 30);
    sim.Locked([&] {
        EXPECT_EQ(MarkFrames(t), (std::vector<std::pair<int, std::uint32_t>>{{2, 30}}));
        EXPECT_EQ(t.state.newRecords, 0u);
    });
}

TEST_P(DownloadTest, AllRecordsClearOnlyTheNewOnesMark)
{
    sim::TerminalState s;
    s.machineId = 8003;
    for (int k = 0; k < 5; ++k)
        s.records.push_back(sim::MakeRecord(4000 + k, T0 + k, 1));
    s.newRecords = 2;
    sim::Terminal &t = Connected(s);
    ASSERT_TRUE(DownloadAllRecords("1(T1)"));
    EXPECT_EQ(Rows(), 5);
    sim.Locked([&] { EXPECT_EQ(MarkFrames(t), (std::vector<std::pair<int, std::uint32_t>>{{2, 2}})); });

    // No new records left: a second complete download sends no mark.
    ASSERT_TRUE(DownloadAllRecords("1(T1)"));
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

    RecordQueryInput = {"4711", QDate(2024, 3, 1), QDate(2024, 3, 1)};
    ASSERT_TRUE(DownloadRecordsByUserAndTime("1(T1)"));
    EXPECT_EQ(QueriedRecordCount, 16); // 08:30 to 23:30
    EXPECT_EQ(ReceivedCount, 16);
    EXPECT_EQ(Rows("Userid='4711'"), 16);

    // Records of a query keep their id as sent; the mark is not touched.
    RecordQueryInput = {"1044736", QDate(2024, 3, 1), QDate(2024, 3, 2)};
    ASSERT_TRUE(DownloadRecordsByUserAndTime("1(T1)"));
    EXPECT_EQ(QueriedRecordCount, 1);
    EXPECT_EQ(Col("WorkType", "1044736").toInt(), 0x123);
    RecordQueryInput = {"12345", QDate(2024, 3, 1), QDate(2024, 3, 2)};
    ASSERT_TRUE(DownloadRecordsByUserAndTime("1(T1)"));
    EXPECT_TRUE(progress.lines.last().endsWith(QString::fromUtf8("没有记录")));
    sim.Locked([&] { EXPECT_TRUE(MarkFrames(t).empty()); });
    RecordQueryInput = {};
}

TEST_P(DownloadTest, ClearingTheTerminalsRecords)
{
    sim::TerminalState s;
    s.machineId = 8005;
    s.records.push_back(sim::MakeRecord(5000, T0));
    s.newRecords = 1;
    sim::Terminal &t = Connected(s);
    QStringList boxes;
    DeviceCommHooks.showInfo = [&](const QString &, const QString &text, int picture) {
        boxes << QString::number(picture) + text;
    };
    ASSERT_TRUE(ClearDeviceRecords("1(T1)"));
    EXPECT_EQ(boxes, QStringList{QString::fromUtf8("1清除考勤记录成功")});
    sim.Locked([&] {
        EXPECT_TRUE(t.state.records.empty());
        t.refuse.insert(0x4E);
    });
    EXPECT_FALSE(ClearDeviceRecords("1(T1)"));
    EXPECT_EQ(boxes.last(), QString::fromUtf8("2清除考勤记录失败"));
}

TEST_P(DownloadTest, APushedRecordIsStoredWhileAnotherTerminalIsWorkedOn)
{
    Connected([] {
        sim::TerminalState s;
        s.machineId = 8006;
        return s;
    }());
    AddTerminalRow(7, 8007, 4, 0, {}, 2);
    sim::TerminalState pusher;
    pusher.machineId = 8007;
    sim::Terminal &p = sim.AddConnecting("127.0.0.1", port, pusher);
    ASSERT_TRUE(sim.WaitFor([&] { return p.CountReceived(0x30) > 0; }, 3000));
    DelayWithMessages(200);
    // A check-in the terminal sends on its own (code 0x5F with a 14-byte record).
    const auto r = sim::MakeRecord(6000, T0, 8, 0);
    sim.Locked([&] { p.Push(sim::Reply{0xDF, 0, sim::Bytes(r.begin(), r.end()), std::nullopt}); });
    const std::uint32_t start = TickCount();
    while (Rows("Userid='6000'") == 0 && TickCount() - start < 3000)
        DelayWithMessages(20);
    EXPECT_EQ(Col("Sensorid", "6000").toInt(), 7);
    EXPECT_EQ(Col("CheckType", "6000").toInt(), 1); // that terminal's status override
    EXPECT_EQ(Col("AttFlag", "6000").toInt(), 8);
}

STLX_BOTH_KINDS(DownloadTest);
