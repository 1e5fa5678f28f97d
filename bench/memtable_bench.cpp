// Speed of the in-memory tables and of query snapshots, the way the attendance calculation and the
// device layer use them: appends under an active index, key lookups, filtered walks and edits, and
// reading a large result into memory.
//   memtable_bench [rows]
#include "core/db/datamodule.h"
#include "core/db/upgrade.h"
#include "platform/appdir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <cstdio>

namespace {
void Report(const char *what, qint64 ms, int count)
{
    std::printf("%-44s %8lld ms  (%d operations)\n", what, static_cast<long long>(ms), count);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;
    TDM dm;
    // The calls below address the fields of this table by position, so 1, 2, 3 and 6 must keep
    // their places in its definition.
    TMemTable &t = dm.MemRecord;
    t.open();
    // The index is named before the first append, so each post also pays for keeping the order
    // that is being measured.
    t.setIndexName(QStringLiteral("PrimaryKey"));
    const int users = 2000;
    QElapsedTimer timer;

    timer.start();
    for (int i = 0; i < rows; ++i) {
        t.append();
        t.setValue(1, i % users);
        t.setValue(2, QString::number(i % users));
        // Row 4321 gives user 321, day 1 + 4321 / 2000 = 3 and minute 4321 % 60 = 1, so 2024-05-03
        // 08:01:00. User, day and minute come round together after 168,000 rows, so the default
        // 200,000 rows hold some keys twice.
        t.setValue(
            3, QStringLiteral("2024-05-%1 08:%2:00").arg(1 + (i / users) % 28, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')));
        t.setValue(6, i % 16);
        t.post();
    }
    Report("append under the (Ucode;Checktime) index", timer.elapsed(), rows);

    timer.restart();
    int found = 0;
    // Only the first of the two key fields is given. Each code looked up was appended above,
    // whatever the row count.
    for (int i = 0; i < rows; ++i)
        found += t.findKey({QString::number(i % users)}) ? 1 : 0;
    Report("findKey on the index", timer.elapsed(), rows);

    timer.restart();
    // The number of searches is fixed at 2,000 instead of following the row count, because each
    // one may scan the table.
    for (int i = 0; i < 2000; ++i)
        found += t.locate(QStringLiteral("Utype"), {i % 16}) ? 1 : 0;
    Report("locate on a field outside the index (scan)", timer.elapsed(), 2000);

    timer.restart();
    int walked = 0;
    for (int u = 0; u < 200; ++u) {
        const QString code = QString::number(u);
        // The filter reads field 2 while the edit changes field 6, so an edited row stays in the
        // filter and the walk goes on. With 200,000 rows a user has 100, and 200 users make 20,000
        // edits.
        t.setFilterPredicate([code](const DataRow &row) { return row[2].toString() == code; });
        for (t.first(); !t.eof(); t.next()) {
            t.edit();
            t.setValue(6, 99);
            t.post();
            ++walked;
        }
    }
    t.clearFilter();
    Report("filter per user, walk and edit every row", timer.elapsed(), walked);

    timer.restart();
    t.setIndexName(QStringLiteral("PKey"));
    Report("switch to another index", timer.elapsed(), 1);

    // The per-employee filter of the result tables: 20,000 employees over the rows, each one filtered
    // on the indexed employee code and walked.
    {
        const int employees = 20000;
        TMemTable &r = dm.MemRecord2;
        r.open();
        r.emptyTable();
        // Filled with no index named; the order is set once afterwards, before the timer restarts,
        // so neither counts in the filter figure.
        r.setIndexName(QString());
        const int code = r.fieldIndex(QStringLiteral("Ucode")), time = r.fieldIndex(QStringLiteral("Checktime"));
        for (int i = 0; i < rows; ++i) {
            r.append();
            r.setValue(code, QString::number(i % employees));
            r.setValue(time, QStringLiteral("2024-05-%1 08:00:00").arg(1 + (i / employees) % 28, 2, 10, QChar('0')));
            r.post();
        }
        r.setIndexName(QStringLiteral("PrimaryKey"));
        const auto filterEach = [&](int count) {
            int seen = 0;
            for (int e = 0; e < count; ++e) {
                r.setFilter(QStringLiteral("Ucode='%1'").arg(e));
                for (r.first(); !r.eof(); r.next())
                    ++seen;
            }
            r.clearFilter();
            return seen;
        };
        timer.restart();
        walked = filterEach(employees);
        Report("filter each of 20,000 employees on the index", timer.elapsed(), walked);
        // The same filter while the table is in another order scans every row; 500 employees of it.
        r.setIndexName(QStringLiteral("PKey"));
        // Restarted after the switch of index, which has its own figure above.
        timer.restart();
        walked = filterEach(500);
        Report("the same for 500 employees, not on the index", timer.elapsed(), walked);
    }

    QTemporaryDir dir;
    SetAppDir(dir.path());
    if (!dm.openConnection(QStringLiteral("Provider=SQLite;Data Source=") + dir.path() + QStringLiteral("/bench.db"))
        || !UpgradeDatabase()) {
        std::fprintf(stderr, "cannot create the benchmark database\n");
        return 1;
    }
    QSqlDatabase db = dm.database();
    // One transaction for all the inserts; otherwise SQLite would commit each row on its own.
    db.transaction();
    TQuery insert(&dm);
    for (int i = 0; i < rows; ++i) {
        insert.setSql(QStringLiteral("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid) values(:u,:t,0,1)"));
        insert.setParam(QStringLiteral("u"), QString::number(i % users));
        // Check-ins lie one minute apart, so row 1440 falls on 2024-01-02 00:00.
        insert.setParam(QStringLiteral("t"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i * 60));
        insert.execSql();
    }
    db.commit();
    // Restarted after the commit, so only the opening of the query is timed.
    timer.restart();
    TQuery &q = dm.Qryrecord;
    q.open();
    Report("open a snapshot of Checkinout (SQLite)", timer.elapsed(), q.recordCount());
    // The hits of findKey and locate are summed in one number; the walked count is that of the
    // last filter pass, 500 employees.
    std::printf("(checks: %d found, %d walked)\n", found, walked);
    return 0;
}
