/*
 * Computes one day's attendance figures from seeded employees, shifts, leave and check records,
 * then compares the stored row and the pushed messages with hand-worked results. SetUp gives each
 * employee one distinct situation, so a wrong figure points at a particular case. The tests reach
 * the calculation either through the page's statistics command or by calling UpdateDashboardDay
 * directly, and read the result back through ReadDayFigures.
 */
#include "bridge_fixture.h"

#include "attendance/store.h"
#include "dashboard/dashboardfigures.h"
#include "core/messagepump.h"

namespace {

// Yesterday is Monday 4 March 2024; every employee works 08:00 to 17:00 every day.
class DashboardFiguresTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        // Loaded before the two assignments below, so that the test's own values are the ones in
        // force.
        LoadAttendanceParameters(DM->database());
        // Overtime counts from half an hour after the end of the shift.
        BasePar.AutoAdd = true;
        // With 30 minutes, employee 34 leaving at 19:00 (120 minutes after 17:00) counts as
        // overtime, while 35 leaving at 17:05 does not.
        BasePar.AddTime = 30;
        Exec("insert into TimeTable (Timeid, Timename, Intime, Outtime, BIntime, EIntime, BOuttime, EOuttime, Latetime, "
             "Leavetime, Workdays, Longtime, MustIn, MustOut, IsFreeTime, IsOverTime) values "
             "(1, 'Day', '08:00', '17:00', '07:00', '09:30', '16:00', '20:00', 0, 0, 1, 480, 1, 1, 0, 0)");
        Exec("insert into Schedule (Schid, Schname, Cycles, Units) values (1, 'Daily', 1, 0)");
        Exec("insert into SchTime (Schid, BeginDay, Timeid) values (1, 0, 1)");
        Exec("insert into LeaveClass (Classid, Classname, Units, MinUnit, SRControl, IsTimes, Showas, IsLeave) values "
             "(1, 'Sick', 1, 0.5, 1, 0, 'S', 1)");
        // 31 late, 32 leaves early, 33 on sick leave, 34 works overtime, 35 on time, 36 not in attendance.
        for (const char *id : {"31", "32", "33", "34", "35", "36"}) {
            Exec("insert into Userinfo (Userid, Name, Deptid, IsAtt, Isrest, Isovertime, ClassFlag) values (:id, :name, 0, :att, "
                 "0, 1, 1)",
                 {{"id", id}, {"name", QStringLiteral("E%1").arg(id)}, {"att", QString(id) == "36" ? 0 : 1}});
            Exec("insert into Usershift (userid, Schid, BeginDate, EndDate) values (:id, 1, '2024-01-01', '2024-12-31')",
                 {{"id", id}});
        }
        // The leave spans the whole shift and 33 has no check records, so this employee adds to
        // leave and not to lateness.
        Exec("insert into UserLeave (userid, BeginTime, EndTime, LeaveClassid, Whys) values "
             "('33', '2024-03-04 08:00:00', '2024-03-04 17:00:00', 1, 'flu')");
        Check("31", "2024-03-04 08:20:00", "2024-03-04 17:00:00");
        Check("32", "2024-03-04 08:00:00", "2024-03-04 16:30:00");
        Check("34", "2024-03-04 07:55:00", "2024-03-04 19:00:00");
        Check("35", "2024-03-04 07:58:00", "2024-03-04 17:05:00");
        // An hour after the shift starts, yet not counted as late, because IsAtt is 0 for 36.
        Check("36", "2024-03-04 09:00:00", "2024-03-04 17:00:00");
        // Earlier days of the month: lateness there is not yesterday's.
        Check("32", "2024-03-01 08:40:00", "2024-03-01 17:00:00");
        Check("35", "2024-03-02 08:40:00", "2024-03-02 17:00:00");
        bridge->setToday(QDate(2024, 3, 5));
    }

    void Check(const QString &id, const QString &in, const QString &out)
    {
        // The type comes from comparing the text with the in time, so in and out must differ or
        // both records would be stored as type 0.
        for (const QString &time : {in, out})
            Exec("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, WorkType, AttFlag, Checked) values "
                 "(:id, :t, :type, 1, 0, 1, 0)",
                 {{"id", id}, {"t", time}, {"type", time == in ? 0 : 1}});
    }

    // Empty until a row for 4 March has been written, which lets tests tell "not computed" from
    // "all zero".
    std::optional<DashboardDayFigures> Yesterday() { return ReadDayFigures(*DM, QDate(2024, 3, 4)); }
};

TEST_P(DashboardFiguresTest, StatisticsCommandComputesYesterdayAndPushesIt)
{
    ASSERT_FALSE(Yesterday());
    ASSERT_TRUE(PrepareMemStatTable(DM->database()));
    Exec("insert into MemStat (Userid) values ('kept')");
    ASSERT_TRUE(bridge->Start(0));
    // Waits for the six messages sent at start, then clears them, so that the indexes and counts
    // below cover only what the command pushes.
    ASSERT_TRUE(WaitFor([&] { return Overview().received.size() == 6; }));
    Overview().received.clear();

    Overview().send(R"({"cmd":"send/statistics"})");
    ASSERT_TRUE(WaitFor([&] { return Overview().received.size() == 2; }));
    // One each: 31 is 20 minutes late, 32 leaves 30 minutes early, 33 is on leave, 34 works two
    // hours over.
    EXPECT_EQ(Yesterday(), (DashboardDayFigures{1, 1, 1, 1}));
    EXPECT_EQ(Overview().received[0], R"({"cmd":"send/userinfo","data":{"item1":"1","item2":"1","item3":"1","item4":"1"}})");
    // Employees with check records per day, 1 to 5 March: 32 on the 1st, 35 on the 2nd, nobody on
    // the 3rd, then 31, 32, 34, 35 and 36 on the 4th, nobody on the 5th. Employee 36 counts here
    // although left out of the day figures.
    EXPECT_EQ(
        Overview().received[1],
        R"({"cmd":"send/activeinfo","itemcount":"5","data":{"itme1":"1","itme2":"1","itme3":"0","itme4":"5","itme5":"0"}})");
    EXPECT_EQ(op.titles, QStringList({"考勤统计分析"}));
    EXPECT_EQ(op.maximum, 6);
    EXPECT_EQ(op.steps, 6);
    ASSERT_EQ(op.finished.size(), 1);
    EXPECT_EQ(op.finished[0].trimmed(), "考勤统计分析完成！");
    ASSERT_EQ(op.labels.size(), 7);
    // Index 1, because one other label is shown before the first employee's.
    EXPECT_EQ(op.labels[1], "正在审核员工 E31(31) 的考勤数据……");
    EXPECT_FALSE(BusyFlag);
    // The statistics command's stored summary is not the dashboard's to touch.
    EXPECT_EQ(Scalar("select Userid from MemStat").toString(), "kept");
    EXPECT_EQ(Scalar("select count(*) from MemStat").toInt(), 1);

    // Run again after a change: the day's row is rewritten, not doubled.
    Exec("delete from Checkinout where Userid='31'");
    // Arriving exactly at 08:00 is not late, so the first figure drops from 1 to 0 and the other
    // three stay.
    Check("31", "2024-03-04 08:00:00", "2024-03-04 17:00:00");
    Overview().send(R"({"cmd":"send/statistics"})");
    ASSERT_TRUE(WaitFor([&] { return Overview().received.size() == 4; }));
    EXPECT_EQ(Yesterday(), (DashboardDayFigures{0, 1, 1, 1}));
    EXPECT_EQ(Scalar("select count(*) from d_day").toInt(), 1);
    // Still one row for each of the five days after two runs.
    EXPECT_EQ(Scalar("select count(*) from d_month").toInt(), 5);
}

TEST_P(DashboardFiguresTest, AnIdThatIsNoNumberCountsLikeAnyOther)
{
    Exec(
        "insert into Userinfo (Userid, Name, Deptid, IsAtt, Isrest, Isovertime, ClassFlag) values ('T7', 'Temp', 0, 1, 0, 1, 1)");
    Exec("insert into Usershift (userid, Schid, BeginDate, EndDate) values ('T7', 1, '2024-01-01', '2024-12-31')");
    // Half an hour late, which joins 31 and raises the late figure to 2.
    Check("T7", "2024-03-04 08:30:00", "2024-03-04 17:00:00");
    bridge->UpdateDashboardDay();
    EXPECT_EQ(Yesterday(), (DashboardDayFigures{2, 1, 1, 1}));
}

TEST_P(DashboardFiguresTest, StoppedRunStillWritesTheEmployeesDone)
{
    op.stopAfter = 2; // Stop pressed while the third employee comes up: 31 and 32 are done
    bridge->UpdateDashboardDay();
    // The late 31 and early 32 are in the row; 33's leave and 34's overtime were never reached and
    // stay 0.
    EXPECT_EQ(Yesterday(), (DashboardDayFigures{1, 1, 0, 0}));
    ASSERT_EQ(op.finished.size(), 1);
    EXPECT_EQ(op.finished[0].trimmed(), "考勤统计分析被终止！");
    EXPECT_FALSE(BusyFlag);
}

TEST_P(DashboardFiguresTest, NoEmployeeWritesNothingAndShowsNoProgress)
{
    Exec("delete from Userinfo");
    bridge->UpdateDashboardDay();
    // No row at all, rather than a row of zeros.
    EXPECT_FALSE(Yesterday());
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_TRUE(op.titles.isEmpty());
}

} // namespace

// Supplies the database kinds as parameters; without it the TEST_P bodies above would have nothing
// to run with.
STLX_BOTH_KINDS(DashboardFiguresTest);
