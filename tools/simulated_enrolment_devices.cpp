/*
 * Builds a new, independent set of simulated devices on each call and hands its ownership to the
 * caller.
 */
#include "tools/simulated_enrolment_devices.h"

#include "management/enrolment/cardsettings.h"
#include "tools/camera_sim.h"
#include "tools/cardreader_sim.h"
#include "tools/simulated_scanners.h"
#include "tools/usbterminal_sim.h"

namespace stlx::sim {

EnrolmentDevices MakeSimulatedEnrolmentDevices()
{
    EnrolmentDevices d;
    d.scanners = std::make_unique<SimulatedScanners>();
    auto reader = std::make_unique<CardReaderSimulator>();
    // The key is set before the move, after which reader is empty.
    reader->SetCardKey(CardSectorKey().toStdString());
    d.cardReader = std::move(reader);
    d.drives = std::make_unique<UsbTerminalSimulator>();
    d.camera = std::make_unique<CameraSimulator>();
    return d;
}

} // namespace stlx::sim
