// The leave page: adding, changing, searching, deleting and showing leave periods, and the report command.
#include "attendance/maintenance/leavepage.h"
#include "maintenance_fixture.h"

#include <optional>

namespace {

// Drives the leave page against a real database and checks the stored rows, the list and the
// messages separately. Period builds the editor values a user would have entered, and the page's
// commands take them from there. Rows reads the table itself, while Listed reads the shared query
// the page fills, so a test can tell a stored change from a refreshed list. A command answers with
// an outcome: refusals leave the table as it was, and a successful change also renews the list.
class LeavePage : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        page.emplace(*DM, op);
    }
    // Editors for one day's period of an employee (or "<全部>" of departments 2 and 3).
    TLeaveEditors Period(const char *employee, const char *from, const char *to, const char *type = "公出")
    {
        TLeaveEditors e;
        e.deptIds = QStringLiteral("2,3");
        // The items come from the page itself, because "<全部>" stands for the employees in this
        // list. A test that changes deptIds afterwards has to build the items again.
        e.employeeItems = page->EmployeeItems(e.deptIds);
        e.employee = QString::fromUtf8(employee);
        e.leaveType = QString::fromUtf8(type);
        e.reason = QStringLiteral("doctor");
        // Both ends fall on one day, so the times alone decide the length; tests that need other
        // dates overwrite these fields.
        e.beginDate = e.endDate = QDate(2024, 3, 5);
        e.beginTime = QTime::fromString(QString::fromLatin1(from), QStringLiteral("HH:mm"));
        e.endTime = QTime::fromString(QString::fromLatin1(to), QStringLiteral("HH:mm"));
        return e;
    }
    // The leave rows as "user begin end class why", by user and begin.
    QStringList Rows()
    {
        QStringList rows;
        TQuery q(DM);
        // The times are turned into text by the database, so no zone conversion touches them. The
        // ids sort as text here: "100" comes before "12", and "12" before "3".
        q.setSql(QStringLiteral("select userid, %1, %2, LeaveClassid, Whys from UserLeave order by userid, BeginTime")
                     .arg(DateTimeTextExpression(kind(), QStringLiteral("BeginTime")),
                          DateTimeTextExpression(kind(), QStringLiteral("EndTime"))));
        if (q.open())
            for (q.first(); !q.eof(); q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString().mid(11, 5), q.value(2).toString().mid(11, 5),
                                    q.value(3).toString(), q.value(4).toString()}
                            .join(QLatin1Char(' '));
        return rows;
    }
    // The leave list's rows as "user begin", in list order.
    QStringList Listed()
    {
        QStringList rows;
        // This is the page's own list query, not a copy, so walking it moves the current row that
        // later checks read.
        TQuery &q = DM->QryFree;
        for (q.first(); !q.eof(); q.next())
            rows << q.fieldByName(QStringLiteral("Userid")).asString() + QLatin1Char(' ')
                        + q.fieldByName(QStringLiteral("BeginTime")).asString();
        return rows;
    }
    int Lsh(const char *user, const char *begin)
    {
        // The day is fixed to the one Period uses, so a row on another date is not found.
        return Scalar("select Lsh from UserLeave where userid = :u and BeginTime = :b",
                      {{"u", QString::fromLatin1(user)}, {"b", QStringLiteral("2024-03-05 ") + QString::fromLatin1(begin)}})
            .toInt();
    }

    std::optional<TLeavePage> page; // made in SetUp, once the database is there
};

const char *Overlap = "选择的请假时间范围与已有的请假记录重复！";

TEST_P(LeavePage, PeriodsThatTouchAreAcceptedAndAnOverlapIsRefused)
{
    EXPECT_EQ(page->Add(Period("12    Ann", "08:00", "12:00")), TActionOutcome::Done);
    // Starts exactly when the first period ends. The overlap check must not count a shared end
    // point, or back-to-back leave would be refused.
    EXPECT_EQ(page->Add(Period("12    Ann", "12:00", "17:30")), TActionOutcome::Done);
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_EQ(Listed(), QStringList({"12 2024-03-05 08:00:00", "12 2024-03-05 12:00:00"})); // searched again

    // Each way a period can overlap: across the begin, across the end, inside, around, equal.
    for (const auto &[from, to] :
         {std::pair{"11:00", "17:30"}, {"07:00", "08:30"}, {"09:00", "10:00"}, {"07:00", "18:00"}, {"12:00", "17:30"}}) {
        SCOPED_TRACE(from);
        // The operator collects messages across calls, so the list is emptied to leave just the
        // one from this attempt.
        op.informed.clear();
        EXPECT_EQ(page->Add(Period("12    Ann", from, to)), TActionOutcome::Refused);
        EXPECT_EQ(op.informed, QStringList{Box(Overlap)});
    }
    // Another employee may take the same hours.
    EXPECT_EQ(page->Add(Period("3    Bob", "11:00", "17:30", "")), TActionOutcome::Refused); // no type chosen
    EXPECT_EQ(page->Add(Period("3    Bob", "11:00", "17:30")), TActionOutcome::Done);
    // The five refused attempts have left no rows behind.
    EXPECT_EQ(Rows(), QStringList({"12 08:00 12:00 0 doctor", "12 12:00 17:30 0 doctor", "3 11:00 17:30 0 doctor"}));
}

TEST_P(LeavePage, AllOfADepartmentIsRefusedWholeWhenOneEmployeeOverlaps)
{
    // Departments 2 and 3 (North lies under Sales): Ann, Bob and Cid in id order.
    EXPECT_EQ(page->EmployeeItems(QStringLiteral("2,3")), QStringList({"<全部>", "3    Bob", "12    Ann", "100    Cid"}));
    ASSERT_EQ(page->Add(Period("100    Cid", "09:00", "10:00")), TActionOutcome::Done);
    // Only Cid overlaps, yet Ann and Bob get nothing either: all employees have to be checked
    // before the first row is written.
    EXPECT_EQ(page->Add(Period("<全部>", "08:00", "17:30")), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box(Overlap)});
    EXPECT_EQ(Rows(), QStringList({"100 09:00 10:00 0 doctor"}));

    // Without the overlap every listed employee gets the period, with the class of the chosen type.
    Exec("insert into LeaveClass(Classname) values('Sick')");
    const int sick = Scalar("select Classid from LeaveClass where Classname = 'Sick'").toInt();
    // Begins at 10:00, when Cid's period ends, so it only touches and is accepted.
    EXPECT_EQ(page->Add(Period("<全部>", "10:00", "17:30", "Sick")), TActionOutcome::Done);
    const QString s = QString::number(sick);
    EXPECT_EQ(Rows(), QStringList({"100 09:00 10:00 0 doctor", "100 10:00 17:30 " + s + " doctor",
                                   "12 10:00 17:30 " + s + " doctor", "3 10:00 17:30 " + s + " doctor"}));

    // A department without employees, and no department at all.
    op.informed.clear();
    TLeaveEditors empty = Period("<全部>", "08:00", "09:00");
    empty.deptIds = QStringLiteral("9");
    // Built again for department 9; the items from Period would still name the employees of
    // departments 2 and 3.
    empty.employeeItems = page->EmployeeItems(empty.deptIds);
    EXPECT_EQ(page->Add(empty), TActionOutcome::Refused);
    // Without a department the page stops at an earlier condition, which has its own message; the
    // two are compared in order below.
    empty.deptIds.clear();
    EXPECT_EQ(page->Add(empty), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList({Box("选择的部门没有员工，请重新选择！"), Box("请先选择部门和人员各请假类型！")}));
}

TEST_P(LeavePage, AChangeMustNotOverlapAnotherPeriodButMayOverlapItself)
{
    ASSERT_EQ(page->Add(Period("12    Ann", "08:00", "12:00")), TActionOutcome::Done);
    ASSERT_EQ(page->Add(Period("12    Ann", "13:00", "17:30")), TActionOutcome::Done);
    // The row id is taken before any change and stays valid when the times or the employee of the
    // row change.
    const int morning = Lsh("12", "08:00:00");
    // Fills the list with a search over the whole day, so that the change below has a list to
    // renew.
    ASSERT_EQ(page->Search(Period("", "00:00", "23:59")), TActionOutcome::Done);

    // The new 09:00 to 12:30 overlaps the row's own old 08:00 to 12:00. The check has to leave out
    // the row being changed, or almost no change would pass.
    EXPECT_EQ(page->Change({morning}, Period("12    Ann", "09:00", "12:30")), TActionOutcome::Done);
    EXPECT_EQ(op.informed, QStringList{Box("修改成功！")});
    EXPECT_EQ(Listed(), QStringList({"12 2024-03-05 09:00:00", "12 2024-03-05 13:00:00"})); // the list shows it

    op.informed.clear();
    // Now the end at 14:00 runs into the other period, which begins at 13:00.
    EXPECT_EQ(page->Change({morning}, Period("12    Ann", "09:00", "14:00")), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box(Overlap)});
    // Moved to another employee, it is checked against his periods.
    EXPECT_EQ(page->Change({morning}, Period("3    Bob", "09:00", "14:00")), TActionOutcome::Done);
    EXPECT_EQ(Rows(), QStringList({"12 13:00 17:30 0 doctor", "3 09:00 14:00 0 doctor"}));

    // Nothing happens without exactly one row, with "<全部>" or with the end before the begin.
    const int afternoon = Lsh("12", "13:00:00");
    EXPECT_EQ(page->Change({}, Period("12    Ann", "13:00", "14:00")), TActionOutcome::Nothing);
    EXPECT_EQ(page->Change({morning, afternoon}, Period("12    Ann", "13:00", "14:00")), TActionOutcome::Nothing);
    EXPECT_EQ(page->Change({afternoon}, Period("<全部>", "13:00", "14:00")), TActionOutcome::Nothing);
    TLeaveEditors reversed = Period("12    Ann", "13:00", "14:00");
    // The times are in order, but the end date is a day earlier, so date and time have to be
    // compared together.
    reversed.endDate = reversed.beginDate.addDays(-1);
    EXPECT_EQ(page->Change({afternoon}, reversed), TActionOutcome::Nothing);
    TLeaveEditors noDept = Period("12    Ann", "13:00", "14:00");
    noDept.deptIds.clear();
    op.informed.clear();
    EXPECT_EQ(page->Change({afternoon}, noDept), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("请先选择部门和人员！")});
    // None of the five attempts before this has altered a row.
    EXPECT_EQ(Rows(), QStringList({"12 13:00 17:30 0 doctor", "3 09:00 14:00 0 doctor"}));
}

TEST_P(LeavePage, TheSearchTakesTheEmployeeThePeriodAndTheType)
{
    Exec("insert into LeaveClass(Classname) values('Sick')");
    ASSERT_EQ(page->Add(Period("100    Cid", "08:00", "09:00")), TActionOutcome::Done);
    ASSERT_EQ(page->Add(Period("12    Ann", "10:00", "11:00", "Sick")), TActionOutcome::Done);
    ASSERT_EQ(page->Add(Period("3    Bob", "13:00", "14:00")), TActionOutcome::Done);
    ASSERT_EQ(page->Add(Period("7    Dee", "08:00", "17:00")), TActionOutcome::Done);
    ASSERT_EQ(page->Add(Period("12    Ann", "08:00", "09:00")), TActionOutcome::Done);

    // An empty employee finds everyone, even Dee outside the chosen departments, while "<全部>" is
    // limited to the listed employees. The search from 09:00 to 10:00 finds Cid, whose leave ends
    // at 09:00, and Ann's that begins at 10:00: unlike the overlap check, the search counts shared
    // end points. Bob at 13:00 stays out.
    const struct
    {
        const char *employee, *from, *to, *type;
        QStringList listed;
    } cases[] = {
        {"", "00:00", "23:59", "", {"3 13:00", "7 08:00", "12 08:00", "12 10:00", "100 08:00"}},
        {"<全部>", "00:00", "23:59", "", {"3 13:00", "12 08:00", "12 10:00", "100 08:00"}}, // not Works
        {"12    Ann", "00:00", "23:59", "", {"12 08:00", "12 10:00"}},
        {"", "09:00", "10:00", "", {"7 08:00", "12 08:00", "12 10:00", "100 08:00"}}, // both ends touch
        {"", "00:00", "23:59", "Sick", {"12 10:00"}},
        {"", "00:00", "23:59", "公出", {"3 13:00", "7 08:00", "12 08:00", "100 08:00"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.employee) + c.from + c.type);
        ASSERT_EQ(page->Search(Period(c.employee, c.from, c.to, c.type)), TActionOutcome::Done);
        QStringList shortened;
        // "12 2024-03-05 08:00:00" is cut at its spaces: part 0 is the id, and part 2 shortened to
        // five characters is the time, giving "12 08:00".
        for (const QString &row : Listed())
            shortened << row.section(' ', 0, 0) + QLatin1Char(' ') + row.section(' ', 2, 2).left(5);
        EXPECT_EQ(shortened, c.listed);
    }
    // Reads the row on which the last walk through the list ended. Class 0 is shown there by its
    // name.
    EXPECT_EQ(DM->QryFree.fieldByName(QStringLiteral("LeaveType")).asString(), QStringLiteral("公出"));
    // A reversed period searches nothing and keeps the list.
    EXPECT_EQ(page->Search(Period("", "10:00", "09:00")), TActionOutcome::Nothing);
    // The four rows are those of the last search in the table, so the refused one has not touched
    // the query.
    EXPECT_EQ(DM->QryFree.recordCount(), 4);
}

TEST_P(LeavePage, DeleteAsksFirstAndTheListIsReadAgain)
{
    ASSERT_EQ(page->Add(Period("12    Ann", "08:00", "09:00")), TActionOutcome::Done);
    ASSERT_EQ(page->Add(Period("12    Ann", "10:00", "11:00")), TActionOutcome::Done);
    ASSERT_EQ(page->Add(Period("3    Bob", "10:00", "11:00")), TActionOutcome::Done);
    ASSERT_EQ(page->Search(Period("", "00:00", "23:59")), TActionOutcome::Done);
    // The ids are looked up before the deletion, while the rows still exist.
    const QList<int> selected{Lsh("12", "08:00:00"), Lsh("3", "10:00:00")};

    // Answers only the first question with no; the second call has no queued answer and goes
    // through.
    op.answers.push_back({false, false, false});
    EXPECT_EQ(page->Delete(selected), TActionOutcome::Nothing);
    EXPECT_EQ(Rows().size(), 3);
    EXPECT_EQ(page->Delete(selected), TActionOutcome::Done);
    // Each of the two calls has asked once, not once for every selected row.
    EXPECT_EQ(op.asked, QStringList(2, Sure("确定要继续吗？")));
    EXPECT_EQ(Rows(), QStringList{"12 10:00 11:00 0 doctor"});
    // No search was made in between, so the deletion itself has to read the list again.
    EXPECT_EQ(Listed(), QStringList{"12 2024-03-05 10:00:00"});
    EXPECT_EQ(page->Delete({}), TActionOutcome::Nothing);
}

TEST_P(LeavePage, ARowClickFillsTheEditorsInEveryZone)
{
    Exec("insert into LeaveClass(Classname) values('Sick')");
    InZones([&](const char *) {
        // Each zone starts without leave; otherwise the same period would overlap the one stored
        // in the previous pass.
        Exec("delete from UserLeave");
        // 2024-09-08 00:30 does not exist in Santiago.
        TLeaveEditors e = Period("12    Ann", "00:30", "02:30", "Sick");
        e.beginDate = e.endDate = QDate(2024, 9, 8);
        ASSERT_EQ(page->Add(e), TActionOutcome::Done);
        const int lsh = Scalar("select Lsh from UserLeave").toInt();
        TLeaveRowEditors shown;
        // The values come back through the second argument, and the result tells whether the row
        // was found.
        ASSERT_TRUE(page->RowEditors(lsh, shown));
        EXPECT_EQ(shown.beginDate, QDate(2024, 9, 8));
        EXPECT_EQ(shown.beginTime, QTime(0, 30));
        EXPECT_EQ(shown.endTime, QTime(2, 30));
        EXPECT_EQ(shown.leaveType, QStringLiteral("Sick"));
        // The item is rebuilt in the form of the employee list, id and name with four spaces
        // between, so that it can be matched to an entry there.
        EXPECT_EQ(shown.employeeItem, QStringLiteral("12    Ann"));
        EXPECT_EQ(shown.reason, QStringLiteral("doctor"));
    });
    TLeaveRowEditors none;
    // An id with no row gives false instead of a failure.
    EXPECT_FALSE(page->RowEditors(999999, none));
}

TEST_P(LeavePage, TheBusinessTripAndUnknownTypesAreClassZero)
{
    Exec("insert into LeaveClass(Classname) values('Sick')");
    // Only Sick is in the table: the empty entry and the business trip are added by the page,
    // ahead of the stored types.
    EXPECT_EQ(page->LeaveTypeItems(), QStringList({"", "公出", "Sick"}));
    EXPECT_EQ(page->LeaveClassId(QString()), 0);
    EXPECT_EQ(page->LeaveClassId(QStringLiteral("公出")), 0);
    // An unknown name gives the same 0 as the business trip, so the class alone cannot tell them
    // apart.
    EXPECT_EQ(page->LeaveClassId(QStringLiteral("Holiday")), 0);
    EXPECT_GT(page->LeaveClassId(QStringLiteral("Sick")), 0);
    ASSERT_EQ(page->Add(Period("12    Ann", "08:00", "09:00")), TActionOutcome::Done);
    TLeaveRowEditors shown;
    ASSERT_TRUE(page->RowEditors(Lsh("12", "08:00:00"), shown));
    // The way back from class to name: 0 has no row in LeaveClass and must still be shown as the
    // business trip.
    EXPECT_EQ(shown.leaveType, QStringLiteral("公出"));
}

TEST_P(LeavePage, TheReportAndTheCommandsNeedTheLeaveRight)
{
    const auto request = page->Report(QDate(2024, 3, 1), QDate(2024, 3, 31));
    // Granted here with the rights the fixture sets up; the same call is repeated below after they
    // have changed.
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->report, BuiltinReport::Leave);
    EXPECT_EQ(request->from, QDate(2024, 3, 1));
    EXPECT_EQ(request->to, QDate(2024, 3, 31));

    // Replaces the rights on the global login record, so an existing page must look at them on
    // every command, not only when it is made.
    LoginUser.Power[7] = RightsWord({2, 3});
    EXPECT_FALSE(page->Report(QDate(2024, 3, 1), QDate(2024, 3, 31)).has_value());
    EXPECT_EQ(page->Add(Period("12    Ann", "08:00", "09:00")), TActionOutcome::Refused);
    EXPECT_EQ(page->Search(Period("", "00:00", "23:59")), TActionOutcome::Refused);
    // One message for each of the three commands: the report, the adding and the search. The
    // report itself has no outcome to return and answers with an empty optional.
    EXPECT_EQ(op.informed, QStringList(3, Box("没有操作权限！")));
    EXPECT_TRUE(Rows().isEmpty());
}

// These are static functions on plain dates and times, so the test needs no fixture or database
// and runs once.
TEST(LeavePickers, BeginAndEndFollowEachOther)
{
    const QDate day(2024, 3, 5);
    // A begin moved past the end takes the end along to the same day; in the next line the end is
    // already later and stays.
    EXPECT_EQ(TLeavePage::EndDateAfterBeginChange(day.addDays(1), day), day.addDays(1));
    EXPECT_EQ(TLeavePage::EndDateAfterBeginChange(day, day.addDays(2)), day.addDays(2));
    // On one day an end not later than the begin pulls the begin to 0.864 s before it.
    EXPECT_EQ(TLeavePage::BeginTimeAfterTimeChange(day, QTime(17, 30), day, QTime(8, 0)), QTime(7, 59, 59, 136));
    // Equal times count as not later, so the begin is moved here too; a period never has zero
    // length.
    EXPECT_EQ(TLeavePage::BeginTimeAfterTimeChange(day, QTime(8, 0), day, QTime(8, 0)), QTime(7, 59, 59, 136));
    EXPECT_EQ(TLeavePage::BeginTimeAfterTimeChange(day, QTime(8, 0), day, QTime(17, 30)), QTime(8, 0));
    // With the end on the next day, 17:30 to 08:00 is in order and the begin stays.
    EXPECT_EQ(TLeavePage::BeginTimeAfterTimeChange(day, QTime(17, 30), day.addDays(1), QTime(8, 0)), QTime(17, 30));
}

} // namespace

// The fixture reads kind() to build its SQL, so the tests depend on the parameter this
// instantiation supplies.
STLX_BOTH_KINDS(LeavePage);
