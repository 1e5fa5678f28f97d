#pragma once
// The simulated scanner (tools/scanner_sim.h) behind the scanner-library interface of the enrolment.
#include "platform/fingerscanner.h"
#include "tools/scanner_sim.h"

#include <memory>

namespace stlx::sim {

// The simulated scanner behind the first library's calls, in process (settings select it, tests
// use it where no library loading is looked at). It is always found; the second library is not.
class SimulatedScanners : public ScannerLibraries
{
public:
    SimulatedScanners();
    ~SimulatedScanners() override;
    ScannerSimulator scanner;
    FingerScannerLibrary *library(ScannerVariant variant) override;

private:
    std::unique_ptr<FingerScannerLibrary> m_first;
};

} // namespace stlx::sim
