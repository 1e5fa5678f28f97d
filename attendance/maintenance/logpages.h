#pragma once
// The two log pages' logic: the operator log (OPLog, listed in the data module's QryOlog) and the
// record modification log (CheckLog, listed in QryRlog) with the undo of its entries in Checkinout.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TDM;

class TOperatorLogPage
{
public:
    TOperatorLogPage(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    // U_Code5: "<全部>", then the operator names by name.
    QStringList OperatorItems();
    // "查找": the entries of the chosen operator (all of them with "<全部>" or an empty choice) from the
    // start of `from` to the start of the day after `to`, both ends included, by Logid. Nothing happens
    // when the period is reversed.
    TActionOutcome Search(const QString &operatorItem, const QDate &from, const QDate &to);

private:
    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
};

class TModificationLogPage
{
public:
    TModificationLogPage(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    // U_dept6Click: "<全部>" and the employees of the department rule's list.
    QStringList EmployeeItems(const QString &deptIds);
    // "查找": the entries of the chosen employee, or with "<全部>" (or no choice) of the employees of the
    // department rule's list, whose record time lies from the start of `from` to the start of the day
    // after `to` (both included), by record time. Nothing happens when the period is reversed.
    TActionOutcome Search(const QString &deptIds, const QString &employeeItem, const QDate &from, const QDate &to);

    // "恢复" of the selected entries (their Logid), after "确定要恢复选中的记录吗？": an "added" entry
    // deletes its record, a "modified" one puts the logged state back and clears Checked, a "deleted"
    // one stores the record again (with its terminal, work code and verification flags when the entry
    // holds them). An entry is removed from the log only once its change is stored, so each is undone
    // once; those that could not be undone stay and are named to the operator. The list is read again.
    TActionOutcome Undo(const QList<int> &selectedEntries);

private:
    // One entry's change and its removal from the log, together; false when it could not be undone.
    bool undoEntry(int logId, QString *described);

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
};
