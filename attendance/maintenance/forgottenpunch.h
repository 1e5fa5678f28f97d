#pragma once
// The forgotten-punch page's logic: an operator adds the check-in an employee forgot to make. The
// record and its line in the record modification log are stored together or not at all.
#include "attendance/rules.h"
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>

class TDM;

struct TForgottenPunchEditors
{
    QString employeeItem; // U_Code2: "<id>    <name>", empty when the list is empty
    int stateIndex = 0;   // U_Type2: item i is attendance state i
    QDate date;           // U_date2
    QTime time;           // U_time2
    QString workCodeItem; // U_workcode2: "0" or "<id>    <name>"
};

class TForgottenPunch
{
public:
    TForgottenPunch(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    // U_Dept2Click: the employees of the department rule's list (no "<全部>" item).
    QStringList EmployeeItems(const QString &deptIds);
    // U_Type2: the texts of states 0, 1, 2 ... up to the first one without a name of its own (empty, or
    // its own number), at most 8.
    static QStringList StateItems(const std::array<TStatusText, 16> &states = StatusTexts);
    // U_workcode2: "0", then each work code as its id, four blanks and its name, by id.
    QStringList WorkCodeItems();

    // "增加": the employee's check-in at the chosen time, state and work code, counted as an ordinary
    // punch, with its "added" line in CheckLog. A time the employee already has a record at is refused
    // with "增加记录失败，可能是该记录已经存在！".
    TActionOutcome Add(const TForgottenPunchEditors &editors);

private:
    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
};
