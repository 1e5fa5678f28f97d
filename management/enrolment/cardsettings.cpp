/*
 * Keeps two values in the [Card] section, scrambled on writing and unscrambled on reading with one
 * shared key. The getters fall back to a built-in default, and the setters return the result of
 * the ini write.
 */
#include "management/enrolment/cardsettings.h"

#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/inifile.h"

#include <QRegularExpression>

namespace {
const QString Section = QStringLiteral("Card");
const QString SectorKeyName = QStringLiteral("SectorKey");
const QString TerminalPasswordName = QStringLiteral("TerminalPassword");
// What installations ship with; the cards and terminals in the field carry these.
const QString ShippedSectorKey = QStringLiteral("3A7C19E2B05D");
const QString ShippedTerminalPassword = QStringLiteral("529381");

QString Stored(const QString &key)
{
    // An empty entry is passed on as empty without unscrambling, which both getters treat as not
    // set.
    const QString scrambled = AttIni().readString(Section, key);
    return scrambled.isEmpty() ? QString() : UnscrambleText(scrambled, TerminalPasswordKey);
}

bool IsSectorKey(const QString &text)
{
    static const QRegularExpression hex12(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    return hex12.match(text).hasMatch();
}
} // namespace

QString CardSectorKey()
{
    // The format is tested again after unscrambling, so a damaged or hand-edited entry gives the
    // shipped key instead of a malformed one.
    const QString key = Stored(SectorKeyName);
    return IsSectorKey(key) ? key.toUpper() : ShippedSectorKey;
}

QString CardTerminalPassword()
{
    const QString password = Stored(TerminalPasswordName);
    return password.isEmpty() ? ShippedTerminalPassword : password;
}

bool SetCardSectorKey(const QString &hex12)
{
    if (!IsSectorKey(hex12))
        return false;
    return AttIni().writeString(Section, SectorKeyName, ScrambleText(hex12.toUpper(), TerminalPasswordKey));
}

bool SetCardTerminalPassword(const QString &password)
{
    return AttIni().writeString(Section, TerminalPasswordName, ScrambleText(password, TerminalPasswordKey));
}
