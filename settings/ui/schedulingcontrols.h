#pragma once
// What the scheduling page of the system tab, the wizard's scheduling step and the scheduling dialogs
// share: the list columns and rows of time slots and shifts, and the time-slot editors with their values.
#include "core/db/gridmodel.h"
#include "core/db/query.h"
#include "settings/employeescheduling.h"
#include "settings/shifts.h"
#include "settings/timeslots.h"
#include "settings/ui/timeeditor.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class TGridView;
class QWidget;
class TDM;

TGridColumn GridColumn(const char *name, const char *caption, const char *field, int width);
// The key Timeid and the columns name, on-duty and off-duty of a time-slot list; view prefixes their names.
void AddTimeSlotColumns(TGridModel &model, const char *view, int nameWidth, int timeWidth,
                        const char *nameCaption = "时间段名称");
// The key Schid and the name column of a shift list.
void AddShiftColumns(TGridModel &model, int nameWidth);
// The key Row and the columns shift, begin date and end date of a list of assignments; view prefixes their names.
void AddAssignmentColumns(TGridModel &model, const char *view, int nameWidth, int dateWidth);
// A grid of the model where one row at a time is selected.
TGridView *SingleSelectGrid(const char *name, TGridModel &model, QWidget *parent);
// Such a grid under its caption, in a column of its own.
QVBoxLayout *ListColumn(const char *labelName, const char *caption, const char *gridName, TGridModel &model, TGridView *&grid,
                        QWidget *parent);
// The rows of those columns (Timeid, Timename, Intime, Outtime), in Timeid order.
std::vector<DataRow> TimeSlotDataRows(TDM &dm);
// The rows of a shift list (Schid, Schname).
std::vector<DataRow> ShiftDataRows(TDM &dm);
// The list shows the rows, with selectId current and selected when it is among them.
void ReloadList(TMemTable &table, TGridModel &model, std::vector<DataRow> rows, int selectId);
// The key Userid and the columns attendance number, name, department, schedule mode (named modeColumn)
// and staff code of an employee list, with the widths given in that order.
void AddEmployeeColumns(TGridModel &model, const char *modeColumn, const int (&widths)[5]);
// The rows of those columns (Userid, UserCode, Name, DeptName, ClassFlag).
std::vector<DataRow> EmployeeDataRows(const QVector<TScheduledEmployee> &employees);
QStringList SelectedUserids(const TGridModel &employees);
// A date picker showing yyyy-MM-dd with its calendar.
void SetUpDatePicker(QDateEdit *date);
// The key of the one selected row; 0 when none or several are selected.
int SingleSelectedKey(const TGridModel &model);

// The controls both scheduling pages (the system tab's and the wizard's step) have, made by the page that
// lays them out: the editors of one time slot, those of a shift but its grid, and the employee search.
class TSchedulingControls
{
public:
    QLineEdit *T_Name4, *T_late, *T_early, *T_Day, *T_long;
    TTimeEditor *T_intime, *T_outtime, *T_in1, *T_in2, *T_out1, *T_Out2;
    QCheckBox *B_qd, *B_qt, *B_fd, *B_jb;

    QLineEdit *B_name;
    QSpinBox *B_zq;
    QComboBox *B_dw;
    QCheckBox *B_mrbc;

    QLineEdit *U_Sel, *U_Sel2;
    QPushButton *T_Sel;

protected:
    void createTimeEditors(TTimeEditor::Places places, QWidget *parent);
    void createCountEditors(QWidget *parent);
    void createSlotChecks(QWidget *parent);
    TTimeSlotEditors readTimeSlot() const;
    // keepEqualName leaves the name editor alone when it already holds the name, so its cursor stays.
    void showTimeSlot(const TTimeSlotEditors &editors, bool keepEqualName);
    void focusTimeSlotField(TTimeSlotField field);

    void createShiftEditors(QWidget *parent);
    // The editors show the shift without sending their signals; an equal name is left alone.
    void showShiftEditors(const TShiftEditors &shift);

    // The staff-code and name editors and the search button.
    void createSearchEditors(QWidget *panel);
    // The two editors after their captions, named as given.
    void addSearchEditors(QHBoxLayout *row, const char *codeLabel, const char *nameLabel, QWidget *panel);
};
