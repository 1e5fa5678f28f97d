#pragma once
// The scheduling page of the system tab (PageControl4): the time slots (TabSheet27), the shifts with
// the time slots of each day of their cycle (TabSheet28), and the employees' modes, assignments, day
// view and temporary shifts (TabSheet29). The logic is in settings/timeslots.h, shifts.h,
// employeescheduling.h and tempshifts.h; the page wires the controls to it.
#include "core/db/gridmodel.h"
#include "core/db/query.h"
#include "core/ui/tabpage.h"
#include "settings/ui/schedulingcontrols.h"
#include "settings/employeescheduling.h"
#include "settings/shifts.h"
#include "settings/tempshifts.h"
#include "settings/timeslots.h"

#include <QTableWidget>
#include <functional>
#include <memory>

class QDateEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QWidget;
class TGridView;

// A grid of up to four time-slot names per day (B_List, B_List2): heading row, the days' labels in
// column 0, the names in columns 1 to 4. It shows a TSlotGrid and is not edited by typing; the
// selected cell's hint describes its slot.
class TSlotGridView : public QTableWidget
{
public:
    TSlotGridView(const char *name, TDM &dm, int columnWidth, QWidget *parent);
    void showGrid(const TSlotGrid &grid);
    void retranslate();
    // The top-left cell of the selection among the name cells; false when none is selected.
    bool selectedCell(int &row, int &column) const;

protected:
    // The form's font arrives with its translation, after the captions: the columns fit them when shown.
    void showEvent(QShowEvent *event) override;

private:
    TDM &m_dm;
};

class TSchedulingPage : public TTabPage, public TSchedulingControls
{
    // The rows of the three lists, made before the models that show them.
    TMemTable m_timeSlotTable, m_shiftTable, m_employeeTable;

public:
    explicit TSchedulingPage(const TPageContext &context, QWidget *parent = nullptr);

    void pageShown() override;
    void retranslate() override;
    void rightsChanged() override;

    QTabWidget *PageControl4;

    // Time slots.
    TGridView *cxGridDBTableView9;
    TGridModel timeSlotModel;
    QPushButton *Time_Add, *Time_Del, *Time_Edit;

    // Shifts.
    TGridView *cxGridDBTableView10;
    TGridModel shiftModel;
    QPushButton *B_Add, *B_Del, *B_Clear, *Shift_Add, *Shift_Del, *Shift_Edit;
    TSlotGridView *B_List;
    TShiftEditors shift; // what B_name, B_zq, B_dw, B_mrbc and B_List hold

    // Employees.
    QWidget *Panel10;
    QPushButton *T_All, *T_None, *T_shift;
    QTreeWidget *cxTreeView4;
    TGridView *cxGridDBTableView11;
    TGridModel employeeModel;
    QDateEdit *SDate, *EDate;
    QPushButton *T_Set, *T_Delete, *T_Save, *T_Cancel, *T_add, *T_del, *T_Clear;
    TSlotGridView *B_List2;
    TSlotGrid view; // what B_List2 holds

    // The dialogs, shown modally; each returns when it is closed.
    void B_AddClick();   // TFrmClassTime
    void T_addClick();   // TFrmAppAdd
    void T_shiftClick(); // TFrmSelClass

    // The focused employee of the list (null when the list is empty) and the selected ones.
    const TScheduledEmployee *focusedEmployee() const;
    QStringList selectedUserids() const;
    // The view of the focused employee for the date range.
    void ShowUserSchedule();
    // Leaving the name, on-duty and off-duty editors of the time-slot tab.
    void T_Name4Exit();
    void T_intimeExit();
    void T_outtimeExit();

private:
    QWidget *buildTimeSlotTab();
    QWidget *buildShiftTab();
    QWidget *buildEmployeeTab();

    // Time slots.
    void reloadTimeSlots(int selectId = 0);
    int currentTimeSlot() const;

    // Shifts.
    void showShift();
    void reloadShifts(int selectId = 0);
    int currentShift() const;

    // Employees.
    // Reads the list again the way it was last filled (a search or a department).
    void reloadEmployees();
    void departmentClicked();
    void layOutView();
    void applyTempShiftState();

    TTimeSlotEditor m_timeSlots;
    TShiftEditor m_shifts;
    TTempShiftEditor m_tempShifts;
    QVector<TScheduledEmployee> m_employees;
    std::function<bool(QVector<TScheduledEmployee> &)> m_listQuery; // how the list was last filled
};
