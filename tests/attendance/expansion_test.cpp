/*
 * Checks how shift assignments turn into dated slot rows, and how a slot's clock times become full
 * date-times around midnight. A typical test fills the reference data of an EngineWorld, expands
 * an employee's assignments over a period and reads the rows back from the shared tables, often
 * through NamesByDay. CycleDayIndex, the arithmetic that picks a cycle entry for a day, is tested
 * on its own.
 */
#include "fixture.h"

#include <gtest/gtest.h>

namespace {

// A shift whose cycle entries each hold one slot named after the entry ("e0", "e1" ...).
void AddShift(EngineWorld &w, int schid, int units, int cycles, int entries)
{
    std::vector<TShiftSlot> rows;
    for (int k = 0; k < entries; ++k) {
        TShiftSlot row;
        row.Schid = schid;
        row.Cycles = cycles;
        row.Units = units;
        // BeginDay is the entry's position in the cycle, counted from 0, so a day with cycle index
        // 1 gets "e1".
        row.BeginDay = k;
        row.Slot = EngineWorld::Slot(100 + k, QStringLiteral("e%1").arg(k), "08:00", "17:00", "07:00", "09:00", "16:30", "18:00");
        rows.push_back(row);
    }
    w.reference.ShiftSlots.insert(schid, rows);
}

// The slot name of each expanded day, by date.
std::map<QString, QString> NamesByDay(const EngineWorld &w)
{
    std::map<QString, QString> names;
    // Slots on the same date are joined in MemTab order. A date without rows gets no key, so the
    // tests can check a free day with count() == 0.
    for (const TSlotRow &r : w.tables.MemTab)
        names[r.UDate] += (names[r.UDate].isEmpty() ? "" : "+") + r.TimeName;
    return names;
}

} // namespace

TEST(CycleDayIndex, WorkedCycles)
{
    struct Case
    {
        int units, cycles;
        QDate start, day;
        int entry;
    };
    // Unit 0 counts days: 4 March is 3 days after the start, and 3 mod 3 = 0. Unit 1 gives week *
    // 7 + weekday with Sunday as 0, where weeks run from the start day: 10 March is 4 days on,
    // still week 0, so entry 0; 13 March is 7 days on, so 7 + 3 = 10. Unit 2 gives month * 31 +
    // day - 1 by calendar month: 3 February is one month on, so 31 + 2 = 33.
    const Case cases[] = {
        {0, 3, {2024, 3, 1}, {2024, 3, 1}, 0},    {0, 3, {2024, 3, 1}, {2024, 3, 3}, 2},
        {0, 3, {2024, 3, 1}, {2024, 3, 4}, 0},    {1, 2, {2024, 3, 6}, {2024, 3, 6}, 3}, // first Wednesday
        {1, 2, {2024, 3, 6}, {2024, 3, 10}, 0},                                          // the following Sunday
        {1, 2, {2024, 3, 6}, {2024, 3, 13}, 10},                                         // second Wednesday
        {1, 2, {2024, 3, 6}, {2024, 3, 20}, 3},                                          // third Wednesday
        {1, 1, {2024, 3, 6}, {2024, 4, 2}, 2},                                           // weekly cycle of one week: the weekday
        {2, 2, {2024, 1, 15}, {2024, 1, 20}, 19}, {2, 2, {2024, 1, 15}, {2024, 2, 3}, 33},
        {2, 2, {2024, 1, 15}, {2024, 3, 3}, 2},   {0, 0, {2024, 3, 1}, {2024, 3, 9}, 0}, // a cycle length of 0 counts as 1
        {5, 3, {2024, 3, 1}, {2024, 3, 9}, 0},                                           // unknown unit
    };
    for (const Case &c : cases)
        EXPECT_EQ(CycleDayIndex(c.units, c.cycles, DayNumber(c.start), DayNumber(c.day)), c.entry)
            << c.units << "/" << c.cycles << " " << c.day.toString(Qt::ISODate).toStdString();
}

TEST(Expansion, AssignmentBeforeThePeriodCountsItsCycleFromItsStart)
{
    EngineWorld w;
    AddShift(w, 1, 0, 3, 3);
    const int f = EngineWorld::Day(2024, 3, 1);
    // Assignments are given as {shift, first day, last day}. This one starts on 26 February; a
    // cycle counted from the period instead would give e0 on 1 March.
    w.engine->ExpandUserShifts(w.emp, {{1, f - 4, f + 100}}, {}, false, f, f + 2);
    const auto names = NamesByDay(w);
    // Day f is day 5 of the assignment: entry 4 mod 3 = 1.
    EXPECT_EQ(names.at("2024-03-01"), "e1");
    EXPECT_EQ(names.at("2024-03-02"), "e2");
    EXPECT_EQ(names.at("2024-03-03"), "e0");
    ASSERT_EQ(w.tables.MemTab.size(), 3u);
    const TSlotRow &r = w.tables.MemTab[0];
    EXPECT_EQ(r.OnTime, "2024-03-01 08:00");
    EXPECT_EQ(r.EOfftime, "2024-03-01 18:00");
    EXPECT_EQ(r.Ucode, "7");
    EXPECT_EQ(r.WorkLong, 480);
}

TEST(Expansion, EveryDayTakesTheNewestAssignmentThatCoversIt)
{
    EngineWorld w;
    AddShift(w, 1, 0, 1, 1); // A: e0 every day
    std::vector<TShiftSlot> b = w.reference.ShiftSlots.value(1);
    b[0].Schid = 2;
    b[0].Slot.Timename = "B";
    w.reference.ShiftSlots.insert(2, b);
    w.reference.ShiftSlots.insert(3, {}); // a shift without slots changes nothing
    const int f = EngineWorld::Day(2024, 3, 1);
    w.engine->ExpandUserShifts(w.emp,
                               {{1, EngineWorld::Day(2024, 1, 1), EngineWorld::Day(2024, 12, 31)},
                                {2, EngineWorld::Day(2024, 3, 10), EngineWorld::Day(2024, 3, 20)},
                                {3, EngineWorld::Day(2024, 3, 5), EngineWorld::Day(2024, 3, 6)}},
                               {}, false, f, EngineWorld::Day(2024, 3, 31));
    const auto names = NamesByDay(w);
    // All 31 days have a name, 5 and 6 March too, so the empty shift 3 doesn't blank out the days
    // it covers.
    EXPECT_EQ(names.size(), 31u);
    EXPECT_EQ(names.at("2024-03-09"), "e0");
    EXPECT_EQ(names.at("2024-03-10"), "B");
    EXPECT_EQ(names.at("2024-03-20"), "B");
    EXPECT_EQ(names.at("2024-03-21"), "e0"); // A goes on after B ended
    EXPECT_EQ(names.at("2024-03-05"), "e0");
}

TEST(Expansion, HolidaysAndTemporaryShifts)
{
    EngineWorld w;
    AddShift(w, 1, 0, 1, 1);
    w.reference.TimeSlots = {EngineWorld::Slot(50, "Temp", "09:00", "12:00", "08:00", "10:00", "11:00", "13:00"),
                             EngineWorld::Slot(51, "Temp2", "13:00", "18:00", "12:30", "14:00", "17:00", "19:00")};
    const int f = EngineWorld::Day(2024, 5, 1), l = EngineWorld::Day(2024, 5, 10);
    // One holiday on 3 May, one that began 12 days before the period and lasts into it.
    w.reference.Holidays = THolidayCalendar({{EngineWorld::Day(2024, 5, 3), 1}, {f - 12, 14}});
    const std::vector<TShiftAssignment> a = {{1, f, l}};
    const std::vector<TTempShift> temps = {{50, EngineWorld::Day(2024, 5, 3)}, // on the holiday
                                           {50, EngineWorld::Day(2024, 5, 6)},
                                           {51, EngineWorld::Day(2024, 5, 6)},  // two slots on one date
                                           {-1, EngineWorld::Day(2024, 5, 7)},  // a day off
                                           {99, EngineWorld::Day(2024, 5, 8)}}; // a deleted slot
    w.engine->ExpandUserShifts(w.emp, a, temps, true, f, l);
    auto names = NamesByDay(w);
    // The long holiday starts on 19 April and lasts 14 days, so its last day is f - 12 + 13 = f +
    // 1, 2 May.
    EXPECT_EQ(names.count("2024-05-01"), 0u); // covered by the long holiday
    EXPECT_EQ(names.count("2024-05-02"), 0u);
    EXPECT_EQ(names.at("2024-05-03"), "Temp");
    EXPECT_EQ(names.at("2024-05-04"), "e0");
    // No e0 here: temporary slots replace the day's shift instead of joining it.
    EXPECT_EQ(names.at("2024-05-06"), "Temp+Temp2");
    EXPECT_EQ(names.count("2024-05-07"), 0u);
    // Slot 99 isn't in TimeSlots, yet its entry still displaces e0, so the day ends up empty.
    EXPECT_EQ(names.count("2024-05-08"), 0u);

    // Holidays are working days for an employee without Isrest.
    w.tables.MemTab.clear();
    w.engine->ExpandUserShifts(w.emp, a, {}, false, f, l);
    EXPECT_EQ(NamesByDay(w).size(), 10u);

    // The schedule view reads the same days.
    w.engine->ExpandUserShiftsToClassView(w.emp, a, temps, true, f, l);
    int temp = 0;
    for (const TClassViewRow &r : w.tables.MemClass) {
        EXPECT_NE(r.UDate, "2024-05-01");
        temp += r.TimeName == "Temp";
        if (r.TimeName == "e0") {
            EXPECT_EQ(r.OnTime, "08:00");
        }
    }
    // 3 May and 6 May give one row each; Temp2 isn't counted, as whole names are compared.
    EXPECT_EQ(temp, 2);
}

TEST(Expansion, SlotWindows)
{
    struct Case
    {
        int twoDay;
        TTimeSlot slot;
        QStringList expected;
    };
    // A slot that ends earlier on the clock than it starts crosses midnight: with TwoDay 0 it runs
    // from 5 to 6 May, with TwoDay 1 from 4 to 5 May. Window bounds are placed around the time
    // they belong to, so a check-in window opening at 23:00 for an 08:00 start opens the evening
    // before. The last case also shows "8:00" and "17:00:00" brought to the form HH:mm.
    const Case cases[] = {
        {0,
         EngineWorld::Slot(1, "N", "22:00", "06:00", "21:00", "23:00", "05:00", "07:00"),
         {"2024-05-05 22:00", "2024-05-06 06:00", "2024-05-05 21:00", "2024-05-05 23:00", "2024-05-06 05:00",
          "2024-05-06 07:00"}},
        {1,
         EngineWorld::Slot(1, "N", "22:00", "06:00", "21:00", "23:00", "05:00", "07:00"),
         {"2024-05-04 22:00", "2024-05-05 06:00", "2024-05-04 21:00", "2024-05-04 23:00", "2024-05-05 05:00",
          "2024-05-05 07:00"}},
        {0,
         EngineWorld::Slot(1, "N", "22:00", "06:00", "21:30", "00:30", "05:00", "07:00"),
         {"2024-05-05 22:00", "2024-05-06 06:00", "2024-05-05 21:30", "2024-05-06 00:30", "2024-05-06 05:00",
          "2024-05-06 07:00"}},
        {1,
         EngineWorld::Slot(1, "N", "22:00", "06:00", "21:30", "00:30", "23:00", "07:00"),
         {"2024-05-04 22:00", "2024-05-05 06:00", "2024-05-04 21:30", "2024-05-05 00:30", "2024-05-04 23:00",
          "2024-05-05 07:00"}},
        {0,
         EngineWorld::Slot(1, "D", "08:00", "17:00", "23:00", "09:00", "16:30", "18:00"),
         {"2024-05-05 08:00", "2024-05-05 17:00", "2024-05-04 23:00", "2024-05-05 09:00", "2024-05-05 16:30",
          "2024-05-05 18:00"}},
        {0,
         EngineWorld::Slot(1, "D", "8:00", "17:00:00", "7:00", "09:00", "16:30", "01:00"),
         {"2024-05-05 08:00", "2024-05-05 17:00", "2024-05-05 07:00", "2024-05-05 09:00", "2024-05-05 16:30",
          "2024-05-06 01:00"}},
    };
    for (const Case &c : cases) {
        EngineWorld w;
        // The constructor has already built the engine, so the expected values hold only while the
        // engine reads the world's parameters and not a copy.
        w.par.TwoDay = c.twoDay;
        TSlotRow row;
        w.engine->SetSlotWindows(row, c.slot, EngineWorld::Day(2024, 5, 5));
        // The extra parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        EXPECT_EQ((QStringList{row.OnTime, row.OffTime, row.SOntime, row.EOntime, row.SOfftime, row.EOfftime}), c.expected)
            << c.twoDay << " " << c.slot.BIntime.toStdString();
    }
}

TEST(Expansion, NightSlotBelongsToItsDayEitherWay)
{
    for (int twoDay : {0, 1}) {
        EngineWorld w;
        w.par.TwoDay = twoDay;
        std::vector<TShiftSlot> rows(1);
        rows[0].Schid = 1;
        rows[0].Slot = EngineWorld::Slot(1, "Night", "22:00", "06:00", "21:00", "23:00", "05:00", "07:00");
        w.reference.ShiftSlots.insert(1, rows);
        const int d = EngineWorld::Day(2024, 5, 5);
        // The assignment reaches 30 days to both sides, so only the period limits the result. With
        // TwoDay 1 the slot of 6 May begins on the evening of 5 May and still isn't listed.
        w.engine->ExpandUserShifts(w.emp, {{1, d - 30, d + 30}}, {}, false, d, d);
        ASSERT_EQ(w.tables.MemTab.size(), 1u);
        EXPECT_EQ(w.tables.MemTab[0].UDate, "2024-05-05");
        EXPECT_EQ(w.tables.MemTab[0].OnTime, twoDay ? "2024-05-04 22:00" : "2024-05-05 22:00");
        // A period that ends before it begins expands nothing.
        w.tables.MemTab.clear();
        w.engine->ExpandUserShifts(w.emp, {{1, d - 30, d + 30}}, {}, false, d, d - 1);
        EXPECT_TRUE(w.tables.MemTab.empty());
    }
}

TEST(Expansion, DaySkeletons)
{
    EngineWorld w;
    const int f = EngineWorld::Day(2024, 3, 1); // a Friday
    // The period has to be set first, since the two calls below take only the employee.
    w.engine->SetPeriod(f, f + 2);
    w.engine->AddDayRecordRows(w.emp);
    w.engine->AddDayListRows(w.emp);
    ASSERT_EQ(w.tables.MemRec.size(), 3u);
    EXPECT_EQ(w.tables.MemRec[2].Udate, "2024-03-03");
    // The fixture's week texts are the digits 0 to 6, so the text shows the weekday index
    // directly.
    EXPECT_EQ(w.tables.MemRec[2].Uweek, "0"); // Sunday
    EXPECT_EQ(w.tables.MemRec[0].Uweek, "5");
    ASSERT_EQ(w.tables.MemDayList.size(), 3u);
    EXPECT_EQ(w.tables.MemDayList[1].UDate, "2024-03-02");
    EXPECT_EQ(w.tables.MemDayList[1].LateTime, 0);
}
