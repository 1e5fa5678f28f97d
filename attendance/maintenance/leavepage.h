#pragma once
// The leave page's logic: leave and business-trip periods of employees (UserLeave), listed in the data
// module's QryFree, added, changed and deleted, and printed as report 7. A period may not overlap
// another period of the same employee, whether it is added or changed: periods that only touch are
// allowed, so overlapping leave is never deducted twice by the calculation.
#include "attendance/report/builtinreports.h"
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

class TDM;

// The longest reason the reason edit takes.
inline constexpr int LeaveReasonLength = 40;

// What the page's editors hold when a command runs.
struct TLeaveEditors
{
    QString deptIds;           // U_dept: the department rule's list; empty when no department is chosen
    QString employee;          // U_Code: empty, SelAllText, or "<id>    <name>"
    QStringList employeeItems; // U_Code's items (for "<全部>": every employee listed)
    QString leaveType;         // U_type: empty, the business trip's text or a class name
    QString reason;            // U_why
    QDate beginDate;           // SDate2
    QTime beginTime;           // Stime2
    QDate endDate;             // EDate2
    QTime endTime;             // Etime2
};

// A row of the list as the editors show it after a click.
struct TLeaveRowEditors
{
    QDate beginDate;
    QTime beginTime;
    QDate endDate;
    QTime endTime;
    QString reason;
    QString leaveType;    // the item of U_type to select
    QString employeeItem; // the item of U_Code to select ("<id>    <name>")
};

// What the report command asks the page to open: ShowBuiltinReport(report, dm, from, to) shows it.
struct TReportRequest
{
    BuiltinReport report = BuiltinReport::Leave;
    QDate from; // the statistics period, for the report's period line
    QDate to;
};

class TLeavePage
{
public:
    TLeavePage(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    // U_deptClick: "<全部>" and the employees of the department rule's list.
    QStringList EmployeeItems(const QString &deptIds);
    // The items of U_type: an empty one, the business trip, the leave classes by id.
    QStringList LeaveTypeItems();
    // The class of a leave type's text: 0 for the empty item, the business trip or an unknown name.
    int LeaveClassId(const QString &leaveType);

    // Showing the page: the list is searched once when it has never been opened.
    void Shown(const TLeaveEditors &editors);
    // "查询": reopens QryFree with the periods that overlap the editors' period (nothing when the end is
    // before the begin), of the chosen employee, of every employee of the department rule with
    // "<全部>", or of all with no employee; of the chosen type only; by employee id, then begin.
    TActionOutcome Search(const TLeaveEditors &editors);
    // "增加": one period for the chosen employee, or one for each listed employee with "<全部>". Refused
    // whole when any of them overlaps a period of his; the list is searched again afterwards.
    TActionOutcome Add(const TLeaveEditors &editors);
    // "修改" of the one selected row (its Lsh): the editors' employee, reason, period and type, refused
    // like an add when it overlaps another period of the employee; "修改成功！" on success.
    TActionOutcome Change(const QList<int> &selectedRows, const TLeaveEditors &editors);
    // "删除" of the selected rows after "确定要继续吗？"; the list is read again.
    TActionOutcome Delete(const QList<int> &selectedRows);
    // A click on a row: its period, reason, type and employee for the editors; false when the row is gone.
    bool RowEditors(int lsh, TLeaveRowEditors &editors);
    // "报表": report 7 over the list as it stands, with the statistics period in its heading. Refused
    // (and told) without the leave page's right; the report's own right is checked when it opens.
    std::optional<TReportRequest> Report(const QDate &statisticsFrom, const QDate &statisticsTo);

    // The picker couplings: a later begin date pulls the end date along; on one day an end time not
    // later than the begin time pulls the begin time to 0.864 s before it.
    static QDate EndDateAfterBeginChange(const QDate &beginDate, const QDate &endDate);
    static QTime BeginTimeAfterTimeChange(const QDate &beginDate, const QTime &beginTime, const QDate &endDate,
                                          const QTime &endTime);

private:
    // The employees a command works on; empty with a message told when there are none.
    QStringList chosenEmployees(const TLeaveEditors &editors, bool *told);
    // Any period of the employee, other than the row `except`, that overlaps [begin, end].
    bool overlaps(const QString &userId, const QString &begin, const QString &end, int except, QString *error);
    void tell(const char *key, const char *defaultText);

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
};
