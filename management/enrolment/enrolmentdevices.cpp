/*
 * Hands out a set of devices that the caller owns, from a replaceable factory or from this
 * computer.
 */
#include "management/enrolment/enrolmentdevices.h"

#include "platform/appdir.h"

namespace {

// A function-local static is constructed on first use, so setting a factory during static
// initialisation also works.
EnrolmentDevicesFactory &Factory()
{
    static EnrolmentDevicesFactory factory;
    return factory;
}

} // namespace

void SetEnrolmentDevicesFactory(EnrolmentDevicesFactory factory)
{
    Factory() = std::move(factory);
}

EnrolmentDevices MakeSystemEnrolmentDevices()
{
    EnrolmentDevices d;
    d.scanners = std::make_unique<ProgramFolderScanners>(AppDir());
    d.cardReader = LoadCardReaderLibrary(AppDir());
    d.drives = std::make_unique<SgioDrives>();
    d.camera = MakeSystemCamera();
    return d;
}

EnrolmentDevices MakeEnrolmentDevices()
{
    return Factory() ? Factory()() : MakeSystemEnrolmentDevices();
}
