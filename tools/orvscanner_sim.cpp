// Stand-in for the fingerprint-scanner library, for the device library's tests: its OrvProcess
// makes a recognisable template from the image it is given. Template bytes 0-2: the number of
// pixels that are not white, big-endian; bytes 3-168: 0x5A. An all-white image has no finger: 5.
// Arguments other than 1, 1, 94: 7.
#include <cstdint>
#include <cstring>

extern "C" __attribute__((visibility("default"))) short OrvProcess(unsigned char *image, unsigned char *templ,
                                                                   unsigned char *work, int a, int b, short c)
{
    if (a != 1 || b != 1 || c != 94 || !work)
        return 7;
    std::uint32_t dark = 0;
    for (int k = 0; k < 256 * 280; ++k)
        dark += image[k] != 0xFF;
    if (dark == 0)
        return 5;
    std::memset(templ, 0, 256);
    templ[0] = static_cast<unsigned char>(dark >> 16);
    templ[1] = static_cast<unsigned char>(dark >> 8);
    templ[2] = static_cast<unsigned char>(dark);
    std::memset(templ + 3, 0x5A, 166);
    return 0;
}
