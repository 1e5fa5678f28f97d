// A month's statistics run against the time it takes only to read the check-ins and assignments it
// works on, on a database filled with generated employees.
//
//   attendance_bench [connection string] [employees] [days]
//
// Without a connection string a SQLite file in a temporary folder is used. The database must be empty
// or one this program filled before (its tables are emptied first).
#include "attendance/publish.h"
#include "attendance/statisticsrun.h"
#include "attendance/store.h"
#include "core/db/datamodule.h"
#include "core/db/upgrade.h"
#include "platform/appdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool Fill(QSqlDatabase db, int employees, int firstDay, int days)
{
    QSqlQuery q(db);
    for (const char *table : {"Checkinout", "Userinfo", "Usershift", "Schedule", "SchTime", "TimeTable", "UserLeave", "Holiday", "Dept"})
        q.exec(QStringLiteral("delete from %1").arg(table));
    db.transaction();
    q.exec("insert into Dept (Deptid, DeptName, SupDeptid) values (1, 'Works', 0)");
    q.exec("insert into TimeTable (Timeid, Timename, Intime, Outtime, BIntime, EIntime, BOuttime, EOuttime, Latetime, "
           "Leavetime, Workdays, Longtime, MustIn, MustOut, IsFreeTime, IsOverTime) values "
           "(1, 'AM', '08:00', '12:00', '07:00', '09:00', '11:30', '12:30', 5, 5, 0.5, 240, 1, 1, 0, 0),"
           "(2, 'PM', '13:00', '17:00', '12:30', '13:30', '16:30', '19:00', 5, 5, 0.5, 240, 1, 1, 0, 0)");
    q.exec("insert into Schedule (Schid, Schname, Cycles, Units) values (1, 'Week', 1, 1)");
    for (int weekday = 1; weekday <= 5; ++weekday)
        for (int slot = 1; slot <= 2; ++slot)
            q.exec(QStringLiteral("insert into SchTime (Schid, BeginDay, Timeid) values (1, %1, %2)").arg(weekday).arg(slot));
    TBatchInsert users(db, "Userinfo", {"Userid", "Name", "Deptid", "IsAtt", "Isrest", "Isovertime", "ClassFlag"});
    TBatchInsert shifts(db, "Usershift", {"userid", "Schid", "BeginDate", "EndDate"});
    TBatchInsert leaves(db, "UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"});
    TBatchInsert checks(db, "Checkinout", {"Userid", "CheckTime", "CheckType", "Sensorid", "WorkType", "AttFlag", "Checked"}, 200);
    QRandomGenerator random(42);
    const int clocks[4][2] = {{7 * 60 + 45, 30}, {12 * 60, 10}, {12 * 60 + 50, 15}, {17 * 60, 40}};
    for (int e = 1; e <= employees; ++e) {
        const QString id = QString::number(1000 + e);
        if (!users.Add({id, QStringLiteral("Employee %1").arg(e), 1, 1, 1, 1, 1}) ||
            !shifts.Add({id, 1, DayText(firstDay - 40), DayText(firstDay + 400)}))
            return false;
        if (e % 10 == 0)
            leaves.Add({id, DayText(firstDay + 3) + " 08:00:00", DayText(firstDay + 3) + " 12:00:00", 0, "visit"});
        for (int d = 0; d < days; ++d) {
            for (int c = 0; c < 4; ++c) {
                const int minute = clocks[c][0] + int(random.bounded(clocks[c][1]));
                const QString time = DayText(firstDay + d) + QStringLiteral(" %1:%2:%3")
                                                                .arg(minute / 60, 2, 10, QChar('0'))
                                                                .arg(minute % 60, 2, 10, QChar('0'))
                                                                .arg(int(random.bounded(60)), 2, 10, QChar('0'));
                if (!checks.Add({id, time, c % 2, 1, 0, 1, 0}))
                    return false;
            }
        }
    }
    const bool ok = users.Flush() && shifts.Flush() && leaves.Flush() && checks.Flush();
    if (!ok)
        std::fprintf(stderr, "fill failed: %s %s\n", qPrintable(checks.Error), qPrintable(users.Error));
    return ok && db.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    SetAppDir(folder.path());
    const QStringList args = app.arguments();
    const QString connection = args.size() > 1 && !args[1].isEmpty()
                                   ? args[1]
                                   : QStringLiteral("Provider=SQLite;Data Source=%1/bench.db").arg(folder.path());
    const int employees = args.size() > 2 ? args[2].toInt() : 1000;
    const int days = args.size() > 3 ? args[3].toInt() : 31;

    TDM module;
    DM = &module;
    QString error;
    if (!module.openConnection(connection, &error) || !UpgradeDatabase({}, &error)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
        return 1;
    }
    QSqlDatabase db = module.database();
    const int first = DayNumber(QDate(2024, 3, 1));
    if (!Fill(db, employees, first, days))
        return 1;
    LoadAttendanceParameters(db);
    const TEmployeeSelection selection = TEmployeeSelection::FromDeptText("1");

    QElapsedTimer timer;
    timer.start();
    const std::vector<TEmployee> list = LoadEmployees(db, module.kind(), selection);
    const std::vector<TEmployeeData> data = LoadEmployeeData(db, list, selection, first, first + days - 1);
    const qint64 readMs = timer.elapsed();
    size_t records = 0;
    for (const TEmployeeData &d : data)
        records += d.Records.size();

    TAttendanceTables tables;
    TStatisticsRun run(db, module.kind(), tables);
    timer.restart();
    const TStatisticsRun::Outcome outcome = run.Run(first, first + days - 1, selection);
    const qint64 runMs = timer.elapsed();
    if (outcome != TStatisticsRun::Outcome::Finished) {
        std::fprintf(stderr, "the run did not finish\n");
        return 1;
    }
    // What the run adds when it hands its results to the data module's tables for the views.
    timer.restart();
    PublishResults(tables, module);
    const qint64 publishMs = timer.elapsed();
    std::printf("%s: %d employees, %d days, %zu check-ins, %zu slots\n",
                module.kind() == DbKind::PostgreSQL ? "PostgreSQL" : "SQLite", employees, days, records,
                tables.MemUClass.size());
    std::printf("read check-ins and assignments: %lld ms\n", static_cast<long long>(readMs));
    std::printf("statistics run:                 %lld ms\n", static_cast<long long>(runMs));
    std::printf("ratio run / read:               %.2f\n", readMs > 0 ? double(runMs) / double(readMs) : 0.0);
    std::printf("copy into the data module:      %lld ms\n", static_cast<long long>(publishMs));
    std::printf("ratio (run + copy) / read:      %.2f\n", readMs > 0 ? double(runMs + publishMs) / double(readMs) : 0.0);
    DM = nullptr;
    return 0;
}
