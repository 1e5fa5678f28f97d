#pragma once
// The wizard's scheduling step page (FrmPBset): time slots, shifts and the employees' schedules in
// three tabs, wired to TFrmPBset. The grid widgets are the scheduling page's.
#include "core/db/gridmodel.h"
#include "core/db/query.h"
#include "settings/ui/guidepages.h"
#include "settings/ui/schedulingcontrols.h"
#include "settings/wizard/schedulingstep.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TGridView;
class TSlotGridView;

class TGuideSchedulingPage : public TGuidePage, public TSchedulingControls
{
    // The rows of the lists, made before the models that show them.
    TMemTable m_slotTable, m_shiftTable, m_employeeTable, m_assignmentTable, m_autoSlotTable;

public:
    TGuideSchedulingPage(TFrmPBset &step, TDM &dm, QWidget *parent);

    // The step entered: the lists read again, the shift grid and the department tree drawn.
    void refresh() override;

    QTabWidget *PageControl4;

    // Time slots.
    TGridView *cxGridDBTableView9;
    TGridModel slotModel;
    QPushButton *btnTime_Add, *btnTime_Edit, *btnTime_Del;

    // Shifts.
    TGridView *cxGridDBTableView10;
    TGridModel shiftModel;
    TSlotGridView *B_List;
    QMenu *pm1;
    QPushButton *Shift_Add, *Shift_Edit, *Shift_Del;
    // Rebuilds pm1 as it is before it pops up.
    void pm1Popup();
    // The selected range of B_List in grid rows (1 and up) and columns (1 to 4).
    TGridRange selectedRange() const;

    // Employees.
    QCheckBox *chk1, *chk2;
    QTreeWidget *cxTreeView4;
    TGridView *cxGridDBTableView11;
    TGridModel employeeModel;
    QGroupBox *grp1, *grp2;
    QComboBox *C_bc, *B_sd;
    QDateEdit *Sdate, *Edate;
    QPushButton *C_Add, *C_Del, *btn2, *btnB_Add, *btnB_Del, *btn1;
    TGridView *assignmentGrid, *autoSlotGrid;
    TGridModel assignmentModel, autoSlotModel;
    QStringList selectedUserids() const;

private:
    QWidget *buildTimeSlotTab();
    QWidget *buildShiftTab();
    QWidget *buildEmployeeTab();
    void reloadSlots(int selectId = 0);
    void reloadShifts(int selectId = 0);
    void showShift();
    void showEmployees();
    void showLists();
    void drawTree();

    TFrmPBset &m_step;
    TDM &m_dm;
};
