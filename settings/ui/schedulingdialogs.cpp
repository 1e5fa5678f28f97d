/*
 * Builds the modal dialogs through which the operator changes schedules. The slot dialogs put the
 * time slots beside one tickable item per grid row; the OK button passes the focused slot and the
 * ticked items to PlaceSlotOnDays, which works on the caller's own grid, and the caller redraws it
 * once exec returns. The assignment dialog leaves the schedule to m_editor: adding and deleting
 * call the editor, and a memory table is refilled from it when the call reports Done. Saving hands
 * the chosen mode and the selected user ids to the same editor.
 */
#include "settings/ui/schedulingdialogs.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/ui/gridview.h"
#include "settings/timeslots.h"
#include "settings/ui/pagewidgets.h"
#include "settings/ui/schedulingcontrols.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int CaptionBarHeight = 30;

// The area below the caption bar, inside the one-pixel edges, where the dialog lays out its controls.
QWidget *DialogBody(TCaptionDialog *dialog)
{
    auto *body = new QWidget(dialog);
    body->setObjectName(QStringLiteral("Panel2"));
    // Leaves one pixel free at the left, right and bottom edges. A dialog of 571 by 374 gets a
    // body of 569 by 343 at (1, 30). The rectangle is computed once from the current size, so the
    // dialog must have its final size before this call.
    body->setGeometry(1, CaptionBarHeight, dialog->width() - 2, dialog->height() - CaptionBarHeight - 1);
    return body;
}

// The time slots, in Timeid order, as the slot lists show them.
void LoadSlotTable(TMemTable &table, TDM &dm)
{
    // Rows are matched to these fields by position, so the order here has to agree with the rows
    // that TimeSlotDataRows builds.
    table.defineFields(QStringLiteral("Timeid i; Timename w20; Intime s8; Outtime s8"));
    table.createDataSet();
    table.loadRows(TimeSlotDataRows(dm));
}

} // namespace

// ---- Adding a slot to days

TSlotDaysDialog::TSlotDaysDialog(const QString &name, const QString &caption, TSlotDialogKind kind, TDM &dm, TSlotGrid &grid,
                                 OperatorInterface &op, QWidget *parent)
    : TCaptionDialog(name, caption, QSize(571, 374), true, parent), slotModel(&m_slots), m_kind(kind), m_dm(dm), m_grid(grid),
      m_op(op)
{
    // Fixes the size before DialogBody measures it; the body does not follow a later resize.
    setFixedSize(size());
    QWidget *body = DialogBody(this);
    auto *layout = new QGridLayout(body);
    layout->addWidget(NamedLabel("Label1", "选择要增加的时间段：", body), 0, 0);
    layout->addWidget(NamedLabel("Label2", "选择要增加该时间段的日期：", body), 0, 1);
    AddTimeSlotColumns(slotModel, "cxGrid1DBTableView1", 100, 60);
    cxGrid1 = SingleSelectGrid("cxGrid1", slotModel, body);
    layout->addWidget(cxGrid1, 1, 0);
    CB_List = Named(new QListWidget(body), "CB_List");
    CB_List->setProperty("checkList", true); // its items are the grid's days, not texts of the form
    // Two columns of days, as many rows as fit.
    CB_List->setFlow(QListView::TopToBottom);
    // Without wrapping the items would run down a single scrolling column; with it, a full column
    // continues at the top of the next one.
    CB_List->setWrapping(true);
    CB_List->setResizeMode(QListView::Adjust);
    CB_List->setGridSize(QSize(120, 20));
    layout->addWidget(CB_List, 1, 1);
    C_selall = NamedCheck("C_selall", "全选", body);
    layout->addWidget(C_selall, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    S_OK = NamedButton("S_OK", "保存(&O)", body);
    S_Exit = NamedButton("S_Exit", "关闭(&C)", body);
    buttons->addWidget(S_OK);
    buttons->addWidget(S_Exit);
    layout->addLayout(buttons, 3, 0, 1, 2);
    layout->setColumnStretch(0, 5);
    layout->setColumnStretch(1, 4);

    // The rows have to be in the table before the refresh, and the refresh has to come before
    // rowCount is asked.
    LoadSlotTable(m_slots, m_dm);
    slotModel.refresh();
    // The first slot is focused from the start, so the operator can tick days and save without
    // clicking the list.
    if (slotModel.rowCount() > 0)
        slotModel.setCurrentKey(slotModel.keyOf(0));
    // Grid rows count from 1 and list items from 0. Creating the items in row order, with the list
    // as their owner, gives the fixed offset of one on which TickRows relies. The days are read
    // once, so the grid must keep its rows while the dialog is open.
    for (int row = 1; row <= m_grid.DayRows(); ++row) {
        auto *item = new QListWidgetItem(m_grid.Label(row), CB_List);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only for an item that has a check state, so the unticked state has
        // to be set explicitly.
        item->setCheckState(Qt::Unchecked);
    }
    // The box drives the items in one direction: ticking or unticking a single day does not change
    // the box.
    connect(C_selall, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < CB_List->count(); ++i)
            CB_List->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    });
    connect(S_OK, &QPushButton::clicked, this, [this] { S_OKClick(); });
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TSlotDaysDialog::FormShow()
{
    TCaptionDialog::FormShow();
}

// Row 3 ticks item 2. A row outside the list yields a null item and is skipped. Ticks that are
// already set stay, so repeated calls add up.
void TSlotDaysDialog::TickRows(const QList<int> &rows)
{
    for (int row : rows)
        if (QListWidgetItem *item = CB_List->item(row - 1))
            item->setCheckState(Qt::Checked);
}

// Closes the dialog on each path: accepted after placing the slot or when no slot is focused,
// rejected when the slot's record cannot be reached. The grid is changed on the first path alone.
void TSlotDaysDialog::S_OKClick()
{
    const int row = slotModel.rowOfKey(slotModel.currentKey());
    if (row >= 0) {
        // The model counts rows from 0 and the table counts records from 1, so model row 0 is
        // record 1.
        if (!m_slots.moveTo(row + 1)) {
            reject();
            return;
        }
        const TSlotSummary slot{m_slots.fieldByName(QStringLiteral("Timename")).asString(),
                                m_slots.fieldByName(QStringLiteral("Intime")).asString(),
                                m_slots.fieldByName(QStringLiteral("Outtime")).asString()};
        // These are item indexes, not grid rows: with the first and third day ticked the list is
        // {0, 2}.
        QList<int> ticked;
        for (int i = 0; i < CB_List->count(); ++i)
            if (CB_List->item(i)->checkState() == Qt::Checked)
                ticked << i;
        // The dialog kind goes along, so the placement can tell the days of a cycle from the dates
        // of a temporary shift.
        PlaceSlotOnDays(m_grid, slot, ticked, m_kind, m_op);
    }
    accept();
}

// Differs from TFrmAppAdd in its kind and captions, and in being centred on the screen; the
// controls and the saving are those of the base class.
TFrmClassTime::TFrmClassTime(TDM &dm, TSlotGrid &grid, OperatorInterface &op, QWidget *parent)
    : TSlotDaysDialog(QStringLiteral("FrmClassTime"), QString::fromUtf8("增加班次时间段"), TSlotDialogKind::ShiftDays, dm, grid,
                      op, parent)
{
    SetCentredOnScreen(true);
}

TFrmAppAdd::TFrmAppAdd(TDM &dm, TSlotGrid &grid, OperatorInterface &op, QWidget *parent)
    : TSlotDaysDialog(QStringLiteral("FrmAppAdd"), QString::fromUtf8("增加临时排班的时间段"), TSlotDialogKind::TemporaryDates, dm,
                      grid, op, parent)
{
}

// ---- The assignment dialog

TFrmSelClass::TFrmSelClass(TDM &dm, OperatorInterface &op, const TScheduledEmployee &focused, const QStringList &selectedUserids,
                           QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmSelClass"), QString::fromUtf8("人员班次设定"), QSize(674, 524), true, parent),
      assignmentModel(&m_assignments), slotModel(&m_autoSlots), m_dm(dm), m_op(op), m_editor(dm, op, focused),
      m_selected(selectedUserids)
{
    setFixedSize(size());
    QWidget *body = DialogBody(this);
    auto *layout = new QVBoxLayout(body);
    // Qt makes radio buttons with the same parent exclusive, and this keeps exactly one mode
    // chosen. Moving one of them into a group box of its own would break that.
    RB0 = NamedRadio("RB0", "不排班", body);
    RB1 = NamedRadio("RB1", "正常排班", body);
    RB2 = NamedRadio("RB2", "智能排班", body);
    RB1->setChecked(true);
    layout->addWidget(RB0);

    // Under "正常排班": the shift, its dates and the focused employee's assignments.
    layout->addWidget(RB1);
    auto *shifts = new QGridLayout;
    shifts->setContentsMargins(24, 0, 0, 0);
    shifts->addWidget(NamedLabel("Label1", "班次名称：", body), 0, 0);
    C_bc = Named(new QComboBox(body), "C_bc");
    C_bc->setMinimumWidth(140);
    shifts->addWidget(C_bc, 0, 1);
    shifts->addWidget(NamedLabel("Label2", "启用日期：", body), 0, 2);
    Sdate = Named(new QDateEdit(body), "Sdate");
    shifts->addWidget(Sdate, 0, 3);
    shifts->addWidget(NamedLabel("Label3", "结束日期：", body), 0, 4);
    Edate = Named(new QDateEdit(body), "Edate");
    shifts->addWidget(Edate, 0, 5);
    for (QDateEdit *date : {Sdate, Edate}) {
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
        // The width is measured on a full date in the current font, with 40 pixels more for the
        // frame and the calendar button.
        date->setMinimumWidth(date->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 40);
    }
    // The add and delete buttons sit on the row of the list they change: beside the shift and its
    // dates the English captions no longer fit the dialog's width, and the shift box covered "From".
    C_Add = NamedButton("C_Add", "增加(&A)", body);
    C_Del = NamedButton("C_Del", "删除(&D)", body);
    shifts->addWidget(NamedLabel("Label4", "当前排班记录：", body), 1, 0, 1, 4);
    shifts->addWidget(C_Add, 1, 4);
    shifts->addWidget(C_Del, 1, 5);
    AddAssignmentColumns(assignmentModel, "cxGrid1DBTableView1", 160, 110);
    assignmentGrid = SingleSelectGrid("cxGrid1", assignmentModel, body);
    shifts->addWidget(assignmentGrid, 2, 0, 1, 6);
    layout->addLayout(shifts, 3);

    // Under "智能排班": the slot and the focused employee's automatic slots.
    layout->addWidget(RB2);
    auto *autoSlotForm = new QGridLayout;
    autoSlotForm->setContentsMargins(24, 0, 0, 0);
    autoSlotForm->addWidget(NamedLabel("Label5", "时段名称：", body), 0, 0);
    B_sd = Named(new QComboBox(body), "B_sd");
    B_sd->setMinimumWidth(140);
    autoSlotForm->addWidget(B_sd, 0, 1);
    B_Add = NamedButton("B_Add", "增加(&A)", body);
    B_Del = NamedButton("B_Del", "删除(&D)", body);
    autoSlotForm->addWidget(B_Add, 0, 2);
    autoSlotForm->addWidget(B_Del, 0, 3);
    autoSlotForm->setColumnStretch(4, 1);
    autoSlotForm->addWidget(NamedLabel("Label6", "当前选择的时段：", body), 1, 0, 1, 5);
    AddTimeSlotColumns(slotModel, "cxGrid2DBTableView1", 160, 90, "时段名称");
    // B_DelClick passes this key straight to the editor, so it must stay the number of the
    // automatic slot and not become its Timeid, which is a separate field.
    slotModel.setKeyField(QStringLiteral("Lsh")); // its rows are numbered automatic slots
    slotGrid = SingleSelectGrid("cxGrid2", slotModel, body);
    autoSlotForm->addWidget(slotGrid, 2, 0, 1, 5);
    layout->addLayout(autoSlotForm, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    S_OK = NamedButton("S_OK", "保存(&S)", body);
    S_Exit = NamedButton("S_Exit", "关闭(&C)", body);
    buttons->addWidget(S_OK);
    buttons->addWidget(S_Exit);
    layout->addLayout(buttons);

    // showAssignments and showAutoSlots fill these fields by position. A field that is added or
    // moved here needs the same change in the rows built there.
    m_assignments.defineFields(QStringLiteral("Row i; Schid i; Classname w20; BeginDate s10; EndDate s10"));
    m_autoSlots.defineFields(QStringLiteral("Lsh i; Timeid i; Timename w20; Intime s8; Outtime s8"));
    m_assignments.createDataSet();
    m_autoSlots.createDataSet();

    // The page the dialog opens on: dates, lists, the employee's mode and rows.
    const TScheduleDialogPage page = m_editor.Show();
    Sdate->setDate(page.firstDate);
    Edate->setDate(page.lastDate);
    C_bc->addItems(page.shiftNames);
    B_sd->addItems(page.slotNames);
    // Qt selects the first entry when items are added to an empty combo box. Setting -1 leaves
    // both boxes blank, so no shift or slot is proposed that the operator did not choose.
    C_bc->setCurrentIndex(-1);
    B_sd->setCurrentIndex(-1);
    (page.mode == TScheduleMode::None ? RB0 : page.mode == TScheduleMode::Shifts ? RB1 : RB2)->setChecked(true);
    // Both lists are read from m_editor, so they come after its Show call.
    showAssignments();
    showAutoSlots();

    connect(C_Add, &QPushButton::clicked, this, [this] { C_AddClick(); });
    connect(C_Del, &QPushButton::clicked, this, [this] { C_DelClick(); });
    connect(B_Add, &QPushButton::clicked, this, [this] { B_AddClick(); });
    connect(B_Del, &QPushButton::clicked, this, [this] { B_DelClick(); });
    connect(S_OK, &QPushButton::clicked, this, [this] { S_OKClick(); });
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSelClass::FormShow()
{
    TCaptionDialog::FormShow();
}

// RB1 is the remaining case: when neither RB0 nor RB2 is checked, the mode is Shifts.
TScheduleMode TFrmSelClass::mode() const
{
    return RB0->isChecked() ? TScheduleMode::None : RB2->isChecked() ? TScheduleMode::AutoSlots : TScheduleMode::Shifts;
}

// Rebuilds the whole list from the editor. The first field is a running number, 1, 2, 3, given
// anew at each call, so it must not be kept as a lasting identity of an assignment.
void TFrmSelClass::showAssignments()
{
    std::vector<DataRow> rows;
    int row = 0;
    for (const TShiftAssignmentRow &a : m_editor.Assignments())
        rows.push_back(DataRow{++row, a.schid, a.shiftName, a.beginDate, a.endDate});
    m_assignments.loadRows(std::move(rows));
    assignmentModel.refresh();
    // The focus stays where its key still exists. If that row is gone, or nothing was focused yet,
    // the first row takes it, so that the delete button has a target.
    if (assignmentModel.rowCount() > 0 && assignmentModel.rowOfKey(assignmentModel.currentKey()) < 0)
        assignmentModel.setCurrentKey(assignmentModel.keyOf(0));
}

// Works like showAssignments, but the first field is the number the editor gave the slot and not a
// counter made here.
void TFrmSelClass::showAutoSlots()
{
    std::vector<DataRow> rows;
    for (const TAutoSlotRow &s : m_editor.AutoSlots())
        rows.push_back(DataRow{s.lsh, s.timeid, s.name, s.onDuty, s.offDuty});
    m_autoSlots.loadRows(std::move(rows));
    slotModel.refresh();
    if (slotModel.rowCount() > 0 && slotModel.rowOfKey(slotModel.currentKey()) < 0)
        slotModel.setCurrentKey(slotModel.keyOf(0));
}

// The shift goes to the editor by its name, which is empty while nothing is chosen. On an outcome
// other than Done the list is not rebuilt.
void TFrmSelClass::C_AddClick()
{
    if (m_editor.AddAssignment(C_bc->currentText(), Sdate->date(), Edate->date()) == TActionOutcome::Done)
        showAssignments();
}

void TFrmSelClass::C_DelClick()
{
    const int row = assignmentModel.rowOfKey(assignmentModel.currentKey());
    // With no focused row, or one that the table cannot reach, nothing is deleted.
    if (row < 0 || !m_assignments.moveTo(row + 1))
        return;
    // The shift name is left empty on purpose in this row: the assignment is described to the
    // editor by its Schid and its two dates, as text from the table.
    const TShiftAssignmentRow assignment{m_assignments.fieldByName(QStringLiteral("Schid")).asInteger(),
                                         {},
                                         m_assignments.fieldByName(QStringLiteral("BeginDate")).asString(),
                                         m_assignments.fieldByName(QStringLiteral("EndDate")).asString()};
    if (m_editor.DeleteAssignment(assignment) == TActionOutcome::Done)
        showAssignments();
}

void TFrmSelClass::B_AddClick()
{
    if (m_editor.AddAutoSlot(B_sd->currentText()) == TActionOutcome::Done)
        showAutoSlots();
}

void TFrmSelClass::B_DelClick()
{
    // With no valid key toInt gives 0, and the editor is then called with 0.
    if (m_editor.DeleteAutoSlot(slotModel.currentKey().toInt()) == TActionOutcome::Done)
        showAutoSlots();
}

bool TFrmSelClass::S_OKClick()
{
    const TScheduleCopyResult result = m_editor.Save(mode(), m_selected);
    // Once set, this stays set: after a partly done copy, a later refused attempt does not take it
    // back. The page reads it when the dialog has closed.
    copied = copied || result.outcome != TActionOutcome::Refused;
    if (result.outcome != TActionOutcome::Done)
        return false; // stopped or partly refused: the progress window and the dialog stay for the operator
    // The finished progress window stays readable during this delay, so the delay has to come
    // before the window is closed.
    DelayWithMessages(1000);
    m_op.CloseProgress();
    accept();
    return true;
}
