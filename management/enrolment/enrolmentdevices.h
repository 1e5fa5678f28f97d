#pragma once
// The enrolment devices of the program: the scanner libraries, the card-reader library, the CD-ROM
// drives of USB terminals and the cameras, as found on this computer, or the simulators where
// Att.ini's [Devices] names them: FingerScanner, CardReader, UsbTerminal and Camera each take
// "Device" (the default) or "Simulator".
#include "platform/camera.h"
#include "platform/cardreader.h"
#include "platform/fingerscanner.h"
#include "platform/scsidrives.h"

#include <memory>

struct EnrolmentDevices
{
    std::unique_ptr<ScannerLibraries> scanners;
    std::unique_ptr<CardReaderLibrary> cardReader; // null: no reader library
    std::unique_ptr<ScsiDrives> drives;
    std::unique_ptr<CameraSource> camera;
};

// Whether [Devices] selects the simulator for a device key.
bool SimulatorSelected(const QString &deviceKey);

// The devices as the settings and the program folder give them now.
EnrolmentDevices MakeEnrolmentDevices();
