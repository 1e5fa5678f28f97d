// The record download from simulated terminals into Checkinout, through the device library, the result
// pump, the dispatcher and the check-in store, against the real limits measured in the same run: the
// same rows inserted with the same duplicate-check select in one transaction through the sqlite3 C API
// and, for PostgreSQL, through libpq. Run by hand:
//   devicecomm_bench [records] [runs] ["Provider=PostgreSQL;Data Source=host:port;Initial Catalog=...;User ID=...;Password=..."]
// Every figure is given as min and median of the runs. Each download runs in a process of its own, so
// that its peak memory can be told; the figures are:
//   - records terminal -> Checkinout on SQLite, the C-API insert, their ratio; ten times as many records
//     (time against ten times the first, and peak memory of both);
//   - the same on the PostgreSQL database given, against libpq writing the rows in one COPY with the
//     same duplicate check; ten terminals downloading into it at once;
//   - one new record end to end (the counters asked, the record stored, the mark cleared) and the share
//     of it the library's three request/answer turns take;
//   - a record the terminal pushes on its own, from the push until its row is committed, and the
//     library's share (from the push until Stlx_Update hands it over).
#include "bench/benchstats.h"
#include "bench/pgconninfo.h"
#include "bench/pgcopylimit.h"
#include "core/db/datamodule.h"
#include "core/db/dbkind.h"
#include "core/db/upgrade.h"
#include "core/settings.h"
#include "devicecomm/checkinstore.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/recorddownload.h"
#include "devicecomm/resultpump.h"
#include "devicecomm/terminaltime.h"
#include "platform/appdir.h"
#include "tools/terminal_sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr std::uint32_t FirstSecond = 762480000; // 2024-03-01 00:00:00
constexpr int Employees = 500;

// The k-th record of a terminal: 500 employees, one record a second; first gives each terminal ids of
// its own.
std::uint64_t EmployeeOf(int k, std::uint64_t first)
{
    return first + static_cast<std::uint64_t>(k % Employees);
}
std::uint32_t SecondOf(int k)
{
    return FirstSecond + static_cast<std::uint32_t>(k);
}

stlx::sim::TerminalState BenchTerminal(std::uint32_t machineId, int count, std::uint64_t first = 10000)
{
    stlx::sim::TerminalState state;
    state.machineId = machineId;
    state.records.reserve(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        state.records.push_back(stlx::sim::MakeRecord(EmployeeOf(k, first), SecondOf(k), 1));
    state.newRecords = state.records.size();
    return state;
}

// The memory SQLite's page cache holds on the program's connection, in kB.
long SqliteCacheKb(TDM &dm)
{
    const QVariant handle = dm.database().driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return 0;
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
    int current = 0, highest = 0;
    sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_USED, &current, &highest, 0);
    return current / 1024;
}

bool OpenDatabase(TDM &dm, const QString &connection, bool fresh)
{
    QString error;
    if (!dm.openConnection(connection, &error) || (fresh && !UpgradeDatabase({}, &error))) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// The PostgreSQL database emptied for the next run.
bool EmptyServerTables(TDM &dm)
{
    QSqlQuery q(dm.database());
    return q.exec(QStringLiteral("truncate table Checkinout")) && q.exec(QStringLiteral("delete from FingerClient"));
}

// ---- the program's road, in a process of its own ----

// A running library with the result pump, a simulated terminal per entry of states and its
// FingerClient row (made here with client numbers from 1, or already there), dialled by the library.
struct Road
{
    Road(std::vector<stlx::sim::TerminalState> states, TDM &dm, bool rowsExist = false)
    {
        DeviceSession().library = Stlx_Start_With_Param(0, 0);
        Stlx_SetSdkConfig(DeviceSession().library, 0, 0, 0);
        int number = 0;
        for (auto &state : states) {
            std::uint16_t port = 0;
            const std::uint32_t machine = state.machineId;
            terminals.push_back(&sim.AddListening(port, std::move(state)));
            terminals.back()->keepReceived = false; // the simulator's log of requests is not the program's memory
            QSqlQuery(dm.database())
                .exec(rowsExist ? QStringLiteral("update FingerClient set CommPort=%3 where Clientid=%1").arg(machine).arg(port)
                                : QStringLiteral("insert into FingerClient(Clientid,ClientNumber,ClientName,LinkMode,IPaddress,"
                                                 "CommPort,DeviceType) values(%1,%2,'Bench',1,'127.0.0.1',%3,0)")
                                      .arg(machine)
                                      .arg(++number)
                                      .arg(port));
        }
        sim.Start();
        pump.start();
        BaseSet.NET_RespTimeout = 20;
    }
    ~Road()
    {
        pump.stop();
        sim.Stop();
        Stlx_Stop(DeviceSession().library);
        DeviceSession().library = nullptr;
    }
    bool Connect(TDM &dm, int number)
    {
        TQuery row(&dm);
        row.setSql(QStringLiteral("select * from FingerClient where ClientNumber=:n"));
        row.setParam(QStringLiteral("n"), number);
        if (!row.open() || row.isEmpty())
            return false;
        LoadCurrentTerminal(DeviceSession(), row);
        return ConnectCurrentDevice(DeviceSession());
    }

    stlx::sim::SimHost sim;
    std::vector<stlx::sim::Terminal *> terminals;
    TResultPump pump{DeviceSession()};
};

int Scalar(TDM &dm, const QString &sql)
{
    QSqlQuery q(dm.database());
    return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
}

// Child: one download of count new records. Prints "seconds stored growthKb ok cacheKb peakKb": the
// time, the rows, how far the process's memory grew above what it held before the download (the
// simulated terminal's records are in it already), whether the download was complete, SQLite's cache
// and the process's peak resident memory.
int RoadChild(const QString &connection, const QString &folder, int count, std::uint32_t machine, std::uint64_t first, bool fresh)
{
    SetAppDir(folder);
    TDM dm;
    DM = &dm;
    if (!OpenDatabase(dm, connection, fresh))
        return 2;
    if (fresh && DatabaseKind(connection) == DbKind::PostgreSQL && !EmptyServerTables(dm))
        return 2;
    std::vector<stlx::sim::TerminalState> states;
    states.push_back(BenchTerminal(machine, count, first));
    double seconds = 0;
    long before = 0;
    bool ok = false;
    {
        Road road(std::move(states), dm, !fresh);
        if (!road.Connect(
                dm,
                fresh ? 1 : Scalar(dm, QStringLiteral("select ClientNumber from FingerClient where Clientid=%1").arg(machine)))) {
            std::fprintf(stderr, "the simulated terminal could not be connected\n");
            return 3;
        }
        before = MemoryKb("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        ok = DownloadNewRecords(DeviceSession(), QStringLiteral("1(Bench)"));
        seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        ok = ok && DeviceSession().receivedCount == count
             && road.sim.Locked([&] { return road.terminals[0]->state.newRecords == 0; });
    }
    const long peak = MemoryKb("VmHWM:");
    const int stored = Scalar(dm, QStringLiteral("select count(*) from Checkinout where Sensorid>=0"));
    std::printf("%.4f %d %ld %d %ld %ld\n", seconds, stored, peak - before, ok ? 1 : 0, SqliteCacheKb(dm), peak);
    dm.closeConnection();
    DM = nullptr;
    return ok ? 0 : 1;
}

struct ChildResult
{
    bool ok = false;
    double seconds = 0;
    int stored = 0;
    long growthKb = 0, cacheKb = 0, peakKb = 0;
};

ChildResult RunChild(const QStringList &arguments, const QString &connection)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STLX_BENCH_CONNECTION"), connection); // not on a command line: it holds a password
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    ChildResult r;
    if (!child.waitForFinished(600000))
        return r;
    const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
    if (parts.size() < 6)
        return r;
    r.seconds = parts[0].toDouble();
    r.stored = parts[1].toInt();
    r.growthKb = parts[2].toLong();
    r.ok = child.exitCode() == 0 && parts[3] == "1";
    r.cacheKb = parts[4].toLong();
    r.peakKb = parts[5].toLong();
    return r;
}

// ---- the limits through the C interfaces ----

// The same rows, the same duplicate-check select and insert, one transaction, sqlite3 C API, on a
// fresh database of the program's schema with the same page cache.
double SqliteCApi(const QString &file, int count)
{
    {
        TDM dm;
        DM = &dm;
        const bool made = OpenDatabase(dm, QStringLiteral("Provider=SQLite;Data Source=") + file, true);
        dm.closeConnection();
        DM = nullptr;
        if (!made)
            return 0;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 0;
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, QByteArray("pragma cache_size = -" + QByteArray::number(DownloadPageCacheKb)).constData(), nullptr, nullptr,
                 nullptr);
    sqlite3_stmt *exists = nullptr, *insert = nullptr;
    sqlite3_prepare_v2(db, "select Logid from Checkinout where Userid=? and CheckTime=?", -1, &exists, nullptr);
    sqlite3_prepare_v2(db,
                       "insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,Exported,"
                       "Checked,mask) values(?,?,?,?,?,?,?,0,0,?)",
                       -1, &insert, nullptr);
    QElapsedTimer clock;
    clock.start();
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    for (int k = 0; k < count; ++k) {
        const QByteArray user = QByteArray::number(static_cast<qulonglong>(EmployeeOf(k, 10000)));
        const QByteArray time = TerminalTimeText(SecondOf(k)).toLatin1();
        sqlite3_bind_text(exists, 1, user.constData(), static_cast<int>(user.size()), SQLITE_STATIC);
        sqlite3_bind_text(exists, 2, time.constData(), static_cast<int>(time.size()), SQLITE_STATIC);
        const bool duplicate = sqlite3_step(exists) == SQLITE_ROW;
        sqlite3_reset(exists);
        if (duplicate)
            continue;
        sqlite3_bind_text(insert, 1, user.constData(), static_cast<int>(user.size()), SQLITE_STATIC);
        sqlite3_bind_text(insert, 2, time.constData(), static_cast<int>(time.size()), SQLITE_STATIC);
        sqlite3_bind_int(insert, 3, 0);
        sqlite3_bind_int64(insert, 4, 1);
        sqlite3_bind_int(insert, 5, 0);
        sqlite3_bind_int(insert, 6, 1);
        sqlite3_bind_int(insert, 7, 0);
        sqlite3_bind_int(insert, 8, 2);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    sqlite3_finalize(exists);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return seconds;
}

// The program's check-in store alone (no terminal, no library): the same rows as one download.
double StoreAlone(const QString &connection, int count)
{
    TDM dm;
    DM = &dm;
    double seconds = 0;
    if (OpenDatabase(dm, connection, true) && (dm.kind() != DbKind::PostgreSQL || EmptyServerTables(dm))) {
        QElapsedTimer clock;
        clock.start();
        {
            CheckinDownload download;
            CheckinRow row;
            row.Sensorid = 1;
            row.AttFlag = 1;
            for (int k = 0; k < count; ++k) {
                row.Userid = QString::number(EmployeeOf(k, 10000));
                row.CheckTime = TerminalTimeText(SecondOf(k));
                StoreDownloadedCheckin(row);
            }
            if (download.commit())
                seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        }
    }
    dm.closeConnection();
    DM = nullptr;
    return seconds;
}

// The same through libpq, batched: one COPY into a temporary table and one insert with the same
// duplicate check, one transaction (pgcopylimit.h).
double LibpqInsert(TDM &dm, const QString &connection, int count)
{
    if (!EmptyServerTables(dm))
        return 0;
    PGconn *pg = PQconnectdb(PgConninfo(connection).constData());
    if (PQstatus(pg) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(pg));
        PQfinish(pg);
        return 0;
    }
    std::vector<PgCheckin> rows;
    rows.reserve(static_cast<std::size_t>(count));
    QElapsedTimer clock;
    clock.start();
    for (int k = 0; k < count; ++k)
        rows.push_back({QByteArray::number(static_cast<qulonglong>(EmployeeOf(k, 10000))),
                        TerminalTimeText(SecondOf(k)).toLatin1(), 0, 1, 0, 1, 0, 2});
    if (!PgCopyInsert(pg, rows)) {
        std::fprintf(stderr, "libpq: %s", PQerrorMessage(pg));
        PQfinish(pg);
        return 0;
    }
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    PQfinish(pg);
    return seconds;
}

// The library alone: the same download taken with Stlx_Update in a tight loop and thrown away, to tell
// the network's and the library's share from the program's.
// The library with one simulated terminal dialled in, taken with Stlx_Update in tight loops, without
// the program: the library's and the network's share of a figure.
struct BareLibrary
{
    BareLibrary(std::uint32_t machine, int records) : buffer(TResultPump::BufferSize)
    {
        h = Stlx_Start_With_Param(0, 0);
        Stlx_SetSdkConfig(h, 0, 0, 0);
        terminal = &sim.AddConnecting("127.0.0.1", static_cast<std::uint16_t>(Stlx_Get_Service_Port(h)),
                                      BenchTerminal(machine, records));
        sim.Start();
        int idx = 0;
        if (Take(STLX_RES_DEV_ONLINE, 5000, &idx))
            devIdx = idx;
    }
    ~BareLibrary()
    {
        sim.Stop();
        Stlx_Stop(h);
    }
    // Takes results until one of the type (its client index in idx), for at most timeoutMs.
    bool Take(int wanted, qint64 timeoutMs = 5000, int *idx = nullptr)
    {
        int from = 0, type = 0;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs)
            if (Stlx_Update(h, &from, &type, buffer.data(), static_cast<int>(buffer.size())) > 0 && type == wanted) {
                if (idx)
                    *idx = from;
                return true;
            }
        return false;
    }

    STLX_HANDLE h = nullptr;
    stlx::sim::SimHost sim;
    stlx::sim::Terminal *terminal = nullptr;
    int devIdx = 0;
    std::vector<char> buffer;
};

double LibraryAlone(int count)
{
    BareLibrary library(9002, count);
    Stlx_GetRecordInfoStatus(library.h, library.devIdx); // the library pages by the counters it holds
    library.Take(STLX_RES_RECORD_INFO);
    QElapsedTimer clock;
    clock.start();
    Stlx_DownloadAllNewRecords(library.h, library.devIdx);
    int taken = 0;
    while (taken < count && library.Take(STLX_RES_DLRECORD_NEW, 120000 - clock.elapsed()))
        ++taken;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return taken == count ? seconds : 0;
}

// ---- one record end to end ----

// The library's part: the same three request/answer turns (counters, the download of one new record,
// the mark) made straight on the library, each answer taken in a tight loop.
std::vector<double> LibraryTurns(int runs)
{
    BareLibrary library(9003, 0);
    stlx::sim::Terminal &t = *library.terminal;
    const STLX_HANDLE h = library.h;
    std::vector<double> times;
    for (int run = 0; library.devIdx != 0 && run < runs; ++run) {
        library.sim.Locked([&] {
            t.state.records.push_back(stlx::sim::MakeRecord(20000 + static_cast<std::uint64_t>(run), SecondOf(run), 1));
            t.state.newRecords = 1;
        });
        QElapsedTimer clock;
        clock.start();
        Stlx_GetRecordInfoStatus(h, library.devIdx);
        bool ok = library.Take(STLX_RES_RECORD_INFO);
        Stlx_DownloadAllNewRecords(h, library.devIdx);
        ok = ok && library.Take(STLX_RES_DLRECORD_NEW);
        STLX_DEL_RECORD_STRU del{};
        del.DelType = 2;
        del.Count = 1;
        Stlx_DeleteRecordInfo(h, library.devIdx, &del);
        ok = ok && library.Take(STLX_RES_DEL_RECORD_OR_FLAG);
        if (ok)
            times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

// The program's road for one new record, on a connected terminal.
std::vector<double> OneRecord(const QString &folder, int runs)
{
    TDM dm;
    DM = &dm;
    std::vector<double> times;
    if (!OpenDatabase(dm, QStringLiteral("Provider=SQLite;Data Source=") + folder + QStringLiteral("/one.db"), true))
        return times;
    {
        std::vector<stlx::sim::TerminalState> states;
        states.push_back(BenchTerminal(9004, 0));
        Road road(std::move(states), dm);
        if (road.Connect(dm, 1)) {
            for (int run = 0; run < runs; ++run) {
                road.sim.Locked([&] {
                    road.terminals[0]->state.records.push_back(
                        stlx::sim::MakeRecord(30000 + static_cast<std::uint64_t>(run), SecondOf(run), 1));
                    road.terminals[0]->state.newRecords = 1;
                });
                QElapsedTimer clock;
                clock.start();
                const bool ok = DownloadNewRecords(DeviceSession(), QStringLiteral("1(Bench)"))
                                && DeviceSession().receivedCount == 1
                                && road.sim.Locked([&] { return road.terminals[0]->state.newRecords == 0; });
                if (ok)
                    times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            }
        }
    }
    const int stored = Scalar(dm, QStringLiteral("select count(*) from Checkinout"));
    if (stored != runs)
        std::printf("one record: %d of %d rows stored\n", stored, runs);
    dm.closeConnection();
    DM = nullptr;
    return times;
}

// ---- a record the terminal sends on its own ----

// The record a terminal pushes: code 0xDF with the 14-byte record.
stlx::sim::Reply PushedRecord(std::uint64_t employee, std::uint32_t second)
{
    const stlx::sim::Record14 r = stlx::sim::MakeRecord(employee, second, 1);
    return stlx::sim::Reply{0xDF, 0, stlx::sim::Bytes(r.begin(), r.end()), std::nullopt};
}

// The library's part: from the push to its result taken with Stlx_Update in a tight loop.
std::vector<double> PushedLibraryAlone(int runs)
{
    BareLibrary library(9005, 0);
    std::vector<double> times;
    for (int run = 0; library.devIdx != 0 && run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        library.sim.Locked([&] { library.terminal->Push(PushedRecord(40000 + static_cast<std::uint64_t>(run), SecondOf(run))); });
        if (library.Take(STLX_RES_LIVE_SEND_ATTENDANCE))
            times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

// The program's road: from the push until the row is committed, as another connection to the file
// sees it. The program's event loop runs meanwhile, with the result pump on it as in the window.
std::vector<double> PushedEndToEnd(const QString &folder, int runs)
{
    TDM dm;
    DM = &dm;
    std::vector<double> times;
    const QString file = folder + QStringLiteral("/pushed.db");
    if (!OpenDatabase(dm, QStringLiteral("Provider=SQLite;Data Source=") + file, true))
        return times;
    sqlite3 *reader = nullptr;
    sqlite3_stmt *found = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &reader, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        sqlite3_prepare_v2(reader, "select 1 from Checkinout where Userid=?", -1, &found, nullptr);
    {
        std::vector<stlx::sim::TerminalState> states;
        states.push_back(BenchTerminal(9006, 0));
        Road road(std::move(states), dm);
        if (found && road.Connect(dm, 1)) {
            for (int run = 0; run < runs; ++run) {
                const std::uint64_t employee = 50000 + static_cast<std::uint64_t>(run);
                const QByteArray user = QByteArray::number(static_cast<qulonglong>(employee));
                QElapsedTimer clock;
                clock.start();
                road.sim.Locked([&] { road.terminals[0]->Push(PushedRecord(employee, SecondOf(run))); });
                bool stored = false;
                while (!stored && clock.elapsed() < 5000) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents);
                    sqlite3_bind_text(found, 1, user.constData(), static_cast<int>(user.size()), SQLITE_STATIC);
                    stored = sqlite3_step(found) == SQLITE_ROW;
                    sqlite3_reset(found);
                }
                if (stored)
                    times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
                // Apart by more than the pump's interval, as the check-ins of people at a door are.
                QElapsedTimer gap;
                gap.start();
                while (gap.elapsed() < 3 * TResultPump::IntervalMs)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
    }
    sqlite3_finalize(found);
    sqlite3_close(reader);
    if (static_cast<int>(times.size()) != runs)
        std::printf("pushed record: %zu of %d rows seen\n", times.size(), runs);
    dm.closeConnection();
    DM = nullptr;
    return times;
}

// ---- ten terminals into one server database at once ----

// Child: client number number of a database the parent prepared; prints "seconds 0 peakKb ok".
int TerminalChild(const QString &connection, const QString &folder, int number, int count)
{
    return RoadChild(connection, folder, count, 9100 + static_cast<std::uint32_t>(number),
                     100000 + static_cast<std::uint64_t>(number) * 1000, false);
}

struct AtOnce
{
    double seconds = 0;
    bool complete = false;
    int stored = 0;
};

// Ten processes, each with its own terminal of count records, download into the same database.
AtOnce TenAtOnce(TDM &dm, const QString &connection, const QString &folder, int count)
{
    AtOnce result;
    if (!EmptyServerTables(dm))
        return result;
    // Each process runs its own library and terminal; their FingerClient rows are made here.
    for (int k = 1; k <= 10; ++k)
        QSqlQuery(dm.database())
            .exec(
                QStringLiteral("insert into FingerClient(Clientid,ClientNumber,ClientName,LinkMode,IPaddress,CommPort,DeviceType)"
                               " values(%1,%2,'Bench',1,'127.0.0.1',0,0)")
                    .arg(9100 + k)
                    .arg(k));
    std::vector<std::unique_ptr<QProcess>> children;
    QElapsedTimer clock;
    clock.start();
    for (int k = 1; k <= 10; ++k) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("STLX_BENCH_CONNECTION"), connection);
        child->setProcessEnvironment(env);
        child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--terminal"), folder, QString::number(k), QString::number(count)});
        children.push_back(std::move(child));
    }
    result.complete = true;
    for (auto &child : children)
        result.complete = child->waitForFinished(600000) && child->exitCode() == 0 && result.complete;
    result.seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    result.stored = Scalar(dm, QStringLiteral("select count(*) from Checkinout"));
    return result;
}

void PrintStats(const char *what, const std::vector<double> &values, const char *unit)
{
    const Stats s = Of(values);
    std::printf("%-58s min %8.3f %s  median %8.3f %s  (%zu runs)\n", what, s.min, unit, s.median, unit, values.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString childConnection = qEnvironmentVariable("STLX_BENCH_CONNECTION");
    if (args.value(1) == QLatin1String("--road"))
        return RoadChild(childConnection, args.value(2), args.value(3).toInt(), 9001, 10000, true);
    if (args.value(1) == QLatin1String("--terminal"))
        return TerminalChild(childConnection, args.value(2), args.value(3).toInt(), args.value(4).toInt());

    if (args.value(1) == QLatin1String("--store")) {
        // The store against the C API only: devicecomm_bench --store records runs
        QTemporaryDir dir;
        SetAppDir(dir.path() + QLatin1Char('/'));
        std::vector<double> store, capi, storeCpu, capiCpu;
        const auto cpu = [] {
            timespec t{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
            return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
        };
        for (int run = 0; run < args.value(3).toInt(); ++run) {
            double c0 = cpu();
            capi.push_back(SqliteCApi(dir.path() + QStringLiteral("/c%1.db").arg(run), args.value(2).toInt()));
            capiCpu.push_back(cpu() - c0);
            c0 = cpu();
            store.push_back(
                StoreAlone(QStringLiteral("Provider=SQLite;Data Source=") + dir.path() + QStringLiteral("/s%1.db").arg(run),
                           args.value(2).toInt()));
            storeCpu.push_back(cpu() - c0);
        }
        PrintStats("the program's check-in store alone", store, "s");
        PrintStats("same rows, same duplicate check, sqlite3 C API", capi, "s");
        PrintStats("  CPU of the store (with its schema made)", storeCpu, "s");
        PrintStats("  CPU of the C API (with its schema made)", capiCpu, "s");
        return 0;
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    const QString server = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir dir;
    const QString folder = dir.path();
    SetAppDir(folder + QLatin1Char('/'));
    const auto sqlite = [&](const QString &name) {
        return QStringLiteral("Provider=SQLite;Data Source=") + folder + QLatin1Char('/') + name;
    };

    // SQLite: the road, ten times as many records, the C API (both sizes), the library alone.
    std::vector<double> road, roadTen, capi, capiTen, store, library;
    ChildResult firstPeak, tenPeak;
    bool allStored = true;
    for (int run = 0; run < runs; ++run) {
        const ChildResult r =
            RunChild({QStringLiteral("--road"), folder, QString::number(count)}, sqlite(QStringLiteral("road%1.db").arg(run)));
        allStored = allStored && r.ok && r.stored == count;
        road.push_back(r.seconds);
        if (r.growthKb > firstPeak.growthKb)
            firstPeak = r;
        capi.push_back(SqliteCApi(folder + QStringLiteral("/capi%1.db").arg(run), count));
        store.push_back(StoreAlone(sqlite(QStringLiteral("store%1.db").arg(run)), count));
        library.push_back(LibraryAlone(count));
        QFile::remove(folder + QStringLiteral("/store%1.db").arg(run));
        QFile::remove(folder + QStringLiteral("/road%1.db").arg(run));
        QFile::remove(folder + QStringLiteral("/capi%1.db").arg(run));
    }
    for (int run = 0; run < runs; ++run) {
        const ChildResult r = RunChild({QStringLiteral("--road"), folder, QString::number(10 * count)},
                                       sqlite(QStringLiteral("roadten%1.db").arg(run)));
        allStored = allStored && r.ok && r.stored == 10 * count;
        roadTen.push_back(r.seconds);
        if (r.growthKb > tenPeak.growthKb)
            tenPeak = r;
        capiTen.push_back(SqliteCApi(folder + QStringLiteral("/capiten%1.db").arg(run), 10 * count));
        QFile::remove(folder + QStringLiteral("/roadten%1.db").arg(run));
        QFile::remove(folder + QStringLiteral("/capiten%1.db").arg(run));
    }
    std::printf("SQLite, %d records from one terminal, every one stored and the mark cleared: %s\n", count,
                allStored ? "yes" : "NO");
    PrintStats("terminal -> Checkinout (program)", road, "s");
    PrintStats("same rows, same duplicate check, sqlite3 C API", capi, "s");
    PrintStats("the program's check-in store alone, same rows", store, "s");
    PrintStats("the download alone through the library", library, "s");
    std::printf("%-58s min %8.3f    median %8.3f\n", "program / C API (rate ratio)", Of(capi).min / Of(road).min,
                Of(capi).median / Of(road).median);
    PrintStats(qPrintable(QStringLiteral("terminal -> Checkinout, %1 records").arg(10 * count)), roadTen, "s");
    PrintStats(qPrintable(QStringLiteral("sqlite3 C API, %1 records").arg(10 * count)), capiTen, "s");
    std::printf("%-58s min %8.2f    median %8.2f   (C API: %.2f, %.2f)\n", "ten times the records: time / first time",
                Of(roadTen).min / Of(road).min, Of(roadTen).median / Of(road).median, Of(capiTen).min / Of(capi).min,
                Of(capiTen).median / Of(capi).median);
    std::printf("%-58s %ld kB with %d records (SQLite cache %ld kB), %ld kB with %d (cache %ld kB)\n",
                "memory growth during the download (peak)", firstPeak.growthKb, count, firstPeak.cacheKb, tenPeak.growthKb,
                10 * count, tenPeak.cacheKb);
    std::printf("%-58s %ld kB with %d records, %ld kB with %d (the terminal's records included)\n", "peak resident memory",
                firstPeak.peakKb, count, tenPeak.peakKb, 10 * count);

    // One record end to end, and the library's three turns of it.
    const std::vector<double> one = OneRecord(folder, runs);
    const std::vector<double> turns = LibraryTurns(runs);
    PrintStats("one new record: counters, row stored, mark cleared", one, "ms");
    PrintStats("  of which the library's three request/answer turns", turns, "ms");
    const std::vector<double> pushed = PushedEndToEnd(folder, std::max(runs, 20));
    const std::vector<double> pushedLibrary = PushedLibraryAlone(std::max(runs, 20));
    PrintStats("a record the terminal pushes: committed in Checkinout", pushed, "ms");
    PrintStats("  the library alone: pushed -> result taken", pushedLibrary, "ms");

    if (!server.isEmpty() && DatabaseKind(server) == DbKind::PostgreSQL) {
        TDM dm;
        DM = &dm;
        if (OpenDatabase(dm, server, true)) {
            std::vector<double> pgRoad, pgLibpq, ten;
            bool pgStored = true, tenComplete = true;
            int tenStored = 0;
            for (int run = 0; run < runs; ++run) {
                const ChildResult r = RunChild({QStringLiteral("--road"), folder, QString::number(count)}, server);
                pgStored = pgStored && r.ok && r.stored == count;
                pgRoad.push_back(r.seconds);
                pgLibpq.push_back(LibpqInsert(dm, server, count));
                const AtOnce at = TenAtOnce(dm, server, folder, count / 10);
                tenComplete = tenComplete && at.complete && at.stored == count;
                tenStored = at.stored;
                ten.push_back(at.seconds);
            }
            std::printf("PostgreSQL, %d records from one terminal, every one stored and the mark cleared: %s\n", count,
                        pgStored ? "yes" : "NO");
            PrintStats("terminal -> Checkinout (program)", pgRoad, "s");
            PrintStats("same rows, same duplicate check, libpq COPY, one transaction", pgLibpq, "s");
            std::printf("%-58s min %8.3f    median %8.3f\n", "program / libpq (rate ratio)", Of(pgLibpq).min / Of(pgRoad).min,
                        Of(pgLibpq).median / Of(pgRoad).median);
            std::vector<double> pgRoadTen, pgLibpqTen;
            for (int run = 0; run < runs; ++run) {
                const ChildResult r = RunChild({QStringLiteral("--road"), folder, QString::number(10 * count)}, server);
                pgStored = pgStored && r.ok && r.stored == 10 * count;
                pgRoadTen.push_back(r.seconds);
                pgLibpqTen.push_back(LibpqInsert(dm, server, 10 * count));
            }
            PrintStats(qPrintable(QStringLiteral("terminal -> Checkinout, %1 records").arg(10 * count)), pgRoadTen, "s");
            PrintStats(qPrintable(QStringLiteral("libpq COPY, %1 records").arg(10 * count)), pgLibpqTen, "s");
            std::printf("%-58s min %8.3f    median %8.3f\n", "program / libpq (rate ratio), ten times the records",
                        Of(pgLibpqTen).min / Of(pgRoadTen).min, Of(pgLibpqTen).median / Of(pgRoadTen).median);
            std::printf("%-58s min %8.2f    median %8.2f   (libpq: %.2f, %.2f)\n", "ten times the records: time / first time",
                        Of(pgRoadTen).min / Of(pgRoad).min, Of(pgRoadTen).median / Of(pgRoad).median,
                        Of(pgLibpqTen).min / Of(pgLibpq).min, Of(pgLibpqTen).median / Of(pgLibpq).median);
            std::printf("ten terminals of %d records at once, each its own process: %d rows, every download complete: %s\n",
                        count / 10, tenStored, tenComplete ? "yes" : "NO");
            PrintStats("ten terminals at once, wall time", ten, "s");
            pgStored = pgStored && tenComplete;
            allStored = allStored && pgStored;
            dm.closeConnection();
        }
        DM = nullptr;
    }
    return allStored ? 0 : 1;
}
