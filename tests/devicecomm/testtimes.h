#pragma once
#include <cstdint>

// The first time of the tests' records, 2024-03-01 08:00:00, in a terminal's seconds (from 2000-01-01, no zone).
inline constexpr std::uint32_t T0 = 762480000 + 8 * 3600;
