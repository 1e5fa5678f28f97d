/*
 * Converts texts between UTF-16, UTF-8 and code pages within fixed sizes, and formats digests,
 * binary numbers and file filters. The code-page conversions go through QString, cut at the first
 * zero, and those that produce bytes drop the characters that no longer fit. No function keeps
 * state between calls.
 */
#include "core/texthelpers.h"

#include "platform/codepage.h"

#include <QCryptographicHash>
#include <QStringList>
#include <algorithm>
#include <cstring>

namespace {
constexpr qsizetype ConversionBufferBytes = 1024;
constexpr qsizetype ConversionMaxChars = 511;

// A QByteArray or QString can carry zeros inside; cutting at the first keeps the filling of a
// fixed field out of the result.
QByteArray UpToZero(const QByteArray &bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

QString UpToZero(const QString &text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

} // namespace

QByteArray EncodeWithin(const QString &text, int codePage, qsizetype maxBytes)
{
    QByteArray whole = CodePageEncode(text, codePage);
    if (whole.size() <= maxBytes)
        return whole;
    // Too long as a whole: encode again one character at a time and stop at the first that does
    // not fit. With two-byte characters and maxBytes 5, two characters (4 bytes) come out.
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character; its halves cannot be encoded apart.
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray piece = CodePageEncode(text.mid(i, len), codePage);
        if (out.size() + piece.size() > maxBytes)
            break;
        out += piece;
        i += len;
    }
    return out;
}

namespace {
// The same walk as in EncodeWithin, with UTF-8 pieces of one to four bytes.
QByteArray Utf8Within(const QString &text, qsizetype maxBytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray piece = text.mid(i, len).toUtf8();
        if (out.size() + piece.size() > maxBytes)
            break;
        out += piece;
        i += len;
    }
    return out;
}
} // namespace

QString Md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QByteArray WideToCodePage(const char16_t *chars, int maxChars, int codePage)
{
    if (!chars || maxChars <= 0)
        return {};
    // maxChars limits the output only: the input must be readable up to its first zero or for 64
    // units.
    qsizetype length = 0;
    while (length < 64 && chars[length] != 0)
        ++length;
    const QString text = QString::fromUtf16(chars, length);
    // maxChars 10 allows 20 bytes, room for ten double-byte characters.
    return UpToZero(EncodeWithin(text, codePage, std::min<qsizetype>(2 * maxChars, ConversionBufferBytes)));
}

int CodePageToWide(const QByteArray &bytes, int codePage, char16_t *buffer, int n)
{
    if (!buffer || n < 0)
        return 0;
    // The buffer must hold n + 1 characters. Clearing them all also supplies the terminating zero,
    // which the copy below leaves out.
    std::fill(buffer, buffer + n + 1, u'\0');
    const QString text = UpToZero(CodePageDecode(UpToZero(bytes), codePage));
    // With n = 8, eight characters fit and 9 is returned; nine characters return 0 and leave the
    // buffer cleared. An empty text returns 1.
    if (text.size() + 1 > n + 1)
        return 0;
    std::memcpy(buffer, text.utf16(), static_cast<size_t>(text.size()) * sizeof(char16_t));
    return static_cast<int>(text.size()) + 1;
}

QByteArray CodePageToUtf8(int codePage, const QByteArray &bytes)
{
    const QString text = UpToZero(CodePageDecode(UpToZero(bytes), codePage)).left(ConversionMaxChars);
    return Utf8Within(text, ConversionBufferBytes);
}

QByteArray Utf8ToCodePage(int codePage, const QByteArray &bytes)
{
    const QString text = UpToZero(QString::fromUtf8(UpToZero(bytes))).left(ConversionMaxChars);
    // Three bytes a character plus one: 10 characters may take 31 bytes, and from 341 characters
    // on the limit is 1,024.
    const qsizetype limit = std::min<qsizetype>(ConversionBufferBytes, std::max<qsizetype>(0, 3 * (text.size()) + 1));
    return UpToZero(EncodeWithin(text, codePage, limit));
}

QString IntToBin(std::int64_t value, int digits)
{
    QString out;
    // The lowest bit comes first, hence prepend: 5 gives 101, and with 8 digits 00000101. A
    // negative value counts as 0, which yields no digits here, only the padding below.
    for (std::uint64_t v = value < 0 ? 0 : static_cast<std::uint64_t>(value); v != 0; v >>= 1)
        out.prepend(QChar((v & 1) ? '1' : '0'));
    if (out.size() < digits)
        out = QString(digits - out.size(), QChar('0')) + out;
    return out;
}

QString QtFileFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs; a last part without a partner is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed().replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already ends in brackets loses them before the patterns are added:
        // "Text (*.txt)|*.txt;*.csv" becomes "Text (*.txt *.csv)".
        filters << (description.contains(QLatin1Char('(')) && description.endsWith(QLatin1Char(')'))
                        ? description.left(description.lastIndexOf(QLatin1Char('('))).trimmed()
                        : description)
                       + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    // Without "|" there is one part and no pair.
    if (filters.isEmpty())
        filters << filter;
    return filters.join(QStringLiteral(";;"));
}
