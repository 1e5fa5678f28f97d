/*
 * Runs the scheduling page with its tabs for time slots, shifts and the employees' schedules. On
 * the first two tabs, buttons pass the edited values to m_timeSlots or m_shifts, and Done reloads
 * the list. The shift being edited lives in shift and the employees' day grid in view; handlers
 * change these objects and then redraw the table widgets from them, never the reverse. The last
 * search or department click is kept in m_listQuery so the employee list can be read again.
 * Controls of m_tempShifts decides what is enabled, so applyTempShiftState follows Begin, Save and
 * Cancel.
 */
#include "settings/ui/schedulingpage.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorrights.h"
#include "core/ribbonmodel.h"
#include "core/ui/formtranslation.h"
#include "core/ui/gridview.h"
#include "core/ui/treefillers.h"
#include "core/ui/tabvisibility.h"
#include "core/ui/treehelpers.h"
#include "settings/ui/pagewidgets.h"
#include "settings/ui/schedulingcontrols.h"
#include "settings/ui/schedulingdialogs.h"
#include "settings/ui/settingspages.h"
#include "settings/ui/timeeditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <algorithm>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The wait cursor while a list or the view is read.
class TWaitCursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs one restore. The destructor provides
    // it on early returns too, and callers use a small block to end the wait before they go on.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor a second time for a single set, so copying is ruled out.
    TWaitCursor(const TWaitCursor &) = delete;
    TWaitCursor &operator=(const TWaitCursor &) = delete;
};

// A caption, its editor and, where given, the unit after it, in one row of a form.
void AddFormRow(QGridLayout *form, int row, int column, QLabel *caption, QWidget *editor, QLabel *unit = nullptr)
{
    // Each form column takes three grid columns. Form column 1 puts its caption in grid column 3,
    // its editor in 4 and its unit in 5; without a unit that last cell stays empty.
    form->addWidget(caption, row, column * 3);
    form->addWidget(editor, row, column * 3 + 1);
    if (unit)
        form->addWidget(unit, row, column * 3 + 2);
}

} // namespace

// ---- The day grids

TSlotGridView::TSlotGridView(const char *name, TDM &dm, int columnWidth, QWidget *parent)
    : QTableWidget(0, 1 + SlotsPerDay, parent), m_dm(dm)
{
    setObjectName(QString::fromLatin1(name));
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(20);
    horizontalHeader()->setDefaultSectionSize(columnWidth);
    // A click on a section would otherwise select the whole column.
    horizontalHeader()->setSectionsClickable(false);
    // Cells are not typed into. Changes go through a TSlotGrid, and showGrid brings them to the
    // screen.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The operator can mark one rectangle at a time, which is why selectedCell can work with the
    // first range.
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    retranslate();
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // The row is -1 when the table loses its current cell, and column 0 is the day label; in
        // both cases the tooltip stays as it was.
        if (row < 0 || column < 1)
            return;
        const QTableWidgetItem *cell = item(row, column);
        // A cell without an item counts as empty text. The present tooltip is passed in as well,
        // and the returned text replaces it.
        setToolTip(TimeSlotHint(m_dm, cell ? cell->text() : QString(), toolTip()));
    });
}

void TSlotGridView::retranslate()
{
    // One caption for the day label and four for the slots. A change of SlotsPerDay needs a
    // matching change here, as Qt numbers the columns that get no caption.
    setHorizontalHeaderLabels({ResourceText("Date", "日期"), ResourceText("TimeTable1", "上班时段一"),
                               ResourceText("TimeTable2", "上班时段二"), ResourceText("TimeTable3", "上班时段三"),
                               ResourceText("TimeTable4", "上班时段四")});
    FitSectionsToCaptions(horizontalHeader());
}

void TSlotGridView::showEvent(QShowEvent *event)
{
    QTableWidget::showEvent(event);
    // Fonts and styles can still change until the widget is first shown, so widths fitted in the
    // constructor may not suit the final captions.
    FitSectionsToCaptions(horizontalHeader());
}

// Copies the grid into the table, reusing the items that exist. Grid rows start at 1 and table
// rows at 0, while the columns agree: 0 is the label and the slots start at 1.
void TSlotGridView::showGrid(const TSlotGrid &grid)
{
    // Stops repainting while the cells are filled. There must be no early return before updates
    // are turned on again at the end, or the table would stay frozen.
    setUpdatesEnabled(false);
    // Qt deletes the items of rows that fall away; new rows start without items and get them in
    // the loop.
    setRowCount(grid.DayRows());
    for (int row = 1; row <= grid.DayRows(); ++row) {
        for (int column = 0; column <= SlotsPerDay; ++column) {
            const QString text = column == 0 ? grid.Label(row) : grid.Cell(row, column);
            QTableWidgetItem *cell = item(row - 1, column);
            if (!cell) {
                cell = new QTableWidgetItem;
                // The label column is fixed: it cannot be selected.
                cell->setFlags(column == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                if (column == 0)
                    cell->setBackground(palette().button());
                // The table takes ownership of the item, so it is not deleted here.
                setItem(row - 1, column, cell);
            }
            // Unchanged cells are left alone, which spares needless change signals and repaints.
            if (cell->text() != text)
                cell->setText(text);
        }
    }
    // The labels are read whole ("05-06 Monday").
    resizeColumnToContents(0);
    // Fitting to the contents may make the column narrower than the others. With a default of 80,
    // a fitted width of 60 becomes 80 and one of 120 stays.
    setColumnWidth(0, std::max(columnWidth(0), horizontalHeader()->defaultSectionSize()));
    setUpdatesEnabled(true);
}

// Gives the position in TSlotGrid terms, with row and column both from 1. A larger selection is
// reduced to its top left cell, and without a selection the current cell is taken. On false the
// two arguments are not changed.
bool TSlotGridView::selectedCell(int &row, int &column) const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty()) {
        // The label column does not count as a slot, so a current cell there gives no result.
        if (currentRow() < 0 || currentColumn() < 1)
            return false;
        row = currentRow() + 1;
        column = currentColumn();
        return true;
    }
    row = ranges.first().topRow() + 1;
    // A range that begins at the label column is moved to the first slot, so the caller never gets
    // column 0.
    column = std::max(1, ranges.first().leftColumn());
    return true;
}

// ---- The page

TSchedulingPage::TSchedulingPage(const TPageContext &context, QWidget *parent)
    : TTabPage(context, parent), timeSlotModel(&m_timeSlotTable), shiftModel(&m_shiftTable), employeeModel(&m_employeeTable),
      m_timeSlots(*context.dm, *context.op), m_shifts(*context.dm, *context.op), m_tempShifts(*context.dm, *context.op)
{
    // The models show these tables, so fields and data sets are set up before the tabs are built.
    // The field order has to agree with the rows loaded later.
    m_timeSlotTable.defineFields(QStringLiteral("Timeid i; Timename w20; Intime s8; Outtime s8"));
    m_shiftTable.defineFields(QStringLiteral("Schid i; Schname w20"));
    m_employeeTable.defineFields(QStringLiteral("Userid s20; UserCode s20; Name w50; DeptName w50; ClassFlag i"));
    for (TMemTable *table : {&m_timeSlotTable, &m_shiftTable, &m_employeeTable})
        table->createDataSet();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The order of the tabs is fixed: index 2 is tested here and in pageShown, and rightsChanged
    // counts its rights along the same order.
    PageControl4 = Named(new QTabWidget(this), "PageControl4");
    PageControl4->addTab(buildTimeSlotTab(), QString::fromUtf8("时间段设置"));
    PageControl4->addTab(buildShiftTab(), QString::fromUtf8("班次设置"));
    PageControl4->addTab(buildEmployeeTab(), QString::fromUtf8("人员排班"));
    layout->addWidget(PageControl4);
    // Reads the view again when the employees' tab comes forward, so that changes made on the
    // other tabs can show.
    connect(PageControl4, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 2)
            ShowUserSchedule();
    });
    // Both calls touch controls of the employees' tab, so they have to wait until the tabs are
    // built.
    applyTempShiftState();
    layOutView();
}

TTabPage *CreateSchedulingPage(const TPageContext &context)
{
    return new TSchedulingPage(context);
}

void TSchedulingPage::pageShown()
{
    // The current keys are read before the tables are replaced and selected again afterwards, so
    // returning to the page keeps the operator's place.
    reloadTimeSlots(currentTimeSlot());
    reloadShifts(currentShift());
    // The department tree follows the departments and the operator as they are now; the list keeps what
    // the last search or click brought.
    cxTreeView4->clear();
    FillDeptTree(cxTreeView4);
    // Works on the nodes that FillDeptTree has just made, so it cannot come before the filling.
    ApplyOperatorDepts(LoginUser.Name, cxTreeView4);
    cxTreeView4->expandAll();
    // Sets which tabs are visible, and the choice of the opening tab below depends on it.
    rightsChanged();
    // The employees' tab comes up first where the operator may use it.
    if (PageControl4->isTabVisible(2))
        PageControl4->setCurrentIndex(2);
}

void TSchedulingPage::retranslate()
{
    TranslateControls(this, MainSection);
    // The caption key is built from the object name of the tab, such as "TabSheet27.Caption".
    // rightsChanged looks up the same names, so renaming a tab affects both.
    for (int i = 0; i < PageControl4->count(); ++i) {
        QWidget *tab = PageControl4->widget(i);
        PageControl4->setTabText(
            i, TranslateText(MainSection, tab->objectName() + QStringLiteral(".Caption"), PageControl4->tabText(i)));
    }
    // The day grids set their header captions themselves, so they are asked separately.
    B_List->retranslate();
    B_List2->retranslate();
    for (TGridModel *model : {&timeSlotModel, &shiftModel, &employeeModel})
        model->translateCaptions(MainSection);
    // The day labels come from the language file too.
    RebuildCycleDays(shift);
    showShift();
    // Lays out the dates again for their labels in the new language, which also reads the schedule
    // again.
    layOutView();
}

void TSchedulingPage::rightsChanged()
{
    const TRibbonModel *ribbon = context().ribbon;
    // With a ribbon, the item named like the tab decides; without one, the operator's right k
    // does. For k = 3 this is the tab at index 2.
    for (int k = 1; k <= 3; ++k) {
        const QString name = PageControl4->widget(k - 1)->objectName();
        SetTabShown(PageControl4, k - 1, ribbon ? ribbon->itemVisible(name) : HasPower(2, k));
    }
}

// ---- Time slots

QWidget *TSchedulingPage::buildTimeSlotTab()
{
    auto *tab = Named(new QWidget, "TabSheet27");
    auto *layout = new QHBoxLayout(tab);
    AddTimeSlotColumns(timeSlotModel, "cxGridDBTableView9", 120, 80);
    // The list view is made inside ListColumn and stored in cxGridDBTableView9, so the connections
    // further down have to come after this call.
    QVBoxLayout *listColumn =
        ListColumn("LabelTs0", "时间段列表：", "cxGridDBTableView9", timeSlotModel, cxGridDBTableView9, tab);
    layout->addLayout(listColumn, 2);

    auto *form = new QGridLayout;
    T_Name4 = NamedEdit("T_Name4", TimeSlotNameLength, tab);
    form->addWidget(NamedLabel("LabelTs1", "时间段名称:", tab), 0, 0);
    form->addWidget(T_Name4, 0, 1, 1, 5);
    // Makes the time editors that the form rows below place, so it has to come first;
    // createCountEditors and createSlotChecks do the same for their fields.
    createTimeEditors(TTimeEditor::Places::Free, tab);
    AddFormRow(form, 1, 0, NamedLabel("LabelTs2", "上班时间:", tab), T_intime);
    AddFormRow(form, 1, 1, NamedLabel("LabelTs3", "下班时间:", tab), T_outtime);
    AddFormRow(form, 2, 0, NamedLabel("LabelTs4", "开始签到时间:", tab), T_in1);
    AddFormRow(form, 2, 1, NamedLabel("LabelTs5", "结束签到时间:", tab), T_in2);
    AddFormRow(form, 3, 0, NamedLabel("LabelTs6", "开始签退时间:", tab), T_out1);
    AddFormRow(form, 3, 1, NamedLabel("LabelTs7", "结束签退时间:", tab), T_Out2);
    createCountEditors(tab);
    for (QLineEdit *digits : {T_late, T_early, T_long})
        AcceptNumberKeys(digits, true);
    AcceptNumberKeys(T_Day);
    AddFormRow(form, 4, 0, NamedLabel("LabelTs8", "记迟到时间:", tab), T_late, NamedLabel("LabelTs9", "分钟", tab));
    AddFormRow(form, 4, 1, NamedLabel("LabelTs10", "记早退时间:", tab), T_early, NamedLabel("LabelTs11", "分钟", tab));
    AddFormRow(form, 5, 0, NamedLabel("LabelTs12", "记多少工作日:", tab), T_Day);
    AddFormRow(form, 5, 1, NamedLabel("LabelTs13", "记多少工作时长:", tab), T_long, NamedLabel("LabelTs14", "分钟", tab));
    createSlotChecks(tab);
    form->addWidget(B_qd, 6, 0);
    form->addWidget(B_qt, 6, 1);
    form->addWidget(B_fd, 6, 3);
    form->addWidget(B_jb, 6, 4);
    auto *buttons = new QHBoxLayout;
    Time_Add = NamedButton("Time_Add", "增加", tab);
    Time_Del = NamedButton("Time_Del", "删除", tab);
    Time_Edit = NamedButton("Time_Edit", "修改", tab);
    buttons->addStretch();
    for (QPushButton *button : {Time_Add, Time_Del, Time_Edit})
        buttons->addWidget(button);
    form->addLayout(buttons, 7, 0, 1, 6);
    form->setRowStretch(8, 1);
    form->setColumnMinimumWidth(2, 24);
    form->setColumnStretch(6, 1);
    // Limits the number fields to the width of the time editors, so the form columns line up.
    for (QLineEdit *number : {T_late, T_early, T_Day, T_long})
        number->setMaximumWidth(T_intime->maximumWidth());
    layout->addLayout(form, 3);
    // Starts the form from default values, so it is defined before a slot is clicked.
    showTimeSlot(TTimeSlotEditors(), true);

    // Uses the clicked row and not the focused key. When Show returns false the form keeps its
    // contents.
    connect(cxGridDBTableView9, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        TTimeSlotEditors editors;
        if (index.isValid() && m_timeSlots.Show(timeSlotModel.keyOf(index.row()).toInt(), editors))
            showTimeSlot(editors, true);
    });
    connect(T_Name4, &QLineEdit::editingFinished, this, [this] { T_Name4Exit(); });
    // The time editors report leaving through a callback member and not through a Qt signal; it
    // can be assigned here because the editor already exists.
    T_intime->onLeave = [this] { T_intimeExit(); };
    T_outtime->onLeave = [this] { T_outtimeExit(); };
    // Add reports the number of the new slot, which is then selected in the reloaded list. The
    // failed field is passed on in either case and stays None unless Add sets it.
    connect(Time_Add, &QPushButton::clicked, this, [this] {
        TTimeSlotField failed = TTimeSlotField::None;
        int newId = 0;
        if (m_timeSlots.Add(readTimeSlot(), &failed, &newId) == TActionOutcome::Done)
            reloadTimeSlots(newId);
        focusTimeSlotField(failed);
    });
    connect(Time_Edit, &QPushButton::clicked, this, [this] {
        TTimeSlotField failed = TTimeSlotField::None;
        // The change gets the keys of the whole selection, so the operations class, and not this
        // handler, deals with none or several selected slots.
        QList<int> selected;
        for (const QVariant &key : timeSlotModel.selectedKeys())
            selected << key.toInt();
        if (m_timeSlots.Change(selected, readTimeSlot(), &failed) == TActionOutcome::Done)
            reloadTimeSlots(currentTimeSlot());
        focusTimeSlotField(failed);
    });
    // After a delete there is no slot to return to, so the reload gets no key.
    connect(Time_Del, &QPushButton::clicked, this, [this] {
        if (m_timeSlots.Delete(currentTimeSlot()) == TActionOutcome::Done)
            reloadTimeSlots();
    });
    return tab;
}

// LeaveName may change the editors and returns the number of a slot, or 0 for none. The form is
// written back in both cases; a number other than 0 also moves the list to that slot.
void TSchedulingPage::T_Name4Exit()
{
    TTimeSlotEditors editors = readTimeSlot();
    const int found = m_timeSlots.LeaveName(editors);
    showTimeSlot(editors, true);
    if (found != 0) {
        // Focus and selection are separate in the model. The edit button works on the selected
        // keys, so moving the focus alone would leave the earlier slot selected for the next
        // change.
        timeSlotModel.setCurrentKey(found);
        timeSlotModel.selectKeys({found});
    }
}

// The whole form is read, the proposal changes its part, and the whole form is written back, so
// the remaining fields keep what the operator entered.
void TSchedulingPage::T_intimeExit()
{
    TTimeSlotEditors editors = readTimeSlot();
    ProposeCheckInWindow(editors);
    showTimeSlot(editors, true);
}

// Makes the same round trip as T_intimeExit, here for the check-out window and the minutes.
void TSchedulingPage::T_outtimeExit()
{
    TTimeSlotEditors editors = readTimeSlot();
    ProposeCheckOutWindowAndMinutes(editors);
    showTimeSlot(editors, true);
}

void TSchedulingPage::reloadTimeSlots(int selectId)
{
    ReloadList(m_timeSlotTable, timeSlotModel, TimeSlotDataRows(*context().dm), selectId);
}

int TSchedulingPage::currentTimeSlot() const
{
    return SingleSelectedKey(timeSlotModel);
}

// ---- Shifts

QWidget *TSchedulingPage::buildShiftTab()
{
    auto *tab = Named(new QWidget, "TabSheet28");
    auto *layout = new QHBoxLayout(tab);
    AddShiftColumns(shiftModel, 160);
    QVBoxLayout *listColumn = ListColumn("LabelSh0", "班次列表：", "cxGridDBTableView10", shiftModel, cxGridDBTableView10, tab);
    layout->addLayout(listColumn, 1);

    auto *right = new QVBoxLayout;
    auto *form = new QGridLayout;
    // Makes the name, cycle and unit editors that are placed just below.
    createShiftEditors(tab);
    form->addWidget(NamedLabel("LabelSh1", "班次名称：", tab), 0, 0);
    form->addWidget(B_name, 0, 1);
    form->addWidget(NamedLabel("LabelSh2", "周期数：", tab), 0, 2);
    form->addWidget(B_zq, 0, 3);
    form->addWidget(NamedLabel("LabelSh3", "周期单位：", tab), 0, 4);
    form->addWidget(B_dw, 0, 5);
    form->addWidget(B_mrbc, 0, 6);
    form->setColumnStretch(1, 1);
    right->addLayout(form);
    auto *slotButtons = new QHBoxLayout;
    B_Add = NamedButton("B_Add", "增加时间段", tab);
    B_Del = NamedButton("B_Del", "删除时间段", tab);
    B_Clear = NamedButton("B_Clear", "清除时间段", tab);
    for (QPushButton *button : {B_Add, B_Del, B_Clear})
        slotButtons->addWidget(button);
    slotButtons->addStretch();
    right->addLayout(slotButtons);
    B_List = new TSlotGridView("B_List", *context().dm, 80, tab);
    right->addWidget(B_List, 1);
    auto *buttons = new QHBoxLayout;
    Shift_Add = NamedButton("Shift_Add", "增加", tab);
    Shift_Del = NamedButton("Shift_Del", "删除", tab);
    Shift_Edit = NamedButton("Shift_Edit", "修改", tab);
    buttons->addStretch();
    for (QPushButton *button : {Shift_Add, Shift_Del, Shift_Edit})
        buttons->addWidget(button);
    right->addLayout(buttons);
    layout->addLayout(right, 3);
    // The default shift gets its days and is shown before the signals are connected, so this first
    // filling of the editors starts none of the handlers below.
    RebuildCycleDays(shift);
    showShift();

    // A loaded shift replaces the one being edited, including changes that were not saved. When
    // Load fails, nothing is redrawn.
    connect(cxGridDBTableView10, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && m_shifts.Load(shiftModel.keyOf(index.row()).toInt(), shift))
            showShift();
    });
    // Shared by the cycle count and the unit, as either one changes the number of days. Both
    // values are read from the editors, so it does not matter which of them sent the signal.
    const auto cycleChanged = [this] {
        shift.cycles = B_zq->value();
        // A combo box without a choice has index -1, which becomes unit 0.
        shift.units = std::max(0, B_dw->currentIndex());
        RebuildCycleDays(shift);
        showShift();
    };
    connect(B_zq, &QSpinBox::valueChanged, this, cycleChanged);
    connect(B_dw, &QComboBox::currentIndexChanged, this, cycleChanged);
    // Changes the shift in memory; it reaches the database through the add or edit button.
    connect(B_mrbc, &QCheckBox::toggled, this, [this](bool on) { shift.isDefault = on; });
    // Runs at each change of the text, also while typing. The editors and the grid are redrawn
    // only when NameChanged reports true.
    connect(B_name, &QLineEdit::textChanged, this, [this](const QString &name) {
        shift.name = name;
        if (m_shifts.NameChanged(shift))
            showShift();
    });
    connect(B_Add, &QPushButton::clicked, this, [this] { B_AddClick(); });
    // Empties one slot, the top left one of a larger selection. The grid object is changed first
    // and the table is drawn from it.
    connect(B_Del, &QPushButton::clicked, this, [this] {
        int row = 0, column = 0;
        if (B_List->selectedCell(row, column)) {
            shift.grid.SetCell(row, column, QString());
            showShift();
        }
    });
    connect(B_Clear, &QPushButton::clicked, this, [this] {
        shift.grid.ClearSlots();
        showShift();
    });
    connect(Shift_Add, &QPushButton::clicked, this, [this] {
        int newId = 0;
        if (m_shifts.Add(shift, &newId) == TActionOutcome::Done)
            reloadShifts(newId);
    });
    connect(Shift_Edit, &QPushButton::clicked, this, [this] {
        // The key is read once, so the shift that was changed is also the one selected after the
        // reload.
        const int schid = currentShift();
        if (m_shifts.Change(schid, shift) == TActionOutcome::Done)
            reloadShifts(schid);
    });
    connect(Shift_Del, &QPushButton::clicked, this, [this] {
        if (m_shifts.Delete(currentShift()) == TActionOutcome::Done)
            reloadShifts();
    });
    return tab;
}

void TSchedulingPage::showShift()
{
    showShiftEditors(shift);
    B_List->showGrid(shift.grid);
}

void TSchedulingPage::B_AddClick()
{
    // The dialog works directly on the grid of the shift. Its result needs no check: closing it
    // without saving leaves the grid as it was, and redrawing is harmless either way.
    TFrmClassTime dialog(*context().dm, shift.grid, *context().op, this);
    dialog.exec();
    showShift();
}

void TSchedulingPage::reloadShifts(int selectId)
{
    ReloadList(m_shiftTable, shiftModel, ShiftDataRows(*context().dm), selectId);
}

int TSchedulingPage::currentShift() const
{
    return SingleSelectedKey(shiftModel);
}

// ---- Employees

QWidget *TSchedulingPage::buildEmployeeTab()
{
    auto *tab = Named(new QWidget, "TabSheet29");
    auto *layout = new QVBoxLayout(tab);

    // The search row has a widget of its own, so applyTempShiftState can disable the fields and
    // buttons in it with one call; Qt disables the children of a disabled widget.
    Panel10 = Named(new QWidget(tab), "Panel10");
    auto *search = new QHBoxLayout(Panel10);
    search->setContentsMargins(0, 0, 0, 0);
    createSearchEditors(Panel10);
    T_All = NamedButton("T_All", "全部选择", Panel10);
    T_None = NamedButton("T_None", "取消选择", Panel10);
    T_shift = NamedButton("T_shift", "排班计划", Panel10);
    addSearchEditors(search, "LabelEs1", "LabelEs2", Panel10);
    for (QPushButton *button : {T_Sel, T_All, T_None, T_shift})
        search->addWidget(button);
    search->addStretch();
    layout->addWidget(Panel10);

    auto *upper = new QHBoxLayout;
    cxTreeView4 = Named(new QTreeWidget(tab), "cxTreeView4");
    cxTreeView4->setHeaderHidden(true);
    upper->addWidget(cxTreeView4, 1);
    cxGridDBTableView11 = Named(new TGridView(tab), "cxGridDBTableView11");
    AddEmployeeColumns(employeeModel, "cxGridDBColumn16", {80, 100, 120, 90, 90});
    cxGridDBTableView11->setGridModel(&employeeModel);
    upper->addWidget(cxGridDBTableView11, 3);
    layout->addLayout(upper, 2);

    auto *range = Named(new QGroupBox(QString::fromUtf8("选择日期范围，查看员工排班情况或进行临时排班"), tab), "GroupBoxEs1");
    auto *rangeRow = new QHBoxLayout(range);
    // Both ends start at today, so the first view covers one day.
    SDate = Named(new QDateEdit(QDate::currentDate(), range), "SDate");
    EDate = Named(new QDateEdit(QDate::currentDate(), range), "EDate");
    for (QDateEdit *date : {SDate, EDate})
        SetUpDatePicker(date);
    rangeRow->addWidget(NamedLabel("LabelEs3", "从", range));
    rangeRow->addWidget(SDate);
    rangeRow->addWidget(NamedLabel("LabelEs4", "到", range));
    rangeRow->addWidget(EDate);
    T_Delete = NamedButton("T_Delete", "撤消临时班(&G)", range);
    T_Set = NamedButton("T_Set", "临时排班(&L)", range);
    T_Save = NamedButton("T_Save", "保存(&S)", range);
    T_Cancel = NamedButton("T_Cancel", "取消(&Q)", range);
    T_add = NamedButton("T_add", "增加(&I)", range);
    T_del = NamedButton("T_del", "删除(&D)", range);
    T_Clear = NamedButton("T_Clear", "清除(&C)", range);
    for (QPushButton *button : {T_Delete, T_Set, T_Save, T_Cancel, T_add, T_del, T_Clear})
        rangeRow->addWidget(button);
    rangeRow->addStretch();
    layout->addWidget(range);
    B_List2 = new TSlotGridView("B_List2", *context().dm, 100, tab);
    layout->addWidget(B_List2, 3);

    connect(T_Sel, &QPushButton::clicked, this, [this] {
        // The texts are copied at the click and captured by value. A later reload therefore
        // repeats this search even if the operator has typed something else since.
        const QString code = U_Sel->text(), name = U_Sel2->text();
        m_listQuery = [this, code, name](QVector<TScheduledEmployee> &rows) {
            return SearchScheduledEmployees(*context().dm, code, name, rows);
        };
        reloadEmployees();
    });
    connect(cxTreeView4, &QTreeWidget::itemClicked, this, [this] { departmentClicked(); });
    connect(T_All, &QPushButton::clicked, cxGridDBTableView11, &QAbstractItemView::selectAll);
    connect(T_None, &QPushButton::clicked, this, [this] { employeeModel.clearSelection(); });
    connect(cxGridDBTableView11, &QAbstractItemView::clicked, this, [this] { ShowUserSchedule(); });
    // A double click opens the same dialog as the schedule button, but does nothing when no
    // employee is selected.
    connect(cxGridDBTableView11, &QAbstractItemView::doubleClicked, this, [this] {
        if (employeeModel.selectedCount() > 0)
            T_shiftClick();
    });
    connect(T_shift, &QPushButton::clicked, this, [this] { T_shiftClick(); });
    // Changing both ends lays out the view twice; a reversed range in between is ignored by
    // layOutView.
    connect(SDate, &QDateEdit::dateChanged, this, [this] { layOutView(); });
    connect(EDate, &QDateEdit::dateChanged, this, [this] { layOutView(); });

    connect(T_Set, &QPushButton::clicked, this, [this] {
        // The outcome is not looked at, because the controls are set from the state that
        // m_tempShifts is in afterwards, whether or not it began.
        m_tempShifts.Begin(selectedUserids(), SDate->date(), EDate->date());
        applyTempShiftState();
    });
    connect(T_Save, &QPushButton::clicked, this, [this] {
        // Declared outside the block, so the wait cursor can end with the saving while the outcome
        // is still at hand.
        TActionOutcome outcome;
        {
            const TWaitCursor wait;
            outcome = m_tempShifts.Save(selectedUserids(), SDate->date(), EDate->date(), view);
        }
        applyTempShiftState();
        // After Done the view is read again. On another outcome it keeps the edited cells, so the
        // operator's entries are not lost.
        if (outcome == TActionOutcome::Done)
            ShowUserSchedule();
    });
    // Editing ends first, then the controls follow, and the schedule is read again in place of the
    // unsaved cells.
    connect(T_Cancel, &QPushButton::clicked, this, [this] {
        m_tempShifts.Cancel();
        applyTempShiftState();
        ShowUserSchedule();
    });
    connect(T_Delete, &QPushButton::clicked, this, [this] {
        if (m_tempShifts.Revoke(selectedUserids(), SDate->date(), EDate->date()) == TActionOutcome::Done)
            ShowUserSchedule();
    });
    connect(T_add, &QPushButton::clicked, this, [this] { T_addClick(); });
    connect(T_del, &QPushButton::clicked, this, [this] {
        int row = 0, column = 0;
        // Outside editing the grid only displays the schedule, so a marked cell is not emptied.
        if (m_tempShifts.Editing() && B_List2->selectedCell(row, column)) {
            view.SetCell(row, column, QString());
            B_List2->showGrid(view);
        }
    });
    connect(T_Clear, &QPushButton::clicked, this, [this] {
        if (!m_tempShifts.Editing())
            return;
        view.ClearSlots();
        B_List2->showGrid(view);
    });
    return tab;
}

// Repeats the last query and puts its rows into both m_employees and the table. These two have to
// change together, since focusedEmployee looks up the table's key in m_employees.
void TSchedulingPage::reloadEmployees()
{
    // Before the first search or department click there is no query, and the list stays as it is.
    if (!m_listQuery)
        return;
    QVector<TScheduledEmployee> rows;
    {
        const TWaitCursor wait;
        // A failed query may leave some rows behind; clearing them shows an empty list instead of
        // a partial one.
        if (!m_listQuery(rows))
            rows.clear();
    }
    m_employees = rows;
    m_employeeTable.loadRows(EmployeeDataRows(m_employees));
    employeeModel.refresh();
    // Keeps the focus on the same employee when the new list still has him, and otherwise moves it
    // to the first row.
    if (employeeModel.rowCount() > 0 && employeeModel.rowOfKey(employeeModel.currentKey()) < 0)
        employeeModel.setCurrentKey(employeeModel.keyOf(0));
}

void TSchedulingPage::departmentClicked()
{
    if (!cxTreeView4->currentItem())
        return;
    // The department ids are worked out at the click and kept as text. pageShown clears and
    // refills the tree, so a query that asked the tree later could find no current item.
    const QString ids = DeptPickerIds(cxTreeView4, LoginUser.DeptS);
    m_listQuery = [this, ids](QVector<TScheduledEmployee> &rows) {
        return ScheduledEmployeesOfDepartments(*context().dm, ids, rows);
    };
    reloadEmployees();
    ShowUserSchedule();
}

// Returns a pointer into m_employees, which holds until the next reloadEmployees. A key that is
// not found gives the first employee, so the result is null only for an empty list.
const TScheduledEmployee *TSchedulingPage::focusedEmployee() const
{
    const QString userid = employeeModel.currentKey().toString();
    for (const TScheduledEmployee &e : m_employees)
        if (e.userid == userid)
            return &e;
    return m_employees.isEmpty() ? nullptr : &m_employees.front();
}

QStringList TSchedulingPage::selectedUserids() const
{
    return SelectedUserids(employeeModel);
}

void TSchedulingPage::layOutView()
{
    if (!LayOutScheduleView(SDate->date(), EDate->date(), view))
        return; // a reversed range leaves the grid as it is
    // Draws the new days at once, so they are on screen even when the schedule read that follows
    // gives nothing to draw.
    B_List2->showGrid(view);
    ShowUserSchedule();
}

// Fills view for the focused employee and the date range. The number of selected employees is
// passed too, so callers that change the selection do so before this call.
void TSchedulingPage::ShowUserSchedule()
{
    {
        const TWaitCursor wait;
        // The leading :: picks the free function; without it the name would mean this member
        // itself. When it returns false the table on screen is not redrawn.
        if (!::ShowUserSchedule(*context().dm, m_employees.isEmpty() ? nullptr : focusedEmployee(), employeeModel.selectedCount(),
                                SDate->date(), EDate->date(), view))
            return;
    }
    B_List2->showGrid(view);
}

void TSchedulingPage::applyTempShiftState()
{
    // One snapshot serves all the controls, so they agree with each other. It has to be taken
    // again after each step that may start or end editing.
    const TTempShiftControls c = m_tempShifts.Controls();
    T_Delete->setEnabled(c.revoke);
    T_Set->setEnabled(c.set);
    T_Save->setEnabled(c.save);
    T_Cancel->setEnabled(c.cancel);
    T_add->setEnabled(c.add);
    T_del->setEnabled(c.del);
    T_Clear->setEnabled(c.clear);
    // The list type is written out because the pointers have different classes, from which the
    // compiler cannot deduce a common one.
    for (QWidget *control : std::initializer_list<QWidget *>{SDate, EDate, cxTreeView4, cxGridDBTableView11, Panel10})
        control->setEnabled(c.rangeAndSelection);
}

void TSchedulingPage::T_addClick()
{
    if (!m_tempShifts.Editing())
        return;
    // The slot goes into view in memory, as in B_AddClick with the shift's grid; T_Save stores it
    // later.
    TFrmAppAdd dialog(*context().dm, view, *context().op, this);
    dialog.exec();
    B_List2->showGrid(view);
}

void TSchedulingPage::T_shiftClick()
{
    // The test for an empty list also protects the call below, where the result of focusedEmployee
    // is dereferenced.
    if (!MayOpenScheduleDialog(employeeModel.selectedCount(), *context().op) || m_employees.isEmpty())
        return;
    // The focused employee is the template and the selected ones are the targets, which need not
    // be the same people. The reference points into m_employees, so the list must not be reloaded
    // while the dialog runs.
    TFrmSelClass dialog(*context().dm, *context().op, *focusedEmployee(), selectedUserids(), this);
    dialog.exec();
    // The list shows the new modes; after a copy the selection is cleared.
    reloadEmployees();
    if (dialog.copied)
        employeeModel.clearSelection();
    // Comes last because it uses both the reloaded employees and the selection count after the
    // clearing.
    ShowUserSchedule();
}
