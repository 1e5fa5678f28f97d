/*
 * Converts minutes, day fractions and workdays into the unit of a rule and rounds them to its
 * minimum unit. The conversions share one pattern: bring the value into the target unit, divide by
 * the minimum unit, then let RoundQuotient round and multiply back. The results rest on the
 * settings and rules held by reference, which must outlive the object. The holiday calendar sorts
 * days into the kinds the overtime rules need.
 */
#include "attendance/attendancemath.h"

#include "attendance/timetext.h"

#include <cfenv>
#include <cmath>

long double RoundHalfEven(long double v)
{
    // The default rounding mode sends halves to the even neighbour.
    return std::nearbyintl(v);
}

// Day fractions carry binary noise: half an hour times 1440 may come out a hair above 30, and
// rounding up would then charge a further unit.
long double R4(long double v)
{
    return RoundHalfEven(v * 10000) / 10000;
}

long double SafeMinUnit(long double m)
{
    return m == 0 ? 1 : m;
}

// v is already divided by m. With v = 1.5 and m = 30, down gives 30, up 60 and nearest 60. The
// small addition in the nearest case lifts exact halves, so 2.5 becomes 3 units in spite of the
// half-even rounding. An unknown control gives 0.
long double RoundQuotient(long double v, long double m, int c)
{
    switch (c) {
    case 0: return std::truncl(v) * m;
    case 1: {
        const long double t = std::truncl(v);
        return (v - t == 0 ? t : t + 1) * m;
    }
    case 2: return RoundHalfEven(v + 0.00001L) * m;
    default: return 0;
    }
}

long double TAttendanceMath::ConvertByStatItem(int kind, int item, long double x) const
{
    const TRULE &rule = Rules[item];
    const long double day = Par.SafeDayLong();
    const int u = rule.Dname;
    if (u < 0 || u > 2 || kind < 0 || kind > 2)
        return 0;
    // An item with AddAll is only converted here; ApplyStatRules rounds its sum later. Leave is
    // the exception and is rounded for each amount as well.
    if (rule.AddAll && item != ItemLeave) {
        switch (kind) {
        case 0: return u == 0 ? x : u == 1 ? x / 60 : x / day;
        case 1: return u == 0 ? x * 1440 : u == 1 ? x * 24 : x * 1440 / day;
        default: return u == 0 ? x * day : u == 1 ? x * day / 60 : x;
        }
    }
    long double q = 0;
    switch (kind) {
    case 0: q = u == 0 ? x : u == 1 ? x / 60 : x / day; break;
    case 1: q = u == 0 ? R4(x * 1440) : u == 1 ? R4(x * 24) : R4(x * 1440) / day; break;
    default: q = u == 0 ? R4(x * day) : u == 1 ? R4(x * day) / 60 : R4(x); break;
    }
    // 95 minutes in hours with a minimum of 0.5, rounded down: 1.5833 / 0.5 = 3.17, so 3 units,
    // 1.5 hours.
    const long double m = SafeMinUnit(rule.Dcount);
    return RoundQuotient(q / m, m, rule.Scontrol);
}

long double TAttendanceMath::RoundToUnit(int unit, int control, long double minUnit, long double minutes) const
{
    long double q = 0;
    switch (unit) {
    case 0: q = minutes; break;
    case 1: q = R4(minutes / 60); break;
    case 2: q = R4(minutes / Par.SafeDayLong()); break;
    default: return 0;
    }
    const long double m = SafeMinUnit(minUnit);
    return RoundQuotient(q / m, m, control);
}

long double TAttendanceMath::RoundByNormalItem(long double minutes) const
{
    const TRULE &rule = Rules[ItemNormal];
    long double q = 0;
    switch (rule.Dname) {
    case 0: q = minutes; break;
    case 1: q = minutes / 60; break;
    case 2: q = minutes / Par.SafeDayLong(); break;
    default: return 0;
    }
    const long double m = SafeMinUnit(rule.Dcount);
    return RoundQuotient(q / m, m, rule.Scontrol);
}

long double TAttendanceMath::RoundLeaveTime(const TUnitRule &leaveClass, int kind, long double x) const
{
    const long double day = Par.SafeDayLong();
    const int u = leaveClass.Units;
    long double q = 0;
    if (u < 0 || u > 2)
        return 0;
    if (kind == 0)
        q = u == 0 ? x : u == 1 ? x / 60 : x / day;
    else if (kind == 2)
        q = u == 0 ? R4(x * day) : u == 1 ? R4(x * day) / 60 : R4(x);
    else
        return 0;
    const long double m = SafeMinUnit(leaveClass.MinUnit);
    return RoundQuotient(q / m, m, leaveClass.SRControl);
}

std::array<long double, 3> TAttendanceMath::SplitOvertimeLevels(long double x, int dayKind) const
{
    double a = 0, b = 0, c = 0;
    switch (dayKind) {
    case 1:
        a = Par.gw_leave1;
        b = Par.gw_leave2;
        c = Par.gw_leave3;
        break;
    case 2:
        a = Par.gr_leave1;
        b = Par.gr_leave2;
        c = Par.gr_leave3;
        break;
    case 3:
        a = Par.gh_leave1;
        b = Par.gh_leave2;
        c = Par.gh_leave3;
        break;
    default: break;
    }
    // The bounds are cumulative limits; a bound below an earlier one leaves its level empty instead
    // of taking hours back from the earlier levels.
    const long double l1 = (x < 0 || a == 0) ? 0 : std::min<long double>(x, a);
    const long double l2 = (x < 0 || b == 0) ? 0 : std::max<long double>(0, std::min<long double>(x, b) - l1);
    const long double l3 = (l2 > x || c == 0) ? 0 : std::max<long double>(0, std::min<long double>(x, c) - l1 - l2);
    long double factor = 1;
    switch (Rules[ItemOvertime].Dname) {
    case 0: factor = 60; break;
    case 2: factor = 60.0L / Par.SafeDayLong(); break;
    default: break;
    }
    return {l1 * factor, l2 * factor, l3 * factor};
}

long double TAttendanceMath::ItemAmount(int item, long double minutes, long double workdays) const
{
    const TRULE &rule = Rules[item];
    if (rule.Times)
        return 1;
    // Workdays are taken from the caller rather than derived from the minutes, so a slot worth one
    // workday counts as one whatever its length.
    switch (rule.Dname) {
    case 0:
    case 1: return ConvertByStatItem(0, item, minutes);
    case 2: return ConvertByStatItem(2, item, workdays);
    default: return 0;
    }
}

long double TAttendanceMath::DurationAmount(int item, long double days) const
{
    return Rules[item].Times ? 1 : ConvertByStatItem(1, item, days);
}

long double TAttendanceMath::OvertimeItemHours(long double x) const
{
    switch (Rules[ItemOvertime].Dname) {
    case 0: return x / 60;
    case 1: return x;
    case 2: return x * Par.SafeDayLong() / 60;
    default: return 0;
    }
}

QString FormatLongTime(long double days)
{
    const long double n = std::truncl(days);
    const QString t = DurationText(days);
    if (n == 0)
        return t;
    // For 1.5 days n is 1 and the text's leading 12 becomes 36; the minutes and seconds are kept
    // from the text.
    return QString::number(t.left(2).toInt() + 24 * static_cast<long long>(n)) + t.mid(2, 6);
}

bool THolidayCalendar::IsHoliday(int day) const
{
    for (const THoliday &h : Holidays)
        if (h.BDate <= day && day < h.BDate + h.Days)
            return true;
    return false;
}

int THolidayCalendar::DayKindOf(int day, int restDays) const
{
    // A holiday outranks a rest day. Otherwise the weekday's bit decides: with restDays 96, bits 5
    // and 6, Saturday and Sunday are rest days.
    if (IsHoliday(day))
        return 2;
    // Monday is bit 0, Sunday bit 6.
    const int bit = DateOfDayNumber(day).dayOfWeek() - 1;
    return (restDays >> bit) & 1 ? 1 : 0;
}
