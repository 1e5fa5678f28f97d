#pragma once
// The outside fingerprint-scanner library (OrvScanner), loaded at run time from the folder this
// library was loaded from, never from the current folder. Only the image-to-template call is used.
namespace stlx {

struct ScannerLibrary {
    // image: 256 × 280 pixels at the start of the scanner's 98,840-byte image buffer; templ: 256
    // bytes out; work: 98,841 bytes; then 1, 1 and 94. 0 when a template was made.
    using ProcessFn = short (*)(unsigned char *image, unsigned char *templ, unsigned char *work, int, int, short);
    ProcessFn OrvProcess = nullptr;
};

constexpr const char *kScannerLibraryFile = "libOrvScanner.so";
constexpr unsigned kScannerImageBytes = 98840;
constexpr unsigned kScannerWorkBytes = 98841;
constexpr unsigned kScannerTemplateBytes = 256;

// The library once it could be loaded (it then stays loaded for the life of the process); null
// while it cannot, and the next call tries again.
const ScannerLibrary *LoadScannerLibrary();

} // namespace stlx
