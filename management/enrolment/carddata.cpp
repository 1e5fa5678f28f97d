#include "management/enrolment/carddata.h"

#include <QRegularExpression>

namespace {

// The scramble's constants, shared with the terminals that read the cards: a mask byte for each of
// the first four enbyte bytes, the right shifts of the three key bytes' first terms and the left
// shifts of the second terms of key bytes 1 and 2 (key byte 0 takes its second term unshifted).
constexpr std::array<std::uint8_t, 4> EncryptionMasks{0x5C, 0xA3, 0x36, 0xC9};
constexpr std::array<int, 3> EncryptionRightShifts{3, 2, 5};
constexpr std::array<int, 3> EncryptionLeftShifts{0, 1, 4};

// Block sizes in hex digits, in the order they are written.
constexpr int NumberDigits = 32, CodeDigits = 32, DateDigits = 32, NameCodeDigits = 64, NameUtf8Digits = 128,
              TerminalPasswordDigits = 64, TemplateDigits = 2 * CardTemplateBytes;
constexpr int NumberChars = 8, NameChars = 64;
const QDate PickerZeroDate(1899, 12, 30);

// Content cut to the block, or padded with "0" up to it.
QString Block(const QString &content, int digits)
{
    return content.left(digits).leftJustified(digits, QLatin1Char('0'));
}

QString HexOf(uint value, int minDigits)
{
    return QString::number(value, 16).toUpper().rightJustified(minDigits, QLatin1Char('0'));
}

QString HexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Length digit and five hex digits of a number text (only its low 20 bits fit).
QString SixDigits(const QString &secret, bool lengthInHex)
{
    const uint value = static_cast<uint>(secret.toULongLong()) & 0xFFFFF;
    const int length = static_cast<int>(secret.size());
    const QString lengthDigit = lengthInHex ? HexOf(static_cast<uint>(length) & 0xF, 1) : QString::number(length % 10);
    return lengthDigit + HexOf(value, 5);
}

QString VerifyCode(int verifyMode)
{
    switch (verifyMode) {
    case 1: return QStringLiteral("01"); // card + finger
    case 3: return QStringLiteral("02"); // card + password
    default: return QStringLiteral("00");
    }
}

} // namespace

TEnbyte CardEnbyte(const QByteArray &finger0)
{
    TEnbyte e{};
    for (int k = 0; k < static_cast<int>(e.size()) && k < finger0.size(); ++k)
        e[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(finger0.at(k));
    return e;
}

QString Encryption(const QString &sixHexDigits, const TEnbyte &enbyte)
{
    static const QRegularExpression six(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!six.match(sixHexDigits).hasMatch())
        return {};
    std::array<std::uint8_t, 4> m{};
    for (std::size_t k = 0; k < m.size(); ++k)
        m[k] = static_cast<std::uint8_t>(enbyte[k] ^ EncryptionMasks[k]);
    QString out;
    for (std::size_t k = 0; k < 3; ++k) {
        const auto key = static_cast<std::uint8_t>((m[k] >> EncryptionRightShifts[k]) + (m[k + 1] << EncryptionLeftShifts[k]));
        const auto in = static_cast<std::uint8_t>(sixHexDigits.mid(static_cast<int>(2 * k), 2).toUInt(nullptr, 16));
        out += HexOf(static_cast<std::uint8_t>(in ^ key), 2);
    }
    return out;
}

QString CardDataLayout(const TCardHolder &h)
{
    const TEnbyte enbyte = CardEnbyte(h.finger0);

    QString number;
    for (QChar c : h.userId.rightJustified(NumberChars, QLatin1Char('0')))
        number += HexOf(c.unicode(), 2);

    const int fingers = (h.finger0.isEmpty() ? 0 : 1) + (h.finger1.isEmpty() ? 0 : 2);
    const QString codes = Encryption(SixDigits(h.password, false), enbyte)
                          + (h.administrator ? QStringLiteral("01") : QStringLiteral("00")) + VerifyCode(h.verifyMode)
                          + QStringLiteral("01") + QString::number(fingers);

    const QDate birth = h.birthDate.isValid() ? h.birthDate : PickerZeroDate;
    const QString dates = birth.toString(QStringLiteral("yyyyMMdd")) + h.now.toString(QStringLiteral("yyyyMMddHH"))
                          + QStringLiteral("2020010101") + QStringLiteral("A560");

    QString nameCodes;
    for (QChar c : h.name.left(NameChars))
        nameCodes += HexOf(c.unicode(), 2);

    return Block(number, NumberDigits) + Block(codes, CodeDigits) + Block(dates, DateDigits) + Block(nameCodes, NameCodeDigits)
           + Block(HexBytes(h.name.toUtf8()), NameUtf8Digits)
           + Block(Encryption(SixDigits(h.terminalPassword, true), enbyte), TerminalPasswordDigits)
           + Block(HexBytes(h.finger0.left(CardTemplateBytes)), TemplateDigits)
           + Block(HexBytes(h.finger1.left(CardTemplateBytes)), TemplateDigits);
}
