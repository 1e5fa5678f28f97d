// Image helpers: a 338-byte fingerprint template from one or two 8-bit BMP images through the
// scanner library, its upload, and turning a BMP file by 180°.
#include "devicelib/bmp_image.h"
#include "devicelib/scanner_library.h"
#include "devicelib/stlx_private.h"

#include <cstring>

namespace stlx {
namespace {

constexpr int kTemplateFlag338 = DEV_TYPE_FLAG_FP_LEN_338;
constexpr std::size_t kHalfTemplate = 169;
constexpr int kNoScanner = 3;
constexpr int kBadInput = 4;

// One image through the scanner: read, fitted, processed into templ; the scanner's result, or
// kBadInput when the image cannot be read.
int ProcessImage(const ScannerLibrary &scanner, const char *path, std::vector<unsigned char> &templ,
                 std::vector<unsigned char> &work)
{
    const auto image = openBMP(path);
    if (!image) {
        STLX_ALM("%s,openBMP fail!", path);
        return kBadInput;
    }
    std::vector<unsigned char> buffer = adjustBitmap_size(*image);
    buffer.resize(kScannerImageBytes, 0xFF); // the scanner's own image size: it may read that far
    return scanner.OrvProcess(buffer.data(), templ.data(), work.data(), 1, 1, 94);
}

// Shared by both exports (which must not call each other through the export table).
int ImageToTemplate(const char *imagePath, const char *secondImagePath, std::uint8_t *template338, int templateFlag)
{
    if (!imagePath || !template338) {
        STLX_ALM("pimagein is null!");
        return kBadInput;
    }
    if (templateFlag != kTemplateFlag338) {
        STLX_ALM("flag mismatch!Only supported DEV_TYPE_FLAG_FP_LEN_338");
        return kBadInput;
    }
    const ScannerLibrary *scanner = LoadScannerLibrary();
    if (!scanner)
        return kNoScanner;
    std::vector<unsigned char> templ(kScannerTemplateBytes, 0), work(kScannerWorkBytes, 0);
    const int result = ProcessImage(*scanner, imagePath, templ, work);
    if (result != 0)
        return result;
    std::memcpy(template338, templ.data(), kHalfTemplate);
    // The second half comes from the second image when it can be read (an unreadable one leaves the
    // first output in place, so the half repeats the first); the scanner's verdict on it is not used.
    if (secondImagePath)
        ProcessImage(*scanner, secondImagePath, templ, work);
    std::memcpy(template338 + kHalfTemplate, templ.data(), kHalfTemplate);
    return 0;
}

} // namespace
} // namespace stlx

using namespace stlx;

extern "C" {

STLX_API int Stlx_Img2FingerPrint(const char *imagePath, const char *secondImagePath, uint8_t *template338, int templateFlag)
{
    return ImageToTemplate(imagePath, secondImagePath, template338, templateFlag);
}

STLX_API int Stlx_UploadFingerPrint_img(STLX_HANDLE h, int i, const uint8_t *employeeKey, int finger, const char *imagePath,
                                        const char *secondImagePath)
{
    std::uint8_t templ[338] = {};
    const int code = ImageToTemplate(imagePath, secondImagePath, templ, kTemplateFlag338);
    if (code != 0)
        return -(code + 10);
    return Stlx_UploadFingerPrint(h, i, employeeKey, finger, templ, sizeof templ);
}

STLX_API int Stlx_bmp_rotate_180(const char *path)
{
    if (!path)
        return -1;
    auto image = openBMP(path);
    if (!image)
        return -1;
    rotate_180(*image);
    return WriteBmp(path, *image) ? 0 : -1;
}

} // extern "C"
