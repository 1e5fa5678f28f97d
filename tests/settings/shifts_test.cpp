// The shift tab: the day rows of a cycle and their labels, the slot dialog's placement and report,
// the SchTime rows a save stores, the one default shift, and what a refused or failed save leaves.
#include "scheduling_fixture.h"
#include "settings/shifts.h"

namespace {

class Shifts : public SchedulingTest
{
protected:
    // The shift's SchTime rows as "BeginDay:Timename", in BeginDay and Timeid order.
    QStringList SlotRows(int schid)
    {
        return Rows("select t.BeginDay, m.Timename from SchTime t inner join TimeTable m on t.Timeid = m.Timeid "
                    "where t.Schid = :s order by t.BeginDay, t.Timeid",
                    {{"s", schid}})
            .replaceInStrings(QStringLiteral("|"), QStringLiteral(":"));
    }

    TShiftEditors Editors(const char *name, int cycles, int units)
    {
        TShiftEditors e;
        e.name = QString::fromUtf8(name);
        e.cycles = cycles;
        e.units = units;
        RebuildCycleDays(e);
        return e;
    }
};

TEST(CycleDays, RowsAndLabelsOfDaysWeeksAndMonths)
{
    const struct
    {
        int units, cycles, rows;
        std::vector<std::pair<int, const char *>> labels; // row, label
    } cases[] = {
        {CycleDays, 3, 3, {{1, "第 1 日"}, {3, "第 3 日"}}},
        {CycleWeeks, 2, 14, {{1, "星期日"}, {2, "星期一"}, {7, "星期六"}, {8, "星期日"}, {9, "星期一"}, {14, "星期六"}}},
        {CycleMonths, 1, 31, {{1, "1 日"}, {30, "30 日"}, {31, "31 日"}}},
        {CycleMonths, 2, 62, {{32, "1 日"}, {62, "31 日"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.units * 1000 + c.cycles);
        EXPECT_EQ(CycleDayCount(c.units, c.cycles), c.rows);
        const QStringList labels = CycleDayLabels(c.units, c.cycles);
        ASSERT_EQ(labels.size(), c.rows);
        for (const auto &[row, label] : c.labels)
            EXPECT_EQ(labels[row - 1], QString::fromUtf8(label)) << row;
    }
}

// The dialog puts the slot into the first empty cell of each ticked day; a day that holds it already is
// reported, a day with four other slots is left alone and not reported.
TEST(SlotDialog, PlacesTheSlotAndReportsTheDaysThatHoldItAlready)
{
    TSlotGrid grid;
    grid.SetLabels(CycleDayLabels(CycleWeeks, 1));
    grid.SetCell(2, 1, "A");
    grid.SetCell(2, 2, "Day");
    for (int column = 1; column <= SlotsPerDay; ++column)
        grid.SetCell(3, column, QString::number(column));
    ScriptedOperator op;
    const QString report = PlaceSlotOnDays(grid, {"Day", "08:00", "17:00"}, {2, 0, 1}, TSlotDialogKind::ShiftDays, op);
    EXPECT_EQ(report, QString::fromUtf8("如下时间段未能加入：\r\n\r\n星期一:Day(08:00-17:00)\r\n\r\n"
                                        "可能的原因是本时间段同     \r\n已有的时间段重合！"));
    EXPECT_EQ(op.informed, QStringList{MsgBoxCaption + '|' + report});
    EXPECT_EQ(RowNames(grid, 1), "Day|||");
    EXPECT_EQ(RowNames(grid, 2), "A|Day||");
    EXPECT_EQ(RowNames(grid, 3), "1|2|3|4");

    // Nothing to report: no box. The dates' dialog has its own default text.
    op.informed.clear();
    EXPECT_TRUE(PlaceSlotOnDays(grid, {"Night", "22:00", "06:00"}, {4}, TSlotDialogKind::TemporaryDates, op).isEmpty());
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_TRUE(PlaceSlotOnDays(grid, {"Night", "22:00", "06:00"}, {4}, TSlotDialogKind::TemporaryDates, op)
                    .endsWith(QString::fromUtf8("同      \r\n已有的时间段重合！")));
}

TEST_P(Shifts, WeeksAndMonthsStoreTheirRowsAsBeginDaysAndLoadThemBack)
{
    const int day = AddSlot("Day"), night = AddSlot("Night", "22:00", "06:00");
    TShiftEditor editor(*DM, op);

    TShiftEditors weeks = Editors("Two weeks", 2, CycleWeeks);
    ASSERT_EQ(weeks.grid.DayRows(), 14);
    weeks.grid.SetCell(9, 1, "Night");
    weeks.grid.SetCell(9, 2, "Day");
    weeks.grid.SetCell(2, 1, "Day");
    int weeksId = 0;
    ASSERT_EQ(editor.Add(weeks, &weeksId), TActionOutcome::Done);
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_EQ(SlotRows(weeksId), (QStringList{"1:Day", "8:Day", "8:Night"}));
    EXPECT_EQ(Rows("select Schname, Cycles, Units, IsDefault from Schedule where Schid = :s", {{"s", weeksId}}),
              QStringList{"Two weeks|2|1|0"});

    TShiftEditors months = Editors("Month", 1, CycleMonths);
    months.grid.SetCell(31, 1, "Night");
    int monthsId = 0;
    ASSERT_EQ(editor.Add(months, &monthsId), TActionOutcome::Done);
    EXPECT_EQ(SlotRows(monthsId), QStringList{"30:Night"});

    // Loading shows a day's slots in Timeid order, whatever order they were saved in.
    TShiftEditors loaded = Editors("", 1, CycleDays);
    ASSERT_TRUE(editor.Load(weeksId, loaded));
    EXPECT_EQ(loaded.name, "Two weeks");
    EXPECT_EQ(loaded.grid.DayRows(), 14);
    EXPECT_EQ(loaded.grid.Label(9), QString::fromUtf8("星期一"));
    EXPECT_EQ(RowNames(loaded.grid, 9), "Day|Night||");
    EXPECT_EQ(RowNames(loaded.grid, 2), "Day|||");
    ASSERT_TRUE(editor.Load(monthsId, loaded));
    EXPECT_EQ(loaded.grid.DayRows(), 31);
    EXPECT_EQ(RowNames(loaded.grid, 31), "Night|||");
    EXPECT_EQ(RowNames(loaded.grid, 9), "|||");

    // A day with five stored slots shows, and then stores, the four of the lowest Timeid.
    for (int i = 0; i < 3; ++i)
        AddSlot(QStringLiteral("Extra%1").arg(i));
    Exec(QStringLiteral("insert into SchTime (Schid, BeginDay, Timeid) select %1, 8, Timeid from TimeTable "
                        "where Timename like 'Extra%'")
             .arg(weeksId));
    ASSERT_TRUE(editor.Load(weeksId, loaded));
    EXPECT_EQ(RowNames(loaded.grid, 9), "Day|Night|Extra0|Extra1");
    ASSERT_EQ(editor.Change(weeksId, loaded), TActionOutcome::Done);
    EXPECT_EQ(SlotRows(weeksId), (QStringList{"1:Day", "8:Day", "8:Night", "8:Extra0", "8:Extra1"}));
    Q_UNUSED(day);
    Q_UNUSED(night);
}

TEST_P(Shifts, AShorterCycleKeepsTheNamesOfItsRowsAndDropsTheRest)
{
    AddSlot("Day");
    TShiftEditors e = Editors("Flip", 1, CycleWeeks);
    e.grid.SetCell(1, 1, "Day");
    e.grid.SetCell(5, 1, "Day");
    e.units = CycleDays;
    RebuildCycleDays(e);
    EXPECT_EQ(e.grid.DayRows(), 1);
    e.units = CycleWeeks;
    RebuildCycleDays(e);
    EXPECT_EQ(RowNames(e.grid, 1), "Day|||");
    EXPECT_EQ(RowNames(e.grid, 5), "|||");

    // A typed name that no shift has empties the cells; the name of an existing shift does not.
    TShiftEditor editor(*DM, op);
    AddShift("Existing");
    e.name = QStringLiteral("Existing");
    EXPECT_FALSE(editor.NameChanged(e));
    EXPECT_EQ(RowNames(e.grid, 1), "Day|||");
    e.name = QStringLiteral("New one");
    EXPECT_TRUE(editor.NameChanged(e));
    EXPECT_EQ(RowNames(e.grid, 1), "|||");
}

// A cell whose name matches no time slot any more is not stored; the save names it.
TEST_P(Shifts, ACellNamingNoSlotIsNotStoredAndNamed)
{
    AddSlot("Day");
    TShiftEditors e = Editors("Week", 1, CycleWeeks);
    e.grid.SetCell(2, 1, "Day");
    e.grid.SetCell(3, 1, "Gone");
    TShiftEditor editor(*DM, op);
    int id = 0;
    ASSERT_EQ(editor.Add(e, &id), TActionOutcome::Done);
    EXPECT_EQ(SlotRows(id), QStringList{"1:Day"});
    EXPECT_EQ(Count("select count(*) from SchTime"), 1);
    EXPECT_EQ(op.informed, QStringList{Box("下列单元格的时间段已不存在，未保存：\r\n\r\n星期二: Gone")});
    EXPECT_EQ(op.pictures, QList<InfoPicture>{InfoPicture::Failure});
}

TEST_P(Shifts, OneDefaultShiftAfterAConfirmedSave)
{
    const int old = AddShift("Old", 1, CycleWeeks, true);
    const int other = AddShift("Other", 1, CycleWeeks, false);
    TShiftEditor editor(*DM, op);
    TShiftEditors e = Editors("New", 1, CycleWeeks);
    e.isDefault = true;

    // Cancelled: nothing written.
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(editor.Add(e), TActionOutcome::Nothing);
    EXPECT_EQ(op.asked, QStringList{SureBoxCaption + QString::fromUtf8("|已存在默认班次 \" Old \",\r\n是否替换？")});
    EXPECT_EQ(Count("select count(*) from Schedule"), 2);
    EXPECT_EQ(Count("select IsDefault from Schedule where Schid = :s", {{"s", old}}), 1);

    int id = 0;
    ASSERT_EQ(editor.Add(e, &id), TActionOutcome::Done);
    EXPECT_EQ(Rows("select Schname from Schedule where IsDefault = 1"), QStringList{"New"});

    // Changing another shift into the default asks about "New" and leaves only that one.
    op.asked.clear();
    TShiftEditors changed = Editors("Other", 2, CycleDays);
    changed.isDefault = true;
    ASSERT_EQ(editor.Change(other, changed), TActionOutcome::Done);
    EXPECT_EQ(op.asked, QStringList{SureBoxCaption + QString::fromUtf8("|已存在默认班次 \" New \",\r\n是否替换？")});
    EXPECT_EQ(op.informed.last(), Box("修改成功！"));
    EXPECT_EQ(Rows("select Schname, Cycles, Units from Schedule where IsDefault = 1"), QStringList{"Other|2|0"});

    // Saving the default again asks nothing; unticking it leaves no default.
    op.asked.clear();
    ASSERT_EQ(editor.Change(other, changed), TActionOutcome::Done);
    EXPECT_TRUE(op.asked.isEmpty());
    changed.isDefault = false;
    ASSERT_EQ(editor.Change(other, changed), TActionOutcome::Done);
    EXPECT_EQ(Count("select count(*) from Schedule where IsDefault = 1"), 0);
    EXPECT_EQ(editor.Change(0, changed), TActionOutcome::Nothing);
}

TEST_P(Shifts, AShiftInUseIsKeptAndAnUnusedOneGoesWithItsSlots)
{
    const int slot = AddSlot("Day");
    const int used = AddShift("Used"), unused = AddShift("Unused");
    for (int schid : {used, unused})
        Exec("insert into SchTime (Schid, BeginDay, Timeid) values (:s, 1, :t)", {{"s", schid}, {"t", slot}});
    Exec("insert into Usershift (userid, Schid, BeginDate, EndDate) values ('1', :s, '2024-01-01', '2024-12-31')", {{"s", used}});
    TShiftEditor editor(*DM, op);

    EXPECT_EQ(editor.Delete(used), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("该班次已被使用，需要先删除相关的排班记录！")});
    EXPECT_EQ(op.pictures, QList<InfoPicture>{InfoPicture::Information});
    EXPECT_EQ(Count("select count(*) from SchTime where Schid = :s", {{"s", used}}), 1);

    EXPECT_EQ(editor.Delete(unused), TActionOutcome::Done);
    EXPECT_EQ(Count("select count(*) from Schedule where Schid = :s", {{"s", unused}}), 0);
    EXPECT_EQ(Count("select count(*) from SchTime where Schid = :s", {{"s", unused}}), 0);
    EXPECT_EQ(editor.Delete(0), TActionOutcome::Nothing);
}

// An error in the middle of a save (the database refuses a SchTime row) changes nothing: the shift's
// row, its former slots and the other default stay as they were, and the error is shown.
TEST_P(Shifts, AnErrorInAShiftSaveLeavesTheFormerRowsWhole)
{
    AddSlot("Day");
    AddSlot("Night", "22:00", "06:00");
    const int other = AddShift("Default", 1, CycleWeeks, true);
    TShiftEditor editor(*DM, op);
    TShiftEditors e = Editors("Week", 1, CycleWeeks);
    e.grid.SetCell(2, 1, "Day");
    int id = 0;
    ASSERT_EQ(editor.Add(e, &id), TActionOutcome::Done);
    const QStringList former = SlotRows(id);

    RefuseInserts("SchTime", "BeginDay", "5");
    e.name = QStringLiteral("Renamed");
    e.cycles = 2;
    e.isDefault = true;
    e.grid.SetCell(2, 1, QString());
    e.grid.SetCell(3, 1, "Night");
    e.grid.SetCell(6, 1, "Day"); // BeginDay 5: refused
    EXPECT_EQ(editor.Change(id, e), TActionOutcome::Failed);
    EXPECT_EQ(Rows("select Schname, Cycles, IsDefault from Schedule order by Schid"), (QStringList{"Default|1|1", "Week|1|0"}));
    EXPECT_EQ(SlotRows(id), former);
    EXPECT_TRUE(op.informed.last().startsWith(Box("保存失败：")));
    EXPECT_EQ(op.pictures.last(), InfoPicture::Failure);

    // The same for a new shift: no row at all.
    EXPECT_EQ(editor.Add(e), TActionOutcome::Failed);
    EXPECT_EQ(Count("select count(*) from Schedule"), 2);
    EXPECT_EQ(Count("select count(*) from SchTime"), 1);
    Q_UNUSED(other);
}

STLX_BOTH_KINDS(Shifts);

} // namespace
