#pragma once
// Step 6 of the set-up wizard: the first time slots and shifts, and a normal or automatic schedule for
// employees, before the main window ever opens. The tabs work as the scheduling page's, with the
// wizard's differences: its boxes carry the wizard's caption; a time slot's check-out window may not
// start inside its check-in window; the time slots of a shift's days are edited over a range of grid
// cells, and a shift saved as the default clears the other defaults without a question; every
// department is listed; the schedule buttons act on all selected employees at once. Each action
// writes at once; the step never refuses Next.
//
// Deleting a time slot that a shift or temporary shift uses, or a shift that an assignment uses, is
// refused as on the scheduling page, so no row is left pointing to nothing.
#include "core/operatorinterface.h"
#include "settings/employeescheduling.h"
#include "settings/shifts.h"
#include "settings/timeslots.h"
#include "settings/wizard/guidemode.h"

#include <QDate>
#include <QStringList>
#include <QVector>
#include <vector>

class TDM;

// A rectangle of cells of the shift grid: rows 1 and up, columns 1 to 4, both ends included.
struct TGridRange
{
    int top = 0, left = 0, bottom = -1, right = -1;
};

// A node of the step's department tree; parent is the index of the parent node, -1 at the top.
struct TWizardDeptNode
{
    int deptId = 0;
    QString name;
    int parent = -1;
};

class TFrmPBset : public TFrmGuideMode
{
public:
    TFrmPBset(TDM &dm, OperatorInterface &op, const TWizardContext &context);

    // The shift grid's rows rebuilt, the department tree rebuilt; Next allowed.
    void inReturn() override;
    void outReturn() override { psr->canNext = true; }
    // How often the step was entered, so its page knows when to read its lists again.
    int entries() const { return m_entries; }

    // Time slots.
    // The scheduling page's check, then the check-out window kept apart from the check-in window.
    bool CheckInputTimeInfo(const TTimeSlotEditors &editors, TTimeSlotField *failed = nullptr);
    TActionOutcome btnTime_AddClick(const TTimeSlotEditors &editors, TTimeSlotField *failed = nullptr, int *newId = nullptr);
    TActionOutcome btnTime_EditClick(int timeid, const TTimeSlotEditors &editors, TTimeSlotField *failed = nullptr);
    TActionOutcome btnTime_DelClick(int timeid);
    bool ShowTimeSlot(int timeid, TTimeSlotEditors &editors) { return m_timeSlots.Show(timeid, editors); }

    // Shifts: what B_name, B_zq, B_dw, B_mrbc and B_List hold (a week, one cycle, at first).
    TShiftEditors shift;
    // B_zq or B_dw changed, and every entry of the step: the rows and labels of the cycle; the names
    // stay in their rows.
    void B_dwChange();
    // The grid's headings: column 0 none, then "时间段1" to "时间段4".
    static QStringList GridHeadings();
    // The slot names the context menu offers, first to last.
    QStringList pm1SlotNames() const;
    // "添加时间段" with a slot: every cell of the range, row by row and left to right, takes the name
    // unless another cell of its row holds it already.
    void B_AddClick(const QString &name, const TGridRange &range);
    // "删除时间段": the cells of the range emptied.
    void B_DelClick(const TGridRange &range);
    // "清空时间段": every cell emptied.
    void B_ClearClick() { shift.grid.ClearSlots(); }
    // A click on a shift: the editors and the grid from the stored shift.
    bool ShowShift(int schid) { return m_shifts.Load(schid, shift); }
    // "增加" and "修改": the Schedule row and its cycle days (PBClassTime) as one transaction, without a
    // question or a message; a failure stores nothing and says nothing.
    TActionOutcome Shift_AddClick(int *newId = nullptr);
    TActionOutcome Shift_EditClick(int schid);
    TActionOutcome Shift_DelClick(int schid);

    // Employees.
    std::vector<TWizardDeptNode> tree;
    void reTree();
    QVector<TScheduledEmployee> employees;
    // A department clicked: its own employees (not those of departments below), by Userid as a number.
    bool cxTreeView4Click(int deptId);
    // "查询": both fields empty does nothing; otherwise the exact matches in every department.
    bool T_SelClick(const QString &userCode, const QString &name);

    // The lists of the employee clicked last; closed (and empty) until the first click.
    bool listsOpen = false;
    QString shownUserid;
    QVector<TShiftAssignmentRow> assignments;
    QVector<TAutoSlotRow> autoSlots;
    void pbShow(const QString &userid);
    // The drop-downs, read afresh each time they open.
    QStringList C_bcDropDown() const;
    QStringList B_sdDropDown() const;

    // "正常排班": each selected employee takes mode 1 and the assignment (unless he has that very one).
    TActionOutcome C_AddClick(const QString &shiftName, const QDate &from, const QDate &to, const QStringList &selected);
    // "删除": the selected employees' assignments equal to the list's row; "清空": all of theirs.
    TActionOutcome C_DelClick(const TShiftAssignmentRow &row, const QStringList &selected);
    TActionOutcome btn2Click(const QStringList &selected);
    // "智能排班": mode 2 and the slot (unless he has it); "删除" that slot; "清空" all their slots.
    TActionOutcome btnB_AddClick(const QString &slotName, const QStringList &selected);
    TActionOutcome btnB_DelClick(int timeid, const QStringList &selected);
    TActionOutcome btn1Click(const QStringList &selected);

    // The picker dates the page starts with.
    static QDate FirstPickerDate() { return QDate(2012, 1, 1); }
    static QDate LastPickerDate() { return QDate(2016, 12, 31); }

private:
    // The Schedule row and its cycle days, in one transaction; schid 0 adds.
    TActionOutcome saveShift(int schid, int *newId);
    // The cycle days of the grid into SchTime for shift Classid; with bl every other shift stops being
    // the default. A name that two slots share stores both. Runs inside the caller's transaction.
    bool PBClassTime(int Classid, bool bl, QString *error);
    // Runs `each` for every selected employee in one transaction; the lists are then read again.
    TActionOutcome forSelected(const QStringList &selected, const std::function<bool(const QString &, QString *)> &each);
    void requeryLists(const QStringList &selected);
    // The listed employees among `selected` show their new mode.
    void showMode(const QStringList &selected, TScheduleMode mode);

    TDM &m_dm;
    OperatorInterface &m_op;
    const TWizardContext &m_context;
    TTimeSlotEditor m_timeSlots;
    TShiftEditor m_shifts;
    int m_entries = 0;
};
