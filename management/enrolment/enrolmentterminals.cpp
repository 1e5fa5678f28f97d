/*
 * Turns rows of the shared terminal query into list texts, and a chosen text back into the current
 * terminal. The number before the bracket is the only link between them, and both directions move
 * the same query's cursor.
 */
#include "management/enrolment/enrolmentterminals.h"

#include "core/db/datamodule.h"
#include "devicecomm/devicestate.h"

namespace {
TQuery &DeviceCards()
{
    TQuery &q = DM->QryDeviceCard;
    // Callers test isOpen() again, because this attempt may leave the query closed.
    if (!q.isOpen())
        q.open();
    return q;
}
} // namespace

QString TerminalEntry(int clientNumber, const QString &clientName)
{
    return QString::number(clientNumber) + QLatin1Char('(') + clientName + QLatin1Char(')');
}

int TerminalEntryNumber(const QString &entry)
{
    // The first bracket counts: "12(Gate (east))" gives 12, while "Gate" and "(Gate)" give -1.
    const int open = entry.indexOf(QLatin1Char('('));
    if (open < 0)
        return -1;
    bool ok = false;
    const int number = entry.left(open).trimmed().toInt(&ok);
    return ok ? number : -1;
}

QStringList OnlineTerminalEntries(const std::function<bool(const QString &type)> &accepts)
{
    QStringList entries;
    TQuery &q = DeviceCards();
    if (!q.isOpen())
        return entries;
    for (q.first(); !q.eof(); q.next())
        if (q.fieldByName(QStringLiteral("linkstatus")).asInteger() == 1
            && accepts(q.fieldByName(QStringLiteral("devicememo")).asString()))
            entries << TerminalEntry(q.fieldByName(QStringLiteral("clientnumber")).asInteger(),
                                     q.fieldByName(QStringLiteral("clientname")).asString());
    return entries;
}

bool LoadEntryTerminal(const QString &entry, QString *type)
{
    const int number = TerminalEntryNumber(entry);
    if (number < 0)
        return false;
    TQuery &q = DeviceCards();
    if (!q.isOpen() || !q.locate(QStringLiteral("clientnumber"), {number}))
        return false;
    // Depends on the locate above having placed the cursor on the wanted row.
    LoadCurrentTerminal(DeviceSession(), q);
    if (type)
        *type = q.fieldByName(QStringLiteral("devicememo")).asString();
    return true;
}
