#pragma once
#include "attendance/statisticsrun.h"

#include <QDate>
#include <QVector>
#include <functional>
#include <optional>

class TDM;

// The attendance figures of the overview page and the two tables that keep them, one row per day for
// ever: d_day (employees late, leaving early, on leave, working overtime) and d_month (employees who
// checked in).
struct DashboardDayFigures
{
    int late = 0;
    int early = 0;
    int leave = 0;
    int overtime = 0;
    bool operator==(const DashboardDayFigures &) const = default;
};

// Employees of a run's daily detail with more than a hundredth of late, early, leave and overtime.
DashboardDayFigures CountDayFigures(const std::vector<TDayListRow> &dayList);

// The figures of one day as the calculation gives them, with that day as the run's own period, so
// the shifts, the check-ins (from 14:00 the day before to 12:00 the day after) and the daily detail
// all describe that day. `progress` is asked before each employee (false stops); a stopped run still
// counts the employees done so far. nullopt when there is no employee.
struct DayFiguresRun
{
    std::optional<DashboardDayFigures> figures;
    bool stopped = false;
};
DayFiguresRun ComputeDayFigures(TDM &dm, QDate day, const TStatisticsRun::Progress &progress = {});

// d_day: the row of a day written (inserted when missing); read back, nullopt without a row.
bool StoreDayFigures(TDM &dm, QDate day, const DashboardDayFigures &figures);
std::optional<DashboardDayFigures> ReadDayFigures(TDM &dm, QDate day);

// d_month: every day from the first of today's month to today recounted from the check-ins.
bool UpdateDashboardMonth(TDM &dm, QDate today);
// The counts of the first of today's month to today, one per day (0 without a row).
QVector<int> ReadMonthFigures(TDM &dm, QDate today);
