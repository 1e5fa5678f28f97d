#pragma once
// The group-lateness page's logic: for employees who arrived late or left early together, their
// check-ins of a time window are replaced by one record at a chosen time, every change logged in
// CheckLog. Each employee's change is one transaction; an "added" line is written only for a record
// really inserted, so that undoing it never removes an older record.
#include "core/db/query.h"
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QDate>
#include <QStringList>
#include <QTime>
#include <functional>

class TDM;

enum class TGroupKind {
    Late,  // RB1 "集体迟到": the new record is a check-in (state 0)
    Early, // RB2 "集体早退": a check-out (state 1)
};

// The window of records to replace (both ends included) and the new record's time.
struct TGroupTimes
{
    QDate fromDate; // SDate3
    QTime fromTime; // Stime3
    QDate toDate;   // EDate3
    QTime toTime;   // Etime3
    QDate newDate;  // Fdate3
    QTime newTime;  // Ftime3
};
// The page's start values: the window 08:00:00 to 10:00:00 and the new time 07:50:00 of the day.
TGroupTimes DefaultGroupTimes(const QDate &day);

class TGroupLateness
{
public:
    TGroupLateness(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    // The employee grid's rows (all Userinfo columns, by id as a number). The page's own query, so that
    // narrowing it never changes the personnel grid's QryUser or the lookups that read QryUser.
    TQuery &Employees() { return m_employees; }

    // U_Dept3Click: the employees of the department rule's list.
    bool SelectDepartment(const QString &deptIds);
    // U_Class3Change: the operator's employees holding the shift (by name) for the whole range from to
    // to, each once.
    bool SelectShift(const QString &shiftName, const QDate &from, const QDate &to);
    // U_Class3: the shift names by Schid.
    QStringList ShiftNames();

    // "确定" for the selected employees (ids, in selection order), after the question of the kind.
    // `progress` (done, total) is called after each employee, for the page's gauge; window messages are
    // handled before each employee. Ends with "操作完成！"; a database error stops at the employee it
    // happened to (his change undone, those before kept) and is told.
    TActionOutcome Run(const QStringList &employeeIds, TGroupKind kind, const TGroupTimes &times,
                       const std::function<void(int done, int total)> &progress = {});

private:
    bool replaceRecords(const QString &userId, TGroupKind kind, const QString &from, const QString &to, const QString &newTime,
                        QString *error);

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
    TQuery m_employees;
};
