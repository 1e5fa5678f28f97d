// The wizard's scheduling step: the week grid of the first entry, the check-out window kept apart from
// the check-in window, the shift grid edited over ranges and saved with its days in one go, the
// guards that keep slots and shifts in use, the full department tree, and the schedule buttons for
// all selected employees; on both databases, with nobody logged in.
#include "scheduling_fixture.h"
#include "settings/wizard/schedulingstep.h"

namespace {

class WizardSchedulingTest : public SchedulingTest
{
protected:
    // The base SetUp comes first because the step is built from *DM. csh hands over the result
    // that the step fills in, so it precedes any entry of the step.
    void SetUp() override
    {
        SchedulingTest::SetUp();
        LoginUser = TLoginUser();
        m_step = std::make_unique<TFrmPBset>(*DM, op, m_context);
        m_step->csh(&m_result);
    }

    // The form in which the scripted operator records a message: the wizard's caption, a bar and
    // the text. fromUtf8 is needed because the texts are Chinese literals.
    QString Boxed(const char *text) const { return m_context.WizardCaption + '|' + QString::fromUtf8(text); }

    TWizardContext m_context;
    TStepResult m_result;
    // Declared after m_result, so the step is destroyed before the result it points to.
    std::unique_ptr<TFrmPBset> m_step;
};

TEST_P(WizardSchedulingTest, FirstEntryShowsOneWeek)
{
    m_step->inReturn();
    EXPECT_TRUE(m_result.canNext);
    // The week starts on Sunday. Grid rows count from 1 and stored days from 0, so row 1 is Sunday
    // with BeginDay 0 and row 7 is Saturday with BeginDay 6.
    EXPECT_EQ(m_step->shift.grid.Labels(), QStringList({"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"}));
    // The empty heading belongs to the column of day labels; the slots therefore sit in columns 1
    // to 4.
    EXPECT_EQ(TFrmPBset::GridHeadings(), QStringList({"", "时间段1", "时间段2", "时间段3", "时间段4"}));
}

TEST_P(WizardSchedulingTest, CheckOutWindowMayNotStartInsideTheCheckInWindow)
{
    TTimeSlotEditors slot;
    slot.name = QStringLiteral("Day");
    slot.onDuty = QStringLiteral("08:30");
    slot.offDuty = QStringLiteral("17:00");
    slot.checkInFrom = QStringLiteral("08:00");
    // The check-in window is 08:00 to 09:00 and stays fixed; the cases below move just the start
    // of the check-out window.
    slot.checkInTo = QStringLiteral("09:00");
    slot.checkOutTo = QStringLiteral("18:00");
    const struct
    {
        const char *checkOutFrom;
        // The start of the check-in window counts as inside and its end does not: 08:00 and 08:30
        // are refused, 07:59 and 09:00 pass.
        bool passes;
    } cases[] = {{"08:30", false}, {"08:00", false}, {"07:59", true}, {"09:00", true}};
    for (const auto &c : cases) {
        op.informed.clear();
        slot.checkOutFrom = QString::fromLatin1(c.checkOutFrom);
        // Starts as Name, a value no case expects, so the check has to write None on success as
        // well as CheckOutFrom on refusal.
        TTimeSlotField failed = TTimeSlotField::Name;
        EXPECT_EQ(m_step->CheckInputTimeInfo(slot, &failed), c.passes) << c.checkOutFrom;
        EXPECT_EQ(op.informed, c.passes ? QStringList() : QStringList{Boxed("设定的上下班时间范围有冲突！")}) << c.checkOutFrom;
        EXPECT_EQ(failed, c.passes ? TTimeSlotField::None : TTimeSlotField::CheckOutFrom) << c.checkOutFrom;
    }
    // "增加" makes the same check, and stores the slot once it passes.
    slot.checkOutFrom = QStringLiteral("08:30");
    EXPECT_EQ(m_step->btnTime_AddClick(slot), TActionOutcome::Refused);
    slot.checkOutFrom = QStringLiteral("16:00");
    // Filled in by the successful add and used below to edit that same row.
    int timeid = 0;
    EXPECT_EQ(m_step->btnTime_AddClick(slot, nullptr, &timeid), TActionOutcome::Done);
    EXPECT_EQ(Count("select count(*) from TimeTable where Timename = 'Day' and BOuttime = '16:00'"), 1);
    // The refused add above left its message in the list, so the list is emptied before the edit's
    // message is compared exactly.
    op.informed.clear();
    slot.checkOutFrom = QStringLiteral("15:00");
    EXPECT_EQ(m_step->btnTime_EditClick(timeid, slot), TActionOutcome::Done);
    EXPECT_EQ(op.informed, QStringList{Boxed("修改成功！")});
    EXPECT_EQ(Count("select count(*) from TimeTable where BOuttime = '15:00'"), 1);
}

TEST_P(WizardSchedulingTest, SlotsAndShiftsInUseAreKept)
{
    const int used = AddSlot("Day");
    const int free = AddSlot("Night");
    const int shift = AddShift("Office");
    // Links the Day slot to the shift, and the insert into Usershift below links the shift to an
    // employee. These two rows are what make the deletions refused; the Night slot gets no such
    // link.
    Exec("insert into SchTime (Schid, BeginDay, Timeid) values (:s, 1, :t)", {{"s", shift}, {"t", used}});
    AddEmployee("1");
    Exec("insert into Usershift (userid, Schid, BeginDate, EndDate) values ('1', :s, '2012-01-01', '2016-12-31')",
         {{"s", shift}});

    // A refusal must change nothing: the counts below still show two slots and one shift.
    EXPECT_EQ(m_step->btnTime_DelClick(used), TActionOutcome::Refused);
    EXPECT_EQ(m_step->Shift_DelClick(shift), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList({Boxed("该时段已被使用，需要先删除相关的班次！"),
                                        Boxed("该班次已被使用，需要先删除相关的排班记录！")}));
    EXPECT_EQ(Count("select count(*) from TimeTable"), 2);
    EXPECT_EQ(Count("select count(*) from Schedule"), 1);

    // The same button deletes a slot that no shift holds, so the refusal above came from the use
    // and not from the button itself.
    EXPECT_EQ(m_step->btnTime_DelClick(free), TActionOutcome::Done);
    EXPECT_EQ(Count("select count(*) from TimeTable"), 1);
}

TEST_P(WizardSchedulingTest, RangesOfTheShiftGridAndItsSave)
{
    AddSlot("Day");
    // The grid holds slot names, not ids, so a cell with "Day" stands for both of these slots when
    // the shift is saved.
    AddSlot("Day", "20:00", "23:00"); // two slots share a name
    AddSlot("Late");
    // A second shift that is already the default, to show that saving a new default clears the old
    // one and leaves this shift's days alone.
    const int other = AddShift("Old default", 1, 1, true);
    m_step->inReturn();

    // Three rows of column 2 take the slot, except a row that holds it elsewhere; a range two columns
    // wide gives it to its left column only.
    m_step->shift.grid.SetCell(2, 1, QStringLiteral("Day"));
    // The range reads top row, left column, bottom row, right column: {1, 2, 3, 2} is column 2 of
    // rows 1 to 3. Row 2 already holds Day in column 1 and is skipped, while rows 1 and 3 get it.
    m_step->B_AddClick(QStringLiteral("Day"), {1, 2, 3, 2});
    // RowNames joins columns 1 to 4 with bars, so "|Day||" means Day in column 2 and the others
    // empty.
    EXPECT_EQ(RowNames(m_step->shift.grid, 1), QStringLiteral("|Day||"));
    EXPECT_EQ(RowNames(m_step->shift.grid, 2), QStringLiteral("Day|||"));
    EXPECT_EQ(RowNames(m_step->shift.grid, 3), QStringLiteral("|Day||"));
    m_step->B_AddClick(QStringLiteral("Late"), {4, 3, 4, 4});
    EXPECT_EQ(RowNames(m_step->shift.grid, 4), QStringLiteral("||Late|"));
    // Unlike adding, deleting covers the whole width of the range: {3, 1, 3, 4} empties all four
    // columns of row 3.
    m_step->B_DelClick({3, 1, 3, 4});
    EXPECT_EQ(RowNames(m_step->shift.grid, 3), QStringLiteral("|||"));

    m_step->shift.name = QStringLiteral("Office");
    m_step->shift.isDefault = true;
    int schid = 0;
    ASSERT_EQ(m_step->Shift_AddClick(&schid), TActionOutcome::Done);
    EXPECT_TRUE(op.asked.isEmpty()) << "the other default is cleared without a question";
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_EQ(Rows("select Schid from Schedule where IsDefault = :y", {{"y", true}}), QStringList{QString::number(schid)});
    // Rows 1 and 2 hold Day, which gives days 0 and 1 with two records each, one per slot of that
    // name. Row 3 was emptied and gives none; row 4 holds Late once and gives day 3 with one
    // record.
    EXPECT_EQ(Rows("select BeginDay, count(*) from SchTime where Schid = :s group by BeginDay order by BeginDay", {{"s", schid}}),
              QStringList({"0|2", "1|2", "3|1"}))
        << "a name two slots share stores both";

    // "修改" rewrites the days of the row it was given, however the lists were opened meanwhile.
    m_step->C_bcDropDown();
    m_step->B_sdDropDown();
    m_step->B_ClearClick();
    m_step->shift.grid.SetCell(7, 1, QStringLiteral("Late"));
    m_step->shift.isDefault = false;
    ASSERT_EQ(m_step->Shift_EditClick(schid), TActionOutcome::Done);
    // Days 0, 1 and 3 of the first save are gone and just row 7, day 6, remains: an edit replaces
    // the shift's days and does not add to them.
    EXPECT_EQ(Rows("select BeginDay from SchTime where Schid = :s", {{"s", schid}}), QStringList{"6"});
    EXPECT_EQ(Rows("select Schname from Schedule order by Schid"), QStringList({"Old default", "Office"}));
    EXPECT_EQ(Count("select count(*) from SchTime where Schid = :s", {{"s", other}}), 0);
}

TEST_P(WizardSchedulingTest, AShiftWhoseDaysFailIsNotStoredAtAll)
{
    AddSlot("Day");
    const int old = AddShift("Old", 1, 1, true);
    m_step->inReturn();
    m_step->shift.name = QStringLiteral("Office");
    m_step->shift.isDefault = true;
    // Rows 1 to 4 of column 1, so the save has to insert days 0, 1, 2 and 3.
    m_step->B_AddClick(QStringLiteral("Day"), {1, 1, 4, 1});
    // Makes the insert for day 3, the grid's row 4, fail. The new shift, the cleared old default
    // and the other days belong to the same save and must be undone with it.
    RefuseInserts("SchTime", "BeginDay", "3");
    // Failed marks a database error, unlike Refused, which the guards return before they change
    // anything.
    EXPECT_EQ(m_step->Shift_AddClick(), TActionOutcome::Failed);
    EXPECT_EQ(Rows("select Schid from Schedule"), QStringList{QString::number(old)});
    EXPECT_EQ(Count("select count(*) from Schedule where IsDefault = :y", {{"y", true}}), 1) << "the old default stays";
    EXPECT_EQ(Count("select count(*) from SchTime"), 0);
    EXPECT_TRUE(op.informed.isEmpty());
}

TEST_P(WizardSchedulingTest, EveryDepartmentIsInTheTree)
{
    Exec("delete from Dept");
    Exec("insert into Dept (DeptName, SupDeptid) values ('Head', 0)");
    // The database gives out the ids, so the highest one is read back after each insert and used
    // as the next department's parent.
    const int head = Scalar("select max(Deptid) from Dept").toInt();
    Exec("insert into Dept (DeptName, SupDeptid) values ('Sales', :p)", {{"p", head}});
    const int sales = Scalar("select max(Deptid) from Dept").toInt();
    Exec("insert into Dept (DeptName, SupDeptid) values ('East', :p)", {{"p", sales}});
    m_step->inReturn();
    ASSERT_EQ(m_step->tree.size(), 3u);
    QStringList paths;
    for (const TWizardDeptNode &node : m_step->tree) {
        QString path = node.name;
        // parent is an index into the tree and negative at the top. Each turn puts the parent's
        // name in front: East becomes Sales/East and then Head/Sales/East.
        for (int p = node.parent; p >= 0; p = m_step->tree[size_t(p)].parent)
            path = m_step->tree[size_t(p)].name + '/' + path;
        paths << path;
    }
    EXPECT_EQ(paths, QStringList({"Head", "Head/Sales", "Head/Sales/East"}));
}

TEST_P(WizardSchedulingTest, SchedulesGoToAllSelectedEmployees)
{
    const int shift = AddShift("Office");
    // Added out of order and with an id of two digits: the list must come out by number, whereas
    // text order would put 10 before 2.
    for (const char *id : {"2", "10", "3", "4"})
        AddEmployee(QString::fromLatin1(id), 2);
    ASSERT_TRUE(m_step->cxTreeView4Click(2));
    QStringList listed;
    for (const TScheduledEmployee &e : m_step->employees)
        listed << e.userid;
    EXPECT_EQ(listed, QStringList({"2", "3", "4", "10"}));
    // A search looks in every department, for exact values; with both fields empty it does nothing.
    AddEmployee("7", 5, 0, "C7", "Eve");
    // Without search values the call returns false and the four listed employees stay as they
    // were.
    EXPECT_FALSE(m_step->T_SelClick({}, {}));
    EXPECT_EQ(m_step->employees.size(), 4);
    ASSERT_TRUE(m_step->T_SelClick("C7", "Eve"));
    ASSERT_EQ(m_step->employees.size(), 1);
    EXPECT_EQ(m_step->employees.first().userid, QStringLiteral("7"));
    // "Ev" is just the beginning of the name. The search does run and returns true, but it matches
    // nobody and so empties the list.
    ASSERT_TRUE(m_step->T_SelClick({}, "Ev"));
    EXPECT_TRUE(m_step->employees.isEmpty());

    // "增加" before any employee was clicked, and again: one assignment each.
    const QStringList selected{"2", "3", "10"};
    // The second press repeats the same shift, dates and employees; it must report Done again
    // without doubling the rows.
    for (int press = 0; press < 2; ++press)
        EXPECT_EQ(m_step->C_AddClick("Office", TFrmPBset::FirstPickerDate(), TFrmPBset::LastPickerDate(), selected),
                  TActionOutcome::Done);
    // Here userid is sorted as text, so 10 comes before 2 and 3, unlike in the employee list
    // above.
    EXPECT_EQ(Rows("select userid, Schid, BeginDate, EndDate from Usershift order by userid"),
              QStringList({"10|" + QString::number(shift) + "|2012-01-01|2016-12-31",
                           "2|" + QString::number(shift) + "|2012-01-01|2016-12-31",
                           "3|" + QString::number(shift) + "|2012-01-01|2016-12-31"}));
    // Getting a shift sets ClassFlag to 1 for the three chosen employees; 4 and 7 were not
    // selected and keep 0.
    EXPECT_EQ(Rows("select Userid, ClassFlag from Userinfo order by Userid"), QStringList({"10|1", "2|1", "3|1", "4|0", "7|0"}));
    EXPECT_TRUE(m_step->listsOpen);
    // Three employees got an assignment, but this list shows those of one employee, hence one
    // entry.
    EXPECT_EQ(m_step->assignments.size(), 1);

    // "删除" with that assignment current, for two of them; "清空" for the third.
    m_step->pbShow("2");
    ASSERT_EQ(m_step->assignments.size(), 1);
    // The assignment passed in was read from employee 2, and the matching one of employee 3 goes
    // too. Employee 10 was not selected and keeps the row.
    EXPECT_EQ(m_step->C_DelClick(m_step->assignments.first(), {"2", "3"}), TActionOutcome::Done);
    EXPECT_EQ(Rows("select userid from Usershift"), QStringList{"10"});
    EXPECT_TRUE(m_step->assignments.isEmpty()) << "the list of the clicked employee is read again";
    // The button looks at the shown list before the selection. Employee 10 still has an
    // assignment, but the list is that of employee 2 and empty, so nothing is deleted until pbShow
    // reads the list of 10.
    EXPECT_EQ(m_step->btn2Click({"10"}), TActionOutcome::Nothing) << "the shown list is empty";
    m_step->pbShow("10");
    EXPECT_EQ(m_step->btn2Click({"10"}), TActionOutcome::Done);
    EXPECT_EQ(Count("select count(*) from Usershift"), 0);
}

TEST_P(WizardSchedulingTest, AutomaticSlotsForSelectedEmployees)
{
    const int day = AddSlot("Day");
    const int night = AddSlot("Night", "20:00", "04:00");
    for (const char *id : {"1", "2"})
        AddEmployee(QString::fromLatin1(id));
    m_step->pbShow("1");
    // Day is pressed twice; the second time reports Done but adds no row, so each employee ends up
    // with two slots.
    for (const char *slot : {"Day", "Night", "Day"})
        EXPECT_EQ(m_step->btnB_AddClick(QString::fromLatin1(slot), {"1", "2"}), TActionOutcome::Done);
    // Sorting by Timeid puts Day before Night because the Day slot was added first and has the
    // lower id.
    EXPECT_EQ(Rows("select userid, Timeid from UserAutoClass order by userid, Timeid"),
              QStringList({"1|" + QString::number(day), "1|" + QString::number(night), "2|" + QString::number(day),
                           "2|" + QString::number(night)}));
    // Automatic slots set ClassFlag to 2, where assigning a shift sets it to 1.
    EXPECT_EQ(Rows("select ClassFlag from Userinfo order by Userid"), QStringList({"2", "2"}));
    // Takes the slot's id, while adding takes its name. Both employees lose Day and keep Night.
    EXPECT_EQ(m_step->btnB_DelClick(day, {"1", "2"}), TActionOutcome::Done);
    EXPECT_EQ(Rows("select userid, Timeid from UserAutoClass order by userid"),
              QStringList({"1|" + QString::number(night), "2|" + QString::number(night)}));
    EXPECT_EQ(m_step->btn1Click({"1", "2"}), TActionOutcome::Done);
    EXPECT_EQ(Count("select count(*) from UserAutoClass"), 0);
}

STLX_BOTH_KINDS(WizardSchedulingTest);

} // namespace
