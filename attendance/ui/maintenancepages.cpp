/*
 * Builds the data tab's work pages and joins their controls to the logic objects that do the
 * database work. A page creates its controls with initial values first and connects the signals
 * after that, so construction sets off no handlers. A button handler collects the editors' values,
 * passes them to the page's logic object, and on pages with a query grid then refreshes the model
 * over the data module's query. Department pickers stay empty until pageShown finds that the
 * operator's data is outdated. The buttons' enabled state follows the ribbon items shown to the
 * operator, and LoginUser.DeptS bounds the departments the pickers yield.
 */
#include "attendance/ui/maintenancepages.h"

#include "attendance/rules.h"
#include "attendance/ui/TFrmReportPreview.h"
#include "core/db/datamodule.h"
#include "core/db/records.h"
#include "core/ribbonmodel.h"
#include "core/languagechange.h"
#include "core/tabids.h"
#include "core/ui/formtranslation.h"
#include "core/ui/gridview.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "core/login/pageaction.h"
#include "core/ui/namedcontrols.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// The parent owns the new widget through Qt, so the pages keep plain pointers and do not delete
// them.
template <class T> T *NewNamed(const char *name, QWidget *parent)
{
    return Named(new T(parent), name);
}

// The display format is fixed, so the date looks the same under any system locale. The pages
// connect dateChanged only after this call, so the first setDate runs none of their handlers.
QDateEdit *DatePicker(const char *name, const QDate &date, QWidget *parent)
{
    auto *edit = NewNamed<QDateEdit>(name, parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setDate(date);
    return edit;
}

// Seconds are part of the format, so the operator can set a time to the second.
QTimeEdit *TimePicker(const char *name, const QTime &time, QWidget *parent)
{
    auto *edit = NewNamed<QTimeEdit>(name, parent);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edit->setTime(time);
    return edit;
}

// A department picker, empty until FillDeptPicker fills it for the logged-in operator.
QTreeWidget *DeptPicker(const char *name, QWidget *parent)
{
    auto *tree = NewNamed<QTreeWidget>(name, parent);
    tree->setHeaderHidden(true);
    // The height is held between 90 and 140 pixels: a large department tree scrolls inside its box
    // instead of pushing the grid below off the page.
    tree->setMinimumHeight(90);
    tree->setMaximumHeight(140);
    TickNodesOnClick(tree);
    return tree;
}

// The department tree with the operator's departments (as read at the login) ticked, the others not.
void FillDeptPicker(QTreeWidget *tree)
{
    // The tree must hold its nodes before they can be ticked. NodeImage carries the department's
    // number here: with departments 3 and 5 granted, nodes 3 and 5 are ticked and node 4 is set
    // unticked. A node with a negative number stands for no department and gets no tick state.
    FillDeptTree(tree);
    const QList<int> granted = ParseIdList(LoginUser.DeptS);
    for (QTreeWidgetItem *node : TreeNodes(tree))
        if (NodeImage(node) >= 0)
            SetNodeState(node, granted.contains(NodeImage(node)) ? NodeChecked : NodeUnchecked);
    tree->expandAll();
}

// Fills a list box again and keeps the item that was chosen, when it is still there.
void RefillCombo(QComboBox *combo, const QStringList &items)
{
    // The text is taken before clear() loses it. If C was chosen and the new list is A, B,
    // findText gives -1, qMax makes that 0 and A is chosen. An empty list leaves the box without a
    // choice.
    const QString chosen = combo->currentText();
    combo->clear();
    combo->addItems(items);
    combo->setCurrentIndex(qMax(0, combo->findText(chosen)));
}

// A list headed by the "all" item says so, so that the item follows the language.
void FillCombo(QComboBox *combo, const QStringList &items)
{
    // Unlike RefillCombo this drops the former choice and goes back to the first item, as suits a
    // list that now belongs to another department.
    combo->clear();
    combo->addItems(items);
    // TMaintenancePage::retranslate reads this property to find the boxes whose first item must be
    // renamed. It is set again on each fill, so a list without the "all" item clears it.
    combo->setProperty("allItem", !items.isEmpty() && items.first() == SelAllText);
    if (combo->count() > 0)
        combo->setCurrentIndex(0);
}

// The keys of a grid's selected rows as integers, in row order.
QList<int> SelectedIntKeys(const TGridModel &model)
{
    // The keys come from the model's key field, not from row positions. A key that is not a number
    // would become 0. No selection gives an empty list, which the callers pass on to their logic
    // as it is.
    QList<int> keys;
    for (const QVariant &key : model.selectedKeys())
        keys << key.toInt();
    return keys;
}

// Without a ribbon in the context each item counts as shown, so a page used on its own keeps its
// buttons enabled.
bool Shown(const TPageContext &context, const QString &item)
{
    return !context.ribbon || context.ribbon->itemShown(item);
}

// A page's frame: the editors on top, the grid (when there is one) filling the rest.
QVBoxLayout *PageLayout(QWidget *page)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(8, 8, 8, 8);
    return layout;
}

// The grid only refers to the model; the page keeps owning it through its m_model pointer.
TGridView *MakeGrid(const char *name, TGridModel *model, QWidget *parent)
{
    auto *grid = NewNamed<TGridView>(name, parent);
    grid->setGridModel(model);
    return grid;
}

} // namespace

// Only the text of item 0 is replaced, in place. The chosen index stays as it is and no list has
// to be read from the database again.
void TMaintenancePage::retranslate()
{
    TranslateControls(this, QStringLiteral("FrmMain"));
    // The lists were filled before the language was read or in another one; the pages compare the
    // choice with the "all" text of the language now in use.
    for (QComboBox *combo : findChildren<QComboBox *>())
        if (combo->property("allItem").toBool() && combo->count() > 0)
            combo->setItemText(0, SelAllText);
}

// Only drops the flag. The reading itself waits for the next pageShown, so pages the operator does
// not open cost no queries.
void TMaintenancePage::operatorDataChanged()
{
    m_operatorDataRead = false;
}

// Asking also answers for the next time: with the flag false the first call returns true and sets
// the flag, and the second returns false. A page must therefore ask once per showing and do its
// whole refill when told true.
bool TMaintenancePage::operatorDataOutdated()
{
    return !std::exchange(m_operatorDataRead, true);
}

// ---------------------------------------------------------------------------------------------------
// Leave

TLeaveMaintenancePage::TLeaveMaintenancePage(const TPageContext &context, QWidget *parent)
    : TMaintenancePage(context, parent), m_logic(*context.dm, *context.op),
      m_model(std::make_unique<TGridModel>(&context.dm->QryFree))
{
    // The same name is given for this page in RegisterMaintenancePages; the two have to stay
    // equal.
    setObjectName(QStringLiteral("TabSheet_Leave"));
    auto *layout = PageLayout(this);
    auto *editorsBox = new QGridLayout;
    U_dept = DeptPicker("U_dept", this);
    U_Code = NewNamed<QComboBox>("U_Code", this);
    U_type = NewNamed<QComboBox>("U_type", this);
    U_why = NewNamed<QLineEdit>("U_why", this);
    // The limit holds for typed and pasted text and also for the setText in RowClick, which cuts a
    // longer reason.
    U_why->setMaxLength(LeaveReasonLength);
    const QDate today = QDate::currentDate();
    SDate2 = DatePicker("SDate2", today, this);
    Stime2 = TimePicker("Stime2", QTime(8, 0), this);
    EDate2 = DatePicker("EDate2", today, this);
    Etime2 = TimePicker("Etime2", QTime(17, 30), this);
    editorsBox->addWidget(NamedLabel("Label_dept", "工作部门:", this), 0, 0, Qt::AlignTop);
    // The tree spans the three editor rows, which leaves cells 4 to 6 of the third row for the
    // buttons under the two time pickers.
    editorsBox->addWidget(U_dept, 0, 1, 3, 1);
    editorsBox->addWidget(NamedLabel("Label_code", "员工编号:", this), 0, 2);
    editorsBox->addWidget(U_Code, 0, 3);
    editorsBox->addWidget(NamedLabel("Label_type", "请假类型:", this), 1, 2);
    editorsBox->addWidget(U_type, 1, 3);
    editorsBox->addWidget(NamedLabel("Label_why", "请假原因:", this), 2, 2);
    editorsBox->addWidget(U_why, 2, 3);
    editorsBox->addWidget(NamedLabel("Label_begin", "开始时间:", this), 0, 4);
    editorsBox->addWidget(SDate2, 0, 5);
    editorsBox->addWidget(Stime2, 0, 6);
    editorsBox->addWidget(NamedLabel("Label_end", "结束时间:", this), 1, 4);
    editorsBox->addWidget(EDate2, 1, 5);
    editorsBox->addWidget(Etime2, 1, 6);
    auto *buttons = new QHBoxLayout;
    F_Add = NamedButton("F_Add", "增加", this);
    F_Edit = NamedButton("F_Edit", "修改", this);
    F_Del = NamedButton("F_Del", "删除", this);
    F_Search = NamedButton("F_Search", "查询", this);
    F_Report = NamedButton("F_Report", "报表", this);
    for (QPushButton *b : {F_Add, F_Edit, F_Del, F_Search, F_Report})
        buttons->addWidget(b);
    buttons->addStretch();
    editorsBox->addLayout(buttons, 2, 4, 1, 3);
    editorsBox->setColumnStretch(1, 2);
    editorsBox->setColumnStretch(3, 2);
    layout->addLayout(editorsBox);

    // Lsh identifies a leave record. SelectedIntKeys and RowClick hand this value to the logic, so
    // sorting or moving rows cannot direct a change to another record.
    m_model->setKeyField(QStringLiteral("Lsh"));
    m_model->addColumn({QStringLiteral("cxGridDBTableView14Deptname"), QStringLiteral("部门"), QStringLiteral("DeptName")});
    m_model->addColumn({QStringLiteral("cxGridDBTableView14Userid"), QStringLiteral("考勤号"), QStringLiteral("Userid")});
    m_model->addColumn({QStringLiteral("cxGridDBTableView14Name"), QStringLiteral("姓名"), QStringLiteral("Name")});
    m_model->addColumn({QStringLiteral("cxGridDBTableView14BeginTime"), QStringLiteral("开始时间"), QStringLiteral("BeginTime")})
        .width = 140;
    m_model->addColumn({QStringLiteral("cxGridDBTableView14EndTime"), QStringLiteral("结束时间"), QStringLiteral("EndTime")})
        .width = 140;
    // The reference is used up before the next addColumn call, so nothing depends on it staying
    // valid while the model's columns grow.
    TGridColumn &type =
        m_model->addColumn({QStringLiteral("cxGridDBColumn30"), QStringLiteral("假类名称"), QStringLiteral("LeaveClassName")});
    // Class 0 has its own text from the resources, and a null class id also converts to 0. Other
    // ids show the class name that came with the row.
    type.text = [](const TGridRow &row) {
        return row.value(QStringLiteral("LeaveClassid")).toInt() == 0 ? ResourceText("Beaway", "公出")
                                                                      : row.text(QStringLiteral("LeaveClassName"));
    };
    // The colour is looked up by the text the cell shows, so class 0 gets the colour of its
    // resource text. The function is copied here, so type.text has to be assigned before this
    // line.
    type.colour = [text = type.text](const TGridRow &row) -> std::optional<TColor> { return GetLeaveClassColor(text(row)); };
    m_model->addColumn({QStringLiteral("cxGridDBTableView14Whys"), QStringLiteral("请假原因"), QStringLiteral("Whys")}).width =
        160;
    m_model->addColumn({QStringLiteral("cxGridDBTableView14Lsh"), QStringLiteral("No."), QStringLiteral("Lsh")});
    // Not "LeaveTableView": that key holds the statistics tab's out/leave grid.
    m_model->setLayoutKey(QStringLiteral("LeaveListTableView"));
    // Runs after the columns and the layout key are set, since the stored layout is found by that
    // key and applies to those columns.
    m_model->loadLayout();
    cxGrid17 = MakeGrid("cxGrid17", m_model.get(), this);
    layout->addWidget(cxGrid17, 1);

    // itemClicked comes from the operator's clicks only. When the program fills the tree,
    // pageShown has to call U_deptClick itself.
    connect(U_dept, &QTreeWidget::itemClicked, this, [this] { U_deptClick(); });
    connect(F_Search, &QPushButton::clicked, this, [this] { F_SearchClick(); });
    connect(F_Add, &QPushButton::clicked, this, [this] { F_AddClick(); });
    connect(F_Edit, &QPushButton::clicked, this, [this] { F_EditClick(); });
    connect(F_Del, &QPushButton::clicked, this, [this] { F_DelClick(); });
    connect(F_Report, &QPushButton::clicked, this, [this] { F_ReportClick(); });
    connect(cxGrid17, &QAbstractItemView::clicked, this,
            [this](const QModelIndex &index) { RowClick(m_model->keyOf(index.row())); });
    // A new begin date may move the end date. EDate2 has no date handler of its own, so the
    // operator can change the end afterwards without the begin date moving.
    connect(SDate2, &QDateEdit::dateChanged, this,
            [this] { EDate2->setDate(TLeavePage::EndDateAfterBeginChange(SDate2->date(), EDate2->date())); });
    // Setting Stime2 emits timeChanged again and re-enters this function. The editor emits only
    // when its value differs, so the chain ends once the rule returns the time already set.
    const auto timesChanged = [this] {
        Stime2->setTime(TLeavePage::BeginTimeAfterTimeChange(SDate2->date(), Stime2->time(), EDate2->date(), Etime2->time()));
    };
    connect(Stime2, &QTimeEdit::timeChanged, this, timesChanged);
    connect(Etime2, &QTimeEdit::timeChanged, this, timesChanged);
    // Comes last because it touches the buttons, which must exist by then.
    rightsChanged();
}

// Takes one copy of the editors' values, so the logic works without knowing the controls. The
// whole employee list goes along with the chosen entry.
TLeaveEditors TLeaveMaintenancePage::editors() const
{
    TLeaveEditors e;
    // The current node decides here, not the ticks: until the operator or the program makes a node
    // current, no department ids are passed.
    e.deptIds = U_dept->currentItem() ? DeptPickerIds(U_dept, LoginUser.DeptS) : QString();
    e.employee = U_Code->currentText();
    for (int i = 0; i < U_Code->count(); ++i)
        e.employeeItems << U_Code->itemText(i);
    e.leaveType = U_type->currentText();
    e.reason = U_why->text();
    e.beginDate = SDate2->date();
    e.beginTime = Stime2->time();
    e.endDate = EDate2->date();
    e.endTime = Etime2->time();
    return e;
}

// Call this after the logic has worked on the query. The model was built over QryFree, and the
// grid follows it only through this refresh.
void TLeaveMaintenancePage::refreshGrid()
{
    m_model->refresh();
}

void TLeaveMaintenancePage::pageShown()
{
    // The picker is refilled only after the operator's data changed. On an ordinary return to the
    // page the ticks and the chosen employee stay. The employee list depends on the departments,
    // so it follows the tree.
    if (operatorDataOutdated()) {
        FillDeptPicker(U_dept);
        U_deptClick();
    }
    // The leave types are read again each time: classes may have changed on the settings tab.
    RefillCombo(U_type, m_logic.LeaveTypeItems());
    // editors() reads the boxes, so this has to come after they are filled; the refresh then shows
    // what the call left in the query.
    m_logic.Shown(editors());
    refreshGrid();
}

// One right governs the five buttons together. The grid and the editors stay usable without it.
void TLeaveMaintenancePage::rightsChanged()
{
    const bool may = Shown(context(), MaintenanceItem::Leave);
    for (QPushButton *b : {F_Add, F_Edit, F_Del, F_Search, F_Report})
        b->setEnabled(may);
}

// The new list starts at its first item, so an employee chosen before does not stay chosen.
// Override cursors are stacked in Qt, so the one set here has to be taken off again at the end.
void TLeaveMaintenancePage::U_deptClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FillCombo(U_Code, m_logic.EmployeeItems(DeptPickerIds(U_dept, LoginUser.DeptS)));
    QApplication::restoreOverrideCursor();
}

// The grid is refreshed without looking at the outcome; Add, Change and Delete below are handled
// the same way.
void TLeaveMaintenancePage::F_SearchClick()
{
    m_logic.Search(editors());
    refreshGrid();
}

void TLeaveMaintenancePage::F_AddClick()
{
    m_logic.Add(editors());
    refreshGrid();
}

// One set of editor values goes with the selected keys: with records 12 and 15 selected, the logic
// receives the list 12, 15 and a single copy of the editors.
void TLeaveMaintenancePage::F_EditClick()
{
    m_logic.Change(SelectedIntKeys(*m_model), editors());
    refreshGrid();
}

// Works on the selected rows alone. The editors are not consulted and keep their contents, even if
// they show a record that was in the selection.
void TLeaveMaintenancePage::F_DelClick()
{
    m_logic.Delete(SelectedIntKeys(*m_model));
    refreshGrid();
}

void TLeaveMaintenancePage::F_ReportClick()
{
    // The report is headed with the statistics tab's period, not with this page's dates; a window
    // without the statistics pickers gives the period they start with.
    const auto statisticsDate = [this](const char *item, const QDate &otherwise) {
        // The cast gives null both when the item is missing and when it is not a date editor;
        // either way the fallback date is used.
        const auto *date = qobject_cast<QDateEdit *>(frame().ribbonItem(QString::fromLatin1(item)));
        return date ? date->date() : otherwise;
    };
    const QDate today = QDate::currentDate();
    // On 20 May, for example, the fallback period runs from 1 May to 20 May.
    const QDate from = statisticsDate("E_From2", QDate(today.year(), today.month(), 1));
    const QDate to = statisticsDate("E_To2", today);
    if (const auto request = m_logic.Report(from, to))
        ShowBuiltinReport(request->report, *context().dm, request->from, request->to, this);
}

// Loads the clicked record into the editors. With an invalid key or a record the logic cannot
// deliver, it returns before touching an editor, so half-filled input cannot arise.
void TLeaveMaintenancePage::RowClick(const QVariant &lsh)
{
    TLeaveRowEditors row;
    if (!lsh.isValid() || !m_logic.RowEditors(lsh.toInt(), row))
        return;
    // The begin first with the end out of its way, so the coupling of the pickers keeps both.
    EDate2->setDate(row.endDate);
    // This may run the time rule and move Stime2, which does no harm because the record's begin
    // time is set further down.
    Etime2->setTime(row.endTime);
    SDate2->setDate(row.beginDate);
    Stime2->setTime(row.beginTime);
    // The end date is set a second time because the change of SDate2 may have moved it. Etime2
    // still holds the record's time, so setting it again emits nothing, the time rule does not run
    // and Stime2 stays as loaded.
    EDate2->setDate(row.endDate);
    Etime2->setTime(row.endTime);
    U_why->setText(row.reason);
    // A type that is no longer in the list leaves the box at its present choice.
    if (const int type = U_type->findText(row.leaveType); type >= 0)
        U_type->setCurrentIndex(type);
    // The search starts at 1 because item 0 is the place of the "all" entry. An employee outside
    // the listed departments is not found, and the box then keeps its choice.
    for (int i = 1; i < U_Code->count(); ++i)
        if (U_Code->itemText(i) == row.employeeItem) {
            U_Code->setCurrentIndex(i);
            break;
        }
}

// ---------------------------------------------------------------------------------------------------
// Forgotten punch

TForgottenPunchPage::TForgottenPunchPage(const TPageContext &context, QWidget *parent)
    : TMaintenancePage(context, parent), m_logic(*context.dm, *context.op)
{
    setObjectName(QStringLiteral("TabSheet_ForgetAtt"));
    auto *layout = PageLayout(this);
    auto *grid = new QGridLayout;
    U_Dept2 = DeptPicker("U_Dept2", this);
    U_Code2 = NewNamed<QComboBox>("U_Code2", this);
    U_Type2 = NewNamed<QComboBox>("U_Type2", this);
    U_date2 = DatePicker("U_date2", QDate::currentDate(), this);
    U_time2 = TimePicker("U_time2", QTime(8, 0), this);
    U_workcode2 = NewNamed<QComboBox>("U_workcode2", this);
    Button7 = NamedButton("Button7", "增加", this);
    grid->addWidget(NamedLabel("Label_dept2", "工作部门:", this), 0, 0, Qt::AlignTop);
    grid->addWidget(U_Dept2, 0, 1, 1, 2);
    grid->addWidget(NamedLabel("Label_code2", "员工编号:", this), 1, 0);
    grid->addWidget(U_Code2, 1, 1, 1, 2);
    grid->addWidget(NamedLabel("Label_type2", "考勤状态:", this), 2, 0);
    grid->addWidget(U_Type2, 2, 1, 1, 2);
    grid->addWidget(NamedLabel("Label_time2", "考勤时间:", this), 3, 0);
    grid->addWidget(U_date2, 3, 1);
    grid->addWidget(U_time2, 3, 2);
    grid->addWidget(NamedLabel("Label_workcode2", "工种状态:", this), 4, 0);
    grid->addWidget(U_workcode2, 4, 1, 1, 2);
    grid->addWidget(Button7, 5, 2);
    // The empty fourth column takes the spare width and the stretch below the spare height, so the
    // editors stay compact at the top left.
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    connect(U_Dept2, &QTreeWidget::itemClicked, this, [this] { U_Dept2Click(); });
    connect(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    rightsChanged();
}

void TForgottenPunchPage::pageShown()
{
    // The employees are read together with the departments and only when the operator's data
    // changed, so going to another page and back keeps the chosen employee.
    if (operatorDataOutdated()) {
        FillDeptPicker(U_Dept2);
        U_Dept2Click();
    }
    // The state returns to its first entry at each showing, while the work code below keeps the
    // operator's choice if it still exists.
    FillCombo(U_Type2, TForgottenPunch::StateItems());
    RefillCombo(U_workcode2, m_logic.WorkCodeItems());
}

void TForgottenPunchPage::rightsChanged()
{
    Button7->setEnabled(Shown(context(), MaintenanceItem::ForgottenPunch));
}

// Has to run after each change of the tree's ticks, because the employee box holds only what was
// read for the departments at that moment.
void TForgottenPunchPage::U_Dept2Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FillCombo(U_Code2, m_logic.EmployeeItems(DeptPickerIds(U_Dept2, LoginUser.DeptS)));
    QApplication::restoreOverrideCursor();
}

// Passes the employee and the work code as the texts shown in their boxes. This page has no grid,
// so nothing is refreshed afterwards.
void TForgottenPunchPage::Button7Click()
{
    TForgottenPunchEditors e;
    e.employeeItem = U_Code2->currentText();
    // The state goes by position, so its displayed language does not matter. A box without a
    // choice reports -1, which becomes 0, the first state.
    e.stateIndex = qMax(0, U_Type2->currentIndex());
    e.date = U_date2->date();
    e.time = U_time2->time();
    e.workCodeItem = U_workcode2->currentText();
    m_logic.Add(e);
}

// ---------------------------------------------------------------------------------------------------
// Group lateness

TGroupLatenessPage::TGroupLatenessPage(const TPageContext &context, QWidget *parent)
    : TMaintenancePage(context, parent), m_logic(*context.dm, *context.op),
      m_model(std::make_unique<TGridModel>(&m_logic.Employees()))
{
    setObjectName(QStringLiteral("TabSheet_GroupAtt"));
    auto *layout = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *who = new QGroupBox(QStringLiteral("员工条件检索"), this);
    who->setObjectName(QStringLiteral("GroupBox_who"));
    auto *whoLayout = new QGridLayout(who);
    // Radio buttons exclude each other within one parent. RB3 and RB4 share this box and RB1 and
    // RB2 have their own, so the choice of people and the kind of processing do not disturb each
    // other.
    RB3 = NamedRadio("RB3", "选择部门", who);
    RB3->setChecked(true);
    U_dept3 = DeptPicker("U_dept3", who);
    RB4 = NamedRadio("RB4", "员工班次", who);
    U_Class3 = NewNamed<QComboBox>("U_Class3", who);
    whoLayout->addWidget(RB3, 0, 0, Qt::AlignTop);
    whoLayout->addWidget(U_dept3, 0, 1);
    whoLayout->addWidget(RB4, 1, 0);
    whoLayout->addWidget(U_Class3, 1, 1);
    left->addWidget(who);

    // The new check-in time and the window of ignored records start from one set of defaults, so
    // they fit together. They are worked out once, when the page is built.
    const TGroupTimes times = DefaultGroupTimes(QDate::currentDate());
    auto *when = new QGroupBox(QStringLiteral("修改后的签到时间"), this);
    when->setObjectName(QStringLiteral("GroupBox_new"));
    auto *whenLayout = new QHBoxLayout(when);
    Fdate3 = DatePicker("Fdate3", times.newDate, when);
    Ftime3 = TimePicker("Ftime3", times.newTime, when);
    whenLayout->addWidget(Fdate3);
    whenLayout->addWidget(Ftime3);
    left->addWidget(when);

    auto *window = new QGroupBox(QStringLiteral("忽略签到记录"), this);
    window->setObjectName(QStringLiteral("GroupBox_window"));
    auto *windowLayout = new QGridLayout(window);
    SDate3 = DatePicker("SDate3", times.fromDate, window);
    Stime3 = TimePicker("Stime3", times.fromTime, window);
    EDate3 = DatePicker("EDate3", times.toDate, window);
    Etime3 = TimePicker("Etime3", times.toTime, window);
    windowLayout->addWidget(NamedLabel("Label_from3", "从", window), 0, 0);
    windowLayout->addWidget(SDate3, 0, 1);
    windowLayout->addWidget(Stime3, 0, 2);
    windowLayout->addWidget(NamedLabel("Label_to3", "到", window), 1, 0);
    windowLayout->addWidget(EDate3, 1, 1);
    windowLayout->addWidget(Etime3, 1, 2);
    left->addWidget(window);

    auto *kind = new QGroupBox(QStringLiteral("处理类型"), this);
    kind->setObjectName(QStringLiteral("GroupBox_kind"));
    auto *kindLayout = new QHBoxLayout(kind);
    RB1 = NamedRadio("RB1", "集体迟到", kind);
    RB1->setChecked(true);
    RB2 = NamedRadio("RB2", "集体早退", kind);
    kindLayout->addWidget(RB1);
    kindLayout->addWidget(RB2);
    left->addWidget(kind);
    auto *run = new QHBoxLayout;
    Button9 = NamedButton("Button9", "确定", this);
    Process = NewNamed<QProgressBar>("Process", this);
    Process->setValue(0);
    run->addWidget(Process, 1);
    run->addWidget(Button9);
    left->addLayout(run);
    left->addStretch(1);
    layout->addLayout(left);

    auto *right = new QVBoxLayout;
    right->addWidget(NamedLabel("Label_list3", "人员列表", this));
    m_model->setKeyField(QStringLiteral("Userid"));
    TGridColumn &id =
        m_model->addColumn({QStringLiteral("cxGridDBTableView15Userid"), QStringLiteral("考勤号"), QStringLiteral("Userid")});
    // Shows the number without leading zeros: 00000042 appears as 42, and a text that is no number
    // as 0. Only the display changes; the row's key keeps the stored form, which Button9Click
    // passes on.
    id.text = [](const TGridRow &row) { return QString::number(row.value(QStringLiteral("Userid")).toString().toLongLong()); };
    m_model->addColumn({QStringLiteral("cxGridDBTableView15Name"), QStringLiteral("姓名"), QStringLiteral("Name")}).width = 120;
    cxGrid18 = MakeGrid("cxGrid18", m_model.get(), this);
    right->addWidget(cxGrid18, 1);
    C_Selall = NamedCheck("C_Selall", "全选", this);
    right->addWidget(C_Selall);
    layout->addLayout(right, 1);

    connect(U_dept3, &QTreeWidget::itemClicked, this, [this] { U_Dept3Click(); });
    connect(U_Class3, &QComboBox::activated, this, [this] {
        // RB4 has to be checked first, or U_Class3Change returns at once. setChecked does not emit
        // clicked, so the handler of RB4 below does not read the employees a second time.
        RB4->setChecked(true);
        U_Class3Change();
    });
    // Going back to the department choice lists its employees again. Without a current node there
    // is nothing to list by, and the present list stays.
    connect(RB3, &QRadioButton::clicked, this, [this] {
        if (U_dept3->currentItem())
            U_Dept3Click();
    });
    connect(RB4, &QRadioButton::clicked, this, [this] {
        if (!U_Class3->currentText().isEmpty())
            U_Class3Change();
    });
    connect(C_Selall, &QCheckBox::clicked, this, [this] { C_SelallClick(); });
    // Picking 12 May here puts the end of the window and the new check-in on 12 May as well. The
    // times stay, and the other two dates can still be changed afterwards, for example for a
    // window that passes midnight.
    connect(SDate3, &QDateEdit::dateChanged, this, [this](const QDate &date) {
        EDate3->setDate(date);
        Fdate3->setDate(date);
    });
    connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
    rightsChanged();
}

void TGroupLatenessPage::refreshGrid()
{
    m_model->refresh();
}

void TGroupLatenessPage::pageShown()
{
    // Only the tree is filled. Employees are listed when the operator picks a department or a
    // shift, so opening the page reads none.
    if (operatorDataOutdated())
        FillDeptPicker(U_dept3);
    // The shifts are read again each time: they may have changed on the settings tab.
    RefillCombo(U_Class3, m_logic.ShiftNames());
    // setChecked does not emit clicked, so this moves the choice without reading the employee list
    // again.
    RB3->setChecked(true);
}

void TGroupLatenessPage::rightsChanged()
{
    Button9->setEnabled(Shown(context(), MaintenanceItem::GroupLateness));
}

// Also runs on a click in the tree itself, so the radio button is moved here to agree with what
// the list then shows.
void TGroupLatenessPage::U_Dept3Click()
{
    RB3->setChecked(true);
    m_logic.SelectDepartment(DeptPickerIds(U_dept3, LoginUser.DeptS));
    refreshGrid();
}

// Lists the employees of the shift for the window's dates as they stand now. Moving the dates
// later does not read the list again; that takes another choice of the shift or a click on RB4.
void TGroupLatenessPage::U_Class3Change()
{
    if (!RB4->isChecked())
        return;
    // The shift must hold over the days of the window.
    m_logic.SelectShift(U_Class3->currentText(), SDate3->date(), EDate3->date());
    refreshGrid();
}

// Collects the key of each row in the model, including rows scrolled out of view, and selects them
// in one call. With an empty list the selection is empty too.
void TGroupLatenessPage::C_SelallClick()
{
    if (C_Selall->isChecked()) {
        QVariantList keys;
        for (int row = 0; row < m_model->rowCount(); ++row)
            keys << m_model->keyOf(row);
        m_model->selectKeys(keys);
    } else {
        m_model->clearSelection();
    }
}

void TGroupLatenessPage::Button9Click()
{
    // The ids stay text, unlike the integer keys of the other pages, so leading zeros survive on
    // the way to the logic.
    QStringList ids;
    for (const QVariant &key : m_model->selectedKeys())
        ids << key.toString();
    // The values go by position: start of the window, its end, then the new check-in. Dates and
    // times alternate, so two swapped pairs would still compile.
    TGroupTimes times{SDate3->date(), Stime3->time(), EDate3->date(), Etime3->time(), Fdate3->date(), Ftime3->time()};
    // Keeps the grid from repainting while the run works; updates must be switched on again
    // afterwards or the grid would stay frozen.
    cxGrid18->setUpdatesEnabled(false);
    Process->setValue(0);
    m_logic.Run(ids, RB1->isChecked() ? TGroupKind::Late : TGroupKind::Early, times, [this](int done, int total) {
        // The maximum is set before the value because a progress bar ignores values beyond its
        // range: with a maximum of 100, step 150 of 250 would not show.
        Process->setMaximum(total);
        Process->setValue(done);
    });
    cxGrid18->setUpdatesEnabled(true);
}

// ---------------------------------------------------------------------------------------------------
// Purge and the database commands

TPurgePage::TPurgePage(const TPageContext &context, QWidget *parent)
    : TMaintenancePage(context, parent), m_purge(*context.dm, *context.op), m_commands(*context.dm, *context.op)
{
    setObjectName(QStringLiteral("TabSheet_DeleteDB"));
    auto *layout = PageLayout(this);
    auto *row = new QHBoxLayout;
    // Yesterday is offered as the cutoff, so today's data is included only if the operator moves
    // the date.
    EDate4 = DatePicker("EDate4", QDate::currentDate().addDays(-1), this);
    S_Clean = NamedButton("S_Clean", "清除", this);
    row->addWidget(NamedLabel("Label_cutoff", "选择要清除数据的截止日期：", this));
    row->addWidget(EDate4);
    row->addWidget(S_Clean);
    row->addStretch(1);
    layout->addLayout(row);
    // Stays empty until a purge reports its steps here.
    Label119 = NamedLabel("Label119", "", this);
    layout->addWidget(Label119);
    layout->addStretch(1);
    connect(S_Clean, &QPushButton::clicked, this, [this] { S_CleanClick(); });
    rightsChanged();
}

// These three commands have no buttons on the page; the ribbon runs them through this table. The
// functions hold a plain pointer to the page, so they may be called only while it exists.
QHash<QString, std::function<void()>> TPurgePage::ribbonHandlers()
{
    return {{MaintenanceItem::Backup, [this] { S_BackupToDBClick(); }},
            {MaintenanceItem::Restore, [this] { S_RestoreFromDBClick(); }},
            {MaintenanceItem::Migration, [this] { s_cloudClick(); }}};
}

void TPurgePage::rightsChanged()
{
    // Governs the page's own button only; the commands of ribbonHandlers are not touched here.
    S_Clean->setEnabled(Shown(context(), MaintenanceItem::Purge));
}

void TPurgePage::S_CleanClick()
{
    // The purge runs inside this call, and the event loop does not get its turn between steps.
    // setText merely schedules painting, so repaint() draws each step at once.
    m_purge.Run(EDate4->date(), [this](const QString &step) {
        Label119->setText(step);
        Label119->repaint();
    });
}

void TPurgePage::S_BackupToDBClick()
{
    m_commands.Backup();
}

// Other outcomes leave the program running. Where it must end, a function set in m_programEnd goes
// first, then the frame, and without either the Qt application is told to exit with code 0.
void TPurgePage::S_RestoreFromDBClick()
{
    if (m_commands.Restore() != TRestoreOutcome::ProgramMustEnd)
        return;
    if (m_programEnd)
        m_programEnd();
    else if (context().frame)
        frame().endProgram();
    else
        QCoreApplication::exit(0);
}

void TPurgePage::s_cloudClick()
{
    m_commands.StartMigrationTool();
}

// ---------------------------------------------------------------------------------------------------
// Operator log

TOperatorLogMaintenancePage::TOperatorLogMaintenancePage(const TPageContext &context, QWidget *parent)
    : TMaintenancePage(context, parent), m_logic(*context.dm, *context.op),
      m_model(std::make_unique<TGridModel>(&context.dm->QryOlog))
{
    setObjectName(QStringLiteral("TabSheet_ManagerLog"));
    auto *layout = PageLayout(this);
    auto *row = new QHBoxLayout;
    U_Code5 = NewNamed<QComboBox>("U_Code5", this);
    const QDate today = QDate::currentDate();
    // The search period starts as yesterday and today.
    S_Date5 = DatePicker("S_Date5", today.addDays(-1), this);
    E_date5 = DatePicker("E_date5", today, this);
    S_Found = NamedButton("S_Found", "查找", this);
    row->addWidget(NamedLabel("Label_op5", "管理员：", this));
    row->addWidget(U_Code5);
    row->addWidget(NamedLabel("Label_period5", "起止日期：", this));
    row->addWidget(S_Date5);
    row->addWidget(E_date5);
    row->addWidget(S_Found);
    row->addStretch(1);
    layout->addLayout(row);
    m_model->setKeyField(QStringLiteral("Logid"));
    m_model->addColumn({QStringLiteral("cxGridDBTableView16Logid"), QStringLiteral("序号"), QStringLiteral("Logid")});
    m_model->addColumn({QStringLiteral("cxGridDBTableView16OPname"), QStringLiteral("管理员姓名"), QStringLiteral("OPname")});
    m_model->addColumn({QStringLiteral("cxGridDBTableView16Optime"), QStringLiteral("日期时间"), QStringLiteral("Optime")})
        .width = 140;
    m_model->addColumn({QStringLiteral("cxGridDBTableView16OPlog"), QStringLiteral("操作说明"), QStringLiteral("OPlog")}).width =
        360;
    m_model->setLayoutKey(QStringLiteral("OperatorLogTableView"));
    m_model->loadLayout();
    cxGrid19 = MakeGrid("cxGrid19", m_model.get(), this);
    layout->addWidget(cxGrid19, 1);
    connect(S_Found, &QPushButton::clicked, this, [this] { S_FoundClick(); });
    rightsChanged();
}

void TOperatorLogMaintenancePage::pageShown()
{
    // Operators may have been added or removed on the settings tab.
    RefillCombo(U_Code5, m_logic.OperatorItems());
    // Shows what the query holds at present; a new search starts only with the button.
    m_model->refresh();
}

void TOperatorLogMaintenancePage::rightsChanged()
{
    S_Found->setEnabled(Shown(context(), MaintenanceItem::OperatorLog));
}

// The first entry is recognised by its position, so its language does not matter: index 0, or -1
// in an empty box, passes no name, while index 2 passes the text of the third entry.
void TOperatorLogMaintenancePage::S_FoundClick()
{
    m_logic.Search(U_Code5->currentIndex() > 0 ? U_Code5->currentText() : QString(), S_Date5->date(), E_date5->date());
    m_model->refresh();
}

// ---------------------------------------------------------------------------------------------------
// Record modification log

TModificationLogMaintenancePage::TModificationLogMaintenancePage(const TPageContext &context, QWidget *parent)
    : TMaintenancePage(context, parent), m_logic(*context.dm, *context.op),
      m_model(std::make_unique<TGridModel>(&context.dm->QryRlog))
{
    setObjectName(QStringLiteral("TabSheet_ModifyLog"));
    auto *layout = PageLayout(this);
    auto *grid = new QGridLayout;
    U_dept6 = DeptPicker("U_dept6", this);
    U_Code6 = NewNamed<QComboBox>("U_Code6", this);
    const QDate today = QDate::currentDate();
    S_date6 = DatePicker("S_date6", today.addDays(-1), this);
    E_date6 = DatePicker("E_date6", today, this);
    Button11 = NamedButton("Button11", "查找", this);
    Button12 = NamedButton("Button12", "恢复", this);
    grid->addWidget(NamedLabel("Label_dept6", "工作部门：", this), 0, 0, Qt::AlignTop);
    grid->addWidget(U_dept6, 0, 1, 2, 1);
    grid->addWidget(NamedLabel("Label_code6", "员工编号：", this), 0, 2);
    grid->addWidget(U_Code6, 0, 3);
    grid->addWidget(NamedLabel("Label_from6", "开始日期：", this), 0, 4);
    grid->addWidget(S_date6, 0, 5);
    grid->addWidget(NamedLabel("Label_to6", "结束日期：", this), 1, 4);
    grid->addWidget(E_date6, 1, 5);
    grid->addWidget(Button11, 0, 6);
    grid->addWidget(Button12, 1, 6);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(3, 2);
    layout->addLayout(grid);

    m_model->setKeyField(QStringLiteral("Logid"));
    m_model->addColumn({QStringLiteral("cxGridDBTableView17Deptname"), QStringLiteral("部门"), QStringLiteral("Deptname")});
    m_model->addColumn({QStringLiteral("cxGridDBTableView17Userid"), QStringLiteral("员工编号"), QStringLiteral("Userid")});
    m_model->addColumn({QStringLiteral("cxGridDBTableView17Username"), QStringLiteral("姓名"), QStringLiteral("Username")});
    m_model->addColumn({QStringLiteral("cxGridDBTableView17Checktime"), QStringLiteral("日期时间"), QStringLiteral("Checktime")})
        .width = 140;
    // The cell shows a state's text in place of its number. The range is tested before the table
    // is read, so an unknown number gives an empty cell instead of an access outside the table. A
    // null counts as 0.
    m_model->addColumn({QStringLiteral("cxGridDBTableView17Typename"), QStringLiteral("状态"), QStringLiteral("Checktype")})
        .text = [](const TGridRow &row) {
        const int state = row.value(QStringLiteral("Checktype")).toInt();
        return state >= 0 && state < int(StatusTexts.size()) ? StatusTexts[size_t(state)].Text : QString();
    };
    // Turns the flag of the log entry into a word when the cell is drawn, so the text comes from
    // the resources in use at that time.
    m_model->addColumn({QStringLiteral("cxGridDBTableView17Edittype"), QStringLiteral("修改类型"), QStringLiteral("OPFlag")})
        .text = [](const TGridRow &row) {
        switch (row.value(QStringLiteral("OPFlag")).toInt()) {
        case TCheckLogEntry::Added: return ResourceText("RecordEditType1", "增加");
        case TCheckLogEntry::Modified: return ResourceText("RecordEditType2", "修改");
        case TCheckLogEntry::Deleted: return ResourceText("RecordEditType3", "删除");
        }
        // Reached by flags other than the three above; the cell stays empty.
        return QString();
    };
    m_model->addColumn({QStringLiteral("cxGridDBTableView17Whys"), QStringLiteral("原因"), QStringLiteral("Whys")}).width = 140;
    m_model->addColumn({QStringLiteral("cxGridDBTableView17OPname"), QStringLiteral("管理员"), QStringLiteral("OPname")});
    m_model->addColumn({QStringLiteral("cxGridDBTableView17DTime"), QStringLiteral("修改时间"), QStringLiteral("DTime")}).width =
        140;
    m_model->setLayoutKey(QStringLiteral("ModifyLogTableView"));
    m_model->loadLayout();
    cxGrid20 = MakeGrid("cxGrid20", m_model.get(), this);
    layout->addWidget(cxGrid20, 1);

    connect(U_dept6, &QTreeWidget::itemClicked, this, [this] { U_dept6Click(); });
    connect(Button11, &QPushButton::clicked, this, [this] { Button11Click(); });
    connect(Button12, &QPushButton::clicked, this, [this] { Button12Click(); });
    rightsChanged();
}

void TModificationLogMaintenancePage::pageShown()
{
    // The employee list is rebuilt along with the departments, while the log below is refreshed at
    // each showing because other pages may have changed it.
    if (operatorDataOutdated()) {
        FillDeptPicker(U_dept6);
        U_dept6Click();
    }
    m_model->refresh();
}

// Searching and undoing hang on the same right, so they are enabled or disabled together.
void TModificationLogMaintenancePage::rightsChanged()
{
    const bool may = Shown(context(), MaintenanceItem::ModificationLog);
    Button11->setEnabled(may);
    Button12->setEnabled(may);
}

void TModificationLogMaintenancePage::U_dept6Click()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FillCombo(U_Code6, m_logic.EmployeeItems(DeptPickerIds(U_dept6, LoginUser.DeptS)));
    QApplication::restoreOverrideCursor();
}

// Departments always go along with the search. An employee is added only from the second entry on,
// since the first one stands for no particular person.
void TModificationLogMaintenancePage::Button11Click()
{
    m_logic.Search(DeptPickerIds(U_dept6, LoginUser.DeptS), U_Code6->currentIndex() > 0 ? U_Code6->currentText() : QString(),
                   S_date6->date(), E_date6->date());
    m_model->refresh();
}

// The keys are the Logid values of the selected log entries, not employee numbers. The refresh
// afterwards shows the log as the undo left it.
void TModificationLogMaintenancePage::Button12Click()
{
    m_logic.Undo(SelectedIntKeys(*m_model));
    m_model->refresh();
}

// ---------------------------------------------------------------------------------------------------

void RegisterMaintenancePages(TPageRegistry &registry)
{
    // The last argument repeats the object name set in the page's constructor, and the middle one
    // names its ribbon item. A renamed page needs both places changed.
    registry.add(PageEntry<TLeaveMaintenancePage>(Tab::Data, QStringLiteral("S_Leave"), QStringLiteral("TabSheet_Leave")));
    registry.add(PageEntry<TForgottenPunchPage>(Tab::Data, QStringLiteral("S_ForgetAtt"), QStringLiteral("TabSheet_ForgetAtt")));
    registry.add(PageEntry<TGroupLatenessPage>(Tab::Data, QStringLiteral("S_GroupAtt"), QStringLiteral("TabSheet_GroupAtt")));
    registry.add(PageEntry<TPurgePage>(Tab::Data, QStringLiteral("S_DeleteDB"), QStringLiteral("TabSheet_DeleteDB")));
    registry.add(
        PageEntry<TOperatorLogMaintenancePage>(Tab::Data, QStringLiteral("S_ManagerLog"), QStringLiteral("TabSheet_ManagerLog")));
    registry.add(PageEntry<TModificationLogMaintenancePage>(Tab::Data, QStringLiteral("S_ModifyLog"),
                                                            QStringLiteral("TabSheet_ModifyLog")));
}
