/*
 * Checks the result rows that the engine makes from matched slots: the day cell with its marks and
 * totals, the daily hours, the saved slot rows, and totals computed again from saved rows. Most
 * cases put finished slot rows straight into MemTab, run one engine step and read the table it
 * fills. The last case instead goes the whole way from punches to totals, saves, clears, reloads
 * and computes again. The engine works on the world's own tables, rules and parameters, so these
 * must be set before the step that reads them.
 */
#include "fixture.h"

#include <gtest/gtest.h>

namespace {

// A period of two days with its day list rows already added, so that FillDayList has a row to
// fill. Slots are added on the first day, which is MemDayList[0] and Day[0].
struct DayListWorld : EngineWorld
{
    int day = Day(2024, 3, 4);
    TDayRow dayRow;

    DayListWorld()
    {
        engine->SetPeriod(day, day + 1);
        engine->AddDayListRows(emp);
    }

    // The returned reference points into MemTab, and the next Add may move the rows. Finish with
    // one slot before adding another.
    TSlotRow &Add(const QString &name, const QString &on, const QString &off)
    {
        TSlotRow row = SlotRow(Slot(1, name, on, off, "00:00", "23:58", "00:01", "23:59"), day);
        tables.MemTab.push_back(row);
        return tables.MemTab.back();
    }

    // Punches exactly on time at both ends. OnTime and OffTime carry the date, so "2024-03-04
    // 08:00" becomes "2024-03-04 08:00:00", and the clock part starts at character 11.
    static void Punch(TSlotRow &s)
    {
        s.AOntime = s.OnTime + ":00";
        s.AOfftime = s.OffTime + ":00";
        s.AOntime2 = s.AOntime.mid(11);
        s.AOfftime2 = s.AOfftime.mid(11);
    }
};

} // namespace

TEST(DayList, SymbolsOfTheDayCell)
{
    DayListWorld w;
    TSlotRow &late = w.Add("S1", "08:00", "10:00");
    DayListWorld::Punch(late);
    late.TLate = "00:10:00";
    DayListWorld::Punch(w.Add("S2", "10:00", "12:00"));
    w.Add("S3", "13:00", "15:00").IsNowork = true;
    TSlotRow &all = w.Add("S4", "15:00", "17:00");
    DayListWorld::Punch(all);
    all.TLate = "00:05:00";
    all.TEarly = "00:05:00";
    all.TAdd = "01:00:00";
    w.engine->FillDayList(w.dayRow);
    // Slots appear in the order they were added, separated by line breaks, and the marks of one
    // slot are separated by spaces. A punched slot with nothing against it shows N.
    EXPECT_EQ(w.dayRow.Day[0], "L\r\nN\r\nA\r\nL E J");
    EXPECT_EQ(w.dayRow.LateTimes, 2);
    EXPECT_EQ(w.dayRow.EarlyTimes, 1);
    EXPECT_DOUBLE_EQ(w.dayRow.AbsentDays, 1);
    const TDayListRow &dl = w.tables.MemDayList[0];
    EXPECT_EQ(dl.TimeTable[3], "S4");
    // Each slot takes two places, on and off, so index 6 is the start of the fourth slot.
    EXPECT_EQ(dl.CheckTime[6], "15:00");
    // The 10 minutes of S1 and the 5 of S4 are added up, while LateTimes above counts the two
    // slots.
    EXPECT_EQ(dl.LateTime, 15);
    EXPECT_DOUBLE_EQ(dl.OverTime, 1);
}

TEST(DayList, EmptyFirstSlotLeadsWithALineBreakAndExtraSlotsShareTheLastPosition)
{
    DayListWorld w;
    w.Add("S1", "06:00", "07:00"); // no punch, no mark, no memo
    // The slots run 10:00-11:00, 12:00-13:00, 14:00-15:00 and 16:00-17:00. With S1 that makes five
    // slots for four positions, so S5 ends up in the last one in place of S4.
    for (int i = 2; i <= 5; ++i)
        DayListWorld::Punch(w.Add(QStringLiteral("S%1").arg(i), QStringLiteral("%1:00").arg(6 + 2 * i, 2, 10, QChar('0')),
                                  QStringLiteral("%1:00").arg(7 + 2 * i, 2, 10, QChar('0'))));
    w.engine->FillDayList(w.dayRow);
    // S1 adds an empty text but still keeps its place, which is why the cell begins with the
    // separator.
    EXPECT_TRUE(w.dayRow.Day[0].str().startsWith("\r\nN"));
    const TDayListRow &dl = w.tables.MemDayList[0];
    EXPECT_EQ(dl.TimeTable[3], "S5");
    EXPECT_EQ(dl.CheckTime[6], "16:00");
}

TEST(DayList, AbsenceCountedOncePerDayInTimesAndLeaveClassesJoined)
{
    DayListWorld w;
    // Counting absence in times makes the two absent slots of the day one absence, not two.
    w.rules[ItemAbsent].Times = true;
    // A slot's memo holds the class name, while the day cell shows the class symbol, here S and H.
    w.reference.LeaveClasses = {{1, "Sick", "S", true, false, {1, 0, 1}}, {2, "Home", "H", true, false, {1, 0, 1}}};
    w.Add("S1", "08:00", "09:00").IsNowork = true;
    w.Add("S2", "09:00", "10:00").IsNowork = true;
    TSlotRow &free = w.Add("S3", "10:00", "11:00");
    TSlotRow &sick = w.Add("S4", "11:00", "12:00");
    sick.Memo = "Sick";
    sick.MemoTime = "01:00:00";
    TSlotRow &home = w.Add("S5", "12:00", "13:00");
    home.Memo = "Home";
    home.MemoTime = "00:30:00";
    Q_UNUSED(free);
    w.engine->FillDayList(w.dayRow);
    const TDayListRow &dl = w.tables.MemDayList[0];
    EXPECT_DOUBLE_EQ(dl.fAbsentTime, 1);
    EXPECT_EQ(dl.LeaveClass, "Sick,Home");
    // One hour of Sick and half an hour of Home are added across classes.
    EXPECT_DOUBLE_EQ(dl.QJTime, 1.5);
    EXPECT_TRUE(w.dayRow.Day[0].str().endsWith("S\r\nH"));
}

TEST(DayHours, EachAdditionIsRoundedToOneDecimal)
{
    DayListWorld w;
    for (int i = 0; i < 3; ++i)
        w.Add("S", "08:00", "10:20").AWorktime = "02:20:00";
    TDayHourRow hours;
    w.engine->FillDayHours(hours);
    // 02:20 is 2.333 hours. The running total goes 2.3, then 4.633 to 4.6, then 6.933 to 6.9;
    // rounding only at the end would give 7.0.
    EXPECT_DOUBLE_EQ(hours.Day[0], 6.9);
}

TEST(SlotRows, BreakTimeComesOffTheCreditedTime)
{
    DayListWorld w;
    TSlotRow &s = w.Add("S", "08:00", "17:00");
    DayListWorld::Punch(s);
    s.AWorktime = "08:00:00";
    s.UWorktime = "09:00:00";
    s.gbreaktime = "00:30:00";
    w.engine->CopySlotRows();
    ASSERT_EQ(w.tables.MemUClass.size(), 1u);
    const TUClassRow &u = w.tables.MemUClass[0];
    // The two times change places on the way into the saved row: its UWorktime is the working
    // AWorktime less the break, 08:00 - 00:30 = 07:30, and its AWorktime is the working UWorktime
    // unchanged.
    EXPECT_EQ(u.UWorktime, "07:30:00");
    EXPECT_EQ(u.AWorktime, "09:00:00");
    EXPECT_EQ(u.gshifttime, "09:00:00");
    EXPECT_EQ(u.ShiftTime, "08:00-17:00");
    // The reload gives the saved times back in their working places.
    w.engine->LoadSavedSlots(w.tables.MemUClass);
    // The break is already off the saved time, so the reload must swap the fields back without
    // taking it off again.
    EXPECT_EQ(w.tables.MemTab[0].AWorktime, "07:30:00");
    EXPECT_EQ(w.tables.MemTab[0].UWorktime, "09:00:00");
}

TEST(SavedResults, SummaryOverReloadedRowsMatchesTheRun)
{
    EngineWorld w;
    const int day = EngineWorld::Day(2024, 3, 4);
    w.engine->SetPeriod(day, day + 1);
    w.reference.LeaveClasses = {{1, "Sick", "S", true, false, {1, 0, 0.5L}}};
    const TTimeSlot slot = EngineWorld::Slot(1, "Day", "08:00", "17:00", "07:00", "09:00", "16:30", "23:00");
    w.reference.TimeSlots = {slot};
    w.rules[ItemEarly].Dname = 1;
    w.rules[ItemEarly].Dcount = 0.5L;
    w.rules[ItemEarly].Scontrol = 1;
    w.par.AutoAdd = true;
    w.par.AddTime = 30;
    w.tables.MemTab = {w.SlotRow(slot, day), w.SlotRow(slot, day + 1)};
    w.engine->BuildStatColumns();
    // On the first day the employee comes 20 minutes late, is away from 12:00 to 12:40 and leaves
    // 20 minutes early. On the second he stays two hours past the end, well over the AddTime of
    // 30, which gives the 120 minutes of overtime. The leave entry below covers that second slot
    // although it was worked.
    w.Match({EngineWorld::Rec("2024-03-04 08:20:00", 0), EngineWorld::Rec("2024-03-04 12:00:00", 2),
             EngineWorld::Rec("2024-03-04 12:40:00", 2), EngineWorld::Rec("2024-03-04 16:40:00", 1),
             EngineWorld::Rec("2024-03-05 07:55:00", 0), EngineWorld::Rec("2024-03-05 19:00:00", 1)});
    const std::vector<TLeaveEntry> leaves = {{"7", "2024-03-05 08:00:00", "2024-03-05 17:00:00", 0, ""}};
    w.engine->CalcAttendance(w.emp, leaves, false, nullptr);
    w.engine->CopySlotRows();
    w.engine->CopyRecordRows();
    // The totals and saved rows are copied by value, because ClearResults empties the tables they
    // come from.
    const TStatRow run = w.tables.MemStat.Rows.back();
    const std::vector<TUClassRow> savedSlots = w.tables.MemUClass;
    const std::vector<TAbnorRow> savedAbnor = w.tables.MemAbnor;
    const std::vector<TRecordRow> savedRecords = w.tables.MemRecord2;

    w.tables.ClearResults();
    // The columns are built again before anything is loaded, as in the first run, so that the
    // Extra values can be compared one to one.
    w.engine->BuildStatColumns();
    w.engine->LoadSavedSlots(savedSlots);
    w.engine->LoadSavedAbsences(savedAbnor);
    w.engine->LoadSavedRecords(w.emp, savedRecords);
    // The reload has to count the four punches of the first day again from the saved records.
    EXPECT_EQ(w.tables.MemRec[0].Times, 4);
    w.engine->CalcSavedAttendance(w.emp, nullptr);
    const TStatRow &reloaded = w.tables.MemStat.Rows.back();
    EXPECT_DOUBLE_EQ(run.Earlytime, 0.5); // 20 minutes, rounded up to half hours
    EXPECT_DOUBLE_EQ(run.Overtime1, 120);
    EXPECT_DOUBLE_EQ(run.Awaytime, 40);
    EXPECT_DOUBLE_EQ(run.Attrate, 100);
    // Pointers to members let one loop compare the same total in both rows.
    for (auto field : {&TStatRow::Normal, &TStatRow::Actual, &TStatRow::Latetime, &TStatRow::Earlytime, &TStatRow::Absenttime,
                       &TStatRow::Overtime, &TStatRow::Busyleave, &TStatRow::Awaytime, &TStatRow::Overtime1, &TStatRow::Attrate,
                       &TStatRow::UWorktime})
        EXPECT_DOUBLE_EQ(reloaded.*field, run.*field);
    EXPECT_EQ(reloaded.Extra, run.Extra);
}
