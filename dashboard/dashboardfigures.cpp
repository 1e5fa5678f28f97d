/*
 * Works out attendance figures per day and keeps them in two tables, d_day and d_month.
 * ComputeDayFigures only calculates, by running the statistics over a single day; its result
 * reaches d_day when a caller hands it to StoreDayFigures. UpdateDashboardMonth counts and writes
 * in one go, so ReadMonthFigures returns what its last run left. Writers and readers both build
 * udate through Midnight, which lets a day's row be found by equality.
 */
#include "dashboard/dashboardfigures.h"

#include "attendance/timetext.h"
#include "core/db/datamodule.h"
#include "core/db/dbvalues.h"

namespace {

QDateTime Midnight(QDate day)
{
    return QDateTime(day, QTime(0, 0));
}

// Finds the day's row by updating it, and inserts it when the update found none.
bool UpsertDayRow(TDM &dm, const QString &update, const QString &insert, const QVariantMap &values)
{
    TQuery q(&dm);
    // Both statements bind the same map, so they have to use the same parameter names.
    const auto run = [&](const QString &sql) {
        q.setSql(sql);
        for (auto it = values.begin(); it != values.end(); ++it)
            q.setParam(it.key(), it.value());
        return q.execSql();
    };
    // A failed update ends here, so an error is not mistaken for a missing row and followed by an
    // insert.
    if (!run(update))
        return false;
    return q.rowsAffected() > 0 || run(insert);
}

} // namespace

DashboardDayFigures CountDayFigures(const std::vector<TDayListRow> &dayList)
{
    constexpr double Threshold = 0.01;
    DashboardDayFigures figures;
    for (const TDayListRow &row : dayList) {
        // Each comparison adds 0 or 1, so a row counts once per column it exceeds: late 5 and
        // overtime 30 raise both totals, while exactly 0.01 raises neither. Rows are counted, not
        // distinct employees, which is why the run covers one day.
        figures.late += row.fLateTime > Threshold;
        figures.early += row.fEarlyTime > Threshold;
        figures.leave += row.QJTime > Threshold;
        figures.overtime += row.fOverTime > Threshold;
    }
    return figures;
}

DayFiguresRun ComputeDayFigures(TDM &dm, QDate day, const TStatisticsRun::Progress &progress)
{
    // The run's own tables: the statistics tab keeps what it shows, and the dashboard's figures never
    // replace the summary the statistics command stored in the MemStat table.
    TAttendanceTables tables;
    TStatisticsRun run(dm.database(), dm.kind(), tables);
    run.SetWriteMemStatTable(false);
    TEmployeeSelection everyone;
    everyone.everyone = true;
    const int dayNumber = DayNumber(day);
    const TStatisticsRun::Outcome outcome = run.Run(dayNumber, dayNumber, everyone, progress);
    DayFiguresRun result;
    // Other outcomes leave figures empty and stopped false.
    if (outcome != TStatisticsRun::Outcome::Finished && outcome != TStatisticsRun::Outcome::Stopped)
        return result;
    // Figures of a stopped run are partial; check this flag before storing them as the day's
    // result.
    result.stopped = outcome == TStatisticsRun::Outcome::Stopped;
    result.figures = CountDayFigures(tables.MemDayList2);
    return result;
}

bool StoreDayFigures(TDM &dm, QDate day, const DashboardDayFigures &figures)
{
    return UpsertDayRow(
        dm, QStringLiteral("update d_day set item1=:item1, item2=:item2, item3=:item3, item4=:item4 where udate=:udate"),
        QStringLiteral("insert into d_day (udate, item1, item2, item3, item4) values (:udate, :item1, :item2, :item3, :item4)"),
        {{QStringLiteral("udate"), Midnight(day)},
         {QStringLiteral("item1"), figures.late},
         {QStringLiteral("item2"), figures.early},
         {QStringLiteral("item3"), figures.leave},
         {QStringLiteral("item4"), figures.overtime}});
}

std::optional<DashboardDayFigures> ReadDayFigures(TDM &dm, QDate day)
{
    TQuery q(&dm);
    q.setSql(QStringLiteral("select * from d_day where udate=:udate"));
    q.setParam(QStringLiteral("udate"), Midnight(day));
    if (!q.open() || q.isEmpty())
        return std::nullopt;
    // Filled by position, so the order must match the struct's fields and the item numbers
    // StoreDayFigures writes.
    return DashboardDayFigures{
        q.fieldByName(QStringLiteral("item1")).asInteger(), q.fieldByName(QStringLiteral("item2")).asInteger(),
        q.fieldByName(QStringLiteral("item3")).asInteger(), q.fieldByName(QStringLiteral("item4")).asInteger()};
}

bool UpdateDashboardMonth(TDM &dm, QDate today)
{
    TQuery count(&dm);
    // The range excludes the next midnight, so a check-in at 00:00 belongs to one day only;
    // distinct counts an employee with four check-ins once.
    count.setSql(QStringLiteral(
        "select count(*) from (select distinct userid from checkinout where checktime>=:rq1 and checktime<:rq2) t"));
    for (QDate day(today.year(), today.month(), 1); day <= today; day = day.addDays(1)) {
        count.setParam(QStringLiteral("rq1"), Midnight(day));
        count.setParam(QStringLiteral("rq2"), Midnight(day.addDays(1)));
        // On a failure here the earlier days of the month have already been written.
        if (!count.open())
            return false;
        const int employees = count.field(0).asInteger();
        if (!UpsertDayRow(dm, QStringLiteral("update d_month set item=:item where udate=:udate"),
                          QStringLiteral("insert into d_month (udate, item) values (:udate, :item)"),
                          {{QStringLiteral("udate"), Midnight(day)}, {QStringLiteral("item"), employees}}))
            return false;
    }
    return true;
}

QVector<int> ReadMonthFigures(TDM &dm, QDate today)
{
    const QDate first(today.year(), today.month(), 1);
    // Slot 0 is the 1st: on the 17th there are 17 slots and that day's count goes to index 16. A
    // failed query returns them all as zero.
    QVector<int> counts(today.day(), 0);
    TQuery q(&dm);
    q.setSql(QStringLiteral("select * from d_month where udate>=:udate1 and udate<=:udate2"));
    q.setParam(QStringLiteral("udate1"), Midnight(first));
    q.setParam(QStringLiteral("udate2"), Midnight(today));
    if (!q.open())
        return counts;
    for (q.first(); !q.eof(); q.next()) {
        // The range check below keeps the index inside the vector.
        const QDate day = DbDateTime(q.fieldByName(QStringLiteral("udate")).value()).date();
        if (day.isValid() && day >= first && day <= today)
            counts[day.day() - 1] = q.fieldByName(QStringLiteral("item")).asInteger();
    }
    return counts;
}
