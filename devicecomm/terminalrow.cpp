/*
 * Keeps the terminals' rows of FingerClient in step with the conversation and answers what the
 * lists show. Callers locate a row by machine id; SetTerminalLinkStatus builds on ReadTerminalRow
 * and WriteTerminalRow, while ShownTerminalAddress looks into the connected-device table in memory
 * instead of the database.
 */
#include "devicecomm/terminalrow.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "devicecomm/devicestate.h"

// The conversation runs inside waits of operations that may hold their own snapshots in the shared
// queries, so it reads and writes the terminal rows through queries of its own.
std::optional<TerminalRow> ReadTerminalRow(qint64 machineId)
{
    TQuery q(DM);
    q.setSql(QStringLiteral("select linkstatus, devicememo, devicesn from FingerClient where Clientid=:id"));
    q.setParam(QStringLiteral("id"), machineId);
    // A failed query and a missing row look the same to the caller.
    if (!q.open() || q.isEmpty())
        return std::nullopt;
    return TerminalRow{q.fieldByName(QStringLiteral("linkstatus")).asInteger(),
                       q.fieldByName(QStringLiteral("devicememo")).asString(),
                       q.fieldByName(QStringLiteral("devicesn")).asString()};
}

bool WriteTerminalRow(qint64 machineId, const QVariantMap &columns)
{
    // Without columns the statement would have nothing between "set" and "where", which is not
    // valid SQL.
    if (columns.isEmpty())
        return true;
    QStringList assignments;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        assignments << it.key() + QStringLiteral("=:") + it.key();
    TQuery q(DM);
    q.setSql(QStringLiteral("update FingerClient set ") + assignments.join(QLatin1Char(','))
             + QStringLiteral(" where Clientid=:clientid_key"));
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        q.setParam(it.key(), it.value());
    // The key has a parameter name of its own so that a Clientid column among the assignments
    // cannot clash with it.
    q.setParam(QStringLiteral("clientid_key"), machineId);
    return q.execSql();
}

void SetTerminalLinkStatus(TDeviceSession &s, qint64 machineId, int linkstatus)
{
    const auto row = ReadTerminalRow(machineId);
    // An unchanged status stops here, so repeats touch neither the row nor the dashboard.
    if (!row || row->linkstatus == linkstatus)
        return;
    WriteTerminalRow(machineId, {{QStringLiteral("linkstatus"), linkstatus}});
    if (s.events.pushDeviceUpdate)
        s.events.pushDeviceUpdate(machineId);
}

QString ShownTerminalAddress(int linkMode, const QString &storedAddress, qint64 machineId)
{
    const TMemTable &connected = DM->MemDeviceList;
    if (linkMode != DialInLinkMode || !connected.isOpen())
        return storedAddress;
    // Read in place: the list's cursor belongs to the conversation, and a grid asks while it paints.
    const int id = connected.fieldIndex(QStringLiteral("devID"));
    const int address = connected.fieldIndex(QStringLiteral("address"));
    for (int row = 0; row < connected.recordCount(); ++row)
        if (connected.valueAt(row, id).toLongLong() == machineId)
            return connected.valueAt(row, address).toString();
    return storedAddress;
}

std::optional<int> NextClientNumber(TDM &dm)
{
    TQuery q(&dm);
    q.setSql(QStringLiteral("select max(ClientNumber) from FingerClient"));
    if (!q.open())
        return std::nullopt;
    // max() over an empty table still returns one row, holding null, so the null test is what
    // gives 1.
    if (q.isEmpty() || q.field(0).isNull())
        return 1;
    return q.field(0).asInteger() + 1;
}
