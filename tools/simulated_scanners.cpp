/*
 * Presents one ScannerSimulator through the scanner-library interface, so code written for a real
 * library drives the simulator instead. The adapter keeps no state: its calls go to the shared
 * scanner member, where a test can script and observe them.
 */
#include "tools/simulated_scanners.h"

namespace stlx::sim {

namespace {
class SimulatedScannerLibrary : public FingerScannerLibrary
{
public:
    explicit SimulatedScannerLibrary(ScannerSimulator &s) : m_s(s) {}
    ScannerVariant variant() const override { return ScannerVariant::First; }
    int FindDevice() override { return m_s.FindDevice(); }
    int OpenDevice(int index) override { return m_s.OpenDevice(index); }
    void CloseDevice(int index) override { m_s.CloseDevice(index); }
    void OpenLED(int index) override { m_s.OpenLED(index); }
    void CloseLED(int index) override { m_s.CloseLED(index); }
    bool GetImage(int index, std::uint8_t *image) override { return m_s.GetImage(index, image); }
    int Process(std::uint8_t *image, std::uint8_t *templ) override { return m_s.Process(image, templ, true); }
    // The level 9 and range 30 are only written to the journal; they do not affect whether
    // templates match.
    int Match(const std::uint8_t *a, const std::uint8_t *b) override { return m_s.Match(a, b, 9, 30, false); }
    int MatchN(const std::uint8_t *t, const std::uint8_t *slotArray, int count) override
    {
        return m_s.MatchN(t, slotArray, count, 9, 30, false);
    }

private:
    ScannerSimulator &m_s;
};
} // namespace

SimulatedScanners::SimulatedScanners() : m_first(std::make_unique<SimulatedScannerLibrary>(scanner))
{
    scanner.automatic = true;
}

SimulatedScanners::~SimulatedScanners() = default;

FingerScannerLibrary *SimulatedScanners::library(ScannerVariant variant)
{
    // Variants other than First get null, and the returned library stays owned by this object.
    return variant == ScannerVariant::First ? m_first.get() : nullptr;
}

} // namespace stlx::sim
