/*
 * Loads, checks and stores a terminal's record in FingerClient, then brings the in-memory lists,
 * open queries and listeners into line with it. PrepareNew or LoadForModify fills the record, the
 * operator edits it, and Save validates it and goes to Add or Modify by its adding flag. The
 * database is written first; failures up to that point return false and leave the lists untouched,
 * while later ones are at most logged. A refusal sets focus to the field to correct. Passwords are
 * scrambled in the database and in the card list, and plain in the record.
 */
#include "management/terminaldialogs/terminalrecord.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/timezones.h"
#include "management/terminaldialogs/terminalinput.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcTerminalRecord, "stlx.terminalrecord")

namespace {

constexpr int MachineType = 2011;

// Closed queries are left closed, and a failed refresh is just logged, since the stored record
// stands either way.
void Requery(TQuery &q)
{
    if (q.isOpen() && !q.refresh())
        qCWarning(lcTerminalRecord) << "requery failed:" << q.lastError();
}

// The handler is optional. Kind 1 is sent after a terminal was inserted, kind 2 after one was
// connected or modified.
void Push(int kind, const QString &number)
{
    if (DeviceSession().events.pushCardDeviceChange)
        DeviceSession().events.pushCardDeviceChange(kind, number, QStringLiteral("1"));
}

void ReopenRecordStates()
{
    DM->QryRecStatus.close();
    if (!DM->QryRecStatus.open())
        qCWarning(lcTerminalRecord) << "the record states were not read again";
}

// A count of FingerClient rows; -1 when the query fails.
int Count(const QString &where, const QVariantMap &params)
{
    // The condition is joined into the SQL as it stands, so callers pass fixed text there and bind
    // the values through params.
    TQuery q(DM);
    q.setSql(QStringLiteral("select count(*) from FingerClient where ") + where);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    return q.open() ? q.field(0).asInteger() : -1;
}

} // namespace

TTerminalEditor::TTerminalEditor(OperatorInterface &op) : m_op(op)
{
}

void TTerminalEditor::PrepareNew(int nextNumber)
{
    // The whole record is replaced, so nothing of a terminal edited earlier carries over.
    record = TTerminalRecord();
    record.E_ID = QString::number(nextNumber);
}

bool TTerminalEditor::LoadForModify(int clientNumber)
{
    TQuery q(DM);
    q.setSql(QStringLiteral("select * from FingerClient where ClientNumber=:n"));
    q.setParam(QStringLiteral("n"), clientNumber);
    if (!q.open() || q.isEmpty())
        return false;
    // The row is gathered in a local record and assigned at the end; when the terminal is not
    // found, the current record stays as it was.
    TTerminalRecord r;
    r.adding = false;
    r.E_ID = q.fieldByName(QStringLiteral("ClientNumber")).asString();
    r.E_SID = q.fieldByName(QStringLiteral("Clientid")).asString();
    r.E_Name = q.fieldByName(QStringLiteral("ClientName")).asString();
    // A null group becomes -1, which is also what a save then writes back.
    r.groupId = q.fieldByName(QStringLiteral("FloorID")).isNull() ? -1 : q.fieldByName(QStringLiteral("FloorID")).asInteger();
    r.E_ZT = q.fieldByName(QStringLiteral("RecStatus")).asInteger();
    r.E_BS = q.fieldByName(QStringLiteral("deviceflag")).asInteger();
    r.E_Type = q.fieldByName(QStringLiteral("DeviceType")).asInteger();
    r.linkMode = q.fieldByName(QStringLiteral("LinkMode")).asInteger();
    // The address column has two meanings. In link mode 2 it holds a port number counted from 1,
    // while E_Com2 counts from 0: "3" becomes 2, a text that is no number gives -1 and is clamped
    // to 0, and "20" is clamped to 15. Modify adds the one again.
    const QString address = q.fieldByName(QStringLiteral("IPaddress")).asString();
    if (r.linkMode == 2)
        r.E_Com2 = std::clamp(address.toInt() - 1, 0, 15);
    else
        r.E_IP = address;
    r.edt1 = q.fieldByName(QStringLiteral("CommPort")).asString();
    // Add and Modify scramble with the same key, so the password survives loading and saving.
    r.edt2 = UnscrambleText(q.fieldByName(QStringLiteral("CommPWD")).asString(), TerminalPasswordKey);
    r.timeZone = q.fieldByName(QStringLiteral("timezone")).asString();
    record = r;
    return true;
}

bool TTerminalEditor::TimeZoneShown()
{
    return BaseSet.TimezoneIndex >= 1;
}

QStringList TTerminalEditor::TimeZoneNames()
{
    // The zone table is built on the first call and kept; the names follow its order.
    static const TTimeZones zones;
    QStringList names;
    for (const auto &entry : zones.TimeZoneList())
        names << entry.second->Display();
    return names;
}

QString TTerminalEditor::StoredTimeZone() const
{
    TQuery q(DM);
    q.setSql(QStringLiteral("select timezone from FingerClient where ClientNumber=:n"));
    q.setParam(QStringLiteral("n"), record.E_ID.toInt());
    // An empty result can mean an empty zone, an unknown terminal or a failed query.
    return q.open() && !q.isEmpty() ? q.field(0).asString() : QString();
}

void TTerminalEditor::ServerModeChosen()
{
    bool ok = false;
    const int number = record.E_ID.toInt(&ok);
    if (!ok)
        return;
    TQuery q(DM);
    q.setSql(QStringLiteral("select IPAddress from FingerClient where ClientNumber=:n"));
    q.setParam(QStringLiteral("n"), number);
    if (q.open() && q.recordCount() == 1) {
        const QString address = q.field(0).asString();
        // Just a text with a dot is taken as an address, because a row saved in link mode 2 holds
        // a bare port number here, such as "3". Otherwise the address in the record is kept.
        if (address.contains(QLatin1Char('.')))
            record.E_IP = address;
    }
}

// The result is always false, so a check can show its message, set the focus and leave Save in a
// single return statement.
bool TTerminalEditor::RefuseInput(const char *key, const char *text, Focus where)
{
    m_op.Inform(MsgBoxCaption, MessageText(key, text));
    focus = where;
    return false;
}

bool TTerminalEditor::RefuseIncomplete(const char *fieldKey, const char *fieldText, Focus where)
{
    // The general message gets a second line that names the field concerned.
    m_op.Inform(MsgBoxCaption, MessageText("Msg85", "终端信息输入不完整！") + QLatin1Char('\n')
                                   + TranslateText(QStringLiteral("TerminalInput"), QString::fromLatin1(fieldKey),
                                                   QString::fromUtf8(fieldText)));
    focus = where;
    return false;
}

void TTerminalEditor::DatabaseFailed(const QString &error)
{
    // The operator sees that nothing was stored and can correct or cancel; the dialog stays open.
    qCWarning(lcTerminalRecord) << "the terminal was not stored:" << error;
    m_op.Inform(
        MsgBoxCaption,
        TranslateText(QStringLiteral("TerminalInput"), QStringLiteral("SaveFailed"), QString::fromUtf8("终端资料保存失败！")),
        InfoPicture::Failure);
}

// The checks run in a fixed order and stop at the first failure, so the operator gets one message
// and one field at a time. Nothing is written before all of them pass.
bool TTerminalEditor::Save()
{
    focus = Focus::None;
    bool idOk = false, sidOk = false;
    const int number = record.E_ID.toInt(&idOk);
    const int machineId = record.E_SID.toInt(&sidOk);
    // A number is written back in decimal once it parses; what does not parse stays as typed, so that
    // the operator corrects the one field named instead of typing everything again.
    if (idOk)
        record.E_ID = QString::number(number);
    if (sidOk)
        record.E_SID = QString::number(machineId);
    if (!idOk)
        return RefuseIncomplete("NumberMissing", "请输入终端的编号（整数）。", Focus::E_ID);
    if (!sidOk)
        return RefuseIncomplete("MachineIdMissing", "请输入终端的机器号（整数）。", Focus::E_SID);
    if (record.E_Name.isEmpty())
        return RefuseIncomplete("NameMissing", "请输入终端的机器名称。", Focus::E_Name);
    // The port is checked just for device type 0; other types are saved whatever the port text is.
    if (record.E_Type == 0 && !ParsePort(record.edt1)) {
        m_op.Inform(MsgBoxCaption, TranslateText(QStringLiteral("TerminalInput"), QStringLiteral("PortInvalid"),
                                                 QString::fromUtf8("端口必须是 1 到 65535 之间的数字！")));
        focus = Focus::edt1;
        return false;
    }
    return record.adding ? Add(number, machineId) : Modify(number, machineId);
}

bool TTerminalEditor::Add(int number, int machineId)
{
    // Either number being in use is enough: adding 5 with machine number 12 is refused if some row
    // has ClientNumber 5 or Clientid 12.
    const int used = Count(QStringLiteral("Clientid=:sid or ClientNumber=:n"),
                           {{QStringLiteral("sid"), machineId}, {QStringLiteral("n"), number}});
    // Count gives -1 for a failed query, so anything but 0 stops the insert and the sign picks the
    // message.
    if (used != 0) {
        if (used < 0) {
            DatabaseFailed(QStringLiteral("the terminal numbers could not be checked"));
            return false;
        }
        return RefuseInput("Msg86", "机器编号或机器序号已经存在！", Focus::E_ID);
    }
    const bool terminal = record.E_Type == 0;
    // A new terminal is stored with mode 1 or 4 only: any choice other than 1 becomes 4, and its
    // address is saved empty.
    const int linkMode = record.linkMode == 1 ? 1 : 4;
    const QString address = linkMode == 1 ? record.E_IP : QString();
    const QString scrambled = ScrambleText(record.edt2, TerminalPasswordKey);
    // For types whose port was not checked, a text that is no number becomes 0.
    const int port = record.edt1.toInt();
    // While the zone is not shown, an empty one is stored whatever the record holds.
    const QString zone = TimeZoneShown() ? record.timeZone : QString();

    TQuery insert(DM);
    insert.setSql(QStringLiteral(
        "insert into FingerClient (ClientNumber, Clientid, ClientName, RecStatus, FloorID, MachineType, DeviceType, timezone,"
        " deviceflag, linkstatus, doorflag, topflag, LinkMode, IPaddress, Baudrate, CommPort, CommPWD)"
        " values (:n, :sid, :name, :rs, :floor, :mt, :dt, :tz, :flag, 0, 0, 0, :lm, :ip, :baud, :port, :pwd)"));
    insert.setParam(QStringLiteral("n"), number);
    insert.setParam(QStringLiteral("sid"), machineId);
    insert.setParam(QStringLiteral("name"), record.E_Name);
    insert.setParam(QStringLiteral("rs"), record.E_ZT);
    insert.setParam(QStringLiteral("floor"), record.groupId);
    insert.setParam(QStringLiteral("mt"), MachineType);
    insert.setParam(QStringLiteral("dt"), record.E_Type);
    insert.setParam(QStringLiteral("tz"), zone);
    insert.setParam(QStringLiteral("flag"), record.E_BS);
    // Link mode, address and baud rate are stored as typed nulls for other device types; port and
    // password are stored for each type.
    insert.setParam(QStringLiteral("lm"), terminal ? QVariant(linkMode) : QVariant(QMetaType::fromType<int>()));
    insert.setParam(QStringLiteral("ip"), terminal ? QVariant(address) : QVariant(QMetaType::fromType<QString>()));
    insert.setParam(QStringLiteral("baud"), terminal ? QVariant(5) : QVariant(QMetaType::fromType<int>()));
    insert.setParam(QStringLiteral("port"), port);
    insert.setParam(QStringLiteral("pwd"), scrambled);
    // Leaving here keeps the card list free of a terminal the database does not have.
    if (!insert.execSql()) {
        DatabaseFailed(insert.lastError());
        return false;
    }

    TMemTable &cards = DM->MemDeviceCard;
    // The new row needs an open table, so it is opened on demand; Modify in contrast skips a
    // closed one.
    if (!cards.isOpen())
        cards.open();
    cards.append();
    cards.setValue(QStringLiteral("clientnumber"), number);
    cards.setValue(QStringLiteral("clientid"), machineId);
    cards.setValue(QStringLiteral("clientname"), record.E_Name);
    // The card list gets 0 where the database has null for a type without a link mode.
    cards.setValue(QStringLiteral("linkmode"), terminal ? linkMode : 0);
    cards.setValue(QStringLiteral("ipaddress"), address);
    cards.setValue(QStringLiteral("DeviceType"), record.E_Type);
    cards.setValue(QStringLiteral("CommPort"), port);
    cards.setValue(QStringLiteral("CommPWD"), scrambled);
    cards.setValue(QStringLiteral("checked"), true);
    cards.post();
    Requery(DM->QryDevice);
    Requery(DM->QryDeviceList);
    Requery(DM->QryDeviceCard);
    Push(1, record.E_ID);
    WriteOperatorLog(LoginUser.ID,
                     TranslateText(QStringLiteral("Resource"), QStringLiteral("WriteOPLog16"), QString::fromUtf8("增加终端"))
                         + QLatin1Char(' ') + record.E_ID);
    // The operator who added the terminal may work with it; a pair already listed stays one row.
    TQuery listed(DM);
    listed.setSql(QStringLiteral("select count(*) from OpClient where OPid=:op and ClientNumber=:n"));
    listed.setParam(QStringLiteral("op"), LoginUser.ID);
    listed.setParam(QStringLiteral("n"), number);
    // If the count cannot be read, no grant is tried, and the terminal stays added.
    if (listed.open() && listed.field(0).asInteger() == 0) {
        TQuery grant(DM);
        grant.setSql(QStringLiteral("insert into OpClient (OPid, ClientNumber) values (:op, :n)"));
        grant.setParam(QStringLiteral("op"), LoginUser.ID);
        grant.setParam(QStringLiteral("n"), number);
        if (!grant.execSql())
            qCWarning(lcTerminalRecord) << "the operator's terminal list was not extended:" << grant.lastError();
    }
    // The callback is optional and runs before the session is switched to the new terminal below.
    if (showDeviceList)
        showDeviceList();

    TQuery row(DM);
    // The row is read back so that the session is loaded from what the database stored, not from
    // the editor's text.
    row.setSql(QStringLiteral("select * from FingerClient where ClientNumber=:n"));
    row.setParam(QStringLiteral("n"), number);
    if (row.open() && !row.isEmpty()) {
        LoadCurrentTerminal(DeviceSession(), row);
        // A terminal that does not answer is still added; just the second notice is left out.
        if (ConnectCurrentDevice(DeviceSession()))
            Push(2, record.E_ID);
    }
    ReopenRecordStates();
    return true;
}

// ClientNumber picks the row and is not among the updated columns, so a terminal keeps its number
// for good.
bool TTerminalEditor::Modify(int number, int machineId)
{
    // The terminal's own row is left out, so saving with an unchanged machine number is no
    // conflict. A failed count gives -1 and stops here too.
    const int others = Count(QStringLiteral("Clientid=:sid and ClientNumber<>:n"),
                             {{QStringLiteral("sid"), machineId}, {QStringLiteral("n"), number}});
    if (others != 0) {
        if (others < 0) {
            DatabaseFailed(QStringLiteral("the terminal numbers could not be checked"));
            return false;
        }
        return RefuseInput("Msg86", "机器编号或机器序号已经存在！", Focus::E_SID);
    }
    // The old machine number has to be read before the update overwrites it: the device list entry
    // further down is found by it.
    TQuery old(DM);
    old.setSql(QStringLiteral("select Clientid from FingerClient where ClientNumber=:n"));
    old.setParam(QStringLiteral("n"), number);
    if (!old.open() || old.isEmpty()) {
        DatabaseFailed(old.lastError());
        return false;
    }
    const qint64 oldMachineId = old.field(0).asLargeInt();
    const bool terminal = record.E_Type == 0;
    QString address;
    // Modes 1 and 4 store the typed address. Mode 2 stores the port counted from 1, so E_Com2 2
    // becomes "3". Any other mode stores an empty text.
    if (record.linkMode == 1 || record.linkMode == 4)
        address = record.E_IP;
    else if (record.linkMode == 2)
        address = QString::number(record.E_Com2 + 1);
    const QString scrambled = ScrambleText(record.edt2, TerminalPasswordKey);
    const int port = record.edt1.toInt();

    TQuery update(DM);
    QString sql =
        QStringLiteral("update FingerClient set Clientid=:sid, ClientName=:name, RecStatus=:rs, deviceflag=:flag, FloorID=:floor,"
                       " MachineType=:mt, DeviceType=:dt, timezone=:tz");
    // The connection columns join the statement just for device type 0; for other types they keep
    // what the database has. The parameters bound below under the same condition must match this
    // list.
    if (terminal)
        sql += QStringLiteral(", CommPWD=:pwd, LinkMode=:lm, Baudrate=:baud, IPaddress=:ip, CommPort=:port");
    update.setSql(sql + QStringLiteral(" where ClientNumber=:n"));
    update.setParam(QStringLiteral("sid"), machineId);
    update.setParam(QStringLiteral("name"), record.E_Name);
    update.setParam(QStringLiteral("rs"), record.E_ZT);
    update.setParam(QStringLiteral("flag"), record.E_BS);
    update.setParam(QStringLiteral("floor"), record.groupId);
    update.setParam(QStringLiteral("mt"), MachineType);
    update.setParam(QStringLiteral("dt"), record.E_Type);
    update.setParam(QStringLiteral("tz"), TimeZoneShown() ? record.timeZone : QString());
    if (terminal) {
        update.setParam(QStringLiteral("pwd"), scrambled);
        update.setParam(QStringLiteral("lm"), record.linkMode);
        update.setParam(QStringLiteral("baud"), record.linkMode == 2 ? 1 : 5);
        update.setParam(QStringLiteral("ip"), address);
        update.setParam(QStringLiteral("port"), port);
    }
    update.setParam(QStringLiteral("n"), number);
    if (!update.execSql()) {
        DatabaseFailed(update.lastError());
        return false;
    }

    TMemTable &cards = DM->MemDeviceCard;
    // locate also makes the found row current, which is the row the following setValue calls
    // change. A terminal missing from the card list is not added to it.
    if (cards.isOpen() && cards.locate(QStringLiteral("clientnumber"), {number})) {
        cards.setValue(QStringLiteral("clientid"), machineId);
        cards.setValue(QStringLiteral("clientname"), record.E_Name);
        cards.setValue(QStringLiteral("DeviceType"), record.E_Type);
        if (terminal) {
            cards.setValue(QStringLiteral("linkmode"), record.linkMode);
            cards.setValue(QStringLiteral("ipaddress"), address);
            cards.setValue(QStringLiteral("CommPort"), port);
            cards.setValue(QStringLiteral("CommPWD"), scrambled);
        }
        cards.setValue(QStringLiteral("checked"), true);
        cards.post();
    }
    TMemTable &list = DM->MemDeviceList;
    // This list is keyed by machine number, so it needs a change just when that number changed.
    // Without it the entry would keep the old number.
    if (oldMachineId != machineId && list.isOpen() && list.locate(QStringLiteral("devID"), {oldMachineId})) {
        list.setValue(QStringLiteral("devID"), machineId);
        list.post();
    }
    Requery(DM->QryDevice);
    Requery(DM->QryDeviceList);
    Requery(DM->QryDeviceCard);
    // Unlike Add, this neither loads the row into the session nor tries a connection.
    Push(2, record.E_ID);
    ReopenRecordStates();
    return true;
}
