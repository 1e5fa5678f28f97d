// Records per second from one simulated terminal into the SQLite database, through the device
// library, the result pump, the dispatcher and the check-in store; against the raw rate of inserting
// the same rows into SQLite in one transaction. Run by hand: devicecomm_bench [records]
#include "core/db/datamodule.h"
#include "core/db/upgrade.h"
#include "core/settings.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/recorddownload.h"
#include "devicecomm/resultpump.h"
#include "devicecomm/terminaltime.h"
#include "platform/appdir.h"
#include "tools/terminal_sim.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

constexpr std::uint32_t FirstSecond = 762480000; // 2024-03-01 00:00:00

bool OpenDatabase(TDM &dm, const QString &file)
{
    QString error;
    if (!dm.openConnection(QStringLiteral("Provider=SQLite;Data Source=") + file, &error) || !UpgradeDatabase({}, &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// A simulated terminal holding count new records (500 employees, one record a second).
stlx::sim::TerminalState BenchTerminal(std::uint32_t machineId, int count)
{
    stlx::sim::TerminalState state;
    state.machineId = machineId;
    for (int k = 0; k < count; ++k)
        state.records.push_back(stlx::sim::MakeRecord(10000 + k % 500, FirstSecond + static_cast<std::uint32_t>(k), 1));
    state.newRecords = state.records.size();
    return state;
}

// The whole road: the terminal holds `count` new records; one download brings them into Checkinout.
double RoadRate(const QString &folder, int count, int &stored)
{
    TDM dm;
    DM = &dm;
    if (!OpenDatabase(dm, folder + QStringLiteral("/road.db")))
        return 0;
    LibraryHandle = Stlx_Start_With_Param(0, 0);
    Stlx_SetSdkConfig(LibraryHandle, 0, 0, 0);
    stlx::sim::SimHost sim;
    std::uint16_t port = 0;
    sim.AddListening(port, BenchTerminal(9001, count));
    sim.Start();
    TResultPump pump;
    pump.start();

    QSqlQuery(dm.database())
        .exec(QStringLiteral("insert into FingerClient(Clientid,ClientNumber,ClientName,LinkMode,IPaddress,CommPort,DeviceType)"
                             " values(9001,1,'Bench',1,'127.0.0.1',%1,0)")
                  .arg(port));
    TQuery row(&dm);
    row.setSql(QStringLiteral("select * from FingerClient where ClientNumber=1"));
    row.open();
    LoadCurrentTerminal(row);
    BaseSet.NET_RespTimeout = 10;
    double rate = 0;
    if (ConnectCurrentDevice()) {
        QElapsedTimer clock;
        clock.start();
        const std::clock_t cpu = std::clock();
        const bool ok = DownloadNewRecords(QStringLiteral("1(Bench)"));
        const double seconds = clock.nsecsElapsed() / 1e9;
        rate = ReceivedCount / seconds;
        std::printf("road: %s, %d of %d records in %.2f s (CPU of all threads %.2f s)\n", ok ? "complete" : "INCOMPLETE",
                    ReceivedCount, count, seconds, static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC);
    } else {
        std::fprintf(stderr, "the simulated terminal could not be connected\n");
    }
    TQuery rows(&dm);
    rows.setSql(QStringLiteral("select count(*) from Checkinout"));
    stored = rows.open() ? rows.value(0).toInt() : -1;
    pump.stop();
    sim.Stop();
    Stlx_Stop(LibraryHandle);
    LibraryHandle = nullptr;
    dm.closeConnection();
    DM = nullptr;
    return rate;
}

// The library alone: the same download taken with Stlx_Update in a tight loop and thrown away, to
// tell the network and the library's share from the program's.
double LibraryRate(int count)
{
    STLX_HANDLE h = Stlx_Start_With_Param(0, 0);
    Stlx_SetSdkConfig(h, 0, 0, 0);
    stlx::sim::SimHost sim;
    sim.AddConnecting("127.0.0.1", static_cast<std::uint16_t>(Stlx_Get_Service_Port(h)), BenchTerminal(9002, count));
    sim.Start();
    std::vector<char> buffer(TResultPump::BufferSize);
    int idx = 0, type = 0, taken = 0, devIdx = 0;
    QElapsedTimer clock;
    clock.start();
    while (devIdx == 0 && clock.elapsed() < 5000)
        if (Stlx_Update(h, &idx, &type, buffer.data(), static_cast<int>(buffer.size())) > 0 && type == STLX_RES_DEV_ONLINE)
            devIdx = idx;
    Stlx_GetRecordInfoStatus(h, devIdx); // the library pages by the counters it holds
    while (clock.elapsed() < 5000)
        if (Stlx_Update(h, &idx, &type, buffer.data(), static_cast<int>(buffer.size())) > 0 && type == STLX_RES_RECORD_INFO)
            break;
    clock.restart();
    Stlx_DownloadAllNewRecords(h, devIdx);
    while (taken < count && clock.elapsed() < 120000)
        if (Stlx_Update(h, &idx, &type, buffer.data(), static_cast<int>(buffer.size())) > 0 && type == STLX_RES_DLRECORD_NEW)
            ++taken;
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("library alone: %d records in %.2f s\n", taken, seconds);
    sim.Stop();
    Stlx_Stop(h);
    return taken / seconds;
}

// The same rows inserted directly, one prepared statement in one transaction.
double RawRate(const QString &folder, int count)
{
    TDM dm;
    DM = &dm;
    if (!OpenDatabase(dm, folder + QStringLiteral("/raw.db")))
        return 0;
    QSqlDatabase db = dm.database();
    QElapsedTimer clock;
    clock.start();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,"
                             "Exported,Checked,mask) values(?,?,0,1,0,1,0,0,0,2)"));
    for (int k = 0; k < count; ++k) {
        q.addBindValue(QString::number(10000 + k % 500));
        q.addBindValue(TerminalTimeToDateTime(FirstSecond + static_cast<std::uint32_t>(k)).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        q.exec();
    }
    db.commit();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("raw:  %d rows in %.2f s\n", count, seconds);
    dm.closeConnection();
    DM = nullptr;
    return count / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    SetAppDir(dir.path() + QStringLiteral("/"));
    int stored = 0;
    const double road = RoadRate(dir.path(), count, stored);
    const double raw = RawRate(dir.path(), count);
    const double library = LibraryRate(count);
    std::printf("stored rows: %d\n", stored);
    std::printf("road %.0f records/s, raw %.0f rows/s, road/raw %.3f; library alone %.0f records/s\n", road, raw,
                raw > 0 ? road / raw : 0.0, library);
    return stored == count ? 0 : 1;
}
