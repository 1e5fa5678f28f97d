/*
 * Builds the device tab and turns its clicks into calls on two workers: the device tab logic,
 * which loads, ticks and operates terminals, and the real-time monitor. The workers answer through
 * callbacks that set the enabled state of ribbon and menu items and switch the front stack between
 * the device list and the live grid. Selecting a group reloads the terminal list, which the grid
 * model shows from the shared in-memory table. While the monitor runs, a single-shot timer polls
 * it and is armed again after each poll that should be followed by another. The callbacks point
 * into this page, so they are cleared before it is torn down.
 */
#include "management/ui/devicepage.h"

#include "core/db/datamodule.h"
#include "core/db/gridmodel.h"
#include "core/language.h"
#include "core/login/operatorlogin.h"
#include "core/operatorinterface.h"
#include "core/ribbonmodel.h"
#include "core/settings.h"
#include "core/tabids.h"
#include "core/ui/formtranslation.h"
#include "core/ui/gridview.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "core/ui/webview.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/terminalrow.h"
#include "management/personnel/employeelist.h"
#include "management/udisk/ui/udiskbar.h"
#include "management/udp/ui/udpsearchpanel.h"
#include "management/ui/devicedialogs.h"
#include "management/ui/terminaldialogs.h"

#include <QAction>
#include <QCursor>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcDevicePage, "stlx.devicepage")

namespace {

// Captions by column position in the live grid, so their order must follow the fields of the
// monitor's table. The caption at 11 and 12 is the same on purpose of the pair: 11 is the numeric
// code, which is hidden, and 12 its text.
const char *const LiveColumns[] = {"人员编号",   "考勤号",   "姓名",        "日期/时间", "状态说明", "机器号",
                                   "机器序列号", "机器名称", "部门",        "职务",      "工作码",   "验证方式",
                                   "验证方式",   "是否开门", "Temperature", "Mask",      "Explain"};

QString FrmMainText(const QString &key, const QString &defaultText)
{
    return TranslateText(QStringLiteral("FrmMain"), key, defaultText);
}

} // namespace

TDevicePage::TDevicePage(const TPageContext &context, QWidget *parent) : TTabPage(context, parent)
{
    setObjectName(QStringLiteral("DevicePage"));
    OperatorInterface &op = *context.op;
    m_tab = std::make_unique<TDeviceTab>(op, context.dashboard);
    m_monitor = std::make_unique<TRealTimeMonitor>(op);
    // Keeps the latest states and passes them on to ribbon and menu. The model is created later,
    // in BuildDevicePanel, so a call that comes before that has no grid to refresh.
    m_tab->buttonsChanged = [this](const QHash<QString, bool> &states) {
        m_buttons = states;
        for (auto it = states.begin(); it != states.end(); ++it)
            SetItemEnabled(it.key(), it.value());
        if (m_model)
            m_model->refresh();
    };
    m_tab->setItemEnabled = [this](const QString &item, bool enabled) { SetItemEnabled(item, enabled); };
    m_tab->terminalMenu = [this] { ShowDevicePopupMenu(QCursor::pos()); };
    m_monitor->stateChanged = [this](bool running) { MonitorStateChanged(running); };
    InstallTerminalDialogs(*m_tab, op, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Front = new QStackedWidget(this);
    Front->setObjectName(QStringLiteral("DeviceFront"));
    layout->addWidget(Front);
    // The panels are built after the two workers because the monitor panel binds its model to the
    // monitor's rows. Panel15 has to be in the stack before it can be made the current page.
    BuildDevicePanel();
    BuildMonitorPanel();
    BuildSearchAndDiskTools();
    BuildMenus();
    Front->setCurrentWidget(Panel15);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // Single-shot: the next poll is armed only after the current one has finished, so a slow poll
    // delays the following one and does not queue up ticks behind it.
    Timer2->setSingleShot(true);
    connect(Timer2, &QTimer::timeout, this, &TDevicePage::Timer2Timer);
}

TDevicePage::~TDevicePage()
{
    // The callbacks capture this page and reach its widgets and models. Clearing them first means
    // that neither worker can call into a half-destroyed page while the members go down.
    m_tab->buttonsChanged = nullptr;
    m_tab->setItemEnabled = nullptr;
    m_tab->terminalMenu = nullptr;
    m_monitor->stateChanged = nullptr;
}

void TDevicePage::BuildDevicePanel()
{
    Panel15 = new QWidget;
    Panel15->setObjectName(QStringLiteral("Panel15"));
    auto *outer = new QVBoxLayout(Panel15);
    outer->setContentsMargins(0, 0, 0, 0);
    // The permanent home of Panel12. The terminal selection dialog borrows that panel and docks it
    // back here, so pnl3 itself must stay in the layout even while it is empty.
    pnl3 = new QWidget(Panel15);
    pnl3->setObjectName(QStringLiteral("pnl3"));
    outer->addWidget(pnl3);

    Panel12 = new QWidget;
    Panel12->setObjectName(QStringLiteral("Panel12"));
    auto *panel = new QHBoxLayout(Panel12);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(4);

    auto *groups = new QWidget(Panel12);
    groups->setObjectName(QStringLiteral("pnlGroups"));
    groups->setFixedWidth(240);
    auto *groupLayout = new QVBoxLayout(groups);
    groupLayout->setContentsMargins(2, 2, 2, 2);
    auto *nameRow = new QHBoxLayout;
    L_groupname = new QLabel(FrmMainText(QStringLiteral("L_groupname.Caption"), QString::fromUtf8("设备组名称：")), groups);
    L_groupname->setObjectName(QStringLiteral("L_groupname"));
    E_groupname = new QLineEdit(groups);
    E_groupname->setObjectName(QStringLiteral("E_groupname"));
    E_groupname->setMaxLength(160);
    nameRow->addWidget(L_groupname);
    nameRow->addWidget(E_groupname);
    groupLayout->addLayout(nameRow);
    auto *buttonRow = new QHBoxLayout;
    // Creates one group button, stores it in the given member and connects its click. The object
    // name doubles as the translation key: S_newgroup looks up "S_newgroup.Caption", with the
    // caption given here as the default.
    const auto button = [&](QPushButton *&b, const char *name, const char *caption, void (TDevicePage::*click)()) {
        b = new QPushButton(FrmMainText(QString::fromLatin1(name) + QStringLiteral(".Caption"), QString::fromUtf8(caption)),
                            groups);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, click);
        buttonRow->addWidget(b);
    };
    button(S_newgroup, "S_newgroup", "增加", &TDevicePage::S_newgroupClick);
    button(S_modgroup, "S_modgroup", "修改", &TDevicePage::S_modgroupClick);
    button(S_delgroup, "S_delgroup", "删除", &TDevicePage::S_delgroupClick);
    // Nothing is selected yet, so there is nothing to delete. cxTreeView2Click decides the state
    // again for the node it finds.
    S_delgroup->setEnabled(false);
    groupLayout->addLayout(buttonRow);
    cxTreeView2 = new QTreeWidget(groups);
    cxTreeView2->setObjectName(QStringLiteral("cxTreeView2"));
    cxTreeView2->setHeaderHidden(true);
    cxTreeView2->setContextMenuPolicy(Qt::CustomContextMenu);
    // Any mouse button selects the node under it (the view does so on press), so a right click
    // selects before the menu opens.
    connect(cxTreeView2, &QTreeWidget::itemClicked, this, [this] { cxTreeView2Click(); });
    connect(cxTreeView2, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // The group dialog works on the current node, so the node under the pointer is made
        // current before the menu opens. Over empty space the earlier selection stays and the menu
        // refers to that.
        if (QTreeWidgetItem *node = cxTreeView2->itemAt(at))
            cxTreeView2->setCurrentItem(node);
        dxPopupMenu5->popup(cxTreeView2->viewport()->mapToGlobal(at));
    });
    groupLayout->addWidget(cxTreeView2);
    panel->addWidget(groups);

    m_model = std::make_unique<TGridModel>(&DM->MemDeviceCard);
    // Rows are identified by terminal number. GridClicked and GridMenu get this number from keyOf
    // and pass it on, so they do not depend on a terminal's position in the table.
    m_model->setKeyField(QStringLiteral("clientnumber"));
    m_model->addColumn({QStringLiteral("DeviceGridChecked"), QStringLiteral(" "), QStringLiteral("checked")}).width = 30;
    m_model->addColumn({QStringLiteral("DeviceGridNumber"), QString::fromUtf8("终端编号"), QStringLiteral("clientnumber")});
    m_model->addColumn({QStringLiteral("DeviceGridName"), QString::fromUtf8("终端名称"), QStringLiteral("clientname")}).width =
        160;
    m_model->addColumn({QStringLiteral("DeviceGridMachine"), QString::fromUtf8("机器号"), QStringLiteral("clientid")});
    TGridColumn &link =
        m_model->addColumn({QStringLiteral("DeviceGridLink"), QString::fromUtf8("通讯方式"), QStringLiteral("linkmode")});
    link.width = 120;
    // Shows the link mode as translated text. Mode 2, for example, asks for "LinkMode2" with
    // "RS485" as the default; a value outside 0 to 4, such as 7, has no text and appears as the
    // bare number.
    link.text = [](const TGridRow &row) {
        static const char *const modes[] = {"USB(有驱)", "网络（服务器）", "RS485", "USB(无驱)", "网络（客户端）"};
        const int mode = row.value(QStringLiteral("linkmode")).toInt();
        if (mode < 0 || mode >= 5)
            return QString::number(mode);
        return TranslateText(QStringLiteral("Resource"), QStringLiteral("LinkMode%1").arg(mode), QString::fromUtf8(modes[mode]));
    };
    TGridColumn &address =
        m_model->addColumn({QStringLiteral("DeviceGridAddress"), QString::fromUtf8("IP地址/串口"), QStringLiteral("ipaddress")});
    address.width = 120;
    // The shown address is worked out from three fields, not just the stored one, because the link
    // mode and machine number have a say in it. It can change while the row stays the same, which
    // is why pageShown also repaints on connection changes.
    address.text = [](const TGridRow &row) {
        return ShownTerminalAddress(row.value(QStringLiteral("linkmode")).toInt(), row.text(QStringLiteral("ipaddress")),
                                    row.value(QStringLiteral("clientid")).toLongLong());
    };
    m_model->translateCaptions(QStringLiteral("FrmMain"));
    DeviceGrid = new TGridView(Panel12);
    DeviceGrid->setObjectName(QStringLiteral("DeviceGrid"));
    DeviceGrid->setGridModel(m_model.get());
    DeviceGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DeviceGrid, &QAbstractItemView::clicked, this, &TDevicePage::GridClicked);
    connect(DeviceGrid, &QWidget::customContextMenuRequested, this, &TDevicePage::GridMenu);
    panel->addWidget(DeviceGrid, 1);

    // Panel12 was created without a parent; this gives it its owner and place, by the same route
    // on which it later returns from the selection dialog.
    DockInto(Panel12, pnl3);
    // The dashboard's device page (the terminal cards) below the list, in the browser the main window
    // hands to the dashboard.
    auto *browser = new TWebView(Panel15);
    browser->setObjectName(QStringLiteral("WebBrowser3"));
    outer->addWidget(browser, 1);
    Front->addWidget(Panel15);
}

void TDevicePage::BuildMonitorPanel()
{
    Panel6 = new QWidget;
    Panel6->setObjectName(QStringLiteral("Panel6"));
    auto *layout = new QHBoxLayout(Panel6);
    Panel4 = new QWidget(Panel6);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedWidth(220);
    auto *detail = new QVBoxLayout(Panel4);
    // Adds a label with a read-only field below it and stores the field in the given member.
    // cxGrid1CellClick fills these fields from the clicked live row.
    const auto row = [&](const char *label, const char *caption, QLineEdit *&edit, const char *name) {
        auto *l =
            new QLabel(FrmMainText(QString::fromLatin1(label) + QStringLiteral(".Caption"), QString::fromUtf8(caption)), Panel4);
        l->setObjectName(QString::fromLatin1(label));
        edit = new QLineEdit(Panel4);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        detail->addWidget(l);
        detail->addWidget(edit);
    };
    row("Label1", "编号：", R_Userid, "R_Userid");
    row("Label2", "姓名：", R_Name, "R_Name");
    row("Label3", "部门：", R_Dept, "R_Dept");
    ImageEn1 = new QLabel(Panel4);
    ImageEn1->setObjectName(QStringLiteral("ImageEn1"));
    ImageEn1->setFixedSize(200, 240);
    ImageEn1->setScaledContents(true);
    // Hidden until a clicked row brings a picture that can be decoded.
    ImageEn1->hide();
    detail->addWidget(ImageEn1);
    detail->addStretch();
    layout->addWidget(Panel4);

    // The live grid shows the monitor's rows as they are, oldest first; the verify code as a number
    // (column 11) stays hidden beside its text.
    TMemTable &rows = m_monitor->grid.rows;
    m_liveModel = std::make_unique<TGridModel>(&rows);
    m_liveModel->setKeyField(QLatin1String(TLiveGrid::KeyField));
    // Captions and fields are paired by position: column c takes LiveColumns[c] and the name of
    // field c. Adding a field to the live table needs a caption at the same index, or the loop
    // would read past the array.
    for (int c = 0; c < TLiveGrid::ColumnCount; ++c)
        m_liveModel
            ->addColumn(
                {QStringLiteral("cxGrid1DBTableView1Column%1").arg(c), QString::fromUtf8(LiveColumns[c]), rows.fieldDef(c).name})
            .width = 100;
    m_liveModel->setColumnVisible(11, false);
    m_liveModel->translateCaptions(QStringLiteral("FrmMain"));
    cxGrid1 = new TGridView(Panel6);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setGridModel(m_liveModel.get());
    connect(cxGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex &cell) { cxGrid1CellClick(cell.row()); });
    layout->addWidget(cxGrid1, 1);
    Front->addWidget(Panel6);
}

void TDevicePage::BuildMenus()
{
    dxPopupMenu1 = new QMenu(this);
    dxPopupMenu1->setObjectName(QStringLiteral("dxPopupMenu1"));
    // The menu's commands live here, not on the ribbon: each is connected to its own entry.
    const auto addCommand = [&](const char *item, const char *caption, std::function<void()> run) {
        const QString name = QString::fromLatin1(item);
        QAction *action = dxPopupMenu1->addAction(FrmMainText(name + QStringLiteral(".Caption"), QString::fromUtf8(caption)));
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, std::move(run));
        m_menuActions.insert(name, action);
    };
    // The terminal menu: the two tick commands, then the single-terminal commands of
    // TerminalCommands() that have a menu entry, in the table's order.
    addCommand("S_All", "全选", [this] { m_tab->TickAll(); });
    addCommand("S_Other", "反选", [this] { m_tab->InvertTicks(); });
    dxPopupMenu1->addSeparator();
    // Commands without a menu caption are left out here and get a ribbon handler in ribbonHandlers
    // instead. The two loops test the same field in opposite ways, so a command is connected in
    // one place.
    for (const TTerminalCommand &command : TerminalCommands())
        if (command.menuCaption)
            addCommand(command.item, command.menuCaption,
                       [this, item = QString::fromLatin1(command.item)] { m_tab->RunTerminalCommand(item); });
    // Every opening offers the terminal commands again (a command may have disabled one).
    connect(dxPopupMenu1, &QMenu::aboutToShow, this, [this] {
        // The table is read when the menu opens, not when this is connected, so entries filed
        // later are covered too, including those of the group menu below.
        for (QAction *action : std::as_const(m_menuActions))
            action->setEnabled(true);
    });

    dxPopupMenu5 = new QMenu(this);
    dxPopupMenu5->setObjectName(QStringLiteral("dxPopupMenu5"));
    const struct
    {
        const char *name, *caption;
        int flag;
    } groupItems[] = {{"S_Addgroup", "Add", TFrmDGroup::AddGroup},
                      {"S_Modifygroup", "Modify", TFrmDGroup::RenameGroup},
                      {"S_deletegroup", "Delete", TFrmDGroup::DeleteGroup},
                      {"S_searchgroup", "Search", TFrmDGroup::FindGroup}};
    for (const auto &item : groupItems) {
        const QString name = QString::fromLatin1(item.name);
        QAction *action =
            dxPopupMenu5->addAction(FrmMainText(name + QStringLiteral(".Caption"), QString::fromLatin1(item.caption)));
        action->setObjectName(name);
        // Copied out of the loop because the click comes long after groupItems has gone out of
        // scope; the lambda must not refer to the array.
        const int flag = item.flag;
        connect(action, &QAction::triggered, this, [this, flag] { OpenGroupDialog(flag); });
        m_menuActions.insert(name, action);
    }
    connect(dxPopupMenu5, &QMenu::aboutToShow, this, [this] {
        // Decides what the group menu offers just before it appears, from the current node and the
        // entries' present state. The root and a group with subgroups count alike, since neither
        // may be deleted. The search entry is not touched.
        const GroupCommands current{m_menuActions.value(QStringLiteral("S_Addgroup"))->isEnabled(),
                                    m_menuActions.value(QStringLiteral("S_Modifygroup"))->isEnabled(),
                                    m_menuActions.value(QStringLiteral("S_deletegroup"))->isEnabled()};
        QTreeWidgetItem *node = cxTreeView2->currentItem();
        const bool rootOrParent = node && (node == cxTreeView2->topLevelItem(0) || node->childCount() > 0);
        const GroupCommands offered = GroupCommandsFor(node != nullptr, rootOrParent, current);
        m_menuActions.value(QStringLiteral("S_Addgroup"))->setEnabled(offered.add);
        m_menuActions.value(QStringLiteral("S_Modifygroup"))->setEnabled(offered.modify);
        m_menuActions.value(QStringLiteral("S_deletegroup"))->setEnabled(offered.remove);
    });
}

// Maps ribbon item names to what they run. The lambdas capture this page and reach its workers, so
// they may be called only while the page lives.
QHash<QString, std::function<void()>> TDevicePage::ribbonHandlers()
{
    QHash<QString, std::function<void()>> handlers;
    handlers.insert(QStringLiteral("S_AddC"), [this] { m_tab->AddTerminal(); });
    handlers.insert(QStringLiteral("S_ModifyC"), [this] { m_tab->ModifyTerminal(); });
    handlers.insert(QStringLiteral("S_DelC"), [this] {
        m_tab->DeleteTickedTerminals();
        // The deletion changes the table below the model, so the grid is refreshed at once and
        // does not go on showing rows that are gone.
        m_model->refresh();
    });
    for (auto it = BatchCommands().begin(); it != BatchCommands().end(); ++it) {
        const QString item = it.key();
        // The dates and employee number are read from the ribbon at the moment of the click,
        // before the command starts, so a download uses what the operator sees there and not an
        // earlier filter.
        handlers.insert(item, [this, item] {
            ReadRecordFilter();
            m_tab->RunBatchCommand(item);
        });
    }
    // Runs without reading the record filter. QHash::insert replaces an existing entry, so this
    // handler would also win over one the loop above had set for the same name.
    handlers.insert(QStringLiteral("S_SetRing"), [this] { m_tab->RunBatchCommand(QStringLiteral("S_SetRing")); });
    // The terminal commands of the menu are connected to the menu (BuildMenus).
    for (const TTerminalCommand &command : TerminalCommands()) {
        if (command.menuCaption)
            continue;
        const QString item = QString::fromLatin1(command.item);
        handlers.insert(item, [this, item] { m_tab->RunTerminalCommand(item); });
    }
    handlers.insert(QStringLiteral("S_Start"), [this] { S_StartClick(); });
    handlers.insert(QStringLiteral("S_End"), [this] { S_EndClick(); });
    AddSearchAndDiskHandlers(handlers);
    return handlers;
}

QWidget *TDevicePage::RibbonItem(const QString &name) const
{
    return frame().ribbonItem(name);
}

// An item may sit on the ribbon, in a menu, in both or in neither. Each place is looked up
// separately and a missing one is passed over, so callers need not know where a name lives.
void TDevicePage::SetItemEnabled(const QString &name, bool enabled)
{
    if (QWidget *item = RibbonItem(name))
        item->setEnabled(enabled);
    if (QAction *action = m_menuActions.value(name))
        action->setEnabled(enabled);
}

void TDevicePage::pageShown()
{
    // Timer2Timer hands this flag to the monitor when it asks whether to go on polling.
    m_shown = true;
    // A terminal that dials in shows where it connects from: the list follows the library's
    // connections, which come and go without a change to the terminal rows.
    if (!m_connections)
        m_connections = DM->MemDeviceList.observe([this] {
            QMetaObject::invokeMethod(
                this, [this] { DeviceGrid->viewport()->update(); }, Qt::QueuedConnection);
        });
    // Fills the tree on the first visit after login. Later visits keep it with its selection;
    // rightsChanged is what rebuilds it when the operator's rights change.
    if (LoginUser.LoggedIn && cxTreeView2->topLevelItemCount() == 0)
        FillDeviceGroupTree(cxTreeView2);
    // Acts as if the current group had been clicked, so each visit reloads the terminal list, and
    // a freshly filled tree gets its root selected.
    cxTreeView2Click();
    // Coming to the tab shows the device list and looks for USB disks again.
    if (Front->currentWidget() == pnl5)
        ShowDevicePanel();
    UDiskBar().U_RefreshClick();
}

void TDevicePage::pageHidden()
{
    m_shown = false;
    // Leaving the tab stops the monitor; coming back does not start it again.
    if (m_monitor->running())
        S_EndClick();
}

void TDevicePage::rightsChanged()
{
    // Rebuilds the tree even if it already has nodes, since another operator may be allowed other
    // groups. Without a login nothing is loaded.
    if (LoginUser.LoggedIn)
        FillDeviceGroupTree(cxTreeView2);
}

void TDevicePage::retranslate()
{
    TranslateControls(this, QStringLiteral("FrmMain"));
    m_model->translateCaptions(QStringLiteral("FrmMain"));
    RetranslateSearchAndDiskTools();
    // The menu entries' keys are their item names, as in BuildMenus. The text now shown is passed
    // as the default for a key that has no translation.
    for (auto it = m_menuActions.begin(); it != m_menuActions.end(); ++it)
        it.value()->setText(FrmMainText(it.key() + QStringLiteral(".Caption"), it.value()->text()));
}

GroupCommands TDevicePage::CurrentGroupCommands() const
{
    return {S_newgroup->isEnabled(), S_modgroup->isEnabled(), S_delgroup->isEnabled()};
}

void TDevicePage::ApplyGroupCommands(GroupCommands commands)
{
    S_newgroup->setEnabled(commands.add);
    S_modgroup->setEnabled(commands.modify);
    S_delgroup->setEnabled(commands.remove);
}

// Brings the name box, the group buttons and the terminal list in line with the current node. It
// is called for clicks, on showing the tab and as the reload of the selection dialog, so it must
// work without a preceding click.
void TDevicePage::cxTreeView2Click()
{
    QTreeWidgetItem *node = cxTreeView2->currentItem();
    if (!node && cxTreeView2->topLevelItemCount() > 0) {
        node = cxTreeView2->topLevelItem(0);
        // Falls back to the root when nothing is selected. Setting the current item does not emit
        // itemClicked, so this does not call the method again.
        cxTreeView2->setCurrentItem(node);
    }
    if (!node) {
        // With an empty tree there is no group to work on: the default commands are applied and no
        // list is loaded.
        ApplyGroupCommands({});
        return;
    }
    E_groupname->setText(node->text(0));
    const bool root = node == cxTreeView2->topLevelItem(0);
    // The present button states go in as well, so the answer depends on what was offered before
    // and not on the node alone. The root is treated like a group with subgroups.
    ApplyGroupCommands(GroupCommandsFor(true, root || node->childCount() > 0, CurrentGroupCommands()));
    if (!LoginUser.LoggedIn)
        return;
    // The root stands for no restriction to a group, so it passes nullopt; any other node passes
    // its own group id. The model is refreshed afterwards because the load changes the table it
    // shows.
    m_tab->LoadTerminalList(root ? std::nullopt : std::optional<int>(NodeImage(node)));
    m_model->refresh();
}

// Adds the name in the box as a subgroup of the current node. An empty name or a missing node ends
// it silently; a name already in use is reported, and the tree is left as it was.
void TDevicePage::S_newgroupClick()
{
    QTreeWidgetItem *node = cxTreeView2->currentItem();
    const QString name = E_groupname->text();
    if (!node || name.isEmpty())
        return;
    int id = 0;
    const GroupChange change = AddDeviceGroup(name, NodeImage(node), &id);
    if (change == GroupChange::Duplicate) {
        context().op->Inform(MsgBoxCaption, TranslateText(QStringLiteral("FrmDGroup"), QStringLiteral("Info1"),
                                                          QStringLiteral("The group name has exists.")));
        return;
    }
    if (change != GroupChange::Done)
        return;
    AddTreeNode(cxTreeView2, node, name, id, NodeUnchecked);
    cxTreeView2->expandAll();
    // The current node has just gained a child, and a group with subgroups may not be deleted.
    S_delgroup->setEnabled(false);
}

void TDevicePage::S_modgroupClick()
{
    QTreeWidgetItem *node = cxTreeView2->currentItem();
    const QString name = E_groupname->text();
    // An unchanged name ends here, so a group is not checked for duplicates against itself.
    if (!node || name.isEmpty() || name == node->text(0))
        return;
    const GroupChange change = RenameDeviceGroup(NodeImage(node), node->text(0), name);
    if (change == GroupChange::Duplicate) {
        context().op->Inform(MsgBoxCaption, TranslateText(QStringLiteral("FrmDGroup"), QStringLiteral("Info1"),
                                                          QStringLiteral("The group name has exists.")));
        return;
    }
    // The node takes the new text only after the stored group was renamed, so a failure leaves the
    // old name showing.
    if (change == GroupChange::Done)
        node->setText(0, name);
}

void TDevicePage::S_delgroupClick()
{
    QTreeWidgetItem *node = cxTreeView2->currentItem();
    // The same rule the buttons follow, checked again here because the button state can lag behind
    // the tree. It also ensures that the node exists before its name goes into the question.
    if (!node || node == cxTreeView2->topLevelItem(0) || node->childCount() > 0)
        return;
    const QString question =
        FormatText(TranslateText(QStringLiteral("Resource"), QStringLiteral("msg277"), QString::fromUtf8("确定要删除 %s 吗？")),
                   {node->text(0)});
    if (!context().op->Confirm(SureBoxCaption, question))
        return;
    if (DeleteDeviceGroup(NodeImage(node)) != GroupChange::Done)
        return;
    delete node;
    // Read again after the deletion, because Qt moves the current item when its node goes. The new
    // one may be the root or have subgroups, in which case deleting must be switched off; the name
    // box then shows its name, or nothing if no node is left.
    QTreeWidgetItem *current = cxTreeView2->currentItem();
    if (!current || current == cxTreeView2->topLevelItem(0) || current->childCount() > 0)
        S_delgroup->setEnabled(false);
    E_groupname->setText(current ? current->text(0) : QString());
}

void TDevicePage::OpenGroupDialog(int opFlag)
{
    TFrmDGroup dialog(opFlag, cxTreeView2, *context().op, window());
    // Modal and on the stack: the dialog works on this page's tree directly, so the change is
    // already visible in it when exec() returns.
    dialog.exec();
}

// Lets the operator tick terminals in the borrowed device panel, then runs the operation for the
// given employees on them. The employees are collected before the dialog opens, and the tab
// decides when to call the selection.
bool TDevicePage::SelectTerminalsAndRun(int operation, const QStringList &employeeIds)
{
    TBatchValues values;
    values.employees = SelectedEmployeesOf(*context().dm, employeeIds);
    const auto select = [this] {
        TFrmSelectDevice dialog(
            Panel12, pnl3, [this] { cxTreeView2Click(); }, window());
        dialog.exec();
        return dialog.confirmed();
    };
    return m_tab->RunOnSelectedTerminals(operation, select, values);
}

void TDevicePage::ShowDevicePopupMenu(const QPoint &globalPosition)
{
    // Ticks or rows may have changed since the grid was last drawn; the refresh makes the list
    // agree with the table before a command is chosen.
    m_model->refresh();
    dxPopupMenu1->popup(globalPosition);
}

void TDevicePage::GridClicked(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const int number = m_model->keyOf(index.row()).toInt();
    if (m_model->column(index.column()).field == QLatin1String("checked")) {
        // The row's stored tick is read only if the terminal could be selected, since the field
        // belongs to the table's current record. The tick is then reversed: a row with checked
        // true gets SetTick(number, false).
        const bool checked =
            m_tab->SelectTerminal(number) && DM->MemDeviceCard.fieldByName(QStringLiteral("checked")).asBoolean();
        m_tab->SetTick(number, !checked);
    }
    // A click in any column, the tick column included, ends with the clicked terminal selected.
    m_tab->SelectTerminal(number);
}

void TDevicePage::GridMenu(const QPoint &position)
{
    const QModelIndex index = DeviceGrid->indexAt(position);
    if (!index.isValid())
        return;
    // The menu's commands carry only their item name, not a terminal, so the row under the pointer
    // has to be selected before the menu opens. Over empty space no menu appears.
    m_tab->SelectTerminal(m_model->keyOf(index.row()).toInt());
    dxPopupMenu1->popup(DeviceGrid->viewport()->mapToGlobal(position));
}

void TDevicePage::ReadRecordFilter()
{
    // Starts from the filter in force, so a ribbon field that is absent or of another type leaves
    // its part unchanged. With no E_Uid3 on the ribbon, for instance, the earlier employee number
    // stays.
    TRecordDownloadFilter filter = m_tab->recordDownloadFilter();
    if (auto *from = qobject_cast<QDateEdit *>(RibbonItem(QStringLiteral("E_From3"))))
        filter.from = from->date();
    if (auto *to = qobject_cast<QDateEdit *>(RibbonItem(QStringLiteral("E_To3"))))
        filter.to = to->date();
    if (auto *uid = qobject_cast<QLineEdit *>(RibbonItem(QStringLiteral("E_Uid3"))))
        filter.employeeId = uid->text();
    m_tab->setRecordDownloadFilter(filter);
}

void TDevicePage::S_StartClick()
{
    // The right is checked at the click, before the monitor is touched. A refused start leaves the
    // page and the buttons as they are.
    if (!DeviceCommandAllowed(QStringLiteral("S_Start"))) {
        context().op->Inform(MsgBoxCaption, TranslateText(QStringLiteral("Resource"), QStringLiteral("Information14"),
                                                          QString::fromUtf8("没有操作权限！")));
        return;
    }
    m_monitor->Start();
}

void TDevicePage::S_EndClick()
{
    m_monitor->Stop();
}

// Follows the monitor's own report, not the button clicks, so the page also changes when the
// monitor starts or stops for another reason. Start and stop are offered in turn, and the items of
// Bar18 are off while it runs.
void TDevicePage::MonitorStateChanged(bool running)
{
    SetItemEnabled(QStringLiteral("S_Start"), !running);
    SetItemEnabled(QStringLiteral("S_End"), running);
    for (const QString &item : TRibbonModel::Standard().barItems(QStringLiteral("dxBarManager1Bar18")))
        SetItemEnabled(item, !running);
    if (running) {
        Front->setCurrentWidget(Panel6);
        // The interval is at least one second: a setting of 0 gives 1000 ms, where a zero timer
        // would fire without pause; a setting of 5 gives 5000 ms.
        Timer2->start(std::max(1, BaseSet.RealTimeSecond) * 1000);
    } else {
        Timer2->stop();
        ShowDevicePanel();
    }
}

void TDevicePage::Timer2Timer()
{
    Timer2->stop();
    // The live grid is redrawn only when the poll reports something to show, so an idle monitor
    // does not keep scrolling the operator back to the end.
    if (m_monitor->Poll())
        ShowLiveRows();
    // Asked after the poll, which may itself have changed the monitor's state. If the answer is
    // no, the timer stays off until MonitorStateChanged starts it again.
    if (m_monitor->KeepPolling(m_shown))
        Timer2->start(std::max(1, BaseSet.RealTimeSecond) * 1000);
}

void TDevicePage::ShowLiveRows()
{
    // The newest row is the last: keep it in sight.
    m_liveModel->refresh();
    if (m_liveModel->rowCount() > 0)
        cxGrid1->scrollToBottom();
}

void TDevicePage::cxGrid1CellClick(int row)
{
    const auto text = [&](int column) { return m_liveModel->index(row, column).data().toString(); };
    // Passes columns 0 and 1, the employee number and the attendance number, to the monitor. It
    // leaves the result in its grid object, so the fields below must be read after this call.
    m_monitor->ShowEmployee(text(0), text(1));
    R_Userid->setText(m_monitor->grid.R_Userid);
    R_Name->setText(m_monitor->grid.R_Name);
    R_Dept->setText(m_monitor->grid.R_Dept);
    QPixmap picture;
    // The data is decoded only if the monitor marks a picture as present, and it must be a
    // readable JPEG. Otherwise the label is hidden, so the picture of the previously clicked
    // employee does not stay beside the new name.
    if (m_monitor->grid.pictureVisible && picture.loadFromData(m_monitor->grid.picture, "JPG")) {
        ImageEn1->setPixmap(picture);
        ImageEn1->show();
    } else {
        ImageEn1->hide();
    }
}

void RegisterDevicePages(TPageRegistry &pages)
{
    pages.add(PageEntry<TDevicePage>(Tab::Devices, QString(), QStringLiteral("DevicePage")));
}
