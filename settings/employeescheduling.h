#pragma once
// The employee-scheduling tab's logic. An employee has one of three modes (Userinfo.ClassFlag): no
// scheduling, shift assignments for date ranges (Usershift) or automatic time slots (UserAutoClass).
// The operator lists employees by a search or a department, edits the focused employee's assignments
// and slots in the assignment dialog and copies them, with the mode, to every selected employee; the
// view shows the focused employee's time slots day by day over a date range.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"
#include "settings/scheduling.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class TDM;

// Userinfo.ClassFlag.
enum class TScheduleMode : int { None = 0, Shifts = 1, AutoSlots = 2 };

// One row of the employee list.
struct TScheduledEmployee
{
    QString userid, userCode, name;
    int deptId = 0;
    int classFlag = 0;
    bool isRest = false; // rests on holidays
    QString deptName;
};

// The "班次" column: "不排班", "正常排班", "智能排班", any other value as its number.
QString ScheduleModeText(int classFlag);

// "查询": the employees of the operator's departments, with the employee number and the name when
// given (exact equality), ordered by Userid as a number. False when the list could not be read.
bool SearchScheduledEmployees(TDM &dm, const QString &userCode, const QString &name, QVector<TScheduledEmployee> &rows,
                              const TLoginUser &user = LoginUser);
// The set-up wizard's search: the same in every department, since nobody is logged in yet.
bool SearchAllScheduledEmployees(TDM &dm, const QString &userCode, const QString &name, QVector<TScheduledEmployee> &rows);
// A click in the department tree: the employees of the departments in the id list (a comma list,
// "0,3,7"; parts that are no integer are dropped; -1 the departed staff), in the same order.
bool ScheduledEmployeesOfDepartments(TDM &dm, const QString &selectedIds, QVector<TScheduledEmployee> &rows);

// "排班计划" (or a double click on the list) opens the assignment dialog only with an employee selected;
// otherwise it tells "请先选择要进行排班的人员！" and returns false.
bool MayOpenScheduleDialog(int selectedCount, OperatorInterface &op);

// The assignment dialog (TFrmSelClass) of the focused employee, the template for the selected ones.
struct TShiftAssignmentRow
{
    int schid = 0;
    QString shiftName;          // Schedule.Schname, empty for a shift that is gone
    QString beginDate, endDate; // "yyyy-MM-dd"
};
struct TAutoSlotRow
{
    int lsh = 0;
    int timeid = 0;
    QString name, onDuty, offDuty;
};
struct TScheduleDialogPage
{
    QDate firstDate, lastDate;                  // Sdate: the first of this month; Edate: 31 December of this year
    QStringList shiftNames;                     // C_bc, in Schid order
    QStringList slotNames;                      // B_sd, in Timeid order
    TScheduleMode mode = TScheduleMode::Shifts; // RB0, RB1, RB2 from ClassFlag (anything else: RB2)
    QVector<TShiftAssignmentRow> assignments;
    QVector<TAutoSlotRow> autoSlots;
};

// How the copy to the selected employees ended.
struct TScheduleCopyResult
{
    TActionOutcome outcome = TActionOutcome::Nothing; // Done when every employee was stored
    int stored = 0;                                   // employees done
    int failed = 0;                                   // employees the database refused (they keep their former rows)
    bool stopped = false;                             // Stop was pressed
};

class TEmployeeScheduleEditor
{
public:
    TEmployeeScheduleEditor(TDM &dm, OperatorInterface &op, const TScheduledEmployee &focused,
                            const TLoginUser &user = LoginUser);

    TScheduleDialogPage Show(const QDate &today = QDate::currentDate());
    QVector<TShiftAssignmentRow> Assignments();
    QVector<TAutoSlotRow> AutoSlots();

    // The focused employee's rows change at once. "增加(&A)" under "正常排班": the first shift of that
    // name from `from` to `to` (the order is not checked); an assignment he has already is not stored
    // twice (Nothing). "删除(&D)": the assignment focused in the list.
    TActionOutcome AddAssignment(const QString &shiftName, const QDate &from, const QDate &to);
    TActionOutcome DeleteAssignment(const TShiftAssignmentRow &row);
    // "增加(&A)" and "删除(&D)" under "智能排班": the first slot of that name; a slot he has already is not
    // stored twice (Nothing).
    TActionOutcome AddAutoSlot(const QString &slotName);
    TActionOutcome DeleteAutoSlot(int lsh);

    // "保存(&S)": for each selected employee (Userid), with the progress window "员工排班" and its Stop:
    // the mode; then, for everyone but the focused employee, with "正常排班" his assignments replaced by
    // the template's, with "智能排班" his automatic slots replaced by the template's ("不排班" keeps both).
    // One transaction per employee: an employee the database refuses keeps his former rows, the
    // progress window names him and the others go on. Ends with "保存员工排班记录完成！" or, after Stop,
    // "保存员工排班记录被取消！"; employees not reached are untouched.
    TScheduleCopyResult Save(TScheduleMode mode, const QStringList &selectedUserids);

private:
    bool copyTo(const QString &userid, TScheduleMode mode, const QVector<TShiftAssignmentRow> &assignments,
                const QVector<TAutoSlotRow> &autoSlots, QString *error);

    TDM &m_dm;
    OperatorInterface &m_op;
    TScheduledEmployee m_focused;
    const TLoginUser &m_user;
};

// The view: B_List2 laid out for a date range, one row per date, labelled "MM-dd" and the weekday's
// full name in the program's language. A range whose start is after its end leaves the grid as it is (false).
bool LayOutScheduleView(const QDate &from, const QDate &to, TSlotGrid &grid);

// The view's contents: nothing happens with several employees selected, an empty list (focused null)
// or a reversed range. Otherwise columns 1 to 4 are emptied and, for an employee in shift mode, filled
// with the slots the attendance calculation expands for each date (assignments, holidays off when he
// rests on them, temporary shifts replacing whole dates), in on-duty order, at most four and no name
// twice per date. The grid is expected to be laid out for the range. False when nothing was done.
bool ShowUserSchedule(TDM &dm, const TScheduledEmployee *focused, int selectedCount, const QDate &from, const QDate &to,
                      TSlotGrid &grid);
// One name into row `row` of the view, by the placement rule.
void PutScheduleCell(TSlotGrid &grid, const QString &name, int row);
