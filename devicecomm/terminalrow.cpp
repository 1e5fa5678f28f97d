#include "devicecomm/terminalrow.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/scrambler.h"
#include "devicecomm/devicestate.h"

// The conversation runs inside waits of operations that may hold their own snapshots in the shared
// queries, so it reads and writes the terminal rows through queries of its own.
std::optional<TerminalRow> ReadTerminalRow(qint64 machineId)
{
    TQuery q(DM);
    q.setSql(QStringLiteral("select linkstatus, devicememo, devicesn from FingerClient where Clientid=:id"));
    q.setParam(QStringLiteral("id"), machineId);
    if (!q.open() || q.isEmpty())
        return std::nullopt;
    return TerminalRow{q.fieldByName(QStringLiteral("linkstatus")).asInteger(),
                       q.fieldByName(QStringLiteral("devicememo")).asString(),
                       q.fieldByName(QStringLiteral("devicesn")).asString()};
}

bool WriteTerminalRow(qint64 machineId, const QVariantMap &columns)
{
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
    q.setParam(QStringLiteral("clientid_key"), machineId);
    return q.execSql();
}

void SetTerminalLinkStatus(qint64 machineId, int linkstatus)
{
    const auto row = ReadTerminalRow(machineId);
    if (!row || row->linkstatus == linkstatus)
        return;
    WriteTerminalRow(machineId, {{QStringLiteral("linkstatus"), linkstatus}});
    if (DeviceCommEvents.pushDeviceUpdate)
        DeviceCommEvents.pushDeviceUpdate(machineId);
}

NewTerminalResult AddNewTerminal(const TNewTerminalRow &row, int operatorId)
{
    TQuery exists(DM);
    exists.setSql(QStringLiteral("select count(*) from FingerClient where Clientid=:id or ClientNumber=:number"));
    exists.setParam(QStringLiteral("id"), row.clientId);
    exists.setParam(QStringLiteral("number"), row.clientNumber);
    if (!exists.open() || exists.isEmpty())
        return NewTerminalResult::Failed;
    if (exists.field(0).asInteger() > 0)
        return NewTerminalResult::Exists;

    const bool dialled = row.linkMode == 1;
    TQuery insert(DM);
    insert.setSql(QStringLiteral(
        "insert into FingerClient (ClientNumber, Clientid, ClientName, RecStatus, FloorID, MachineType, DeviceType, TimeZone,"
        " deviceflag, linkstatus, doorflag, topflag, LinkMode, IPaddress, Baudrate, CommPort, CommPWD)"
        " values (:number, :id, :name, :recstatus, :floor, 2011, :type, :zone, :flag, 0, 0, 0, :link, :ip, :baud, :port, :pwd)"));
    insert.setParam(QStringLiteral("number"), row.clientNumber);
    insert.setParam(QStringLiteral("id"), row.clientId);
    insert.setParam(QStringLiteral("name"), row.name);
    insert.setParam(QStringLiteral("recstatus"), row.recStatus);
    insert.setParam(QStringLiteral("floor"), row.floorId);
    insert.setParam(QStringLiteral("type"), row.deviceType);
    insert.setParam(QStringLiteral("zone"), row.timeZone);
    insert.setParam(QStringLiteral("flag"), row.deviceFlag);
    insert.setParam(QStringLiteral("link"), dialled ? 1 : 4);
    insert.setParam(QStringLiteral("ip"), dialled ? row.ipAddress : QString());
    insert.setParam(QStringLiteral("baud"), 5);
    insert.setParam(QStringLiteral("port"), row.commPort);
    insert.setParam(QStringLiteral("pwd"), ScrambleText(row.commPassword, TerminalPasswordKey));
    if (!insert.execSql())
        return NewTerminalResult::Failed;

    WriteOperatorLog(operatorId,
                     TranslateText(QStringLiteral("Resource"), QStringLiteral("WriteOPLog16"), QString::fromUtf8("增加终端"))
                         + QLatin1Char(' ') + QString::number(row.clientNumber));
    TQuery grant(DM);
    grant.setSql(QStringLiteral("insert into OpClient (OPid, ClientNumber) values (:op, :number)"));
    grant.setParam(QStringLiteral("op"), operatorId);
    grant.setParam(QStringLiteral("number"), row.clientNumber);
    grant.execSql(); // a row the operator has already is fine
    return NewTerminalResult::Added;
}

std::optional<int> NextClientNumber(TDM &dm)
{
    TQuery q(&dm);
    q.setSql(QStringLiteral("select max(ClientNumber) from FingerClient"));
    if (!q.open())
        return std::nullopt;
    if (q.isEmpty() || q.field(0).isNull())
        return 1;
    return q.field(0).asInteger() + 1;
}
