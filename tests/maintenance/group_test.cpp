// Group lateness and early leave: the window's records replaced by one record, every change logged,
// one transaction per employee; and the page's two employee selections.
#include "attendance/maintenance/grouplateness.h"
#include "attendance/maintenance/logpages.h"
#include "maintenance_fixture.h"

#include <optional>

namespace {

// Runs the group page against a real database and compares the check-in records, the change log
// and the recorded messages afterwards. The fixture builds the page on the shared data module and
// a recording operator, so a test queues answers before a run and reads the questions and messages
// after it. A run goes employee by employee: records inside the time window are deleted, one
// record at the new time is added, and a log line is written for each change. The two selections
// fill the query that EmployeeIds walks, so a selection has to come before that call.
class GroupLateness : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        page.emplace(*DM, op);
    }
    const QDate day{2024, 5, 2};
    // The format ends in a space, so At("07:50:00") gives "2024-05-02 07:50:00", the form in which
    // the records are read back.
    QString At(const char *time) const { return day.toString(QStringLiteral("yyyy-MM-dd ")) + QString::fromLatin1(time); }
    QStringList EmployeeIds()
    {
        QStringList ids;
        TQuery &q = page->Employees();
        // Reads from the first row each time, and leaves the query standing on the last row it
        // passed.
        for (q.first(); !q.eof(); q.next())
            ids << q.fieldByName(QStringLiteral("Userid")).asString();
        return ids;
    }
    std::optional<TGroupLateness> page; // made in SetUp, once the database is there
};

const QString Why = QStringLiteral("集体迟到/早退处理");

TEST_P(GroupLateness, TheDefaultTimesReplaceTheWindowBothEndsIncludedByOneCheckin)
{
    // Two records lie exactly on the ends of the window, one inside, and two a second outside. The
    // last three arguments come back at the end of the test as Sensorid 5, worktype 3 and attflag
    // 8.
    for (const char *time : {"07:59:59", "08:00:00", "09:00:00", "10:00:00", "10:00:01"})
        AddCheckin("12", At(time), 1, 5, 3, 8);
    QList<std::pair<int, int>> steps;
    EXPECT_EQ(page->Run({"12", "3"}, TGroupKind::Late, DefaultGroupTimes(day),
                        [&](int done, int total) {
                            steps.append({done, total});
                        }),
              TActionOutcome::Done);
    // One question covers the whole run, however many employees are selected.
    EXPECT_EQ(op.asked, QStringList{Sure("确实要对选中的员工进行 “集体迟到” 处理吗？")});
    EXPECT_EQ(op.informed, QStringList{Box("操作完成！")});
    // Progress is reported after each employee: 1 of 2, then 2 of 2.
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{1, 2}, {2, 2}}));
    EXPECT_FALSE(op.busy);

    // The new record is a check-in marked as handled; the others outside the window stay.
    EXPECT_EQ(Checkins("12"), QStringList({At("07:50:00") + " 0 1 0", At("07:59:59") + " 1 0 2", At("10:00:01") + " 1 0 2"}));
    // An employee without records in the window still gets the check-in and its one line.
    EXPECT_EQ(Checkins("3"), QStringList{At("07:50:00") + " 0 1 0"});
    // The log follows the order of work: for each employee first the deletions by time, then the
    // addition. After the time come the check type and the operation, where 3 is a deletion and 1
    // an addition, so "0 1" is an added check-in.
    EXPECT_EQ(LogEntries(),
              QStringList({"12 " + At("08:00:00") + " 1 3 " + Why + " CLERK", "12 " + At("09:00:00") + " 1 3 " + Why + " CLERK",
                           "12 " + At("10:00:00") + " 1 3 " + Why + " CLERK", "12 " + At("07:50:00") + " 0 1 " + Why + " CLERK",
                           "3 " + At("07:50:00") + " 0 1 " + Why + " CLERK"}));
    // A deletion keeps the terminal, work code and verification flags of the record.
    EXPECT_EQ(Scalar("select count(*) from CheckLog where OPFlag = 3 and Sensorid = 5 and worktype = 3 and attflag = 8").toInt(),
              3);
}

TEST_P(GroupLateness, ARecordAlreadyAtTheNewTimeStaysAndUndoingTheRunNeverRemovesIt)
{
    AddCheckin("12", At("07:50:00"), 0, 2);
    AddCheckin("12", At("08:30:00"), 1, 2);
    // The default window is 08:00 to 10:00 and the new time 07:50, so only the 08:30 record is
    // deleted and the place of the new one is already taken.
    ASSERT_EQ(page->Run({"12"}, TGroupKind::Late, DefaultGroupTimes(day)), TActionOutcome::Done);
    EXPECT_EQ(Checkins("12"), QStringList{At("07:50:00") + " 0 0 2"});                       // the terminal's record, untouched
    EXPECT_EQ(LogEntries(), QStringList{"12 " + At("08:30:00") + " 1 3 " + Why + " CLERK"}); // no "added" line

    TModificationLogPage log(*DM, op);
    // One id is enough, as the check above has shown that the log holds a single line.
    const QList<int> entries{Scalar("select Logid from CheckLog").toInt()};
    EXPECT_EQ(log.Undo(entries), TActionOutcome::Done);
    // Undo works from log lines. The 07:50 record has none, so it stays, while 08:30 comes back
    // with its old values.
    EXPECT_EQ(Checkins("12"), QStringList({At("07:50:00") + " 0 0 2", At("08:30:00") + " 1 0 2"}));
    EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_P(GroupLateness, EarlyLeaveIsACheckoutAndCancellingChangesNothing)
{
    AddCheckin("7", At("16:30:00"));
    // Window from 16:00 to 17:00, then the new time 17:30; each time is paired with its own date.
    TGroupTimes times{day, QTime(16, 0), day, QTime(17, 0), day, QTime(17, 30)};
    // Used up by the next run, which is thereby cancelled. The last run of this test has no answer
    // queued and is carried out.
    op.answers.push_back({false, false, false});
    EXPECT_EQ(page->Run({"7"}, TGroupKind::Early, times), TActionOutcome::Nothing);
    EXPECT_EQ(op.asked, QStringList{Sure("确实要对选中的员工进行 “集体早退” 处理吗？")});
    EXPECT_EQ(Checkins("7"), QStringList{At("16:30:00") + " 0 0 2"});
    EXPECT_EQ(page->Run({}, TGroupKind::Early, times), TActionOutcome::Nothing);

    EXPECT_EQ(page->Run({"7"}, TGroupKind::Early, times), TActionOutcome::Done);
    EXPECT_EQ(Checkins("7"), QStringList{At("17:30:00") + " 1 1 0"});
}

TEST_P(GroupLateness, TheNewTimeIsKeptAsTypedInEveryZone)
{
    InZones([&](const char *) {
        // The database outlives each pass, so both tables are emptied or the rows of the previous
        // zone would be counted too.
        Exec("delete from Checkinout");
        Exec("delete from CheckLog");
        // 00:00 to 00:59 of 2024-09-08 do not exist in Santiago.
        const QDate spring(2024, 9, 8);
        AddCheckin("12", QStringLiteral("2024-09-08 00:20:00"));
        // The old record, both window ends and the new time all fall into the missing hour. A
        // conversion through local time would shift them, and the record would no longer read
        // 00:30.
        TGroupTimes times{spring, QTime(0, 0), spring, QTime(0, 40), spring, QTime(0, 30)};
        ASSERT_EQ(page->Run({"12"}, TGroupKind::Late, times), TActionOutcome::Done);
        EXPECT_EQ(Checkins("12"), QStringList{"2024-09-08 00:30:00 0 1 0"});
        EXPECT_EQ(LogEntries(),
                  QStringList({"12 2024-09-08 00:20:00 0 3 " + Why + " CLERK", "12 2024-09-08 00:30:00 0 1 " + Why + " CLERK"}));
    });
}

TEST_P(GroupLateness, ADatabaseErrorStopsAtThatEmployeeAndUndoesOnlyHisChange)
{
    for (const char *user : {"12", "3", "100"})
        AddCheckin(QString::fromLatin1(user), At("09:00:00"));
    // Makes the log insert fail for employee 3 alone. His records must then be restored, because
    // the change and its log line belong to one transaction.
    RefuseStatement("CheckLog", "insert", "3");
    EXPECT_EQ(page->Run({"12", "3", "100"}, TGroupKind::Late, DefaultGroupTimes(day)), TActionOutcome::Failed);
    ASSERT_EQ(op.informed.size(), 1);
    // Only the start is compared, since the database's own error text follows it.
    EXPECT_TRUE(op.informed[0].startsWith(Box("保存失败："))) << op.informed[0].toStdString();
    EXPECT_EQ(Checkins("12"), QStringList{At("07:50:00") + " 0 1 0"});  // done before the error
    EXPECT_EQ(Checkins("3"), QStringList{At("09:00:00") + " 0 0 2"});   // as it was
    EXPECT_EQ(Checkins("100"), QStringList{At("09:00:00") + " 0 0 2"}); // not reached
    EXPECT_FALSE(op.busy);
}

TEST_P(GroupLateness, EmployeesByDepartmentOrByShift)
{
    ASSERT_TRUE(page->SelectDepartment(QStringLiteral("2,3")));
    // The ids are ordered as numbers; as text, "100" would come first.
    EXPECT_EQ(EmployeeIds(), QStringList({"3", "12", "100"}));
    // EmployeeIds has just walked to the end, so the current row is the last one, employee 100.
    EXPECT_EQ(page->Employees().fieldByName(QStringLiteral("uid64")).asLargeInt(), 100);
    EXPECT_EQ(DM->QryUser.isOpen(), false); // the personnel grid's query is left alone

    Exec("insert into Schedule(Schname) values('Day')");
    Exec("insert into Schedule(Schname) values('Night')");
    EXPECT_EQ(page->ShiftNames(), QStringList({"Day", "Night"}));
    const int dayShift = Scalar("select Schid from Schedule where Schname = 'Day'").toInt();
    const auto assign = [&](const char *user, int schid, const char *from, const char *to) {
        Exec("insert into Usershift(userid,Schid,BeginDate,EndDate) values(:u,:s,:b,:e)",
             {{"u", QString::fromLatin1(user)}, {"s", schid}, {"b", QString::fromLatin1(from)}, {"e", QString::fromLatin1(to)}});
    };
    assign("12", dayShift, "2024-01-01", "2024-12-31");
    assign("12", dayShift, "2024-05-01", "2024-05-31"); // twice, listed once
    assign("3", dayShift, "2024-05-10", "2024-12-31");  // starts inside the range
    assign("7", dayShift, "2024-01-01", "2024-12-31");
    assign("100", dayShift + 1, "2024-01-01", "2024-12-31");
    ASSERT_TRUE(page->SelectShift(QStringLiteral("Day"), QDate(2024, 5, 1), QDate(2024, 5, 31)));
    // Employee 3 is missing because his assignment begins on 10 May: one that starts after the
    // first day of the range does not count. Employee 100 has another shift id.
    EXPECT_EQ(EmployeeIds(), QStringList({"7", "12"}));
    // Only the operator's departments.
    LoginUser.DeptS = QStringLiteral("0,2");
    ASSERT_TRUE(page->SelectShift(QStringLiteral("Day"), QDate(2024, 5, 1), QDate(2024, 5, 31)));
    EXPECT_EQ(EmployeeIds(), QStringList({"12"}));
    // An unknown shift name is no failure: the selection succeeds with an empty list.
    ASSERT_TRUE(page->SelectShift(QStringLiteral("None"), QDate(2024, 5, 1), QDate(2024, 5, 31)));
    EXPECT_TRUE(EmployeeIds().isEmpty());
}

} // namespace

// Tests written with TEST_P run only once they are instantiated, which is left to this macro.
STLX_BOTH_KINDS(GroupLateness);
