/*
 * Carries settings between the page's value structs, the program-wide BaseSet and Att.ini, and
 * keeps the custom fields and value lists in the database. The two Apply functions check the right
 * and the input before their first write, then update memory and file together, log the change and
 * tell the operator. Custom field names and the values in an employee's OtherInfo are matched by
 * position alone, so removing a name has to remove the value at the same position in one
 * transaction. The value lists are independent rows of DefineField, each change being a single
 * statement.
 */
#include "settings/systemparameters.h"

#include "attendance/rules.h"
#include "devicecomm/downloadschedule.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/settings.h"
#include "platform/inifile.h"

#include <QTime>
#include <algorithm>

namespace {
const QString PageItem = QStringLiteral("S_SystemPara");
const QString Comm = QStringLiteral("CommSetting");
const QString System = QStringLiteral("System");

QString Flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

void TellSettingSaved(OperatorInterface &op)
{
    op.Inform(MsgBoxCaption, ResourceText("Information15", "设置成功！"), InfoPicture::Information);
}

// FieldName(3) gives "Field3", the text that groups the rows of one list in DefineField. The range
// is not checked here; the methods that change rows check 1 to 5 first.
QString FieldName(int field)
{
    return QStringLiteral("Field%1").arg(field);
}
} // namespace

TCommParameters CommParametersFromSettings()
{
    TCommParameters values;
    // Seconds to list index: 3 seconds is item 2. The cast comes before the subtraction so that a
    // stored 0 becomes -1 and is clamped to item 0, where unsigned arithmetic would wrap to a huge
    // number.
    values.comDelayItem = std::clamp(int(BaseSet.COM_RespTimeout) - 1, 0, 4);
    values.netDelayItem = std::clamp(int(BaseSet.NET_RespTimeout) - 1, 0, 9);
    // 350 ms gives (350 - 200) / 50 = item 3. The division drops the remainder, so 370 also shows
    // as item 3 and becomes 350 when the group is next applied.
    values.rs485Item = std::clamp((int(BaseSet.RS485DelayTime) - 200) / 50, 0, 6);
    values.port = QString::number(BaseSet.NetPort);
    // Any positive index shows as ticked; applying the group writes it back as 1.
    values.timezone = BaseSet.TimezoneIndex > 0;
    values.fahrenheit = BaseSet.IsFahrenheit;
    values.temperature = BaseSet.IsTemperature;
    values.mask = BaseSet.IsMask;
    return values;
}

TActionOutcome ApplyCommParameters(OperatorInterface &op, const TLoginUser &user, const TCommParameters &values,
                                   const QString &groupCaption, const TPortChange &changePort)
{
    if (!MayRunPageAction(PageItem, user, op))
        return TActionOutcome::Refused;
    // Stays in force when the field is empty or holds only blanks.
    int port = DefaultNetPort;
    if (!values.port.trimmed().isEmpty()) {
        bool ok = false;
        port = values.port.trimmed().toInt(&ok);
        // Two different failures end here: text that is no number clears ok, while 0 or 70000
        // converts well but lies outside the range. Nothing has been stored yet, so the refusal
        // needs no undoing.
        if (!ok || port < 1 || port > 65535) {
            op.Inform(MsgBoxCaption,
                      FormatText(ResourceText("PortRange", "端口 %s 无效，请输入 1 到 65535 之间的数字！"), {values.port}),
                      InfoPicture::Failure);
            return TActionOutcome::Refused;
        }
    }
    // Kept for two uses: to see whether the port changed at all, and to put it back when the
    // library cannot move.
    const int oldPort = BaseSet.NetPort;
    BaseSet.NetPort = port;
    BaseSet.TimezoneIndex = values.timezone ? 1 : 0;
    // The reverse of CommParametersFromSettings: item 2 is stored as 3 seconds. Clamping before
    // the addition keeps the result in 1 to 5 even for -1, the index of a list without a
    // selection, which is stored as 1.
    const std::uint32_t comDelay = std::clamp(values.comDelayItem, 0, 4) + 1;
    const std::uint32_t netDelay = std::clamp(values.netDelayItem, 0, 9) + 1;
    // Item 3 gives 200 + 50 x 3 = 350; the clamp holds the result between 200 and 500.
    const std::uint32_t rs485 = 200 + 50 * std::clamp(values.rs485Item, 0, 6);

    IniFile ini = AttIni();
    ini.writeString(Comm, QStringLiteral("COM_RespTimeout"), QString::number(comDelay));
    ini.writeString(Comm, QStringLiteral("NET_RespTimeout"), QString::number(netDelay));
    ini.writeString(Comm, QStringLiteral("RS485DelayTime"), QString::number(rs485));
    ini.writeString(Comm, QStringLiteral("NETPort"), QString::number(port));
    // No control of this group sets this port; its present value is written back unchanged.
    ini.writeString(Comm, QStringLiteral("FaceNETPort"), QString::number(BaseSet.FACENETPORT));
    ini.writeString(System, QStringLiteral("Timezone"), QString::number(BaseSet.TimezoneIndex));
    ini.writeString(Comm, QStringLiteral("EnableFahrenheit"), Flag(values.fahrenheit));
    ini.writeString(Comm, QStringLiteral("DisplayTemperature"), Flag(values.temperature));
    ini.writeString(Comm, QStringLiteral("DisplayMask"), Flag(values.mask));
    BaseSet.COM_RespTimeout = comDelay;
    BaseSet.NET_RespTimeout = netDelay;
    BaseSet.RS485DelayTime = rs485;
    BaseSet.IsFahrenheit = values.fahrenheit;
    BaseSet.IsTemperature = values.temperature;
    BaseSet.IsMask = values.mask;

    // The library is moved only for a port that differs, and without a callback the new port is
    // just stored. The callback is tested before the call because calling an empty std::function
    // throws.
    if (port != oldPort && changePort && !changePort(port)) {
        // The library goes on listening where it did; the setting says so too.
        BaseSet.NetPort = oldPort;
        // Only the port is taken back, in memory and in the file. The delays and switches stored
        // above stay, which is why the change is still logged although the outcome is Failed.
        ini.writeString(Comm, QStringLiteral("NETPort"), QString::number(oldPort));
        op.Inform(MsgBoxCaption,
                  FormatText(ResourceText("PortInUse", "无法在端口 %s 上通讯，仍使用端口 %s！"),
                             {QString::number(port), QString::number(oldPort)}),
                  InfoPicture::Failure);
        WriteOperatorLog(user.ID, ResourceText("WriteOPLog7", "参数设定") + QLatin1Char('-') + groupCaption);
        return TActionOutcome::Failed;
    }
    WriteOperatorLog(user.ID, ResourceText("WriteOPLog7", "参数设定") + QLatin1Char('-') + groupCaption);
    TellSettingSaved(op);
    return TActionOutcome::Done;
}

TDownloadExport DownloadExportFromSettings()
{
    TDownloadExport values;
    // times[0] is DownloadTime1 and so on; ApplyDownloadExport writes them back in the same order.
    values.times = {BaseSet.DownloadTime1, BaseSet.DownloadTime2, BaseSet.DownloadTime3, BaseSet.DownloadTime4,
                    BaseSet.DownloadTime5};
    values.enableExport = BaseSet.EnableExport;
    values.exportPath = BaseSet.ExportPath;
    values.lenNumber = BaseSet.LenNumber;
    values.formatTime = BaseSet.FormatTime;
    values.enableStatus = BaseSet.EnableStatus;
    values.lenStatus = BaseSet.LenStatus;
    values.enableSensorId = BaseSet.EnableSensorID;
    values.lenSensorId = BaseSet.LenSensorID;
    values.separator = BaseSet.SpaceCharIndex;
    return values;
}

QString DownloadTimeText(const QString &typed)
{
    const QString text = typed.trimmed();
    // Two patterns take the hour with or without its leading zero, and the result has one form:
    // "8:30" becomes "08:30". "25:00" fits neither and ends as the empty text.
    for (const char *format : {"HH:mm", "H:mm"}) {
        const QTime time = QTime::fromString(text, QString::fromLatin1(format));
        if (time.isValid())
            return time.toString(QStringLiteral("HH:mm"));
    }
    return {};
}

TActionOutcome ApplyDownloadExport(OperatorInterface &op, const TLoginUser &user, TDownloadExport &values,
                                   const QString &groupCaption, const std::function<void(bool)> &arm)
{
    if (!MayRunPageAction(PageItem, user, op))
        return TActionOutcome::Refused;
    // The folder matters only while the export is on; with it off, an empty path is stored like
    // any other.
    if (values.enableExport && values.exportPath.isEmpty()) {
        op.Inform(MsgBoxCaption, ResourceText("NoPath", "尚未选择导出路径！"), InfoPicture::Information);
        return TActionOutcome::Refused;
    }
    // Normalises the caller's own struct, so after the call it holds what was stored: "8:30" has
    // become "08:30", and a text that is no time is empty. The refusals above come first and leave
    // the typed texts as they were.
    for (QString &time : values.times)
        time = DownloadTimeText(time);
    // Lets one loop fill five separate settings: n = 0 goes to DownloadTime1 and to the key
    // "DownloadTime1", n = 4 to the fifth of both.
    QString *stored[] = {&BaseSet.DownloadTime1, &BaseSet.DownloadTime2, &BaseSet.DownloadTime3, &BaseSet.DownloadTime4,
                         &BaseSet.DownloadTime5};
    IniFile ini = AttIni();
    for (int n = 0; n < 5; ++n) {
        *stored[n] = values.times[n];
        ini.writeString(Comm, QStringLiteral("DownloadTime%1").arg(n + 1), values.times[n]);
    }
    BaseSet.EnableExport = values.enableExport;
    BaseSet.ExportPath = values.exportPath;
    BaseSet.LenNumber = values.lenNumber;
    BaseSet.FormatTime = values.formatTime;
    BaseSet.EnableStatus = values.enableStatus;
    BaseSet.LenStatus = values.lenStatus;
    BaseSet.EnableSensorID = values.enableSensorId;
    BaseSet.LenSensorID = values.lenSensorId;
    BaseSet.SpaceCharIndex = values.separator;
    ini.writeString(Comm, QStringLiteral("EnableExport"), Flag(values.enableExport));
    ini.writeString(Comm, QStringLiteral("EnableStatus"), Flag(values.enableStatus));
    ini.writeString(Comm, QStringLiteral("EnableSensorID"), Flag(values.enableSensorId));
    ini.writeString(Comm, QStringLiteral("ExportPath"), values.exportPath);
    ini.writeString(Comm, QStringLiteral("FormatTime"), values.formatTime);
    ini.writeString(Comm, QStringLiteral("LenNumber"), QString::number(values.lenNumber));
    ini.writeString(Comm, QStringLiteral("LenStatus"), QString::number(values.lenStatus));
    ini.writeString(Comm, QStringLiteral("LenSensorID"), QString::number(values.lenSensorId));
    ini.writeString(Comm, QStringLiteral("SpaceCharIndex"), QString::number(values.separator));
    // The new times count from now: the timer is re-armed without a restart.
    ScheduleNextDownload(arm);
    // Reached only after the settings are stored and the next download is planned, so the log
    // names a change already in effect.
    WriteOperatorLog(user.ID, ResourceText("WriteOPLog7", "参数设定") + QLatin1Char('-') + groupCaption);
    TellSettingSaved(op);
    return TActionOutcome::Done;
}

void SaveAutoBackup(bool on)
{
    BaseSet.AutoBackupDB = on;
    AttIni().writeString(System, QStringLiteral("AutoBackupDB"), Flag(on));
}

QString RemoveCustomValue(const QString &otherInfo, int index)
{
    // Takes the text apart at its commas and joins it again without one value: "a,b,c," with index
    // 1 gives "a,c,". What follows the last comma is not counted as a value and is kept, so "a,b"
    // with index 1 comes back unchanged.
    QStringList values;
    QString rest = otherInfo;
    for (qsizetype comma = rest.indexOf(QLatin1Char(',')); comma >= 0; comma = rest.indexOf(QLatin1Char(','))) {
        values << rest.left(comma);
        rest = rest.mid(comma + 1);
    }
    // An employee may have fewer values than there are fields. An index past the end then rebuilds
    // the same text, which store recognises as nothing to update.
    if (index >= 0 && index < values.size())
        values.removeAt(index);
    QString text;
    for (const QString &value : values)
        text += value + QLatin1Char(',');
    return text + rest;
}

TCustomFields::TCustomFields(TDM &dm, OperatorInterface &op, const TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

QStringList TCustomFields::Names()
{
    TQuery q(&m_dm);
    // A failed query looks the same to the callers as a table without a row: no names.
    if (!OpenQuery(q, QStringLiteral("select CustomField from BasePara"), {}) || q.isEmpty())
        return {};
    q.first();
    // "A,B," splits into "A", "B" and an empty last part, which is dropped. An empty text still
    // splits into one empty part, so there is something to remove and the result is an empty list.
    QStringList names = q.fieldByName(QStringLiteral("CustomField")).asString().split(QLatin1Char(','));
    names.removeLast(); // a text after the last "," is no name
    return names;
}

TActionOutcome TCustomFields::Add(const QString &name)
{
    if (name.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(PageItem, m_user, m_op))
        return TActionOutcome::Refused;
    // The comma ends a name in the stored text, so a name containing one would be read back as two
    // and shift the position of the fields after it.
    if (name.contains(QLatin1Char(','))) {
        m_op.Inform(MsgBoxCaption, ResourceText("SameValue2", "输入的字段中不能含有“,”"), InfoPicture::Information);
        return TActionOutcome::Refused;
    }
    QStringList names = Names();
    if (names.contains(name)) {
        m_op.Inform(MsgBoxCaption, ResourceText("SameValue", "输入的字段已经存在，请重新输入！"), InfoPicture::Information);
        return TActionOutcome::Refused;
    }
    names << name;
    // A new name goes to the end, so the existing positions hold and no employee's values need
    // changing: -1 and false tell store to leave OtherInfo alone.
    return store(names, -1, false);
}

TActionOutcome TCustomFields::Delete(int index)
{
    // The names are read afresh, so the index is checked against the stored list; one outside it
    // ends here without a question.
    QStringList names = Names();
    if (index < 0 || index >= names.size())
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(PageItem, m_user, m_op))
        return TActionOutcome::Refused;
    if (!m_op.Confirm(SureBoxCaption, ResourceText("DeleteValue", "确定要删除该字段吗？")))
        return TActionOutcome::Nothing;
    names.removeAt(index);
    // The index still refers to the list before the removal, which is the order the employees'
    // values are in.
    return store(names, index, false);
}

TActionOutcome TCustomFields::Clear()
{
    if (Names().isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(PageItem, m_user, m_op))
        return TActionOutcome::Refused;
    if (!m_op.Confirm(SureBoxCaption, ResourceText("DeleteAllValue", "确定要清除所有的字段吗？")))
        return TActionOutcome::Nothing;
    return store({}, -1, true);
}

TActionOutcome TCustomFields::store(const QStringList &names, int removedIndex, bool removeAll)
{
    // Writes the form Names reads: two names give "A,B,", no names the empty text.
    QString text;
    for (const QString &name : names)
        text += name + QLatin1Char(',');
    TSettingsTransaction transaction(m_dm);
    QString error;
    // The steps are chained through ok: after the first failure no further statement runs, the
    // commit is not reached, and error keeps the text of the statement that failed.
    bool ok = transaction.begin()
              && RunStatement(m_dm, QStringLiteral("update BasePara set CustomField = :text"), {{QStringLiteral("text"), text}},
                              &error);
    if (ok && removeAll) {
        // With no fields left, no value has a position to belong to, so the values are emptied in
        // one statement. The condition passes over employees who have none.
        ok = RunStatement(m_dm,
                          QStringLiteral("update Userinfo set OtherInfo = '' where OtherInfo is not null and OtherInfo <> ''"),
                          {}, &error);
    } else if (ok && removedIndex >= 0) {
        TQuery q(&m_dm);
        ok =
            OpenQuery(q, QStringLiteral("select Userid, OtherInfo from Userinfo where OtherInfo is not null and OtherInfo <> ''"),
                      {}, &error);
        // The new texts are gathered first and written after the query is closed, so Userinfo is
        // not updated while a cursor is still reading it. Userid stays a QVariant and is bound
        // back as it was read.
        QList<std::pair<QVariant, QString>> changed;
        if (ok)
            for (q.first(); !q.eof(); q.next()) {
                const QString before = q.fieldByName(QStringLiteral("OtherInfo")).asString();
                const QString after = RemoveCustomValue(before, removedIndex);
                // Employees without a value at that position come back unchanged and cost no
                // update.
                if (after != before)
                    changed.append({q.fieldByName(QStringLiteral("Userid")).value(), after});
            }
        q.close();
        for (const auto &[userId, other] : changed)
            ok = ok
                 && RunStatement(m_dm, QStringLiteral("update Userinfo set OtherInfo = :other where Userid = :id"),
                                 {{QStringLiteral("other"), other}, {QStringLiteral("id"), userId}}, &error);
    }
    ok = ok && transaction.commit(&error);
    if (!ok) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    // Memory follows only after the commit, so a failed change leaves the names in use as they
    // were.
    BasePar.CustomField = text;
    return TActionOutcome::Done;
}

TFieldValueLists::TFieldValueLists(TDM &dm, OperatorInterface &op, const TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

QStringList TFieldValueLists::Values(int field)
{
    QStringList values;
    TQuery q(&m_dm);
    // A failed query gives an empty list, just like a field without values; Clear then does
    // nothing.
    if (OpenQuery(q, QStringLiteral("select FieldValue from DefineField where Fieldname = :name order by Fieldid"),
                  {{QStringLiteral("name"), FieldName(field)}}))
        for (q.first(); !q.eof(); q.next())
            values << q.fieldByName(QStringLiteral("FieldValue")).asString();
    return values;
}

TActionOutcome TFieldValueLists::Add(int field, const QString &value)
{
    // Keeps rows under names other than "Field1" to "Field5" out of the table, and comes before
    // the right check so that an empty entry passes silently.
    if (value.isEmpty() || field < 1 || field > 5)
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(PageItem, m_user, m_op))
        return TActionOutcome::Refused;
    // The comparison is made here and not in the database, and it is exact: "Sales" and "sales"
    // count as two values.
    if (Values(field).contains(value)) {
        m_op.Inform(MsgBoxCaption, ResourceText("SameFieldValue", "输入的字段值已经存在，请重新输入！"),
                    InfoPicture::Information);
        return TActionOutcome::Refused;
    }
    QString error;
    // Fieldid, by which Values sorts, is not given here and is left to the database.
    if (!RunStatement(m_dm, QStringLiteral("insert into DefineField (FieldValue, Fieldname) values (:value, :name)"),
                      {{QStringLiteral("value"), value}, {QStringLiteral("name"), FieldName(field)}}, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}

TActionOutcome TFieldValueLists::Delete(int field, const QString &value)
{
    if (value.isEmpty() || field < 1 || field > 5)
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(PageItem, m_user, m_op))
        return TActionOutcome::Refused;
    if (!m_op.Confirm(SureBoxCaption, ResourceText("DeleteFieldValue", "您确定要删除该字段值吗？")))
        return TActionOutcome::Nothing;
    QString error;
    // Both conditions are needed, as the same text may be remembered for another field too. If a
    // value is stored twice for this field, both rows go.
    if (!RunStatement(m_dm, QStringLiteral("delete from DefineField where FieldValue = :value and Fieldname = :name"),
                      {{QStringLiteral("value"), value}, {QStringLiteral("name"), FieldName(field)}}, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}

TActionOutcome TFieldValueLists::Clear(int field)
{
    // An empty list ends here, before the right is checked or a question is asked.
    if (field < 1 || field > 5 || Values(field).isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(PageItem, m_user, m_op))
        return TActionOutcome::Refused;
    if (!m_op.Confirm(SureBoxCaption, ResourceText("DeleteAllFieldValue", "确定要清除所有的字段值吗？")))
        return TActionOutcome::Nothing;
    QString error;
    // Selecting by Fieldname leaves the other four lists alone. As a single statement it needs no
    // transaction of its own, unlike the custom fields.
    if (!RunStatement(m_dm, QStringLiteral("delete from DefineField where Fieldname = :name"),
                      {{QStringLiteral("name"), FieldName(field)}}, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}
