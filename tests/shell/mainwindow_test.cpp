// The main window on a fresh program folder: the whole creation, the login, the first show with its
// services, tab and language changes, locking and the exit paths.
#include "dashboard/dashboardbridge.h"
#include "core/barids.h"
#include "core/ribbondeclaration.h"
#include "core/db/datamodule.h"
#include "core/db/operatorpassword.h"
#include "core/db/restore.h"
#include "core/operatorinterface.h"
#include "core/db/upgrade.h"
#include "core/language.h"
#include "core/login/operatorlogin.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "app/mainservices.h"
#include "core/tabids.h"
#include "app/ui/TFrmAbout.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/TFrmLogin.h"
#include "app/programpages.h"
#include "app/ui/TFrmMain.h"
#include "app/ui/TFrmSplash.h"
#include "core/ui/TFrmProcess.h"
#include "core/ui/TFrmSure.h"
#include "core/ui/gridview.h"
#include "core/db/gridmodel.h"
#include "core/ui/ribbonpanel.h"
#include "app/ui/shellpages.h"
#include "core/ui/standardicons.h"
#include "attendance/ui/attendancepages.h"
#include "attendance/ui/maintenancepages.h"
#include "attendance/ui/recordspages.h"
#include "management/ui/devicepage.h"
#include "management/ui/personnelpage.h"
#include "settings/ui/rulespages.h"
#include "settings/ui/settingspages.h"
#include "core/messagepump.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/checkinstore.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/resultpump.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "../support/artefacts.h"
#include "../support/process_deadlines.h"
#include "../support/mainwindowdriver.h"
#include "../support/mainwindow_program.h"
#include "../support/tallyra_process.h"
#include "../support/webviewscript.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <sys/prctl.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QDir>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QSystemTrayIcon>
#include <QScreen>
#include <QScrollBar>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <QToolButton>
#include <QTreeWidget>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QHash>
#include <cstring>

namespace {
// Closes the next modal window of the given kind after handing it to check.
template <typename Window> void CloseNextModal(std::function<void(Window *)> check)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
        if (!window)
            return;
        timer->stop();
        timer->deleteLater();
        check(window);
        window->reject();
    });
    timer->start(20);
}

[[maybe_unused]] const auto *const EndDeadline = ::testing::AddGlobalTestEnvironment(new ProgramEndDeadline);

QColor MostFrequentColour(const QImage &picture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb frequent = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > counts.value(frequent))
            frequent = it.key();
    return QColor(frequent);
}

class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MainWindowApplication();
        m_unanswered = std::make_unique<UnansweredModalGuard>();
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.path() + QStringLiteral("/");
        // The first start records itself; the window speaks English; nothing is backed up at exit
        // unless a test asks for it.
        ASSERT_TRUE(PrepareProgramFolder(m_dir.path(), QStringLiteral("English")));
        m_dm = std::make_unique<TDM>();
        DM = m_dm.get();
        MakeMainWindow(m_process, m_window, [this](TPageRegistry &pages) { RegisterPages(pages); });
    }

    // The pages of the program; a test of the registry gives its own.
    virtual void RegisterPages(TPageRegistry &pages) { RegisterProgramPages(pages); }

    template <typename T = QWidget> T *Widget(const char *name) const
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }
    // The object name of the page in front of the work area.
    QString Front() const { return m_window->FrontPage() ? m_window->FrontPage()->objectName() : QString(); }
    static inline const QString GuideSheet = QStringLiteral("PageControl2Page12");

    void TearDown() override
    {
        m_unanswered.reset();
        m_window.reset();
        m_process.reset();
        m_dm.reset();
        ClearProgramGlobals();
    }

    // The start-up up to the login of ADMIN, then the first show of the main window.
    void CreateLoggedIn()
    {
        AnswerNextLogin(InitialOperatorPassword());
        m_window->FormCreate(nullptr);
        ASSERT_TRUE(m_window->ISlinkdb);
        ASSERT_TRUE(LoginUser.LoggedIn);
        ASSERT_FALSE(m_window->exitRequested());
    }
    void StartLoggedIn()
    {
        CreateLoggedIn();
        m_window->show();
        QCoreApplication::processEvents();
    }

    QString Ini(const char *section, const char *key) { return AttIni().readString(section, key); }

    std::unique_ptr<UnansweredModalGuard> m_unanswered;
    QTemporaryDir m_dir;
    QString m_program;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TFrmProcess> m_process;
    std::unique_ptr<TFrmMain> m_window;
};

// The splash shows each percentage and handles the messages waiting; a step of the main window's
// creation goes on handling messages for its pause (a timer due within it runs).
TEST(Splash, ShowsEachPercentageAndHandlesMessagesAtEachStep)
{
    MainWindowApplication();
    TFrmSplash splash;
    splash.show();
    struct Case
    {
        int percent;
        bool creationStep;
    };
    for (const Case &c : {Case{1, false}, Case{5, false}, Case{10, true}, Case{100, true}}) {
        bool waiting = false, dueInPause = false;
        QTimer::singleShot(0, &splash, [&] { waiting = true; });
        QTimer pauseTimer;
        pauseTimer.setSingleShot(true);
        QObject::connect(&pauseTimer, &QTimer::timeout, [&] { dueInPause = true; });
        pauseTimer.start(TFrmSplash::SplashPumpMs / 2);
        QElapsedTimer clock;
        clock.start();
        if (c.creationStep)
            splash.Step(c.percent);
        else
            splash.ShowProgress(c.percent);
        // A creation step keeps its whole pause, counted from the step.
        if (c.creationStep)
            EXPECT_GE(clock.elapsed(), TFrmSplash::SplashPumpMs) << c.percent;
        EXPECT_EQ(splash.Label1->text(), QStringLiteral("%1%").arg(c.percent));
        EXPECT_TRUE(waiting) << c.percent;
        if (c.creationStep)
            EXPECT_TRUE(dueInPause) << c.percent;
    }
}

TEST_F(MainWindow, FirstShowAfterLoginStartsTheServicesAndFillsTheShell)
{
    StartLoggedIn();
    TMainServices *services = m_window->Services();
    ASSERT_NE(services, nullptr);
    EXPECT_NE(DeviceSession().library, nullptr);
    EXPECT_TRUE(m_window->Bridge().server().isListening());
    EXPECT_EQ(m_window->SB_Panels[0]->text(), QStringLiteral("Operator [ADMIN]"));
    EXPECT_EQ(m_window->SB_Panels[1]->text(), QStringLiteral("Version [1.0.0.0]"));
    EXPECT_TRUE(m_window->SB_Panels[3]->text().startsWith(QDate::currentDate().toString("yyyy-MM-dd")));
    EXPECT_EQ(m_window->ActiveTab(), Tab::Settings);
    EXPECT_EQ(m_window->RibbonButton("S_DB")->text(), QStringLiteral("Database"));
    EXPECT_EQ(Widget<QTabWidget>("PageControl1")->tabText(0), QStringLiteral("Record analysis"));
    EXPECT_NE(Widget("PersonnelPage"), nullptr);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Stellanox Time and Attendance"));
    // The guide page shows the kanban page with this run's token.
    EXPECT_EQ(Front(), GuideSheet);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Widget<TWebView>("WebBrowser2")->url().isEmpty(); }, 5000));
    EXPECT_TRUE(Widget<TWebView>("WebBrowser2")->url().toString().contains("kanban.html"));
    EXPECT_EQ(QUrlQuery(Widget<TWebView>("WebBrowser2")->url()).queryItemValue("token", QUrl::FullyDecoded),
              m_window->Bridge().server().token());
    // The page itself connects to the dashboard server with that token.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->Bridge().HasConnection(); }, 10000));
}

// The web views make their engine only when a page is asked of them: none through the creation and the
// login; the guide's kanban page at the first show; the device page's browser when its tab comes.
TEST_F(MainWindow, WebViewsMakeTheirEngineWhenTheFirstPageIsAskedFor)
{
    const auto made = [&](const char *name) {
        auto *view = Widget<TWebView>(name);
        return view && view->engineMade();
    };
    CreateLoggedIn();
    const QList<TWebView *> views = m_window->findChildren<TWebView *>();
    EXPECT_EQ(views.size(), 3);
    for (TWebView *view : views)
        EXPECT_FALSE(view->engineMade()) << view->objectName().toStdString();
    m_window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(made("WebBrowser2"));
    EXPECT_FALSE(made("WebBrowser1"));
    EXPECT_FALSE(made("WebBrowser3"));
    m_window->SetActiveTab(Tab::Devices);
    QCoreApplication::processEvents();
    EXPECT_TRUE(made("WebBrowser3"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Widget<TWebView>("WebBrowser3")->url().toString().contains("device.html"); }, 10000));
    m_window->SetActiveTab(Tab::Help);
    m_window->RibbonButton("S_Help")->click();
    EXPECT_TRUE(made("WebBrowser1"));
}

// The personnel tab's ribbon selects every employee of the list and clears the selection; the grid's
// menu offers the same commands through the ribbon's buttons.
TEST_F(MainWindow, PersonnelRibbonSelectsAllAndNone)
{
    StartLoggedIn();
    QSqlQuery q(DM->database());
    for (const char *sql : {"insert into Userinfo (Userid, UserCode, Name, Deptid) values ('1', 'A001', 'Alice', 1)",
                            "insert into Userinfo (Userid, UserCode, Name, Deptid) values ('2', 'A002', 'Bruno', 1)"})
        ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
    m_window->SetActiveTab(Tab::Personnel);
    auto *page = dynamic_cast<TPersonnelPage *>(m_window->Page(QStringLiteral("PersonnelPage")));
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Front(), QStringLiteral("PersonnelPage"));
    ASSERT_EQ(page->model().rowCount(), 2);
    for (const char *item : {"S_AllU", "S_NoneU"})
        ASSERT_NE(m_window->RibbonButton(QString::fromLatin1(item)), nullptr) << item;
    m_window->RibbonButton(QStringLiteral("S_AllU"))->click();
    EXPECT_EQ(page->model().selectedCount(), 2);
    m_window->RibbonButton(QStringLiteral("S_NoneU"))->click();
    EXPECT_EQ(page->model().selectedCount(), 0);

    // The grid's menu offers the same commands, as the ribbon enables them.
    std::unique_ptr<QMenu> menu(page->gridMenu());
    QStringList names;
    for (QAction *action : menu->actions())
        if (!action->isSeparator())
            names << action->objectName();
    EXPECT_EQ(names, QStringList({"S_AllU", "S_NoneU", "S_Move", "S_Copypower", "S_AddU", "S_ModifyU", "S_DelU", "S_TenFinger"}));
    const auto action = [&](const char *name) { return menu->findChild<QAction *>(QString::fromLatin1(name)); };
    EXPECT_EQ(action("S_AllU")->text(), m_window->RibbonButton(QStringLiteral("S_AllU"))->text());
    EXPECT_FALSE(action("S_ModifyU")->isEnabled()); // nothing selected
    action("S_AllU")->trigger();
    EXPECT_EQ(page->model().selectedCount(), 2);
    menu.reset(page->gridMenu());
    EXPECT_TRUE(action("S_Move")->isEnabled());
    EXPECT_FALSE(action("S_ModifyU")->isEnabled()); // one employee at a time
    action("S_NoneU")->trigger();
    EXPECT_EQ(page->model().selectedCount(), 0);
    const bool tenFingers = page->S_TenFinger->isChecked();
    action("S_TenFinger")->trigger();
    EXPECT_NE(page->S_TenFinger->isChecked(), tenFingers);
}

TEST_F(MainWindow, FirstShowCallsTheTerminalsOfLinkModeOne)
{
    QTcpServer dialled, notDialled;
    ASSERT_TRUE(dialled.listen(QHostAddress::LocalHost));
    ASSERT_TRUE(notDialled.listen(QHostAddress::LocalHost));
    CreateLoggedIn();
    TQuery insert(DM);
    insert.setSql("insert into FingerClient (Clientid, ClientNumber, ClientName, LinkMode, IPaddress, CommPort)"
                  " values (:id, :id, :name, :mode, '127.0.0.1', :port)");
    for (const auto &[id, mode, port] : {std::tuple{1, 1, dialled.serverPort()}, std::tuple{2, 0, notDialled.serverPort()}}) {
        insert.setParam("id", id);
        insert.setParam("name", QStringLiteral("Gate %1").arg(id));
        insert.setParam("mode", mode);
        insert.setParam("port", port);
        ASSERT_TRUE(insert.execSql()) << insert.lastError().toStdString();
    }
    m_window->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialled.hasPendingConnections(); }, 5000));
    EXPECT_FALSE(notDialled.hasPendingConnections());
    const QStringList log = FrmProcess->Memo1->toPlainText().split('\n');
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().endsWith("]Connecting terminal Gate 1 ...")) << log.first().toStdString();
    EXPECT_EQ(FrmProcess->Gauge1->value(), 2);
    EXPECT_FALSE(FrmProcess->isVisible());
}

TEST_F(MainWindow, TabsBringTheirPanelsAndSwitchTheDashboardPageOnlyWhenNeeded)
{
    StartLoggedIn();
    const auto tab = [&](const QString &name) {
        m_window->SetActiveTab(name);
        QCoreApplication::processEvents();
    };
    // The browsers take their new addresses as the web engine gets to them, on a busy machine later.
    const auto shows = [](TWebView *browser, const QString &page) {
        return QTest::qWaitFor([&] { return browser->url().toString().contains(page); }, 10000);
    };
    tab(Tab::Devices);
    EXPECT_EQ(Front(), QStringLiteral("DevicePage"));
    EXPECT_TRUE(m_window->Bridge().DevicePageLoaded());
    // The terminal cards' commands go to the device tab, not to the frame.
    auto *devices = dynamic_cast<TDevicePage *>(m_window->Page(QStringLiteral("DevicePage")));
    ASSERT_NE(devices, nullptr);
    EXPECT_EQ(m_window->Bridge().DeviceCommands(), &devices->Tab());
    // The device page offers the device selection that other pages borrow.
    EXPECT_EQ(m_window->terminalSelection(), static_cast<TTerminalSelection *>(devices));
    EXPECT_TRUE(shows(Widget<TWebView>("WebBrowser3"), "device.html"))
        << Widget<TWebView>("WebBrowser3")->url().toString().toStdString();
    EXPECT_TRUE(shows(Widget<TWebView>("WebBrowser2"), "about:blank"))
        << Widget<TWebView>("WebBrowser2")->url().toString().toStdString();

    tab(Tab::Help);
    EXPECT_FALSE(m_window->Bridge().DevicePageLoaded());
    auto *kanban = Widget<TWebView>("WebBrowser2");
    EXPECT_TRUE(shows(kanban, "kanban.html")) << kanban->url().toString().toStdString();
    // The page is loaded once it is connected; a reload would drop that connection at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->Bridge().HasConnection(); }, 10000));
    EXPECT_TRUE(shows(Widget<TWebView>("WebBrowser3"), "about:blank"))
        << Widget<TWebView>("WebBrowser3")->url().toString().toStdString();

    tab(Tab::Personnel);
    EXPECT_EQ(Front(), QStringLiteral("PersonnelPage"));
    tab(Tab::Records);
    EXPECT_EQ(Front(), QStringLiteral("RecordsPage"));
    tab(Tab::Data);
    EXPECT_EQ(Front(), GuideSheet);
    // Not reloaded: the engine's address alone would not tell, a reload of the same page keeps it.
    EXPECT_TRUE(m_window->Bridge().HasConnection());
    EXPECT_TRUE(kanban->url().toString().contains(QStringLiteral("kanban.html"))) << kanban->url().toString().toStdString();
    m_window->RibbonButton("S_ForgetAtt")->click();
    EXPECT_EQ(Front(), QStringLiteral("TabSheet_ForgetAtt"));
    EXPECT_TRUE(m_window->RibbonButton("S_ForgetAtt")->isChecked());
    m_window->RibbonButton("S_GroupAtt")->click();
    EXPECT_FALSE(m_window->RibbonButton("S_ForgetAtt")->isChecked());

    // Home: the system tab and its guide page.
    m_window->S_Home->click();
    EXPECT_EQ(m_window->ActiveTab(), Tab::Settings);
    EXPECT_EQ(Front(), GuideSheet);
    EXPECT_TRUE(m_window->RibbonButton("S_Guide")->isChecked());
}

// The window is the dashboard's host: the language and the device layer's changes reach the kanban
// page, the device-group tree lists its group's terminals for the device page.
TEST_F(MainWindow, TheWindowDrivesTheDashboardPages)
{
    CreateLoggedIn();
    TQuery q(DM);
    for (const char *sql : {"delete from DeviceGroup",
                            "insert into DeviceGroup (devicegroupid, devicegroupname, supdevicegroupid) values (1, 'All', 0)",
                            "insert into DeviceGroup (devicegroupid, devicegroupname, supdevicegroupid) values (2, 'Stock', 1)",
                            "insert into FingerClient (Clientid, ClientNumber, ClientName, LinkMode, FloorID, linkstatus)"
                            " values (1, 1, 'Gate', 0, 1, 1)",
                            "insert into FingerClient (Clientid, ClientNumber, ClientName, LinkMode, FloorID, linkstatus)"
                            " values (2, 2, 'Store', 0, 2, 0)"}) {
        q.setSql(QString::fromLatin1(sql));
        ASSERT_TRUE(q.execSql()) << q.lastError().toStdString();
    }
    m_window->show();
    QCoreApplication::processEvents();
    DashboardBridge &bridge = m_window->Bridge();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.HasConnection(); }, 10000)); // the kanban page itself

    // A second overview page: the program writes to the page that connected last.
    QWebSocket page(QStringLiteral("null"));
    QStringList received;
    QObject::connect(&page, &QWebSocket::textMessageReceived, [&](const QString &m) { received << m; });
    const QUrlQuery address(bridge.PageUrl(DashboardPage::Kanban));
    page.open(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/?token=%2").arg(address.queryItemValue("port"), address.queryItemValue("token"))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= 6; }, 5000)); // the greeting
    const auto last = [&](int count) {
        return QTest::qWaitFor([&] { return received.size() == count; }, 5000) ? received.last() : QString();
    };
    // A language switch names the language, then sends the terminal rows again in its words: back in
    // English no row says the Chinese state.
    for (const auto &[language, state, other] :
         {std::tuple{"Chinese", "离线", "Offline"}, std::tuple{"English", "Offline", "离线"}}) {
        received.clear();
        m_window->C_Language->setCurrentText(QString::fromLatin1(language));
        EXPECT_TRUE(last(2).startsWith(R"({"cmd":"send/devicelist")")) << received.join('\n').toStdString();
        EXPECT_EQ(received.value(0), QStringLiteral(R"({"cmd":"send/setlanguage","language":"%1"})").arg(language));
        EXPECT_TRUE(received.value(1).contains(QString::fromUtf8(state)) && !received.value(1).contains(QString::fromUtf8(other)))
            << received.value(1).toStdString();
    }
    // The first show marked every terminal offline.
    received.clear();
    DeviceSession().events.pushDeviceUpdate(1);
    EXPECT_EQ(last(2), QStringLiteral(R"({"cmd":"send/deviceinfo","data":{"item1":"0","item2":"2"}})"))
        << received.join('\n').toStdString();
    EXPECT_TRUE(received.value(0).startsWith(R"({"cmd":"send/deviceupdate","data":{"deviceno":"1","devicename":"Gate")"))
        << received.value(0).toStdString();

    const auto cards = [] {
        QStringList numbers;
        TMemTable &table = DM->MemDeviceCard;
        for (table.first(); !table.eof(); table.next())
            numbers << table.fieldByName("clientnumber").asString();
        return numbers;
    };
    // The devices tab lists every terminal of the operator (the tree's first node) on the device page.
    m_window->SetActiveTab(Tab::Devices);
    QCoreApplication::processEvents();
    EXPECT_TRUE(bridge.DevicePageLoaded());
    auto *groups = Widget<QTreeWidget>("cxTreeView2");
    EXPECT_EQ(groups->currentItem(), groups->topLevelItem(0));
    EXPECT_EQ(cards(), QStringList({"1", "2"}));
    // A group lists its own terminals.
    ASSERT_EQ(groups->topLevelItem(0)->childCount(), 1);
    groups->setCurrentItem(groups->topLevelItem(0)->child(0));
    Q_EMIT groups->itemClicked(groups->currentItem(), 0);
    EXPECT_EQ(cards(), QStringList({"2"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Widget<TWebView>("WebBrowser3")->url().toString().contains("device.html"); }, 10000));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Widget<TWebView>("WebBrowser2")->url().toString() == QStringLiteral("about:blank"); }, 10000));
}

// The overview's enrolment counters follow the employees: added on another tab, they are counted when
// the guide page comes back; enrolled while it is in front, after logging off and on.
TEST_F(MainWindow, TheOverviewCountsEnrolmentsAfreshWhenTheGuidePageComesBack)
{
    StartLoggedIn();
    DashboardBridge &bridge = m_window->Bridge();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bridge.HasConnection(); }, 10000)); // the kanban page itself
    // A page of the test's own: the program writes to the page that connected last.
    QWebSocket page(QStringLiteral("null"));
    QStringList registered;
    QObject::connect(&page, &QWebSocket::textMessageReceived, [&](const QString &m) {
        if (m.startsWith(R"({"cmd":"send/registerinfo")"))
            registered << m;
    });
    const QUrlQuery address(bridge.PageUrl(DashboardPage::Kanban));
    page.open(
        QUrl(QStringLiteral("ws://127.0.0.1:%1/?token=%2").arg(address.queryItemValue("port"), address.queryItemValue("token"))));
    const auto counts = [&](const char *expected) {
        const QString message = QStringLiteral(R"({"cmd":"send/registerinfo","data":%1})").arg(QLatin1String(expected));
        return QTest::qWaitFor([&] { return registered.contains(message); }, 5000);
    };
    EXPECT_TRUE(counts(R"({"item1":"0","item2":"0","item3":"0","item4":"0"})")) << registered.join('\n').toStdString();

    const auto exec = [](const char *sql) {
        TQuery q(DM);
        q.setSql(QString::fromLatin1(sql));
        return q.execSql();
    };
    m_window->SetActiveTab(Tab::Personnel);
    ASSERT_TRUE(
        exec("insert into Userinfo (Userid, Name, Cardnum, Pwd) values ('1', 'Ann', '123', '9'), ('2', 'Bob', '456', '')"));
    m_window->SetActiveTab(Tab::Settings);
    EXPECT_EQ(Front(), GuideSheet);
    EXPECT_TRUE(counts(R"({"item1":"0","item2":"2","item3":"0","item4":"1"})")) << registered.join('\n').toStdString();

    ASSERT_TRUE(exec("insert into UserFinger (Userid, Fingerid) values ('1', 0), ('2', 10)"));
    AnswerNextLogin(InitialOperatorPassword(), false, QStringLiteral("ADMIN"));
    m_window->S_ReLoadClick();
    ASSERT_TRUE(LoginUser.LoggedIn);
    EXPECT_EQ(Front(), GuideSheet);
    EXPECT_TRUE(counts(R"({"item1":"1","item2":"2","item3":"1","item4":"1"})")) << registered.join('\n').toStdString();
}

// Every show arms the scheduled download's timer when a download time is set, and only then.
TEST_F(MainWindow, EveryShowArmsTheScheduledDownloadOnlyWithADownloadTime)
{
    AttIni().writeString("CommSetting", "DownloadTime1", "07:30");
    StartLoggedIn();
    EXPECT_EQ(BaseSet.NextDownloadTime, QStringLiteral("07:30"));
    EXPECT_TRUE(m_window->Timer3->isActive());
    EXPECT_EQ(m_window->Timer3->interval(), 1000);

    BaseSet.DownloadTime1.clear();
    AnswerNextLogin(InitialOperatorPassword());
    m_window->RibbonButton("S_Lock")->click();
    ASSERT_TRUE(m_window->isVisible());
    EXPECT_TRUE(BaseSet.NextDownloadTime.isEmpty());
    EXPECT_FALSE(m_window->Timer3->isActive());
}

TEST_F(MainWindow, LanguageChangeTranslatesTheShellAndKeepsOneInvalidRecordItem)
{
    StartLoggedIn();
    auto *flags = qobject_cast<QComboBox *>(m_window->RibbonItem("E_RecordFlag"));
    ASSERT_NE(flags, nullptr);
    const QStringList english = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    const QStringList chinese = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    for (const char *language : {"Chinese", "English", "Chinese"}) {
        m_window->C_Language->setCurrentText(QString::fromLatin1(language));
        EXPECT_EQ(Ini("System", "Language"), QString::fromLatin1(language));
        // The status bar's clock names the weekday in the language at once.
        const int day = QDate::currentDate().dayOfWeek() - 1;
        EXPECT_EQ(m_window->SB_Panels[3]->text().section(QLatin1Char(' '), 1, 1),
                  QLatin1String(language) == QLatin1String("English") ? english.at(day) : chinese.at(day))
            << language;
    }
    EXPECT_EQ(m_window->RibbonButton("S_DB")->text(), QStringLiteral("数据库设置"));
    EXPECT_EQ(m_window->dxRibbon1->tabText(0), QStringLiteral("系统管理"));
    EXPECT_EQ(Widget<QTabWidget>("PageControl1")->tabText(0), QStringLiteral("考勤记录分析"));
    EXPECT_EQ(m_window->SB_Panels[0]->text(), QStringLiteral("登录用户[ADMIN]"));
    EXPECT_EQ(FontSet.CodePage, 936);
    // The four record kinds, then the invalid records: an item's position is its kind.
    ASSERT_EQ(flags->count(), 5);
    EXPECT_EQ(flags->itemText(2), QStringLiteral("门禁"));
    EXPECT_EQ(flags->itemText(4), QStringLiteral("无效记录"));
    EXPECT_EQ(flags->findText(QStringLiteral("无效记录")), 4);
}

TEST_F(MainWindow, QuitRequestSavesTheStateAndStopsTheLibraryWithoutAsking)
{
    StartLoggedIn();
    const quint16 dashboardPort = m_window->Bridge().server().port();
    m_window->QuitRequested();
    EXPECT_TRUE(m_window->exitRequested());
    EXPECT_TRUE(m_window->Services()->stopped());
    EXPECT_EQ(DeviceSession().library, nullptr);
    EXPECT_FALSE(m_window->Services()->resultPump().active());
    EXPECT_FALSE(Ini("System", "LastRunTime").isEmpty());
    EXPECT_EQ(Ini("System", "Language"), QStringLiteral("English"));
    EXPECT_EQ(Ini("FormSetting", "LogonUser"), QStringLiteral("ADMIN"));
    EXPECT_EQ(Ini("System", "Style"), QStringLiteral("Blue"));
    EXPECT_TRUE(DeviceSession().closing);
    EXPECT_GT(dashboardPort, 0);
}

TEST_F(MainWindow, EscapeAtTheLockScreenSavesTheStateBeforeTheEnd)
{
    StartLoggedIn();
    AnswerNextLogin({}, true);
    m_window->RibbonButton("S_Lock")->click();
    EXPECT_FALSE(LoginUser.LoggedIn);
    EXPECT_TRUE(m_window->exitRequested());
    EXPECT_TRUE(m_window->Services()->stopped());
    EXPECT_FALSE(Ini("System", "LastRunTime").isEmpty());
}

TEST_F(MainWindow, UnlockingShowsTheWindowAgainWithoutStartingTheServicesTwice)
{
    StartLoggedIn();
    const STLX_HANDLE handle = DeviceSession().library;
    AnswerNextLogin(InitialOperatorPassword());
    m_window->RibbonButton("S_Lock")->click();
    EXPECT_TRUE(LoginUser.LoggedIn);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->exitRequested());
    EXPECT_EQ(DeviceSession().library, handle);
    EXPECT_EQ(Front(), GuideSheet);
}

TEST_F(MainWindow, ClosingTheWindowAsksOrMinimisesByTheTrayBox)
{
    StartLoggedIn();
    // Unticked: the exit question; answering no leaves everything running.
    bool asked = false;
    CloseNextModal<TFrmSure>([&](TFrmSure *) { asked = true; });
    m_window->close();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(m_window->exitRequested());
    EXPECT_FALSE(m_window->Services()->stopped());
    EXPECT_NE(DeviceSession().library, nullptr);

    Widget<QCheckBox>("chk1")->setChecked(true);
    EXPECT_EQ(Ini("System", "MinClose"), QStringLiteral("1"));
    m_window->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_window->isMinimized());
    EXPECT_FALSE(m_window->exitRequested());
    EXPECT_FALSE(m_window->Services()->stopped());
}

TEST_F(MainWindow, AbandonedStartUpLoginEndsWithoutStartingAnything)
{
    AnswerNextLogin({}, true);
    m_window->FormCreate(nullptr);
    EXPECT_FALSE(LoginUser.LoggedIn);
    EXPECT_TRUE(m_window->exitRequested());
    EXPECT_EQ(DeviceSession().library, nullptr);
    EXPECT_TRUE(Ini("System", "LastRunTime").isEmpty());
}

// A start whose database does not open: the box names the reason, and the window opens without an
// operator: nothing the rights govern is offered or runs, only the database page (to mend the
// connection) and the exit.
TEST_F(MainWindow, WithoutADatabaseNothingThatNeedsARightRuns)
{
    QDir().mkpath(m_program + "DB");
    QFile bad(m_program + "DB/bad.db");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray("no database here\n").repeated(100));
    bad.close();
    AttIni().writeString("System", "DBConnection",
                         ScrambleText("Provider=SQLite;Data Source=" + m_program + "DB/bad.db", ConnectionStringKey));
    QString box;
    CloseNextModal<TFrmInfo>([&](TFrmInfo *info) { box = info->Label1->text(); });
    m_window->FormCreate(nullptr);
    EXPECT_TRUE(box.startsWith("The database connection failed")) << box.toStdString();
    EXPECT_GT(box.count('\n'), 0) << "the reason follows";
    ASSERT_FALSE(m_window->ISlinkdb);
    EXPECT_FALSE(LoginUser.LoggedIn);
    m_window->show();
    QCoreApplication::processEvents();

    for (int i = 0; i < m_window->dxRibbon1->count(); ++i)
        EXPECT_EQ(m_window->dxRibbon1->isTabVisible(i), m_window->dxRibbon1->tabData(i).toString() == Tab::Settings) << i;
    const auto shown = [&](const char *item) { return m_window->RibbonButton(item)->isVisibleTo(m_window.get()); };
    for (const char *item : {"S_DB", "S_Exit", "S_Guide"})
        EXPECT_TRUE(shown(item)) << item;
    for (const char *item : {"S_SystemPara", "S_Dept", "S_ManagerUser", "S_ModifyPWD", "S_Lock", "S_ReLoad"})
        EXPECT_FALSE(shown(item)) << item;
    // Reached anyway (a menu, a key, a page), the commands do nothing.
    for (const char *item : {"S_Dept", "S_ManagerUser", "S_ModifyPWD", "S_ManagerLog", "S_About", "S_Lock"}) {
        m_window->RibbonButton(item)->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << item;
        EXPECT_EQ(Front(), GuideSheet) << item;
    }
    m_window->RibbonButton("S_DB")->click();
    ASSERT_NE(m_window->PageShownBy("S_DB"), nullptr);
    EXPECT_EQ(m_window->FrontPage(), m_window->PageShownBy("S_DB"));
}

// What went wrong on the way in is told before the login, in one box: a refused upgrade archive (put
// aside), an updater that is no file.
TEST_F(MainWindow, StartProblemsAreToldBeforeTheLogin)
{
    QFile zip(m_program + "upgrade.zip");
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    zip.write("not a zip");
    zip.close();
    ASSERT_TRUE(QDir(m_program).mkdir("Update.tmp"));
    QString box;
    CloseNextModal<TFrmInfo>([&](TFrmInfo *info) { box = info->Label1->text(); });
    CreateLoggedIn();
    EXPECT_TRUE(box.contains("upgrade.zip was refused")) << box.toStdString();
    EXPECT_TRUE(box.contains("upgrade.zip.refused")) << box.toStdString();
    EXPECT_TRUE(box.contains("Update.tmp is no regular file")) << box.toStdString();
    EXPECT_TRUE(QFile::exists(m_program + "upgrade.zip.refused"));
    EXPECT_FALSE(QFile::exists(m_program + "upgrade.zip"));
}

// A restore that the start completes (it was killed between its renames) is news, not a failure: its
// box shows the information picture.
TEST_F(MainWindow, ARestoreCompletedAtTheStartIsToldAsInformation)
{
    ASSERT_TRUE(m_dm->openConnection(DefaultConnectionString()));
    ASSERT_TRUE(UpgradeDatabase());
    const QString database = m_dm->database().databaseName();
    m_dm->closeConnection();
    // The checked copy lies beside the database file, which the killed restore had moved away.
    ASSERT_TRUE(QFile::rename(database, RestoreCopyPath(database)));
    QString box;
    QImage picture;
    CloseNextModal<TFrmInfo>([&](TFrmInfo *info) {
        box = info->Label1->text();
        picture = info->Image1->pixmap().toImage();
    });
    CreateLoggedIn();
    EXPECT_TRUE(box.startsWith("The last restore of the database was interrupted and has now been completed"))
        << box.toStdString();
    TFrmInfo information, failure;
    information.SetPicture(int(InfoPicture::Information));
    failure.SetPicture(int(InfoPicture::Failure));
    ASSERT_NE(information.Image1->pixmap().toImage(), failure.Image1->pixmap().toImage());
    EXPECT_EQ(picture, information.Image1->pixmap().toImage());
}

// After a language switch the title the window system shows speaks the new language only.
TEST_F(MainWindow, TitleSpeaksOneLanguageAfterASwitch)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the window system's title needs an X server: ctest runs this under Xvfb (mainwindow_xvfb)";
    StartLoggedIn();
    const auto shownTitle = [&] {
        QCoreApplication::processEvents();
        auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *connection = x11->connection();
        const auto atom = [&](const char *name) {
            auto *reply =
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
            const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
            free(reply);
            return value;
        };
        auto *reply = xcb_get_property_reply(
            connection,
            xcb_get_property(connection, 0, xcb_window_t(m_window->winId()), atom("_NET_WM_NAME"), atom("UTF8_STRING"), 0, 1024),
            nullptr);
        const QString title = reply ? QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                                        xcb_get_property_value_length(reply))
                                    : QString();
        free(reply);
        return title;
    };
    EXPECT_EQ(shownTitle(), QStringLiteral("Stellanox Time and Attendance"));
    m_window->C_Language->setCurrentText("Chinese");
    EXPECT_EQ(shownTitle(), QStringLiteral("Stellanox 考勤管理系统"));
    m_window->C_Language->setCurrentText("English");
    EXPECT_EQ(shownTitle(), QStringLiteral("Stellanox Time and Attendance"));
}

// The quick-access buttons on the blue tab row stay readable under the mouse: white text on a darker
// blue, never on the light panel of the plain style.
TEST_F(MainWindow, QuickAccessButtonsStayReadableUnderTheMouse)
{
    StartLoggedIn();
    for (QToolButton *button : {m_window->S_Home, m_window->S_Language}) {
        button->setAttribute(Qt::WA_UnderMouse, true);
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(button, &enter);
        const QImage picture = button->grab().toImage();
        button->setAttribute(Qt::WA_UnderMouse, false);
        // The most frequent colour is the background under the text.
        const QColor background = MostFrequentColour(picture);
        EXPECT_LT(background.lightnessF(), 0.6) << button->objectName().toStdString() << " " << background.name().toStdString();
    }
}

// The ribbon takes its look when it is first polished, which the splash's pauses do while the window is
// still hidden: the window shown after the login has it all the same.
TEST_F(MainWindow, RibbonHasItsLookAfterAStartWithTheSplash)
{
    TFrmSplash splash;
    splash.show();
    AnswerNextLogin(InitialOperatorPassword());
    m_window->FormCreate(&splash);
    ASSERT_TRUE(LoginUser.LoggedIn);
    m_window->show();
    QCoreApplication::processEvents();
    // The most frequent colour of the tab row is its background.
    EXPECT_EQ(MostFrequentColour(Widget("RibbonTabRow")->grab().toImage()).name(), QStringLiteral("#1f4e8c"));
}

// Shown after the login, the window fills a screen of up to 1366x768 (also where no window manager
// maximises it) and stands centred at 1366x768 on a larger one.
TEST_F(MainWindow, FillsTheScreenOrStandsCentredWhenShownAfterLogin)
{
    StartLoggedIn();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get(), 5000));
    QTest::qWait(200);
    const QRect screen = m_window->screen()->availableGeometry();
    if (screen.width() > 1366) {
        EXPECT_EQ(m_window->geometry().size(), QSize(1366, 768));
        EXPECT_EQ(m_window->geometry().center(), screen.center());
    } else {
        EXPECT_EQ(m_window->frameGeometry().size(), screen.size());
    }
}

TEST_F(MainWindow, Screenshot)
{
    StartLoggedIn();
    m_window->resize(1366, 768);
    // Let the kanban page paint before the picture is taken.
    QTest::qWait(1500);
    const QImage picture = m_window->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), m_window->size() * m_window->devicePixelRatio());
    const QString folder = QStringLiteral(STLX_BINARY_DIR "/tests/artefacts");
    QDir().mkpath(folder);
    const QByteArray suffix = qgetenv("STLX_ARTEFACT_SUFFIX");
    const QString file =
        folder
        + QStringLiteral("/mainwindow-%1.png").arg(suffix.isEmpty() ? QApplication::platformName() : QString::fromLatin1(suffix));
    ASSERT_TRUE(picture.save(file));
    // The ribbon's tab row and the status bar carry their own blue.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 2).name(), QStringLiteral("#1f4e8c"));
    const QPoint status = m_window->SB_->geometry().center();
    EXPECT_EQ(picture.pixelColor(status.x() + 200, status.y() + m_window->SB_->height() / 2 - 2).name(),
              QStringLiteral("#1f4e8c"));
}
} // namespace

namespace {
TEST_F(MainWindow, HelpTabShowsAboutBoxReportsAMissingUpdaterAndOpensTheLocalHelp)
{
    StartLoggedIn();
    m_window->SetActiveTab(Tab::Help);
    QString about, missing;
    CloseNextModal<TFrmAbout>([&](TFrmAbout *box) { about = box->Label2->text(); });
    m_window->RibbonButton("S_About")->click();
    EXPECT_EQ(about, QStringLiteral("Version 1.0.0.0"));
    // The about box names the program as its window titles do, in either language.
    for (const char *language : {"Chinese", "English"}) {
        m_window->C_Language->setCurrentText(QString::fromLatin1(language));
        QString product;
        CloseNextModal<TFrmAbout>([&](TFrmAbout *box) {
            product = box->Label1->text();
            EXPECT_TRUE(SaveArtefact(box->grab().toImage(), QStringLiteral("about-") + QLatin1String(language)));
        });
        m_window->RibbonButton("S_About")->click();
        EXPECT_EQ(product, m_window->windowTitle()) << language;
    }

    CloseNextModal<TFrmInfo>([&](TFrmInfo *box) { missing = box->Label1->text(); });
    m_window->RibbonButton("S_UpdateProg")->click();
    EXPECT_TRUE(missing.startsWith(QStringLiteral("Missing file:"))) << missing.toStdString();
    EXPECT_TRUE(missing.endsWith(QLatin1Char('\n') + m_program + QStringLiteral("Update"))) << missing.toStdString();

    QDir().mkpath(m_program + "Help/English");
    QFile page(m_program + "Help/English/index.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>help</body></html>");
    page.close();
    m_window->RibbonButton("S_Help")->click();
    EXPECT_EQ(Front(), QStringLiteral("HelpPage"));
    EXPECT_TRUE(m_window->RibbonButton("S_Help")->isChecked());
    // The web engine takes the address once it gets to it; on a loaded machine that takes a while.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Widget<TWebView>("WebBrowser1")->url().isEmpty(); }, 15000));
    EXPECT_EQ(Widget<TWebView>("WebBrowser1")->url(), QUrl::fromLocalFile(m_program + "Help/English/index.html"));
}
} // namespace

namespace {
// The help tab shows the delivered help of the window's language; without any help in the program
// folder it shows a page of ours, in that language, that names the missing files.
TEST_F(MainWindow, HelpTabShowsTheDeliveredHelpOrSaysWhatIsMissingInTheLanguage)
{
    StartLoggedIn();
    ASSERT_TRUE(CopyFolder(QStringLiteral(STLX_PROGRAM_DIR "/Help"), m_program + "Help"));
    auto *browser = Widget<TWebView>("WebBrowser1");
    ASSERT_NE(browser, nullptr);
    const auto showHelp = [&] {
        m_window->SetActiveTab(Tab::Settings);
        m_window->SetActiveTab(Tab::Help);
        m_window->RibbonButton("S_Help")->click();
        EXPECT_EQ(Front(), QStringLiteral("HelpPage"));
    };
    const auto pageText = [&] { return EvaluateInPage(browser, QStringLiteral("document.body ? document.body.innerText : ''")); };
    const auto title = [&] { return EvaluateInPage(browser, QStringLiteral("document.title"), 2000); };
    struct
    {
        const char *language;
        QString title, lack, missingTitle, changeAtOnce;
    } const cases[] = {
        {"Chinese", "Stellanox 帮助", "缺少文件：", "帮助", "请立即"},
        {"English", "Stellanox Help", "Missing file:", "Help", "change it at once"},
    };
    for (const auto &c : cases) {
        m_window->C_Language->setCurrentText(c.language);
        showHelp();
        const QUrl delivered = QUrl::fromLocalFile(m_program + "Help/" + c.language + "/index.html");
        // The web engine takes the address once it gets to it; on a loaded machine that takes a while.
        EXPECT_TRUE(QTest::qWaitFor([&] { return browser->url() == delivered && title() == c.title; }, 15000))
            << c.language << " " << browser->url().toString().toStdString() << " " << title().toStdString();
        // The first steps give a new administrator the initial password, and tell him to change it.
        const QString text = pageText();
        const QString firstStep = text.mid(text.indexOf(QStringLiteral("ADMIN")), 300);
        EXPECT_TRUE(firstStep.contains(DefaultInitialOperatorPassword)) << firstStep.toStdString();
        EXPECT_TRUE(firstStep.contains(c.changeAtOnce)) << firstStep.toStdString();
    }
    QDir(m_program + "Help").removeRecursively();
    for (const auto &c : cases) {
        m_window->C_Language->setCurrentText(c.language);
        showHelp();
        EXPECT_TRUE(QTest::qWaitFor([&] { return title() == c.missingTitle; }, 15000))
            << c.language << " " << title().toStdString();
        const QString text = pageText();
        EXPECT_TRUE(text.contains(c.lack)) << text.toStdString();
        EXPECT_TRUE(text.contains(m_program + "Help/English/index.html")) << text.toStdString();
        EXPECT_FALSE(text.contains("ERR_FILE_NOT_FOUND")) << text.toStdString();
    }
}
} // namespace

namespace {
TEST_F(MainWindow, AnUpdaterThatEndedIsNotLeftAsAZombie)
{
    // As the first process of a container: orphans come to us, and one we never reap stays a zombie.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    StartLoggedIn();
    QFile updater(m_program + "Update");
    ASSERT_TRUE(updater.open(QIODevice::WriteOnly));
    updater.write("#!/bin/sh\necho $$ > \"$PWD/update.pid\"\n");
    updater.close();
    updater.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    m_window->SetActiveTab(Tab::Help);
    m_window->RibbonButton("S_UpdateProg")->click();
    QString pid;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(m_program + "update.pid");
            pid = file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
            return !pid.isEmpty();
        },
        5000))
        << "the updater was not started in the program folder";
    // Ended, it must go from the process table, not wait there for Tallyra's exit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists("/proc/" + pid); }, 5000)) << "Update " << pid.toStdString();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The backup at the exit runs only for an operator who may back up; the ribbon shows him the same.
class ExitBackup : public MainWindow, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ExitBackup, RunsOnlyForAnOperatorWhoMayBackUp)
{
    const bool mayBackUp = GetParam();
    AttIni().writeInteger("System", "AutoBackupDB", 1);
    StartLoggedIn();
    if (!mayBackUp) {
        LoginUser.Power = {};      // a group without rights
        m_window->MyOnTerminate(); // re-applies the rights to the ribbon
    }
    EXPECT_EQ(m_window->Ribbon().itemShown("S_BackupToDB"), mayBackUp);
    EXPECT_EQ(m_window->RibbonButton("S_BackupToDB")->isHidden(), !mayBackUp);
    EXPECT_EQ(m_window->RibbonBar(Bar::Employees)->isHidden(), !mayBackUp);
    m_window->QuitRequested();
    EXPECT_TRUE(m_window->exitRequested());
    EXPECT_EQ(QDir(m_program + "BackUp").entryList({"*.db"}, QDir::Files).size(), mayBackUp ? 1 : 0);
    EXPECT_FALSE(FrmProcess->isVisible());
}

// The updater's quit request arrives while a download of records handles its events: the exit, and its
// backup, would run in the middle of the download's transaction (where the backup fails and its box
// holds the program). The download is told to stop, and the exit runs once it has returned.
TEST_F(MainWindow, AQuitRequestDuringADownloadWaitsForItsEndAndBacksUpOutsideIt)
{
    AttIni().writeInteger("System", "AutoBackupDB", 1);
    StartLoggedIn();
    QStringList boxes; // any box is closed at once and noted
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&boxes] {
        if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            QStringList texts{box->metaObject()->className()};
            for (const QLabel *label : box->findChildren<QLabel *>())
                texts << label->text();
            boxes << texts.join(QStringLiteral(" | "));
            box->reject();
        }
    });
    watch.start(20);

    bool exitedInsideTheDownload = false;
    {
        BusyFlag = true;
        CheckinDownload download;
        CheckinRow row;
        row.Userid = QStringLiteral("1");
        row.CheckTime = QStringLiteral("2026-03-02 08:00:00");
        ASSERT_EQ(StoreDownloadedCheckin(row), CheckinStoreResult::Stored);
        QTimer::singleShot(0, m_window.get(), &TFrmMain::QuitRequested);
        // The download's turns of event handling, until it is told to stop.
        for (int turn = 0; turn < 100 && BusyFlag; ++turn)
            DelayWithMessages(10);
        EXPECT_FALSE(BusyFlag);
        exitedInsideTheDownload = m_window->exitRequested();
        EXPECT_TRUE(download.commit()) << download.error().toStdString();
        BusyFlag = false;
    }
    EXPECT_FALSE(exitedInsideTheDownload);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_window->exitRequested(); }, 5000));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    const QStringList backups = QDir(m_program + "BackUp").entryList({"*.db"}, QDir::Files);
    ASSERT_EQ(backups.size(), 1);
    // The backup holds what the download committed.
    {
        QSqlDatabase backup = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("exitbackup"));
        backup.setDatabaseName(m_program + "BackUp/" + backups[0]);
        ASSERT_TRUE(backup.open());
        QSqlQuery q(backup);
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from Checkinout where Userid = '1'")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("exitbackup"));
}

INSTANTIATE_TEST_SUITE_P(Rights, ExitBackup, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "MayBackUp" : "MayNot"; });
} // namespace

namespace {
// A subsystem's page as the registry hands it over: what the window told it and did with its items.
class ProbePage : public TTabPage
{
public:
    using TTabPage::TTabPage;
    QHash<QString, std::function<void()>> ribbonHandlers() override
    {
        return {{QStringLiteral("S_AddU"), [this] { ++added; }}};
    }
    void pageShown() override { ++shown; }
    void pageHidden() override { ++hidden; }
    void retranslate() override { ++translated; }
    void rightsChanged() override { mayAdd = context().ribbon->itemShown(QStringLiteral("S_AddU")); }

    int added = 0, shown = 0, hidden = 0, translated = 0;
    std::optional<bool> mayAdd;
};

class PageRegistry : public MainWindow
{
protected:
    // The shell's pages and the probe on the personnel tab, brought by "S_Move"; the personnel tab
    // has no page of its own here.
    void RegisterPages(TPageRegistry &pages) override
    {
        RegisterShellPages(pages);
        pages.add({Tab::Personnel, QStringLiteral("S_Move"), QStringLiteral("ProbePage"), [this](const TPageContext &context) {
                       m_probe = new ProbePage(context);
                       return m_probe;
                   }});
    }
    ProbePage *m_probe = nullptr;
};

TEST_F(PageRegistry, APageIsPlacedWiredToItsItemsAndToldOfRightsAndSwitches)
{
    ASSERT_NE(m_probe, nullptr);
    EXPECT_EQ(m_window->Page("ProbePage"), m_probe);
    EXPECT_EQ(m_window->PageShownBy("S_Move"), m_probe);
    EXPECT_GE(m_window->WorkArea->indexOf(m_probe), 0);
    EXPECT_EQ(Front(), GuideSheet);
    // Nobody logged in: the rights grant neither the page's item nor the command it handles.
    ASSERT_TRUE(m_probe->mayAdd.has_value());
    EXPECT_FALSE(*m_probe->mayAdd);
    m_window->RibbonButton("S_AddU")->click();
    m_window->RibbonButton("S_Move")->click();
    EXPECT_EQ(m_probe->added, 0);
    EXPECT_EQ(Front(), GuideSheet);

    StartLoggedIn();
    EXPECT_TRUE(*m_probe->mayAdd);
    EXPECT_GT(m_probe->translated, 0);
    m_window->RibbonButton("S_AddU")->click();
    EXPECT_EQ(m_probe->added, 1);
    // The tab shows the home page until its item brings the probe.
    m_window->SetActiveTab(Tab::Personnel);
    EXPECT_EQ(Front(), GuideSheet);
    EXPECT_EQ(m_probe->shown, 0);
    m_window->RibbonButton("S_Move")->click();
    EXPECT_EQ(Front(), QStringLiteral("ProbePage"));
    EXPECT_EQ(m_probe->shown, 1);
    EXPECT_TRUE(m_window->RibbonButton("S_Move")->isChecked());
    m_window->SetActiveTab(Tab::Records);
    EXPECT_EQ(Front(), GuideSheet);
    EXPECT_EQ(m_probe->hidden, 1);
    EXPECT_FALSE(m_window->RibbonButton("S_Move")->isChecked());

    const int translated = m_probe->translated;
    m_window->C_Language->setCurrentText("Chinese");
    EXPECT_EQ(m_probe->translated, translated + 1);

    // The operator's group loses its rights: the page is told, its command no longer runs.
    LoginUser.Power = {};
    m_window->MyOnTerminate(); // re-applies the rights to the ribbon
    EXPECT_FALSE(*m_probe->mayAdd);
    m_window->RibbonButton("S_AddU")->click();
    EXPECT_EQ(m_probe->added, 1);
}
} // namespace

namespace {
QStringList WindowWarnings;
void KeepWindowWarning(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("stlx.mainwindow"))
        WindowWarnings << text;
}

// The warnings of the main window while it is made: every page's command connected where it lives.
template <class Window> class MadeWithWarnings : public Window
{
protected:
    void SetUp() override
    {
        WindowWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(KeepWindowWarning);
        Window::SetUp();
        qInstallMessageHandler(previous);
    }
};

// The program's pages: their ribbon commands reach their buttons and their own menus and controls
// are theirs, so a normal start warns of nothing.
using ProgramWindowMade = MadeWithWarnings<MainWindow>;
TEST_F(ProgramWindowMade, WarnsOfNothing)
{
    EXPECT_TRUE(WindowWarnings.isEmpty()) << WindowWarnings.join('\n').toStdString();
}

// A page that hands the window a command the ribbon does not have: that one is told.
class StrayCommandPage : public TTabPage
{
public:
    using TTabPage::TTabPage;
    QHash<QString, std::function<void()>> ribbonHandlers() override
    {
        return {{QStringLiteral("S_AddU"), [] {}}, {QStringLiteral("S_NoSuchCommand"), [] {}}};
    }
};
class StrayCommand : public MainWindow
{
protected:
    void RegisterPages(TPageRegistry &pages) override
    {
        RegisterShellPages(pages);
        pages.add({Tab::Personnel, QStringLiteral("S_Move"), QStringLiteral("StrayCommandPage"),
                   [](const TPageContext &context) { return new StrayCommandPage(context); }});
    }
};
using StrayCommandWindowMade = MadeWithWarnings<StrayCommand>;
TEST_F(StrayCommandWindowMade, WarnsOfTheCommandWithoutARibbonItem)
{
    EXPECT_EQ(WindowWarnings, QStringList{QStringLiteral("no ribbon command \"S_NoSuchCommand\" to connect")});
}
} // namespace

namespace {
// A page that offers the device selection and asks the frame for its services, as the device,
// settings and personnel pages do.
class FrameProbePage : public TTabPage, public TTerminalSelection
{
public:
    using TTabPage::TTabPage;
    bool SelectTerminalsAndRun(int operation, const QStringList &) override
    {
        runs << operation;
        return true;
    }
    TFrameServices &services() const { return frame(); }
    QList<int> runs;
};

class FrameServices : public MainWindow
{
protected:
    void RegisterPages(TPageRegistry &pages) override
    {
        RegisterShellPages(pages);
        pages.add(
            {Tab::Personnel, QStringLiteral("S_Move"), QStringLiteral("FrameProbePage"), [this](const TPageContext &context) {
                 m_probe = new FrameProbePage(context);
                 return m_probe;
             }});
    }
    FrameProbePage *m_probe = nullptr;
};

TEST_F(FrameServices, ThePagesReachTheWindowsRibbonRightsAndDeviceSelection)
{
    ASSERT_NE(m_probe, nullptr);
    TFrameServices &frame = m_probe->services();
    EXPECT_EQ(&frame, static_cast<TFrameServices *>(m_window.get()));
    EXPECT_EQ(frame.ribbonItem("S_AddU"), m_window->RibbonItem("S_AddU"));
    EXPECT_EQ(frame.ribbonItem("NoSuchItem"), nullptr);
    // The selection is the page's that offers it; a borrower's operation runs there.
    ASSERT_EQ(frame.terminalSelection(), static_cast<TTerminalSelection *>(m_probe));
    EXPECT_TRUE(SelectionOf(frame)(doUpdateStatus));
    EXPECT_EQ(m_probe->runs, QList<int>{doUpdateStatus});
    // Before the first show the library is not running: any port is taken for its start.
    EXPECT_TRUE(frame.changeLibraryPort(5011));

    // A page changed the operator's rights: the window applies them at once.
    StartLoggedIn();
    ASSERT_TRUE(m_window->Ribbon().itemShown("S_AddU"));
    LoginUser.Power = {};
    EXPECT_TRUE(m_window->Ribbon().itemShown("S_AddU"));
    frame.operatorChanged();
    EXPECT_FALSE(m_window->Ribbon().itemShown("S_AddU"));
}
} // namespace

namespace {
// The statistics tab's page takes the ribbon's pickers and commands instead of a bar of its own: the
// employee list is filled from the department picker, and the save waits for a run.
// Each grid of the program keeps its visible columns in Att.ini under a key of its own, so that hiding
// a column of one grid never hides a column of another.
TEST_F(MainWindow, EveryGridKeepsItsColumnsUnderAKeyOfItsOwn)
{
    StartLoggedIn();
    m_window->SetActiveTab(Tab::Statistics);
    QMap<QString, QStringList> gridsOfKey;
    for (const TGridView *grid : m_window->findChildren<TGridView *>())
        if (grid->gridModel() && !grid->gridModel()->layoutKey().isEmpty())
            gridsOfKey[grid->gridModel()->layoutKey()] << grid->objectName();
    // The leave page's list and the statistics tab's out/leave grid are among them.
    EXPECT_TRUE(gridsOfKey.value(QStringLiteral("LeaveTableView")).size() >= 1);
    bool leaveList = false;
    for (const QStringList &grids : gridsOfKey)
        leaveList = leaveList || grids.contains(QStringLiteral("cxGrid17"));
    EXPECT_TRUE(leaveList);
    for (auto it = gridsOfKey.cbegin(); it != gridsOfKey.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << ": " << it.value().join(' ').toStdString();
}

TEST_F(MainWindow, TheStatisticsPageTakesTheRibbonsPickers)
{
    StartLoggedIn();
    m_window->SetActiveTab(Tab::Statistics);
    EXPECT_EQ(Widget("StatisticsEditorBar"), nullptr);
    EXPECT_NE(Widget("PageControl1"), nullptr);
    auto *users = qobject_cast<QComboBox *>(m_window->RibbonItem("E_User2"));
    ASSERT_NE(users, nullptr);
    ASSERT_GE(users->count(), 1);
    EXPECT_EQ(users->currentIndex(), 0);
    EXPECT_FALSE(m_window->RibbonButton("S_SaveResult")->isEnabled());
    EXPECT_TRUE(m_window->RibbonButton("S_Check")->isEnabled());
}
} // namespace

namespace {
// At 1366 pixels every tab's ribbon fits in both languages: bars that do not fit collapse, from the
// right, to drop-down buttons whose menus hold them, and nothing runs off the window.
// The system tab's commands for the basic parameters, the access control and the operators carry the
// captions of the system's own ribbon, built in and in each language.
TEST_F(MainWindow, SettingsCommandsCarryTheRibbonsCaptionsInBothLanguages)
{
    StartLoggedIn();
    const struct
    {
        const char *item, *chinese, *english;
    } cases[] = {
        {"S_SystemPara", "基本参数", "Basic settings"},
        {"S_AccessSet", "门禁管理", "Access management"},
        {"S_ManagerUser", "用户管理", "User management"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QString::fromUtf8(FindRibbonItem(c.item)->caption), QString::fromUtf8(c.chinese)) << c.item;
    for (const char *language : {"Chinese", "English"}) {
        m_window->C_Language->setCurrentText(QString::fromLatin1(language));
        for (const auto &c : cases)
            EXPECT_EQ(m_window->RibbonButton(c.item)->text(),
                      QString::fromUtf8(QLatin1String(language) == QLatin1String("English") ? c.english : c.chinese))
                << language << " " << c.item;
    }
}

TEST_F(MainWindow, RibbonFitsA1366PixelWindowInBothLanguages)
{
    StartLoggedIn();
    m_window->resize(1366, 768);
    for (const char *language : {"English", "Chinese"}) {
        SCOPED_TRACE(language);
        m_window->C_Language->setCurrentText(QString::fromLatin1(language));
        int collapsedOnDevices = 0;
        for (const QString &tab : m_window->Ribbon().tabNames()) {
            SCOPED_TRACE(tab.toStdString());
            m_window->SetActiveTab(tab);
            QCoreApplication::processEvents();
            TRibbonPanel *panel = m_window->RibbonPanel(tab);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(panel->width(), m_window->width());
            EXPECT_EQ(panel->horizontalScrollBar()->maximum(), 0) << "the bars run off the window";
            for (const QString &bar : m_window->Ribbon().barNames(tab)) {
                QWidget *frame = m_window->RibbonBar(bar);
                QToolButton *button = panel->collapsedButton(frame);
                if (!panel->isCollapsed(frame)) {
                    EXPECT_TRUE(frame->isVisible()) << bar.toStdString();
                    EXPECT_FALSE(button->isVisible()) << bar.toStdString();
                    continue;
                }
                collapsedOnDevices += tab == Tab::Devices;
                EXPECT_TRUE(button->isVisible()) << bar.toStdString();
                EXPECT_EQ(button->text(), TranslateText("FrmMain", bar + ".Caption", {})) << bar.toStdString();
                EXPECT_TRUE(button->menu()->isAncestorOf(frame)) << bar.toStdString();
            }
        }
        EXPECT_GT(collapsedOnDevices, 0);
        m_window->SetActiveTab(Tab::Devices);
        QCoreApplication::processEvents();
        const QString folder = QStringLiteral(STLX_BINARY_DIR "/tests/artefacts");
        QDir().mkpath(folder);
        EXPECT_TRUE(m_window->grab().save(folder
                                          + QStringLiteral("/mainwindow-devices-1366-%1-%2.png")
                                                .arg(QString::fromLatin1(language), QApplication::platformName())));
    }
    // A collapsed bar's menu shows the bar itself; choosing one of its commands closes the menu.
    TRibbonPanel *devices = m_window->RibbonPanel(Tab::Devices);
    for (const QString &bar : m_window->Ribbon().barNames(Tab::Devices)) {
        QWidget *frame = m_window->RibbonBar(bar);
        if (!devices->isCollapsed(frame))
            continue;
        QMenu *menu = devices->collapsedButton(frame)->menu();
        menu->popup(QPoint(0, 0));
        EXPECT_TRUE(QTest::qWaitFor([&] { return frame->isVisible(); }, 2000));
        auto *command = frame->findChild<QToolButton *>();
        ASSERT_NE(command, nullptr);
        command->click();
        EXPECT_FALSE(menu->isVisible());
        break;
    }
}
} // namespace

namespace {
// The ribbon's commands, the tray and the message boxes show the theme's icons from the program's
// own resources, whatever the desktop's theme.
TEST_F(MainWindow, RibbonTrayAndBoxesShowTheProgramsOwnIcons)
{
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    for (const QString &tab : m_window->Ribbon().tabNames())
        for (const QString &bar : m_window->Ribbon().barNames(tab))
            for (const QString &item : m_window->Ribbon().barItems(bar))
                if (QToolButton *button = m_window->RibbonButton(item)) {
                    EXPECT_FALSE(RibbonIconName(item).isEmpty()) << item.toStdString();
                    EXPECT_FALSE(button->icon().pixmap(32, 32).isNull()) << item.toStdString();
                }
    EXPECT_FALSE(m_window->TrayIcon1->icon().pixmap(32, 32).isNull());
    for (const char *name : {"dialog-information", "dialog-error", "dialog-question", "folder", "computer"})
        EXPECT_FALSE(StandardIcon(QString::fromLatin1(name)).pixmap(48, 48).isNull()) << name;
    EXPECT_TRUE(StandardIcon(QStringLiteral("no-such-icon")).isNull());
}
} // namespace
