#pragma once
// The dialogs of the scheduling page: adding one time slot to chosen days of a grid (TFrmClassTime on
// the shift tab for the days of a cycle, TFrmAppAdd for the dates of a temporary shift), and the
// assignment dialog TFrmSelClass that edits the focused employee's mode, shifts and automatic slots
// and copies them to the selected employees.
#include "core/db/gridmodel.h"
#include "core/db/query.h"
#include "core/ui/TCaptionDialog.h"
#include "settings/employeescheduling.h"
#include "settings/scheduling.h"

#include <QStringList>

class OperatorInterface;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QListWidget;
class QRadioButton;
class TDM;
class TGridView;

// The slot list, the days to tick and "全选"; "保存(&O)" puts the focused slot into the ticked days of the
// grid by the placement rule and closes; nothing is written to the database.
class TSlotDaysDialog : public TCaptionDialog
{
    TMemTable m_slots; // made before the model that shows it

public:
    TSlotDaysDialog(const QString &name, const QString &caption, TSlotDialogKind kind, TDM &dm, TSlotGrid &grid,
                    OperatorInterface &op, QWidget *parent);

    TGridView *cxGrid1;
    QListWidget *CB_List; // item i is grid row i + 1
    QCheckBox *C_selall;
    QPushButton *S_OK, *S_Exit;
    TGridModel slotModel;

    // Ticks the items of these grid rows (1 and up).
    void TickRows(const QList<int> &rows);
    void S_OKClick();

protected:
    void FormShow() override;

private:
    TSlotDialogKind m_kind;
    TDM &m_dm;
    TSlotGrid &m_grid;
    OperatorInterface &m_op;
};

// "增加班次时间段": the days of the cycle being edited on the shift tab.
class TFrmClassTime : public TSlotDaysDialog
{
public:
    TFrmClassTime(TDM &dm, TSlotGrid &grid, OperatorInterface &op, QWidget *parent = nullptr);
};

// "增加临时排班的时间段": the dates of the temporary shift's range.
class TFrmAppAdd : public TSlotDaysDialog
{
public:
    TFrmAppAdd(TDM &dm, TSlotGrid &grid, OperatorInterface &op, QWidget *parent = nullptr);
};

// "人员班次设定": the focused employee is the template; his rows change at once, "保存(&S)" gives the mode
// and his rows to every selected employee.
class TFrmSelClass : public TCaptionDialog
{
    TMemTable m_assignments, m_autoSlots; // made before the models that show them

public:
    TFrmSelClass(TDM &dm, OperatorInterface &op, const TScheduledEmployee &focused, const QStringList &selectedUserids,
                 QWidget *parent = nullptr);

    QRadioButton *RB0, *RB1, *RB2;
    QComboBox *C_bc, *B_sd;
    QDateEdit *Sdate, *Edate;
    QPushButton *C_Add, *C_Del, *B_Add, *B_Del, *S_OK, *S_Exit;
    TGridView *assignmentGrid, *slotGrid;
    TGridModel assignmentModel, slotModel;

    void C_AddClick();
    void C_DelClick();
    void B_AddClick();
    void B_DelClick();
    // The copy to the selected employees; true when it ran to the end and the dialog closed.
    bool S_OKClick();
    TScheduleMode mode() const;
    bool copied = false; // "保存(&S)" ran for the selected employees

protected:
    void FormShow() override;

private:
    void showAssignments();
    void showAutoSlots();

    TDM &m_dm;
    OperatorInterface &m_op;
    TEmployeeScheduleEditor m_editor;
    QStringList m_selected;
};
