/*
 * Builds the wizard page with three tabs, one to search for terminals, one to set up a found
 * terminal and one to add it. The widgets hold no state of their own that matters: each editor
 * writes its value into the setup or terminal record of TFrmSBset as it changes, and the buttons
 * call that step. The search object reports back by signals that fill the list and enable the
 * buttons. When the step accepts B_Set or B_Add, the page first copies the step's record into the
 * editors and then changes tab. The position of the selected list item is what links the list to
 * the search rows.
 */
#include "settings/ui/guideterminalspage.h"

#include "core/language.h"
#include "core/ui/formtranslation.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "settings/ui/pagewidgets.h"
#include "settings/wizard/terminalsstep.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Serves both as the page's object name and as the language file section for its texts.
const QString TerminalsSection = QStringLiteral("FrmSBset");

// The search list's captions; the language file names the first twelve.
const char *const Columns[] = {"序号", "设备类型",  "机器号", "序列号", "IP",       "MASK", "Gate",
                               "MAC",  "Server IP", "Port",   "Mode",   "固件版本", "DSN",  "Server URL"};
// Derived from the array, now 14, so that a caption added to Columns also widens the list.
constexpr int ColumnCount = sizeof Columns / sizeof Columns[0];
// Columns 0 to 11 are looked up in the language file; the last two, DSN and Server URL, keep their
// built-in captions.
constexpr int TranslatedColumns = 12;

// The tabs, in the order the page shows them.
enum Tab { SearchTab = 0, SetupTab = 1, AddTab = 2 };

// Turns a UTF-8 literal with one entry a line into a list, so "服务器\n客户端" gives two entries.
QStringList Lines(const char *utf8)
{
    return QString::fromUtf8(utf8).split(QLatin1Char('\n'));
}

// A list's entries from the language file, one a line, the given ones when it has none.
QStringList TranslatedItems(const QString &section, const char *control, const QStringList &defaults)
{
    // The defaults are joined with CRLF so that they pass through the same split as a text from
    // the language file. The pattern tries CRLF before LF, which leaves no stray carriage return
    // on an entry. Empty lines are dropped, so a line break at the end adds no blank choice.
    return TranslateText(section, QString::fromLatin1(control) + QStringLiteral(".Items.Text"),
                         defaults.join(QStringLiteral("\r\n")))
        .split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts);
}

// Replaces the entries without emitting currentIndexChanged. The step therefore doesn't hear of
// the new index, and a caller that needs the two to agree must store it itself, as showSetup and
// showAddition do.
void SetItems(QComboBox *box, const QStringList &items, int chosen)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    // Keeps the index within the list: with three entries, 5 becomes 2 and -1 becomes 0.
    box->setCurrentIndex(std::clamp(chosen, 0, static_cast<int>(items.size()) - 1));
}

// Keeps a reference to the step and, in its handlers, pointers to the step's fields, so the step
// must outlive the page.
class TerminalsPage : public TGuidePage
{
public:
    TerminalsPage(TFrmSBset &step, QWidget *parent) : TGuidePage(parent), m_step(step)
    {
        setObjectName(TerminalsSection);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        pgc1 = Named(new QTabWidget(this), "pgc1");
        pgc1->setStyleSheet(QStringLiteral("QTabBar::tab { width: 220px; }"));
        outer->addWidget(pgc1);
        // The three builders create the widgets that wire() connects, so they must run before it.
        // FormShow comes last because it fills widgets that have to exist already.
        buildSearchTab();
        buildSetupTab();
        buildAddTab();
        wire();
        FormShow();
    }

private:
    QLineEdit *edit(const char *name, int maxLength, QWidget *parent)
    {
        auto *e = NamedEdit(name, maxLength, parent);
        e->setMinimumWidth(160);
        return e;
    }

    void buildSearchTab()
    {
        auto *ts2 = Named(new QWidget(pgc1), "ts2");
        auto *layout = new QVBoxLayout(ts2);
        auto *pnl1 = Named(new QWidget(ts2), "pnl1");
        auto *buttons = new QHBoxLayout(pnl1);
        buttons->setContentsMargins(0, 0, 0, 0);
        B_Sel = NamedButton("B_Sel", "搜索", pnl1);
        B_Set = NamedButton("B_Set", "设置", pnl1);
        B_Add = NamedButton("B_Add", "增加", pnl1);
        for (QPushButton *b : {B_Sel, B_Set, B_Add}) {
            b->setMinimumWidth(90);
            buttons->addWidget(b);
        }
        buttons->addStretch(1);
        // Both stay disabled until the search emits buttonsChanged, when wire() takes their state
        // from the search.
        B_Set->setEnabled(false);
        B_Add->setEnabled(false);
        layout->addWidget(pnl1);
        ListView = Named(new QTreeWidget(ts2), "ListView");
        ListView->setColumnCount(ColumnCount);
        ListView->setRootIsDecorated(false);
        ListView->setUniformRowHeights(true);
        // selectedRow() reports just the first selected item, which suits a list that allows one
        // selection.
        ListView->setSelectionMode(QAbstractItemView::SingleSelection);
        ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
        ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
        ListView->setAllColumnsShowFocus(true);
        ListView->header()->setSectionResizeMode(QHeaderView::Interactive);
        ListView->setColumnWidth(0, 40);
        layout->addWidget(ListView, 1);
        pgc1->addTab(ts2, QString::fromUtf8("搜索设备"));
    }

    void buildSetupTab()
    {
        auto *ts3 = Named(new QWidget(pgc1), "ts3");
        auto *layout = new QGridLayout(ts3);
        lbl10 = NamedLabel("lbl10", "在搜索设备中选择您要设置的设备", ts3);
        lbl10->setStyleSheet(QStringLiteral("color: red;"));
        layout->addWidget(lbl10, 0, 0, 1, 2);

        auto *GB01 = Named(new QGroupBox(QString::fromUtf8("验证信息"), ts3), "GB01");
        auto *login = new QFormLayout(GB01);
        Edit1 = edit("Edit1", 12, GB01);
        Edit2 = edit("Edit2", 12, GB01);
        Edit2->setEchoMode(QLineEdit::Password);
        login->addRow(NamedLabel("lbl1", "用户名", GB01), Edit1);
        login->addRow(NamedLabel("lbl2", "密  码", GB01), Edit2);
        layout->addWidget(GB01, 1, 0, Qt::AlignTop);

        auto *GB02 = Named(new QGroupBox(QString::fromUtf8("设置信息"), ts3), "GB02");
        auto *settings = new QGridLayout(GB02);
        Edit3 = edit("Edit3", 10, GB02);
        Edit4 = edit("Edit4", 15, GB02);
        Edit5 = edit("Edit5", 15, GB02);
        Edit6 = edit("Edit6", 15, GB02);
        Edit7 = edit("Edit7", 15, GB02);
        Edit8 = edit("Edit8", 5, GB02);
        CB01 = Named(new QComboBox(GB02), "CB01");
        edt1 = edit("edt1", 15, GB02);
        edt2 = edit("edt2", 100, GB02);
        // The order of the entries decides the place in the grid: they fill it from left to right,
        // two to a line.
        const struct
        {
            const char *name, *text;
            QWidget *control;
        } rows[] = {{"lbl3", "机器号", Edit3}, {"lbl4", "IP", Edit4},        {"lbl5", "Mask", Edit5},
                    {"lbl6", "Gate", Edit6},   {"lbl7", "Server IP", Edit7}, {"lbl8", "Port", Edit8},
                    {"lbl9", "Mode", CB01},    {"lbl11", "DNS", edt1},       {"lbl12", "Server Url", edt2}};
        int row = 0;
        for (const auto &r : rows) {
            // Two columns of editors, the server URL across both.
            const int column = r.control == edt2 ? 0 : (row % 2) * 2;
            const int line = r.control == edt2 ? 5 : row / 2;
            settings->addWidget(NamedLabel(r.name, r.text, GB02), line, column);
            settings->addWidget(r.control, line, column + 1, 1, r.control == edt2 ? 3 : 1);
            ++row;
        }
        layout->addWidget(GB02, 1, 1);
        btn1 = NamedButton("btn1", "设置", ts3);
        btn1->setMinimumWidth(90);
        layout->addWidget(btn1, 2, 1, Qt::AlignRight);
        layout->setRowStretch(3, 1);
        pgc1->addTab(ts3, QString::fromUtf8("设置设备"));
    }

    void buildAddTab()
    {
        auto *ts1 = Named(new QWidget(pgc1), "ts1");
        auto *layout = new QGridLayout(ts1);
        auto *grp1 = Named(new QGroupBox(QString::fromUtf8("终端信息"), ts1), "grp1");
        auto *info = new QFormLayout(grp1);
        E_ID = edit("E_ID", 10, grp1);
        E_SID = edit("E_SID", 10, grp1);
        E_Name = edit("E_Name", 20, grp1);
        // A drop-down tree: the button shows the chosen group's name, and its menu holds the tree
        // as its one entry.
        groupPicker = new QToolButton(grp1);
        groupPicker->setPopupMode(QToolButton::InstantPopup);
        groupPicker->setMinimumWidth(160);
        auto *menu = new QMenu(groupPicker);
        E_group = Named(new QTreeWidget(menu), "E_group");
        E_group->setProperty("treeEditor", true);
        E_group->setHeaderHidden(true);
        E_group->setMinimumSize(240, 220);
        auto *action = new QWidgetAction(menu);
        // The action takes ownership of the tree and shows it inside the menu.
        action->setDefaultWidget(E_group);
        menu->addAction(action);
        groupPicker->setMenu(menu);
        connect(menu, &QMenu::aboutToShow, this, [this] { ExpandTreeEdit(E_group); });
        // Runs for a choice made by code as well as by the user, so the setCurrentItem calls in
        // FormShow and showAddition also reach the step this way. The group id comes from
        // NodeImage, and -1 stands for no current item.
        connect(E_group, &QTreeWidget::currentItemChanged, this, [this, menu](QTreeWidgetItem *item) {
            groupPicker->setText(item ? item->text(0) : QString());
            m_step.terminal.groupId = item ? NodeImage(item) : -1;
            menu->hide();
        });
        E_ZT = Named(new QComboBox(grp1), "E_ZT");
        E_BS = Named(new QComboBox(grp1), "E_BS");
        info->addRow(NamedLabel("lbl13", "编号", grp1), E_ID);
        info->addRow(NamedLabel("lbl14", "机器号", grp1), E_SID);
        info->addRow(NamedLabel("lbl15", "机器名称", grp1), E_Name);
        info->addRow(NamedLabel("lbl16", "设备组", grp1), groupPicker);
        info->addRow(NamedLabel("lbl17", "考勤状态", grp1), E_ZT);
        info->addRow(NamedLabel("lbl18", "设备标识", grp1), E_BS);
        layout->addWidget(grp1, 0, 0, 3, 1, Qt::AlignTop);

        auto *grp3 = Named(new QGroupBox(QString::fromUtf8("通讯方式"), ts1), "grp3");
        auto *link = new QGridLayout(grp3);
        RB2 = NamedRadio("RB2", "网络（服务器）", grp3);
        RB5 = NamedRadio("RB5", "网络（客户端）", grp3);
        E_IP = edit("E_IP", 15, grp3);
        // Set before wire() connects toggled, so this first choice is not written to serverMode.
        RB2->setChecked(true);
        link->addWidget(RB2, 0, 0);
        link->addWidget(E_IP, 0, 1);
        link->addWidget(RB5, 1, 0);
        layout->addWidget(grp3, 0, 1);

        auto *grp4 = Named(new QGroupBox(QString::fromUtf8("设备类型"), ts1), "grp4");
        auto *type = new QHBoxLayout(grp4);
        E_Type = Named(new QComboBox(grp4), "E_Type");
        type->addWidget(E_Type, 1);
        layout->addWidget(grp4, 1, 1);
        btnS_OK = NamedButton("btnS_OK", "添加", ts1);
        btnS_OK->setMinimumWidth(90);
        layout->addWidget(btnS_OK, 2, 1, Qt::AlignRight | Qt::AlignTop);
        layout->setRowStretch(3, 1);
        pgc1->addTab(ts1, QString::fromUtf8("增加设备"));
    }

    // Connects the search to the list, the buttons to the step, and the editors to the step's
    // fields. It reads the widget pointers, so all three tabs must be built first.
    void wire()
    {
        TUdpTerminalSearch &search = m_step.search();
        connect(&search, &TUdpTerminalSearch::rowsCleared, ListView, &QTreeWidget::clear);
        // Appends an item whose first column is its number, counted from 1: the third item shows 3
        // but has index 2. That index is passed to the step and the search as the row, so the list
        // must keep the order in which rows were added; sorting it would make a click act on
        // another terminal.
        connect(&search, &TUdpTerminalSearch::rowAdded, this, [this](int row) {
            ListView->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::number(ListView->topLevelItemCount() + 1)}
                                                          + UdpSearchRowTexts(m_step.search().rows().at(row))));
        });
        connect(&search, &TUdpTerminalSearch::buttonsChanged, this, [this] {
            B_Set->setEnabled(m_step.search().buttons().setup);
            B_Add->setEnabled(m_step.search().buttons().add);
        });
        connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] {
            // No selection gives -1, which is passed on as an empty list instead of a row.
            const int row = selectedRow();
            m_step.search().ListViewClick(row < 0 ? QList<int>() : QList<int>{row});
        });
        connect(B_Sel, &QPushButton::clicked, this, [this] { m_step.B_SelClick(); });
        connect(B_Set, &QPushButton::clicked, this, [this] {
            // A refusal by the step leaves the tab and the editors as they were.
            if (!m_step.B_SetClick(selectedRow()))
                return;
            showSetup();
            // The hint to choose a device first has served its purpose; nothing in this class
            // shows it again.
            lbl10->hide();
            pgc1->setCurrentIndex(SetupTab);
        });
        // The row is read at the moment of the click, so what counts is the selection in the
        // search list now, not the one B_Set was pressed with.
        connect(btn1, &QPushButton::clicked, this, [this] {
            if (m_step.btn1Click(selectedRow()))
                pgc1->setCurrentIndex(SetupTab);
        });
        connect(B_Add, &QPushButton::clicked, this, [this] {
            if (!m_step.B_AddClick(selectedRow()))
                return;
            showAddition();
            pgc1->setCurrentIndex(AddTab);
        });
        connect(btnS_OK, &QPushButton::clicked, this, [this] {
            const TWizardAddOutcome outcome = m_step.btnS_OKClick();
            // After Added or Failed the focus stays where it is; any other outcome sends the user
            // back to the number field.
            if (outcome != TWizardAddOutcome::Added && outcome != TWizardAddOutcome::Failed)
                E_ID->setFocus();
        });

        // The handlers keep the addresses of these fields. The step may assign a whole new value
        // to setup, since that leaves the addresses unchanged, but the record itself must stay
        // where it is.
        TUdpSetupFields &s = m_step.setup;
        const std::pair<QLineEdit *, QString *> setupEditors[] = {
            {Edit1, &s.Edit1}, {Edit2, &s.Edit2}, {Edit3, &s.Edit3}, {Edit4, &s.Edit4}, {Edit5, &s.Edit5},
            {Edit6, &s.Edit6}, {Edit7, &s.Edit7}, {Edit8, &s.Edit8}, {edt1, &s.edt1},   {edt2, &s.edt2}};
        // textChanged fires for setText as well as for typing, so values put in by showSetup are
        // written back to the step too.
        for (const auto &[editor, field] : setupEditors)
            connect(editor, &QLineEdit::textChanged, this, [field](const QString &text) { *field = text; });
        connect(CB01, &QComboBox::currentIndexChanged, this, [this](int index) { m_step.setup.CB01 = index; });

        TWizardTerminal &t = m_step.terminal;
        const std::pair<QLineEdit *, QString *> addEditors[] = {
            {E_ID, &t.E_ID}, {E_SID, &t.E_SID}, {E_Name, &t.E_Name}, {E_IP, &t.E_IP}};
        for (const auto &[editor, field] : addEditors)
            connect(editor, &QLineEdit::textChanged, this, [field](const QString &text) { *field = text; });
        connect(E_ZT, &QComboBox::currentIndexChanged, this, [this](int index) { m_step.terminal.E_ZT = index; });
        connect(E_BS, &QComboBox::currentIndexChanged, this, [this](int index) { m_step.terminal.E_BS = index; });
        connect(E_Type, &QComboBox::currentIndexChanged, this, [this](int index) { m_step.terminal.E_Type = index; });
        // One connection covers both radio buttons: they share a parent and exclude each other, so
        // checking RB5 unchecks RB2 and delivers false here.
        connect(RB2, &QRadioButton::toggled, this, [this](bool on) { m_step.terminal.serverMode = on; });
    }

    // The page's first show: texts, the lists at their first entries, the device groups.
    void FormShow()
    {
        TranslateControls(this, TerminalsSection);
        QStringList captions;
        for (int c = 0; c < ColumnCount; ++c) {
            const QString builtIn = QString::fromUtf8(Columns[c]);
            // Column 3, for example, is looked up as "ListView.Columns[3].Caption", with 序列号 as
            // the fallback.
            captions << (c < TranslatedColumns
                             ? TranslateText(TerminalsSection, QStringLiteral("ListView.Columns[%1].Caption").arg(c), builtIn)
                             : builtIn);
        }
        ListView->setHeaderLabels(captions);
        // These four fills are silent, so showing the entries changes nothing in the step.
        SetItems(CB01, TranslatedItems(TerminalsSection, "CB01", Lines("服务器\n客户端")), 0);
        SetItems(E_Type, TranslatedItems(TerminalsSection, "E_Type", Lines("指纹和卡 识别\n面部 识别")), 0);
        SetItems(E_ZT, TranslatedItems(TerminalsSection, "E_ZT", Lines("实际状态\n上班\n下班")), 0);
        SetItems(E_BS, TranslatedItems(TerminalsSection, "E_BS", Lines("考勤\n门禁\n考勤和门禁")), 0);
        // The filler selects each root as it adds it: the last root group is the one chosen.
        FillDeviceGroupTree(E_group);
        if (E_group->topLevelItemCount() > 0)
            E_group->setCurrentItem(E_group->topLevelItem(E_group->topLevelItemCount() - 1));
        ExpandTreeEdit(E_group);
        pgc1->setCurrentIndex(SearchTab);
    }

    // The selected item's position among the top-level items, counted from 0, or -1 when nothing
    // is selected.
    int selectedRow() const
    {
        const QList<QTreeWidgetItem *> items = ListView->selectedItems();
        return items.isEmpty() ? -1 : ListView->indexOfTopLevelItem(items.first());
    }

    // Shows the step's setup record after B_SetClick has accepted a row. Edit1 and Edit2, the user
    // name and password, are left out, so what the user typed there stays.
    void showSetup()
    {
        // A copy, because each setText below triggers a handler that writes into m_step.setup
        // while the values are still being read.
        const TUdpSetupFields s = m_step.setup;
        SetItems(CB01, s.CB01Items, s.CB01);
        // SetItems is silent and may have moved the index into range, so the index in effect is
        // stored by hand. A CB01 of 7 with two entries becomes 1 here.
        m_step.setup.CB01 = CB01->currentIndex();
        const std::pair<QLineEdit *, QString> texts[] = {{Edit3, s.Edit3}, {Edit4, s.Edit4}, {Edit5, s.Edit5}, {Edit6, s.Edit6},
                                                         {Edit7, s.Edit7}, {Edit8, s.Edit8}, {edt1, s.edt1},   {edt2, s.edt2}};
        for (const auto &[editor, text] : texts)
            editor->setText(text);
        // One flag governs both the DNS and the server URL editor.
        edt1->setEnabled(s.dnsEnabled);
        edt2->setEnabled(s.dnsEnabled);
    }

    // Shows the step's terminal record after B_AddClick has accepted a row, and puts the group and
    // the three lists at their first entries.
    void showAddition()
    {
        const TWizardTerminal t = m_step.terminal;
        E_ID->setText(t.E_ID);
        E_SID->setText(t.E_SID);
        E_Name->setText(t.E_Name);
        E_IP->setText(t.E_IP);
        // Chooses the first root group, whereas the page's first show ends on the last one. If
        // this changes the current item, the tree's handler stores the new group id.
        if (E_group->topLevelItemCount() > 0)
            E_group->setCurrentItem(E_group->topLevelItem(0));
        // The entries now come from the FrmNew section, with those already in the box as the
        // fallback. itemsOf copies them before SetItems clears the box.
        SetItems(E_ZT, TranslatedItems(QStringLiteral("FrmNew"), "E_ZT", itemsOf(E_ZT)), 0);
        SetItems(E_BS, TranslatedItems(QStringLiteral("FrmNew"), "E_BS", itemsOf(E_BS)), 0);
        SetItems(E_Type, TranslatedItems(QStringLiteral("FrmNew"), "E_Type", itemsOf(E_Type)), 0);
        // The fills above emit no signal, so the step is set to the same first entries here;
        // otherwise it would keep its earlier indexes.
        m_step.terminal.E_ZT = m_step.terminal.E_BS = m_step.terminal.E_Type = 0;
    }

    static QStringList itemsOf(const QComboBox *box)
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }

    // Not owned by the page.
    TFrmSBset &m_step;
    QTabWidget *pgc1;
    QPushButton *B_Sel, *B_Set, *B_Add, *btn1, *btnS_OK;
    QTreeWidget *ListView, *E_group;
    QLabel *lbl10;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit6, *Edit7, *Edit8, *edt1, *edt2;
    QComboBox *CB01, *E_ZT, *E_BS, *E_Type;
    QLineEdit *E_ID, *E_SID, *E_Name, *E_IP;
    QToolButton *groupPicker;
    QRadioButton *RB2, *RB5;
};

} // namespace

// The page class is local to this source file, so other code creates it through here and sees it
// as a TGuidePage. The parent widget, if given, deletes it.
TGuidePage *CreateTerminalsPage(TFrmSBset &step, QWidget *parent)
{
    return new TerminalsPage(step, parent);
}
