/*
 * Turns text into pairs of capital letters and back with a 16-bit key that moves on with each
 * byte. Both directions feed the scrambled byte into NextKey, so from the same starting key they
 * walk through the same key sequence.
 */
#include "core/scrambler.h"

namespace {
constexpr std::uint16_t Multiplier = 0xCE6D;
constexpr std::uint16_t Addend = 0x58BF;

std::uint16_t NextKey(std::uint16_t key, std::uint8_t value)
{
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(key) + value) * Multiplier + Addend);
}
} // namespace

QString ScrambleText(const QString &text, std::uint16_t key)
{
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 2);
    for (char ch : bytes) {
        const auto s = static_cast<std::uint8_t>(static_cast<std::uint8_t>(ch) ^ (key >> 8));
        key = NextKey(key, s);
        // A byte of 200 gives 200 / 26 = 7 and 200 % 26 = 18, so "HS"; reading back, 7 * 26 + 18 =
        // 200.
        out += QChar('A' + s / 26);
        out += QChar('A' + s % 26);
    }
    return out;
}

QString UnscrambleText(const QString &scrambled, std::uint16_t key)
{
    QByteArray bytes;
    bytes.reserve(scrambled.size() / 2);
    for (qsizetype i = 0; i + 1 < scrambled.size(); i += 2) {
        const auto v = static_cast<std::uint16_t>((scrambled[i].unicode() - 'A') * 26 + (scrambled[i + 1].unicode() - 'A'));
        const auto b = static_cast<std::uint8_t>(v & 0xFF);
        bytes += static_cast<char>(b ^ (key >> 8));
        key = NextKey(key, b);
    }
    return QString::fromUtf8(bytes);
}
