/*
 * Loads 8-bit BMP files, centres their pixels on a canvas of fixed size, turns them by 180 degrees
 * and writes them back. openBMP checks the head against the file size and fills a BmpImage; the
 * other functions index its pixels by width, height and rowBytes without further checks, so these
 * must stay consistent. Rows keep their file order and padding in the image, while the canvas has
 * no padding.
 */
#include "devicelib/bmp_image.h"

#include "devicelib/debug_log.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>

namespace stlx {
namespace {

constexpr std::size_t kHeadBytes = 54; // file head 14, information head 40
constexpr int kMaxSide = 16384;
constexpr std::uintmax_t kMaxFileBytes = 64u << 20;

// Reads a little-endian number of at most four bytes, starting from the last byte, which is the
// highest.
std::uint32_t Le(const std::uint8_t *p, std::size_t n)
{
    std::uint32_t v = 0;
    for (std::size_t k = n; k-- > 0;)
        v = (v << 8) | p[k];
    return v;
}

} // namespace

std::optional<BmpImage> openBMP(const char *path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        STLX_ALM("open fail!");
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    // A failed tellg gives -1, which the lower limit also catches. The upper limit is tested
    // before the buffer is allocated.
    if (size < static_cast<std::streamoff>(kHeadBytes) || static_cast<std::uintmax_t>(size) > kMaxFileBytes) {
        STLX_ALM("%s,file size %lld err", path, static_cast<long long>(size));
        return std::nullopt;
    }
    std::vector<std::uint8_t> file(static_cast<std::size_t>(size));
    if (!in.read(reinterpret_cast<char *>(file.data()), size))
        return std::nullopt;
    const std::uint32_t offset = Le(file.data() + 10, 4);
    const auto width = static_cast<std::int32_t>(Le(file.data() + 18, 4));
    const auto height = static_cast<std::int32_t>(Le(file.data() + 22, 4));
    const int bitCount = static_cast<int>(Le(file.data() + 28, 2));
    if (bitCount != 8) {
        STLX_ALM("%s,bi.biBitCount!=8(%d) The BMP bitmap in this format is not supported!", path, bitCount);
        return std::nullopt;
    }
    // Negative heights, which BMP uses for rows stored top-down, are refused. Keeping offset
    // within the file also stops the subtraction below from wrapping around.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || offset < kHeadBytes || offset > file.size()) {
        STLX_ALM("%s,bmp head err: %dx%d, pixels at %u of %zu", path, width, height, offset, file.size());
        return std::nullopt;
    }
    BmpImage image;
    image.width = width;
    image.height = height;
    // BMP rows are padded to a multiple of four bytes: width 5 gives (40 + 31) / 8 = 8, and width
    // 256 gives 259, rounded down to 256.
    image.rowBytes = ((static_cast<std::size_t>(bitCount) * static_cast<std::size_t>(width) + 31) / 8) & ~std::size_t{3};
    const std::size_t pixelBytes = image.rowBytes * static_cast<std::size_t>(height);
    if (pixelBytes > file.size() - offset) {
        STLX_ALM("%s,Required size:%zu", path, pixelBytes);
        return std::nullopt;
    }
    // Everything before the pixels is kept as it stands, palette included, so WriteBmp can put it
    // back unchanged. Bytes behind the pixels are dropped.
    image.head.assign(file.begin(), file.begin() + offset);
    image.pixels.assign(file.begin() + offset, file.begin() + static_cast<long>(offset + pixelBytes));
    return image;
}

std::vector<std::uint8_t> adjustBitmap_size(const BmpImage &image)
{
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(kFitWidth) * kFitHeight, 0xFF);
    // Per axis: where the copy starts in the image and on the canvas, and how much is copied.
    auto place = [](int size, int fit) {
        // A larger image is cropped around its middle and a smaller one centred. For a fit of 256,
        // size 300 gives (22, 0, 256) and size 200 gives (0, 28, 200).
        return size >= fit ? std::make_tuple((size - fit) / 2, 0, fit) : std::make_tuple(0, (fit - size) / 2, size);
    };
    const auto [srcCol, dstCol, cols] = place(image.width, kFitWidth);
    const auto [srcRow, dstRow, rows] = place(image.height, kFitHeight);
    for (int r = 0; r < rows; ++r)
        std::memcpy(canvas.data() + static_cast<std::size_t>(dstRow + r) * kFitWidth + dstCol,
                    image.pixels.data() + static_cast<std::size_t>(srcRow + r) * image.rowBytes + srcCol,
                    static_cast<std::size_t>(cols));
    return canvas;
}

// Works in place and leaves the padding alone; the sizes do not change, so the head stays valid.
void rotate_180(BmpImage &image)
{
    const auto at = [&](int r, int c) -> std::uint8_t & {
        return image.pixels[static_cast<std::size_t>(r) * image.rowBytes + static_cast<std::size_t>(c)];
    };
    const int w = image.width, h = image.height;
    // Stops at half the height, because going on would swap the pairs back.
    for (int r = 0; r < h / 2; ++r)
        for (int c = 0; c < w; ++c)
            std::swap(at(r, c), at(h - 1 - r, w - 1 - c));
    // The middle row of an odd height is its own partner and is mirrored within itself: with
    // height 5 that is row 2.
    if (h % 2 == 1)
        for (int c = 0; c < w / 2; ++c)
            std::swap(at(h / 2, c), at(h / 2, w - 1 - c));
}

bool WriteBmp(const char *path, const BmpImage &image)
{
    // Writing beside the target leaves the old file intact if a write fails.
    const std::string temporary = std::string(path) + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char *>(image.head.data()), static_cast<std::streamsize>(image.head.size()));
        out.write(reinterpret_cast<const char *>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
        // Closing first flushes the buffer, so the test below also sees errors from the last
        // bytes, as well as a failed open.
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    // The turned file keeps the permissions the old one had.
    std::error_code ignored;
    // This must run before the rename, while path still names the old file. An error here does not
    // stop the write.
    std::filesystem::permissions(temporary, std::filesystem::status(path, ignored).permissions(), ignored);
    if (std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace stlx
