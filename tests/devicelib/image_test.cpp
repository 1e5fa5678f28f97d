// Fingerprint images: fitting to 256 × 280 and turning by 180° on small BMP fixtures, malformed
// files refused, and templates through the scanner stand-in, which the library finds only beside
// itself (a copy of the library sits with the stand-in in a test folder of its own).
#include "devicelib/bmp_image.h"
#include "devicelib/vantrel_sdk.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace stlx;
namespace fs = std::filesystem;

namespace {

using Pixel = std::function<std::uint8_t(int row, int col)>;

// Writes the n low bytes of v at position at, lowest byte first, as BMP fields need: v = 1078
// (0x436) with n = 4 gives 36 04 00 00. The vector must already hold at + n bytes, since nothing
// here grows it.
void PutLe(std::vector<std::uint8_t> &out, std::size_t at, std::uint32_t v, int n)
{
    for (int k = 0; k < n; ++k)
        out[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}

// An 8-bit BMP with a grey palette; rows are stored bottom row first as the file has them, and
// pixel(row, col) is called with the stored row number. Padding bytes are 0xEE.
std::vector<std::uint8_t> Bmp(int width, int height, const Pixel &pixel, int bitCount = 8)
{
    // Rows are padded to a multiple of 4 bytes: width 5 gives (40 + 31) / 32 = 2 words, so 8 bytes
    // with 3 of padding. The sum uses 8 bits per pixel whatever bitCount says, so a 24-bit fixture
    // differs only in its header field.
    const std::size_t rowBytes = ((static_cast<std::size_t>(width) * 8 + 31) / 32) * 4;
    // 14 bytes of file head, 40 of info head and 256 palette entries of 4 bytes make 1078, the
    // number the rotation test uses for the start of the pixels.
    const std::size_t offset = 54 + 1024;
    std::vector<std::uint8_t> file(offset + rowBytes * static_cast<std::size_t>(std::abs(height)), 0xEE);
    std::fill(file.begin(), file.begin() + static_cast<long>(offset), 0);
    file[0] = 'B';
    file[1] = 'M';
    PutLe(file, 2, static_cast<std::uint32_t>(file.size()), 4);
    PutLe(file, 10, offset, 4);
    PutLe(file, 14, 40, 4);
    PutLe(file, 18, static_cast<std::uint32_t>(width), 4);
    PutLe(file, 22, static_cast<std::uint32_t>(height), 4);
    PutLe(file, 26, 1, 2);
    PutLe(file, 28, static_cast<std::uint32_t>(bitCount), 2);
    // Blue, green and red of entry k all equal k, so a pixel's index is also its grey level; the
    // fourth byte stays 0.
    for (int k = 0; k < 256; ++k)
        for (int b = 0; b < 3; ++b)
            file[54 + 4 * static_cast<std::size_t>(k) + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(k);
    for (int r = 0; r < std::abs(height); ++r)
        for (int c = 0; c < width; ++c)
            file[offset + static_cast<std::size_t>(r) * rowBytes + static_cast<std::size_t>(c)] = pixel(r, c);
    return file;
}

class TempFiles
{
public:
    // The process id keeps test programs running side by side apart. Two objects alive in one
    // process would share the folder, and the first destroyed would delete it for both.
    TempFiles() : dir_(fs::temp_directory_path() / ("stlx_bmp_" + std::to_string(::getpid()))) { fs::create_directories(dir_); }
    ~TempFiles() { fs::remove_all(dir_); }
    std::string Write(const std::string &name, const std::vector<std::uint8_t> &bytes) const
    {
        const fs::path p = dir_ / name;
        // The stream is a temporary that closes at the end of this statement, so the bytes are in
        // the file before the path is handed to the library. An existing file of that name is
        // replaced.
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), static_cast<long>(bytes.size()));
        return p.string();
    }
    static std::vector<std::uint8_t> Read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened yields an empty vector, not an error.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    const fs::path &Dir() const { return dir_; }

private:
    fs::path dir_;
};

std::uint8_t Pattern(int r, int c)
{
    // Values stay within 0 to 249, so 0xFF on the canvas can only be fill. A shift by one row
    // changes the value by 3 and a shift by one column by 1 (modulo 250), so either shows up.
    return static_cast<std::uint8_t>((r * 3 + c) % 250);
} // never white
std::uint8_t Black(int, int)
{
    return 0;
}

} // namespace

TEST(BmpFit, ImagesAreCutOrCentredOnTheWhiteCanvas)
{
    struct Probe
    {
        int row, col;       // on the canvas (stored rows)
        int srcRow, srcCol; // -1: white
    };
    struct Case
    {
        const char *name;
        int width, height;
        std::vector<Probe> probes;
    };
    // Each axis is shifted by half the difference in size. For 300 × 100, (300 - 256) / 2 = 22
    // columns are cut on the left and (280 - 100) / 2 = 90 white rows come first, so canvas (90,
    // 0) shows source (0, 22) and the last image row is 189.
    const Case cases[] = {
        {"Exact", 256, 280, {{0, 0, 0, 0}, {279, 255, 279, 255}, {140, 7, 140, 7}}},
        {"TallerLoses40RowsEachEnd", 256, 360, {{0, 0, 40, 0}, {279, 255, 319, 255}}},
        {"NarrowerGets28WhiteColumnsEachSide",
         200,
         280,
         {{0, 27, -1, -1}, {0, 28, 0, 0}, {279, 227, 279, 199}, {5, 228, -1, -1}}},
        {"SmallIsCentred", 10, 10, {{135, 123, 0, 0}, {144, 132, 9, 9}, {134, 123, -1, -1}, {135, 133, -1, -1}}},
        {"WiderAndLower", 300, 100, {{90, 0, 0, 22}, {189, 255, 99, 277}, {89, 0, -1, -1}, {190, 10, -1, -1}}},
    };
    TempFiles files;
    for (const auto &c : cases) {
        const auto image = openBMP(files.Write(c.name, Bmp(c.width, c.height, Pattern)).c_str());
        ASSERT_TRUE(image) << c.name;
        const auto canvas = adjustBitmap_size(*image);
        ASSERT_EQ(canvas.size(), 256u * 280u);
        for (const auto &p : c.probes) {
            // A negative srcRow alone selects white; srcCol is then not read.
            const std::uint8_t want = p.srcRow < 0 ? 0xFF : Pattern(p.srcRow, p.srcCol);
            EXPECT_EQ(canvas[static_cast<std::size_t>(p.row) * 256 + static_cast<std::size_t>(p.col)], want)
                << c.name << " at " << p.row << "," << p.col;
        }
    }
}

TEST(BmpRotate, FileIsTurnedInPlaceAndPaddingStays)
{
    TempFiles files;
    // 3 × 3 has a middle pixel that is its own mirror image and 1 padding byte a row; 5 × 4 has an
    // even number of rows and 3 padding bytes.
    for (auto [w, h] : {std::pair{3, 3}, std::pair{5, 4}}) {
        // Numbers the pixels from 1 to w * h without repeats, so any misplaced pixel is noticed.
        const auto original = Bmp(w, h, [w](int r, int c) { return static_cast<std::uint8_t>(r * w + c + 1); });
        const std::string path = files.Write("r.bmp", original);
        ASSERT_EQ(Stlx_bmp_rotate_180(path.c_str()), 0);
        const auto turned = TempFiles::Read(path);
        ASSERT_EQ(turned.size(), original.size());
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + 1078, turned.begin())) << "heads and palette unchanged";
        const std::size_t rowBytes = ((static_cast<std::size_t>(w) * 8 + 31) / 32) * 4;
        for (int r = 0; r < h; ++r)
            for (std::size_t c = 0; c < rowBytes; ++c) {
                const std::size_t at = 1078 + static_cast<std::size_t>(r) * rowBytes + c;
                // The pixel expected here is the one mirrored in both directions: in 5 × 4, row 0
                // column 0 must hold 3 * 5 + 4 + 1 = 20, which was the last pixel.
                const std::uint8_t want = c >= static_cast<std::size_t>(w)
                                              ? 0xEE
                                              : static_cast<std::uint8_t>((h - 1 - r) * w + (w - 1 - static_cast<int>(c)) + 1);
                EXPECT_EQ(turned[at], want) << w << "x" << h << " row " << r << " col " << c;
            }
        // Sets a known mode before the second turn, which must restore the original bytes and keep
        // the mode, even if the file is rewritten.
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        ASSERT_EQ(Stlx_bmp_rotate_180(path.c_str()), 0);
        EXPECT_EQ(TempFiles::Read(path), original);
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

TEST(BmpRead, MalformedFilesAreRefusedAndLeftAlone)
{
    // The vector is taken by value, so each case damages its own copy and good stays whole.
    auto withField = [](std::vector<std::uint8_t> f, std::size_t at, std::uint32_t v) {
        PutLe(f, at, v, 4);
        return f;
    };
    const auto good = Bmp(8, 8, Pattern);
    auto truncated = good;
    truncated.resize(truncated.size() - 1);
    // Each case breaks one thing. HugeWidth times 8 bits is 2^33, which becomes 0 in 32-bit
    // arithmetic, so a size check done in 32 bits would let it through. NegativeHeight keeps the
    // right amount of pixel data, leaving the sign as the only ground for refusal.
    const std::pair<const char *, std::vector<std::uint8_t>> cases[] = {
        {"TwentyFourBits", Bmp(8, 8, Pattern, 24)},
        {"NegativeHeight", withField(good, 22, static_cast<std::uint32_t>(-8))},
        {"ZeroWidth", withField(good, 18, 0)},
        {"HugeWidth", withField(good, 18, 0x40000000)},
        {"PixelOffsetPastTheEnd", withField(good, 10, static_cast<std::uint32_t>(good.size() + 1))},
        {"PixelOffsetInsideTheHead", withField(good, 10, 20)},
        {"PixelsCutShort", truncated},
        {"ShorterThanItsHeads", std::vector<std::uint8_t>(good.begin(), good.begin() + 40)},
    };
    TempFiles files;
    for (const auto &[name, bytes] : cases) {
        const std::string path = files.Write(name, bytes);
        EXPECT_FALSE(openBMP(path.c_str())) << name;
        EXPECT_EQ(Stlx_bmp_rotate_180(path.c_str()), -1) << name;
        EXPECT_EQ(TempFiles::Read(path), bytes) << name;
    }
    EXPECT_EQ(Stlx_bmp_rotate_180((files.Dir() / "missing.bmp").c_str()), -1);
    EXPECT_EQ(Stlx_bmp_rotate_180(nullptr), -1);
}

namespace {

// The library copy that has the scanner stand-in beside it.
struct ScannerLibraryCopy
{
    ScannerLibraryCopy()
    {
        // RTLD_LOCAL keeps this copy's symbols out of the global scope, and RTLD_NOW makes
        // unresolved functions fail the load here instead of at a later call. The copy's functions
        // are reached only through dlsym, since a plain call goes to the library linked with the
        // test.
        handle = ::dlopen(STLX_SCANNER_FOLDER "/libvantrel_sdk.so", RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            img2 = reinterpret_cast<decltype(img2)>(::dlsym(handle, "Stlx_Img2FingerPrint"));
            upload = reinterpret_cast<decltype(upload)>(::dlsym(handle, "Stlx_UploadFingerPrint_img"));
        }
    }
    // The function pointers are invalid once the handle is closed, so they must not outlive this
    // object.
    ~ScannerLibraryCopy()
    {
        if (handle)
            ::dlclose(handle);
    }
    void *handle = nullptr;
    // These types must match the exported functions by hand, as the cast from dlsym hides a
    // mismatch from the compiler. Both stay null when the library does not load.
    int (*img2)(const char *, const char *, uint8_t *, int) = nullptr;
    int (*upload)(STLX_HANDLE, int, const uint8_t *, int, const char *, const char *) = nullptr;
};

std::uint32_t DarkCount(const std::uint8_t *half)
{
    // Reads a 3-byte count, highest byte first: 200 * 280 = 56000 arrives as 00 DA C0, and 256 *
    // 280 = 71680 as 01 18 00, which two bytes could not hold.
    return (half[0] << 16) | (half[1] << 8) | half[2];
}

} // namespace

TEST(Img2FingerPrint, TemplateHalvesComeFromTheFittedImagesThroughTheScanner)
{
    ScannerLibraryCopy lib;
    ASSERT_TRUE(lib.img2 && lib.upload) << ::dlerror();
    TempFiles files;
    const std::string narrow = files.Write("narrow.bmp", Bmp(200, 280, Black));
    const std::string tall = files.Write("tall.bmp", Bmp(256, 360, Black));
    const std::string white = files.Write("white.bmp", Bmp(256, 280, [](int, int) { return std::uint8_t{0xFF}; }));
    const std::string broken = files.Write("broken.bmp", Bmp(8, 8, Pattern, 24));
    struct Case
    {
        const char *name;
        const char *second;
        std::uint32_t firstDark, secondDark;
    };
    // The images are black, so the dark count is the image area left on the canvas: the narrow one
    // keeps its 200 columns and the tall one fills everything. Without a usable second image, the
    // second half repeats the count of the first.
    const Case cases[] = {
        {"TwoImages", tall.c_str(), 200 * 280, 256 * 280},
        {"NoSecondImage", nullptr, 200 * 280, 200 * 280},
        {"UnreadableSecondImage", broken.c_str(), 200 * 280, 200 * 280},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so bytes left by the previous one cannot satisfy the checks. The
        // two halves are 169 bytes each, and each ends in 0x5A.
        std::uint8_t templ[338] = {};
        ASSERT_EQ(lib.img2(narrow.c_str(), c.second, templ, DEV_TYPE_FLAG_FP_LEN_338), 0) << c.name;
        EXPECT_EQ(DarkCount(templ), c.firstDark) << c.name;
        EXPECT_EQ(DarkCount(templ + 169), c.secondDark) << c.name;
        EXPECT_EQ(templ[168], 0x5A);
        EXPECT_EQ(templ[337], 0x5A);
    }
    std::uint8_t templ[338];
    EXPECT_EQ(lib.img2(white.c_str(), nullptr, templ, DEV_TYPE_FLAG_FP_LEN_338), 5) << "the scanner's own code";
    // Unlike the second image, the first is required: an unreadable or null one gives 4, as does a
    // length flag of 2400.
    EXPECT_EQ(lib.img2(broken.c_str(), nullptr, templ, DEV_TYPE_FLAG_FP_LEN_338), 4);
    EXPECT_EQ(lib.img2(nullptr, nullptr, templ, DEV_TYPE_FLAG_FP_LEN_338), 4);
    EXPECT_EQ(lib.img2(narrow.c_str(), nullptr, templ, 2400), 4);
    const std::uint8_t id[5] = {0, 0, 0, 0, 7};
    // The upload reports a failed conversion as -(10 + code): 5 becomes -15 and 4 becomes -14.
    // These codes come back even though the manager handle is null.
    EXPECT_EQ(lib.upload(nullptr, 1, id, 0, white.c_str(), nullptr), -15);
    EXPECT_EQ(lib.upload(nullptr, 1, id, 0, broken.c_str(), nullptr), -14);
}

TEST(Img2FingerPrint, ScannerInTheCurrentFolderIsNotUsed)
{
    // The library of the program folder has no scanner beside it; one in the current folder is ignored.
    TempFiles files;
    const std::string image = files.Write("finger.bmp", Bmp(256, 280, Black));
    const fs::path before = fs::current_path();
    // The current folder belongs to the whole process, so results are stored and the folder is
    // restored before anything is checked.
    fs::current_path(STLX_SCANNER_FOLDER);
    std::uint8_t templ[338];
    const int result = Stlx_Img2FingerPrint(image.c_str(), nullptr, templ, DEV_TYPE_FLAG_FP_LEN_338);
    const int upload = Stlx_UploadFingerPrint_img(nullptr, 1, templ, 0, image.c_str(), nullptr);
    fs::current_path(before);
    // Here 3 means that no scanner was found, and the upload turns it into -13.
    EXPECT_EQ(result, 3);
    EXPECT_EQ(upload, -13);
    EXPECT_EQ(Stlx_Img2FingerPrint(image.c_str(), nullptr, templ, 2400), 4) << "the flag is checked before the scanner";
}
