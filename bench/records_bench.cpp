// The records tab and the record files over 100,000 check-ins, against what the database's own client
// library takes for the same rows in the same run:
//   - listing (the record query loaded for the grid) against the same statement read row by row
//     through the sqlite3 C API or libpq;
//   - the text and CSV exports against stdio writing the same bytes from rows held in memory, and the
//     workbook exports against libxlsxwriter writing the same cells from rows held in memory (the rows
//     are taken from the text export's own file before the runs);
//   - the exchange file with its marking against the raw read;
//   - the import of the exchange file (every line checked, every check-in through the one store with
//     its duplicate check) against the same rows inserted, with the same duplicate check, in one
//     transaction through the C API (a select and an insert per row) or libpq (one COPY and one insert,
//     pgcopylimit.h).
// Every figure is min and median of the runs. Run by hand:
//   records_bench [rows] [runs] ["Provider=PostgreSQL;Data Source=host:port;Initial Catalog=...;User ID=...;Password=..."]
// Without a connection string only SQLite is measured.
//   records_bench import [rows] [runs] [connection string]
// measures only the exchange file and its import.
//   records_bench one-day [rows] [runs] [connection string]
// measures instead the records tab's query for one day over rows check-ins spread over a year (500
// employees, a check-in a minute), with the index on the check-in time and without it. The PostgreSQL database must be one this program
// may empty (every table it fills is emptied first).
//   records_bench exports [rows] [runs] [connection string]
// measures only the listing and the exports (the exchange file and its import left out), for the
// larger sizes.
#include "bench/benchoperator.h"
#include "bench/benchstats.h"
#include "bench/lxwlimit.h"
#include "bench/pgconninfo.h"
#include "bench/pgcopylimit.h"
#include "attendance/records/recordexchange.h"
#include "attendance/records/recordstab.h"
#include "core/db/datamodule.h"
#include "core/db/dbkind.h"
#include "core/db/query.h"
#include "core/db/upgrade.h"
#include "core/operatorrights.h"
#include "devicecomm/terminaltime.h"
#include "platform/appdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace {

constexpr int Employees = 500;
constexpr std::uint32_t FirstSecond = 762480000; // 2024-03-01 00:00:00 on the terminals' clock

// Ours and the client library's runs taken in turns, so that a busy machine weighs on both alike.
std::pair<Stats, Stats> MeasureInTurns(int runs, const std::function<void()> &prepare, const std::function<bool()> &ours,
                                       const std::function<bool()> &raw)
{
    std::vector<double> oursSeconds, rawSeconds;
    for (int r = 0; r < runs; ++r) {
        for (int side = 0; side < 2; ++side) {
            if (prepare)
                prepare();
            QElapsedTimer clock;
            clock.start();
            if (!(side == 0 ? raw() : ours())) {
                std::fprintf(stderr, "a run failed\n");
                return {};
            }
            (side == 0 ? rawSeconds : oursSeconds).push_back(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        }
    }
    return {Of(oursSeconds), Of(rawSeconds)};
}

bool Exec(const QString &sql)
{
    QSqlQuery q(DM->database());
    if (q.exec(sql))
        return true;
    std::fprintf(stderr, "%s\n", qPrintable(sql));
    return false;
}

// 500 employees in five departments, three terminals, and rows check-ins, one every step seconds.
bool Fill(int rows, std::uint32_t step)
{
    for (const char *table : {"Checkinout", "Userinfo", "Dept", "FingerClient", "Status", "OPLog"})
        if (!Exec(QStringLiteral("delete from %1").arg(QLatin1String(table))))
            return false;
    QSqlDatabase db = DM->database();
    db.transaction();
    QSqlQuery q(db);
    for (int d = 1; d <= 5; ++d)
        Exec(QStringLiteral("insert into Dept(Deptid,DeptName,SupDeptid) values(%1,'Department %1',0)").arg(d));
    for (int t = 1; t <= 3; ++t)
        Exec(QStringLiteral("insert into FingerClient(Clientid,ClientNumber,ClientName,deviceflag) values(%1,%1,'Gate %1',0)")
                 .arg(t));
    Exec(QStringLiteral("insert into Status(Statusid,StatusChar,StatusText) values(0,'I','In')"));
    Exec(QStringLiteral("insert into Status(Statusid,StatusChar,StatusText) values(1,'O','Out')"));
    q.prepare(QStringLiteral("insert into Userinfo(Userid,UserCode,Name,Deptid) values(?,?,?,?)"));
    for (int e = 0; e < Employees; ++e) {
        q.bindValue(0, QString::number(1000 + e));
        q.bindValue(1, QStringLiteral("E%1").arg(1000 + e));
        q.bindValue(2, QStringLiteral("Employee %1").arg(e));
        q.bindValue(3, 1 + e % 5);
        if (!q.exec())
            return false;
    }
    q.prepare(QStringLiteral("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,Checked,Exported,"
                             "OpenDoorFlag,temperature,whynoopen,mask) values(?,?,?,?,0,?,0,0,1,36.5,0,1)"));
    for (int k = 0; k < rows; ++k) {
        q.bindValue(0, QString::number(1000 + k % Employees));
        q.bindValue(1, TerminalTimeText(FirstSecond + static_cast<std::uint32_t>(k) * step));
        q.bindValue(2, k % 2);
        q.bindValue(3, 1 + k % 3);
        q.bindValue(4, k % 100 == 0 ? 128 : 1);
        if (!q.exec())
            return false;
    }
    // Both sides plan the statements on the tables' statistics.
    return db.commit() && Exec(QStringLiteral("analyze"));
}

RecordQueryFilter Period()
{
    RecordQueryFilter f;
    f.from = QDate(2024, 3, 1);
    f.to = QDate(2024, 3, 31);
    f.recordKind = 0;
    f.deptIds = QStringLiteral("0,1,2,3,4,5");
    return f;
}

// ---- the client libraries on their own ----

// The record query's statement, read row by row with every value taken as text.
long RawReadSqlite(const QString &file, const RecordStatement &s)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_stmt *st = nullptr;
    long rows = -1;
    if (sqlite3_prepare_v2(db, s.sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        for (auto it = s.values.cbegin(); it != s.values.cend(); ++it) {
            const QByteArray v = it.value().toString().toUtf8();
            sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, (":" + it.key()).toUtf8().constData()), v.constData(),
                              static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        rows = 0;
        long bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                sqlite3_column_text(st, c);
                bytes += sqlite3_column_bytes(st, c);
            }
            ++rows;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

// Named placeholders as libpq numbers them.
QByteArray PgStatement(const RecordStatement &s, std::vector<QByteArray> &values)
{
    QString sql = s.sql;
    int n = 0;
    for (auto it = s.values.cbegin(); it != s.values.cend(); ++it) {
        sql.replace(QLatin1Char(':') + it.key(), QStringLiteral("$%1").arg(++n));
        values.push_back(it.value().toString().toUtf8());
    }
    return sql.toUtf8();
}

long RawReadPg(const QString &connection, const RecordStatement &s)
{
    PGconn *pg = PQconnectdb(PgConninfo(connection).constData());
    if (PQstatus(pg) != CONNECTION_OK) {
        PQfinish(pg);
        return -1;
    }
    std::vector<QByteArray> values;
    const QByteArray sql = PgStatement(s, values);
    std::vector<const char *> params;
    for (const QByteArray &v : values)
        params.push_back(v.constData());
    PGresult *res =
        PQexecParams(pg, sql.constData(), static_cast<int>(params.size()), nullptr, params.data(), nullptr, nullptr, 0);
    long rows = -1;
    if (PQresultStatus(res) == PGRES_TUPLES_OK) {
        rows = PQntuples(res);
        long bytes = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < PQnfields(res); ++c)
                bytes += PQgetlength(res, r, c) + (PQgetvalue(res, r, c) ? 0 : 1);
    }
    PQclear(res);
    PQfinish(pg);
    return rows;
}

struct ExchangeRow
{
    QByteArray user, time;
    int sensor, type, work, flags;
};

// The lines of the exchange file as rows, parsed the simple way.
std::vector<ExchangeRow> ReadExchangeRows(const QString &path)
{
    std::vector<ExchangeRow> rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> p = line.trimmed().split('\t');
        if (p.size() == 6)
            rows.push_back({p[0], p[1], p[2].toInt(), p[3].toInt(), p[4].toInt(), p[5].toInt()});
    }
    return rows;
}

const char *RawExists = "select Logid from Checkinout where Userid=$1 and CheckTime=$2";
const char *RawInsert = "insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,Exported,"
                        "Checked,mask) values($1,$2,$3,$4,$5,$6,0,0,0,2)";

bool RawInsertSqlite(const QString &file, const std::vector<ExchangeRow> &rows)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *exists = nullptr, *insert = nullptr;
    const QByteArray existsSql = QByteArray(RawExists).replace("$1", "?1").replace("$2", "?2");
    QByteArray insertSql(RawInsert);
    for (int i = 6; i >= 1; --i)
        insertSql.replace("$" + QByteArray::number(i), "?" + QByteArray::number(i));
    bool ok = sqlite3_exec(db, "begin", nullptr, nullptr, nullptr) == SQLITE_OK
              && sqlite3_prepare_v2(db, existsSql.constData(), -1, &exists, nullptr) == SQLITE_OK
              && sqlite3_prepare_v2(db, insertSql.constData(), -1, &insert, nullptr) == SQLITE_OK;
    for (size_t i = 0; ok && i < rows.size(); ++i) {
        const ExchangeRow &r = rows[i];
        sqlite3_bind_text(exists, 1, r.user.constData(), static_cast<int>(r.user.size()), SQLITE_STATIC);
        sqlite3_bind_text(exists, 2, r.time.constData(), static_cast<int>(r.time.size()), SQLITE_STATIC);
        const bool found = sqlite3_step(exists) == SQLITE_ROW;
        sqlite3_reset(exists);
        if (found)
            continue;
        sqlite3_bind_text(insert, 1, r.user.constData(), static_cast<int>(r.user.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, r.time.constData(), static_cast<int>(r.time.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 3, r.type);
        sqlite3_bind_int(insert, 4, r.sensor);
        sqlite3_bind_int(insert, 5, r.work);
        sqlite3_bind_int(insert, 6, r.flags);
        ok = sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(exists);
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// On the server the limit sends the rows in one COPY and stores them with one insert (pgcopylimit.h).
bool RawInsertPg(const QString &connection, const std::vector<ExchangeRow> &rows)
{
    PGconn *pg = PQconnectdb(PgConninfo(connection).constData());
    std::vector<PgCheckin> checkins;
    checkins.reserve(rows.size());
    for (const ExchangeRow &r : rows)
        checkins.push_back({r.user, r.time, r.type, r.sensor, r.work, r.flags, 0, 2});
    const bool ok = PQstatus(pg) == CONNECTION_OK && PgCopyInsert(pg, checkins);
    PQfinish(pg);
    return ok;
}

// ---- the limits of the exports: the same output from rows already in memory ----

using TextRows = std::vector<std::vector<std::string>>;

// The lines of a written text file cut into their fields.
TextRows SplitLines(const QString &path, char separator)
{
    TextRows rows;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return rows;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        std::vector<std::string> fields;
        for (const QByteArray &field : line.chopped(line.endsWith('\r') ? 1 : 0).split(separator))
            fields.push_back(field.toStdString());
        rows.push_back(std::move(fields));
    }
    return rows;
}

// The fields joined by the separator, lines ended by CR LF, through stdio.
bool StdioWrite(const QString &path, const TextRows &rows, char separator)
{
    FILE *f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f)
        return false;
    for (const std::vector<std::string> &row : rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                std::fputc(separator, f);
            std::fwrite(row[i].data(), 1, row[i].size(), f);
        }
        std::fputs("\r\n", f);
    }
    return std::fclose(f) == 0;
}

// The cells of the workbook exports under a header row, as libxlsxwriter writes them straight: all
// as text cells, or (mask 89: id, time, terminal, status) typed as the grid's export types them.
bool LxwWrite(const QString &path, const TextRows &rows, bool typed)
{
    LxwLimit limit(path, "Sheet1");
    lxw_worksheet *sheet = limit.sheet;
    lxw_format *text = limit.text, *stamp = limit.stamp;
    const lxw_col_t columns = rows.empty() ? 0 : static_cast<lxw_col_t>(rows.front().size());
    for (lxw_col_t c = 0; c < columns; ++c) {
        worksheet_set_column(sheet, c, c, c == 1 ? 20 : 10, nullptr);
        worksheet_write_string(sheet, 0, c, "Header", text);
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::string> &row = rows[r];
        const lxw_row_t at = static_cast<lxw_row_t>(r + 1);
        if (!typed) {
            for (lxw_col_t c = 0; c < columns; ++c)
                worksheet_write_string(sheet, at, c, row[c].c_str(), text);
            continue;
        }
        worksheet_write_string(sheet, at, 0, row[0].c_str(), text);
        const char *t = row[1].c_str();
        lxw_datetime when = {std::atoi(t),      std::atoi(t + 5),  std::atoi(t + 8),
                             std::atoi(t + 11), std::atoi(t + 14), double(std::atoi(t + 17))};
        worksheet_write_datetime(sheet, at, 1, &when, stamp);
        worksheet_write_number(sheet, at, 2, std::atof(row[2].c_str()), nullptr);
        worksheet_write_string(sheet, at, 3, row[3].c_str(), text);
    }
    return limit.Close();
}

void Line(const char *what, const Stats &ours, const Stats &raw)
{
    std::printf("  %-34s min %7.3f s  median %7.3f s   raw min %7.3f s  median %7.3f s   ratio (median) %5.1f\n", what, ours.min,
                ours.median, raw.min, raw.median, raw.median > 0 ? ours.median / raw.median : 0.0);
}

// Names the run, opens the database in dm (as DM) at the current schema and fills it.
bool OpenAndFill(TDM &dm, const QString &connection, const char *what, int rows, int runs, std::uint32_t step)
{
    double load[1] = {0};
    getloadavg(load, 1);
    std::printf("%s, %s%d check-ins, %d runs (load average %.1f)\n",
                DatabaseKind(connection) == DbKind::SQLite ? "SQLite" : "PostgreSQL", what, rows, runs, load[0]);
    DM = &dm;
    QString error;
    if (!dm.openConnection(connection, &error) || !UpgradeDatabase({}, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    return Fill(rows, step);
}

// The exchange file written and marked (against the raw read of the record query when given), then
// its import into an empty table and again over its own rows, against the limit of the insert.
void BenchExchange(TDM &dm, const QString &connection, const QString &folder, int rows, int runs, BenchOperator &op,
                   const TLoginUser &user, const Stats &raw)
{
    const DbKind kind = DatabaseKind(connection);
    const QString sqliteFile = kind == DbKind::SQLite ? SqliteFilePath(connection) : QString();
    const QString exchange = folder + QStringLiteral("/exchange.txt");
    const Stats written = Measure(
        runs, [&] { Exec(QStringLiteral("update Checkinout set Exported=0")); },
        [&] { return WriteExchangeFile(dm, ExchangeSelection{}, exchange, op, 936).written == rows; });
    Line("exchange file written and marked", written, raw);

    const std::vector<ExchangeRow> exchangeRows = ReadExchangeRows(exchange);
    const auto empty = [&] { Exec(QStringLiteral("delete from Checkinout")); };
    const auto [imported, inserted] = MeasureInTurns(
        runs, empty, [&] { return ImportRecordFile(dm, exchange, op, user, 936).succeeded == rows; },
        [&] {
            return kind == DbKind::SQLite ? RawInsertSqlite(sqliteFile, exchangeRows) : RawInsertPg(connection, exchangeRows);
        });
    Line("import of the exchange file", imported, inserted);
    const Stats again = Measure(runs, {}, [&] { return ImportRecordFile(dm, exchange, op, user, 936).succeeded == 0; });
    Line("import again (all duplicates)", again, inserted);
}

// Only the exchange file and its import (the rows of BenchKind's last four lines), for larger sizes.
int BenchImport(const QString &connection, const QString &folder, int rows, int runs, bool)
{
    TDM dm;
    if (!OpenAndFill(dm, connection, "exchange file and import only, ", rows, runs, 1))
        return 2;
    BenchOperator op;
    TLoginUser user;
    user.Power[13] = 1 | 2 | 4;
    BenchExchange(dm, connection, folder, rows, runs, op, user, {});
    dm.closeConnection();
    DM = nullptr;
    return 0;
}

int BenchKind(const QString &connection, const QString &folder, int rows, int runs, bool exportsOnly)
{
    const DbKind kind = DatabaseKind(connection);
    TDM dm;
    if (!OpenAndFill(dm, connection, "", rows, runs, 1))
        return 2;
    const QString sqliteFile = kind == DbKind::SQLite ? SqliteFilePath(connection) : QString();

    BenchOperator op;
    TLoginUser user;
    user.Power[6] = 1 | 2 | 4;
    user.Power[13] = 1 | 2 | 4;
    TQuery records(&dm);
    RecordsTab tab(dm, records, op, IniFile(folder + QStringLiteral("/Att.ini")));
    tab.filter = Period();
    tab.codePage = 936;
    const RecordStatement statement = BuildRecordQuery(kind, tab.filter);

    const auto [listed, raw] = MeasureInTurns(
        runs, {}, [&] { return tab.Search(user) == RecordCommandResult::Done && records.recordCount() == rows; },
        [&] {
            return (kind == DbKind::SQLite ? RawReadSqlite(sqliteFile, statement) : RawReadPg(connection, statement)) == rows;
        });
    Line("listed (record query loaded)", listed, raw);

    // The text export first: its file gives every other export's limit its rows.
    const auto exportAs = [&](int format, int fields, const char *file) {
        tab.exportOptions.formatIndex = format;
        tab.exportOptions.fields = fields;
        op.file = folder + QLatin1String(file);
        return tab.Export(user) == RecordCommandResult::Done;
    };
    if (!exportAs(0, 89, "/out.txt") || !exportAs(1, 93, "/out.csv"))
        return 2;
    const TextRows lines = SplitLines(folder + QStringLiteral("/out.txt"), ',');
    const TextRows csvLines = SplitLines(folder + QStringLiteral("/out.csv"), ',');
    // The texts of the workbook of text cells (mask 89 and the mask field), in UTF-8 as a sheet holds them.
    tab.codePage = 65001;
    if (!exportAs(0, 89 | 16384, "/cells.txt"))
        return 2;
    tab.codePage = 936;
    const TextRows cells = SplitLines(folder + QStringLiteral("/cells.txt"), ',');
    const QString limitFile = folder + QStringLiteral("/limit");
    const struct
    {
        const char *what;
        int format;
        int fields;
        const char *file;
        std::function<bool()> limit;
    } exports[] = {
        {"export text (mask 89)", 0, 89, "/out.txt", [&] { return StdioWrite(limitFile, lines, ','); }},
        {"export CSV (mask 89 + name)", 1, 93, "/out.csv", [&] { return StdioWrite(limitFile, csvLines, ','); }},
        {"export workbook, text cells", 2, 89 | 16384, "/texts.xlsx", [&] { return LxwWrite(limitFile, cells, false); }},
        {"export workbook, typed cells", 2, 89, "/grid.xlsx", [&] { return LxwWrite(limitFile, lines, true); }},
    };
    std::printf("  (limits: stdio writing the same bytes, libxlsxwriter the same cells, from rows in memory)\n");
    for (const auto &e : exports) {
        const auto [ours, limit] = MeasureInTurns(
            runs, {}, [&] { return exportAs(e.format, e.fields, e.file); }, e.limit);
        Line(e.what, ours, limit);
    }
    if (exportsOnly) {
        dm.closeConnection();
        DM = nullptr;
        return 0;
    }

    BenchExchange(dm, connection, folder, rows, runs, op, user, raw);
    dm.closeConnection();
    DM = nullptr;
    return 0;
}

// The records tab's one-day query with the index on CheckTime as the upgrade step makes it, then with
// that index dropped: the tab's search and the client library reading the same statement, each time.
int BenchOneDay(const QString &connection, const QString &folder, int rows, int runs, bool)
{
    const DbKind kind = DatabaseKind(connection);
    TDM dm;
    if (!OpenAndFill(dm, connection, "one day of a year of ", rows, runs, 60))
        return 2;
    const QString sqliteFile = kind == DbKind::SQLite ? SqliteFilePath(connection) : QString();
    BenchOperator op;
    TLoginUser user;
    user.Power[6] = 1 | 2 | 4;
    TQuery records(&dm);
    RecordsTab tab(dm, records, op, IniFile(folder + QStringLiteral("/Att.ini")));
    tab.filter = Period();
    tab.filter.from = tab.filter.to = QDate(2024, 3, 20);
    const RecordStatement statement = BuildRecordQuery(kind, tab.filter);
    // A check-in a minute, and the period includes the midnight after its last day.
    constexpr int PerDay = 24 * 60 + 1;
    const auto measure = [&] {
        return MeasureInTurns(
            runs, {}, [&] { return tab.Search(user) == RecordCommandResult::Done && records.recordCount() == PerDay; },
            [&] {
                return (kind == DbKind::SQLite ? RawReadSqlite(sqliteFile, statement) : RawReadPg(connection, statement))
                       == PerDay;
            });
    };
    const auto [indexed, indexedRaw] = measure();
    Line("one day, indexed", indexed, indexedRaw);
    if (!Exec(QStringLiteral("drop index IX_Checkinout_CheckTime")) || !Exec(QStringLiteral("analyze")))
        return 2;
    const auto [scanned, scannedRaw] = measure();
    Line("one day, without the index", scanned, scannedRaw);
    std::printf("  without / with the index (median): tab %.1fx, client library %.1fx\n",
                indexed.median > 0 ? scanned.median / indexed.median : 0.0,
                indexedRaw.median > 0 ? scannedRaw.median / indexedRaw.median : 0.0);
    dm.closeConnection();
    DM = nullptr;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool oneDay = argc > 1 && std::strcmp(argv[1], "one-day") == 0;
    const bool importOnly = argc > 1 && std::strcmp(argv[1], "import") == 0;
    const bool exportsOnly = argc > 1 && std::strcmp(argv[1], "exports") == 0;
    if (oneDay || importOnly || exportsOnly) {
        --argc;
        ++argv;
    }
    const auto bench = oneDay ? BenchOneDay : importOnly ? BenchImport : BenchKind;
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : (oneDay ? 500000 : 100000);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const QString server = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir dir;
    SetAppDir(dir.path());
    int rc = bench(QStringLiteral("Provider=SQLite;Data Source=") + dir.path() + QStringLiteral("/DB/Stellanox.db"), dir.path(),
                   rows, runs, exportsOnly);
    if (rc == 0 && !server.isEmpty())
        rc = bench(server, dir.path(), rows, runs, exportsOnly);
    else if (server.isEmpty())
        std::printf("(no PostgreSQL connection string given: PostgreSQL not measured)\n");
    return rc;
}
