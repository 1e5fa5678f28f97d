/*
 * Edits and stores which terminals an employee may use and under which access group. TSetPower
 * fills the in-memory table DM->Mempower with a row per terminal, EditCell changes it, and
 * StoreRights writes the ticked rows to UserPower for the selected employees and starts the
 * matching deletions and uploads on the terminals. TCopyPower takes the rights from another
 * employee's stored rows instead and changes only the database. Both write through ForEachEmployee
 * and WriteEmployeeRights, with one transaction per employee. ViewAllClient must fill the table
 * before rights are edited or stored, and LoadGroupTexts must run before a group is chosen.
 */
#include "management/access/setpower.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "devicecomm/deviceoperations.h"
#include "management/access/accessgroups.h"
#include "management/access/terminalenrolment.h"

namespace {

// Refreshes only what is open; a closed query stays closed instead of being opened as a side
// effect.
void Requery(std::initializer_list<TQuery *> queries)
{
    for (TQuery *q : queries)
        if (q->isOpen())
            q->refresh();
}

// The group number a group text starts with; empty when it has no "-".
QVariant GroupIdOfText(const QString &text)
{
    // Only the first dash counts, so a name may contain more: "3-A-B" gives 3. A text such as "-5"
    // has nothing before its dash, fails the conversion and gives an empty value.
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return {};
    bool ok = false;
    const int id = text.left(dash).toInt(&ok);
    return ok ? QVariant(id) : QVariant();
}

void Report(const std::function<void(int, int)> &callback, int position, int maximum)
{
    if (callback)
        callback(position, maximum);
}

using TRights = QList<std::pair<int, int>>; // terminal, access group

// One employee's rights written as one step: with replace every row of his goes first, otherwise a
// right he has takes the new group. before (when given) runs first in the same transaction. False
// (error says why) when the database refused any of it; then nothing of it is kept.
bool WriteEmployeeRights(const QString &id, const TRights &rights, bool replace, QString &error,
                         const std::function<bool(QString &error)> &before = {})
{
    TAccessTransaction transaction(*DM);
    // Every step runs only while ok holds, in a fixed order: before, then the delete, then the
    // rows. The delete must precede the inserts, or it would remove the new rows too. With replace
    // and an empty list, the employee is left without rights.
    bool ok = (!before || before(error))
              && (!replace
                  || RunAccessStatement(*DM, QStringLiteral("delete from UserPower where Userid = :u"),
                                        {{QStringLiteral("u"), id}}, &error));
    for (auto it = rights.begin(); ok && it != rights.end(); ++it) {
        const QVariantMap row{{QStringLiteral("u"), id}, {QStringLiteral("c"), it->first}, {QStringLiteral("p"), it->second}};
        bool exists = false;
        // After the delete no row of his can be left, so only the adding mode looks for one. If he
        // has terminal 1 and is given 1 and 2, terminal 1 is updated to the new group and terminal
        // 2 inserted; his rows for other terminals stay.
        if (!replace) {
            TQuery existing(DM);
            ok = OpenAccessQuery(existing,
                                 QStringLiteral("select count(*) as n from UserPower where Userid = :u and ClientNumber = :c"),
                                 {{QStringLiteral("u"), id}, {QStringLiteral("c"), it->first}}, &error);
            exists = ok && existing.fieldByName(QStringLiteral("n")).asInteger() > 0;
        }
        ok = ok
             && RunAccessStatement(
                 *DM,
                 exists ? QStringLiteral("update UserPower set PowerFlag = :p where Userid = :u and ClientNumber = :c")
                        : QStringLiteral("insert into UserPower(Userid, ClientNumber, PowerFlag) values(:u, :c, :p)"),
                 row, &error);
    }
    // When a step failed, commit is not reached and the destructor of transaction rolls back what
    // was done.
    return ok && transaction.commit(&error);
}

// Walks the selected employees with the progress callback, pumping events; write is called for each
// one who has an employee id. The first failure's reason comes back (empty when all went through).
QString ForEachEmployee(const QList<TSelectedEmployee> &selected, const std::function<void(int, int)> &progress,
                        const std::function<bool(const TSelectedEmployee &, const QString &id, QString &error)> &write)
{
    QString failure;
    int position = 0;
    Report(progress, 0, selected.size());
    for (const TSelectedEmployee &e : selected) {
        const QString id = EmployeePowerId(e);
        QString error;
        // A failure does not stop the walk: the remaining employees are still written, and only
        // the first reason is kept. An empty result means success, so a failure without a text is
        // returned as "?".
        if (!id.isEmpty() && !write(e, id, error) && failure.isEmpty())
            failure = error.isEmpty() ? QStringLiteral("?") : error;
        // Counts employees without an id as well, so the bar reaches its maximum.
        Report(progress, ++position, selected.size());
        ProcessMessages();
    }
    return failure;
}

} // namespace

// Gives the id in the one spelling used as key in UserPower: " 0012 " becomes "12". Negative
// numbers and anything that is not a number give an empty text, which callers take as a sign to
// pass the employee over.
QString EmployeePowerId(const TSelectedEmployee &employee)
{
    bool ok = false;
    const qint64 id = employee.uid64.trimmed().toLongLong(&ok);
    return ok && id >= 0 ? QString::number(id) : QString();
}

TSetPower::TSetPower(OperatorInterface &op, const TLoginUser &user) : m_op(op), m_user(user)
{
}

// The table belongs to the data module, not to this object, so every TSetPower works on the same
// rows and the same cursor.
TMemTable &TSetPower::Mempower()
{
    return DM->Mempower;
}

// Builds the list of texts that EditCell accepts as a group. The built-in groups are put in by
// hand because AccessGroup holds only the stored ones.
void TSetPower::LoadGroupTexts()
{
    m_groupTexts = {AccessGroupText(NormallyClosedGroup), AccessGroupText(NormallyOpenGroup)};
    TQuery q(DM);
    if (OpenAccessQuery(q, QStringLiteral("select AccessGroupid, AccessGroupName from AccessGroup order by AccessGroupid"), {}))
        for (q.first(); !q.eof(); q.next())
            m_groupTexts << AccessGroupText(q.fieldByName(QStringLiteral("AccessGroupid")).asInteger(),
                                            q.fieldByName(QStringLiteral("AccessGroupName")).asString());
}

// Works in two passes: first a row for each terminal without a right, then the rows for which
// userId has a UserPower entry are ticked and given their group. An empty userId stops after the
// first pass, which gives a blank table for new rights.
void TSetPower::ViewAllClient(const QString &userId)
{
    TMemTable &power = Mempower();
    power.close();
    power.open();
    power.setIndexFieldNames(QStringLiteral("devicegroupid;clientnumber"));

    TQuery terminals(DM);
    // The left join keeps terminals that belong to no device group; their group columns are then
    // empty.
    if (OpenAccessQuery(
            terminals,
            QStringLiteral("select a.ClientNumber, a.ClientName, b.devicegroupid, b.devicegroupname from FingerClient a"
                           " left join DeviceGroup b on a.floorid = b.devicegroupid order by a.floorid, a.ClientNumber"),
            {}))
        for (terminals.first(); !terminals.eof(); terminals.next()) {
            power.append();
            power.setValue(QStringLiteral("clientnumber"), terminals.fieldByName(QStringLiteral("ClientNumber")).value());
            power.setValue(QStringLiteral("clientname"), terminals.fieldByName(QStringLiteral("ClientName")).value());
            power.setValue(QStringLiteral("devicegroupid"), terminals.fieldByName(QStringLiteral("devicegroupid")).value());
            power.setValue(QStringLiteral("devicegroupname"), terminals.fieldByName(QStringLiteral("devicegroupname")).value());
            power.setValue(QStringLiteral("yesno"), false);
            power.setValue(QStringLiteral("accessgroupid"), NormallyOpenGroup);
            power.setValue(QStringLiteral("accessgroupname"), QString());
            if (!power.post())
                power.cancel();
        }
    if (userId.isEmpty()) {
        power.first();
        return;
    }

    TQuery rights(DM);
    // PowerFlag holds an access group id. Groups 0 and 1 have no AccessGroup row, so the left join
    // keeps those rights with an empty name, and AccessGroupText supplies the built-in text.
    if (OpenAccessQuery(rights,
                        QStringLiteral("select p.ClientNumber, p.PowerFlag, g.AccessGroupName from UserPower p"
                                       " left join AccessGroup g on p.PowerFlag = g.AccessGroupid where p.Userid = :u"
                                       " order by p.ClientNumber"),
                        {{QStringLiteral("u"), userId}}))
        for (rights.first(); !rights.eof(); rights.next()) {
            // A right for a terminal that is not in the table has no row to tick and is passed
            // over.
            if (!power.locate(QStringLiteral("clientnumber"), {rights.fieldByName(QStringLiteral("ClientNumber")).asInteger()}))
                continue;
            const int group = rights.fieldByName(QStringLiteral("PowerFlag")).asInteger();
            power.setValue(QStringLiteral("yesno"), true);
            power.setValue(QStringLiteral("accessgroupid"), group);
            power.setValue(QStringLiteral("accessgroupname"),
                           AccessGroupText(group, rights.fieldByName(QStringLiteral("AccessGroupName")).asString()));
            if (!power.post())
                power.cancel();
        }
    power.first();
}

// Changes one cell of a terminal's row and returns false when nothing was changed. Only yesno and
// accessgroupname can be edited, in any letter case, and a group must be one of the texts from
// LoadGroupTexts word for word.
bool TSetPower::EditCell(int clientNumber, const QString &field, const QVariant &value)
{
    const bool granted = field.compare(QLatin1String("yesno"), Qt::CaseInsensitive) == 0;
    const bool group = field.compare(QLatin1String("accessgroupname"), Qt::CaseInsensitive) == 0;
    if (m_readOnly || (!granted && !group) || (group && !m_groupTexts.contains(value.toString())))
        return false;
    TMemTable &power = Mempower();
    if (!power.isOpen() || !power.locate(QStringLiteral("clientnumber"), {clientNumber}))
        return false;
    power.setValue(granted ? QStringLiteral("yesno") : QStringLiteral("accessgroupname"),
                   granted ? QVariant(value.toBool()) : value);
    // GrantedTerminals reads the number, not the text, so the number is derived again on each
    // edit: choosing "3-Office" sets accessgroupid to 3.
    power.setValue(QStringLiteral("accessgroupid"),
                   GroupIdOfText(power.fieldByName(QStringLiteral("accessgroupname")).asString()));
    if (power.post())
        return true;
    // Drops the refused change, so the row is not left half edited.
    power.cancel();
    return false;
}

// Reads the ticks from the table as it stands now, not from the database. The walk moves the
// shared cursor to the end, so a caller must not count on the current row afterwards.
QList<std::pair<int, int>> TSetPower::GrantedTerminals()
{
    QList<std::pair<int, int>> granted;
    TMemTable &power = Mempower();
    if (!power.isOpen())
        return granted;
    for (power.first(); !power.eof(); power.next())
        if (power.fieldByName(QStringLiteral("yesno")).asBoolean())
            granted.append({power.fieldByName(QStringLiteral("clientnumber")).asInteger(),
                            power.fieldByName(QStringLiteral("accessgroupid")).asInteger()});
    return granted;
}

// Finds the terminals on which at least one selected employee has a stored right but which are not
// ticked now. With 1 and 2 ticked and a stored right for 2 and 3, the result is 3. It compares
// with UserPower, so it must run before the new rights are written.
QSet<int> TSetPower::LostTerminals(const QList<TSelectedEmployee> &selected)
{
    QSet<int> kept;
    for (const auto &[terminal, group] : GrantedTerminals())
        kept.insert(terminal);
    QSet<int> lost;
    TQuery rights(DM);
    for (const TSelectedEmployee &e : selected) {
        const QString id = EmployeePowerId(e);
        if (id.isEmpty()
            || !OpenAccessQuery(rights, QStringLiteral("select ClientNumber from UserPower where Userid = :u"),
                                {{QStringLiteral("u"), id}}))
            continue;
        for (rights.first(); !rights.eof(); rights.next()) {
            const int terminal = rights.fieldByName(QStringLiteral("ClientNumber")).asInteger();
            if (!kept.contains(terminal))
                lost.insert(terminal);
        }
    }
    return lost;
}

// Starts one operation for all selected employees on one set of terminals: removal from the lost
// ones, or upload to the ticked ones. False means that nothing was started, because another
// operation runs or the operator lacks the right; true does not tell how the terminals answered.
bool TSetPower::SetDevice(bool remove, const QList<TSelectedEmployee> &selected)
{
    if (BusyFlag || !MayRunAccessAction(SetPowerItem, m_user, m_op))
        return false;
    QSet<int> terminals;
    if (remove) {
        terminals = LostTerminals(selected);
    } else {
        for (const auto &[terminal, group] : GrantedTerminals())
            terminals.insert(terminal);
    }
    RunOnOperatorTerminals(remove ? doDeleteUsers : doUploadUsersWithTemplates, terminals, selected, m_op, m_user);
    Requery({&DM->QryMachine});
    return true;
}

TAccessOutcome TSetPower::ReplaceRights(const QList<TSelectedEmployee> &selected)
{
    return StoreRights(Mode::Replace, selected);
}

TAccessOutcome TSetPower::AddRights(const QList<TSelectedEmployee> &selected)
{
    return StoreRights(Mode::Add, selected);
}

// Gives all selected employees the ticked terminals. Replace first removes them from terminals
// they lose and drops their other rights; Add leaves both alone.
TAccessOutcome TSetPower::StoreRights(Mode mode, const QList<TSelectedEmployee> &selected)
{
    if (m_readOnly)
        return TAccessOutcome::Refused;
    if (!MayRunAccessAction(SetPowerItem, m_user, m_op))
        return TAccessOutcome::Refused;
    // While another long operation runs nobody could be enrolled or removed: nothing starts.
    if (selected.isEmpty() || BusyFlag)
        return TAccessOutcome::Nothing;
    // Has to come before the rows are written: LostTerminals needs the old rights, and after the
    // replacement no difference would be left to find.
    if (mode == Mode::Replace)
        SetDevice(true, selected);

    // Taken once before the walk, since events are pumped between employees and an edit made
    // meanwhile would otherwise give later employees different rights.
    const TRights granted = GrantedTerminals();
    const QString failure = ForEachEmployee(selected, gauge, [&](const TSelectedEmployee &, const QString &id, QString &error) {
        return WriteEmployeeRights(id, granted, mode == Mode::Replace, error);
    });

    Requery({&DM->QryMachine});
    SetDevice(false, selected);
    Requery({&DM->QryFingerView, &DM->QrySearchUser, &DM->QryUser});
    if (!failure.isEmpty()) {
        TellAccessSaveFailure(m_op, failure);
        return TAccessOutcome::Failed;
    }
    return TAccessOutcome::Done;
}

TCopyPower::TCopyPower(OperatorInterface &op, const TLoginUser &user) : m_op(op), m_user(user)
{
}

// Filters single key presses of the id editor: the digits 0 to 9 and character 8, the backspace,
// so that typing errors can still be deleted.
bool TCopyPower::SourceIdKeyAccepted(QChar key)
{
    return (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QChar(8);
}

// Looks up the typed id and leaves source open on the found row, from which the callers read
// Userid, Groupid and UserFlag. On false the operator has already been told, so callers just
// return.
bool TCopyPower::FindSource(const QString &sourceId, TQuery &source)
{
    if (OpenAccessQuery(source, QStringLiteral("select Userid, Groupid, UserFlag from Userinfo where Userid = :u"),
                        {{QStringLiteral("u"), sourceId.trimmed()}})
        && !source.isEmpty())
        return true;
    m_op.Inform(
        MsgBoxCaption,
        TranslateText(QStringLiteral("Message"), QStringLiteral("Msg115"), QString::fromUtf8("输入的人员编号不存在，请检查！")),
        InfoPicture::Information);
    return false;
}

bool TCopyPower::ViewSourceRights(const QString &sourceId, TSetPower &view)
{
    if (sourceId.trimmed().isEmpty() || !MayRunAccessAction(CopyPowerItem, m_user, m_op))
        return false;
    TQuery source(DM);
    if (!FindSource(sourceId, source))
        return false;
    // From here on EditCell and StoreRights of this view refuse, so the source's rights can be
    // looked at but not changed or stored through it.
    view.SetReadOnly(true);
    view.LoadGroupTexts();
    // Uses the id as Userinfo stores it rather than the typed text, because the UserPower rows are
    // looked up with it.
    view.ViewAllClient(source.fieldByName(QStringLiteral("Userid")).asString());
    return true;
}

// Gives each selected employee the source's group, flag and terminal rights in place of his own.
// The checks run from cheap to final: blank id, right, existing source, and only then the question
// to the operator, so he is not asked about a copy that cannot start.
TAccessOutcome TCopyPower::CopyRights(const QString &sourceId, const QList<TSelectedEmployee> &selected)
{
    if (sourceId.trimmed().isEmpty())
        return TAccessOutcome::Nothing;
    if (!MayRunAccessAction(CopyPowerItem, m_user, m_op))
        return TAccessOutcome::Refused;
    TQuery source(DM);
    if (!FindSource(sourceId, source))
        return TAccessOutcome::Refused;
    if (!m_op.Confirm(SureBoxCaption, TranslateText(QStringLiteral("Message"), QStringLiteral("Msg113"),
                                                    QString::fromUtf8("确定要复制选择人员的功能权限吗？"))))
        return TAccessOutcome::Nothing;

    const QString sourceUserid = source.fieldByName(QStringLiteral("Userid")).asString();
    bool sourceIsNumber = false;
    // Employee ids come without leading zeros, so the source's id is turned into a number for the
    // comparison: a source stored as "007" is recognised in the selection as "7".
    const qint64 sourceNumber = sourceUserid.trimmed().toLongLong(&sourceIsNumber);
    TRights rights;
    TQuery rows(DM);
    if (OpenAccessQuery(rows,
                        QStringLiteral("select ClientNumber, PowerFlag from UserPower where Userid = :u order by ClientNumber"),
                        {{QStringLiteral("u"), sourceUserid}}))
        for (rows.first(); !rows.eof(); rows.next())
            rights.append({rows.fieldByName(QStringLiteral("ClientNumber")).asInteger(),
                           rows.fieldByName(QStringLiteral("PowerFlag")).asInteger()});
    // Kept as raw values, so an empty database field is copied as it is and not turned into 0 or
    // an empty text.
    const QVariant group = source.fieldByName(QStringLiteral("Groupid")).value();
    const QVariant userFlag = source.fieldByName(QStringLiteral("UserFlag")).value();

    // Nothing between this call and SetBusy(false) returns from the method; a new early return in
    // between would leave the busy state on.
    m_op.SetBusy(true);
    const QString failure =
        ForEachEmployee(selected, progress, [&](const TSelectedEmployee &e, const QString &id, QString &error) {
            // The source himself is passed over; the bar still moves.
            if (sourceIsNumber ? id == QString::number(sourceNumber) : e.uid64.trimmed() == sourceUserid)
                return true;
            // The Userinfo update runs as the first step of the same transaction, so an employee
            // gets the group, the flag and the rights together or keeps all his old values.
            return WriteEmployeeRights(id, rights, true, error, [&](QString &failed) {
                return RunAccessStatement(
                    *DM, QStringLiteral("update Userinfo set Groupid = :g, UserFlag = :f where Userid = :u"),
                    {{QStringLiteral("u"), id}, {QStringLiteral("g"), group}, {QStringLiteral("f"), userFlag}}, &failed);
            });
        });
    Requery({&DM->QryUser, &DM->QryMachine});
    m_op.SetBusy(false);
    // Checked after the whole walk, so on Failed the employees whose writes succeeded already have
    // the copied rights.
    if (!failure.isEmpty()) {
        TellAccessSaveFailure(m_op, failure);
        return TAccessOutcome::Failed;
    }
    m_op.Inform(
        MsgBoxCaption,
        TranslateText(QStringLiteral("Message"), QStringLiteral("Msg114"), QString::fromUtf8("复制选择人员的功能权限完成！")),
        InfoPicture::Information);
    return TAccessOutcome::Done;
}
