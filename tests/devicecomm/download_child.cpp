// A program that downloads the new records of one terminal into the database and is killed by the test
// that started it, at any moment: what a crash or a power cut does to a download.
//   STLX_CHILD_CONNECTION=<connection string> devicecomm_download_child <program folder> <client number>
// It prints "connected" once the terminal answers, then downloads; exit code 0 after a complete download.
#include "core/db/datamodule.h"
#include "core/settings.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/recorddownload.h"
#include "devicecomm/resultpump.h"
#include "platform/appdir.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    SetAppDir(QString::fromLocal8Bit(argv[1]));
    TDM dm;
    DM = &dm;
    QString error;
    if (!dm.openConnection(qEnvironmentVariable("STLX_CHILD_CONNECTION"), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 2;
    }
    DeviceSession().library = Stlx_Start_With_Param(0, 0);
    Stlx_SetSdkConfig(DeviceSession().library, 0, 0, 0);
    TResultPump pump{DeviceSession()};
    pump.start();
    BaseSet.NET_RespTimeout = 5;

    TQuery row(&dm);
    row.setSql(QStringLiteral("select * from FingerClient where ClientNumber=:n"));
    row.setParam(QStringLiteral("n"), QString::fromLocal8Bit(argv[2]).toInt());
    if (!row.open() || row.isEmpty())
        return 2;
    LoadCurrentTerminal(DeviceSession(), row);
    if (!ConnectCurrentDevice(DeviceSession())) {
        std::fprintf(stderr, "the terminal does not answer\n");
        return 3;
    }
    std::printf("connected\n");
    std::fflush(stdout);
    const bool ok = DownloadNewRecords(DeviceSession(), QStringLiteral("1(T1)"));
    pump.stop();
    Stlx_Stop(DeviceSession().library);
    return ok && DeviceSession().receivedCount == DeviceSession().expectedCount ? 0 : 1;
}
