// Stand-in for the fingerprint-scanner libraries, for tests: the calls of the first library (or, built
// with STLX_SCANNER_SECOND_VARIANT, the seven calls of the TX57+ library with its shorter match
// argument lists) over one simulated scanner (tools/scanner_sim.h), plus OrvSim_* calls through
// which a test scripts the scanner and reads what was called.
//
// OrvProcess makes a recognisable template from the image it is given. Template bytes 0-2: the
// number of pixels that are not white, big-endian; bytes 3-168: 0x5A. An all-white image has no
// finger: 5. Arguments other than 1, 1, 94: 7.
#include "tools/scanner_sim.h"

#include <cstdint>
#include <cstring>
#include <string>

#define ORV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
stlx::sim::ScannerSimulator &Scanner()
{
    static stlx::sim::ScannerSimulator scanner;
    return scanner;
}

#ifdef STLX_SCANNER_SECOND_VARIANT
constexpr bool Second = true;
#else
constexpr bool Second = false;
#endif
} // namespace

ORV_EXPORT short OrvFindDevice(unsigned char *buffer)
{
    if (buffer)
        std::memset(buffer, 0, 2048);
    return static_cast<short>(Scanner().FindDevice());
}

ORV_EXPORT short OrvOpenDevice(short index, void *)
{
    return static_cast<short>(Scanner().OpenDevice(index));
}

#ifndef STLX_SCANNER_SECOND_VARIANT
ORV_EXPORT short OrvCloseDevice(short index)
{
    Scanner().CloseDevice(index);
    return 0;
}

ORV_EXPORT short OrvOpenLED(short index)
{
    Scanner().OpenLED(index);
    return 0;
}

ORV_EXPORT short OrvCloseLED(short index)
{
    Scanner().CloseLED(index);
    return 0;
}
#endif

ORV_EXPORT short OrvGetImage(short index, unsigned char *image, short *fingerFlag)
{
    const bool finger = image && Scanner().GetImage(index, image);
    if (fingerFlag)
        *fingerFlag = finger ? 1 : 0;
    return 0;
}

ORV_EXPORT short OrvShowImage(void *, unsigned char *, int, int, int, int, int, int, int, int)
{
    return 0;
}

ORV_EXPORT short OrvProcess(unsigned char *image, unsigned char *templ, unsigned char *work, int a, int b, short c)
{
    return static_cast<short>(Scanner().Process(image, templ, a == 1 && b == 1 && c == 94 && work));
}

#ifdef STLX_SCANNER_SECOND_VARIANT
ORV_EXPORT short OrvMatch(unsigned char *a, unsigned char *b, int level)
{
    return static_cast<short>(Scanner().Match(a, b, level, 0, Second));
}

ORV_EXPORT short OrvMatchN(unsigned char *templ, unsigned char *slotArray, short count, int level)
{
    return static_cast<short>(Scanner().MatchN(templ, slotArray, count, level, 0, Second));
}
#else
ORV_EXPORT short OrvMatch(unsigned char *a, unsigned char *b, int level, int range)
{
    return static_cast<short>(Scanner().Match(a, b, level, range, Second));
}

ORV_EXPORT short OrvMatchN(unsigned char *templ, unsigned char *slotArray, int count, int level, int range)
{
    return static_cast<short>(Scanner().MatchN(templ, slotArray, count, level, range, Second));
}
#endif

// The test's side.
ORV_EXPORT void OrvSim_Reset()
{
    Scanner().Reset();
}

ORV_EXPORT void OrvSim_SetAttached(int count)
{
    Scanner().attached = count;
}

ORV_EXPORT void OrvSim_SetFailOpen(int fail)
{
    Scanner().failOpen = fail != 0;
}

ORV_EXPORT void OrvSim_SetProcessFailures(int count)
{
    Scanner().processFailures = count;
}

// 1 when the script parsed.
ORV_EXPORT int OrvSim_SetScript(const char *script)
{
    return script && Scanner().SetScript(std::string(script)) ? 1 : 0;
}

// The journal as lines into buffer (always ended by a zero byte); the length it needs.
ORV_EXPORT int OrvSim_Journal(char *buffer, int size)
{
    std::string text;
    for (const std::string &line : Scanner().journal)
        text += line + '\n';
    if (buffer && size > 0) {
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(text.size()) + 1;
}

ORV_EXPORT int OrvSim_ImagesTaken()
{
    return Scanner().imagesTaken;
}
