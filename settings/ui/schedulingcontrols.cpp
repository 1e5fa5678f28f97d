/*
 * Supplies the columns, rows and editors from which scheduling screens are put together. For a
 * list, an Add...Columns function sets the model's key and columns, a ...DataRows function turns
 * records into rows, and ReloadList puts those into the table and restores the selection. For
 * forms, the create... methods of TSchedulingControls fill its pointers, which the show, read and
 * focus methods then use without null checks, so creation has to come first.
 */
#include "settings/ui/schedulingcontrols.h"

#include "core/ui/gridview.h"
#include "settings/ui/pagewidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

// The caption is decoded as UTF-8 because it holds Chinese text; name and field are decoded as
// Latin-1 and should stay plain ASCII.
TGridColumn GridColumn(const char *name, const char *caption, const char *field, int width)
{
    TGridColumn column(QString::fromLatin1(name), QString::fromUtf8(caption), QString::fromLatin1(field));
    column.width = width;
    return column;
}

void AddTimeSlotColumns(TGridModel &model, const char *view, int nameWidth, int timeWidth, const char *nameCaption)
{
    // The view's name is joined to the field name without a separator: a view "View1" gives the
    // column "View1Timename". Two lists with different prefixes therefore keep distinct column
    // names.
    const QByteArray prefix(view);
    model.setKeyField(QStringLiteral("Timeid"));
    model.addColumn(GridColumn((prefix + "Timename").constData(), nameCaption, "Timename", nameWidth));
    model.addColumn(GridColumn((prefix + "Intime").constData(), "上班时间", "Intime", timeWidth));
    model.addColumn(GridColumn((prefix + "Outtime").constData(), "下班时间", "Outtime", timeWidth));
}

void AddShiftColumns(TGridModel &model, int nameWidth)
{
    model.setKeyField(QStringLiteral("Schid"));
    model.addColumn(GridColumn("cxGridDBTableView10Schname", "班次名称", "Schname", nameWidth));
}

void AddAssignmentColumns(TGridModel &model, const char *view, int nameWidth, int dateWidth)
{
    const QByteArray prefix(view);
    // The key is the field Row and not a shift's id, so the same shift can appear in several
    // assignments and each row can still be told apart.
    model.setKeyField(QStringLiteral("Row"));
    model.addColumn(GridColumn((prefix + "Classname").constData(), "班次名称", "Classname", nameWidth));
    model.addColumn(GridColumn((prefix + "BeginDate").constData(), "启用日期", "BeginDate", dateWidth));
    model.addColumn(GridColumn((prefix + "EndDate").constData(), "结束日期", "EndDate", dateWidth));
}

TGridView *SingleSelectGrid(const char *name, TGridModel &model, QWidget *parent)
{
    auto *grid = Named(new TGridView(parent), name);
    // The grid receives the address of the caller's model, so the model stays the caller's to keep
    // alive.
    grid->setGridModel(&model);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    return grid;
}

// Returns the layout without a parent, so the caller has to add it to one of its own. The new grid
// comes back through the reference parameter, which is overwritten whatever it held before.
QVBoxLayout *ListColumn(const char *labelName, const char *caption, const char *gridName, TGridModel &model, TGridView *&grid,
                        QWidget *parent)
{
    auto *column = new QVBoxLayout;
    column->addWidget(NamedLabel(labelName, caption, parent));
    grid = SingleSelectGrid(gridName, model, parent);
    column->addWidget(grid);
    return column;
}

std::vector<DataRow> TimeSlotDataRows(TDM &dm)
{
    std::vector<DataRow> rows;
    // The values are positional: id, name, on-duty time, off-duty time. The table that loads these
    // rows needs its fields in the same order.
    for (const TTimeSlotRow &slot : TimeSlotRows(dm))
        rows.push_back(DataRow{slot.timeid, slot.name, slot.onDuty, slot.offDuty});
    return rows;
}

std::vector<DataRow> ShiftDataRows(TDM &dm)
{
    std::vector<DataRow> rows;
    for (const TShiftRow &row : ShiftRows(dm))
        rows.push_back(DataRow{row.schid, row.name});
    return rows;
}

void ReloadList(TMemTable &table, TGridModel &model, std::vector<DataRow> rows, int selectId)
{
    // The order matters: the model is refreshed after the table has its new rows, and the key is
    // looked up after that, so that rowOfKey() sees the new list and not the old one.
    table.loadRows(std::move(rows));
    model.refresh();
    // An id of 0 asks for no selection. An id that is no longer in the list, such as that of a
    // deleted row, is skipped in the same way.
    if (selectId != 0 && model.rowOfKey(selectId) >= 0) {
        model.setCurrentKey(selectId);
        model.selectKeys({selectId});
    }
}

// The widths parameter is a reference to an array of exactly five, so a list with a different
// number of widths does not compile.
void AddEmployeeColumns(TGridModel &model, const char *modeColumn, const int (&widths)[5])
{
    model.setKeyField(QStringLiteral("Userid"));
    model.addColumn(GridColumn("cxGridDBTableView11Userid", "考勤号", "Userid", widths[0]));
    model.addColumn(GridColumn("cxGridDBTableView11Name", "姓名", "Name", widths[1]));
    model.addColumn(GridColumn("cxGridDBTableView11Deptname", "部门", "DeptName", widths[2]));
    // The row holds the mode as a number; the text function set on the added column turns it into
    // words for display, and the stored value stays a number.
    model.addColumn(GridColumn(modeColumn, "班次", "ClassFlag", widths[3])).text = [](const TGridRow &row) {
        return ScheduleModeText(row.value(QStringLiteral("ClassFlag")).toInt());
    };
    model.addColumn(GridColumn("cxGridDBTableView11UserCode", "人员编号", "UserCode", widths[4]));
}

std::vector<DataRow> EmployeeDataRows(const QVector<TScheduledEmployee> &employees)
{
    std::vector<DataRow> rows;
    for (const TScheduledEmployee &e : employees)
        rows.push_back(DataRow{e.userid, e.userCode, e.name, e.deptName, e.classFlag});
    return rows;
}

QStringList SelectedUserids(const TGridModel &employees)
{
    // The keys are the Userid values set up in AddEmployeeColumns, returned as strings in the
    // order the model gives them. With nothing selected the list is empty.
    QStringList ids;
    for (const QVariant &key : employees.selectedKeys())
        ids << key.toString();
    return ids;
}

void SetUpDatePicker(QDateEdit *date)
{
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
}

int SingleSelectedKey(const TGridModel &model)
{
    const QVariantList keys = model.selectedKeys();
    // Because 0 stands for no single selection, a key of 0 or one that does not convert to a
    // number cannot be told apart from it.
    return keys.size() == 1 ? keys.first().toInt() : 0;
}

// Both pages get the same six editors under the same object names; places is passed on unchanged
// to each of them.
void TSchedulingControls::createTimeEditors(TTimeEditor::Places places, QWidget *parent)
{
    T_intime = new TTimeEditor("T_intime", places, parent);
    T_outtime = new TTimeEditor("T_outtime", places, parent);
    T_in1 = new TTimeEditor("T_in1", places, parent);
    T_in2 = new TTimeEditor("T_in2", places, parent);
    T_out1 = new TTimeEditor("T_out1", places, parent);
    T_Out2 = new TTimeEditor("T_Out2", places, parent);
}

void TSchedulingControls::createCountEditors(QWidget *parent)
{
    T_late = NamedEdit("T_late", ThresholdDigits, parent);
    T_early = NamedEdit("T_early", ThresholdDigits, parent);
    T_Day = NamedEdit("T_Day", WorkDayLength, parent);
    T_long = NamedEdit("T_long", WorkMinuteDigits, parent);
}

void TSchedulingControls::createSlotChecks(QWidget *parent)
{
    B_qd = NamedCheck("B_qd", "必须签到", parent);
    B_qt = NamedCheck("B_qt", "必须签退", parent);
    B_fd = NamedCheck("B_fd", "浮动时段", parent);
    B_jb = NamedCheck("B_jb", "加班时段", parent);
}

// Collects the editors as they stand, with times and numbers still as text and nothing checked or
// converted. T_Name4 is made by none of the create methods, so the page has to set it before this
// is called.
TTimeSlotEditors TSchedulingControls::readTimeSlot() const
{
    TTimeSlotEditors e;
    e.name = T_Name4->text();
    e.onDuty = T_intime->timeText();
    e.offDuty = T_outtime->timeText();
    e.checkInFrom = T_in1->timeText();
    e.checkInTo = T_in2->timeText();
    e.checkOutFrom = T_out1->timeText();
    e.checkOutTo = T_Out2->timeText();
    e.late = T_late->text();
    e.early = T_early->text();
    e.workDays = T_Day->text();
    e.workMinutes = T_long->text();
    e.mustIn = B_qd->isChecked();
    e.mustOut = B_qt->isChecked();
    e.floating = B_fd->isChecked();
    e.overtime = B_jb->isChecked();
    return e;
}

void TSchedulingControls::showTimeSlot(const TTimeSlotEditors &e, bool keepEqualName)
{
    // setText() moves the cursor to the end even when the text is equal. With keepEqualName set, a
    // name that matches is skipped, so someone typing in the middle of it is not thrown to the
    // end; without it the name is written regardless.
    if (!keepEqualName || T_Name4->text() != e.name)
        T_Name4->setText(e.name);
    // Signals are not blocked in this method, in contrast to showShiftEditors, so handlers
    // connected to these editors can run while only part of the slot is shown.
    T_intime->setTimeText(e.onDuty);
    T_outtime->setTimeText(e.offDuty);
    T_in1->setTimeText(e.checkInFrom);
    T_in2->setTimeText(e.checkInTo);
    T_out1->setTimeText(e.checkOutFrom);
    T_Out2->setTimeText(e.checkOutTo);
    T_late->setText(e.late);
    T_early->setText(e.early);
    T_Day->setText(e.workDays);
    T_long->setText(e.workMinutes);
    B_qd->setChecked(e.mustIn);
    B_qt->setChecked(e.mustOut);
    B_fd->setChecked(e.floating);
    B_jb->setChecked(e.overtime);
}

void TSchedulingControls::focusTimeSlotField(TTimeSlotField field)
{
    // Stays null for a field value without a case, and the focus is then left where it is, just as
    // for None. A new TTimeSlotField value needs its own case here to be reachable.
    QWidget *editor = nullptr;
    switch (field) {
    case TTimeSlotField::None: return;
    case TTimeSlotField::Name: editor = T_Name4; break;
    case TTimeSlotField::OnDuty: editor = T_intime; break;
    case TTimeSlotField::OffDuty: editor = T_outtime; break;
    case TTimeSlotField::CheckInFrom: editor = T_in1; break;
    case TTimeSlotField::CheckInTo: editor = T_in2; break;
    case TTimeSlotField::CheckOutFrom: editor = T_out1; break;
    case TTimeSlotField::CheckOutTo: editor = T_Out2; break;
    case TTimeSlotField::Late: editor = T_late; break;
    case TTimeSlotField::Early: editor = T_early; break;
    case TTimeSlotField::WorkDays: editor = T_Day; break;
    case TTimeSlotField::WorkMinutes: editor = T_long; break;
    }
    if (editor) {
        // Putting the focus there must not run the leave proposals of the editor it comes from.
        const QSignalBlocker blocker(T_Name4);
        editor->setFocus();
    }
}

void TSchedulingControls::createShiftEditors(QWidget *parent)
{
    B_name = NamedEdit("B_name", ShiftNameLength, parent);
    B_zq = Named(new QSpinBox(parent), "B_zq");
    B_zq->setRange(ShiftCyclesMin, ShiftCyclesMax);
    B_dw = Named(new QComboBox(parent), "B_dw");
    // The position is what counts: days are 0, weeks 1 and months 2, and showShiftEditors uses the
    // shift's units directly as this index. Reordering the entries would change the meaning of the
    // values.
    B_dw->addItems({QString::fromUtf8("天"), QString::fromUtf8("周"), QString::fromUtf8("月")});
    // The page and the wizard's step share the shift editors; the cycle units are the shift form's texts.
    B_dw->setProperty("itemsSection", QStringLiteral("FrmPBset"));
    B_mrbc = NamedCheck("B_mrbc", "作为新员工默认班次", parent);
}

void TSchedulingControls::showShiftEditors(const TShiftEditors &shift)
{
    // The blockers last until the end of the method and then restore each editor's earlier state,
    // so showing a shift is not mistaken for an edit of it.
    const QSignalBlocker name(B_name), cycles(B_zq), unit(B_dw), flag(B_mrbc);
    if (B_name->text() != shift.name)
        B_name->setText(shift.name);
    // The spin box clamps the value to the range set in createShiftEditors, so a shift outside it
    // shows the nearest limit.
    B_zq->setValue(shift.cycles);
    B_dw->setCurrentIndex(shift.units);
    B_mrbc->setChecked(shift.isDefault);
}

// Has to run before addSearchEditors, which places the two editors made here. The button is left
// out of that row, so the page puts it where it wants.
void TSchedulingControls::createSearchEditors(QWidget *panel)
{
    U_Sel = NamedEdit("U_Sel", 20, panel);
    U_Sel2 = NamedEdit("U_Sel2", 50, panel);
    T_Sel = NamedButton("T_Sel", "查询", panel);
}

// Appends to the end of the row, each caption directly before its editor. The label names are
// parameters because the pages name these captions differently, while the editors keep the same
// names.
void TSchedulingControls::addSearchEditors(QHBoxLayout *row, const char *codeLabel, const char *nameLabel, QWidget *panel)
{
    row->addWidget(NamedLabel(codeLabel, "人员编号：", panel));
    row->addWidget(U_Sel);
    row->addWidget(NamedLabel(nameLabel, "人员姓名：", panel));
    row->addWidget(U_Sel2);
}
