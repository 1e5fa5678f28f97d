#pragma once
// The simulated enrolment devices together, for the tests and tools that run the employee editor
// without a scanner, a card reader, a USB terminal or a camera: each works on its own the way an
// operator trying the editor would use it.
#include "management/enrolment/enrolmentdevices.h"

namespace stlx::sim {

// The simulated scanner (it enrols by itself), a card reader whose card carries the key the program
// writes with (as the terminals' cards do), a CD-ROM drive with a USB terminal behind it and a camera.
EnrolmentDevices MakeSimulatedEnrolmentDevices();

// Makes every editor from now on get the simulated devices; until the returned value goes.
class SimulatedEnrolmentDevicesInstalled
{
public:
    SimulatedEnrolmentDevicesInstalled() { SetEnrolmentDevicesFactory(MakeSimulatedEnrolmentDevices); }
    ~SimulatedEnrolmentDevicesInstalled() { SetEnrolmentDevicesFactory(nullptr); }
    SimulatedEnrolmentDevicesInstalled(const SimulatedEnrolmentDevicesInstalled &) = delete;
    SimulatedEnrolmentDevicesInstalled &operator=(const SimulatedEnrolmentDevicesInstalled &) = delete;
};

} // namespace stlx::sim
