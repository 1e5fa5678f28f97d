#pragma once
// Employees' rights on terminals (UserPower: one row per employee and terminal he belongs on, with
// his access group there), granted through the rights dialog TFrmSetPower and copied through
// TFrmCopyPower. These classes are the dialogs' logic; the windows wire their controls to them:
//
//   TFrmSetPower  FormShow        LoadGroupTexts() fills the group column's drop-down list
//                 its grid        DM->Mempower, one row per terminal, filled by ViewAllClient(user id)
//                 a cell edited   EditCell(terminal, field, value)
//                 S_OK            ReplaceRights(selected employees)
//                 S_update        AddRights(selected employees)
//                 Gauge1          the gauge callback
//   TFrmCopyPower E_UID           at most SourceIdLength characters, SourceIdKeyAccepted per key
//                 SpeedButton1    ViewSourceRights(E_UID, a read-only TSetPower for the view)
//                 S_OK            CopyRights(E_UID, selected employees)
//                 PB_             the progress callback
//
// Both work on the program's data module DM, as the device layer does. The windows disable their
// buttons while an action runs; an action pumps events while it talks to terminals.
#include "devicecomm/persontransfer.h"
#include "management/access/accessaction.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <functional>

class TMemTable;

// The employee id as the terminals and UserPower know him ("007" in the grid is employee 7); empty
// for a text that is no employee id.
QString EmployeePowerId(const TSelectedEmployee &employee);

class TSetPower
{
public:
    explicit TSetPower(OperatorInterface &op, const TLoginUser &user = LoginUser);

    // The grid's table, DM->Mempower: clientnumber, clientname, devicegroupid, devicegroupname, yesno
    // (the employee has the terminal), accessgroupid, accessgroupname (the group text as shown).
    TMemTable &Mempower();

    // The group column's drop-down list: the two built-in groups, then every stored group by id.
    void LoadGroupTexts();
    const QStringList &GroupTexts() const { return m_groupTexts; }

    // Every terminal, by device group then number, unticked with group 1 and no group text; then for
    // a non-empty user id his rights ticked with their groups.
    void ViewAllClient(const QString &userId);

    // A cell of the grid changed: "yesno" takes a Boolean, "accessgroupname" one of GroupTexts().
    // Then accessgroupid becomes the number before the group text's first "-", or empty when there is
    // none: a terminal ticked without a group chosen is group 0. False (nothing changed) for another
    // field or value, an unknown terminal, or a read-only view.
    bool EditCell(int clientNumber, const QString &field, const QVariant &value);

    // The view of another employee's rights that the copy dialog shows: nothing can be changed.
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool ReadOnly() const { return m_readOnly; }

    // Replaces the rights of the selected employees by the ticked terminals with their groups:
    // every selected employee is removed from each terminal where any of them has a right and which
    // is not ticked, his rights become exactly the ticked terminals, and all are enrolled on those.
    // Needs rights word 4 item 5. Refused in a read-only view; Nothing without employees or while
    // another long operation runs; Failed (the operator told why) when the database refused an
    // employee's rows, which then stay as they were.
    TAccessOutcome ReplaceRights(const QList<TSelectedEmployee> &selected);
    // Adds the ticked terminals with their groups to the rights of the selected employees (a right he
    // has gets the ticked group) and enrols them there; other rights stay.
    TAccessOutcome AddRights(const QList<TSelectedEmployee> &selected);

    // remove: the selected employees are removed from every terminal where any of them has a right
    // and which is not ticked. Otherwise they are enrolled, with their templates, on the ticked
    // terminals. False when the operator lacks the right or another long operation runs.
    bool SetDevice(bool remove, const QList<TSelectedEmployee> &selected);

    // Gauge1: position and maximum as the employees are stored.
    std::function<void(int position, int maximum)> gauge;

private:
    enum class Mode { Replace, Add };
    TAccessOutcome StoreRights(Mode mode, const QList<TSelectedEmployee> &selected);
    // The ticked terminals with their groups (a group left empty is 0).
    QList<std::pair<int, int>> GrantedTerminals();
    // The terminals where any selected employee has a right and which are not ticked.
    QSet<int> LostTerminals(const QList<TSelectedEmployee> &selected);

    OperatorInterface &m_op;
    const TLoginUser &m_user;
    QStringList m_groupTexts;
    bool m_readOnly = false;
};

class TCopyPower
{
public:
    explicit TCopyPower(OperatorInterface &op, const TLoginUser &user = LoginUser);

    static constexpr int SourceIdLength = 12;
    // E_UID takes digits and backspace only.
    static bool SourceIdKeyAccepted(QChar key);

    // The source's rights in a read-only view (ViewAllClient). False when the id is empty or no
    // employee has it ("输入的人员编号不存在，请检查！"), or without rights word 4 item 6.
    bool ViewSourceRights(const QString &sourceId, TSetPower &view);

    // After the operator confirms, each selected employee other than the source gets the source's
    // Groupid, UserFlag and exactly his rights (terminals and groups). Nothing is sent to the terminals.
    // Nothing for an empty id or when the operator cancels; Refused for an unknown source or without
    // rights word 4 item 6; Failed (told why) when the database refused an employee's rows, which then
    // stay as they were.
    TAccessOutcome CopyRights(const QString &sourceId, const QList<TSelectedEmployee> &selected);

    // PB_: position and maximum over the selected employees.
    std::function<void(int position, int maximum)> progress;

private:
    // The source's Userinfo row in the query; false (and the message) when there is none.
    bool FindSource(const QString &sourceId, TQuery &source);

    OperatorInterface &m_op;
    const TLoginUser &m_user;
};
