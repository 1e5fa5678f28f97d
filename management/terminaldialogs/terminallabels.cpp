/*
 * Builds display names for a terminal from the device list's current row or the session's
 * terminal, and splits translated text into list items.
 */
#include "management/terminaldialogs/terminallabels.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "devicecomm/devicestate.h"

#include <QRegularExpression>

namespace {

QString RowLabel(const char *numberField)
{
    TMemTable &cards = DM->MemDeviceCard;
    // A closed or empty list has no current row, so the label is empty.
    if (!cards.isOpen() || cards.isEmpty())
        return {};
    return cards.fieldByName(QString::fromLatin1(numberField)).asString() + QLatin1Char('(')
           + cards.fieldByName(QStringLiteral("clientname")).asString() + QLatin1Char(')');
}

} // namespace

QString CurrentRowLabel()
{
    return RowLabel("clientnumber");
}
QString CurrentRowMachineLabel()
{
    return RowLabel("clientid");
}
QString CurrentTerminalBracketLabel()
{
    return QString::number(DeviceSession().terminal.ID) + QLatin1Char('[') + DeviceSession().terminal.Name + QLatin1Char(']');
}

QStringList TranslatedItems(const QString &section, const QString &key, const QStringList &defaults)
{
    // Either line ending is accepted. Blank lines vanish, so they cannot hold an item's position.
    return TranslateText(section, key, defaults.join(QStringLiteral("\r\n")))
        .split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts);
}
