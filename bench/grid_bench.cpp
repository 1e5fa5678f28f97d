// Opening and scrolling a grid on a large result: the grid model over a query read on demand, beside the
// same statement read through the sqlite3 C API (the floor), and beside reading the whole result the way a
// snapshot does. Each figure is the minimum and the median of five runs after one warm-up run.
//   grid_bench [rows] ["Provider=PostgreSQL;Data Source=host:port;Initial Catalog=...;User ID=...;Password=..."]
// The PostgreSQL connection string is optional; its database gets the same check-ins (its Checkinout is emptied).
#include "../tests/grid/checkins.h"
#include "core/db/datamodule.h"
#include "core/db/gridmodel.h"
#include "core/db/upgrade.h"
#include "platform/appdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int Runs = 5;
constexpr int ScreenRows = 30; // a full-height grid on a 1080-pixel screen
constexpr int Page = TGridModel::PageRows;

struct Figure
{
    double min, median;
};

// Runs `work` once to warm the caches, then Runs times; microseconds.
Figure Measure(const std::function<void()> &work)
{
    work();
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    std::sort(times.begin(), times.end());
    return {times.front(), times[Runs / 2]};
}

void Report(const char *what, Figure f, const Figure *floor = nullptr)
{
    std::printf("%-58s min %10.1f us  median %10.1f us", what, f.min, f.median);
    if (floor)
        std::printf("   x%.2f of the C API (median)", f.median / floor->median);
    std::printf("\n");
}

// The statement through the sqlite3 C API on a connection of its own, every column read as the grid
// reads it (numbers as numbers, texts as texts).
class RawSqlite
{
public:
    explicit RawSqlite(const QByteArray &file) { sqlite3_open_v2(file.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr); }
    ~RawSqlite()
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_db);
    }
    // Runs the statement anew.
    void start()
    {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        sqlite3_prepare_v2(m_db, CheckinQuery.toUtf8().constData(), -1, &m_stmt, nullptr);
    }
    // Reads up to `rows` further rows (all when negative).
    int read(int rows)
    {
        int n = 0;
        while (m_stmt && (rows < 0 || n < rows) && sqlite3_step(m_stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(m_stmt); ++c) {
                if (sqlite3_column_type(m_stmt, c) == SQLITE_TEXT)
                    m_check += sqlite3_column_bytes(m_stmt, c) + (sqlite3_column_text(m_stmt, c) ? 1 : 0);
                else
                    m_check += sqlite3_column_int64(m_stmt, c);
            }
            ++n;
        }
        return n;
    }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    long long m_check = 0;
};

// Formats the cells of `rows` rows from `first` as a painted grid asks for them.
qint64 FormatScreen(const TGridModel &model, int first, int rows)
{
    qint64 chars = 0;
    for (int r = first; r < first + rows && r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            chars += model.data(model.index(r, c)).toString().size();
    return chars;
}

void AddColumns(TGridModel &model)
{
    for (const char *field : {"Logid", "Userid", "CheckTime", "CheckType", "Sensorid", "Checked"})
        model.addColumn({QString(), QString::fromLatin1(field), QString::fromLatin1(field)});
}

bool Prepare(TDM &dm, const QString &connectionString, DbKind kind, int rows)
{
    QString error;
    if (!dm.openConnection(connectionString, &error) || !UpgradeDatabase({}, &error)) {
        std::fprintf(stderr, "cannot open %s: %s %s\n", qPrintable(connectionString.section(';', 0, 1)), qPrintable(error),
                     qPrintable(dm.connectionError()));
        return false;
    }
    TQuery clear(&dm);
    clear.setSql(QStringLiteral("delete from Checkinout"));
    if (!clear.execSql() || !FillCheckins(kind, rows, &error)) {
        std::fprintf(stderr, "cannot fill Checkinout: %s %s\n", qPrintable(clear.lastError()), qPrintable(error));
        return false;
    }
    return true;
}

// The grid's own figures on the module's database.
void GridFigures(TDM &dm, const char *kind, const Figure *firstFloor, const Figure *pageFloor, const Figure *wholeFloor)
{
    char label[128];
    qint64 sink = 0;
    TQuery count(&dm);
    count.setSql(QStringLiteral("select count(*) from Checkinout"));
    const int total = count.open() ? count.value(0).toInt() : -1;

    const Figure connect = Measure([&] {
        const QString name = QStringLiteral("grid_bench_reader");
        dm.openReaderConnection(name);
        QSqlDatabase::removeDatabase(name);
    });

    // A page keeps its query and opens it again (a new search, a refresh): the reader's connection stays.
    TQuery reopened(&dm);
    reopened.setSql(CheckinQuery);
    const Figure open = Measure([&] {
        reopened.openOnDemand(Page);
        TGridModel model(&reopened);
        AddColumns(model);
        sink += FormatScreen(model, 0, ScreenRows);
    });
    std::snprintf(label, sizeof label, "%s: open the grid on demand, format the first screen", kind);
    Report(label, open, firstFloor);
    std::snprintf(label, sizeof label, "%s:   and a query's first open opens its reader's connection", kind);
    Report(label, connect);

    {
        TQuery query(&dm);
        query.setSql(CheckinQuery);
        query.openOnDemand(Page);
        TGridModel model(&query);
        AddColumns(model);
        const Figure scroll = Measure([&] {
            model.fetchMore({});
            sink += FormatScreen(model, model.rowCount() - Page, ScreenRows);
        });
        std::snprintf(label, sizeof label, "%s: scroll one page on (read %d rows, format a screen)", kind, Page);
        Report(label, scroll, pageFloor);
        std::printf("    rows read after opening and %d scrolls: %lld of %d\n", Runs + 1,
                    static_cast<long long>(model.rowsRead()), total);
    }

    const Figure whole = Measure([&] {
        TQuery query(&dm);
        query.setSql(CheckinQuery);
        query.open();
        TGridModel model(&query);
        AddColumns(model);
        sink += FormatScreen(model, 0, ScreenRows);
    });
    std::snprintf(label, sizeof label, "%s: the same grid on a whole snapshot (every row read)", kind);
    Report(label, whole, wholeFloor);
    if (sink == 42)
        std::printf("\n");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const QString server = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    std::printf("%d check-ins; %d rows a page, %d rows a screen, 6 columns\n\n", rows, Page, ScreenRows);

    QTemporaryDir dir;
    SetAppDir(dir.path());
    const QString file = dir.filePath(QStringLiteral("bench.db"));
    {
        TDM dm;
        if (!Prepare(dm, QStringLiteral("Provider=SQLite;Data Source=") + file, DbKind::SQLite, rows))
            return 1;
        const QByteArray path = file.toLocal8Bit();
        const Figure rawConnect = Measure([&] { RawSqlite(path).start(); });
        RawSqlite raw(path);
        const Figure rawFirst = Measure([&] {
            raw.start();
            raw.read(Page);
        });
        const Figure rawPage = Measure([&] { raw.read(Page); });
        const Figure rawWhole = Measure([&] {
            raw.start();
            raw.read(-1);
        });
        Report("SQLite C API: open a connection, prepare the statement", rawConnect);
        Report("SQLite C API: run the statement, read the first page", rawFirst);
        Report("SQLite C API: read one page on", rawPage);
        Report("SQLite C API: run the statement, read every row", rawWhole);
        GridFigures(dm, "SQLite", &rawFirst, &rawPage, &rawWhole);
    }
    if (!server.isEmpty()) {
        std::printf("\n");
        TDM dm;
        if (!Prepare(dm, server, DbKind::PostgreSQL, rows))
            return 1;
        GridFigures(dm, "PostgreSQL", nullptr, nullptr, nullptr);
    }

    // An in-memory table of as many rows (the statistics results).
    TDM dm;
    TMemTable &table = dm.MemRecord2;
    table.open();
    for (int i = 0; i < rows; ++i) {
        table.append();
        table.setValue(QStringLiteral("Uid"), i % 1000);
        table.setValue(QStringLiteral("Uname"), QStringLiteral("Employee %1").arg(i % 1000));
        table.setValue(QStringLiteral("Checktime"), QStringLiteral("2024-01-01 08:00:00"));
        table.post();
    }
    qint64 sink = 0;
    const Figure memory = Measure([&] {
        TGridModel model(&table);
        for (const char *field : {"Lsh", "Uid", "Uname", "Checktime", "Errorshow", "Checked"})
            model.addColumn({QString(), QString::fromLatin1(field), QString::fromLatin1(field)});
        sink += FormatScreen(model, 0, ScreenRows);
    });
    std::printf("\n");
    Report("in-memory table: make the grid, format the first screen", memory);
    return sink == 42 ? 2 : 0;
}
