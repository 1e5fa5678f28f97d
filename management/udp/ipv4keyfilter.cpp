#include "management/udp/ipv4keyfilter.h"

#include <arpa/inet.h>

#include <algorithm>

namespace {

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool AllDigits(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// The key applied the way the editor applies it: a character replaces the selection, Backspace
// removes the selection or the character before the caret.
TIpKeyOutcome Apply(const QString &text, int selStart, int selLength, QChar key)
{
    QString out = text;
    if (key == QChar(IpKeyBackspace)) {
        if (selLength > 0) {
            out.remove(selStart, selLength);
            return {true, out, selStart};
        }
        if (selStart > 0) {
            out.remove(selStart - 1, 1);
            return {true, out, selStart - 1};
        }
        return {true, out, 0};
    }
    out.replace(selStart, selLength, QString(key));
    return {true, out, selStart + 1};
}

TIpKeyOutcome Refused(const QString &text, int caret)
{
    return {false, text, caret};
}

// The last octet of a closed address written as the filter keeps it: 255 when above, else its value
// without leading zeros.
QString TidyLastOctet(const QString &octet)
{
    bool ok = false;
    const int value = octet.toInt(&ok);
    if (!ok || !AllDigits(octet))
        return octet;
    return value > 255 ? QStringLiteral("255") : QString::number(value);
}

} // namespace

TIpKeyOutcome FilterIpv4Key(const TIpEditState &state, QChar key, const QString &clipboard)
{
    const QString &text = state.text;
    const int selStart = std::clamp(state.selStart, 0, static_cast<int>(text.size()));
    const int selLength = std::clamp(state.selLength, 0, static_cast<int>(text.size()) - selStart);

    if (key == QChar(IpKeyCopy) || key == QChar(IpKeyPaste)) {
        if (!CheckIP(clipboard))
            return Refused(text, selStart);
        if (key == QChar(IpKeyCopy))
            return {true, text, selStart};
        QString out = text;
        out.replace(selStart, selLength, clipboard);
        return {true, out, selStart + static_cast<int>(clipboard.size())};
    }
    const bool backspace = key == QChar(IpKeyBackspace);
    const bool dot = key == u'.';
    if (!backspace && !dot && !IsDigit(key))
        return Refused(text, selStart);

    QString rest = text; // the text without the selection
    rest.remove(selStart, selLength);
    // An address never begins with a dot, nor has two in a row at its end.
    if (dot && (selStart == 0 || rest.endsWith(u'.')))
        return Refused(text, selStart);
    if (rest.isEmpty())
        return Apply(text, selStart, selLength, key);

    const int dots = SubCount(rest, QStringLiteral("."));
    if (selStart < rest.size()) {
        // Typing inside the text.
        if (dot && dots >= 3)
            return Refused(text, selStart);
        if (IsDigit(key) && InsertOFF(text, selStart, text.mid(selStart, selLength), key))
            return Refused(text, selStart);
        return Apply(text, selStart, selLength, key);
    }

    // Typing at the end of the text.
    const int octetStart = static_cast<int>(rest.lastIndexOf(u'.')) + 1;
    const QString lastOctet = rest.mid(octetStart);
    if (dots >= 3 && lastOctet.size() >= 3 && !backspace) {
        const QString tidy = rest.left(octetStart) + TidyLastOctet(lastOctet);
        return Refused(tidy, static_cast<int>(tidy.size()));
    }
    if (IsDigit(key)) {
        // Three digits make a whole octet: a further digit starts the next one.
        const QString lastThree = rest.right(3);
        if (rest.size() >= 3 && AllDigits(lastThree) && lastThree.toInt() > 0 && dots < 3) {
            if (lastThree.toInt() > 255)
                rest = rest.left(rest.size() - 3) + QStringLiteral("255");
            rest += u'.';
        }
        rest += key;
        return {true, rest, static_cast<int>(rest.size())};
    }
    if (dot) {
        if (dots >= 3)
            return Refused(text, selStart);
        // The octet the dot closes must be a number; it is written as the filter keeps octets.
        if (!AllDigits(lastOctet)) {
            const QString without = rest.left(octetStart);
            return Refused(without, static_cast<int>(without.size()));
        }
        QString octet = lastOctet;
        const int value = octet.toInt();
        if (value == 0)
            octet = QStringLiteral("0");
        else if (value > 255)
            octet = QStringLiteral("255");
        rest = rest.left(octetStart) + octet + u'.';
        return {true, rest, static_cast<int>(rest.size())};
    }
    return Apply(text, selStart, selLength, key);
}

bool NumberKeyPasses(QChar key)
{
    return IsDigit(key) || key == u'.' || key == QChar(IpKeyBackspace);
}

bool CheckIP(const QString &text)
{
    const QByteArray latin = text.toLatin1();
    // A character outside Latin-1 or an embedded zero would change what inet_addr reads.
    if (QString::fromLatin1(latin) != text || latin.contains('\0'))
        return false;
    return ::inet_addr(latin.constData()) != INADDR_NONE;
}

bool IsNumberic(const QString &text)
{
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    return ok && value > 0;
}

int SubCount(const QString &text, const QString &part)
{
    if (part.isEmpty())
        return 0;
    return static_cast<int>(text.count(part));
}

bool InsertOFF(const QString &text, int position, const QString &selected, QChar character)
{
    position = std::clamp(position, 0, static_cast<int>(text.size()));
    QString typed = text;
    typed.replace(position, std::min<int>(static_cast<int>(selected.size()), static_cast<int>(text.size()) - position),
                  QString(character));
    const int start = position == 0 ? 0 : static_cast<int>(typed.lastIndexOf(u'.', position - 1)) + 1;
    int end = static_cast<int>(typed.indexOf(u'.', position + (character == u'.' ? 0 : 1)));
    if (end < 0)
        end = static_cast<int>(typed.size());
    const QString octet = typed.mid(start, std::max(0, end - start));
    return octet.size() > 3 || octet.toInt() > 255;
}
