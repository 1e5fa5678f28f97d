/*
 * Checks the attendance calculation on small worlds built by hand. A typical test makes a
 * CalcWorld, sets parameters and rules, adds slot rows to MemTab and, where needed, punches to
 * MemRecord, then runs Calc and compares both the marks left on the slot rows and the sums in the
 * statistics row. Settings have to be in place before Calc, which builds the columns and
 * calculates in one go. Two tests send raw punches through Match first instead of writing
 * MemRecord themselves. Most expected figures follow from the 480-minute slot.
 */
#include "fixture.h"

#include <gtest/gtest.h>

namespace {

// A Monday, 4 March 2024, with the slot 08:00-17:00 (480 minutes, one workday).
struct CalcWorld : EngineWorld
{
    int day = Day(2024, 3, 4);
    TTimeSlot slot = Slot(1, "Day", "08:00", "17:00", "07:00", "09:00", "16:30", "23:00");

    CalcWorld()
    {
        // The period is one day; tests over several days widen it with SetPeriod before they add
        // their slots.
        engine->SetPeriod(day, day);
        // This is a copy: a test that changes slot afterwards affects the rows AddSlot makes from
        // it, not the reference list.
        reference.TimeSlots = {slot};
    }

    // Adds a row for the slot with the given punches; an empty in or out leaves that punch unset,
    // and a negative onDay means the world's own day. Use the returned reference before the next
    // AddSlot, because push_back can move the rows.
    TSlotRow &AddSlot(const QString &in, const QString &out, int onDay = -1)
    {
        tables.MemTab.push_back(SlotRow(slot, onDay < 0 ? day : onDay));
        TSlotRow &r = tables.MemTab.back();
        if (!in.isEmpty()) {
            r.AOntime = r.UDate + " " + in;
            r.AOntime2 = in;
        }
        if (!out.isEmpty()) {
            r.AOfftime = r.UDate + " " + out;
            r.AOfftime2 = out;
        }
        return r;
    }

    // Builds the columns before calculating, so leave classes and rules must be set before the
    // call. The result refers to the last statistics row inside this world and is good only while
    // the world lives.
    const TStatRow &Calc(const std::vector<TLeaveEntry> &leaves = {})
    {
        engine->BuildStatColumns();
        engine->CalcAttendance(emp, leaves, false, nullptr);
        return tables.MemStat.Rows.back();
    }

    // Class 0 is the business trip in these tests; other numbers are looked up among LeaveClasses.
    static TLeaveEntry Leave(const QString &begin, const QString &end, int classid) { return {"7", begin, end, classid, "why"}; }
};

} // namespace

// The grace of 5 minutes is a threshold, not a deduction. Exactly 08:05:00 is on time, but one
// second more makes the whole 00:05:01 late, not just the second beyond the grace. The slot row
// keeps the seconds while the statistics show 5 minutes.
TEST(Calc, LatenessAboveTheGraceCountsWhole)
{
    struct Case
    {
        QString in;
        QString tlate;
        double late;
    };
    const Case cases[] = {{"08:05:00", "", 0}, {"08:05:01", "00:05:01", 5}, {"08:20:00", "00:20:00", 20}};
    for (const Case &c : cases) {
        CalcWorld w;
        // Has to precede AddSlot, which makes the row from slot.
        w.slot.Latetime = 5;
        TSlotRow &s = w.AddSlot(c.in, "17:00:00");
        s.LateTime = 5;
        const TStatRow &stat = w.Calc();
        EXPECT_EQ(w.tables.MemTab[0].TLate, c.tlate) << c.in.toStdString();
        EXPECT_DOUBLE_EQ(stat.Latetime, c.late);
        EXPECT_EQ(w.tables.MemTab[0].AbnorFlag, c.late > 0 ? 1 : 0);
    }
}

// Overtime starts to count at 30 minutes on either side: 07:30 is exactly enough, while 07:31 and
// 17:29 give 29 minutes and nothing. With deduction the threshold is taken off, so 60 minutes
// become 30, and 30 become a written zero, "00:00:00", which differs from the empty text of a slot
// without overtime.
TEST(Calc, OvertimeBeforeAndAfterWork)
{
    struct Case
    {
        QString in, out;
        bool autoIn, autoOut, deductIn, deductOut;
        QString tadd;
        double overtime1;
    };
    const Case cases[] = {
        {"08:00:00", "18:00:00", false, true, false, false, "01:00:00", 60},
        {"08:00:00", "18:00:00", false, true, false, true, "00:30:00", 30},
        {"08:00:00", "17:29:00", false, true, false, false, "", 0},
        {"07:30:00", "17:00:00", true, false, false, false, "00:30:00", 30},
        {"07:30:00", "17:00:00", true, false, true, false, "00:00:00", 0},
        {"07:31:00", "17:00:00", true, false, false, false, "", 0},
        {"07:30:00", "18:00:00", true, true, false, false, "01:30:00", 90}, // both sides add up
    };
    for (const Case &c : cases) {
        CalcWorld w;
        w.par.AutoAddIn = c.autoIn;
        w.par.AutoAdd = c.autoOut;
        w.par.AddTimeIn = w.par.AddTime = 30;
        w.par.DeductIn = c.deductIn;
        w.par.DeductOut = c.deductOut;
        w.AddSlot(c.in, c.out);
        const TStatRow &stat = w.Calc();
        EXPECT_EQ(w.tables.MemTab[0].TAdd, c.tadd) << c.in.toStdString() << " " << c.out.toStdString();
        EXPECT_DOUBLE_EQ(stat.Overtime1, c.overtime1);
        EXPECT_DOUBLE_EQ(stat.Overtime, c.overtime1); // weight 1 on work days
    }
    // Without the employee's overtime flag nothing is counted.
    CalcWorld w;
    w.emp.Isovertime = false;
    w.par.AutoAdd = true;
    w.par.AddTime = 30;
    w.AddSlot("08:00:00", "18:00:00");
    w.Calc();
    EXPECT_EQ(w.tables.MemTab[0].TAdd, "");
}

// Shows how the flags settle a missing check-in. With a check-out at 17:00, a required check-in
// makes the slot absent, NoIn turns that absence into one hour of lateness, and a check-in that is
// not required just raises the count of missing ones.
TEST(Calc, MissingPunches)
{
    struct Case
    {
        QString in, out;
        bool onFlag, noIn;
        bool absent;
        QString tlate;
        int noin;
    };
    const Case cases[] = {
        {"", "", true, true, true, "", 0}, // no punch at all: absent whatever the flags
        {"", "", false, false, true, "", 0},
        {"", "17:00:00", true, false, true, "", 0},         // a required check-in missing
        {"", "17:00:00", true, true, false, "01:00:00", 0}, // NoIn: late by LateTime
        {"", "17:00:00", false, false, false, "", 1},       // not required: marked without check-in
    };
    for (const Case &c : cases) {
        CalcWorld w;
        w.par.NoIn = c.noIn;
        TSlotRow &s = w.AddSlot(c.in, c.out);
        s.OnFlag = c.onFlag;
        const TStatRow &stat = w.Calc();
        const TSlotRow &r = w.tables.MemTab[0];
        EXPECT_EQ(r.IsNowork, c.absent) << c.in.toStdString() << c.onFlag << c.noIn;
        EXPECT_EQ(r.TLate, c.tlate);
        EXPECT_EQ(stat.Noin, c.noin);
        EXPECT_EQ(r.IsNoIn, c.noin == 1);
        // Absence costs the full 480 minutes even in the case with a check-out. A late slot or one
        // without a check-in still keeps the rate at 100.
        EXPECT_DOUBLE_EQ(stat.Absenttime, c.absent ? 480 : 0);
        EXPECT_DOUBLE_EQ(stat.Attrate, c.absent ? 0 : 100);
    }
}

// An overtime slot nobody punched adds neither normal time nor absence. The rate is then 0 rather
// than 100, as there is no scheduled time to measure against.
TEST(Calc, UnpunchedOvertimeSlotIsNotScheduled)
{
    CalcWorld w;
    TSlotRow &s = w.AddSlot("", "");
    s.IsOverTime = true;
    const TStatRow &stat = w.Calc();
    EXPECT_FALSE(w.tables.MemTab[0].IsNowork);
    EXPECT_DOUBLE_EQ(stat.Normal, 0);
    EXPECT_DOUBLE_EQ(stat.Absenttime, 0);
    EXPECT_DOUBLE_EQ(stat.Attrate, 0);
}

// For a floating slot the length of the stay counts, not the clock: 09:00 is not late. The stay of
// 8.5 hours is 30 minutes short of the 9 hours from 08:00 to 17:00, more than the 10 allowed, so
// 30 minutes count as early and Worktime is 8 - 0.5 = 7.5.
TEST(Calc, FloatingSlotCountsOnlyAShortStay)
{
    CalcWorld w;
    TSlotRow &s = w.AddSlot("09:00:00", "17:30:00");
    s.IsFreeTime = true;
    s.EarlyTime = 10;
    const TStatRow &stat = w.Calc();
    EXPECT_EQ(w.tables.MemTab[0].TEarly, "00:30:00");
    EXPECT_EQ(w.tables.MemTab[0].TLate, "");
    EXPECT_DOUBLE_EQ(stat.Earlytime, 30);
    EXPECT_EQ(w.tables.MemTab[0].UWorktime, "08:30:00");
    EXPECT_DOUBLE_EQ(stat.UWorktime, 8.5);
    EXPECT_DOUBLE_EQ(stat.Worktime, 7.5);
}

// The hour after 17:00 counts as one occurrence, not 60 minutes, and goes to Overtime2 because the
// day is a rest day. Overtime applies the rest-day weight, 1 x 1.5 = 1.5, while the MemStatDb row
// holds the plain 1.
TEST(Calc, OvertimeCountedInTimesOnARestDay)
{
    CalcWorld w;
    w.rules[ItemOvertime].Times = true;
    w.par.RestDays = 1; // Monday
    w.par.AutoAdd = true;
    w.par.AddTime = 30;
    w.AddSlot("08:00:00", "18:00:00");
    const TStatRow &stat = w.Calc();
    EXPECT_DOUBLE_EQ(stat.Overtime2, 1);
    EXPECT_DOUBLE_EQ(stat.Overtime1, 0);
    EXPECT_DOUBLE_EQ(stat.Overtime, 1.5);
    EXPECT_DOUBLE_EQ(w.tables.MemStatDb.back().Overtime, 1);
}

// The total of 0.35 hours is 1.4 units of 0.25: controls 0 and 2 give one unit, control 1 goes up
// to two. Rounding each slot first would show, since 7 minutes are about 0.47 of a unit: rounded
// up three times they would make 0.75, rounded down or to the nearest they would make 0.
TEST(Calc, TotalsRoundedByControlAfterSumming)
{
    // Three slots each 7 minutes late; the Late item in hours, minimum unit 0.25, rounded as a total.
    const double expected[] = {0.25, 0.5, 0.25};
    for (int control = 0; control < 3; ++control) {
        CalcWorld w;
        w.engine->SetPeriod(w.day, w.day + 2);
        w.rules[ItemLate].Dname = 1;
        w.rules[ItemLate].Dcount = 0.25L;
        w.rules[ItemLate].Scontrol = control;
        w.rules[ItemLate].AddAll = true;
        for (int d = 0; d < 3; ++d)
            w.AddSlot("08:07:00", "17:00:00", w.day + d);
        const TStatRow &stat = w.Calc();
        EXPECT_DOUBLE_EQ(stat.Latetime, expected[control]) << control; // 21 minutes = 0.35 hours
    }
}

// Leave is taken off the lateness first, and what remains of both comes off the 480 minutes. Leave
// until 10:00 leaves one hour late: 480 - 120 - 60 = 300 minutes, 5 hours. Leave until 12:00
// removes the lateness and also covers the hour from 11:00 when the employee was present: 480 -
// 240 = 240 minutes, 4 hours.
TEST(CalcLeave, PartOfALateSlot)
{
    struct Case
    {
        QString end;
        QString tlate;
        double worktime;
    };
    // Lateness 3 hours; the leave covers the first 2 (or all 4) hours of the slot.
    const Case cases[] = {{"2024-03-04 10:00:00", "01:00:00", 5}, {"2024-03-04 12:00:00", "", 4}};
    for (const Case &c : cases) {
        CalcWorld w;
        w.reference.LeaveClasses = {{1, "Sick", "S", true, false, {1, 0, 0.5L}}};
        w.AddSlot("11:00:00", "17:00:00");
        const TStatRow &stat = w.Calc({CalcWorld::Leave("2024-03-04 08:00:00", c.end, 1)});
        const TSlotRow &r = w.tables.MemTab[0];
        EXPECT_EQ(r.TLate, c.tlate) << c.end.toStdString();
        EXPECT_EQ(r.Memo, "Sick");
        const double covered = c.end.endsWith("10:00:00") ? 120 : 240;
        EXPECT_EQ(r.MemoTime, DurationText(covered / 1440));
        EXPECT_DOUBLE_EQ(stat.Leave, covered);
        EXPECT_DOUBLE_EQ(stat.Actual, 480 - covered);
        EXPECT_DOUBLE_EQ(stat.Latetime, c.tlate.isEmpty() ? 0 : 60);
        EXPECT_DOUBLE_EQ(stat.Worktime, c.worktime);
        EXPECT_DOUBLE_EQ(stat.Extra[0], covered / 60); // the class's own column, in hours
        ASSERT_EQ(w.tables.MemAbnor.size(), 1u);
        // A quarter workday to one decimal: the half goes to the even neighbour.
        EXPECT_DOUBLE_EQ(w.tables.MemAbnor[0].Workday, covered == 120 ? 0.2 : 0.5);
        EXPECT_EQ(w.tables.MemAbnor[0].Abnorshow, "Sick");
    }
}

TEST(CalcLeave, AbsentSlotsAndBusinessTrips)
{
    // Leave in the middle of an absent slot: no longer absent, but without check-in and check-out.
    CalcWorld w;
    w.reference.LeaveClasses = {{1, "Sick", "S", true, false, {0, 0, 1}}};
    w.AddSlot("", "");
    // The leave touches neither end of the slot, so both punches still count as missing. Its two
    // hours come off the absence, 480 - 120 = 360 minutes, although IsNowork is no longer set.
    const TStatRow &stat = w.Calc({CalcWorld::Leave("2024-03-04 10:00:00", "2024-03-04 12:00:00", 1)});
    EXPECT_FALSE(w.tables.MemTab[0].IsNowork);
    EXPECT_TRUE(w.tables.MemTab[0].IsNoIn);
    EXPECT_TRUE(w.tables.MemTab[0].IsNoOut);
    EXPECT_EQ(stat.Noin, 1);
    EXPECT_EQ(stat.Noout, 1);
    EXPECT_DOUBLE_EQ(stat.Absenttime, 360);

    // A business trip over four absent days clears their absence and raises the rate to 100.
    CalcWorld trip;
    trip.engine->SetPeriod(trip.day, trip.day + 3);
    for (int d = 0; d < 4; ++d)
        trip.AddSlot("", "", trip.day + d);
    // The trip runs from midnight to midnight over five days, hence Timelong 120 hours. Worklong
    // and Busyleave count just the slot time inside it: 4 x 480 = 1920 minutes, or 32 hours. One
    // row in MemAbnor stands for the whole trip, not one per day.
    const TStatRow &t = trip.Calc({CalcWorld::Leave("2024-03-03 00:00:00", "2024-03-08 00:00:00", 0)});
    EXPECT_DOUBLE_EQ(t.Absenttime, 0);
    EXPECT_DOUBLE_EQ(t.Busyleave, 1920);
    EXPECT_DOUBLE_EQ(t.Attrate, 100);
    ASSERT_EQ(trip.tables.MemAbnor.size(), 1u);
    EXPECT_EQ(trip.tables.MemAbnor[0].Worklong, "32:00:00");
    EXPECT_EQ(trip.tables.MemAbnor[0].Timelong, "120:00:00");
    EXPECT_EQ(trip.tables.MemAbnor[0].Abnorshow, "Trip");

    // A class that no longer exists is passed over.
    CalcWorld gone;
    gone.AddSlot("", "");
    gone.Calc({CalcWorld::Leave("2024-03-04 08:00:00", "2024-03-04 17:00:00", 9)});
    EXPECT_TRUE(gone.tables.MemTab[0].IsNowork);
    EXPECT_TRUE(gone.tables.MemAbnor.empty());
}

// Without a schedule the punch pairs themselves are the work: 08:00 to 12:00 and 13:00 to 17:30
// give 4 + 4.5 = 8.5 hours, and each pair leaves a row in MemAbnor.
TEST(CalcIntervals, UnscheduledWorkAndDayHours)
{
    CalcWorld w;
    w.emp.ClassFlag = 0;
    w.engine->BuildStatColumns();
    w.Match({EngineWorld::Rec("2024-03-04 08:00:00", 0), EngineWorld::Rec("2024-03-04 12:00:00", 1),
             EngineWorld::Rec("2024-03-04 13:00:00", 0), EngineWorld::Rec("2024-03-04 17:30:00", 1)});
    // Calc passes no day-hour row, so this test calls the engine itself, in the same order with
    // Match in between. Day[0] is the first day of the period.
    TDayHourRow hours;
    w.engine->CalcAttendance(w.emp, {}, false, &hours);
    const TStatRow &stat = w.tables.MemStat.Rows.back();
    EXPECT_DOUBLE_EQ(stat.Worktime, 8.5);
    EXPECT_DOUBLE_EQ(stat.UWorktime, 8.5);
    EXPECT_DOUBLE_EQ(hours.Day[0], 8.5);
    ASSERT_EQ(w.tables.MemAbnor.size(), 2u);
    EXPECT_EQ(w.tables.MemAbnor[1].Abnorshow, "Unscheduled");
    EXPECT_EQ(w.tables.MemAbnor[1].Timelong, "04:30:00");

    // In, in, out: the first two form a failed pair and the check-out opens nothing.
    CalcWorld failed;
    failed.emp.ClassFlag = 0;
    failed.tables.MemRecord = {};
    // These records go straight into MemRecord, without Match. Naming std::pair in the first
    // element gives the braced ones after it their type.
    for (auto [time, type] : {std::pair{"2024-03-04 08:00:00", 0}, {"2024-03-04 08:30:00", 0}, {"2024-03-04 17:00:00", 1}}) {
        TRecordRow r;
        r.Checktime = time;
        r.Utype = type;
        failed.tables.MemRecord.push_back(r);
    }
    const TStatRow &none = failed.Calc();
    EXPECT_DOUBLE_EQ(none.Worktime, 0);
    EXPECT_TRUE(failed.tables.MemAbnor.empty());
}

// Two punches of type 2 enclose time away, which comes off the work: 8 - 0.75 = 7.25 hours. Two of
// type 3 enclose free overtime, which leaves Worktime at 8 and moves from Freeovertime to
// Overtime2 on a rest day. An interval without a valid second punch counts nothing.
TEST(CalcIntervals, GoingOutAndFreeOvertime)
{
    struct Case
    {
        int restDays;
        std::vector<std::pair<QString, int>> punches;
        double away, free, overtime2, worktime;
        QString marked;
    };
    const Case cases[] = {
        {0, {{"10:00:00", 2}, {"10:45:00", 2}}, 45, 0, 0, 7.25, ""},
        {0, {{"18:00:00", 3}, {"20:00:00", 3}}, 0, 120, 0, 8, ""},
        {1, {{"18:00:00", 3}, {"20:00:00", 3}}, 0, 0, 120, 8, ""},       // Monday is a rest day
        {0, {{"10:00:00", 2}, {"10:45:00", 1}}, 0, 0, 0, 8, ""},         // a check-out closes nothing
        {0, {{"10:00:00", 2}, {"10:45:00", 2}}, 0, 0, 0, 8, "10:45:00"}, // marked for deletion
    };
    for (const Case &c : cases) {
        CalcWorld w;
        w.par.RestDays = c.restDays;
        w.AddSlot("08:00:00", "17:00:00");
        for (const auto &[time, state] : c.punches) {
            TRecordRow r;
            r.Checktime = "2024-03-04 " + time;
            r.Utype = state;
            // A punch marked DEL is ignored, so the one at 10:00 finds no partner and no time away
            // arises.
            r.Disposeplan = time == c.marked ? "DEL" : "";
            w.tables.MemRecord.push_back(r);
        }
        const TStatRow &stat = w.Calc();
        EXPECT_DOUBLE_EQ(stat.Awaytime, c.away) << c.punches[0].second << " " << c.restDays;
        EXPECT_DOUBLE_EQ(stat.Freeovertime, c.free);
        EXPECT_DOUBLE_EQ(stat.Overtime2, c.overtime2);
        EXPECT_DOUBLE_EQ(stat.Worktime, c.worktime);
    }
}

// The punches of type 2 and type 4 enclose 30 minutes that go to the column named Break instead of
// Awaytime, yet still reduce the work from 8 to 7.5 hours.
TEST(CalcIntervals, NamedStateColumns)
{
    CalcWorld w;
    w.AddSlot("08:00:00", "17:00:00");
    for (auto [time, type] : {std::pair{"2024-03-04 10:00:00", 2}, {"2024-03-04 10:30:00", 4}}) {
        TRecordRow r;
        r.Checktime = time;
        r.Utype = type;
        w.tables.MemRecord.push_back(r);
    }
    const TStatRow &stat = w.Calc();
    const int column = w.tables.MemStat.ColumnIndex(StatColumnKind::State, "Break");
    // Must stop the test here: a negative index cast to size_t below would reach far outside
    // Extra.
    ASSERT_GE(column, 0);
    EXPECT_DOUBLE_EQ(stat.Extra[size_t(column)], 30);
    EXPECT_DOUBLE_EQ(stat.Awaytime, 0);
    EXPECT_DOUBLE_EQ(stat.Worktime, 7.5);
}

// Two breaks add up: 12:00 to 13:00 and 15:00 to 15:15 make 75 minutes. The punch at 12:00:59 has
// to be skipped, or it would close the first break after 59 seconds and leave the one at 13:00
// without its partner. The second break shows that types 2 and 3 can bracket one together.
TEST(BreakTimes, PunchesBracketingBreaks)
{
    CalcWorld w;
    w.AddSlot("", "");
    w.Match({EngineWorld::Rec("2024-03-04 08:00:00", 0), EngineWorld::Rec("2024-03-04 12:00:00", 4),
             EngineWorld::Rec("2024-03-04 12:00:59", 4), // within 60 s: passed over
             EngineWorld::Rec("2024-03-04 13:00:00", 4), EngineWorld::Rec("2024-03-04 15:00:00", 2),
             EngineWorld::Rec("2024-03-04 15:15:00", 3), EngineWorld::Rec("2024-03-04 17:00:00", 1)});
    // Runs after Match, which brings the punches into the world, and without Calc, as the break
    // time is written to the slot row itself.
    w.engine->ApplyBreakTimes();
    EXPECT_EQ(w.tables.MemTab[0].gbreaktime, "01:15:00");
}
