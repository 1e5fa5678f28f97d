/*
 * Builds the windows that edit a terminal record and read or change a terminal's network, unit,
 * number, card and GPRS settings. Each window pairs its widgets with a logic object that holds the
 * values and does the work. The larger editors load the logic first and then copy it to the
 * widgets; on OK the widgets are copied back before the logic acts. OK closes a window only when
 * the logic returns true, otherwise it stays open with the input. Copying logic to widgets
 * overwrites what was typed, so a refresh in the middle of editing must take the widgets' values
 * first.
 */
#include "management/ui/terminalrecordwindows.h"

#include "core/language.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "management/terminaldialogs/terminallabels.h"
#include "management/terminaldialogs/terminalinput.h"
#include "management/udp/udpsearch.h"
#include "core/ui/dialogparts.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidgetAction>

using namespace dialogparts;

namespace {

// Radio buttons with the same parent exclude one another by Qt's default, so the parent passed
// here also decides the group.
QRadioButton *Radio(QWidget *parent, const char *name, const char *text)
{
    auto *radio = new QRadioButton(QString::fromUtf8(text), parent);
    radio->setObjectName(QString::fromLatin1(name));
    return radio;
}

} // namespace

// ---- TFrmNew ---------------------------------------------------------------------------------------

TFrmNew::TFrmNew(OperatorInterface &op, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmNew"), QString::fromUtf8("终端管理"), QSize(460, 410), true, parent), logic(op)
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    E_ID = Edit(body, "E_ID", 10, "0-9");
    E_SID = Edit(body, "E_SID", 10, "0-9");
    E_Name = Edit(body, "E_Name", 20);
    groupPicker = new QToolButton(body);
    groupPicker->setPopupMode(QToolButton::InstantPopup);
    groupPicker->setMinimumWidth(200);
    // The group tree works as a drop-down: a QWidgetAction embeds it in the tool button's menu,
    // and the button's text shows the chosen group while the menu is closed.
    auto *menu = new QMenu(groupPicker);
    E_group = new QTreeWidget(menu);
    E_group->setObjectName(QStringLiteral("E_group"));
    E_group->setProperty("treeEditor", true);
    E_group->setHeaderHidden(true);
    E_group->setMinimumSize(288, 260);
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(E_group);
    menu->addAction(action);
    groupPicker->setMenu(menu);
    // Follows every change of the current item, whether by a click or by code, so the caption
    // stays in step with the tree; no current item empties it. The menu is hidden by hand because
    // a click inside an embedded widget does not trigger the menu's action.
    connect(E_group, &QTreeWidget::currentItemChanged, groupPicker, [this, menu](QTreeWidgetItem *item) {
        groupPicker->setText(item ? item->text(0) : QString());
        menu->hide();
    });
    // Done at each opening because the tree is still empty here; ShowRecord fills it later.
    connect(menu, &QMenu::aboutToShow, this, [this] { ExpandTreeEdit(E_group); });
    E_ZT = Combo(body, "E_ZT", Texts({"实际状态", "上班", "下班"}));
    E_BS = Combo(body, "E_BS", Texts({"考勤", "门禁", "考勤和门禁"}));

    const struct
    {
        const char *name, *text;
        QWidget *control;
    } rows[] = {{"Label1", "编号：", E_ID},          {"Label2", "机器号：", E_SID},  {"Label3", "机器名称：", E_Name},
                {"Label4", "设备组：", groupPicker}, {"Label5", "考勤状态：", E_ZT}, {"Label6", "设备标识：", E_BS}};
    // row counts on through the whole layout: the six captioned editors take rows 0 to 5,
    // GroupBox3 row 6, GroupBox2 row 7, grp6 row 8 and the buttons row 9. The empty row 10 gets
    // the stretch, so spare height gathers below the buttons.
    int row = 0;
    for (const auto &r : rows) {
        grid->addWidget(Label(body, r.name, QString::fromUtf8(r.text)), row, 0);
        grid->addWidget(r.control, row++, 1);
    }

    GroupBox3 = new QGroupBox(QString::fromUtf8("设备类型"), body);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto *typeLayout = new QHBoxLayout(GroupBox3);
    E_Type = Combo(GroupBox3, "E_Type", Texts({"指纹和卡 识别", "面部 识别"}));
    typeLayout->addWidget(E_Type);
    // Although hidden, E_Type is still written by ShowRecord and read by TakeRecord, so a stored
    // type survives an edit.
    GroupBox3->hide();
    grid->addWidget(GroupBox3, row++, 0, 1, 2);

    GroupBox2 = new QGroupBox(QString::fromUtf8("通讯方式"), body);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *link = new QGridLayout(GroupBox2);
    RB1 = Radio(GroupBox2, "RB1", "USB(有驱)");
    RB2 = Radio(GroupBox2, "RB2", "网络（服务器）");
    RB3 = Radio(GroupBox2, "RB3", "RS485");
    RB4 = Radio(GroupBox2, "RB4", "USB(无驱)");
    RB5 = Radio(GroupBox2, "RB5", "网络（客户端）");
    // The hidden buttons stay in the exclusive group. A record with link mode 2 checks the hidden
    // RB3, and TakeRecord reads 2 back unless the user picks RB2 or RB5.
    for (QRadioButton *hidden : {RB1, RB3, RB4})
        hidden->hide();
    RB2->setChecked(true);
    E_IP = Edit(GroupBox2, "E_IP", 100);
    E_Com2 = Combo(GroupBox2, "E_Com2");
    for (int k = 1; k <= 16; ++k)
        E_Com2->addItem(QStringLiteral("COM%1").arg(k));
    E_Com2->hide();
    edt1 = Edit(GroupBox2, "edt1", 100);
    edt1->setText(QStringLiteral("5010"));
    edt2 = Edit(GroupBox2, "edt2", 20);
    edt2->setEchoMode(QLineEdit::Password);
    link->addWidget(RB2, 0, 0);
    link->addWidget(RB5, 0, 1);
    link->addWidget(Label(GroupBox2, "Label7", QString::fromUtf8("IP地址：")), 1, 0);
    link->addWidget(E_IP, 1, 1);
    link->addWidget(Label(GroupBox2, "lbl1", QStringLiteral("Port")), 2, 0);
    link->addWidget(edt1, 2, 1);
    link->addWidget(Label(GroupBox2, "lbl2", QStringLiteral("Comm PWD")), 3, 0);
    link->addWidget(edt2, 3, 1);
    grid->addWidget(GroupBox2, row++, 0, 1, 2);

    grp6 = new QGroupBox(QStringLiteral("Timezone"), body);
    grp6->setObjectName(QStringLiteral("grp6"));
    auto *zone = new QHBoxLayout(grp6);
    cbb1 = Combo(grp6, "cbb1");
    zone->addWidget(cbb1);
    grp6->hide();
    grid->addWidget(grp6, row++, 0, 1, 2);

    S_OK = Button(body, "S_OK", QString::fromUtf8("确定(&O)"));
    S_Exit = Button(body, "S_Exit", QString::fromUtf8("取消(&C)"));
    grid->addLayout(ButtonRow({S_OK, S_Exit}), row++, 0, 1, 2);
    grid->setRowStretch(row, 1);

    // clicked, unlike toggled, does not fire when ShowRecord checks the button, so showing a
    // record does not run the server-mode step.
    connect(RB2, &QRadioButton::clicked, this, &TFrmNew::RB2Click);
    connect(S_OK, &QPushButton::clicked, this, &TFrmNew::S_OKClick);
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
    // Gives the record a defined state but leaves the widgets alone. PrepareNew, PrepareModify or
    // FillFound has to run before the window is shown, because FormShow reads the widgets back
    // into the record.
    logic.PrepareNew(1);
}

void TFrmNew::PrepareNew(int nextNumber)
{
    logic.PrepareNew(nextNumber);
    ShowRecord();
}

// On false the widgets are left untouched, and the caller is expected not to run the window.
bool TFrmNew::PrepareModify(int clientNumber)
{
    if (!logic.LoadForModify(clientNumber))
        return false;
    ShowRecord();
    return true;
}

// Overwrites just the link mode, machine number, port and address; the other record fields keep
// the values they had. ShowRecord then rewrites all the editors from the record.
void TFrmNew::FillFound(const TNewTerminalFromSearch &found)
{
    TTerminalRecord &r = logic.record;
    r.linkMode = found.linkMode;
    r.E_SID = found.machineNumber;
    r.edt1 = found.port;
    r.E_IP = found.ip;
    ShowRecord();
}

// Replaces the combo items with translated ones without losing the choices. TakeRecord saves the
// indexes before SetItems refills the lists, and ShowRecord sets them again. Indexes are carried
// rather than texts, so entry 1 of E_ZT stays entry 1 in any language.
void TFrmNew::FormShow()
{
    TCaptionDialog::FormShow();
    const QString section = QStringLiteral("FrmNew");
    TakeRecord();
    SetItems(E_Type, TranslatedItems(section, QStringLiteral("E_Type.Items.Text"), Texts({"指纹和卡 识别", "面部 识别"})));
    SetItems(E_BS, TranslatedItems(section, QStringLiteral("E_BS.Items.Text"), Texts({"考勤", "门禁", "考勤和门禁"})));
    SetItems(E_ZT, TranslatedItems(section, QStringLiteral("E_ZT.Items.Text"), Texts({"实际状态", "上班", "下班"})));
    ShowRecord();
}

// Copies the record to the widgets, the reverse of TakeRecord; a field added to one needs its line
// in the other, or it is lost on the round trip.
void TFrmNew::ShowRecord()
{
    const TTerminalRecord &r = logic.record;
    E_ID->setText(r.E_ID);
    // The number can be typed only while adding; for an existing terminal it is fixed.
    E_ID->setEnabled(r.adding);
    E_SID->setText(r.E_SID);
    E_Name->setText(r.E_Name);
    // Filled once per window. Later calls only move the selection.
    if (E_group->topLevelItemCount() == 0)
        FillDeviceGroupTree(E_group);
    // A negative group id means no group was chosen, and group 1 is selected in its place.
    SelectTreeEditNode(E_group, r.groupId >= 0 ? r.groupId : 1);
    SetIndex(E_ZT, r.E_ZT);
    SetIndex(E_BS, r.E_BS);
    SetIndex(E_Type, r.E_Type);
    QRadioButton *const buttons[] = {RB1, RB2, RB3, RB4, RB5};
    // The array order defines the link mode: 0 is RB1, 1 is RB2, up to 4 for RB5. A value outside
    // that range is clamped, so 7 checks RB5 and -1 checks RB1.
    buttons[std::clamp(r.linkMode, 0, 4)]->setChecked(true);
    E_IP->setText(r.E_IP);
    E_Com2->setCurrentIndex(r.E_Com2);
    edt1->setText(r.edt1);
    edt2->setText(r.edt2);
    grp6->setVisible(TTerminalEditor::TimeZoneShown());
    if (TTerminalEditor::TimeZoneShown()) {
        if (cbb1->count() == 0)
            cbb1->addItems(TTerminalEditor::TimeZoneNames());
        // While adding, the zone comes from the stored setting, not from the record. A name
        // missing from the list makes findText return -1, which leaves the combo without a
        // selection.
        const QString stored = r.adding ? logic.StoredTimeZone() : r.timeZone;
        cbb1->setCurrentIndex(cbb1->findText(stored));
    }
}

// Copies the widgets to the record. It has to run before the logic uses the record and before a
// ShowRecord that should keep the user's input.
void TFrmNew::TakeRecord()
{
    TTerminalRecord &r = logic.record;
    r.E_ID = E_ID->text();
    r.E_SID = E_SID->text();
    r.E_Name = E_Name->text();
    QTreeWidgetItem *node = E_group->currentItem();
    // The group id is the value NodeImage reads from the node; -1 records that no node is current.
    r.groupId = node ? NodeImage(node) : -1;
    // A combo without a selection reports -1; the record takes 0 instead, so its indexes are never
    // negative. The same applies to the combos below.
    r.E_ZT = std::max(E_ZT->currentIndex(), 0);
    r.E_BS = std::max(E_BS->currentIndex(), 0);
    r.E_Type = std::max(E_Type->currentIndex(), 0);
    QRadioButton *const buttons[] = {RB1, RB2, RB3, RB4, RB5};
    for (int k = 0; k < 5; ++k)
        if (buttons[k]->isChecked())
            r.linkMode = k;
    r.E_IP = E_IP->text();
    r.E_Com2 = std::max(E_Com2->currentIndex(), 0);
    r.edt1 = edt1->text();
    r.edt2 = edt2->text();
    r.timeZone = cbb1->currentText();
}

bool TFrmNew::FormKeyDown(QKeyEvent *event)
{
    return IsAltKey(event);
}

// The record is taken first so that the logic works on what is typed now. Only the address is
// written back, so the other editors are left as they are.
void TFrmNew::RB2Click()
{
    TakeRecord();
    logic.ServerModeChosen();
    E_IP->setText(logic.record.E_IP);
}

// Tries to save and closes on success.
void TFrmNew::S_OKClick()
{
    TakeRecord();
    const bool saved = logic.Save();
    // Written back on success and on failure alike, so both editors show the numbers as Save left
    // them in the record.
    E_ID->setText(logic.record.E_ID);
    E_SID->setText(logic.record.E_SID);
    if (saved) {
        accept();
        return;
    }
    // After a failed save the logic names the editor that needs attention; None leaves the focus
    // where it is.
    switch (logic.focus) {
    case TTerminalEditor::Focus::E_ID: E_ID->setFocus(); break;
    case TTerminalEditor::Focus::E_SID: E_SID->setFocus(); break;
    case TTerminalEditor::Focus::E_Name: E_Name->setFocus(); break;
    case TTerminalEditor::Focus::edt1: edt1->setFocus(); break;
    case TTerminalEditor::Focus::None: break;
    }
}

// ---- TFrmNetinfo -----------------------------------------------------------------------------------

TFrmNetinfo::TFrmNetinfo(OperatorInterface &op, const QString &label, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmNetinfo"), QString::fromUtf8("设置终端网络参数"), QSize(460, 470), true, parent),
      logic(op, label)
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    const char *address = "0-9.";
    CB1 = Check(body, "CB1", QString::fromUtf8("IP地址："));
    CB3 = Check(body, "CB3", QString::fromUtf8("子网掩码："));
    CB4 = Check(body, "CB4", QString::fromUtf8("MAC 地址："));
    CB2 = Check(body, "CB2", QString::fromUtf8("默认网关："));
    CB5 = Check(body, "CB5", QString::fromUtf8("服务器IP："));
    CB7 = Check(body, "CB7", QString::fromUtf8("网络端口："));
    CB6 = Check(body, "CB6", QString::fromUtf8("工作方式："));
    chk1 = Check(body, "chk1", QStringLiteral("Server URL"));
    chk2 = Check(body, "chk2", QStringLiteral("DNS"));
    Edit1 = Edit(body, "Edit1", 15, address);
    Edit3 = Edit(body, "Edit3", 15, address);
    // A MAC address of six two-digit groups and five separators has 6 * 2 + 5 = 17 characters.
    Edit4 = Edit(body, "Edit4", 17, "0-9A-Fa-f-");
    Edit2 = Edit(body, "Edit2", 15, address);
    Edit5 = Edit(body, "Edit5", 15, address);
    Edit7 = Edit(body, "Edit7", 5, "0-9");
    CB6_Flag = Combo(body, "CB6_Flag", TNetworkDialog::ModeItems());
    edt1 = Edit(body, "edt1", 100);
    edt2 = Edit(body, "edt2", 15, address);
    // The order here is the order on screen, which differs from the numbering: CB3 and CB4 come
    // before CB2.
    const std::pair<QCheckBox *, QWidget *> rows[] = {{CB1, Edit1}, {CB3, Edit3},    {CB4, Edit4}, {CB2, Edit2}, {CB5, Edit5},
                                                      {CB7, Edit7}, {CB6, CB6_Flag}, {chk1, edt1}, {chk2, edt2}};
    int row = 0;
    for (const auto &[box, editor] : rows) {
        grid->addWidget(box, row, 0);
        grid->addWidget(editor, row++, 1);
        editor->setEnabled(false);
        QWidget *target = editor;
        // Each editor starts disabled to match its unticked box and then follows toggled, which
        // also fires when ShowState changes a tick. The editors therefore need no enabling code
        // elsewhere.
        connect(box, &QCheckBox::toggled, target, &QWidget::setEnabled);
    }
    // Ticking the box counts as choosing the mode already shown in the combo. clicked and
    // activated come from user action only, so ShowState can set both widgets without starting
    // another mode change.
    connect(CB6, &QCheckBox::clicked, this, [this](bool ticked) {
        if (ticked)
            CB6_FlagChange(CB6_Flag->currentIndex());
    });
    connect(CB6_Flag, &QComboBox::activated, this, &TFrmNetinfo::CB6_FlagChange);
    // Sends Edit4's key presses through eventFilter before the editor handles them itself.
    Edit4->installEventFilter(this);

    GroupBox2 = new QGroupBox(QString::fromUtf8("wifi 参数"), body);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto *wifi = new QGridLayout(GroupBox2);
    E_Name = Edit(GroupBox2, "E_Name", 64);
    E_pwd = Edit(GroupBox2, "E_pwd", 64);
    E_pwd->setEchoMode(QLineEdit::Password);
    wifi->addWidget(Label(GroupBox2, "Label1", QString::fromUtf8("名称")), 0, 0);
    wifi->addWidget(E_Name, 0, 1);
    wifi->addWidget(Label(GroupBox2, "Label2", QString::fromUtf8("密码")), 1, 0);
    wifi->addWidget(E_pwd, 1, 1);
    GroupBox2->setEnabled(false);
    grid->addWidget(GroupBox2, row++, 0, 1, 2);

    S_OK = Button(body, "S_OK", QString::fromUtf8("确定(&O)"));
    S_Exit = Button(body, "S_Exit", QString::fromUtf8("取消(&C)"));
    grid->addLayout(ButtonRow({S_OK, S_Exit}), row++, 0, 1, 2);
    grid->setRowStretch(row, 1);
    connect(S_OK, &QPushButton::clicked, this, &TFrmNetinfo::S_OKClick);
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Loads the logic first, since ShowState reads nothing but the logic's fields.
void TFrmNetinfo::Fill(const TNetConfig &config, const QString &wifiName, const QString &wifiPassword)
{
    logic.Fill(config, wifiName, wifiPassword);
    ShowState();
}

// Copies the logic's state to the widgets, the reverse of TakeState. Setting the ticks also
// enables or disables the editors through the toggled connections, while the wifi group follows
// wifiEnabled.
void TFrmNetinfo::ShowState()
{
    // Keeps the combo silent while its index is set, until the method returns.
    const QSignalBlocker blockFlag(CB6_Flag);
    Edit1->setText(logic.Edit1);
    Edit2->setText(logic.Edit2);
    Edit3->setText(logic.Edit3);
    Edit4->setText(logic.Edit4);
    Edit5->setText(logic.Edit5);
    Edit7->setText(logic.Edit7);
    edt1->setText(logic.edt1);
    edt2->setText(logic.edt2);
    SetIndex(CB6_Flag, logic.CB6_Flag);
    const std::pair<QCheckBox *, bool> boxes[] = {{CB1, logic.CB1}, {CB2, logic.CB2},   {CB3, logic.CB3},
                                                  {CB4, logic.CB4}, {CB5, logic.CB5},   {CB6, logic.CB6},
                                                  {CB7, logic.CB7}, {chk1, logic.chk1}, {chk2, logic.chk2}};
    for (const auto &[box, ticked] : boxes)
        box->setChecked(ticked);
    GroupBox2->setEnabled(logic.wifiEnabled);
    E_Name->setText(logic.E_Name);
    E_pwd->setText(logic.E_pwd);
}

// Takes every editor, including those disabled by an unticked box, so the logic has to look at the
// tick to know whether a value counts.
void TFrmNetinfo::TakeState()
{
    logic.CB1 = CB1->isChecked();
    logic.CB2 = CB2->isChecked();
    logic.CB3 = CB3->isChecked();
    logic.CB4 = CB4->isChecked();
    logic.CB5 = CB5->isChecked();
    logic.CB6 = CB6->isChecked();
    logic.CB7 = CB7->isChecked();
    logic.chk1 = chk1->isChecked();
    logic.chk2 = chk2->isChecked();
    logic.Edit1 = Edit1->text();
    logic.Edit2 = Edit2->text();
    logic.Edit3 = Edit3->text();
    logic.Edit4 = Edit4->text();
    logic.Edit5 = Edit5->text();
    logic.Edit7 = Edit7->text();
    logic.edt1 = edt1->text();
    logic.edt2 = edt2->text();
    logic.CB6_Flag = CB6_Flag->currentIndex();
    logic.E_Name = E_Name->text();
    logic.E_pwd = E_pwd->text();
}

// Runs the logic's step for a newly chosen mode. TakeState comes first because ShowState at the
// end rewrites all the editors, and text typed since the last copy would be lost. The window is
// disabled meanwhile to keep out further input; enabling it again leaves widgets that were
// disabled on their own as they were.
void TFrmNetinfo::CB6_FlagChange(int index)
{
    TakeState();
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    logic.ModeChanged(index);
    QApplication::restoreOverrideCursor();
    setEnabled(true);
    ShowState();
}

bool TFrmNetinfo::FormKeyDown(QKeyEvent *event)
{
    return IsAltKey(event);
}

// Filters typing in the MAC editor. Printable keys are handled here and swallowed, even when
// nothing is inserted. Backspace, arrows and other keys without printable text go on to the editor
// as usual.
bool TFrmNetinfo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit4 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (!text.isEmpty() && text.at(0).isPrint()) {
            // The character to insert depends on the cursor position and the logic's MAC prefix,
            // and may differ from the key pressed. A null character means nothing is inserted.
            const QChar put = MacEditorKey(Edit4->cursorPosition(), text.at(0), logic.MacPrefixText());
            if (!put.isNull() && Edit4->text().size() < Edit4->maxLength())
                Edit4->insert(QString(put));
            return true;
        }
    }
    return TCaptionDialog::eventFilter(watched, event);
}

// Save's result decides whether the window closes. The button is disabled while it runs, so a
// second press cannot start another save.
void TFrmNetinfo::S_OKClick()
{
    TakeState();
    S_OK->setEnabled(false);
    const bool close = logic.Save();
    S_OK->setEnabled(true);
    if (close) {
        accept();
        return;
    }
    using F = TNetworkDialog::Field;
    const std::pair<F, QLineEdit *> editors[] = {{F::Edit1, Edit1}, {F::Edit2, Edit2}, {F::Edit3, Edit3}, {F::Edit4, Edit4},
                                                 {F::Edit5, Edit5}, {F::Edit7, Edit7}, {F::edt2, edt2}};
    // Moves the focus to the editor the logic names; with a field outside this table the focus
    // does not change.
    for (const auto &[field, editor] : editors)
        if (logic.focus == field)
            editor->setFocus();
}

// ---- TFrmUnitInfo ----------------------------------------------------------------------------------

TFrmUnitInfo::TFrmUnitInfo(OperatorInterface &op, const QString &label, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmUnitInfo"), QString::fromUtf8("终端信息"), QSize(520, 420), true, parent),
      logic(op, label)
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    const char *captions[] = {"员工数：",   "指纹数：",   "密码数：",     "卡数：",   "新记录数：",
                              "总记录数：", "固件版本：", "设备序列号：", "IP地址：", "MAC地址："};
    // Caption, label and editor share the index: k = 7 gives Label8 and Edit8 in row 7, captioned
    // as the serial number. Reordering the captions therefore means reordering the values the
    // logic delivers.
    for (int k = 0; k < 10; ++k) {
        grid->addWidget(Label(body, QStringLiteral("Label%1").arg(k + 1).toLatin1().constData(), QString::fromUtf8(captions[k])),
                        k, 0);
        // The qualified name is needed because the member array Edit hides the helper function of
        // the same name inside this class.
        Edit[static_cast<std::size_t>(k)] =
            dialogparts::Edit(body, QStringLiteral("Edit%1").arg(k + 1).toLatin1().constData(), 64);
        Edit[static_cast<std::size_t>(k)]->setReadOnly(true);
        grid->addWidget(Edit[static_cast<std::size_t>(k)], k, 1);
    }
    Img_P = new QLabel(body);
    Img_P->setObjectName(QStringLiteral("Img_P"));
    Img_P->setFixedSize(180, 220);
    Img_P->setAlignment(Qt::AlignCenter);
    L_mtype = new QLabel(body);
    L_mtype->setObjectName(QStringLiteral("L_mtype"));
    L_mtype->setProperty("tag", 1); // the model designation, not a caption
    L_mtype->setAlignment(Qt::AlignCenter);
    // The picture spans rows 0 to 7 beside the editors, with the model designation below it in row
    // 8.
    grid->addWidget(Img_P, 0, 2, 8, 1);
    grid->addWidget(L_mtype, 8, 2);
    S_Get = Button(body, "S_Get", QString::fromUtf8("获取(&O)"));
    S_Exit = Button(body, "S_Exit", QString::fromUtf8("取消(&C)"));
    grid->addLayout(ButtonRow({S_Get, S_Exit}), 10, 0, 1, 3);
    connect(S_Get, &QPushButton::clicked, this, &TFrmUnitInfo::S_GetClick);
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the terminal as soon as the window is shown, so the user need not press S_Get first.
void TFrmUnitInfo::FormShow()
{
    TCaptionDialog::FormShow();
    S_GetClick();
}

void TFrmUnitInfo::S_GetClick()
{
    for (QLineEdit *e : Edit)
        e->clear();
    logic.Get();
    // Both arrays are read with the same index, so logic.info.Edit must have at least as many
    // entries as Edit.
    for (std::size_t k = 0; k < Edit.size(); ++k)
        Edit[k]->setText(logic.info.Edit[k]);
    L_mtype->setText(logic.info.L_mtype);
    // An empty path and a file that cannot be loaded both end in a null pixmap, which clears the
    // label. Otherwise the picture is fitted into 180 x 220 with its proportions kept: one of 360
    // x 220 becomes 180 x 110.
    const QPixmap picture = logic.info.picture.isEmpty() ? QPixmap() : QPixmap(logic.info.picture);
    Img_P->setPixmap(picture.isNull() ? QPixmap() : picture.scaled(Img_P->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// ---- TfrmChSid, TfrmChCard -------------------------------------------------------------------------

TfrmChSid::TfrmChSid(OperatorInterface &op, const QString &label, QWidget *parent)
    : TCaptionDialog(QStringLiteral("frmChSid"), QStringLiteral("frmChSid"), QSize(300, 150), true, parent), logic(op, label)
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    edt1 = Edit(body, "edt1", 8, "0-9");
    grid->addWidget(Label(body, "lbl1", QStringLiteral("Machine NO.")), 0, 0);
    grid->addWidget(edt1, 0, 1);
    btn2 = Button(body, "btn2", QStringLiteral("OK"));
    btn1 = Button(body, "btn1", QStringLiteral("Cancel"));
    grid->addLayout(ButtonRow({btn2, btn1}), 1, 0, 1, 2);
    connect(btn2, &QPushButton::clicked, this, &TfrmChSid::btn2Click);
    connect(btn1, &QPushButton::clicked, this, &QDialog::reject);
}

// Hands the text over as typed; on false the window stays open so the number can be corrected.
void TfrmChSid::btn2Click()
{
    logic.edt1 = edt1->text();
    if (logic.Ok())
        accept();
}

TfrmChCard::TfrmChCard(OperatorInterface &op, const QString &label, QWidget *parent)
    : TCaptionDialog(QStringLiteral("frmChCard"), QStringLiteral("frmChCard"), QSize(320, 180), true, parent), logic(op, label)
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    edt1 = Edit(body, "edt1", 10, "0-9");
    edt2 = Edit(body, "edt2", 10, "0-9");
    grid->addWidget(Label(body, "lbl1", QString::fromUtf8("添加卡号")), 0, 0);
    grid->addWidget(edt1, 0, 1);
    grid->addWidget(Label(body, "lbl2", QString::fromUtf8("删除卡号")), 1, 0);
    grid->addWidget(edt2, 1, 1);
    btn2 = Button(body, "btn2", QString::fromUtf8("确定"));
    btn3 = Button(body, "btn3", QString::fromUtf8("取消"));
    grid->addLayout(ButtonRow({btn2, btn3}), 2, 0, 1, 2);
    connect(btn2, &QPushButton::clicked, this, &TfrmChCard::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &QDialog::reject);
}

// Both texts go to the logic together, and the window closes only if Ok() accepts them.
void TfrmChCard::btn2Click()
{
    logic.edt1 = edt1->text();
    logic.edt2 = edt2->text();
    if (logic.Ok())
        accept();
}

// ---- Tfrmgprs --------------------------------------------------------------------------------------

namespace {

QSpinBox *Spin(QWidget *parent, const QString &name, int low, int high, int value)
{
    auto *spin = new QSpinBox(parent);
    spin->setObjectName(name);
    // The range must be set before the value. A new spin box allows 0 to 99 and clamps, so a value
    // of 255 set first would end up as 99.
    spin->setRange(low, high);
    spin->setValue(value);
    return spin;
}

} // namespace

Tfrmgprs::Tfrmgprs(OperatorInterface &op, const QString &label, QWidget *parent)
    : TCaptionDialog(QStringLiteral("frmgprs"), QStringLiteral("GPRS"), QSize(430, 300), true, parent), logic(op, label)
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();
    // Supplies only the first lengths and values of the widgets; Fill replaces them through
    // ShowForm.
    const TGprsForm defaults;
    GPRSName = Edit(body, "GPRSName", defaults.apnLength());
    EUserName = Edit(body, "EUserName", defaults.accountLength());
    EPassword = Edit(body, "EPassword", defaults.accountLength());
    EPassword->setEchoMode(QLineEdit::Password);
    auto *server = new QHBoxLayout;
    auto *own = new QHBoxLayout;
    for (int k = 0; k < 4; ++k) {
        SEsIP[static_cast<std::size_t>(k)] = Spin(body, QStringLiteral("SEsIP0%1").arg(k + 1), 0, 255, defaults.SEsIP[k]);
        SEIP[static_cast<std::size_t>(k)] = Spin(body, QStringLiteral("SEIP0%1").arg(k + 1), 0, 255, defaults.SEIP[k]);
        server->addWidget(SEsIP[static_cast<std::size_t>(k)]);
        own->addWidget(SEIP[static_cast<std::size_t>(k)]);
    }
    // The spin box clamps to its range: a port of 80 in the form would show as 1025, and TakeForm
    // would then store 1025.
    SEIPPort = Spin(body, QStringLiteral("SEIPPort"), 1025, 65535, defaults.SEIPPort);
    TBEnabled = Check(body, "TBEnabled", QStringLiteral("Enabled"));
    grid->addWidget(Label(body, "lblAPN", QStringLiteral("APN")), 0, 0);
    grid->addWidget(GPRSName, 0, 1);
    grid->addWidget(Label(body, "lblServer", QStringLiteral("Server IP")), 1, 0);
    grid->addLayout(server, 1, 1);
    grid->addWidget(Label(body, "lblPort", QStringLiteral("Port")), 2, 0);
    grid->addWidget(SEIPPort, 2, 1);
    grid->addWidget(Label(body, "lblIP", QStringLiteral("IP")), 3, 0);
    grid->addLayout(own, 3, 1);
    grid->addWidget(Label(body, "lblUser", QStringLiteral("UserName")), 4, 0);
    grid->addWidget(EUserName, 4, 1);
    grid->addWidget(Label(body, "lblPassword", QStringLiteral("Password")), 5, 0);
    grid->addWidget(EPassword, 5, 1);
    grid->addWidget(TBEnabled, 6, 1);
    BOK = Button(body, "BOK", QStringLiteral("Set"));
    BCancel = Button(body, "BCancel", QStringLiteral("Cancel"));
    grid->addLayout(ButtonRow({BOK, BCancel}), 7, 0, 1, 2);
    connect(BOK, &QPushButton::clicked, this, &Tfrmgprs::BOKClick);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Lets the logic turn the 128-byte block into the form, then shows it. It has to run before exec()
// for the window to start with the terminal's values.
void Tfrmgprs::Fill(const std::array<std::uint8_t, 128> &block)
{
    logic.Fill(block);
    ShowForm();
}

void Tfrmgprs::ShowForm()
{
    const TGprsForm &f = logic.form;
    // The lengths depend on the form and must be set before the texts, because setText cuts a text
    // to the limit then in force; a longer name would be cut to the previous form's length.
    GPRSName->setMaxLength(f.apnLength());
    EUserName->setMaxLength(f.accountLength());
    EPassword->setMaxLength(f.accountLength());
    GPRSName->setText(f.GPRSName);
    for (std::size_t k = 0; k < 4; ++k) {
        SEsIP[k]->setValue(f.SEsIP[k]);
        SEIP[k]->setValue(f.SEIP[k]);
    }
    SEIPPort->setValue(f.SEIPPort);
    EUserName->setText(f.EUserName);
    EPassword->setText(f.EPassword);
    TBEnabled->setChecked(f.TBEnabled);
}

// Copies the widgets to the form, the reverse of ShowForm.
void Tfrmgprs::TakeForm()
{
    TGprsForm &f = logic.form;
    f.GPRSName = GPRSName->text();
    for (std::size_t k = 0; k < 4; ++k) {
        f.SEsIP[k] = SEsIP[k]->value();
        f.SEIP[k] = SEIP[k]->value();
    }
    f.SEIPPort = SEIPPort->value();
    f.EUserName = EUserName->text();
    f.EPassword = EPassword->text();
    f.TBEnabled = TBEnabled->isChecked();
    // The format is not kept in a widget of its own but read back from the name editor's limit: 16
    // characters mean format 1, any other limit format 2. This relies on the limit set from
    // apnLength(), so a change to those lengths must be matched here.
    f.format = GPRSName->maxLength() == 16 ? 1 : 2;
}

bool Tfrmgprs::FormKeyDown(QKeyEvent *event)
{
    return IsAltKey(event);
}

// Takes the widgets first, since Ok() works on the logic's form; false keeps the window open with
// the entries.
void Tfrmgprs::BOKClick()
{
    TakeForm();
    if (logic.Ok())
        accept();
}
