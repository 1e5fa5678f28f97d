/*
 * Checks how punches are assigned to slots and judged, for employees with fixed shifts, with
 * automatically chosen shifts and without a schedule. A matching test sets the period, provides
 * slots or candidates where it needs them, and feeds punches to Match in order. The outcome is
 * read from MemRecord and from the actual times booked in MemTab. A later punch can change the
 * verdict of an earlier one, so the rows are compared after the whole run.
 */
#include "fixture.h"

#include <gtest/gtest.h>

namespace {

struct Verdict
{
    QString time;
    // The state after matching, which can differ from the one the punch came with.
    int utype;
    QString slot;
    QString plan;
    QString verdict;
};

void ExpectVerdicts(const EngineWorld &w, const std::vector<Verdict> &expected)
{
    // A failed ASSERT leaves only this helper, not the calling test, and keeps the loop from
    // reading past the end.
    ASSERT_EQ(w.tables.MemRecord.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const TRecordRow &r = w.tables.MemRecord[i];
        const Verdict &e = expected[i];
        EXPECT_EQ(r.Checktime, e.time) << i;
        EXPECT_EQ(r.Utype, e.utype) << e.time.toStdString();
        EXPECT_EQ(r.Timename, e.slot) << e.time.toStdString();
        EXPECT_EQ(r.Disposeplan, e.plan) << e.time.toStdString();
        EXPECT_EQ(r.Errorshow, e.verdict) << e.time.toStdString();
    }
}

// One employee with the slot 08:00-17:00, windows 07:00-09:00 and 16:30-18:00, on 4 March 2024.
struct DaySlot : EngineWorld
{
    DaySlot()
    {
        const int d = Day(2024, 3, 4);
        engine->SetPeriod(d, d);
        tables.MemTab.push_back(SlotRow(Slot(1, "Day", "08:00", "17:00", "07:00", "09:00", "16:30", "18:00"), d));
    }
};

// These repeat texts of the fixture: E1 marks an accepted punch, E3 an invalid one, E4 one whose
// state was corrected.
const QString N = "E1", INV = "E3", ERR = "E4", DEL = "DEL";

} // namespace

TEST(MatchShift, CheckInStrayAndCheckOut)
{
    DaySlot w;
    w.Match({EngineWorld::Rec("2024-03-04 07:50:00", 0), EngineWorld::Rec("2024-03-04 12:00:00", 0),
             EngineWorld::Rec("2024-03-04 17:10:00", 1)});
    ExpectVerdicts(w, {{"2024-03-04 07:50:00", 0, "Day", "", N},
                       {"2024-03-04 12:00:00", 0, "", DEL, INV},
                       {"2024-03-04 17:10:00", 1, "Day", "", N}});
    EXPECT_EQ(w.tables.MemTab[0].AOntime2, "07:50:00");
    EXPECT_EQ(w.tables.MemTab[0].AOfftime, "2024-03-04 17:10:00");
    // The day row lists the stray punch at 12:00 as well, so it counts 3 while the slot took only
    // 2.
    EXPECT_EQ(w.tables.MemRec[0].Utime, "07:50:00 - 12:00:00 - 17:10:00");
    EXPECT_EQ(w.tables.MemRec[0].Times, 3);
}

TEST(MatchShift, LatestCheckOutWinsAndWrongStatesAreCorrected)
{
    DaySlot w;
    w.Match({EngineWorld::Rec("2024-03-04 07:50:00", 1), EngineWorld::Rec("2024-03-04 17:10:00", 1),
             EngineWorld::Rec("2024-03-04 17:40:00", 1)});
    // 07:50 lies in the check-in window, so its state 1 becomes 0. 17:10 was booked first and lost
    // its place to 17:40, which is why it still carries the slot's name.
    ExpectVerdicts(w, {{"2024-03-04 07:50:00", 0, "Day", "In", ERR},
                       {"2024-03-04 17:10:00", 1, "Day", DEL, INV},
                       {"2024-03-04 17:40:00", 1, "Day", "", N}});
    EXPECT_EQ(w.tables.MemTab[0].AOfftime2, "17:40:00");
}

TEST(MatchShift, FirstCheckInWinsUnlessAManualOneReplacesIt)
{
    DaySlot w;
    w.Match({EngineWorld::Rec("2024-03-04 07:50:00", 0), EngineWorld::Rec("2024-03-04 07:55:00", 0),
             EngineWorld::Rec("2024-03-04 08:20:00", 0, true)});
    // The replaced 07:50 keeps the slot name, while 07:55 never took the slot and has none.
    ExpectVerdicts(w, {{"2024-03-04 07:50:00", 0, "Day", DEL, INV},
                       {"2024-03-04 07:55:00", 0, "", DEL, INV},
                       {"2024-03-04 08:20:00", 0, "Day", "", N}});
    EXPECT_EQ(w.tables.MemTab[0].AOntime, "2024-03-04 08:20:00");
    EXPECT_TRUE(w.tables.MemRecord[2].Checked);
}

TEST(MatchShift, MinutePrecision)
{
    // Seconds don't count against the window end 09:00, so 09:00:30 still fits and 09:01 does not;
    // the booked time keeps its seconds.
    for (const QString &time : {QString("2024-03-04 08:59:59"), QString("2024-03-04 09:00:30")}) {
        DaySlot w;
        w.Match({EngineWorld::Rec(time, 0)});
        EXPECT_EQ(w.tables.MemTab[0].AOntime, time);
    }
    DaySlot late;
    late.Match({EngineWorld::Rec("2024-03-04 09:01:00", 0)});
    EXPECT_TRUE(late.tables.MemTab[0].AOntime.isEmpty());
}

TEST(MatchShift, OverlappingSpansGoToTheEarlierSlot)
{
    EngineWorld w;
    const int d = EngineWorld::Day(2024, 3, 4);
    w.engine->SetPeriod(d, d);
    w.tables.MemTab = {w.SlotRow(EngineWorld::Slot(1, "AM", "08:00", "12:00", "07:00", "09:00", "11:30", "13:00"), d),
                       w.SlotRow(EngineWorld::Slot(2, "PM", "13:00", "17:00", "12:30", "13:30", "16:30", "18:00"), d)};
    // 12:45 lies in AM's check-out window (11:30-13:00) and in PM's check-in window (12:30-13:30).
    // AM takes it, and state 0 is corrected to a check-out.
    w.Match({EngineWorld::Rec("2024-03-04 07:58:00", 0), EngineWorld::Rec("2024-03-04 12:45:00", 0)});
    EXPECT_EQ(w.tables.MemTab[0].AOfftime, "2024-03-04 12:45:00");
    EXPECT_TRUE(w.tables.MemTab[1].AOntime.isEmpty());
    EXPECT_EQ(w.tables.MemRecord[1].Timename, "AM");
    EXPECT_EQ(w.tables.MemRecord[1].Disposeplan, "Out");
}

TEST(MatchShift, SlotsDatedTheDayBeforeStillTakeTheirCheckOuts)
{
    // Night slots end on the next day, where their check-out windows overlap that day's check-in window.
    EngineWorld w;
    const int d = EngineWorld::Day(2024, 3, 4);
    w.engine->SetPeriod(d, d + 2);
    const TTimeSlot day = EngineWorld::Slot(1, "Day", "08:00", "17:00", "07:00", "09:00", "16:30", "18:00");
    const TTimeSlot night = EngineWorld::Slot(2, "Night", "22:00", "06:00", "21:00", "23:00", "05:30", "08:00");
    w.tables.MemTab = {w.SlotRow(night, d), w.SlotRow(day, d + 1), w.SlotRow(night, d + 1), w.SlotRow(day, d + 2)};
    // 07:50 on 5 March fits the check-out of the first night slot (05:30-08:00) and the check-in
    // of the day slot (07:00-09:00); the night slot wins. 07:00 on 6 March goes to the second
    // night slot in the same way, although that one has no check-in.
    w.Match({EngineWorld::Rec("2024-03-04 21:55:00", 0), EngineWorld::Rec("2024-03-05 07:50:00", 1),
             EngineWorld::Rec("2024-03-05 17:05:00", 1), EngineWorld::Rec("2024-03-06 07:00:00", 1, true)});
    ExpectVerdicts(w, {{"2024-03-04 21:55:00", 0, "Night", "", N},
                       {"2024-03-05 07:50:00", 1, "Night", "", N},
                       {"2024-03-05 17:05:00", 1, "Day", "", N},
                       {"2024-03-06 07:00:00", 1, "Night", "", N}});
    EXPECT_EQ(w.tables.MemTab[0].AOfftime, "2024-03-05 07:50:00");
    EXPECT_TRUE(w.tables.MemTab[1].AOntime.isEmpty());
    EXPECT_EQ(w.tables.MemTab[2].AOfftime, "2024-03-06 07:00:00");
    EXPECT_TRUE(w.tables.MemTab[3].AOfftime.isEmpty());
}

TEST(MatchShift, PairRuleTurnsStrayPunchesIntoAPair)
{
    DaySlot w;
    w.Match({EngineWorld::Rec("2024-03-04 19:00:00", 3), EngineWorld::Rec("2024-03-04 21:30:00", 3)});
    // Both punches come after the last window closes at 18:00. They are 150 minutes apart, within
    // the bounds of 10 and 720, so they are accepted as a pair without a slot.
    ExpectVerdicts(w, {{"2024-03-04 19:00:00", 3, "", "", N}, {"2024-03-04 21:30:00", 3, "", "", N}});
    // Too close together: both stay invalid.
    DaySlot close;
    close.Match({EngineWorld::Rec("2024-03-04 19:00:00", 3), EngineWorld::Rec("2024-03-04 19:05:00", 3)});
    ExpectVerdicts(close, {{"2024-03-04 19:00:00", 3, "", DEL, INV}, {"2024-03-04 19:05:00", 3, "", DEL, INV}});
    // A state-0 punch outside every window is taken as state 3: its pair partner corrects it.
    DaySlot mixed;
    mixed.Match({EngineWorld::Rec("2024-03-04 19:00:00", 0), EngineWorld::Rec("2024-03-04 21:30:00", 3)});
    ExpectVerdicts(mixed, {{"2024-03-04 19:00:00", 3, "", "FreeOT", ERR}, {"2024-03-04 21:30:00", 3, "", "", N}});
}

TEST(MatchShift, OtherStatesInTheCheckOutWindow)
{
    DaySlot w;
    w.Match({EngineWorld::Rec("2024-03-04 07:55:00", 0), EngineWorld::Rec("2024-03-04 17:05:00", 4)});
    // Inside the check-out window the state 4 punch is taken as the check-out and corrected to 1.
    ExpectVerdicts(w, {{"2024-03-04 07:55:00", 0, "Day", "", N}, {"2024-03-04 17:05:00", 1, "Day", "Out", ERR}});
    // Within MinWorkLong of the last punch: no check-out.
    DaySlot close;
    close.Match({EngineWorld::Rec("2024-03-04 16:55:00", 1), EngineWorld::Rec("2024-03-04 16:58:00", 4)});
    EXPECT_EQ(close.tables.MemRecord[1].Disposeplan, DEL);
    EXPECT_EQ(close.tables.MemRecord[1].Timename, "");
}

TEST(MatchShift, ManualRecordsOutsideThePeriodAreNotListed)
{
    DaySlot w;
    w.Match({EngineWorld::Rec("2024-03-06 08:00:00", 5, true), EngineWorld::Rec("2024-03-04 10:00:00", 5, true)});
    // The period is 4 March alone, so the record of 6 March gets no row at all. The other lies
    // outside both windows yet is accepted, without slot or plan.
    ExpectVerdicts(w, {{"2024-03-04 10:00:00", 5, "", "", N}});
}

TEST(MatchUnscheduled, StretchesBetweenBounds)
{
    struct Case
    {
        std::vector<TCheckRecord> records;
        std::vector<Verdict> verdicts;
    };
    // First case: 08:00 to 08:05 is under 10 minutes, so 08:05 becomes the start, and 17:00, 535
    // minutes later, ends the stretch. Second: 08:00 to 21:00 is 780 minutes, over the 720
    // allowed, so 21:00 starts anew. Third: 12:00 becomes the start, 12:30 the end, and 12:33 is
    // too close to that end to count.
    const Case cases[] = {
        {{EngineWorld::Rec("2024-03-04 08:00:00", 0), EngineWorld::Rec("2024-03-04 08:05:00", 0),
          EngineWorld::Rec("2024-03-04 17:00:00", 0)},
         {{"2024-03-04 08:00:00", 0, "", DEL, INV},
          {"2024-03-04 08:05:00", 0, "", "", N},
          {"2024-03-04 17:00:00", 1, "", "Out", ERR}}},
        {{EngineWorld::Rec("2024-03-04 08:00:00", 0), EngineWorld::Rec("2024-03-04 21:00:00", 0)},
         {{"2024-03-04 08:00:00", 0, "", DEL, INV}, {"2024-03-04 21:00:00", 0, "", "", N}}},
        {{EngineWorld::Rec("2024-03-04 12:00:00", 1), EngineWorld::Rec("2024-03-04 12:30:00", 1),
          EngineWorld::Rec("2024-03-04 12:33:00", 1)},
         {{"2024-03-04 12:00:00", 0, "", "In", ERR},
          {"2024-03-04 12:30:00", 1, "", "", N},
          {"2024-03-04 12:33:00", 1, "", DEL, INV}}},
        // Before the period (TwoDay 0) and after its end: ignored.
        {{EngineWorld::Rec("2024-03-03 22:00:00", 0), EngineWorld::Rec("2024-03-05 00:00:01", 0)}, {}},
    };
    for (const Case &c : cases) {
        EngineWorld w;
        w.emp.ClassFlag = 0;
        const int d = EngineWorld::Day(2024, 3, 4);
        w.engine->SetPeriod(d, d);
        w.Match(c.records);
        ExpectVerdicts(w, c.verdicts);
    }
}

TEST(MatchAuto, TheCloserCandidateIsCommitted)
{
    EngineWorld w;
    w.emp.ClassFlag = 2;
    const int d = EngineWorld::Day(2024, 3, 4);
    w.engine->SetPeriod(d, d);
    w.engine->ExpandAutoShifts(w.emp,
                               {EngineWorld::Slot(1, "A", "08:00", "17:00", "07:00", "09:30", "16:30", "18:30"),
                                EngineWorld::Slot(2, "B", "09:00", "18:00", "08:00", "10:00", "17:00", "19:00")},
                               d, d);
    // 08:50 fits the check-in windows of both candidates, so nothing is committed to MemTab yet.
    w.Match({EngineWorld::Rec("2024-03-04 08:50:00", 0)});
    EXPECT_TRUE(w.tables.MemTab.empty());
    // Match empties the record tables, so the first punch is fed again. B is closer: 10 and 30
    // minutes off its times, against 50 and 30 for A.
    w.Match({EngineWorld::Rec("2024-03-04 08:50:00", 0), EngineWorld::Rec("2024-03-04 17:30:00", 1)});
    ASSERT_EQ(w.tables.MemTab.size(), 1u);
    EXPECT_EQ(w.tables.MemTab[0].TimeName, "B");
    EXPECT_EQ(w.tables.MemTab[0].AOntime, "2024-03-04 08:50:00");
    ExpectVerdicts(w, {{"2024-03-04 08:50:00", 0, "B", "", N}, {"2024-03-04 17:30:00", 1, "B", "", N}});
    // The losing candidate is gone from the temporary table after the commit.
    ASSERT_EQ(w.tables.MemTabTemp.size(), 1u);
    EXPECT_EQ(w.tables.MemTabTemp[0].TimeName, "B");
}

TEST(MatchAuto, FullCoverIsCommittedAtOnce)
{
    EngineWorld w;
    w.emp.ClassFlag = 2;
    const int d = EngineWorld::Day(2024, 3, 4);
    w.engine->SetPeriod(d, d);
    w.engine->ExpandAutoShifts(w.emp, {EngineWorld::Slot(1, "A", "08:00", "17:00", "07:00", "09:30", "16:30", "18:30")}, d, d);
    w.Match({EngineWorld::Rec("2024-03-04 07:40:00", 1), EngineWorld::Rec("2024-03-04 17:05:00", 1)});
    ASSERT_EQ(w.tables.MemTab.size(), 1u);
    // The state of the 07:40 punch stays 1 here while the plan reads "In"; the shift matcher
    // stores the corrected 0.
    ExpectVerdicts(w, {{"2024-03-04 07:40:00", 1, "A", "In", ERR}, {"2024-03-04 17:05:00", 1, "A", "", N}});
}

TEST(Matching, VerificationModeInWords)
{
    EngineWorld w;
    EXPECT_EQ(w.engine->AttFlagName(1), "F1");
    // 9 is 8 + 1 and 72 is 64 + 8; each part adds its text, F4 first. The value 3 has no text and
    // gives an empty string.
    EXPECT_EQ(w.engine->AttFlagName(9), "F4+F1");
    EXPECT_EQ(w.engine->AttFlagName(72), "F4+F6");
    EXPECT_EQ(w.engine->AttFlagName(3), "");
    // "F02" is the text "F0" followed by the finger number 2.
    EXPECT_EQ(w.engine->AttFlagName(0x23), "F02");    // finger 2
    EXPECT_EQ(w.engine->AttFlagName(0x37), "F3+F03"); // password and finger 3
    EXPECT_EQ(w.engine->AttFlagName(0x1B), "F4+F01"); // card and finger 1
}

TEST(Matching, DayWorkTimeFromPairs)
{
    EngineWorld w;
    const int d = EngineWorld::Day(2024, 3, 4);
    w.engine->SetPeriod(d, d + 2);
    w.engine->AddDayRecordRows(w.emp);
    // Pairs are summed in hours: 4 + 4 = 8. In the second row 06:00 is earlier than 22:00, so it
    // counts as the next day and gives 8. In the third the last punch has no partner, so only the
    // first 4 hours count.
    w.tables.MemRec[0].Utime = "08:00:00 - 12:00:00 - 13:00:00 - 17:00:00";
    w.tables.MemRec[0].Times = 4;
    w.tables.MemRec[1].Utime = "22:00:00 - 06:00:00";
    w.tables.MemRec[1].Times = 2;
    w.tables.MemRec[2].Utime = "08:00:00 - 12:00:00 - 13:00:00";
    w.tables.MemRec[2].Times = 3;
    w.engine->CopyDayRecords();
    ASSERT_EQ(w.tables.MemRec2.size(), 3u);
    EXPECT_DOUBLE_EQ(w.tables.MemRec2[0].Worktime, 8);
    EXPECT_DOUBLE_EQ(w.tables.MemRec2[1].Worktime, 8);
    EXPECT_DOUBLE_EQ(w.tables.MemRec2[2].Worktime, 4);
}
