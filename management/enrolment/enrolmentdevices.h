#pragma once
// The enrolment devices of the program: the scanner libraries, the card-reader library, the CD-ROM
// drives of USB terminals and the cameras, as found on this computer. The program works with these
// only; tests and tools that run the editor without such hardware hand it devices of their own through
// SetEnrolmentDevicesFactory, which the program itself never calls.
#include "platform/camera.h"
#include "platform/cardreader.h"
#include "platform/fingerscanner.h"
#include "platform/scsidrives.h"

#include <functional>
#include <memory>

struct EnrolmentDevices
{
    std::unique_ptr<ScannerLibraries> scanners;
    std::unique_ptr<CardReaderLibrary> cardReader; // null: no reader library
    std::unique_ptr<ScsiDrives> drives;
    std::unique_ptr<CameraSource> camera;
};

using EnrolmentDevicesFactory = std::function<EnrolmentDevices()>;

// Makes MakeEnrolmentDevices hand out the factory's devices from now on; an empty factory gives the
// computer's own again.
void SetEnrolmentDevicesFactory(EnrolmentDevicesFactory factory);

// The computer's own devices: the libraries of the program folder, the system's drives and cameras.
EnrolmentDevices MakeSystemEnrolmentDevices();

// The devices an editor works with now: the factory's when one is set, else the computer's own.
EnrolmentDevices MakeEnrolmentDevices();
