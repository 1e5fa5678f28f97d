#pragma once
// 8-bit BMP files of fingerprint images: reading with every head checked against the file, fitting
// to the scanner's 256 × 280 pixels, turning by 180° and writing back.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace stlx {

struct BmpImage {
    std::vector<std::uint8_t> head; // file head, information head and colour table, up to the pixels
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;         // stored row size, a multiple of 4
    std::vector<std::uint8_t> pixels; // height stored rows of rowBytes
};

constexpr int kFitWidth = 256;
constexpr int kFitHeight = 280;

// The image, or nothing when the file cannot be read, is not 8 bits per pixel, or its heads
// announce sizes or a pixel offset that the file does not hold.
std::optional<BmpImage> openBMP(const char *path);

// The image centred on a white 256 × 280 canvas (rows of 256 bytes): a larger image loses its
// outer columns or rows, a smaller one gets white around it.
std::vector<std::uint8_t> adjustBitmap_size(const BmpImage &image);

// Swaps pixel (r, c) with (height - 1 - r, width - 1 - c); padding bytes stay where they are.
void rotate_180(BmpImage &image);

// Heads and pixels back to path (through a temporary file, so a failed write leaves the old file).
bool WriteBmp(const char *path, const BmpImage &image);

} // namespace stlx
