#pragma once
#include <QString>
#include <cstdint>

// The reversible scrambler of stored secrets: two capital letters per scrambled byte, a 16-bit key that
// advances with every byte. Every program that reads the stored values uses these same keys.
// The UTF-8 bytes of the text are scrambled, so any script survives; ASCII text scrambles exactly as
// the older installations did.
inline constexpr std::uint16_t OperatorPasswordKey = 0x4B1D;
inline constexpr std::uint16_t TerminalPasswordKey = 0x2C6E;
inline constexpr std::uint16_t ConnectionStringKey = 0x5A17;

QString ScrambleText(const QString &text, std::uint16_t key);
QString UnscrambleText(const QString &scrambled, std::uint16_t key);
