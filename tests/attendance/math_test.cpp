/*
 * Checks the attendance arithmetic and the reading and writing of time texts. The math cases build
 * a MathWorld, set parameters and rules on it and then call its math object, so a rule set just
 * before a call decides that call. Times come in as minutes, as hours or as fractions of a day,
 * depending on the call, and results come back in the unit that the item's rule names. The
 * calendar and text cases need no such setup, because they work on plain values and free
 * functions.
 */
#include "attendance/attendancemath.h"
#include "attendance/timetext.h"

#include <gtest/gtest.h>

namespace {

// The math object is built once from par and rules, yet it must follow later changes to them,
// since the cases edit both after construction. Both therefore have to be declared before math,
// because members are constructed in declaration order.
struct MathWorld
{
    TBasePar par;
    std::array<TRULE, StatItemCount> rules;
    TAttendanceMath math{par, rules};
    MathWorld()
    {
        // A workday of 480 minutes is what turns minutes into days here: 250 minutes are 250 / 480
        // = 0.52 of a day.
        par.DayLong = 480;
        for (TRULE &r : rules) {
            // With a step of one whole unit, a case needs to set only the rule fields it is about.
            r.Dcount = 1;
        }
    }
};

} // namespace

TEST(AttendanceMath, RoundingByControl)
{
    struct Case
    {
        int unit;
        long double minUnit;
        int control;
        long double minutes;
        double expected;
    };
    // The columns are unit, minimum unit, control, minutes and expected result. 95 minutes are
    // 1.583 hours, or 3.17 steps of 0.5: control 0 goes down to 1.5, control 1 up to 2.0 and
    // control 2 to the nearest, 1.5. 90 minutes are exactly three steps, so none of the three
    // controls may move them.
    const Case cases[] = {
        {1, 0.5L, 0, 95, 1.5},  {1, 0.5L, 1, 95, 2.0}, {1, 0.5L, 2, 95, 1.5}, {1, 0.5L, 0, 90, 1.5},
        {1, 0.5L, 1, 90, 1.5},  {1, 0.5L, 2, 90, 1.5}, {0, 10, 2, 15, 20}, // halves go up through the 0.00001 nudge
        {2, 0.5L, 1, 250, 1.0},                                            // 250 minutes of a 480-minute day
        {3, 1, 0, 90, 0},                                                  // unknown unit
        {1, 0.5L, 7, 90, 0},                                               // unknown control
        {0, 0, 0, 17, 17},                                                 // a minimum unit of 0 counts as 1
    };
    MathWorld w;
    for (const Case &c : cases) {
        w.rules[ItemLate].Dname = c.unit;
        w.rules[ItemLate].Dcount = c.minUnit;
        w.rules[ItemLate].Scontrol = c.control;
        EXPECT_DOUBLE_EQ(double(w.math.ConvertByStatItem(0, ItemLate, c.minutes)), c.expected)
            << c.unit << " " << double(c.minUnit) << " " << c.control << " " << double(c.minutes);
        // RoundToUnit gets the same settings as plain arguments and has to agree with the way
        // through the rule, also for an unknown unit or control.
        EXPECT_DOUBLE_EQ(double(w.math.RoundToUnit(c.unit, c.control, c.minUnit, c.minutes)), c.expected);
    }
}

TEST(AttendanceMath, DaysAreKeptToFourDecimalsBeforeRounding)
{
    MathWorld w;
    w.rules[ItemLate].Dcount = 10;
    // Fifteen minutes as a fraction of a day lie exactly halfway between 10 and 20 minutes. Going
    // down gives 10, going up 20, and the nearest must also be 20, so precision lost on the way
    // from days must not pull the value below the half.
    const long double fifteen = 15 / 1440.0L;
    const double expected[] = {10, 20, 20};
    for (int c = 0; c < 3; ++c) {
        w.rules[ItemLate].Scontrol = c;
        EXPECT_DOUBLE_EQ(double(w.math.ConvertByStatItem(1, ItemLate, fifteen)), expected[c]) << c;
    }
}

TEST(AttendanceMath, AddAllConvertsWithoutRoundingExceptLeave)
{
    MathWorld w;
    // Both items get the same rule, hours rounded up to whole ones, so AddAll can only act
    // differently because of the item. 15 minutes stay 0.25 for lateness but become 1 hour for
    // leave.
    for (int item : {int(ItemLate), int(ItemLeave)}) {
        w.rules[size_t(item)].Dname = 1;
        w.rules[size_t(item)].Dcount = 1;
        w.rules[size_t(item)].Scontrol = 1;
        w.rules[size_t(item)].AddAll = true;
    }
    EXPECT_DOUBLE_EQ(double(w.math.ConvertByStatItem(0, ItemLate, 15)), 0.25);
    EXPECT_DOUBLE_EQ(double(w.math.ConvertByStatItem(0, ItemLeave, 15)), 1.0);
    // Workdays convert with the day length.
    w.rules[ItemLate].Dname = 2;
    // The first argument 1 marks a value in calendar days: 0.25 of 1440 minutes is 360, and 360 /
    // 480 gives 0.75 workdays.
    EXPECT_DOUBLE_EQ(double(w.math.ConvertByStatItem(1, ItemLate, 0.25L)), 0.75);
}

TEST(AttendanceMath, LeaveRounding)
{
    MathWorld w;
    // A TUnitRule holds unit, control and minimum unit in that order. The 95 minutes are 1.583
    // hours and go up to 2.0.
    TUnitRule hours{1, 1, 0.5L};
    EXPECT_DOUBLE_EQ(double(w.math.RoundLeaveTime(hours, 0, 95)), 2.0);
    // The second argument tells the unit of the value, and 2 means workdays. 0.8 goes down to the
    // 0.5 step.
    TUnitRule days{2, 0, 0.5L};
    EXPECT_DOUBLE_EQ(double(w.math.RoundLeaveTime(days, 2, 0.8L)), 0.5);
    // A quarter of a 480-minute workday is 120 minutes, exactly four steps of 30, so rounding to
    // the nearest leaves it alone.
    TUnitRule minutes{0, 2, 30};
    EXPECT_DOUBLE_EQ(double(w.math.RoundLeaveTime(minutes, 2, 0.25L)), 120);
    EXPECT_DOUBLE_EQ(double(w.math.RoundLeaveTime(minutes, 1, 0.25L)), 0);
}

TEST(AttendanceMath, FormatLongTime)
{
    // The value counts days, and the hours run on past 24 instead of starting again: 3.25 days are
    // 78 hours. One day and one minute has no exact binary form, so the text must not slip to
    // 24:00:59.
    EXPECT_EQ(FormatLongTime(0), "00:00:00");
    EXPECT_EQ(FormatLongTime(0.25L), "06:00:00");
    EXPECT_EQ(FormatLongTime(1.5L), "36:00:00");
    EXPECT_EQ(FormatLongTime(2), "48:00:00");
    EXPECT_EQ(FormatLongTime(1 + 1 / 1440.0L), "24:01:00");
    EXPECT_EQ(FormatLongTime(3.25L), "78:00:00");
}

TEST(AttendanceMath, OvertimeLevels)
{
    struct Case
    {
        double a, b, c;
        long double hours;
        std::array<double, 3> levels;
    };
    // The columns are three upper bounds in hours, the overtime and the share of each level. A
    // level takes the hours between the highest bound before it and its own: with 2, 4, 8 and 10
    // hours these are 2, 2 and 4, and the 2 hours above the last bound belong to no level. With 8,
    // 4, 6 the third level gets nothing, because 6 is still below the 8 already used. Negative
    // overtime gives three zeros.
    const Case cases[] = {
        {2, 4, 8, 10, {2, 2, 4}}, {2, 4, 8, 3, {2, 1, 0}},
        {0, 4, 8, 10, {0, 4, 4}}, {8, 4, 0, 10, {8, 0, 0}}, // bounds out of order never give a negative share
        {8, 4, 6, 10, {8, 0, 0}}, {24, 0, 0, -1, {0, 0, 0}},
    };
    MathWorld w;
    w.rules[ItemOvertime].Dname = 1;
    for (const Case &c : cases) {
        w.par.gw_leave1 = c.a;
        w.par.gw_leave2 = c.b;
        w.par.gw_leave3 = c.c;
        // A second argument of 1 selects the gw_ bounds, while the calls below pass 2 and use the
        // gr_ ones.
        const auto levels = w.math.SplitOvertimeLevels(c.hours, 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(double(levels[size_t(i)]), c.levels[size_t(i)]) << c.a << "," << c.b << "," << c.c << " level " << i;
    }
    w.rules[ItemOvertime].Dname = 2;
    w.par.gr_leave1 = 24;
    // The four hours are 240 of 480 minutes, half a workday. The half survives although the rule's
    // step is 1, so shares are converted but not rounded.
    EXPECT_DOUBLE_EQ(double(w.math.SplitOvertimeLevels(4, 2)[0]), 0.5);
    w.rules[ItemOvertime].Dname = 0;
    EXPECT_DOUBLE_EQ(double(w.math.SplitOvertimeLevels(4, 2)[0]), 240);
}

TEST(AttendanceMath, DayKinds)
{
    const int oct1 = DayNumber(QDate(2024, 10, 1));
    // A holiday is its first day and its length in days, so the first one covers 1 to 7 October
    // and its last day is oct1 + 6.
    THolidayCalendar calendar({{oct1, 7}, {oct1 + 2, 1}});
    // Bit 0 of the weekend mask is Monday, which puts Saturday at bit 5 and Sunday at bit 6.
    const int saturdayAndSunday = (1 << 5) | (1 << 6);
    EXPECT_EQ(calendar.DayKindOf(oct1, 0), 2);
    EXPECT_EQ(calendar.DayKindOf(oct1 + 6, 0), 2);
    // Every holiday that covers the day counts, also when a later one began in between.
    EXPECT_EQ(calendar.DayKindOf(oct1 + 4, 0), 2);
    EXPECT_EQ(calendar.DayKindOf(oct1 + 7, 0), 0); // Tuesday 8 October
    // The result is 2 for a holiday, 1 for a day in the weekend mask and 0 otherwise. 12 October
    // 2024 is a Saturday.
    EXPECT_EQ(calendar.DayKindOf(DayNumber(QDate(2024, 10, 12)), saturdayAndSunday), 1);
    EXPECT_EQ(calendar.DayKindOf(DayNumber(QDate(2024, 10, 11)), saturdayAndSunday), 0);
}

TEST(TimeText, RoundTripsAndDurations)
{
    TDateTimeValue v = 0;
    ASSERT_TRUE(ParseDateTimeText(u"2024-05-05 22:00:30", v));
    EXPECT_EQ(SecondText(v), "2024-05-05 22:00:30");
    EXPECT_EQ(MinuteText(v), "2024-05-05 22:00");
    EXPECT_FALSE(ParseDateTimeText(u"2024-13-05", v));
    // The sign is dropped, so a negative duration reads like the positive one.
    EXPECT_EQ(DurationText(-0.25L), "06:00:00");
    EXPECT_EQ(DurationText(15 / 1440.0L), "00:15:00");
    // The exact comparison holds because 90 / 1440 is 1/16, which binary floating point stores
    // without error.
    EXPECT_EQ(TimeOfText(u"01:30:00") * 1440, 90);
    long double t = 0;
    // A clock time ends before 24:00, although FormatLongTime writes longer durations in the same
    // form.
    EXPECT_FALSE(ParseTimeText(u"24:01:00", t));
}

TEST(TimeText, ClockPiecesAreTheirTextSharedWhenTheyAreAClock)
{
    // (text, from, length, shared with the piece of another text of the same time)
    const struct
    {
        QString text;
        qsizetype from, length;
        bool shared;
    } cases[] = {
        {"2024-03-04 08:15:30", 11, 8, true},
        {"08:15:30", 0, 5, true},
        {"23:59", 0, 5, true},
        {"2024-03-04 08:15", 11, 8, false}, // shorter than asked
        {"2024-03-04 8:15:30", 11, 8, false},
        {"24:00:00", 0, 8, false},
        {"08:15:3x", 0, 8, false},
        {"08:15:30", 0, 6, false},
        {"", 0, 5, false},
        {QString(), 0, 5, false},
    };
    for (const auto &c : cases) {
        // The second piece is cut from a deep copy of the text, so equal addresses can only come
        // from ClockTextAt handing out one shared text, not from QString's own implicit sharing.
        const QString piece = ClockTextAt(c.text, c.from, c.length),
                      again = ClockTextAt(QString(c.text.constData(), c.text.size()), c.from, c.length);
        const QString expected = c.text.mid(c.from, c.length);
        EXPECT_EQ(piece, expected) << c.text.toStdString();
        EXPECT_EQ(piece.isNull(), expected.isNull()) << c.text.toStdString();
        // An empty piece has no characters of its own, so its address says nothing about sharing.
        if (!expected.isEmpty()) {
            EXPECT_EQ(piece.constData() == again.constData(), c.shared) << c.text.toStdString();
        }
    }
    // A duration is the same shared text as a check time of that clock.
    EXPECT_EQ(DurationText(8.25L / 24).constData(), ClockTextAt("2024-03-04 08:15:00", 11, 8).constData());
}

TEST(TimeText, TheUsualFormsReadAsTheirOtherSpellings)
{
    // Each usual text and another spelling of the same time; an empty second one: refused.
    const std::vector<std::pair<const char16_t *, const char16_t *>> dates = {
        {u"2024-05-05 22:00:30", u"2024/05/05 22:00:30"},
        {u"2024-05-05 22:00", u" 2024-05-05 22:00:00 "},
        {u"2024-05-05", u"2024-05-05T00:00:00"},
        {u"2024-02-29 00:00:01", u"2024-02-29 0:00:01"},
        {u"2023-02-29", nullptr},
        {u"2024-05-05 24:00", nullptr},
        {u"2024-05-05 12:60:00", nullptr},
        {u"2024-05-05 12:00:5x", nullptr},
    };
    for (const auto &[usual, other] : dates) {
        // Two different start values keep a parse that returns true without storing anything from
        // passing the equality check below.
        TDateTimeValue a = -1, b = -2;
        EXPECT_EQ(ParseDateTimeText(usual, a), other != nullptr) << QString::fromUtf16(usual).toStdString();
        if (other) {
            ASSERT_TRUE(ParseDateTimeText(other, b)) << QString::fromUtf16(other).toStdString();
            // The comparison is exact, so both spellings must reach the same bits and not merely
            // the same second.
            EXPECT_EQ(a, b) << QString::fromUtf16(usual).toStdString();
        }
    }
    const std::vector<std::pair<const char16_t *, const char16_t *>> clocks = {{u"08:05", u"8:05"},
                                                                               {u"08:05:09", u" 8:05:09"},
                                                                               {u"23:59:59", u"23:59:59 "},
                                                                               {u"23:60", nullptr},
                                                                               {u"24:00:00", nullptr}};
    for (const auto &[usual, other] : clocks) {
        long double a = -1, b = -2;
        EXPECT_EQ(ParseTimeText(usual, a), other != nullptr) << QString::fromUtf16(usual).toStdString();
        if (other) {
            ASSERT_TRUE(ParseTimeText(other, b)) << QString::fromUtf16(other).toStdString();
            EXPECT_EQ(a, b) << QString::fromUtf16(usual).toStdString();
        }
    }
}
