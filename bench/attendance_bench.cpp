// A month's statistics run, and the copy of its results into the data module's tables, against the
// time the database's own client library takes to read the same inputs: the same statements through the
// sqlite3 C API on a SQLite file, or through libpq on PostgreSQL, in the same run. Each measure is taken
// several times; min and median are printed.
//
//   attendance_bench [connection string] [employees] [days] [rounds]
//
// Without a connection string a SQLite file in a temporary folder is used. The database must be empty
// or one this program filled before (its tables are emptied first). Each round runs in a process of its
// own, so that the first run in a process is measured and one round's memory does not hide another's:
// the client read, the first run with its copy, then a later run with its copy, each with its peak
// memory (VmHWM, set back before each run).
#include "attendance/publish.h"
#include "attendance/statisticsrun.h"
#include "attendance/store.h"
#include "bench/benchstats.h"
#include "bench/pgconninfo.h"
#include "core/db/datamodule.h"
#include "core/db/dbkind.h"
#include "core/db/upgrade.h"
#include "platform/appdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

bool Fill(QSqlDatabase db, int employees, int firstDay, int days)
{
    QSqlQuery q(db);
    for (const char *table :
         {"Checkinout", "Userinfo", "Usershift", "Schedule", "SchTime", "TimeTable", "UserLeave", "Holiday", "Dept"})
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
    TBatchInsert checks(db, "Checkinout", {"Userid", "CheckTime", "CheckType", "Sensorid", "WorkType", "AttFlag", "Checked"},
                        200);
    QRandomGenerator random(42);
    const int clocks[4][2] = {{7 * 60 + 45, 30}, {12 * 60, 10}, {12 * 60 + 50, 15}, {17 * 60, 40}};
    for (int e = 1; e <= employees; ++e) {
        const QString id = QString::number(1000 + e);
        if (!users.Add({id, QStringLiteral("Employee %1").arg(e), 1, 1, 1, 1, 1})
            || !shifts.Add({id, 1, DayText(firstDay - 40), DayText(firstDay + 400)}))
            return false;
        if (e % 10 == 0)
            leaves.Add({id, DayText(firstDay + 3) + " 08:00:00", DayText(firstDay + 3) + " 12:00:00", 0, "visit"});
        for (int d = 0; d < days; ++d) {
            for (int c = 0; c < 4; ++c) {
                const int minute = clocks[c][0] + int(random.bounded(clocks[c][1]));
                const QString time = DayText(firstDay + d)
                                     + QStringLiteral(" %1:%2:%3")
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

// The rows of the inputs as the client library hands them over: every column of every row copied out
// as the library's own text (or number, for SQLite's integer columns).
struct RawRows
{
    size_t rows = 0;
    size_t bytes = 0;
};

QByteArray ParamText(const QVariant &v)
{
    return v.toString().toUtf8();
}

bool ReadWithSqlite(const QString &file, const std::vector<TInputQuery> &queries, RawRows &out)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = true;
    std::vector<std::string> row;
    for (const TInputQuery &q : queries) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql = q.sql.toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            ok = false;
            break;
        }
        for (int i = 0; i < q.values.size(); ++i) {
            const QVariant &v = q.values[i];
            if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
            else {
                const QByteArray text = ParamText(v);
                sqlite3_bind_text(stmt, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        const int columns = sqlite3_column_count(stmt);
        row.resize(size_t(columns));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
                    out.bytes += size_t(sqlite3_column_int64(stmt, c) & 1);
                    continue;
                }
                const unsigned char *text = sqlite3_column_text(stmt, c);
                row[size_t(c)].assign(text ? reinterpret_cast<const char *>(text) : "", size_t(sqlite3_column_bytes(stmt, c)));
                out.bytes += row[size_t(c)].size();
            }
            ++out.rows;
        }
        ok = ok && rc == SQLITE_DONE;
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return ok;
}

// libpq numbers its parameters: "?" becomes $1, $2, ...
QByteArray NumberedParameters(const QString &sql)
{
    QString out;
    int n = 0;
    bool quoted = false;
    for (const QChar c : sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('?') && !quoted)
            out += QLatin1Char('$') + QString::number(++n);
        else
            out += c;
    }
    return out.toUtf8();
}

bool ReadWithLibpq(const QString &connection, const std::vector<TInputQuery> &queries, RawRows &out)
{
    PGconn *conn = PQconnectdb(PgConninfo(connection).constData());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(conn));
        PQfinish(conn);
        return false;
    }
    bool ok = true;
    std::string cell;
    for (const TInputQuery &q : queries) {
        std::vector<QByteArray> texts;
        std::vector<const char *> params;
        for (const QVariant &v : q.values)
            texts.push_back(ParamText(v));
        for (const QByteArray &t : texts)
            params.push_back(t.constData());
        PGresult *res = PQexecParams(conn, NumberedParameters(q.sql).constData(), int(params.size()), nullptr, params.data(),
                                     nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "libpq: %s", PQerrorMessage(conn));
            ok = false;
        } else {
            const int rows = PQntuples(res), columns = PQnfields(res);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) {
                    cell.assign(PQgetvalue(res, r, c), size_t(PQgetlength(res, r, c)));
                    out.bytes += cell.size();
                }
            out.rows += size_t(rows);
        }
        PQclear(res);
    }
    PQfinish(conn);
    return ok;
}

// CPU time of this process, in ms: on a busy machine it says what the work costs apart from waiting for a core.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Sets the peak back to what the process holds now, so that the next peak is the next step's own.
void ResetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

struct Series
{
    std::vector<double> values;
    double min() const { return *std::min_element(values.begin(), values.end()); }
    double median() const
    {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    }
};

void Print(const char *what, const Series &s, const char *unit)
{
    std::printf("%-52s min %8.2f  median %8.2f %s\n", what, s.min(), s.median(), unit);
}

// The figures of one round, measured in a process of its own: the client library's read, then the
// first statistics run of that process with its copy, then a later one (the statistics tab keeps its
// tables and its run from one command to the next), each with the process's peak memory during it.
struct Round
{
    double clientMs = 0, clientCpu = 0, loadMs = 0;
    double firstRunMs = 0, firstCopyMs = 0, runMs = 0, copyMs = 0, runCopyCpu = 0;
    long baseKb = 0, firstPeakKb = 0, laterPeakKb = 0;
    size_t records = 0, slotRows = 0, rawRows = 0;
};

constexpr int RoundFields = 14;

int MeasureRound(const QString &connection, int days)
{
    TDM module;
    DM = &module;
    QString error;
    if (!module.openConnection(connection, &error)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
        return 1;
    }
    QSqlDatabase db = module.database();
    const int first = DayNumber(QDate(2024, 3, 1));
    const int last = first + days - 1;
    LoadAttendanceParameters(db);
    const TEmployeeSelection selection = TEmployeeSelection::FromDeptText("1");
    const std::vector<TInputQuery> inputs = RunInputQueries(module.kind(), selection, first, last);
    const bool server = module.kind() == DbKind::PostgreSQL;
    Round r;

    QElapsedTimer timer;
    RawRows raw;
    timer.start();
    double cpu = CpuMs();
    const bool read = server ? ReadWithLibpq(connection, inputs, raw) : ReadWithSqlite(SqliteFilePath(connection), inputs, raw);
    r.clientMs = double(timer.nsecsElapsed()) / 1e6;
    r.clientCpu = CpuMs() - cpu;
    if (!read) {
        std::fprintf(stderr, "the %s read failed\n", server ? "libpq" : "sqlite3 C API");
        return 1;
    }
    r.rawRows = raw.rows;
    {
        // Our own read of the same inputs, for the record; let go before the runs.
        timer.restart();
        const std::vector<TEmployee> list = LoadEmployees(db, module.kind(), selection);
        const std::vector<TEmployeeData> data = LoadEmployeeData(db, module.kind(), list, selection, first, last);
        r.loadMs = double(timer.nsecsElapsed()) / 1e6;
        for (const TEmployeeData &d : data)
            r.records += d.Records.size();
    }

    // The reads above are the benchmark's, not the run's: the memory they freed goes back to the system,
    // so that the run's peak is not that of the reads' left-over heap (libpq and Qt hold whole results).
    malloc_trim(0);
    TAttendanceTables tables;
    TStatisticsRun run(db, module.kind(), tables);
    r.baseKb = MemoryKb("VmRSS:");
    for (int pass = 0; pass < 2; ++pass) {
        ResetPeakMemory();
        timer.restart();
        cpu = CpuMs();
        if (run.Run(first, last, selection) != TStatisticsRun::Outcome::Finished) {
            std::fprintf(stderr, "the run did not finish\n");
            return 1;
        }
        const double runMs = double(timer.nsecsElapsed()) / 1e6;
        // What the run adds when it hands its results to the data module's tables for the views.
        timer.restart();
        PublishResults(tables, module);
        const double copyMs = double(timer.nsecsElapsed()) / 1e6;
        (pass == 0 ? r.firstRunMs : r.runMs) = runMs;
        (pass == 0 ? r.firstCopyMs : r.copyMs) = copyMs;
        (pass == 0 ? r.firstPeakKb : r.laterPeakKb) = MemoryKb("VmHWM:");
        if (pass == 1)
            r.runCopyCpu = CpuMs() - cpu;
    }
    r.slotRows = tables.MemUClass.size();
    std::printf("%.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %ld %ld %ld %zu %zu %zu\n", r.clientMs, r.clientCpu, r.loadMs,
                r.firstRunMs, r.firstCopyMs, r.runMs, r.copyMs, r.runCopyCpu, r.baseKb, r.firstPeakKb, r.laterPeakKb, r.records,
                r.slotRows, r.rawRows);
    DM = nullptr;
    return 0;
}

bool RunRound(const QString &connection, int days, Round &r)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STLX_BENCH_CONNECTION"), connection); // not on a command line: it may hold a password
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--round"), QString::number(days)});
    if (!child.waitForFinished(900000) || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished(5000);
        return false;
    }
    const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
    if (f.size() != RoundFields)
        return false;
    r = {f[0].toDouble(),
         f[1].toDouble(),
         f[2].toDouble(),
         f[3].toDouble(),
         f[4].toDouble(),
         f[5].toDouble(),
         f[6].toDouble(),
         f[7].toDouble(),
         f[8].toLong(),
         f[9].toLong(),
         f[10].toLong(),
         size_t(f[11].toULongLong()),
         size_t(f[12].toULongLong()),
         size_t(f[13].toULongLong())};
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    SetAppDir(folder.path());
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1] == QLatin1String("--round"))
        return MeasureRound(qEnvironmentVariable("STLX_BENCH_CONNECTION"), args[2].toInt());
    const QString connection = args.size() > 1 && !args[1].isEmpty()
                                   ? args[1]
                                   : QStringLiteral("Provider=SQLite;Data Source=%1/bench.db").arg(folder.path());
    const int employees = args.size() > 2 ? args[2].toInt() : 1000;
    const int days = args.size() > 3 ? args[3].toInt() : 31;
    const int rounds = std::max(1, args.size() > 4 ? args[4].toInt() : 5);

    bool server = false;
    {
        TDM module;
        DM = &module;
        QString error;
        if (!module.openConnection(connection, &error) || !UpgradeDatabase({}, &error)) {
            std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
            return 1;
        }
        server = module.kind() == DbKind::PostgreSQL;
        if (!Fill(module.database(), employees, DayNumber(QDate(2024, 3, 1)), days))
            return 1;
        module.closeConnection();
        DM = nullptr;
    }
    const char *library = server ? "libpq" : "sqlite3 C API";

    Series clientRead, qtRead, firstRun, firstRunOnly, firstCopy, runTime, copyTime, runRatio, totalRatio, firstRatio,
        firstToLater, cpuRatio, peak, firstPeak, growth;
    Round r;
    for (int round = 0; round < rounds; ++round) {
        if (!RunRound(connection, days, r)) {
            std::fprintf(stderr, "round %d failed\n", round + 1);
            return 1;
        }
        const double later = r.runMs + r.copyMs, first = r.firstRunMs + r.firstCopyMs;
        clientRead.values.push_back(r.clientMs);
        qtRead.values.push_back(r.loadMs);
        firstRun.values.push_back(first);
        firstRunOnly.values.push_back(r.firstRunMs);
        firstCopy.values.push_back(r.firstCopyMs);
        runTime.values.push_back(r.runMs);
        copyTime.values.push_back(r.copyMs);
        runRatio.values.push_back(r.runMs / r.clientMs);
        totalRatio.values.push_back(later / r.clientMs);
        firstRatio.values.push_back(first / r.clientMs);
        firstToLater.values.push_back(first / later);
        cpuRatio.values.push_back(r.runCopyCpu / r.clientCpu);
        firstPeak.values.push_back(double(r.firstPeakKb) / 1024);
        peak.values.push_back(double(std::max(r.firstPeakKb, r.laterPeakKb)) / 1024);
        growth.values.push_back(double(std::max(r.firstPeakKb, r.laterPeakKb) - r.baseKb) / 1024);
        std::printf("round %d: %s read %.1f ms, our read %.1f ms, first run + copy %.1f ms, run %.1f ms, copy %.1f ms, "
                    "(run + copy) / %s read %.2f, peak %ld MB\n",
                    round + 1, library, r.clientMs, r.loadMs, first, r.runMs, r.copyMs, library, later / r.clientMs,
                    std::max(r.firstPeakKb, r.laterPeakKb) / 1024);
    }
    std::printf("%s: %d employees, %d days, %zu check-ins, %zu slots, %zu input rows, %d rounds, each in a process of its own\n",
                server ? "PostgreSQL" : "SQLite", employees, days, r.records, r.slotRows, r.rawRows, rounds);
    Print(server ? "read of the inputs through libpq" : "read of the inputs through the sqlite3 C API", clientRead, "ms");
    Print("read of the inputs through Qt SQL (ours)", qtRead, "ms");
    Print("first run + copy in the process", firstRun, "ms");
    Print("  of which the first run", firstRunOnly, "ms");
    Print("  of which the first copy", firstCopy, "ms");
    Print("statistics run (a later one)", runTime, "ms");
    Print("copy into the data module", copyTime, "ms");
    Print("ratio run / client read", runRatio, "");
    Print("ratio (run + copy) / client read", totalRatio, "");
    Print("ratio first (run + copy) / client read", firstRatio, "");
    Print("ratio first (run + copy) / a later one", firstToLater, "");
    // With libpq the server's work is in another process: there the CPU ratio says little.
    Print("ratio of CPU time, (run + copy) / client read", cpuRatio, "");
    Print("peak memory of the process, first run + copy", firstPeak, "MB");
    Print("peak memory of the process, any run + copy", peak, "MB");
    Print("peak memory above the process before the runs", growth, "MB");
    return 0;
}
