#pragma once
#include "attendance/rules.h"

#include <QString>
#include <array>
#include <vector>

// Numbers of the calculation: unit conversion and rounding by a statistics item, a leave class or a
// work code, the overtime levels and the day kinds. Amounts are kept in long double so that the
// rounding of quotients such as 1.5 + 0.00001 comes out as the rules describe.

// Unit and rounding of a leave class or a work code.
struct TUnitRule
{
    int Units = 0;     // 0 minutes, 1 hours, 2 workdays
    int SRControl = 0; // 0 down, 1 up, 2 nearest
    long double MinUnit = 1;
};

// Round to the nearest whole number, halves to the even neighbour.
long double RoundHalfEven(long double v);
// A value kept to 4 decimals.
long double R4(long double v);
// A quotient v of minimum units m rounded with control c: down, up or nearest.
long double RoundQuotient(long double v, long double m, int c);
// A minimum unit read from the settings; 0 would divide by zero and stands for 1.
long double SafeMinUnit(long double m);

class TAttendanceMath
{
public:
    TAttendanceMath(const TBasePar &par, const std::array<TRULE, StatItemCount> &rules) : Par(par), Rules(rules) {}

    // Input kind: 0 minutes, 1 days (a difference of two date-times), 2 workdays.
    long double ConvertByStatItem(int kind, int item, long double value) const;
    long double RoundToUnit(int unit, int control, long double minUnit, long double minutes) const;
    long double RoundByNormalItem(long double minutes) const;
    // Input kind 0 minutes or 2 workdays, in the class's own unit and rounding.
    long double RoundLeaveTime(const TUnitRule &leaveClass, int kind, long double value) const;
    // Hours split into the three overtime levels of a day kind (1 work day, 2 rest day, 3 holiday),
    // in the Overtime item's unit.
    std::array<long double, 3> SplitOvertimeLevels(long double hours, int dayKind) const;

    // The amount of an item for m minutes and w workdays: 1 when it counts times.
    long double ItemAmount(int item, long double minutes, long double workdays) const;
    // The amount of an item for a duration in days: 1 when it counts times.
    long double DurationAmount(int item, long double days) const;
    // Overtime in the Overtime item's unit turned into hours.
    long double OvertimeItemHours(long double amount) const;

    const TBasePar &Par;
    const std::array<TRULE, StatItemCount> &Rules;
};

// A duration with whole days folded into the hours: 1.5 days is "36:00:00".
QString FormatLongTime(long double days);

// The holidays: each covers BDate and the Days − 1 days after it. Every holiday that overlaps a day
// counts, whichever began last.
struct THoliday
{
    int BDate = 0; // day number
    int Days = 0;
};

class THolidayCalendar
{
public:
    THolidayCalendar() = default;
    explicit THolidayCalendar(std::vector<THoliday> holidays) : Holidays(std::move(holidays)) {}
    bool IsHoliday(int day) const;
    // 0 work day, 1 rest day (its weekday bit in RestDays: bit 0 Monday .. bit 6 Sunday), 2 holiday.
    int DayKindOf(int day, int restDays) const;

    std::vector<THoliday> Holidays;
};
