#include "management/enrolment/enrolmentdevices.h"

#include "core/settings.h"
#include "management/enrolment/cardsettings.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "tools/camera_sim.h"
#include "tools/cardreader_sim.h"
#include "tools/simulated_scanners.h"
#include "tools/usbterminal_sim.h"

bool SimulatorSelected(const QString &deviceKey)
{
    return AttIni().readString(QStringLiteral("Devices"), deviceKey).compare(QLatin1String("Simulator"), Qt::CaseInsensitive)
           == 0;
}

EnrolmentDevices MakeEnrolmentDevices()
{
    EnrolmentDevices d;
    if (SimulatorSelected(QStringLiteral("FingerScanner")))
        d.scanners = std::make_unique<stlx::sim::SimulatedScanners>();
    else
        d.scanners = std::make_unique<ProgramFolderScanners>(AppDir());

    if (SimulatorSelected(QStringLiteral("CardReader"))) {
        // Its card carries the key the program writes with, as the terminals' cards do.
        auto reader = std::make_unique<stlx::sim::CardReaderSimulator>();
        reader->SetCardKey(CardSectorKey().toStdString());
        d.cardReader = std::move(reader);
    } else {
        d.cardReader = LoadCardReaderLibrary(AppDir());
    }

    if (SimulatorSelected(QStringLiteral("UsbTerminal")))
        d.drives = std::make_unique<stlx::sim::UsbTerminalSimulator>();
    else
        d.drives = std::make_unique<SgioDrives>();

    if (SimulatorSelected(QStringLiteral("Camera")))
        d.camera = std::make_unique<stlx::sim::CameraSimulator>();
    else
        d.camera = MakeSystemCamera();
    return d;
}
