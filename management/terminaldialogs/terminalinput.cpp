/*
 * Turns operator text into checked values, and answers bad input with an empty optional, false, a
 * null character or an empty string, without raising an error or showing a message. The parsers
 * keep no state and do not depend on each other. The picture path and the default password are
 * looked up in the program folder and the settings on each call.
 */
#include "management/terminaldialogs/terminalinput.h"

#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QFileInfo>
#include <QStringList>

std::optional<std::array<std::uint8_t, 4>> ParseIpv4(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::array<std::uint8_t, 4> bytes{};
    bool allOnes = true;
    for (int k = 0; k < 4; ++k) {
        const QString &p = parts[k];
        // At most three digits means at most 999, so toInt cannot overflow. Leading zeros are read
        // as decimal: "010" is 10.
        if (p.isEmpty() || p.size() > 3)
            return std::nullopt;
        // isDigit also accepts digits of other scripts; the second test leaves just 0 to 9.
        for (QChar c : p)
            if (!c.isDigit() || c.unicode() > '9')
                return std::nullopt;
        const int v = p.toInt();
        if (v > 255)
            return std::nullopt;
        bytes[k] = static_cast<std::uint8_t>(v);
        allOnes = allOnes && v == 255;
    }
    if (allOnes)
        return std::nullopt;
    return bytes;
}

std::optional<std::array<std::uint8_t, 6>> ParseMac(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    if (parts.size() != 6)
        return std::nullopt;
    std::array<std::uint8_t, 6> bytes{};
    for (int k = 0; k < 6; ++k) {
        bool ok = false;
        // Two characters in base 16 cannot exceed 0xFF, so the cast below loses nothing.
        const uint v = parts[k].toUInt(&ok, 16);
        if (parts[k].size() != 2 || !ok)
            return std::nullopt;
        bytes[k] = static_cast<std::uint8_t>(v);
    }
    return bytes;
}

std::optional<std::uint16_t> ParsePort(const QString &text)
{
    bool ok = false;
    const uint v = text.trimmed().toUInt(&ok);
    if (!ok || v < 1 || v > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(v);
}

bool CardNumberValid(const QString &text)
{
    if (text.isEmpty())
        return true;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    // A number too long for 64 bits fails in ok; 4294967294 passes and 4294967295 does not.
    const qulonglong v = text.toULongLong(&ok);
    return ok && v <= 0xFFFFFFFEull;
}

QChar MacEditorKey(int caret, QChar key, const QString &prefix)
{
    if (caret < 0)
        return {};
    // Positions 2, 5 and 8 are separators. With the prefix "0A-1B-2C-", caret 4 gives "B" and
    // caret 5 gives "-", whatever key was pressed; a prefix that is too short drops the key.
    if (caret <= 8)
        return caret % 3 == 2 ? QLatin1Char('-') : (caret < prefix.size() ? prefix.at(caret) : QChar());
    const QChar upper = key.toUpper();
    const bool hex =
        (upper >= QLatin1Char('0') && upper <= QLatin1Char('9')) || (upper >= QLatin1Char('A') && upper <= QLatin1Char('F'));
    return hex || upper == QLatin1Char('-') ? upper : QChar();
}

QString MacPrefix(const std::array<std::uint8_t, 27> &netConfig)
{
    return QString::asprintf("%.2X-%.2X-%.2X-", netConfig[8], netConfig[9], netConfig[10]);
}

QString ModelPicturePath(const QString &model)
{
    if (model.isEmpty())
        return {};
    // Slashes, dots and spaces are refused, so the text stays a single file name inside the
    // folder.
    for (QChar c : model) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') || c == QLatin1Char('_')
                           || c == QLatin1Char('-');
        if (!plain)
            return {};
    }
    const QString path = AppDir() + QStringLiteral("dist/static/") + model + QStringLiteral(".png");
    return QFileInfo(path).isFile() ? path : QString();
}

QString DefaultTerminalPassword()
{
    const QString stored = AttIni().readString(QStringLiteral("System"), QStringLiteral("DefaultTerminalPassword"));
    // The shipped value is plain text and is not unscrambled.
    return stored.isEmpty() ? ShippedTerminalPassword : UnscrambleText(stored, TerminalPasswordKey);
}
