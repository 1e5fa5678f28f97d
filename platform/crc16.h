#pragma once
// CRC-16/MCRF4XX: reflected polynomial 0x8408, initial value 0xFFFF, no final XOR.
// Used by the terminal frame (carried low byte first) and by the UDP search and set-up frames.
#include <array>
#include <cstddef>
#include <cstdint>

namespace stlx::detail {
constexpr std::array<std::uint16_t, 256> MakeCrc16Table()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        std::uint16_t crc = static_cast<std::uint16_t>(n);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0x8408) : static_cast<std::uint16_t>(crc >> 1);
        table[n] = crc;
    }
    return table;
}
inline constexpr auto Crc16Table = MakeCrc16Table();
} // namespace stlx::detail

inline std::uint16_t CalcCrc16(const std::uint8_t *bytes, std::size_t count)
{
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i)
        crc = static_cast<std::uint16_t>(stlx::detail::Crc16Table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8));
    return crc;
}
