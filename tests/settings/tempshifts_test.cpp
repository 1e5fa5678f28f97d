// Temporary shifts: the editing state, the rows a save stores for every selected employee (a date
// without slots as one -1 row), the revoke of a range, and what a refused save leaves.
#include "scheduling_fixture.h"
#include "settings/employeescheduling.h"
#include "settings/tempshifts.h"

namespace {

class TempShifts : public SchedulingTest
{
protected:
    // Employees '1' and '2' in shift mode on a weekly shift: Monday "Early" and "Day", Tuesday "Day".
    // '2' has temporary shifts of his own, one inside the range Monday 6 to Wednesday 8 May 2024 and
    // one after it. The grid shows '1's schedule of that range.
    void SetUp() override
    {
        SchedulingTest::SetUp();
        day = AddSlot("Day", "08:00", "17:00");
        early = AddSlot("Early", "06:00", "10:00");
        const int week = AddShift("Week", 1, 1);
        for (auto [beginDay, timeid] : {std::pair{1, day}, {1, early}, {2, day}})
            Exec("insert into SchTime (Schid, BeginDay, Timeid) values (:s, :b, :t)",
                 {{"s", week}, {"b", beginDay}, {"t", timeid}});
        for (const char *id : {"1", "2"}) {
            AddEmployee(id, 1, 1);
            Exec("insert into Usershift (userid, Schid, BeginDate, EndDate) values (:u, :s, '2024-05-01', '2024-12-31')",
                 {{"u", id}, {"s", week}});
        }
        Exec("insert into UserTempshift (Userid, Timeid, Workdate, Isovertime) values ('2', :t, '2024-05-07', 0)",
             {{"t", early}});
        Exec("insert into UserTempshift (Userid, Timeid, Workdate, Isovertime) values ('2', :t, '2024-05-20', 0)",
             {{"t", early}});
        Show("1");
    }

    void Show(const QString &userid)
    {
        ASSERT_TRUE(LayOutScheduleView(from, to, grid));
        QVector<TScheduledEmployee> rows;
        ASSERT_TRUE(SearchScheduledEmployees(*DM, userid, {}, rows));
        ASSERT_TRUE(ShowUserSchedule(*DM, &rows[0], 1, from, to, grid));
    }

    // The employee's temporary shifts as "date|slot name or -1", by date and name.
    QStringList TempRows(const char *userid)
    {
        return Rows("select t.Workdate, coalesce(m.Timename, cast(t.Timeid as varchar(10))) from UserTempshift t "
                    "left join TimeTable m on t.Timeid = m.Timeid where t.Userid = :u order by t.Workdate, 2",
                    {{"u", userid}});
    }

    const QDate from{2024, 5, 6}, to{2024, 5, 8};
    TSlotGrid grid;
    int day = 0, early = 0;
};

// A three-day temporary shift with the middle date emptied: the middle date is stored as one -1 row
// and shows empty; both employees get the same rows, replacing their former ones of the range only.
TEST_P(TempShifts, AThreeDayShiftWithTheMiddleDateEmptied)
{
    ASSERT_EQ(RowNames(grid, 1), "Early|Day||");
    ASSERT_EQ(RowNames(grid, 2), "Day|||");
    TTempShiftEditor editor(*DM, op);
    EXPECT_EQ(editor.Controls(), TTempShiftControls{});
    ASSERT_EQ(editor.Begin({"1", "2"}, from, to), TActionOutcome::Done);
    EXPECT_EQ(op.asked,
              QStringList{SureBoxCaption
                          + QString::fromUtf8("|确定对选择的员工从 2024-05-06 到 2024-05-08  \r\n期间进行临时排班吗？")});
    EXPECT_EQ(editor.Controls(), (TTempShiftControls{false, false, true, true, true, true, true, false}));

    grid.SetCell(2, 1, QString()); // "删除(&D)" on the middle date
    PlaceSlotOnDays(grid, {"Early", "06:00", "10:00"}, {2}, TSlotDialogKind::TemporaryDates, op);
    ASSERT_EQ(editor.Save({"1", "2"}, from, to, grid), TActionOutcome::Done);
    EXPECT_FALSE(editor.Editing());
    EXPECT_TRUE(op.informed.isEmpty());
    const QStringList expected{"2024-05-06|Day", "2024-05-06|Early", "2024-05-07|-1", "2024-05-08|Early"};
    EXPECT_EQ(TempRows("1"), expected);
    EXPECT_EQ(TempRows("2"), expected + QStringList{"2024-05-20|Early"});
    EXPECT_EQ(Count("select count(*) from UserTempshift where Isovertime <> 0"), 0);

    Show("1");
    EXPECT_EQ(RowNames(grid, 1), "Early|Day||");
    EXPECT_EQ(RowNames(grid, 2), "|||");
    EXPECT_EQ(RowNames(grid, 3), "Early|||");

    // Revoking Tuesday to Wednesday for '1': his regular Tuesday is back, Monday's temporary shift and
    // '2's rows stay.
    op.asked.clear();
    ASSERT_EQ(editor.Revoke({"1"}, QDate(2024, 5, 7), to), TActionOutcome::Done);
    EXPECT_EQ(op.asked,
              QStringList{SureBoxCaption
                          + QString::fromUtf8("|确定要取消选择的员工从 2024-05-07 到 2024-05-08  \r\n期间的临时排班吗？")});
    EXPECT_EQ(TempRows("1"), (QStringList{"2024-05-06|Day", "2024-05-06|Early"}));
    EXPECT_EQ(TempRows("2").size(), 5);
    Show("1");
    EXPECT_EQ(RowNames(grid, 2), "Day|||");
    EXPECT_EQ(RowNames(grid, 3), "|||");
}

TEST_P(TempShifts, TheEditingStateNeedsASelectionAConfirmationAndAnOrderedRange)
{
    TTempShiftEditor editor(*DM, op);
    EXPECT_EQ(editor.Begin({}, from, to), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("尚未选择员工，请首先选择要进行临时排班的员工！")});
    EXPECT_EQ(op.pictures.last(), InfoPicture::Information);

    op.informed.clear();
    EXPECT_EQ(editor.Begin({"1"}, to, from), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("开始日期不能晚于结束日期！")});
    EXPECT_EQ(op.pictures.last(), InfoPicture::Failure);
    EXPECT_TRUE(op.asked.isEmpty());

    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(editor.Begin({"1"}, from, to), TActionOutcome::Nothing);
    EXPECT_FALSE(editor.Editing());
    EXPECT_EQ(editor.Save({"1"}, from, to, grid), TActionOutcome::Nothing); // not editing: nothing stored

    ASSERT_EQ(editor.Begin({"1"}, from, to), TActionOutcome::Done);
    grid.ClearSlots(); // "清除(&C)"
    editor.Cancel();   // "取消(&Q)": nothing stored
    EXPECT_FALSE(editor.Editing());
    EXPECT_EQ(Count("select count(*) from UserTempshift where Userid = '1'"), 0);

    // Revoke: nothing without a selection; a reversed range refused; declined: nothing removed.
    op.asked.clear();
    EXPECT_EQ(editor.Revoke({}, from, to), TActionOutcome::Nothing);
    EXPECT_TRUE(op.asked.isEmpty());
    EXPECT_EQ(editor.Revoke({"2"}, to, from), TActionOutcome::Refused);
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(editor.Revoke({"2"}, from, to), TActionOutcome::Nothing);
    EXPECT_EQ(Count("select count(*) from UserTempshift where Userid = '2'"), 2);
}

// A cell whose name matches no time slot is not stored (no row with an undefined Timeid) and is named.
TEST_P(TempShifts, ACellNamingNoSlotIsNotStored)
{
    TTempShiftEditor editor(*DM, op);
    ASSERT_EQ(editor.Begin({"1"}, from, to), TActionOutcome::Done);
    grid.SetCell(2, 2, "Gone");
    grid.SetCell(3, 1, "Gone");
    ASSERT_EQ(editor.Save({"1"}, from, to, grid), TActionOutcome::Done);
    EXPECT_EQ(TempRows("1"), (QStringList{"2024-05-06|Day", "2024-05-06|Early", "2024-05-07|Day"}));
    EXPECT_EQ(
        Count("select count(*) from UserTempshift t where not exists (select 1 from TimeTable m where m.Timeid = t.Timeid)"), 0);
    EXPECT_EQ(op.informed, QStringList{Box("下列单元格的时间段已不存在，未保存：\r\n\r\n2024-05-07: Gone\r\n2024-05-08: Gone")});
}

// The database refuses employee 2's rows: employee 1 is saved, employee 2 keeps his former rows, the
// error is shown and the tab stays in the editing state.
TEST_P(TempShifts, AnErrorInTheSaveLeavesThatEmployeesFormerRowsWhole)
{
    TTempShiftEditor editor(*DM, op);
    ASSERT_EQ(editor.Begin({"1", "2"}, from, to), TActionOutcome::Done);
    RefuseInserts("UserTempshift", "Userid", "'2'");
    const QStringList former = TempRows("2");
    EXPECT_EQ(editor.Save({"1", "2"}, from, to, grid), TActionOutcome::Failed);
    EXPECT_TRUE(editor.Editing());
    EXPECT_EQ(TempRows("2"), former);
    EXPECT_EQ(TempRows("1").size(), 4);
    EXPECT_TRUE(op.informed.last().startsWith(Box("保存失败：")));
}

STLX_BOTH_KINDS(TempShifts);

} // namespace
