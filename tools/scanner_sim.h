#pragma once
// A simulated USB fingerprint scanner, the logic behind the scanner-library stand-ins
// (libOrvScanner.so and libOrvScanner_TX57+.so built from tools/orvscanner_sim.cpp) and behind the
// in-process simulator that settings can select.
//
// A finger is a number from 1 to 71,680: its image has that many dark pixels, and the template the
// stand-in makes of an image carries the number of dark pixels in bytes 0-2 (big-endian), 0x5A in
// bytes 3-168 and zeros after. Two templates match when they carry the same non-zero number.
//
// What lies on the scanner follows a script: steps of "finger f for n images" (f = 0: nothing on
// the scanner). After the last step nothing lies on it, or, in automatic mode, a new finger is
// pressed twice with the finger lifted in between, as a person enrolling would (each opening of the
// scanner starts with a new finger).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace stlx::sim {

struct ScannerStep
{
    int finger = 0; // 0: lifted
    int images = 1; // how many images the step lasts
};

class ScannerSimulator
{
public:
    static constexpr int ImageWidth = 256, ImageHeight = 280, ImageBytes = 98840, TemplateBytes = 256;
    static constexpr int LargestFinger = ImageWidth * ImageHeight;

    // Behaviour.
    int attached = 1;        // what FindDevice answers
    bool failOpen = false;   // OpenDevice answers -1
    int processFailures = 0; // the next n templates cannot be made
    bool automatic = false;  // endless presses after the script

    void Reset();
    void SetScript(std::vector<ScannerStep> steps);
    // "7*3 0*2 7*3": finger 7 for three images, lifted for two, finger 7 again; false when it does not parse.
    bool SetScript(const std::string &text);

    // The calls. second: the call came through the TX57+ library's shorter argument list.
    int FindDevice();
    int OpenDevice(int index);
    void CloseDevice(int index);
    void OpenLED(int index);
    void CloseLED(int index);
    bool GetImage(int index, std::uint8_t *image);
    int Process(const std::uint8_t *image, std::uint8_t *templ, bool argumentsRight);
    int Match(const std::uint8_t *a, const std::uint8_t *b, int level, int range, bool second);
    int MatchN(const std::uint8_t *templ, const std::uint8_t *slotArray, int count, int level, int range, bool second);

    // Observations: every call but the image and template ones, in order; and those two counted.
    std::vector<std::string> journal;
    int imagesTaken = 0, templatesMade = 0;
    bool open = false, lightOn = false;

    // The image of a finger and the template the stand-in makes of it (for fixtures).
    static void MakeImage(int finger, std::uint8_t *image);
    static std::array<std::uint8_t, TemplateBytes> TemplateOf(int finger);
    // The finger a template carries; 0 for none.
    static int FingerOf(const std::uint8_t *templ);
    // The stand-in's template rule: 0 and the template, 5 for an image without a finger.
    static int MakeTemplate(const std::uint8_t *image, std::uint8_t *templ);

private:
    int nextAutomaticFinger();
    std::vector<ScannerStep> m_steps;
    std::size_t m_step = 0;
    int m_used = 0; // images taken in the current step
    int m_autoFinger = 1000, m_autoPhase = 0;
};

} // namespace stlx::sim
