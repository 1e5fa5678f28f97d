/*
 * Plays a fingerprint scanner from a script of steps, each a finger number and a count of images.
 * GetImage() walks the script and paints the current finger as that many dark pixels, Process()
 * counts them into a template, and Match() and MatchN() compare the counts, so a finger number
 * survives the whole path. Images come only while the device is open, and the script position
 * moves only when GetImage() is called on an open device, not with time.
 */
#include "tools/scanner_sim.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace stlx::sim {

namespace {
constexpr int TemplatePatternEnd = 169; // bytes 3-168 carry the pattern byte
constexpr std::uint8_t PatternByte = 0x5A;
constexpr int NoFingerResult = 5, WrongArgumentsResult = 7, NoMatchResult = 1;
// One press of the automatic mode lasts this many images; so does the lifted finger between presses.
constexpr int AutomaticPressImages = 20;

// Draws bands by squared distance from the centre, squeezing y by 4/5 so the print is taller than
// wide. Along the middle row, dx 0 gives band 0 (ridge), dx 10 gives 100 / 96 = 1 (gap) and dx 14
// gives 196 / 96 = 2 (ridge).
bool OnRing(int x, int y)
{
    const int dx = x - ScannerSimulator::ImageWidth / 2, dy = (y - ScannerSimulator::ImageHeight / 2) * 4 / 5;
    const int r2 = dx * dx + dy * dy;
    return r2 < 110 * 110 && (r2 / 96) % 2 == 0;
}
} // namespace

// This also clears the journal and counters and turns automatic mode off.
void ScannerSimulator::Reset()
{
    *this = ScannerSimulator();
}

void ScannerSimulator::SetScript(std::vector<ScannerStep> steps)
{
    m_steps = std::move(steps);
    m_step = 0;
    m_used = 0;
}

// The steps are collected apart and installed only once all of them parse, so a bad token leaves
// the running script as it was. An empty text is valid and leaves nothing on the scanner.
bool ScannerSimulator::SetScript(const std::string &text)
{
    std::vector<ScannerStep> steps;
    std::istringstream in(text);
    std::string token;
    while (in >> token) {
        ScannerStep s;
        const auto star = token.find('*');
        try {
            s.finger = std::stoi(token.substr(0, star));
            s.images = star == std::string::npos ? 1 : std::stoi(token.substr(star + 1));
        } catch (...) {
            return false;
        }
        if (s.finger < 0 || s.finger > LargestFinger || s.images < 1)
            return false;
        steps.push_back(s);
    }
    SetScript(std::move(steps));
    return true;
}

int ScannerSimulator::FindDevice()
{
    journal.push_back("FindDevice");
    return attached;
}

int ScannerSimulator::OpenDevice(int index)
{
    journal.push_back("OpenDevice " + std::to_string(index));
    if (attached <= 0 || failOpen || index != 0)
        return -1;
    open = true;
    // Dropping the remaining steps makes the next GetImage() queue a fresh finger; the finger
    // counter itself carries on.
    if (automatic) // each opening is a new person at the scanner
        SetScript(std::vector<ScannerStep>{});
    return 0;
}

void ScannerSimulator::CloseDevice(int index)
{
    journal.push_back("CloseDevice " + std::to_string(index));
    open = false;
}

void ScannerSimulator::OpenLED(int index)
{
    journal.push_back("OpenLED " + std::to_string(index));
    lightOn = open;
}

void ScannerSimulator::CloseLED(int index)
{
    journal.push_back("CloseLED " + std::to_string(index));
    lightOn = false;
}

int ScannerSimulator::nextAutomaticFinger()
{
    return m_autoFinger++;
}

// False means either a closed device or no finger; in both cases the image buffer is left
// untouched, yet the call is counted.
bool ScannerSimulator::GetImage(int index, std::uint8_t *image)
{
    ++imagesTaken;
    if (!open || index != 0)
        return false;
    if (m_step >= m_steps.size() && automatic) {
        const int f = nextAutomaticFinger();
        // One finger takes 80 images: 20 pressed, 20 lifted, 20 pressed, 20 lifted.
        m_steps.insert(
            m_steps.end(),
            {{f, AutomaticPressImages}, {0, AutomaticPressImages}, {f, AutomaticPressImages}, {0, AutomaticPressImages}});
    }
    if (m_step >= m_steps.size())
        return false;
    const ScannerStep step = m_steps[m_step];
    // A step of 3 images stays current for two calls and moves on during the third, which still
    // shows its finger.
    if (++m_used >= step.images) {
        ++m_step;
        m_used = 0;
    }
    if (step.finger == 0)
        return false;
    MakeImage(step.finger, image);
    return true;
}

int ScannerSimulator::Process(const std::uint8_t *image, std::uint8_t *templ, bool argumentsRight)
{
    // Wrong arguments are answered first and do not use up a scripted failure.
    if (!argumentsRight)
        return WrongArgumentsResult;
    if (processFailures > 0) {
        --processFailures;
        return NoFingerResult;
    }
    const int r = MakeTemplate(image, templ);
    if (r == 0)
        ++templatesMade;
    return r;
}

int ScannerSimulator::Match(const std::uint8_t *a, const std::uint8_t *b, int level, int range, bool second)
{
    journal.push_back(second ? "Match " + std::to_string(level) : "Match " + std::to_string(level) + " " + std::to_string(range));
    const int f = FingerOf(a);
    return f != 0 && f == FingerOf(b) ? 0 : NoMatchResult;
}

int ScannerSimulator::MatchN(const std::uint8_t *templ, const std::uint8_t *slotArray, int count, int level, int range,
                             bool second)
{
    journal.push_back("MatchN " + std::to_string(count) + " " + std::to_string(level)
                      + (second ? std::string() : " " + std::to_string(range)));
    const int f = FingerOf(templ);
    // An empty slot carries 0 as well, so without this check a template without a finger would
    // match it.
    if (f == 0)
        return -1;
    for (int k = 0; k < count; ++k)
        if (FingerOf(slotArray + static_cast<std::size_t>(k) * TemplateBytes) == f)
            return k;
    return -1;
}

void ScannerSimulator::MakeImage(int finger, std::uint8_t *image)
{
    std::memset(image, 0xFF, ImageWidth * ImageHeight);
    // The buffer is longer than the picture: the 98840 - 71680 = 27160 bytes after the pixels are
    // zeroed.
    std::memset(image + ImageWidth * ImageHeight, 0, ImageBytes - ImageWidth * ImageHeight);
    int left = std::clamp(finger, 0, LargestFinger);
    // Ridges first, so that a small finger still looks like one; then the rest row by row.
    for (int pass = 0; pass < 2 && left > 0; ++pass)
        for (int y = 0; y < ImageHeight && left > 0; ++y)
            for (int x = 0; x < ImageWidth && left > 0; ++x) {
                std::uint8_t &p = image[y * ImageWidth + x];
                if (p == 0xFF && (pass == 1 || OnRing(x, y))) {
                    // The shades run from 0x20 to 0x5F, never white, so a painted pixel is not
                    // painted twice and the dark count equals the finger number.
                    p = static_cast<std::uint8_t>(0x20 + (x + y) % 64);
                    --left;
                }
            }
}

int ScannerSimulator::MakeTemplate(const std::uint8_t *image, std::uint8_t *templ)
{
    std::uint32_t dark = 0;
    for (int k = 0; k < ImageWidth * ImageHeight; ++k)
        dark += image[k] != 0xFF;
    // An image without a finger leaves templ unwritten.
    if (dark == 0)
        return NoFingerResult;
    std::memset(templ, 0, TemplateBytes);
    // The largest finger, 71680, is 0x011800 and is stored as 01 18 00; FingerOf() reads it back
    // the same way.
    templ[0] = static_cast<std::uint8_t>(dark >> 16);
    templ[1] = static_cast<std::uint8_t>(dark >> 8);
    templ[2] = static_cast<std::uint8_t>(dark);
    std::memset(templ + 3, PatternByte, TemplatePatternEnd - 3);
    return 0;
}

std::array<std::uint8_t, ScannerSimulator::TemplateBytes> ScannerSimulator::TemplateOf(int finger)
{
    std::vector<std::uint8_t> image(ImageBytes);
    MakeImage(finger, image.data());
    std::array<std::uint8_t, TemplateBytes> t{};
    MakeTemplate(image.data(), t.data());
    return t;
}

int ScannerSimulator::FingerOf(const std::uint8_t *templ)
{
    return (templ[0] << 16) | (templ[1] << 8) | templ[2];
}

} // namespace stlx::sim
