/*
 * Builds and runs five terminal settings windows: parameters, bell times, messages and two forms
 * of the status switch. Each constructor creates the widgets, while the data and the terminal work
 * sit in the window's logic member. The usual path of a click is to copy the widgets into logic,
 * call logic, and copy the result back, with the windows that close on success doing so from the
 * returned bool. Widgets and logic are not bound to each other, so a handler that skips the copy
 * works on old values. Showing a window refreshes lists or values that the constructor set.
 */
#include "management/ui/terminalsettingswindows.h"

#include "core/db/datamodule.h"
#include "core/db/gridmodel.h"
#include "core/ui/formlayout.h"
#include "core/ui/gridview.h"
#include "core/language.h"
#include "core/operatorinterface.h"
#include "management/terminaldialogs/terminallabels.h"
#include "core/ui/dialogparts.h"

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTableWidget>
#include <QTimeEdit>

using namespace dialogparts;

namespace {

// Shared by E_Workcode, E_RealTime, E_Ring and E_Update. The position is the stored value, so 0 is
// disabled and 1 enabled.
const QStringList OffOn = Texts({"禁用", "启用"});
// Used by cbb1 and cbb5, whose index is what logic receives: 0 is Disable and 4 is little endian
// wiegand 34. Inserting or reordering an entry changes the meaning of the indexes after it.
const QStringList CardModes = {QStringLiteral("Disable"), QStringLiteral("big endian wiegand 26"),
                               QStringLiteral("little endian wiegand 26"), QStringLiteral("big endian wiegand 34"),
                               QStringLiteral("little endian wiegand 34")};

// Runs while the hourglass shows.
template <class F> auto WithHourglass(F f)
{
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The result is
    // stored so that the cursor is restored before returning, which means f must return a value; a
    // void callable would not compile.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto result = f();
    QApplication::restoreOverrideCursor();
    return result;
}

// Runs a terminal exchange with its button disabled, so a second click cannot start another meanwhile.
template <class F> auto WhileDisabled(QWidget *button, F f)
{
    button->setEnabled(false);
    auto result = f();
    // The button comes back enabled whatever f returned. Buttons whose state depends on a logic
    // flag, such as S_OK of TFrmSet, are therefore switched by hand in their handlers instead.
    button->setEnabled(true);
    return result;
}

} // namespace

// ---- TFrmSet ---------------------------------------------------------------------------------------

TFrmSet::TFrmSet(OperatorInterface &op, const QString &label, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmSet"), QString::fromUtf8("终端参数设置"), QSize(720, 560), true, parent), logic(op, label)
{
    // The layout's parent widget is the page the controls must be created on, so that they belong
    // to the same widget the grid arranges.
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    const char *digits = "0-9";
    // EditorChanged passes the object name to LimitTyped, so the names given to these editors are
    // keys as well as labels and must stay in step with it. The digit counts follow the upper
    // bounds in the captions, such as 6 for 999999 and 3 for 250.
    E_pass = Edit(body, "E_pass", 6, digits);
    E_pass->setEchoMode(QLineEdit::Password);
    E_Sleep = Edit(body, "E_Sleep", 3, digits);
    E_vol = Edit(body, "E_vol", 1, digits);
    E_Record = Edit(body, "E_Record", 4, digits);
    E_Space = Edit(body, "E_Space", 3, digits);
    E_wghead = Edit(body, "E_wghead", 3, digits);
    E_Locktime = Edit(body, "E_Locktime", 2, digits);
    EdtMagnetic = Edit(body, "EdtMagnetic", 3, digits);
    // As with the other lists, ShowValues and TakeValues exchange the index and never the text, so
    // the six languages are the values 0 to 5 in this order, whatever language they are displayed
    // in.
    E_language = Combo(body, "E_language", Texts({"中文简体", "中文繁体", "英语", "法语", "西班牙语", "葡萄牙语"}));
    E_DTFormat = Combo(body, "E_DTFormat", {QStringLiteral("yy-mm-dd"), QStringLiteral("mm/dd/yy"), QStringLiteral("dd/mm/yy")});
    E_TTFormat = Combo(body, "E_TTFormat", Texts({"24 小时制", "12 小时制"}));
    E_ver = Combo(body, "E_ver", Texts({"普通", "良好", "精确"}));
    E_Workcode = Combo(body, "E_Workcode", OffOn);
    E_RealTime = Combo(body, "E_RealTime", OffOn);
    E_Ring = Combo(body, "E_Ring", OffOn);
    E_Update = Combo(body, "E_Update", OffOn);
    E_Wiegand = Combo(body, "E_Wiegand", Texts({"韦根26", "Orvan 韦根", "固定韦根区号 韦根"}));
    cbb1 = Combo(body, "cbb1", CardModes);
    cbb2 = Combo(body, "cbb2", {QStringLiteral("Disable"), QStringLiteral("Out"), QStringLiteral("In")});
    cbb3 = Combo(body, "cbb3", {QStringLiteral("Input"), QStringLiteral("Output")});
    cbb4 = Combo(body, "cbb4", {QStringLiteral("Disable"), QStringLiteral("Enable")});
    cbb5 = Combo(body, "cbb5", CardModes);
    cbb6 = Combo(body, "cbb6", {QStringLiteral("Disable"), QStringLiteral("Enable")});
    // The popup list gets its own minimum width because these three have long entries; the closed
    // box can stay as narrow as its grid column.
    for (QComboBox *wide : {E_Wiegand, cbb1, cbb5})
        wide->view()->setMinimumWidth(288);

    AddRows(grid, 0, 0,
            {{"Label1", "通讯密码(0-999999)：", E_pass},
             {"Label2", "休眠时间(0-250 分钟)：", E_Sleep},
             {"Label3", "音量(0-5)：", E_vol},
             {"Label4", "语言：", E_language},
             {"Label5", "日期显示格式：", E_DTFormat},
             {"Label6", "时间显示格式：", E_TTFormat},
             {"Label7", "比对精度：", E_ver},
             {"Label8", "记录报警阈值(0-5000)：", E_Record},
             {"Label9", "重复考勤的时间间隔(0-250 分钟)：", E_Space},
             {"Label10", "工种码提示：", E_Workcode},
             {"Label11", "实时监控：", E_RealTime},
             {"Label12", "打铃功能：", E_Ring}});
    // The second block starts at column 2, beside the first one, which takes columns 0 and 1 for
    // captions and editors.
    AddRows(grid, 0, 2,
            {{"Label13", "智能更新指纹模板：", E_Update},
             {"Label14", "韦根模式：", E_Wiegand},
             {"Label15", "固定韦根区号(0-254)：", E_wghead},
             {"Label16", "锁控延时(0-15 秒)：", E_Locktime},
             {"lbl1", "Door Contact Alarm Delay(0-250)", EdtMagnetic},
             {"lbl2", "Input Wiegand Card mode", cbb1},
             {"lbl3", "Anti-passback", cbb2},
             {"lbl4", "Wiegand option (D9)", cbb3},
             {"lbl5", "Save the invalid card record", cbb4},
             {"lbl6", "Reading Card mode", cbb5},
             {"lbl7", "User independent period limitation", cbb6}});
    // The left block has twelve entries in rows 0 to 11 and the right one eleven, so row 12 is the
    // first free one across all four columns. A further entry on the left would need this row, the
    // button row and the stretch row moved down.
    grid->addWidget(companyBox(body), 12, 0, 1, 4);
    Button1 = Button(body, "Button1", QString::fromUtf8("清除考勤记录"));
    Button2 = Button(body, "Button2", QString::fromUtf8("初始化设备"));
    S_default = Button(body, "S_default", QString::fromUtf8("显示默认设置"));
    S_OK = Button(body, "S_OK", QString::fromUtf8("确定(&O)"));
    S_Exit = Button(body, "S_Exit", QString::fromUtf8("取消(&C)"));
    grid->addLayout(HBox({Button1, Button2, S_default, TBoxItem::Stretch(1), S_OK, S_Exit}), 13, 0, 1, 4);
    grid->setRowStretch(14, 1);

    wire();
    // Nothing has been loaded yet, so OK stays off until ShowValues sets it from logic.okAllowed.
    S_OK->setEnabled(false);
}

// The company's name, fax and address, which only terminals with a printer take.
QGroupBox *TFrmSet::companyBox(QWidget *body)
{
    grp1 = new QGroupBox(QString::fromUtf8("仅支持带打印功能设备"), body);
    grp1->setObjectName(QStringLiteral("grp1"));
    edt1 = Edit(grp1, "edt1", 25);
    edt2 = Edit(grp1, "edt2", 50);
    edt3 = Edit(grp1, "edt3", 15);
    Place(new QGridLayout(grp1), {{Label(grp1, "Label17", QString::fromUtf8("公司名称：")), 0, 0},
                                  {edt1, 0, 1},
                                  {Label(grp1, "Label18", QString::fromUtf8("公司传真：")), 0, 2},
                                  {edt3, 0, 3},
                                  {Label(grp1, "Label19", QString::fromUtf8("公司地址：")), 1, 0},
                                  {edt2, 1, 1, 1, 3}});
    // Disabling the group box disables the three editors inside it too. ShowValues opens the group
    // when grp1Enabled is set.
    grp1->setEnabled(false);
    return grp1;
}

void TFrmSet::wire()
{
    // textEdited fires for typing but not for setText, so neither ShowValues nor the correction
    // made in EditorChanged comes back through this handler.
    for (QLineEdit *editor : {E_Sleep, E_vol, E_Record, E_Space, E_wghead, E_Locktime, EdtMagnetic})
        connect(editor, &QLineEdit::textEdited, this, [this, editor] { EditorChanged(editor); });
    // Index 2 is the mode with a fixed Wiegand area code, the one mode in this list that uses
    // E_wghead. Moving that entry in the list means changing this number.
    connect(E_Wiegand, &QComboBox::currentIndexChanged, this, [this](int index) { E_wghead->setEnabled(index == 2); });
    connect(S_OK, &QPushButton::clicked, this, &TFrmSet::S_OKClick);
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(S_default, &QPushButton::clicked, this, &TFrmSet::S_defaultClick);
    connect(Button1, &QPushButton::clicked, this, &TFrmSet::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmSet::Button2Click);
}

// Replaces the entries of each list with their translations, keeping the order because the index
// is the value. Needs logic.Open to have run, since the ring list depends on a flag in logic.
void TFrmSet::TranslateLists()
{
    const QString section = QStringLiteral("FrmSet");
    // The keys are written out and not derived from the widget names: E_ver, for one, looks up
    // E_Ver.Items.Text.
    const struct
    {
        QComboBox *combo;
        const char *key;
    } lists[] = {{E_language, "E_Language.Items.Text"},
                 {E_DTFormat, "E_DTFormat.Items.Text"},
                 {E_TTFormat, "E_TTFormat.Items.Text"},
                 {E_ver, "E_Ver.Items.Text"},
                 {E_Workcode, "E_Workcode.Items.Text"},
                 {E_RealTime, "E_RealTime.Items.Text"},
                 {E_Ring, "E_Ring.Items.Text"},
                 {E_Update, "E_Update.Items.Text"},
                 {E_Wiegand, "E_Wiegand.Items.Text"},
                 {cbb1, "cbb1.Items.Text"},
                 {cbb2, "cbb2.Items.Text"},
                 {cbb3, "cbb3.Items.Text"},
                 {cbb4, "cbb4.Items.Text"},
                 {cbb5, "cbb5.Items.Text"},
                 {cbb6, "cbb6.Items.Text"}};
    for (const auto &l : lists) {
        QStringList items;
        // The entries now in the list go along as the texts to translate, so the constructor's
        // texts are the starting point and need no second copy here.
        for (int k = 0; k < l.combo->count(); ++k)
            items << l.combo->itemText(k);
        SetItems(l.combo, TranslatedItems(section, QString::fromLatin1(l.key), items));
    }
    // E_Ring was already handled in the loop above; when logic has replaced its entries, this
    // second pass with its own key has the last word.
    if (logic.ringItemsReplaced) {
        QStringList items;
        for (int k = 0; k < E_Ring->count(); ++k)
            items << E_Ring->itemText(k);
        SetItems(E_Ring, TranslatedItems(section, QStringLiteral("E_Ring2.Items.Text2"), items));
    }
}

// The order matters: Open loads the values and the ring flag, TranslateLists then rebuilds the
// lists, and ShowValues selects the indexes last because rebuilding a list can lose its selection.
void TFrmSet::Prepare()
{
    logic.Open();
    m_prepared = true;
    TranslateLists();
    ShowValues();
}

void TFrmSet::FormShow()
{
    TCaptionDialog::FormShow();
    // If Prepare was called before the window was shown, the values are just displayed again; a
    // second Open is not run.
    if (!m_prepared)
        Prepare();
    else
        ShowValues();
}

bool TFrmSet::FormKeyDown(QKeyEvent *event)
{
    return IsAltKey(event);
}

// Copies logic.values and the permission flags into the widgets. It is the counterpart of
// TakeValues, so a new setting has to be added to both, or it is shown but not saved, or the
// reverse.
void TFrmSet::ShowValues()
{
    const TFrmSetValues &f = logic.values;
    E_pass->setText(f.E_pass);
    E_Sleep->setText(f.E_Sleep);
    E_vol->setText(f.E_vol);
    E_Record->setText(f.E_Record);
    E_Space->setText(f.E_Space);
    E_wghead->setText(f.E_wghead);
    E_Locktime->setText(f.E_Locktime);
    EdtMagnetic->setText(f.EdtMagnetic);
    EdtMagnetic->setEnabled(logic.magneticEnabled);
    SetIndex(E_language, f.E_language);
    SetIndex(E_DTFormat, f.E_DTFormat);
    SetIndex(E_TTFormat, f.E_TTFormat);
    SetIndex(E_ver, f.E_ver);
    SetIndex(E_Workcode, f.E_Workcode);
    SetIndex(E_RealTime, f.E_RealTime);
    SetIndex(E_Ring, f.E_Ring);
    SetIndex(E_Update, f.E_Update);
    SetIndex(E_Wiegand, f.E_Wiegand);
    // Selecting the Wiegand mode above may fire the index handler, which also switches this
    // editor. Setting it afterwards makes the answer from logic the final one, also when the index
    // did not change and no signal came.
    E_wghead->setEnabled(logic.WiegandHeadEnabled());
    grp1->setEnabled(f.grp1Enabled);
    edt1->setText(f.edt1);
    edt2->setText(f.edt2);
    edt3->setText(f.edt3);
    SetIndex(cbb1, f.cbb1);
    SetIndex(cbb2, f.cbb2);
    SetIndex(cbb3, f.cbb3);
    SetIndex(cbb4, f.cbb4);
    SetIndex(cbb5, f.cbb5);
    SetIndex(cbb6, f.cbb6);
    // Of the six cbb lists, these three have an enabled flag in the values; cbb3, cbb5 and cbb6
    // are left as they are.
    cbb1->setEnabled(f.cbb1Enabled);
    cbb2->setEnabled(f.cbb2Enabled);
    cbb4->setEnabled(f.cbb4Enabled);
    Button1->setEnabled(logic.initialiseAllowed);
    Button2->setEnabled(logic.initialiseAllowed);
    S_OK->setEnabled(logic.okAllowed);
}

// Takes the entries but not the enabled flags, which flow from logic to the window alone. A list
// with no selection gives index -1, and that is passed on unchanged.
void TFrmSet::TakeValues()
{
    TFrmSetValues &f = logic.values;
    f.E_pass = E_pass->text();
    f.E_Sleep = E_Sleep->text();
    f.E_vol = E_vol->text();
    f.E_Record = E_Record->text();
    f.E_Space = E_Space->text();
    f.E_wghead = E_wghead->text();
    f.E_Locktime = E_Locktime->text();
    f.EdtMagnetic = EdtMagnetic->text();
    f.E_language = E_language->currentIndex();
    f.E_DTFormat = E_DTFormat->currentIndex();
    f.E_TTFormat = E_TTFormat->currentIndex();
    f.E_ver = E_ver->currentIndex();
    f.E_Workcode = E_Workcode->currentIndex();
    f.E_RealTime = E_RealTime->currentIndex();
    f.E_Ring = E_Ring->currentIndex();
    f.E_Update = E_Update->currentIndex();
    f.E_Wiegand = E_Wiegand->currentIndex();
    f.edt1 = edt1->text();
    f.edt2 = edt2->text();
    f.edt3 = edt3->text();
    f.cbb1 = cbb1->currentIndex();
    f.cbb2 = cbb2->currentIndex();
    f.cbb3 = cbb3->currentIndex();
    f.cbb4 = cbb4->currentIndex();
    f.cbb5 = cbb5->currentIndex();
    f.cbb6 = cbb6->currentIndex();
}

void TFrmSet::EditorChanged(QLineEdit *editor)
{
    const QString limited = TParameterDialog::LimitTyped(editor->objectName(), editor->text());
    // The text is replaced only when the limit changed it, because setText moves the cursor to the
    // end and would disturb someone typing in the middle of a valid number.
    if (limited != editor->text())
        editor->setText(limited);
}

void TFrmSet::S_defaultClick()
{
    // The current entries are taken first, so any field that Defaults leaves alone comes back from
    // ShowValues as the user had it and not as last loaded.
    TakeValues();
    logic.Defaults();
    ShowValues();
}

void TFrmSet::S_OKClick()
{
    // The widgets are read before Write, which works from logic.values. S_OK is then switched off
    // so that a second click cannot start another write, and the hourglass covers the write alone.
    TakeValues();
    S_OK->setEnabled(false);
    const bool written = WithHourglass([this] { return logic.Write(); });
    ShowValues(); // formats without a choice went out as their second entry
    // The button follows the flag instead of being simply enabled, so it stays off when logic does
    // not allow OK. After a failed write the window stays open with the values still in it.
    S_OK->setEnabled(logic.okAllowed);
    if (written)
        accept();
}

void TFrmSet::Button1Click()
{
    // Acts on the terminal without taking the widgets, so edits not yet confirmed play no part in
    // it. When the records were cleared the window closes and those edits are dropped.
    Button1->setEnabled(false);
    const bool cleared = logic.ClearRecords();
    Button1->setEnabled(logic.initialiseAllowed);
    if (cleared)
        accept();
}

void TFrmSet::Button2Click()
{
    Button2->setEnabled(false);
    const bool done = logic.Initialise();
    // Restores the state from the same flag that ShowValues uses, so both buttons keep following
    // one permission.
    Button2->setEnabled(logic.initialiseAllowed);
    if (done)
        accept();
}

// ---- TFrmSetRing -----------------------------------------------------------------------------------

TFrmSetRing::TFrmSetRing(OperatorInterface &op, const QString &machineInfoPath, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmSetRing"), QString::fromUtf8("设置打铃时间"), QSize(420, 420), true, parent),
      logic(op, machineInfoPath)
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    // Row k of the table stands for logic.rows[k]. Column 0 shows the time, and the hidden column
    // 1 carries the weekday mask as a number.
    ListView1 = new QTableWidget(0, 2, body);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->horizontalHeader()->hide();
    ListView1->verticalHeader()->hide();
    ListView1->setColumnHidden(1, true);
    ListView1->horizontalHeader()->setStretchLastSection(true);
    // The cells are read-only because a bell is changed through the editors on the right. Whole
    // rows are selected, and several at once, so that one click on S_Del can remove a group.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->addWidget(ListView1, 0, 0, 9, 1);

    grid->addWidget(Label(body, "Label1", QString::fromUtf8("打铃时间：")), 0, 1);
    T_Ringtime = new QLineEdit(body);
    T_Ringtime->setObjectName(QStringLiteral("T_Ringtime"));
    // The mask accepts a digit in each of four places around a fixed colon and shows an underscore
    // for an empty place, so the text keeps the form 00:00.
    T_Ringtime->setInputMask(QStringLiteral("99:99;_"));
    T_Ringtime->setText(QStringLiteral("00:00"));
    grid->addWidget(T_Ringtime, 0, 2);
    const char *days[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    for (int k = 0; k < 7; ++k) {
        // The byte array behind constData is a temporary that lives until the end of this
        // statement, which is long enough for the call; the pointer must not be kept. The names
        // run from CB1 to CB7 while the array index runs from 0 to 6.
        CB[static_cast<std::size_t>(k)] =
            Check(body, QStringLiteral("CB%1").arg(k + 1).toLatin1().constData(), QString::fromUtf8(days[k]));
        grid->addWidget(CB[static_cast<std::size_t>(k)], 1 + k, 1, 1, 2);
    }
    S_Add = Button(body, "S_Add", QString::fromUtf8("增加(&A)"));
    S_Del = Button(body, "S_Del", QString::fromUtf8("删除(&D)"));
    S_OK = Button(body, "S_OK", QString::fromUtf8("确定(&O)"));
    S_Exit = Button(body, "S_Exit", QString::fromUtf8("取消(&C)"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(S_Add);
    buttons->addWidget(S_Del);
    buttons->addStretch(1);
    buttons->addWidget(S_OK);
    buttons->addWidget(S_Exit);
    grid->addLayout(buttons, 9, 0, 1, 3);
    ShowEditors();

    connect(S_Add, &QPushButton::clicked, this, &TFrmSetRing::S_AddClick);
    connect(S_Del, &QPushButton::clicked, this, &TFrmSetRing::S_DelClick);
    connect(S_OK, &QPushButton::clicked, this, &TFrmSetRing::S_OKClick);
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ListView1, &QTableWidget::itemSelectionChanged, this, &TFrmSetRing::ListView1Click);
}

void TFrmSetRing::FormShow()
{
    TCaptionDialog::FormShow();
    LoadRingTimes();
}

// Selecting row 0 normally fires ListView1Click, which loads that bell into the editors. With an
// empty list there is no row to select, and the final ShowEditors still brings the editors in line
// with logic.
void TFrmSetRing::LoadRingTimes()
{
    logic.Load();
    ShowRows();
    if (!logic.rows.isEmpty())
        ListView1->selectRow(0);
    ShowEditors();
}

void TFrmSetRing::ShowRows()
{
    // Changing the row count can change the selection. Without the blocker ListView1Click would
    // run during the rebuild and overwrite the editors through logic.ShowRow.
    const QSignalBlocker block(ListView1);
    ListView1->setRowCount(static_cast<int>(logic.rows.size()));
    for (int k = 0; k < logic.rows.size(); ++k) {
        // The table takes ownership of each item and deletes the one it replaces, so refilling the
        // rows needs no cleanup.
        ListView1->setItem(k, 0, new QTableWidgetItem(logic.rows[k].time));
        ListView1->setItem(k, 1, new QTableWidgetItem(QString::number(logic.rows[k].weekdays)));
    }
}

void TFrmSetRing::ShowEditors()
{
    T_Ringtime->setText(logic.T_Ringtime);
    // CB1-CB6 are Monday to Saturday (bits 1-6), CB7 Sunday (bit 0).
    for (int k = 0; k < 7; ++k)
        CB[static_cast<std::size_t>(k)]->setChecked(logic.weekdays & (1 << ((k + 1) % 7)));
}

// The reverse of ShowEditors, with the same shift of one day. CB1 gives 1 << 1 = 2 and CB7 gives 1
// << (7 % 7) = 1, so Monday with Sunday is 3, Monday to Friday is 62 and the whole week is 127.
void TFrmSetRing::TakeEditors()
{
    logic.T_Ringtime = T_Ringtime->text();
    int mask = 0;
    for (int k = 0; k < 7; ++k)
        if (CB[static_cast<std::size_t>(k)]->isChecked())
            mask |= 1 << ((k + 1) % 7);
    logic.weekdays = mask;
}

QList<int> TFrmSetRing::SelectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : ListView1->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model promises no order, so the rows are sorted upwards; ListView1Click relies
    // on the first one being the topmost.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFrmSetRing::ListView1Click()
{
    const QList<int> rows = SelectedRows();
    // When the selection is cleared the editors keep their contents, so a bell being typed is not
    // lost.
    if (rows.isEmpty())
        return;
    logic.ShowRow(rows.first());
    ShowEditors();
}

void TFrmSetRing::S_AddClick()
{
    // Add works on the time and mask held in logic, so the editors are read first. If it refuses,
    // the table and the selection stay as they are.
    TakeEditors();
    if (!logic.Add())
        return;
    ShowRows();
    // The new bell becomes the selected one, so that OK keeps it as added.
    ListView1->selectRow(static_cast<int>(logic.rows.size()) - 1);
}

void TFrmSetRing::S_DelClick()
{
    // The row numbers refer to the list before deletion and are collected before the call; the
    // table is redrawn only if something was reported as deleted.
    if (logic.DeleteRows(SelectedRows()))
        ShowRows();
}

void TFrmSetRing::S_OKClick()
{
    // Ok gets both the editor contents, through logic, and the selected rows, so it can apply the
    // edit to them. On failure the window stays open and the table is redrawn from whatever
    // logic.rows then holds.
    TakeEditors();
    const bool sent = WhileDisabled(S_OK, [this] { return logic.Ok(SelectedRows()); });
    if (sent)
        accept();
    else
        ShowRows();
}

// ---- TFrmMessage -----------------------------------------------------------------------------------

TFrmMessage::TFrmMessage(OperatorInterface &op, const QString &label, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmMessage"), QString::fromUtf8("消息管理"), QSize(760, 500), true, parent), logic(op, label)
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    E_Flag = Combo(body, "E_Flag", TMessageDialog::KindItems());
    E_Userid = Edit(body, "E_Userid", 12, "0-9");
    S_Date = new QDateEdit(QDate::currentDate(), body);
    S_Date->setObjectName(QStringLiteral("S_Date"));
    E_Date = new QDateEdit(QDate::currentDate(), body);
    E_Date->setObjectName(QStringLiteral("E_Date"));
    for (QDateEdit *d : {S_Date, E_Date}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    E_Text = Edit(body, "E_Text", 48);
    grid->addWidget(Label(body, "Label1", QString::fromUtf8("消息类型：")), 0, 0);
    grid->addWidget(E_Flag, 0, 1);
    grid->addWidget(Label(body, "Label2", QString::fromUtf8("人员编号：")), 0, 2);
    grid->addWidget(E_Userid, 0, 3);
    grid->addWidget(Label(body, "Label3", QString::fromUtf8("开始日期：")), 1, 0);
    grid->addWidget(S_Date, 1, 1);
    grid->addWidget(Label(body, "Label4", QString::fromUtf8("结束日期：")), 1, 2);
    grid->addWidget(E_Date, 1, 3);
    grid->addWidget(Label(body, "Label5", QString::fromUtf8("消息内容：")), 2, 0);
    grid->addWidget(E_Text, 2, 1, 1, 3);
    S_Add = Button(body, "S_Add", QString::fromUtf8("增加消息"));
    S_Read = Button(body, "S_Read", QString::fromUtf8("读取消息"));
    S_Delsel = Button(body, "S_Delsel", QString::fromUtf8("删除选择的消息"));
    S_Delall = Button(body, "S_Delall", QString::fromUtf8("删除全部消息"));
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {S_Add, S_Read, S_Delsel, S_Delall})
        buttons->addWidget(b);
    buttons->addStretch(1);
    grid->addLayout(buttons, 3, 0, 1, 4);
    PB_ = new QProgressBar(body);
    PB_->setObjectName(QStringLiteral("PB_"));
    PB_->setTextVisible(false);
    grid->addWidget(PB_, 4, 0, 1, 4);

    // The model reads the data module's message table directly and not a copy. With Message_id as
    // key, selected rows are reported by message number, which is what SelectedMessageIds hands to
    // the deletion.
    m_model = std::make_unique<TGridModel>(&DM->MemMessage);
    m_model->setKeyField(QStringLiteral("Message_id"));
    const struct
    {
        const char *name, *caption, *field;
        int width;
    } columns[] = {{"cxGrid1DBTableView1Message_id", "序号", "Message_id", 50},
                   {"cxGrid1DBTableView1Message_Flag", "类型", "Message_Flag", 80},
                   {"cxGrid1DBTableView1Ucode", "编号", "Ucode", 80},
                   {"cxGrid1DBTableView1Uname", "姓名", "Uname", 90},
                   {"cxGrid1DBTableView1Message_Sdate", "开始日期", "Message_SDate", 90},
                   {"cxGrid1DBTableView1Message_Edate", "结束日期", "Message_EDate", 90},
                   {"cxGrid1DBTableView1Message_Text", "消息内容", "Message_Text", 220}};
    // addColumn returns a reference to the new column, so the width can be set in the same
    // statement.
    for (const auto &c : columns)
        m_model->addColumn({QString::fromLatin1(c.name), QString::fromUtf8(c.caption), QString::fromLatin1(c.field)}).width =
            c.width;
    cxGrid1DBTableView1 = new TGridView(body);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setGridModel(m_model.get());
    grid->addWidget(cxGrid1DBTableView1, 5, 0, 1, 4);
    grid->setRowStretch(5, 1);

    logic.progress = [this](int done, int total) {
        // A progress bar whose minimum and maximum are both 0 shows an endless busy animation.
        // With a total of 0 the maximum becomes 1, and the bar simply stays empty.
        PB_->setMaximum(std::max(total, 1));
        PB_->setValue(done);
    };
    // Kind 0 leaves the typed user number alone; for other kinds the editor shows the number logic
    // holds after SetKind. SetKind must come first because it decides both that number and
    // useridEnabled.
    connect(E_Flag, &QComboBox::currentIndexChanged, this, [this](int index) {
        logic.SetKind(index);
        E_Userid->setText(index != 0 ? logic.E_Userid : E_Userid->text());
        E_Userid->setEnabled(logic.useridEnabled);
    });
    connect(S_Add, &QPushButton::clicked, this, &TFrmMessage::S_AddClick);
    connect(S_Read, &QPushButton::clicked, this, &TFrmMessage::S_ReadClick);
    connect(S_Delsel, &QPushButton::clicked, this, &TFrmMessage::S_DelselClick);
    connect(S_Delall, &QPushButton::clicked, this, &TFrmMessage::S_DelallClick);
    E_Flag->setCurrentIndex(0);
}

// Defined here because destroying the unique_ptr to the model needs the complete TGridModel type,
// which this file includes.
TFrmMessage::~TFrmMessage() = default;

bool TFrmMessage::FormKeyDown(QKeyEvent *event)
{
    return IsAltKey(event);
}

void TFrmMessage::FormShow()
{
    TCaptionDialog::FormShow();
    // Refilling the list would otherwise run the kind handler with passing indexes. As it is
    // silenced, SetKind(0) and the enabling of E_Userid are done by hand below, giving each
    // showing the first kind and today's dates.
    const QSignalBlocker block(E_Flag);
    SetItems(E_Flag,
             TranslatedItems(QStringLiteral("FrmMessage"), QStringLiteral("E_Flag.Items.Text"), TMessageDialog::KindItems()));
    E_Flag->setCurrentIndex(0);
    logic.SetKind(0);
    E_Userid->setEnabled(true);
    S_Date->setDate(QDate::currentDate());
    E_Date->setDate(QDate::currentDate());
}

// The message kind is not taken here, because the E_Flag handler already passes each change to
// logic.SetKind.
void TFrmMessage::TakeInput()
{
    logic.E_Userid = E_Userid->text();
    logic.S_Date = S_Date->date();
    logic.E_Date = E_Date->date();
    logic.E_Text = E_Text->text();
}

void TFrmMessage::ShowList()
{
    // The table may still be closed if no exchange has opened it, so it is opened before the grid
    // is refreshed.
    if (!DM->MemMessage.isOpen())
        DM->MemMessage.open();
    m_model->refresh();
}

QList<int> TFrmMessage::SelectedMessageIds() const
{
    QList<int> ids;
    for (const QVariant &key : m_model->selectedKeys())
        ids << key.toInt();
    return ids;
}

void TFrmMessage::S_AddClick()
{
    TakeInput();
    // The button is disabled outside and the hourglass runs inside, and both wrappers pass the
    // result through. The focus is moved only after both have ended; a result other than Userid or
    // Text moves nothing.
    const TMessageDialog::Focus focus = WhileDisabled(S_Add, [this] { return WithHourglass([this] { return logic.Add(); }); });
    if (focus == TMessageDialog::Focus::Userid)
        E_Userid->setFocus();
    else if (focus == TMessageDialog::Focus::Text)
        E_Text->setFocus();
}

void TFrmMessage::S_ReadClick()
{
    // Done by hand because the grid has to be disabled along with the button: the read may change
    // the rows under it. ShowList refreshes the grid before it is usable again.
    S_Read->setEnabled(false);
    cxGrid1DBTableView1->setEnabled(false);
    WithHourglass([this] { return logic.Read(); });
    ShowList();
    cxGrid1DBTableView1->setEnabled(true);
    S_Read->setEnabled(true);
}

void TFrmMessage::S_DelselClick()
{
    // The ids are gathered before the deletion, while the selection still matches the rows. The
    // lambda returns true merely because WhileDisabled needs a value to pass on.
    WhileDisabled(S_Delsel, [this] {
        logic.DeleteSelected(SelectedMessageIds());
        ShowList();
        return true;
    });
}

void TFrmMessage::S_DelallClick()
{
    WhileDisabled(S_Delall, [this] {
        logic.DeleteAll();
        ShowList();
        return true;
    });
}

// ---- TFrmSetStatus, TFrmSetStatus2 -----------------------------------------------------------------

namespace {

// n counts from 1 and becomes part of the object name, while the arrays that hold the pickers
// count from 0: DateTimePicker1 sits in slot 0.
QTimeEdit *Picker(QWidget *parent, int n)
{
    auto *picker = new QTimeEdit(QTime(0, 0), parent);
    picker->setObjectName(QStringLiteral("DateTimePicker%1").arg(n));
    picker->setDisplayFormat(QStringLiteral("HH:mm"));
    return picker;
}

// N is deduced from both arrays, so pickers and times of different lengths do not compile.
template <std::size_t N> void TakeTimes(const std::array<QTimeEdit *, N> &pickers, std::array<QTime, N> &times)
{
    for (std::size_t k = 0; k < N; ++k)
        times[k] = pickers[k]->time();
}

// A time the terminal did not give leaves its picker as it was.
template <std::size_t N> void ShowTimes(const std::array<QTime, N> &times, const std::array<QTimeEdit *, N> &pickers)
{
    for (std::size_t k = 0; k < N; ++k)
        if (times[k].isValid())
            pickers[k]->setTime(times[k]);
}

// The status switch windows read and write the terminal the same way; only their values differ.
template <class Window> void GetStatusSwitch(Window &window)
{
    // TakeValues supplies the entry to ask for, and -1 means that none is selected, so nothing is
    // requested. It also copies the current times and states, so whatever Get leaves untouched is
    // shown again unchanged. The helper is a free function and needs access to the window's logic,
    // buttons, TakeValues and ShowValues.
    window.TakeValues();
    if (window.logic.C_sn < 0)
        return;
    WhileDisabled(window.S_Get, [&window] {
        window.logic.Get();
        window.ShowValues();
        return true;
    });
}

template <class Window> void SetStatusSwitch(Window &window)
{
    // The values are taken before Set, as it reads them from logic. The result is not used, and
    // the window stays open so that another entry can be set.
    window.TakeValues();
    WhileDisabled(window.S_Set, [&window] { return window.logic.Set(); });
}

} // namespace

TFrmSetStatus::TFrmSetStatus(OperatorInterface &op, const QString &label, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmSetStatus"), QString::fromUtf8("考勤状态自动切换设置"), QSize(420, 420), true, parent),
      logic(op, label)
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    QStringList entries;
    // The list shows 1 to 16, but logic receives the index 0 to 15, so the entry shown as 1 is
    // number 0.
    for (int k = 1; k <= 16; ++k)
        entries << QString::number(k);
    C_sn = Combo(body, "C_sn", entries);
    C_Status = Combo(body, "C_Status", StatusSwitchStateItems());
    grid->addWidget(Label(body, "Label1", QString::fromUtf8("序号：")), 0, 0);
    grid->addWidget(C_sn, 0, 1, 1, 2);
    grid->addWidget(Label(body, "Label2", QString::fromUtf8("考勤状态：")), 1, 0);
    grid->addWidget(C_Status, 1, 1, 1, 2);
    const char *days[] = {"星期一起止时间：", "星期二起止时间：", "星期三起止时间：", "星期四起止时间：",
                          "星期五起止时间：", "星期六起止时间：", "星期日起止时间："};
    // Each weekday has a start and an end picker side by side. For p = 1 these are pickers 1 and 2
    // in slots 0 and 1, with Label3 in grid row 2; for p = 7 they are 13 and 14 in slots 12 and
    // 13, with Label9 in row 8. The buttons follow in row 9.
    for (int p = 1; p <= 7; ++p) {
        grid->addWidget(Label(body, QStringLiteral("Label%1").arg(p + 2).toLatin1().constData(), QString::fromUtf8(days[p - 1])),
                        p + 1, 0);
        DateTimePicker[static_cast<std::size_t>(2 * p - 2)] = Picker(body, 2 * p - 1);
        DateTimePicker[static_cast<std::size_t>(2 * p - 1)] = Picker(body, 2 * p);
        grid->addWidget(DateTimePicker[static_cast<std::size_t>(2 * p - 2)], p + 1, 1);
        grid->addWidget(DateTimePicker[static_cast<std::size_t>(2 * p - 1)], p + 1, 2);
    }
    S_Get = Button(body, "S_Get", QString::fromUtf8("获取"));
    S_Set = Button(body, "S_Set", QString::fromUtf8("设置"));
    S_Exit = Button(body, "S_Exit", QString::fromUtf8("退出"));
    grid->addLayout(ButtonRow({S_Get, S_Set, S_Exit}), 9, 0, 1, 3);
    connect(S_Get, &QPushButton::clicked, this, &TFrmSetStatus::S_GetClick);
    connect(S_Set, &QPushButton::clicked, this, &TFrmSetStatus::S_SetClick);
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmSetStatus::FormShow()
{
    TCaptionDialog::FormShow();
    // Filled again at each showing, so the list has the state names that are current then and not
    // those from construction.
    SetItems(C_Status, StatusSwitchStateItems());
}

// One state applies to the whole entry, while the times go over in picker order: even slots are
// starts and odd slots ends.
void TFrmSetStatus::TakeValues()
{
    logic.C_sn = C_sn->currentIndex();
    logic.values.C_Status = C_Status->currentIndex();
    TakeTimes(DateTimePicker, logic.values.DateTimePicker);
}

void TFrmSetStatus::ShowValues()
{
    SetIndex(C_Status, logic.values.C_Status);
    ShowTimes(logic.values.DateTimePicker, DateTimePicker);
}

void TFrmSetStatus::S_GetClick()
{
    GetStatusSwitch(*this);
}

void TFrmSetStatus::S_SetClick()
{
    SetStatusSwitch(*this);
}

// Turns the arrangement of TFrmSetStatus round: the entry chosen in C_sn is a weekday, and below
// it are eight periods, each with its own state.
TFrmSetStatus2::TFrmSetStatus2(OperatorInterface &op, const QString &label, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmSetStatus2"), QString::fromUtf8("考勤状态自动切换设置"), QSize(480, 430), true, parent),
      logic(op, label)
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    C_sn = Combo(body, "C_sn", TWeekStatusSwitchDialog::WeekdayItems());
    grid->addWidget(Label(body, "Label1", QString::fromUtf8("星期：")), 0, 0);
    grid->addWidget(C_sn, 0, 1, 1, 3);
    // For q = 1 the pickers go to slots 0 and 1, the state list C_Status1 to slot 0 and Label2 to
    // row 1; for q = 8 they go to slots 14 and 15 and slot 7, with Label9 in row 8, just above the
    // buttons.
    for (int q = 1; q <= 8; ++q) {
        grid->addWidget(
            Label(body, QStringLiteral("Label%1").arg(q + 1).toLatin1().constData(), QString::fromUtf8("起止时间%1：").arg(q)), q,
            0);
        DateTimePicker[static_cast<std::size_t>(2 * q - 2)] = Picker(body, 2 * q - 1);
        DateTimePicker[static_cast<std::size_t>(2 * q - 1)] = Picker(body, 2 * q);
        C_Status[static_cast<std::size_t>(q - 1)] =
            Combo(body, QStringLiteral("C_Status%1").arg(q).toLatin1().constData(), StatusSwitchStateItems());
        grid->addWidget(DateTimePicker[static_cast<std::size_t>(2 * q - 2)], q, 1);
        grid->addWidget(DateTimePicker[static_cast<std::size_t>(2 * q - 1)], q, 2);
        grid->addWidget(C_Status[static_cast<std::size_t>(q - 1)], q, 3);
    }
    S_Get = Button(body, "S_Get", QString::fromUtf8("获取"));
    S_Set = Button(body, "S_Set", QString::fromUtf8("设置"));
    S_Exit = Button(body, "S_Exit", QString::fromUtf8("退出"));
    grid->addLayout(ButtonRow({S_Get, S_Set, S_Exit}), 9, 0, 1, 4);
    connect(S_Get, &QPushButton::clicked, this, &TFrmSetStatus2::S_GetClick);
    connect(S_Set, &QPushButton::clicked, this, &TFrmSetStatus2::S_SetClick);
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

// The weekday list is translated by its key, and the eight state lists are each filled with the
// shared state names, in the order their indexes rely on.
void TFrmSetStatus2::FormShow()
{
    TCaptionDialog::FormShow();
    SetItems(C_sn, TranslatedItems(QStringLiteral("FrmSetStatus2"), QStringLiteral("C_sn.Items.Text"),
                                   TWeekStatusSwitchDialog::WeekdayItems()));
    for (QComboBox *states : C_Status)
        SetItems(states, StatusSwitchStateItems());
}

void TFrmSetStatus2::TakeValues()
{
    logic.C_sn = C_sn->currentIndex();
    // The window's own list count drives the loop, so the array in logic must have at least as
    // many states.
    for (std::size_t q = 0; q < C_Status.size(); ++q)
        logic.values.C_Status[q] = C_Status[q]->currentIndex();
    TakeTimes(DateTimePicker, logic.values.DateTimePicker);
}

void TFrmSetStatus2::ShowValues()
{
    // States are set for all eight periods, whereas ShowTimes passes over invalid times, so a
    // period can show a new state beside its earlier times.
    for (std::size_t q = 0; q < C_Status.size(); ++q)
        SetIndex(C_Status[q], logic.values.C_Status[q]);
    ShowTimes(logic.values.DateTimePicker, DateTimePicker);
}

void TFrmSetStatus2::S_GetClick()
{
    GetStatusSwitch(*this);
}

void TFrmSetStatus2::S_SetClick()
{
    SetStatusSwitch(*this);
}
