// The employee-scheduling tab: the employee lists, the assignment dialog and its copy to the selected
// employees, the day-by-day view, and the right each scheduling action checks.
#include "scheduling_fixture.h"
#include "settings/employeescheduling.h"
#include "settings/shifts.h"
#include "settings/tempshifts.h"
#include "settings/timeslots.h"
#include "core/language.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFile>

#include <functional>

namespace {

// The tests fill the schedule tables directly and then run the editors and the view on them. Most
// keep one focused employee, whose rows serve as the template for others.
class EmployeeScheduling : public SchedulingTest
{
protected:
    // Employee '1' in shift mode with a weekly shift from 2024-05-01: Monday "Early" and "Day",
    // Tuesday "Day".
    void SetUpWeek()
    {
        day = AddSlot("Day", "08:00", "17:00");
        early = AddSlot("Early", "06:00", "10:00");
        week = AddShift("Week", 1, CycleWeeks);
        // "Day" is inserted before "Early" on Monday although it starts later, so the view's order
        // by on-duty time cannot come from the order of insertion.
        for (auto [beginDay, timeid] : {std::pair{1, day}, {1, early}, {2, day}})
            Exec("insert into SchTime (Schid, BeginDay, Timeid) values (:s, :b, :t)",
                 {{"s", week}, {"b", beginDay}, {"t", timeid}});
        AddEmployee("1", 1, 1);
        Exec("insert into Usershift (userid, Schid, BeginDate, EndDate) values ('1', :s, '2024-05-01', '2024-12-31')",
             {{"s", week}});
    }

    // The first search argument is the employee's code, so this works for employees whose code
    // equals their id. When nobody is found, value(0) returns a default employee instead of
    // reading past the end.
    TScheduledEmployee Employee(const QString &userid)
    {
        QVector<TScheduledEmployee> rows;
        EXPECT_TRUE(SearchScheduledEmployees(*DM, userid, {}, rows));
        return rows.value(0);
    }

    // These ids stay 0 until SetUpWeek has run.
    int day = 0, early = 0, week = 0;
};

TEST(ScheduleModes, TheListShowsTheModeOrTheNumber)
{
    EXPECT_EQ(ScheduleModeText(0), QString::fromUtf8("不排班"));
    EXPECT_EQ(ScheduleModeText(1), QString::fromUtf8("正常排班"));
    EXPECT_EQ(ScheduleModeText(2), QString::fromUtf8("智能排班"));
    // A mode without a name is shown as its number, so an unexpected value in the table stays
    // visible.
    EXPECT_EQ(ScheduleModeText(7), "7");
}

TEST_P(EmployeeScheduling, SearchAndDepartmentListsOrderedByIdAsANumber)
{
    // The ids have different lengths on purpose. Sorted as text they would be 10, 100, 9; as
    // numbers they are 9, 10, 100.
    AddEmployee("10", 1, 0, "A10", "Ann");
    AddEmployee("9", 2, 1, "A9", "Bob");
    AddEmployee("100", 1, 2, "A100", "Ann");
    AddEmployee("5", 3, 0, "A5", "Cid");  // not one of the operator's departments
    AddEmployee("7", -1, 0, "A7", "Dee"); // departed
    const auto ids = [](const QVector<TScheduledEmployee> &rows) {
        QStringList list;
        for (const TScheduledEmployee &e : rows)
            list << e.userid;
        return list;
    };
    QVector<TScheduledEmployee> rows;
    // Two empty boxes list everyone in the operator's departments, and two filled ones must both
    // match: Ann alone finds 10 and 100, Ann with A100 only 100. Code A5 exists but lies outside
    // his departments. The last name contains quotes and is compared as plain text, so it finds
    // nobody.
    const struct
    {
        const char *code, *name;
        QStringList expected;
    } searches[] = {
        {"", "", {"9", "10", "100"}}, {"A10", "", {"10"}}, {"", "Ann", {"10", "100"}},
        {"A100", "Ann", {"100"}},     {"A5", "", {}},      {"", "x' or '1'='1", {}},
    };
    for (const auto &s : searches) {
        ASSERT_TRUE(SearchScheduledEmployees(*DM, s.code, s.name, rows));
        EXPECT_EQ(ids(rows), s.expected) << s.code << s.name;
    }
    ASSERT_TRUE(SearchScheduledEmployees(*DM, "A9", {}, rows));
    EXPECT_EQ(rows.value(0).name, "Bob");
    // Besides the name, the row carries the department and the mode, which the list and the dialog
    // start from.
    EXPECT_EQ(rows.value(0).deptId, 2);
    EXPECT_EQ(rows.value(0).classFlag, 1);

    // Department clicks: the id list is read as integers only.
    const struct
    {
        QString selectedIds;
        QStringList expected;
    } departments[] = {
        {DeptSelectionIds(TDeptNodeKind::FirstNode, 0, false, {}), {"9", "10", "100"}},
        {DeptSelectionIds(TDeptNodeKind::Department, 2, true, {3}), {"5", "9"}},
        {DeptSelectionIds(TDeptNodeKind::Department, 1, false, {3}), {"5"}},
        {DeptSelectionIds(TDeptNodeKind::OtherTopLevel, 0, false, {}), {"7"}},
        {"3,1) or (1=1", {"5"}},
        {"2;delete from Userinfo,x", {}},
    };
    for (const auto &d : departments) {
        ASSERT_TRUE(ScheduledEmployeesOfDepartments(*DM, d.selectedIds, rows));
        EXPECT_EQ(ids(rows), d.expected) << d.selectedIds.toStdString();
    }
    EXPECT_EQ(DeptSelectionIds(TDeptNodeKind::Department, 2, true, {3, 4}), "2,3,4");
    // With neither the own id nor any below, the list is "0" and not an empty text.
    EXPECT_EQ(DeptSelectionIds(TDeptNodeKind::Department, 2, false, {}), "0");
    // All five employees are still there after the list containing a delete statement.
    EXPECT_EQ(Count("select count(*) from Userinfo"), 5);
}

TEST_P(EmployeeScheduling, TheDialogEditsTheFocusedEmployeesRowsAtOnce)
{
    SetUpWeek();
    AddShift("Week"); // a second shift of the same name: the first one counts
    TEmployeeScheduleEditor editor(*DM, op, Employee("1"));
    // Any day of a month serves for opening the dialog: 15 March gives a proposed range from 1
    // March to the end of that year.
    const TScheduleDialogPage page = editor.Show(QDate(2024, 3, 15));
    EXPECT_EQ(page.firstDate, QDate(2024, 3, 1));
    EXPECT_EQ(page.lastDate, QDate(2024, 12, 31));
    // The dialog lists both shifts of the same name, although choosing by name reaches only the
    // first.
    EXPECT_EQ(page.shiftNames, (QStringList{"Week", "Week"}));
    EXPECT_EQ(page.slotNames, (QStringList{"Day", "Early"}));
    EXPECT_EQ(page.mode, TScheduleMode::Shifts);
    ASSERT_EQ(page.assignments.size(), 1);
    EXPECT_EQ(page.assignments[0].shiftName, "Week");

    // An end before the start is stored as entered; the same assignment twice is stored once.
    EXPECT_EQ(editor.AddAssignment("Week", QDate(2025, 2, 1), QDate(2025, 1, 1)), TActionOutcome::Done);
    EXPECT_EQ(editor.AddAssignment("Week", QDate(2025, 2, 1), QDate(2025, 1, 1)), TActionOutcome::Nothing);
    // An unknown shift name is ignored with Nothing, the same outcome as a repeated assignment.
    EXPECT_EQ(editor.AddAssignment("None such", QDate(2025, 2, 1), QDate(2025, 3, 1)), TActionOutcome::Nothing);
    // Both rows carry the id of the first "Week", which proves which of the two shifts the name
    // was resolved to.
    EXPECT_EQ(Rows("select Schid, BeginDate, EndDate from Usershift where userid = '1' order by BeginDate"),
              (QStringList{QStringLiteral("%1|2024-05-01|2024-12-31").arg(week),
                           QStringLiteral("%1|2025-02-01|2025-01-01").arg(week)}));
    // The rows are read again because an assignment is deleted by the row as listed, not by its
    // position.
    const QVector<TShiftAssignmentRow> rows = editor.Assignments();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(editor.DeleteAssignment(rows[1]), TActionOutcome::Done);
    EXPECT_EQ(Count("select count(*) from Usershift"), 1);

    EXPECT_EQ(editor.AddAutoSlot("Early"), TActionOutcome::Done);
    EXPECT_EQ(editor.AddAutoSlot("Early"), TActionOutcome::Nothing);
    ASSERT_EQ(editor.AutoSlots().size(), 1);
    EXPECT_EQ(editor.AutoSlots()[0].onDuty, "06:00");
    // An automatic slot is deleted by the lsh of its row, so the list has to be read first to
    // learn it.
    EXPECT_EQ(editor.DeleteAutoSlot(editor.AutoSlots()[0].lsh), TActionOutcome::Done);
    EXPECT_TRUE(editor.AutoSlots().isEmpty());
    // None of these edits shows a message, not even those that ended in Nothing.
    EXPECT_TRUE(op.informed.isEmpty());

    // "排班计划" without a selected employee does not open the dialog.
    EXPECT_TRUE(MayOpenScheduleDialog(2, op));
    // The check depends on the number of selected employees alone; only the call with 0 leaves a
    // message.
    EXPECT_FALSE(MayOpenScheduleDialog(0, op));
    EXPECT_EQ(op.informed, QStringList{Box("请先选择要进行排班的人员！")});
}

// A template with two assignments copied to two employees: each ends with exactly those two, his
// automatic slots kept; the focused employee keeps his rows.
TEST_P(EmployeeScheduling, TheTemplateIsCopiedToTheSelectedEmployees)
{
    const int a = AddShift("A"), b = AddShift("B"), slot = AddSlot("Day");
    AddEmployee("1", 1, 0);
    // Employees 2 and 3 start with an assignment of their own and an automatic slot. That shows
    // both halves of the copy: the 2020 row has to go, the slot has to stay.
    for (const char *id : {"2", "3"}) {
        AddEmployee(id, 1, 2);
        Exec("insert into Usershift (userid, Schid, BeginDate, EndDate) values (:u, :s, '2020-01-01', '2020-12-31')",
             {{"u", id}, {"s", a}});
        Exec("insert into UserAutoClass (userid, Timeid) values (:u, :t)", {{"u", id}, {"t", slot}});
    }
    TEmployeeScheduleEditor editor(*DM, op, Employee("1"));
    // These calls store rows for employee 1 at once, and Save later uses those stored rows as the
    // template.
    editor.AddAssignment("A", QDate(2024, 1, 1), QDate(2024, 6, 30));
    editor.AddAssignment("B", QDate(2024, 7, 1), QDate(2024, 12, 31));

    // The focused employee is among those selected, so the template is also copied onto its own
    // source. His two rows must neither vanish nor double.
    const TScheduleCopyResult result = editor.Save(TScheduleMode::Shifts, {"1", "2", "3"});
    EXPECT_EQ(result.outcome, TActionOutcome::Done);
    EXPECT_EQ(result.stored, 3);
    const QStringList expected{QStringLiteral("%1|2024-01-01|2024-06-30").arg(a),
                               QStringLiteral("%1|2024-07-01|2024-12-31").arg(b)};
    for (const char *id : {"1", "2", "3"}) {
        EXPECT_EQ(Rows("select Schid, BeginDate, EndDate from Usershift where userid = :u order by BeginDate", {{"u", id}}),
                  expected)
            << id;
        EXPECT_EQ(Count("select ClassFlag from Userinfo where Userid = :u", {{"u", id}}), 1) << id;
    }
    // One slot each for employees 2 and 3: copying in shift mode leaves UserAutoClass alone.
    EXPECT_EQ(Count("select count(*) from UserAutoClass"), 2);
    EXPECT_EQ(op.titles, QStringList{QString::fromUtf8("员工排班")});
    // The progress advances once per employee, not once per assignment.
    EXPECT_EQ(op.steps, 3);
    EXPECT_EQ(op.finished, QStringList{QString::fromUtf8("保存员工排班记录完成！")});
    EXPECT_TRUE(op.lines.first().endsWith(QString::fromUtf8("员工排班...")));
    EXPECT_EQ(op.linesEndingWith(op.finished.last()), 1);

    // "不排班" changes only the mode; the focused employee, not selected, keeps his.
    editor.Save(TScheduleMode::None, {"2"});
    EXPECT_EQ(Count("select ClassFlag from Userinfo where Userid = '2'"), 0);
    // Both assignments copied before are still there, so switching the mode back later would bring
    // the schedule back into use.
    EXPECT_EQ(Count("select count(*) from Usershift where userid = '2'"), 2);
    EXPECT_EQ(Count("select count(*) from UserAutoClass where userid = '2'"), 1);
    EXPECT_EQ(Count("select ClassFlag from Userinfo where Userid = '1'"), 1);

    // "智能排班" replaces the automatic slots by the template's (none) and keeps the assignments.
    editor.Save(TScheduleMode::AutoSlots, {"3"});
    EXPECT_EQ(Count("select ClassFlag from Userinfo where Userid = '3'"), 2);
    EXPECT_EQ(Count("select count(*) from UserAutoClass where userid = '3'"), 0);
    // Each mode replaces only its own table: the slots were emptied, the two assignments stayed.
    EXPECT_EQ(Count("select count(*) from Usershift where userid = '3'"), 2);
}

TEST_P(EmployeeScheduling, StopAfterTheFirstEmployeeLeavesTheOthersUntouched)
{
    const int a = AddShift("A");
    AddEmployee("1", 1, 0);
    AddEmployee("2", 1, 0);
    AddEmployee("3", 1, 0);
    // Employee 3 gets a former assignment, so that being skipped can be told from having been
    // cleared.
    Exec("insert into Usershift (userid, Schid, BeginDate, EndDate) values ('3', :s, '2020-01-01', '2020-12-31')", {{"s", a}});
    TEmployeeScheduleEditor editor(*DM, op, Employee("1"));
    editor.AddAssignment("A", QDate(2024, 1, 1), QDate(2024, 12, 31));

    // The progress display reports a stop after the first employee. The copy has to act on it
    // between two employees, so that nobody is left half done.
    op.stopAfter = 1;
    const TScheduleCopyResult result = editor.Save(TScheduleMode::Shifts, {"2", "3"});
    EXPECT_TRUE(result.stopped);
    EXPECT_EQ(result.stored, 1);
    // Employee 2 was finished before the stop and keeps the new assignment; the stop does not undo
    // completed work.
    EXPECT_EQ(Rows("select BeginDate from Usershift where userid = '2'"), QStringList{"2024-01-01"});
    EXPECT_EQ(Rows("select BeginDate from Usershift where userid = '3'"), QStringList{"2020-01-01"});
    EXPECT_EQ(Count("select ClassFlag from Userinfo where Userid = '3'"), 0);
    EXPECT_EQ(op.finished, QStringList{QString::fromUtf8("保存员工排班记录被取消！")});
    // The busy flag must be cleared on this way out too, not just after a complete run.
    EXPECT_FALSE(BusyFlag);
}

// The database refuses the rows of employee 3: he keeps his former mode and rows, the others are done.
TEST_P(EmployeeScheduling, AnErrorInTheCopyLeavesThatEmployeesFormerRowsWhole)
{
    const int a = AddShift("A"), b = AddShift("B");
    for (const char *id : {"1", "2", "3", "4"})
        AddEmployee(id, 1, 0);
    // The former row uses shift B and dates in 2020, which sets it apart from the first template
    // row with shift A.
    Exec("insert into Usershift (userid, Schid, BeginDate, EndDate) values ('3', :s, '2020-01-01', '2020-12-31')", {{"s", b}});
    TEmployeeScheduleEditor editor(*DM, op, Employee("1"));
    editor.AddAssignment("A", QDate(2024, 1, 1), QDate(2024, 6, 30));
    editor.AddAssignment("B", QDate(2024, 7, 1), QDate(2024, 12, 31));
    // The refusal is set up after the template was stored and applies to employee 3 only.
    // Replacing his rows means removing the old ones first, so without an undo he would end with
    // none.
    RefuseInserts("Usershift", "userid", "'3'");

    // Employee 3 stands in the middle, which shows that the copy carries on after the error: 2 was
    // done before it, 4 after it.
    const TScheduleCopyResult result = editor.Save(TScheduleMode::Shifts, {"2", "3", "4"});
    EXPECT_EQ(result.outcome, TActionOutcome::Failed);
    EXPECT_EQ(result.stored, 2);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(Rows("select Schid, BeginDate from Usershift where userid = '3'"),
              QStringList{QStringLiteral("%1|2020-01-01").arg(b)});
    // The mode is undone together with the rows; otherwise he would be in shift mode with his
    // former assignment.
    EXPECT_EQ(Count("select ClassFlag from Userinfo where Userid = '3'"), 0);
    for (const char *id : {"2", "4"}) {
        EXPECT_EQ(Count("select count(*) from Usershift where userid = :u", {{"u", id}}), 2) << id;
        EXPECT_EQ(Count("select ClassFlag from Userinfo where Userid = :u", {{"u", id}}), 1) << id;
    }
    // The failure is reported once in the progress lines under his id, and the closing message
    // gives the number of employees concerned.
    EXPECT_EQ(op.lines.filter(QString::fromUtf8("3: 保存失败：")).size(), 1);
    EXPECT_EQ(op.finished, QStringList{QString::fromUtf8("1 名员工的排班记录未能保存！")});
    Q_UNUSED(a);
}

TEST_P(EmployeeScheduling, TheViewShowsTheExpandedSlotsOfEachDate)
{
    SetUpWeek();
    AddEmployee("2", 1, 2);
    TSlotGrid grid;
    // The range covers four days, from Sunday 5 May to Wednesday 8 May 2024, so grid rows 1 to 4
    // stand for these dates in order.
    const QDate sunday(2024, 5, 5), wednesday(2024, 5, 8);
    // The weekdays in the program's language, from the delivered language files.
    ASSERT_TRUE(QDir().mkpath(AppDir() + "Languages"));
    // The weekday names are read from files below the program's directory, so the delivered ones
    // are copied there before a language is chosen.
    for (const char *language : {"English", "Chinese"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/%1.lng").arg(language),
                                AppDir() + QStringLiteral("Languages/%1.lng").arg(language)));
    SetCurrentLanguage("Chinese");
    ASSERT_TRUE(LayOutScheduleView(sunday, wednesday, grid));
    EXPECT_EQ(grid.Labels(), (QStringList{"05-05 星期日", "05-06 星期一", "05-07 星期二", "05-08 星期三"}));
    SetCurrentLanguage("English");
    ASSERT_TRUE(LayOutScheduleView(sunday, wednesday, grid));
    // The language applies to the whole program, so it is reset before anything else runs.
    SetCurrentLanguage({});
    EXPECT_EQ(grid.Labels(), (QStringList{"05-05 Sunday", "05-06 Monday", "05-07 Tuesday", "05-08 Wednesday"}));
    // A reversed range is refused before the grid is touched, so it keeps the four rows laid out
    // just before.
    EXPECT_FALSE(LayOutScheduleView(wednesday, sunday, grid));
    EXPECT_EQ(grid.DayRows(), 4);

    TScheduledEmployee one = Employee("1");
    // The view takes the focused employee together with the number selected, and fills the grid
    // only when that number is 1.
    ASSERT_TRUE(ShowUserSchedule(*DM, &one, 1, sunday, wednesday, grid));
    // The names of a row are joined by '|', so three bars alone mean four empty cells.
    EXPECT_EQ(RowNames(grid, 1), "|||");
    EXPECT_EQ(RowNames(grid, 2), "Early|Day||"); // on-duty order
    EXPECT_EQ(RowNames(grid, 3), "Day|||");
    EXPECT_EQ(RowNames(grid, 4), "|||");

    // Holidays off when he rests on them; temporary shifts replace whole dates.
    Exec("insert into Holiday (Name, BDate, Days) values ('H', '2024-05-07 00:00:00', 1)");
    // The holiday on 7 May only counts for employees with Isrest set. Until now his Tuesday showed
    // "Day".
    Exec("update Userinfo set Isrest = 1 where Userid = '1'");
    Exec("insert into UserTempshift (Userid, Timeid, Workdate, Isovertime) values ('1', -1, '2024-05-06', 0)");
    Exec("insert into UserTempshift (Userid, Timeid, Workdate, Isovertime) values ('1', :t, '2024-05-08', 0)", {{"t", early}});
    // The employee is a copy read before the update, so he is fetched again; the former copy would
    // still say that he works on holidays.
    one = Employee("1");
    ASSERT_TRUE(ShowUserSchedule(*DM, &one, 1, sunday, wednesday, grid));
    // Three causes, one per date: the temporary row with Timeid -1 empties Monday, the holiday
    // empties Tuesday, and the temporary "Early" fills Wednesday, which the weekly shift leaves
    // free.
    EXPECT_EQ(RowNames(grid, 2), "|||");
    EXPECT_EQ(RowNames(grid, 3), "|||");
    EXPECT_EQ(RowNames(grid, 4), "Early|||");

    // Several selected, no employee, a reversed range: the grid stays as it is.
    const TSlotGrid shown = grid;
    const TScheduledEmployee automatic = Employee("2");
    EXPECT_FALSE(ShowUserSchedule(*DM, &automatic, 2, sunday, wednesday, grid));
    EXPECT_FALSE(ShowUserSchedule(*DM, nullptr, 0, sunday, wednesday, grid));
    EXPECT_FALSE(ShowUserSchedule(*DM, &automatic, 1, wednesday, sunday, grid));
    EXPECT_EQ(grid, shown);
    // Automatic mode: always an empty view.
    EXPECT_TRUE(ShowUserSchedule(*DM, &automatic, 1, sunday, wednesday, grid));
    // Unlike the refused calls above, this one succeeds and clears the "Early" left from employee
    // 1.
    EXPECT_EQ(RowNames(grid, 4), "|||");
}

// Each action checks its item of rights word 2 where it runs, whatever the window shows.
TEST_P(EmployeeScheduling, EveryActionChecksItsItemOfRightsWord2)
{
    SetUpWeek();
    AddEmployee("2", 1, 0);
    TTimeSlotEditor slotEditor(*DM, op);
    TShiftEditor shifts(*DM, op);
    TEmployeeScheduleEditor employees(*DM, op, Employee("1"));
    TTempShiftEditor temps(*DM, op);
    // Slot and shift are filled in so that the missing right, not an incomplete entry, is the
    // reason for each refusal.
    TTimeSlotEditors slot;
    slot.name = QStringLiteral("New");
    slot.onDuty = slot.offDuty = slot.checkInFrom = slot.checkInTo = slot.checkOutFrom = slot.checkOutTo =
        QStringLiteral("09:00");
    TShiftEditors shift;
    shift.name = QStringLiteral("New");
    RebuildCycleDays(shift);
    const QDate from(2024, 5, 6), to(2024, 5, 8);
    // The number is the item of rights word 2 that the action needs: 1 for time slots, 2 for
    // shifts, 3 for employee schedules and temporary shifts alike. The actions are stored as
    // functions because each runs twice, under two different words.
    const std::vector<std::pair<int, std::function<TActionOutcome()>>> actions = {
        {1, [&] { return slotEditor.Add(slot); }},
        {1, [&] { return slotEditor.Change({early}, slot); }},
        {1, [&] { return slotEditor.Delete(early); }},
        {2, [&] { return shifts.Add(shift); }},
        {2, [&] { return shifts.Change(week, shift); }},
        {2, [&] { return shifts.Delete(week); }},
        {3, [&] { return employees.AddAssignment("Week", from, to); }},
        {3, [&] { return employees.DeleteAssignment(employees.Assignments().value(0)); }},
        {3, [&] { return employees.AddAutoSlot("Day"); }},
        {3, [&] { return employees.Save(TScheduleMode::None, {"2"}).outcome; }},
        {3, [&] { return temps.Begin({"1"}, from, to); }},
        {3, [&] { return temps.Revoke({"1"}, from, to); }},
    };
    // The rows of six tables are put into one list, so a single comparison shows whether any
    // refused action has written something.
    const auto snapshot = [&] {
        return Rows("select Timeid, Timename from TimeTable") + Rows("select Schid, Schname from Schedule")
               + Rows("select Schid, BeginDay, Timeid from SchTime") + Rows("select userid, Schid from Usershift")
               + Rows("select userid, Timeid from UserAutoClass") + Rows("select Userid, ClassFlag from Userinfo");
    };
    const QStringList before = snapshot();
    // Word 2 without the action's item, or with every item but not the area itself.
    for (int item = 1; item <= 3; ++item) {
        // Item n sits at bit n. The first word clears just the action's bit from a full word. The
        // second sets bits 1 to 3, 2 + 4 + 8 = 14, but lacks the bit for the area, which
        // SystemWord would have added. Either gap alone must be enough to refuse.
        for (std::int32_t word : {SystemWord({1, 2, 3}) & ~(1 << item), std::int32_t((1 << 1) | (1 << 2) | (1 << 3))}) {
            LoginUser.Power[2] = word;
            for (const auto &[tab, action] : actions) {
                // Only the actions of the item under test run, since with the first word the
                // others would be allowed and would change the tables.
                if (tab != item)
                    continue;
                op.informed.clear();
                EXPECT_EQ(action(), TActionOutcome::Refused) << item << " " << word;
                EXPECT_EQ(op.informed, QStringList{Box("没有操作权限！")});
            }
        }
    }
    EXPECT_EQ(snapshot(), before);
    // The refused Begin must not leave an open edit of temporary shifts behind.
    EXPECT_FALSE(temps.Editing());
    // The right is checked before any question, so the deletions and the revocation ask nothing.
    EXPECT_TRUE(op.asked.isEmpty());
}

STLX_BOTH_KINDS(EmployeeScheduling);

} // namespace
