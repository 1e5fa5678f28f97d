/*
 * Builds a wizard page with three tabs: time slots, shifts made up of slots, and employees who are
 * given shifts or slots. Each list is a memory table with a grid model on top, so showing data
 * means loading rows into the table and then refreshing the model. A click hands the row's key to
 * the step, which updates its own state, and a show function copies that state into the controls.
 * The slot and shift buttons reload their list only when the step answers Done. Everything is read
 * again in refresh(), once for each entry of the step.
 */
#include "settings/ui/guideschedulingpage.h"

#include "core/ui/formtranslation.h"
#include "core/ui/gridview.h"
#include "core/login/pageaction.h"
#include "settings/ui/pagewidgets.h"
#include "settings/ui/schedulingcontrols.h"
#include "settings/ui/schedulingpage.h"
#include "settings/ui/timeeditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Serves as the page's object name and as the section for all three kinds of translation call in
// refresh().
const QString SchedulingSection = QStringLiteral("FrmPBset");

// Buttons side by side in the order given.
QHBoxLayout *ButtonRow(std::initializer_list<QPushButton *> buttons)
{
    // Created without a parent; the layout that it is added to takes it over.
    auto *row = new QHBoxLayout;
    for (QPushButton *button : buttons)
        row->addWidget(button);
    return row;
}

// A drop-down refilled with the given names, the chosen one kept when it is still there.
void Refill(QComboBox *box, const QStringList &names)
{
    // The choice is remembered by text, as its position may change. With "B" chosen, new names A,
    // B, C give index 1, and B, C give index 0. If "B" is gone, indexOf() returns -1, which leaves
    // nothing chosen.
    const QString chosen = box->currentText();
    // Keeps the emptying and refilling from being reported as a change of choice.
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItems(names);
    box->setCurrentIndex(names.indexOf(chosen));
}

// Refills a drop-down just before it opens (a click on it or a key that opens it).
class TRefillOnOpen : public QObject
{
public:
    // names is called at each refill, so what it captures must live as long as the filter does.
    TRefillOnOpen(QComboBox *box, std::function<QStringList()> names, QObject *parent)
        : QObject(parent), m_box(box), m_names(std::move(names))
    {
    }

protected:
    // Returning false passes the event on, so the combo box still reacts to the press, now with
    // the new names.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Key presses are not narrowed down, so each key pressed on the box runs the query behind
        // m_names.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            Refill(m_box, m_names());
        return false;
    }

private:
    QComboBox *m_box;
    std::function<QStringList()> m_names;
};

} // namespace

// The models take the addresses of the member tables, so tables and models live and die together
// with the page. The tables get their fields before the tabs are built, since the builders add
// columns to the models and attach them to grids.
TGuideSchedulingPage::TGuideSchedulingPage(TFrmPBset &step, TDM &dm, QWidget *parent)
    : TGuidePage(parent), slotModel(&m_slotTable), shiftModel(&m_shiftTable), employeeModel(&m_employeeTable),
      assignmentModel(&m_assignmentTable), autoSlotModel(&m_autoSlotTable), m_step(step), m_dm(dm)
{
    setObjectName(SchedulingSection);
    m_slotTable.defineFields(QStringLiteral("Timeid i; Timename w20; Intime s8; Outtime s8"));
    m_shiftTable.defineFields(QStringLiteral("Schid i; Schname w20"));
    m_employeeTable.defineFields(QStringLiteral("Userid s20; UserCode s20; Name w50; DeptName w50; ClassFlag i"));
    // Row is a running number and no database key: showLists() counts it up from 1, and the C_Del
    // handler turns it back into an index. Rows must be loaded with their values in the order of
    // the fields named here.
    m_assignmentTable.defineFields(QStringLiteral("Row i; Classname w20; BeginDate s10; EndDate s10"));
    m_autoSlotTable.defineFields(QStringLiteral("Timeid i; Timename w20; Intime s8; Outtime s8"));
    for (TMemTable *table : {&m_slotTable, &m_shiftTable, &m_employeeTable, &m_assignmentTable, &m_autoSlotTable})
        table->createDataSet();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    PageControl4 = Named(new QTabWidget(this), "PageControl4");
    PageControl4->setStyleSheet(QStringLiteral("QTabBar::tab { width: 220px; }"));
    PageControl4->addTab(buildTimeSlotTab(), QString::fromUtf8("时间段设置"));
    PageControl4->addTab(buildShiftTab(), QString::fromUtf8("班次设置"));
    PageControl4->addTab(buildEmployeeTab(), QString::fromUtf8("人员排班"));
    layout->addWidget(PageControl4);
}

// Reloads slots, shifts and the department tree. The employee list is not touched; it changes on a
// tree click, a search or an added assignment.
void TGuideSchedulingPage::refresh()
{
    // The lists are read again only when the step was entered.
    if (!newEntry(m_step.entries()))
        return;
    if (firstTranslation()) {
        // The tab captions come with the controls.
        TranslateControls(this, SchedulingSection);
        TranslateDropDownItems(B_dw, SchedulingSection);
        // The grid captions belong to the models, which are no widgets, so they are translated in
        // a pass of their own.
        for (TGridModel *model : {&slotModel, &shiftModel, &employeeModel, &assignmentModel, &autoSlotModel})
            model->translateCaptions(SchedulingSection);
    }
    // The selected key is read before the reload replaces the rows, so the same slot can be
    // selected again afterwards. The shift list works the same way.
    reloadSlots(SingleSelectedKey(slotModel));
    reloadShifts(SingleSelectedKey(shiftModel));
    showShift();
    drawTree();
}

// ---- Time slots

QWidget *TGuideSchedulingPage::buildTimeSlotTab()
{
    // Has no parent yet; addTab() in the constructor takes ownership.
    auto *tab = Named(new QWidget, "TabSheet27");
    auto *layout = new QHBoxLayout(tab);
    AddTimeSlotColumns(slotModel, "cxGridDBTableView9", 90, 60);
    QVBoxLayout *listColumn = ListColumn("lbl1", "时间段列表：", "cxGridDBTableView9", slotModel, cxGridDBTableView9, tab);
    btnTime_Add = NamedButton("btnTime_Add", "增加", tab);
    btnTime_Edit = NamedButton("btnTime_Edit", "修改", tab);
    btnTime_Del = NamedButton("btnTime_Del", "删除", tab);
    listColumn->addLayout(ButtonRow({btnTime_Add, btnTime_Edit, btnTime_Del}));
    layout->addLayout(listColumn, 2);

    auto *box = Named(new QGroupBox(QString::fromUtf8("时间段信息"), tab), "grp3");
    auto *form = new QGridLayout(box);
    form->setVerticalSpacing(3);
    T_Name4 = NamedEdit("T_Name4", TimeSlotNameLength, box);
    form->addWidget(NamedLabel("lbl2", "时间段名称:", box), 0, 0);
    form->addWidget(T_Name4, 0, 1, 1, 3);
    // Digits only; the first digit of the hour may stay blank.
    createTimeEditors(TTimeEditor::Places::Digits, box);
    // Lays out one line of the form as two label and editor pairs in columns 0 to 3.
    const auto row = [&](int r, const char *leftName, const char *left, QWidget *leftEditor, const char *rightName,
                         const char *right, QWidget *rightEditor) {
        form->addWidget(NamedLabel(leftName, left, box), r, 0);
        form->addWidget(leftEditor, r, 1);
        form->addWidget(NamedLabel(rightName, right, box), r, 2);
        form->addWidget(rightEditor, r, 3);
    };
    row(1, "lbl3", "开始签到时间:", T_in1, "lbl4", "开始签退时间:", T_out1);
    row(2, "lbl5", "上班时间:", T_intime, "lbl6", "下班时间:", T_outtime);
    row(3, "lbl7", "结束签到时间:", T_in2, "lbl8", "结束签退时间:", T_Out2);
    // No key filter: the check on saving refuses what does not convert.
    createCountEditors(box);
    row(4, "lbl9", "记迟到时间(分钟):", T_late, "lbl10", "记早退时间(分钟):", T_early);
    row(5, "lbl11", "记多少工作日:", T_Day, "lbl12", "记多少工作时长(分钟):", T_long);
    createSlotChecks(box);
    form->addWidget(B_qd, 6, 0, 1, 2);
    form->addWidget(B_qt, 6, 2, 1, 2);
    form->addWidget(B_fd, 7, 0, 1, 2);
    form->addWidget(B_jb, 7, 2, 1, 2);
    form->setRowStretch(8, 1);
    layout->addWidget(box, 3);
    const QList<QWidget *> tabOrder = {T_Name4, T_in1, T_out1, T_intime, T_outtime, T_in2, T_Out2, T_late,
                                       T_early, T_Day, T_long, B_qd,     B_qt,      B_fd,  B_jb};
    // Links neighbours pair by pair, so 15 editors take 14 calls. The helpers create the editors
    // in groups, and without this Tab could follow the order of creation instead of going left to
    // right, line by line.
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    // Starts the editors from a default set of values, as no slot is selected yet.
    showTimeSlot(TTimeSlotEditors(), false);

    // editors is filled by the step. If it returns false, the controls keep what they show.
    connect(cxGridDBTableView9, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        TTimeSlotEditors editors;
        if (index.isValid() && m_step.ShowTimeSlot(slotModel.keyOf(index.row()).toInt(), editors))
            showTimeSlot(editors, false);
    });
    // The step gets all editor values at the click. It reports a refused value through failed and
    // the new slot's key through newId, which is used only after Done, to select the new row.
    connect(btnTime_Add, &QPushButton::clicked, this, [this] {
        TTimeSlotField failed = TTimeSlotField::None;
        int newId = 0;
        if (m_step.btnTime_AddClick(readTimeSlot(), &failed, &newId) == TActionOutcome::Done)
            reloadSlots(newId);
        // Called after success too, with failed still None if the step named no field.
        focusTimeSlotField(failed);
    });
    connect(btnTime_Edit, &QPushButton::clicked, this, [this] {
        TTimeSlotField failed = TTimeSlotField::None;
        // Taken once before the action, because the reload afterwards needs the same key to select
        // the edited row again.
        const int timeid = SingleSelectedKey(slotModel);
        if (m_step.btnTime_EditClick(timeid, readTimeSlot(), &failed) == TActionOutcome::Done)
            reloadSlots(timeid);
        focusTimeSlotField(failed);
    });
    connect(btnTime_Del, &QPushButton::clicked, this, [this] {
        // The deleted row's key is of no more use, so the reload is given no row to select.
        if (m_step.btnTime_DelClick(SingleSelectedKey(slotModel)) == TActionOutcome::Done)
            reloadSlots();
    });
    return tab;
}

// Reads the rows through m_dm and not from the step, so the list shows what is stored, not what is
// being edited.
void TGuideSchedulingPage::reloadSlots(int selectId)
{
    ReloadList(m_slotTable, slotModel, TimeSlotDataRows(m_dm), selectId);
}

// ---- Shifts

QWidget *TGuideSchedulingPage::buildShiftTab()
{
    auto *tab = Named(new QWidget, "TabSheet28");
    auto *layout = new QHBoxLayout(tab);
    AddShiftColumns(shiftModel, 120);
    QVBoxLayout *listColumn = ListColumn("lbl13", "班次列表：", "cxGridDBTableView10", shiftModel, cxGridDBTableView10, tab);
    Shift_Add = NamedButton("Shift_Add", "增加", tab);
    Shift_Edit = NamedButton("Shift_Edit", "修改", tab);
    Shift_Del = NamedButton("Shift_Del", "删除", tab);
    listColumn->addLayout(ButtonRow({Shift_Add, Shift_Edit, Shift_Del}));
    layout->addLayout(listColumn, 1);

    auto *right = new QVBoxLayout;
    auto *form = new QGridLayout;
    createShiftEditors(tab);
    form->addWidget(NamedLabel("lbl14", "班次名称：", tab), 0, 0);
    form->addWidget(B_name, 0, 1, 1, 3);
    form->addWidget(NamedLabel("lbl15", "周期数：", tab), 1, 0);
    form->addWidget(B_zq, 1, 1);
    form->addWidget(NamedLabel("lbl16", "周期单位：", tab), 1, 2);
    form->addWidget(B_dw, 1, 3);
    form->addWidget(B_mrbc, 2, 0, 1, 4);
    right->addLayout(form);
    B_List = new TSlotGridView("B_List", m_dm, 78, tab);
    // With this policy a right click emits customContextMenuRequested, which is connected below,
    // instead of going to the widget's own handler.
    B_List->setContextMenuPolicy(Qt::CustomContextMenu);
    right->addWidget(B_List, 1);
    layout->addLayout(right, 3);
    pm1 = Named(new QMenu(this), "pm1");

    // ShowShift() loads the clicked shift into m_step.shift, the working copy that the editors,
    // the grid and the menu all act on.
    connect(cxGridDBTableView10, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid() && m_step.ShowShift(shiftModel.keyOf(index.row()).toInt()))
            showShift();
    });
    // Stores the cycle count and unit first, because B_dwChange() takes no arguments and has only
    // the step's values to work with. The shift is then shown again, as the step may have changed
    // it.
    const auto cycleChanged = [this] {
        m_step.shift.cycles = B_zq->value();
        // currentIndex() is -1 when nothing is chosen; it is raised to 0, the first unit.
        m_step.shift.units = std::max(0, B_dw->currentIndex());
        m_step.B_dwChange();
        showShift();
    };
    connect(B_zq, &QSpinBox::valueChanged, this, cycleChanged);
    connect(B_dw, &QComboBox::currentIndexChanged, this, cycleChanged);
    // The default flag and the name go into the working shift as they change. That is why the add
    // and edit handlers pass no editor values, unlike those of the time slots.
    connect(B_mrbc, &QCheckBox::toggled, this, [this](bool on) { m_step.shift.isDefault = on; });
    connect(B_name, &QLineEdit::textChanged, this, [this](const QString &name) { m_step.shift.name = name; });
    connect(B_List, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        pm1Popup();
        // For a scroll area the position comes in viewport coordinates, so the viewport has to do
        // the mapping; the widget itself would be off by its headers.
        pm1->popup(B_List->viewport()->mapToGlobal(at));
    });
    // A new shift is stored from m_step.shift. Its key comes back in newId and selects the row
    // once the list is reloaded.
    connect(Shift_Add, &QPushButton::clicked, this, [this] {
        int newId = 0;
        if (m_step.Shift_AddClick(&newId) == TActionOutcome::Done)
            reloadShifts(newId);
    });
    connect(Shift_Edit, &QPushButton::clicked, this, [this] {
        const int schid = SingleSelectedKey(shiftModel);
        if (m_step.Shift_EditClick(schid) == TActionOutcome::Done)
            reloadShifts(schid);
    });
    connect(Shift_Del, &QPushButton::clicked, this, [this] {
        if (m_step.Shift_DelClick(SingleSelectedKey(shiftModel)) == TActionOutcome::Done)
            reloadShifts();
    });
    return tab;
}

// Builds the menu anew at each opening, so the submenu offers the slots that the step lists at
// that moment.
void TGuideSchedulingPage::pm1Popup()
{
    pm1->clear();
    QMenu *add = pm1->addMenu(MessageSectionText("Msg226", "添加时间段"));
    for (const QString &name : m_step.pm1SlotNames()) {
        QAction *item = add->addAction(name);
        item->setToolTip(name);
        // name is copied, as the loop variable is gone when the item is chosen. The selected cells
        // are read only then, not when the menu is built.
        connect(item, &QAction::triggered, this, [this, name] {
            m_step.B_AddClick(name, selectedRange());
            showShift();
        });
    }
    connect(pm1->addAction(MessageSectionText("Msg227", "删除时间段")), &QAction::triggered, this, [this] {
        m_step.B_DelClick(selectedRange());
        showShift();
    });
    // Takes no range, so the selected cells play no part here.
    connect(pm1->addAction(MessageSectionText("Msg228", "清空时间段")), &QAction::triggered, this, [this] {
        m_step.B_ClearClick();
        showShift();
    });
}

// Converts the selection to the step's numbering. Rows go from 0-based to 1-based, while columns
// keep their numbers but start at 1 at the lowest. Rows 0 to 2 with columns 0 to 3 become {1, 1,
// 3, 3}. Of several separate ranges only the first counts, and with no selection the struct's
// default values are returned.
TGridRange TGuideSchedulingPage::selectedRange() const
{
    const QList<QTableWidgetSelectionRange> ranges = B_List->selectedRanges();
    if (ranges.isEmpty())
        return {};
    const QTableWidgetSelectionRange &r = ranges.first();
    return {r.topRow() + 1, std::max(1, r.leftColumn()), r.bottomRow() + 1, r.rightColumn()};
}

// Copies the whole working shift into the controls. It has to follow each step call that changes
// the shift, since the grid does not watch the step.
void TGuideSchedulingPage::showShift()
{
    showShiftEditors(m_step.shift);
    B_List->showGrid(m_step.shift.grid);
    // Labels are applied only to columns that exist, so they are set after the grid has been
    // filled.
    B_List->setHorizontalHeaderLabels(TFrmPBset::GridHeadings());
}

// Renews the list only; the working shift in the step stays as it is.
void TGuideSchedulingPage::reloadShifts(int selectId)
{
    ReloadList(m_shiftTable, shiftModel, ShiftDataRows(m_dm), selectId);
}

// ---- Employees

QWidget *TGuideSchedulingPage::buildEmployeeTab()
{
    // Two groups share the lower part of this tab: grp2 gives employees a shift for a range of
    // dates, grp1 gives them single time slots. Most buttons act on all employees selected in the
    // grid, while the two lists show the step's current assignments and slots.
    auto *tab = Named(new QWidget, "TabSheet29");
    auto *layout = new QVBoxLayout(tab);
    layout->setSpacing(3);
    auto *top = Named(new QWidget(tab), "pnl1");
    auto *search = new QHBoxLayout(top);
    search->setContentsMargins(0, 0, 0, 0);
    createSearchEditors(top);
    chk1 = NamedCheck("chk1", "全选", top);
    chk2 = NamedCheck("chk2", "智能排班", top);
    addSearchEditors(search, "lbl17", "lbl18", top);
    search->addWidget(T_Sel);
    search->addWidget(chk1);
    search->addWidget(chk2);
    search->addStretch();
    layout->addWidget(top);

    auto *middle = new QHBoxLayout;
    cxTreeView4 = Named(new QTreeWidget(tab), "cxTreeView4");
    cxTreeView4->setHeaderHidden(true);
    cxTreeView4->setEditTriggers(QAbstractItemView::NoEditTriggers);
    middle->addWidget(cxTreeView4, 1);
    cxGridDBTableView11 = Named(new TGridView(tab), "cxGridDBTableView11");
    AddEmployeeColumns(employeeModel, "cxGridDBTableView11ClassFlag", {60, 80, 90, 70, 70});
    cxGridDBTableView11->setGridModel(&employeeModel);
    middle->addWidget(cxGridDBTableView11, 3);
    layout->addLayout(middle, 3);

    grp2 = Named(new QGroupBox(QString::fromUtf8("正常排班"), tab), "grp2");
    auto *normal = new QGridLayout(grp2);
    normal->setVerticalSpacing(2);
    C_bc = Named(new QComboBox(grp2), "C_bc");
    Sdate = Named(new QDateEdit(TFrmPBset::FirstPickerDate(), grp2), "Sdate");
    Edate = Named(new QDateEdit(TFrmPBset::LastPickerDate(), grp2), "Edate");
    for (QDateEdit *date : {Sdate, Edate})
        SetUpDatePicker(date);
    C_Add = NamedButton("C_Add", "增加", grp2);
    C_Del = NamedButton("C_Del", "删除", grp2);
    btn2 = NamedButton("btn2", "清空", grp2);
    normal->addWidget(NamedLabel("lbl19", "班次名称：", grp2), 0, 0);
    normal->addWidget(C_bc, 0, 1);
    normal->addWidget(NamedLabel("lbl20", "启用日期：", grp2), 1, 0);
    normal->addWidget(Sdate, 1, 1);
    normal->addWidget(NamedLabel("lbl21", "结束日期：", grp2), 2, 0);
    normal->addWidget(Edate, 2, 1);
    normal->addLayout(ButtonRow({C_Add, C_Del, btn2}), 3, 0, 1, 2);
    AddAssignmentColumns(assignmentModel, "cxGridDBTableView12", 100, 90);
    assignmentGrid = SingleSelectGrid("cxGridDBTableView12", assignmentModel, grp2);
    normal->addWidget(assignmentGrid, 0, 2, 4, 1);
    normal->setColumnStretch(2, 1);
    layout->addWidget(grp2, 2);

    grp1 = Named(new QGroupBox(QString::fromUtf8("智能排班"), tab), "grp1");
    auto *automatic = new QGridLayout(grp1);
    B_sd = Named(new QComboBox(grp1), "B_sd");
    btnB_Add = NamedButton("btnB_Add", "增加", grp1);
    btnB_Del = NamedButton("btnB_Del", "删除", grp1);
    btn1 = NamedButton("btn1", "清空", grp1);
    automatic->addWidget(NamedLabel("lbl22", "时段名称：", grp1), 0, 0);
    automatic->addWidget(B_sd, 0, 1);
    automatic->addLayout(ButtonRow({btnB_Add, btnB_Del, btn1}), 1, 0, 1, 2);
    AddTimeSlotColumns(autoSlotModel, "cxGridDBTableView13", 100, 70, "时段名称");
    autoSlotGrid = SingleSelectGrid("cxGridDBTableView13", autoSlotModel, grp1);
    automatic->addWidget(autoSlotGrid, 0, 2, 3, 1);
    automatic->setColumnStretch(2, 1);
    automatic->setRowStretch(2, 1);
    // Matches chk2, which starts unchecked. toggled fires only on a change, so the first state has
    // to be set by hand.
    grp1->hide();
    layout->addWidget(grp1, 2);

    // drawTree() stored the department's id in the item. If the step returns false, the employee
    // list is left as it is.
    connect(cxTreeView4, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (item && m_step.cxTreeView4Click(item->data(0, Qt::UserRole).toInt()))
            showEmployees();
    });
    connect(T_Sel, &QPushButton::clicked, this, [this] {
        if (m_step.T_SelClick(U_Sel->text(), U_Sel2->text()))
            showEmployees();
    });
    // Selects or clears once per click. It does not follow the grid, so the box can stay checked
    // after single rows are deselected.
    connect(chk1, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            cxGridDBTableView11->selectAll();
        else
            employeeModel.clearSelection();
    });
    // Only visibility changes: entries in the hidden group are kept and show up again when the
    // user switches back.
    connect(chk2, &QCheckBox::toggled, this, [this](bool on) {
        grp1->setVisible(on);
        grp2->setVisible(!on);
    });
    connect(cxGridDBTableView11, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        // The clicked employee's key makes the step load that person's assignments and slots,
        // which showLists() then displays.
        m_step.pbShow(employeeModel.keyOf(index.row()).toString());
        showLists();
    });
    // The drop-downs are read afresh as they open, each from a query of its own: the lists keep their rows.
    for (auto [box, names] :
         {std::pair<QComboBox *, std::function<QStringList()>>{C_bc, [this] { return m_step.C_bcDropDown(); }},
          std::pair<QComboBox *, std::function<QStringList()>>{B_sd, [this] { return m_step.B_sdDropDown(); }}})
        box->installEventFilter(new TRefillOnOpen(box, names, this));
    connect(C_Add, &QPushButton::clicked, this, [this] {
        // The selected ids are collected as an argument, before showEmployees() replaces the rows
        // they are read from. The step's result is not looked at: both lists are drawn again
        // either way.
        m_step.C_AddClick(C_bc->currentText(), Sdate->date(), Edate->date(), selectedUserids());
        showEmployees();
        showLists();
    });
    connect(C_Del, &QPushButton::clicked, this, [this] {
        // The key is the running number from showLists(), so row 3 stands for assignments[2]. A
        // number outside 1 to size(), as when no row is selected, deletes nothing.
        const int row = SingleSelectedKey(assignmentModel);
        if (row >= 1 && row <= m_step.assignments.size())
            m_step.C_DelClick(m_step.assignments[row - 1], selectedUserids());
        showLists();
    });
    connect(btn2, &QPushButton::clicked, this, [this] {
        m_step.btn2Click(selectedUserids());
        showLists();
    });
    connect(btnB_Add, &QPushButton::clicked, this, [this] {
        m_step.btnB_AddClick(B_sd->currentText(), selectedUserids());
        showEmployees();
        showLists();
    });
    connect(btnB_Del, &QPushButton::clicked, this, [this] {
        // Here the key is the slot's own timeid, so it goes to the step without being turned into
        // an index.
        m_step.btnB_DelClick(SingleSelectedKey(autoSlotModel), selectedUserids());
        showLists();
    });
    connect(btn1, &QPushButton::clicked, this, [this] {
        m_step.btn1Click(selectedUserids());
        showLists();
    });
    return tab;
}

QStringList TGuideSchedulingPage::selectedUserids() const
{
    return SelectedUserids(employeeModel);
}

// Shows the employees that the step holds at present; the query itself was made by the step's tree
// or search call before this.
void TGuideSchedulingPage::showEmployees()
{
    m_employeeTable.loadRows(EmployeeDataRows(m_step.employees));
    employeeModel.refresh();
}

// Fills both lists together, whichever group is visible, so switching with chk2 needs no reload.
void TGuideSchedulingPage::showLists()
{
    std::vector<DataRow> assignments;
    int row = 0;
    // Numbers the rows from 1 in the step's order. The C_Del handler relies on this, so the rows
    // must not be sorted or filtered here without changing it too.
    for (const TShiftAssignmentRow &a : m_step.assignments)
        assignments.push_back(DataRow{++row, a.shiftName, a.beginDate, a.endDate});
    m_assignmentTable.loadRows(std::move(assignments));
    assignmentModel.refresh();
    std::vector<DataRow> autoSlots;
    for (const TAutoSlotRow &s : m_step.autoSlots)
        autoSlots.push_back(DataRow{s.timeid, s.name, s.onDuty, s.offDuty});
    m_autoSlotTable.loadRows(std::move(autoSlots));
    autoSlotModel.refresh();
}

// Turns the step's flat list into a tree. A node names its parent by position in that list, and a
// negative value means top level. With parents -1, 0, 0, the second and third nodes both go under
// the first. A parent must therefore come before its children.
void TGuideSchedulingPage::drawTree()
{
    cxTreeView4->clear();
    std::vector<QTreeWidgetItem *> items;
    for (const TWizardDeptNode &node : m_step.tree) {
        QTreeWidgetItem *parent = node.parent >= 0 ? items[size_t(node.parent)] : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent, {node.name}) : new QTreeWidgetItem(cxTreeView4, {node.name});
        // The click handler reads this id back to tell the step which department was chosen.
        item->setData(0, Qt::UserRole, node.deptId);
        // Each node adds exactly one item, which keeps positions in items equal to positions in
        // m_step.tree.
        items.push_back(item);
    }
    cxTreeView4->expandAll();
}
