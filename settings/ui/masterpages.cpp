/*
 * Builds four tabs for master data. The states are edited inside their grid and taken over by the
 * model when the operator leaves it, changes tab or sends them to the terminals. The other three
 * share one cycle: a click on a row has the page's editor object fill the fields, a button hands
 * the fields back to that object, and the dataset is reopened if the action was done. The checks
 * and the database work lie in the editor objects, so the pages only move values between widgets
 * and plain structures.
 */
#include "settings/ui/masterpages.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/ui/formtranslation.h"
#include "core/ui/gridview.h"
#include "settings/attendancerules.h"
#include "settings/ui/pagewidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Text for the Units column: 1 looks up "Unit1" with 小时 as the fallback. Numbers outside 0 to 2
// give an empty cell, while a null value converts to 0 and so gets the first name.
QString UnitName(const TGridRow &row)
{
    static const char *const names[] = {"分钟", "小时", "工作日"};
    const int unit = row.value(QStringLiteral("Units")).toInt();
    return unit >= 0 && unit < 3
               ? TranslateText(QStringLiteral("Resource"), QStringLiteral("Unit%1").arg(unit), QString::fromUtf8(names[unit]))
               : QString();
}

// The editors beside a grid: a form of captions and editors above a row of buttons.
QGridLayout *EditorColumn(QWidget *page, TGridView *grid, QVBoxLayout **buttons)
{
    // The layout is installed on the page at once, so the page owns it and the nested layouts
    // added below. Grid and side column share the width 3 to 2.
    auto *outer = new QHBoxLayout(page);
    outer->addWidget(grid, 3);
    auto *side = new QVBoxLayout;
    auto *form = new QGridLayout;
    side->addLayout(form);
    *buttons = new QVBoxLayout;
    side->addLayout(*buttons);
    // Takes up the spare height and keeps form and buttons at the top. Buttons added by the caller
    // later still land above it, because they go into the nested layout.
    side->addStretch();
    outer->addLayout(side, 2);
    return form;
}

} // namespace

// ---- States

TStatusPage::TStatusPage(const TPageContext &context, QWidget *parent)
    : TTabPage(context, parent), model(*context.dm, *context.op)
{
    setObjectName(QStringLiteral("TabSheet9"));
    auto *layout = new QVBoxLayout(this);
    cxGrid8 = Named(new QTableView(this), "cxGrid8");
    cxGrid8->setModel(&model);
    cxGrid8->verticalHeader()->hide();
    cxGrid8->horizontalHeader()->setStretchLastSection(true);
    cxGrid8->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    layout->addWidget(cxGrid8);
    Button8 = NamedButton("Button8", "更新考勤状态到终端设备", this);
    layout->addWidget(Button8, 0, Qt::AlignLeft);
    // The states in memory follow the grid once the operator leaves it.
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // A cell's editor is a descendant of the grid, so moving between the two does not count as
        // leaving. Focus going nowhere does: now is null when another application comes to the
        // front.
        const auto inGrid = [this](QWidget *w) { return w && (w == cxGrid8 || cxGrid8->isAncestorOf(w)); };
        if (inGrid(old) && !inGrid(now))
            leaveGrid();
    });
    connect(Button8, &QPushButton::clicked, this, [this] {
        // A press need not have moved the focus, so the edits are taken over here before the
        // states are sent.
        leaveGrid();
        SendStatusesToTerminals(*this->context().op, TerminalSelection(this->context()));
    });
}

TStatusPage::~TStatusPage()
{
    // The window's own teardown hides it and moves the focus; the page is no longer whole by then.
    disconnect(m_focusWatch);
}

void TStatusPage::pageShown()
{
    model.Reload();
}

// Changing the tab counts as leaving the grid, wherever the focus was.
void TStatusPage::pageHidden()
{
    leaveGrid();
}

void TStatusPage::retranslate()
{
    TranslateControls(this, MainSection);
    // Must follow the translation, since the widths are taken from the new captions.
    FitSectionsToCaptions(cxGrid8->horizontalHeader());
}

void TStatusPage::leaveGrid()
{
    model.Leave();
}

// ---- Grid pages

TMasterTablePage::TMasterTablePage(const TPageContext &context, TQuery &dataSet, const char *keyField, QWidget *parent)
    : TTabPage(context, parent), model(&dataSet), m_dataSet(dataSet)
{
    grid = new TGridView(this);
    model.setKeyField(QString::fromLatin1(keyField));
    // The row is passed on by its key, not its position. The call comes with a click, after
    // construction, so it reaches the derived page's rowClicked.
    connect(grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            rowClicked(model.keyOf(index.row()).toInt());
    });
}

void TMasterTablePage::pageShown()
{
    reload();
}

void TMasterTablePage::retranslate()
{
    TranslateControls(this, MainSection);
}

// Closing and opening runs the query again, so rows changed by the editor objects show up. The
// model is refreshed last, when the dataset already holds the new rows.
void TMasterTablePage::reload()
{
    m_dataSet.close();
    m_dataSet.open();
    model.refresh();
}

// The action is copied into the connection and so outlives this call. With an outcome other than
// Done the grid is not read again, and the fields keep what was typed, ready for another try.
void TMasterTablePage::reloadOnDone(QPushButton *button, std::function<TActionOutcome()> action)
{
    connect(button, &QPushButton::clicked, this, [this, action] {
        if (action() == TActionOutcome::Done)
            reload();
    });
}

QList<int> TMasterTablePage::selectedIds() const
{
    QList<int> ids;
    for (const QVariant &key : model.selectedKeys())
        ids << key.toInt();
    return ids;
}

// One selected row gives its key, none gives 0 even if the cursor stands on a row, and several
// give the row under the cursor. With 4 and 7 selected and the cursor on 7 the result is 7.
int TMasterTablePage::currentId() const
{
    const QList<int> ids = selectedIds();
    return ids.size() == 1 ? ids.first() : (ids.isEmpty() ? 0 : model.currentKey().toInt());
}

// ---- Leave classes

TLeaveClassPage::TLeaveClassPage(const TPageContext &context, QWidget *parent)
    : TMasterTablePage(context, context.dm->Tableave, "Classid", parent), m_editor(*context.dm, *context.op)
{
    setObjectName(QStringLiteral("TabSheet10"));
    grid->setObjectName(QStringLiteral("cxGridDBTableView6"));
    // Built as a variable first because both its width and its colour function are set before it
    // is added.
    TGridColumn name(QStringLiteral("cxGridDBColumn4"), QString::fromUtf8("假类名称"), QStringLiteral("Classname"));
    name.width = 140;
    name.colour = [](const TGridRow &row) -> std::optional<TColor> {
        // A class without a stored colour gets nullopt rather than 0, which would be a colour of
        // its own.
        const QVariant colour = row.value(QStringLiteral("ViewColor"));
        return colour.isNull() ? std::nullopt : std::optional<TColor>(colour.toInt());
    };
    model.addColumn(name);
    // addColumn hands back the column it added, so the text function can be set on it in place.
    model.addColumn({QStringLiteral("cxGridDBTableView6Units"), QString::fromUtf8("单位名称"), QStringLiteral("Units")}).text =
        UnitName;
    model.addColumn({QStringLiteral("cxGridDBTableView6MinUnit"), QString::fromUtf8("最小单位数"), QStringLiteral("MinUnit")});
    model.addColumn({QStringLiteral("cxGridDBTableView6Showas"), QString::fromUtf8("表示字符"), QStringLiteral("Showas")});
    model.addColumn({QStringLiteral("cxGridDBTableView6IsLeave"), QString::fromUtf8("计为请假"), QStringLiteral("IsLeave")});
    grid->setGridModel(&model);

    QVBoxLayout *buttons = nullptr;
    QGridLayout *form = EditorColumn(this, grid, &buttons);
    L_Name = NamedEdit("L_Name", LeaveClassNameLength, this);
    L_Color = NamedButton("L_Color", "", this);
    rule = new TRuleEditorGroup("2", this);
    T_zf2 = NamedEdit("T_zf2", 2, this);
    T_qj2 = NamedCheck("T_qj2", "计为请假", this);
    form->addWidget(NamedLabel("Label20", "假类名称：", this), 0, 0);
    form->addWidget(L_Name, 0, 1);
    form->addWidget(NamedLabel("Label21", "表示颜色：", this), 1, 0);
    form->addWidget(L_Color, 1, 1);
    form->addWidget(rule->box(), 2, 0, 1, 2);
    form->addWidget(NamedLabel("Label22", "在报表中的表示字符：", this), 3, 0);
    form->addWidget(T_zf2, 3, 1);
    form->addWidget(T_qj2, 4, 0, 1, 2);
    L_Add = NamedButton("L_Add", "增加", this);
    L_Edit = NamedButton("L_Edit", "修改", this);
    L_Del = NamedButton("L_Del", "删除", this);
    for (QPushButton *b : {L_Add, L_Edit, L_Del})
        buttons->addWidget(b);
    // Has to wait until L_Color exists, as setColour paints that button.
    setColour(BuiltInLeaveColor);

    connect(L_Color, &QPushButton::clicked, this, [this] {
        const QColor picked = QColorDialog::getColor(QColor::fromRgb(RgbFromViewColor(m_colour)), this);
        // A cancelled dialog returns an invalid colour, and the old one stays. The mask drops the
        // alpha byte of the QRgb: red arrives as 0xFFFF0000 and is converted from 0xFF0000.
        if (picked.isValid())
            setColour(ViewColorFromRgb(picked.rgb() & 0xFFFFFF));
    });
    reloadOnDone(L_Add, [this] { return m_editor.Add(editors()); });
    // Change and Delete work on a single class here; the work codes and holidays pass the whole
    // selection instead.
    reloadOnDone(L_Edit, [this] { return m_editor.Change(currentId(), editors()); });
    reloadOnDone(L_Del, [this] { return m_editor.Delete(currentId()); });
}

// Besides reading the grid again, each showing puts the unit back to the first entry. The count is
// checked because the list can be empty.
void TLeaveClassPage::pageShown()
{
    TMasterTablePage::pageShown();
    if (rule->unit->count() > 0)
        rule->unit->setCurrentIndex(0);
}

// Keeps the number and the button in step, so the colour should be changed only through here. The
// style needs six hex digits: green, 0x00FF00, is padded to "00ff00", where plain conversion would
// give "ff00".
void TLeaveClassPage::setColour(int viewColor)
{
    m_colour = viewColor;
    L_Color->setStyleSheet(QStringLiteral("background-color: #%1").arg(RgbFromViewColor(viewColor), 6, 16, QLatin1Char('0')));
}

// A snapshot of the fields without any check. The colour comes from m_colour, since the button
// only displays it.
TLeaveClassEditors TLeaveClassPage::editors() const
{
    TLeaveClassEditors e;
    e.name = L_Name->text();
    e.color = m_colour;
    e.rule = rule->read();
    e.symbol = T_zf2->text();
    e.isLeave = T_qj2->isChecked();
    return e;
}

// Starts from the present fields, so whatever Show does not set stays as it is on the screen. If
// Show fails, no widget is touched.
void TLeaveClassPage::rowClicked(int id)
{
    TLeaveClassEditors e = editors();
    if (!m_editor.Show(id, e))
        return;
    L_Name->setText(e.name);
    setColour(e.color);
    rule->show(e.rule);
    T_zf2->setText(e.symbol);
    T_qj2->setChecked(e.isLeave);
}

// ---- Work codes

TWorkCodePage::TWorkCodePage(const TPageContext &context, QWidget *parent)
    : TMasterTablePage(context, context.dm->TabWork, "Workid", parent), m_editor(*context.dm, *context.op)
{
    setObjectName(QStringLiteral("TabSheet11"));
    grid->setObjectName(QStringLiteral("cxGridDBTableView7"));
    model.addColumn({QStringLiteral("cxGridDBTableView7Workid"), QString::fromUtf8("工种编号"), QStringLiteral("Workid")});
    model.addColumn({QStringLiteral("cxGridDBTableView7Workname"), QString::fromUtf8("工种名称"), QStringLiteral("Workname")})
        .width = 140;
    model.addColumn({QStringLiteral("cxGridDBTableView7Units"), QString::fromUtf8("单位名称"), QStringLiteral("Units")}).text =
        UnitName;
    model.addColumn({QStringLiteral("cxGridDBTableView7MinUnit"), QString::fromUtf8("最小单位数"), QStringLiteral("MinUnit")});
    grid->setGridModel(&model);

    QVBoxLayout *buttons = nullptr;
    QGridLayout *form = EditorColumn(this, grid, &buttons);
    W_ID = NamedEdit("W_ID", WorkCodeDigits, this);
    // The limit to number keys covers typing only; the field's text is handed on as a string.
    AcceptNumberKeys(W_ID, true);
    W_Name = NamedEdit("W_Name", WorkCodeNameLength, this);
    rule = new TRuleEditorGroup("3", this);
    form->addWidget(NamedLabel("Label30", "工种编号：", this), 0, 0);
    form->addWidget(W_ID, 0, 1);
    form->addWidget(NamedLabel("Label31", "工种名称：", this), 1, 0);
    form->addWidget(W_Name, 1, 1);
    form->addWidget(rule->box(), 2, 0, 1, 2);
    W_Add = NamedButton("W_Add", "增加", this);
    W_edit = NamedButton("W_edit", "修改", this);
    W_del = NamedButton("W_del", "删除", this);
    for (QPushButton *b : {W_Add, W_edit, W_del})
        buttons->addWidget(b);

    reloadOnDone(W_Add, [this] { return m_editor.Add(editors()); });
    // Gets all selected rows with one set of fields; it is left to the editor object what several
    // rows or none mean.
    reloadOnDone(W_edit, [this] { return m_editor.Change(selectedIds(), editors()); });
    reloadOnDone(W_del, [this] { return m_editor.Delete(selectedIds()); });
}

// As with the leave classes, the unit starts at the first entry each time the tab is shown, unless
// its list is empty.
void TWorkCodePage::pageShown()
{
    TMasterTablePage::pageShown();
    if (rule->unit->count() > 0)
        rule->unit->setCurrentIndex(0);
}

// The number stays text, so "007" reaches the editor object with its zeros.
TWorkCodeEditors TWorkCodePage::editors() const
{
    TWorkCodeEditors e;
    e.id = W_ID->text();
    e.name = W_Name->text();
    e.rule = rule->read();
    return e;
}

// The fields are overwritten only when Show found something to show, and then all three together,
// so number, name and rule belong to the same row.
void TWorkCodePage::rowClicked(int id)
{
    TWorkCodeEditors e = editors();
    if (!m_editor.Show(id, e))
        return;
    W_ID->setText(e.id);
    W_Name->setText(e.name);
    rule->show(e.rule);
}

// ---- Holidays

THolidayPage::THolidayPage(const TPageContext &context, QWidget *parent)
    : TMasterTablePage(context, context.dm->Tabholiday, "Holidayid", parent), m_editor(*context.dm, *context.op)
{
    setObjectName(QStringLiteral("TabSheet12"));
    grid->setObjectName(QStringLiteral("cxGridDBTableView8"));
    model.addColumn({QStringLiteral("cxGridDBTableView8Name"), QString::fromUtf8("名称"), QStringLiteral("Name")}).width = 140;
    model.addColumn({QStringLiteral("cxGridDBTableView8BDate"), QString::fromUtf8("开始日期"), QStringLiteral("BDate")}).width =
        100;
    model.addColumn({QStringLiteral("cxGridDBTableView8Days"), QString::fromUtf8("天数"), QStringLiteral("Days")});
    grid->setGridModel(&model);

    QVBoxLayout *buttons = nullptr;
    QGridLayout *form = EditorColumn(this, grid, &buttons);
    H_Name = NamedEdit("H_Name", HolidayNameLength, this);
    // Starts at today's date; later showings of the tab do not reset it, so the last date picked
    // or shown stays.
    H_Date = Named(new QDateEdit(QDate::currentDate(), this), "H_Date");
    H_Date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    H_Date->setCalendarPopup(true);
    // The spin box keeps the days within HolidayDaysMin and HolidayDaysMax, so editors() cannot
    // hand on a number outside them.
    H_Day = NamedSpin("H_Day", TSpinRange{HolidayDaysMin, HolidayDaysMax, 1, 1}, this);
    form->addWidget(NamedLabel("Label40", "名称：", this), 0, 0);
    form->addWidget(H_Name, 0, 1);
    form->addWidget(NamedLabel("Label41", "开始日期：", this), 1, 0);
    form->addWidget(H_Date, 1, 1);
    form->addWidget(NamedLabel("Label42", "天数：", this), 2, 0);
    form->addWidget(H_Day, 2, 1);
    H_Add = NamedButton("H_Add", "增加", this);
    H_Edit = NamedButton("H_Edit", "修改", this);
    H_Del = NamedButton("H_Del", "删除", this);
    for (QPushButton *b : {H_Add, H_Edit, H_Del})
        buttons->addWidget(b);

    reloadOnDone(H_Add, [this] { return m_editor.Add(editors()); });
    // The ids are read at the moment of the press, before the reload that follows a change.
    reloadOnDone(H_Edit, [this] { return m_editor.Change(selectedIds(), editors()); });
    reloadOnDone(H_Del, [this] { return m_editor.Delete(selectedIds()); });
}

// Called anew for each press, so the action gets what the fields hold then, not what the clicked
// row once held.
THolidayEditors THolidayPage::editors() const
{
    THolidayEditors e;
    e.name = H_Name->text();
    e.date = H_Date->date();
    e.days = H_Day->value();
    return e;
}

// Clicking a row replaces what was typed into the fields but not yet added. The date and the days
// pass through their widgets, which cut values outside their range.
void THolidayPage::rowClicked(int id)
{
    THolidayEditors e = editors();
    if (!m_editor.Show(id, e))
        return;
    H_Name->setText(e.name);
    H_Date->setDate(e.date);
    H_Day->setValue(e.days);
}
