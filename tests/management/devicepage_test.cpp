// The device tab's page on the offscreen platform: the group tree with its buttons and dialog, the
// terminal grid with its ticks and the ribbon buttons that follow them, the terminal menu's rights,
// the device-selection dialog lending the device panel, and the live panel of the monitor; with a
// picture of the page under Xvfb.
#include "artefacts.h"
#include "process_deadlines.h"
#include "devicetab_fixture.h"
#include "gridtext.h"
#include "test_application.h"
#include "testframe.h"

#include "core/db/gridmodel.h"
#include "core/language.h"
#include "platform/appdir.h"
#include "core/ribbonmodel.h"
#include "core/settings.h"
#include "core/tabids.h"
#include "core/ui/gridview.h"
#include "devicecomm/deviceoperations.h"
#include "core/ui/ribbonparts.h"
#include "core/ui/treehelpers.h"
#include "management/devices/devicegroups.h"
#include "management/ui/devicedialogs.h"
#include "management/ui/devicepage.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

using namespace stlx;

namespace {

// The page holds a web engine view; as root the engine runs only without its sandbox (set before the
// application is made).
const bool sandboxOff = qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
// The web engine's teardown after the last test may not hold the program past its time-out.
[[maybe_unused]] const auto *const EndDeadline = ::testing::AddGlobalTestEnvironment(new ProgramEndDeadline);

class DevicePageTest : public DeviceTabTest
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
        DeviceTabTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        DeviceTabTest::SetUp();
        for (const QString &bar :
             {QStringLiteral("dxBarManager1Bar17"), QStringLiteral("dxBarManager1Bar18"), QStringLiteral("dxBarManager1Bar5")})
            for (const QString &item : ribbon.barItems(bar)) {
                auto *button = new QToolButton(&ribbonHost);
                button->setObjectName(item);
                ribbonItems.insert(item, button);
            }
        TPageContext context;
        context.dm = DM;
        context.op = &op;
        context.ribbon = &ribbon;
        context.frame = &frame;
        context.dashboard = bridge.get();
        TPageRegistry registry;
        RegisterDevicePages(registry);
        ASSERT_EQ(registry.pagesOfTab(Tab::Devices).size(), 1);
        page.reset(static_cast<TDevicePage *>(registry.entries().front().create(context)));
        page->resize(1100, 560);
        page->rightsChanged();
    }
    void TearDown() override
    {
        page.reset();
        DeviceTabTest::TearDown();
    }

    QTreeWidgetItem *Node(const QString &text)
    {
        for (QTreeWidgetItem *node : TreeNodes(page->cxTreeView2))
            if (node->text(0) == text)
                return node;
        return nullptr;
    }
    void Click(QTreeWidgetItem *node)
    {
        page->cxTreeView2->setCurrentItem(node);
        page->cxTreeView2Click();
    }
    bool Enabled(const QString &item) const { return ribbonItems.value(item)->isEnabled(); }

    TRibbonModel ribbon = TRibbonModel::Standard();
    TTestFrame frame;
    QWidget ribbonHost;
    QHash<QString, QWidget *> &ribbonItems = frame.ribbonItems; // the frame hands them to the page
    std::unique_ptr<TDevicePage> page;
};

} // namespace

TEST_P(DevicePageTest, TheGroupPanelAddsRenamesAndDeletesWithUniqueNames)
{
    AddRow(1, -1);
    page->pageShown();
    QTreeWidgetItem *root = page->cxTreeView2->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(page->S_newgroup->isEnabled());
    EXPECT_FALSE(page->S_delgroup->isEnabled()); // the root is never deleted

    page->E_groupname->setText("Gate");
    page->S_newgroup->click();
    QTreeWidgetItem *gate = Node("Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->parent(), root);
    page->S_newgroup->click(); // the same name again
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|" + TranslateText("FrmDGroup", "Info1", "The group name has exists."));
    EXPECT_EQ(Scalar("select count(*) from DeviceGroup where devicegroupname='Gate'").toInt(), 1);

    Exec("update FingerClient set FloorID=:g", {{"g", NodeImage(gate)}});
    Click(gate);
    EXPECT_TRUE(page->S_delgroup->isEnabled());
    EXPECT_EQ(page->E_groupname->text(), "Gate");
    EXPECT_EQ(DM->MemDeviceCard.recordCount(), 1);

    // Renaming through the tree's dialog to a name another group has is refused; the dialog stays.
    Click(root);
    page->E_groupname->setText("Yard");
    page->S_newgroup->click();
    Click(Node("Gate"));
    TFrmDGroup rename(TFrmDGroup::RenameGroup, page->cxTreeView2, op);
    EXPECT_EQ(rename.Edit1->text(), "Gate");
    rename.Edit1->setText("Yard");
    rename.S_OKClick();
    EXPECT_EQ(rename.result(), QDialog::Rejected);
    EXPECT_EQ(Node("Gate")->text(0), "Gate");
    rename.Edit1->setText("Front gate");
    rename.S_OKClick();
    EXPECT_EQ(rename.result(), QDialog::Accepted);
    EXPECT_NE(Node("Front gate"), nullptr);

    // Search selects the first node of that name; an unknown name leaves the dialog open.
    TFrmDGroup find(TFrmDGroup::FindGroup, page->cxTreeView2, op);
    find.Edit1->setText("Nowhere");
    find.S_OKClick();
    EXPECT_EQ(find.result(), QDialog::Rejected);
    find.Edit1->setText("Yard");
    find.S_OKClick();
    EXPECT_EQ(page->cxTreeView2->currentItem(), Node("Yard"));

    // Deleting asks, releases the terminals and removes the node.
    Click(Node("Front gate"));
    page->S_delgroup->click();
    EXPECT_TRUE(op.asked.last().contains("Front gate"));
    EXPECT_EQ(Node("Front gate"), nullptr);
    EXPECT_EQ(Scalar("select FloorID from FingerClient where ClientNumber=1").toInt(), -1);
}

TEST_P(DevicePageTest, GridTicksDriveTheTerminalButtonsAndTheMenuChecksItsRights)
{
    AddRow(1, -1);
    AddRow(2, -1);
    page->pageShown();
    EXPECT_TRUE(Enabled("S_DelC"));
    EXPECT_FALSE(Enabled("S_ModifyC"));

    TGridModel *model = page->DeviceGrid->gridModel();
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex tick = model->index(1, model->columnOfField("checked"));
    page->DeviceGrid->clicked(tick);
    EXPECT_EQ(page->Tab().TickedCount(), 1);
    EXPECT_TRUE(Enabled("S_ModifyC"));
    EXPECT_TRUE(Enabled("S_Set"));
    page->DeviceGrid->clicked(model->index(0, model->columnOfField("checked")));
    EXPECT_EQ(page->Tab().TickedCount(), 0);
    for (const QString &b : TerminalButtons())
        EXPECT_FALSE(Enabled(b)) << b.toStdString();
    page->MenuAction("S_All")->trigger();
    EXPECT_EQ(page->Tab().TickedCount(), 2);

    // Without rights word 10 bit 8 the menu starts no firmware upload.
    LogIn("CLERK", 3, ~(1 << 8));
    page->MenuAction("S_updatever")->trigger();
    EXPECT_TRUE(op.filters.isEmpty()); // no firmware file was asked for
    EXPECT_EQ(op.informed.size(), 1);
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|" + TranslateText("Resource", "Information14", "没有操作权限！"));
}

// The employee of the record download, as the ribbon makes its field: digits and Backspace only, so
// that "12a" cannot become employee 0.
// The terminal menu is the command table: the two tick commands, then every command with a menu
// entry, in the table's order, each running its own command.
TEST_P(DevicePageTest, TheTerminalMenuListsTheCommandTable)
{
    QStringList fromTable{"S_All", "S_Other"};
    for (const TTerminalCommand &command : TerminalCommands())
        if (command.menuCaption)
            fromTable << command.item;
    QStringList shown;
    for (const QAction *action : page->dxPopupMenu1->actions())
        if (!action->isSeparator())
            shown << action->objectName();
    EXPECT_EQ(shown, fromTable);
    EXPECT_EQ(shown,
              (QStringList{"S_All", "S_Other", "S_UnitInfo", "S_Setlan", "S_set2", "S_OpenDoor", "S_Message", "S_ClearMG",
                           "dxbrbtn1", "dxbrbtn2", "dxbrlrgbtn1", "dxbrbtn4", "S_updatever", "S_switchstatus", "S_tempRecord"}));
    EXPECT_EQ(page->dxPopupMenu1->actions().at(2)->isSeparator(), true);
    // The menu's commands are the menu's own: none is handed to the ribbon.
    const auto handlers = page->ribbonHandlers();
    for (const QString &item : shown)
        EXPECT_FALSE(handlers.contains(item)) << item.toStdString();
}

TEST_P(DevicePageTest, TheRecordDownloadsEmployeeTakesDigitsOnly)
{
    QWidget *field = nullptr;
    const std::unique_ptr<QWidget> row(RibbonEditorRow("E_Uid3", QString::fromUtf8("考勤号"), &field));
    auto *uid = qobject_cast<QLineEdit *>(field);
    ASSERT_NE(uid, nullptr);
    ribbonItems.insert("E_Uid3", uid);
    const struct
    {
        const char *typed, *kept;
    } cases[] = {{"12a", "12"}, {"a1b2c3", "123"}, {"-4 5.6", "456"}, {"x", ""}, {"1044736", "1044736"}};
    for (const auto &c : cases) {
        uid->clear();
        QTest::keyClicks(uid, c.typed);
        EXPECT_EQ(uid->text(), c.kept) << c.typed;
    }
    QTest::keyClick(uid, Qt::Key_Backspace);
    EXPECT_EQ(uid->text(), "104473");
    QTest::keyClicks(uid, "9z");
    page->ribbonHandlers().value("S_ReadRecord")();
    EXPECT_EQ(page->Tab().recordDownloadFilter().employeeId, "1044739");
    ribbonItems.remove("E_Uid3");
}

TEST_P(DevicePageTest, TheSelectionDialogLendsThePanelAndOnlyOkRunsTheOperation)
{
    AddRow(1, -1);
    page->pageShown();
    op.answerWhenEmpty = false; // the batch's own question is declined: nothing reaches a terminal
    // Whatever happens, the dialog is left within the deadline: a test that fails never hangs.
    const auto leaveWith = [&](std::function<void(TFrmSelectDevice *)> how, int operation = doSyncTime,
                               const QStringList &employeeIds = {}) {
        auto tries = std::make_shared<int>(0);
        auto look = std::make_shared<std::function<void()>>();
        *look = [this, how, tries, look] {
            auto *dialog = page->findChild<TFrmSelectDevice *>();
            if (!dialog || !dialog->isVisible()) {
                ++*tries;
                QTimer::singleShot(10, *look);
                return;
            }
            EXPECT_EQ(page->Panel12->parentWidget(), dialog->Panel2);
            how(dialog);
            if (dialog->isVisible())
                QTimer::singleShot(2000, dialog, [dialog] { dialog->reject(); });
        };
        QTimer::singleShot(10, *look);
        const bool ran = page->SelectTerminalsAndRun(operation, employeeIds);
        EXPECT_EQ(page->Panel12->parentWidget(), page->pnl3);
        return ran;
    };
    const auto key = [](int k) {
        return [k](TFrmSelectDevice *d) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(d->findChild<QTreeWidget *>("cxTreeView2"), &press);
        };
    };
    EXPECT_FALSE(leaveWith(key(Qt::Key_Escape)));
    EXPECT_FALSE(leaveWith(key(Qt::Key_Return)));
    EXPECT_TRUE(op.asked.isEmpty());
    EXPECT_TRUE(leaveWith([](TFrmSelectDevice *d) { d->S_OK->click(); }));
    EXPECT_EQ(op.asked.size(), 1); // the operation's confirmation: it ran
    EXPECT_FALSE(leaveWith([](TFrmSelectDevice *d) { d->S_Cancel->click(); }));
    EXPECT_EQ(op.asked.size(), 1);

    // An operation on selected employees runs for the employees the caller names, as the database
    // knows them: nobody by that id, nothing to ask.
    Exec("insert into Userinfo (Userid, Name, UserCode) values ('702', 'Hal', 'E702')");
    const auto ok = [](TFrmSelectDevice *d) { d->S_OK->click(); };
    EXPECT_TRUE(leaveWith(ok, doDeleteUsers, {"999"}));
    EXPECT_EQ(op.asked.size(), 1);
    ASSERT_FALSE(op.informed.isEmpty());
    EXPECT_TRUE(op.informed.last().endsWith(QString::fromUtf8("尚未选择人员！"))) << op.informed.last().toStdString();
    EXPECT_TRUE(leaveWith(ok, doDeleteUsers, {"702"}));
    EXPECT_EQ(op.asked.size(), 2);
}

TEST_P(DevicePageTest, TheMonitorShowsTheLivePanelAndStopsWhenTheTabIsLeft)
{
    BaseSet.RealTimeSecond = 1;
    AddTerminalRow(1, 9501, 4);
    sim::TerminalState s;
    s.machineId = 9501;
    sim::Terminal &t = sim.AddConnecting("127.0.0.1", port, s);
    ASSERT_TRUE(sim.WaitFor([&] { return t.CountReceived(0x30) > 0; }, 3000));
    DelayWithMessages(200);
    page->pageShown();

    // Nothing ticked: it stays stopped.
    page->MenuAction("S_Other")->trigger();
    page->ribbonHandlers().value("S_Start")();
    EXPECT_FALSE(page->Monitor().running());
    EXPECT_EQ(page->Front->currentWidget(), page->Panel15);

    page->MenuAction("S_All")->trigger();
    page->ribbonHandlers().value("S_Start")();
    ASSERT_TRUE(page->Monitor().running());
    EXPECT_EQ(page->Front->currentWidget(), page->Panel6);
    EXPECT_FALSE(Enabled("S_Start"));
    EXPECT_TRUE(Enabled("S_End"));
    EXPECT_FALSE(Enabled("S_SyncTime"));
    EXPECT_TRUE(page->Timer2->isActive());

    Exec("insert into Userinfo (Userid, Name, UserCode) values ('701', 'Grace', 'E701')");
    const auto r = sim::MakeRecord(701, 789100000, 1, 0);
    sim.Locked([&] { t.Push(sim::Reply{0xDF, 0, sim::Bytes(r.begin(), r.end()), std::nullopt}); });
    const QAbstractItemModel *live = page->cxGrid1->model();
    const auto cell = [&](int row, int column) { return live->index(row, column).data().toString(); };
    ASSERT_TRUE(WaitUntil([&] { return live->rowCount() == 1; }, 4000));
    EXPECT_EQ(cell(0, 2), "Grace");
    EXPECT_EQ(cell(0, 0), "E701");
    EXPECT_EQ(cell(0, 1), "701");
    page->cxGrid1CellClick(0);
    EXPECT_EQ(page->R_Name->text(), "Grace");
    EXPECT_EQ(page->R_Userid->text(), "E701");

    // Seventeen columns, the verify code as a number hidden; the door and the mask as ticks.
    EXPECT_EQ(live->columnCount(), TLiveGrid::ColumnCount);
    for (int c = 0; c < TLiveGrid::ColumnCount; ++c)
        EXPECT_EQ(page->cxGrid1->isColumnHidden(c), c == 11) << c;
    EXPECT_TRUE(live->index(0, TLiveGrid::OpenDoorColumn).data(Qt::CheckStateRole).isValid());
    EXPECT_EQ(live->index(0, TLiveGrid::MaskColumn).data(Qt::CheckStateRole), QVariant(Qt::Unchecked));
    EXPECT_EQ(cell(0, TLiveGrid::MaskColumn), "");

    // Full at the limit: the oldest row goes, the newest is the last.
    const int limit = BaseSet.RealTimeRecordCount;
    BaseSet.RealTimeRecordCount = 2;
    for (qint64 user : {702, 703})
        page->Monitor().grid.ShowMonitorRecord(DeviceSession().terminal, "2026-12-01 08:00:00", 0, 0, user, 0, false, 2, 9501, 0,
                                               0, 0);
    page->Timer2Timer();
    BaseSet.RealTimeRecordCount = limit;
    ASSERT_EQ(live->rowCount(), 2);
    EXPECT_EQ(cell(0, 1), "702");
    EXPECT_EQ(cell(1, 1), "703");
    EXPECT_EQ(cell(1, 3), "2026-12-01 08:00:00");
    // The date and time stand whole in their column.
    page->show();
    EXPECT_TRUE(WaitUntil([&] { return CellsCutShort(*page->cxGrid1).isEmpty(); }, 2000))
        << CellsCutShort(*page->cxGrid1).join(' ').toStdString();
    EXPECT_TRUE(SaveArtefact(page->grab().toImage(), "device-monitor"));

    page->pageHidden();
    EXPECT_FALSE(page->Monitor().running());
    EXPECT_FALSE(page->Timer2->isActive());
    EXPECT_EQ(page->Front->currentWidget(), page->Panel15);
    EXPECT_TRUE(Enabled("S_Start"));
    EXPECT_TRUE(Enabled("S_SyncTime"));
    page->pageShown();
    EXPECT_FALSE(page->Monitor().running());
}

// A terminal that dials in keeps no address of its own: while it is connected, the terminal list and
// its card show the address and port its connection comes from; once it hangs up, nothing again. A
// terminal the program dials keeps showing its stored address.
TEST_P(DevicePageTest, ADialingInTerminalShowsWhereItConnectsFrom)
{
    Exec("insert into FingerClient (Clientid, ClientNumber, ClientName, FloorID, DeviceType, LinkMode, linkstatus)"
         " values (9601, 1, 'Gate', -1, 0, 4, 0)");
    AddRow(2, -1);
    page->pageShown();
    const TGridModel *grid = page->DeviceGrid->gridModel();
    const int column = grid->columnOfField("ipaddress");
    const auto shown = [&](int row) { return grid->index(row, column).data().toString(); };
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(shown(0), "");
    EXPECT_EQ(shown(1), "127.0.0.1");

    sim::Terminal &t = sim.AddConnecting("127.0.0.1", port, State(9601));
    ASSERT_TRUE(WaitUntil([&] { return DM->MemDeviceList.isOpen() && DM->MemDeviceList.recordCount() == 1; }));
    const QRegularExpressionMatch peer = QRegularExpression("^127\\.0\\.0\\.1:(\\d+)$").match(shown(0));
    ASSERT_TRUE(peer.hasMatch()) << shown(0).toStdString();
    EXPECT_NE(peer.captured(1).toInt(), port) << "the terminal's end of the connection, not the program's";
    EXPECT_EQ(shown(1), "127.0.0.1");

    // The terminal page lists the cards afresh: the same address on the terminal's card.
    page->cxTreeView2Click();
    DevicePageClient *cards = host.pages[DashboardPage::Device].get();
    ASSERT_NE(cards, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return cards->commands().contains("send/carddevicelist"); }));
    const QJsonArray list = QJsonDocument::fromJson(cards->received.at(cards->commands().indexOf("send/carddevicelist")).toUtf8())
                                .object()
                                .value("data")
                                .toArray();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list.at(0).toObject().value("ip").toString(), shown(0));
    EXPECT_EQ(list.at(1).toObject().value("ip").toString(), "127.0.0.1");

    sim.Locked([&] { t.Close(); });
    ASSERT_TRUE(WaitUntil([&] { return DM->MemDeviceList.recordCount() == 0; }));
    EXPECT_EQ(shown(0), "");
}

STLX_BOTH_KINDS(DevicePageTest);

TEST_P(DevicePageTest, Screenshot)
{
    Exec("insert into DeviceGroup (devicegroupname, supdevicegroupid) values ('Main building', 1)");
    Exec("insert into DeviceGroup (devicegroupname, supdevicegroupid) values ('Warehouse', 1)");
    for (int n = 1; n <= 6; ++n)
        AddRow(n, -1);
    // A seventh that dials in, connected: the list shows where from.
    Exec("insert into FingerClient (Clientid, ClientNumber, ClientName, FloorID, DeviceType, LinkMode, linkstatus)"
         " values (9607, 7, 'T7', -1, 0, 4, 0)");
    sim.AddConnecting("127.0.0.1", port, State(9607));
    ASSERT_TRUE(WaitUntil([&] { return DM->MemDeviceList.isOpen() && DM->MemDeviceList.recordCount() == 1; }));
    // In English, as an operator who chose it sees the page.
    ASSERT_TRUE(QDir().mkpath(AppDir() + "Languages"));
    QFile::remove(AppDir() + "Languages/English.lng");
    ASSERT_TRUE(QFile::copy(STLX_SOURCE_DIR "/data/delivered/Languages/English.lng", AppDir() + "Languages/English.lng"));
    const QString before = CurrentLanguage();
    SetCurrentLanguage("English");
    page->retranslate();
    EXPECT_EQ(page->S_newgroup->text(), "Add");
    EXPECT_EQ(page->MenuAction("S_OpenDoor")->text(), "Open door");
    page->rightsChanged();
    page->pageShown();
    page->DeviceGrid->clicked(page->DeviceGrid->gridModel()->index(2, 0));
    page->show();
    QTest::qWait(200);
    EXPECT_TRUE(SaveArtefact(page->grab().toImage(), "device-page"));
    SetCurrentLanguage(before);
}
