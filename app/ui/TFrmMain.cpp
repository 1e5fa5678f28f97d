#include "app/ui/TFrmMain.h"

#include "attendance/rules.h"
#include "dashboard/dashboardbridge.h"
#include "dashboard/ui/TDashboardBrowsers.h"
#include "core/db/datamodule.h"
#include "core/db/maintenance.h"
#include "core/language.h"
#include "core/login/operatorlogin.h"
#include "core/messagepump.h"
#include "core/operatorrights.h"
#include "core/settings.h"
#include "app/connectionwatch.h"
#include "core/languagechange.h"
#include "app/mainservices.h"
#include "app/startup.h"
#include "core/barids.h"
#include "core/ribbondeclaration.h"
#include "core/tabids.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/TFrmLogin.h"
#include "core/ui/TFrmProcess.h"
#include "app/ui/TFrmSplash.h"
#include "core/ui/TFrmSure.h"
#include "app/ui/backupprogress.h"
#include "core/ui/formtranslation.h"
#include "core/ui/ribbonarea.h"
#include "core/ui/ribbonparts.h"
#include "app/ui/shellpages.h"
#include "core/ui/standardicons.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "core/ui/updateprompt.h"
#include "core/ui/webview.h"
#include "core/updatecheck.h"
#include "devicecomm/checkinstore.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/scheduleddownload.h"
#include "platform/appdir.h"
#include "platform/filelookup.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

TFrmMain *FrmMain = nullptr;

Q_LOGGING_CATEGORY(lcMainWindow, "stlx.mainwindow")

namespace {

// The ribbon's colour scheme, recorded at the exit.
const QString RibbonStyle = QStringLiteral("Blue");

// The commands of the shell itself sit on the system tab beside the settings bar.
const QString &ShellBar = Bar::Shell;
QStringList ShellBarItems()
{
    QStringList items;
    if (const TRibbonBarDeclaration *bar = FindRibbonBar(ShellBar))
        for (const TRibbonItemDeclaration &item : bar->items)
            items << item.name;
    return items;
}

} // namespace

TFrmMain::TFrmMain(const TPageRegistry &pages, QWidget *parent) : QMainWindow(parent), m_ribbon(TRibbonModel::Standard())
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Stellanox Standard"));
    setMinimumSize(1024, 640);
    m_ribbon.addBar(ShellBar, Tab::Settings, ShellBarItems());
    m_bridge = std::make_unique<DashboardBridge>(*this, m_operator, AppDir());
    BuildRibbon();
    BuildWorkArea(pages);
    BuildStatusBarAndTray();
    // The dashboard's pages show in the browsers of the guide and device pages.
    m_browsers = new TDashboardBrowsers(findChild<TWebView *>(QStringLiteral("WebBrowser2")),
                                        findChild<TWebView *>(QStringLiteral("WebBrowser3")), this);
    // The device layer tells the dashboard what changed on a terminal.
    DeviceSession().events.pushDeviceUpdate = [this](qint64 machineId) { m_bridge->PushDeviceUpdate(machineId); };
    DeviceSession().events.pushCardDeviceChange = [this](int kind, const QString &terminalNumber, const QString &checked) {
        m_bridge->PushCardDeviceChange(kind, terminalNumber, checked);
    };
    DeviceSession().events.deviceTabActive = [this] { return ActiveTab() == Tab::Devices; };
    ConnectDeviceOperations();
    qApp->installEventFilter(this);
    // Nobody is logged in yet.
    ApplyRights();
}

TFrmMain::~TFrmMain()
{
    // The device layer outlives the window: it must not call into it any more.
    DeviceSession().events = TDeviceCommEvents{};
    qApp->removeEventFilter(this);
    if (FrmMain == this)
        FrmMain = nullptr;
}

QToolButton *TFrmMain::RibbonButton(const QString &name) const
{
    return m_ribbonArea->commandButton(name);
}

QWidget *TFrmMain::RibbonItem(const QString &name) const
{
    return m_ribbonArea->item(name);
}

QWidget *TFrmMain::RibbonBar(const QString &name) const
{
    return m_ribbonArea->bar(name);
}

TRibbonPanel *TFrmMain::RibbonPanel(const QString &tab) const
{
    return m_ribbonArea->panel(tab);
}

void TFrmMain::BuildRibbon()
{
    m_ribbonArea = new TRibbonArea(m_ribbon, ShellBar, this);
    S_Home = m_ribbonArea->homeButton();
    S_Language = m_ribbonArea->languageButton();
    dxRibbon1 = m_ribbonArea->tabs();
    C_Language = m_ribbonArea->languageBox();
    connect(dxRibbon1, &QTabBar::currentChanged, this, &TFrmMain::dxRibbon1TabChanged);

    dxPopupMenu4 = new QMenu(this);
    dxPopupMenu4->setObjectName(QStringLiteral("dxPopupMenu4"));

    connect(S_Home, &QToolButton::clicked, this, &TFrmMain::S_HomeClick);
    connect(S_Language, &QToolButton::clicked, this, &TFrmMain::S_LanguageClick);
    connect(C_Language, &QComboBox::currentIndexChanged, this, &TFrmMain::C_LanguageChange);
    const QHash<QString, void (TFrmMain::*)()> handlers = {{QStringLiteral("S_Lock"), &TFrmMain::S_LockClick},
                                                           {QStringLiteral("S_ReLoad"), &TFrmMain::S_ReLoadClick},
                                                           {QStringLiteral("S_Exit"), &TFrmMain::Exit1Click}};
    for (auto it = handlers.begin(); it != handlers.end(); ++it)
        ConnectCommand(it.key(), [this, handler = it.value()] { (this->*handler)(); });
    // The real-time monitor is stopped until the devices page starts it.
    RibbonButton(QStringLiteral("S_End"))->setEnabled(false);

    setMenuWidget(m_ribbonArea);
}

// A ribbon command runs only while the ribbon grants it (the operator's rights, or nobody logged in),
// however it is reached: its button, a menu, the keyboard or a page.
void TFrmMain::ConnectCommand(const QString &item, std::function<void()> run)
{
    QToolButton *button = RibbonButton(item);
    if (!button) {
        qCWarning(lcMainWindow) << "no ribbon command" << item << "to connect";
        return;
    }
    connect(button, &QToolButton::clicked, this, [this, item, run = std::move(run)] {
        if (!m_ribbon.itemShown(item)) {
            qCInfo(lcMainWindow) << "command not run without the right to it:" << item;
            return;
        }
        run();
    });
}

void TFrmMain::ApplyRights()
{
    if (LoginUser.LoggedIn)
        ApplyOperatorRights(m_ribbon);
    else
        ApplyNoOperatorRights(m_ribbon, ISlinkdb);
    // The operator's own commands need an operator.
    for (const char *item : {"S_ModifyPWD", "S_Lock", "S_ReLoad"})
        m_ribbon.setItemVisible(QString::fromLatin1(item), LoginUser.LoggedIn);
    m_ribbonArea->applyVisibility();
    for (const PlacedPage &placed : m_pages)
        placed.page->rightsChanged();
}

void TFrmMain::BuildWorkArea(const TPageRegistry &pages)
{
    WorkArea = new QStackedWidget(this);
    WorkArea->setObjectName(QStringLiteral("WorkArea"));
    setCentralWidget(WorkArea);

    TPageContext context;
    context.dm = DM;
    context.op = &m_operator;
    context.ribbon = &m_ribbon;
    context.editedDeptFlag = &EditedDeptFlag;
    context.frame = this;
    context.dashboard = m_bridge.get();
    for (const TTabPageEntry &entry : pages.entries()) {
        if (!m_ribbon.hasTab(entry.tab) || (!entry.showButton.isEmpty() && !RibbonButton(entry.showButton))) {
            qCWarning(lcMainWindow) << "page" << entry.objectName << "left out: no tab" << entry.tab << "or item"
                                    << entry.showButton;
            continue;
        }
        TTabPage *page = entry.create(context);
        page->setObjectName(entry.objectName);
        WorkArea->addWidget(page);
        m_pages.push_back({entry.tab, entry.showButton, page});
    }
    ConnectPages();
    RefreshPageCaptions();
    if (TTabPage *home = PageShownBy(HomePageButton))
        WorkArea->setCurrentWidget(home);
    m_frontPage = FrontPage();
    if (m_frontPage)
        m_frontPage->pageShown();
    // The page in front is told when it leaves, the next one when it comes.
    connect(WorkArea, &QStackedWidget::currentChanged, this, [this] {
        if (m_frontPage)
            m_frontPage->pageHidden();
        m_frontPage = FrontPage();
        if (m_frontPage)
            m_frontPage->pageShown();
    });
}

void TFrmMain::endProgram()
{
    SaveMainState();
    EndProgram();
}

void TFrmMain::operatorChanged()
{
    EditedDeptFlag = true;
    ApplyRights();
}

bool TFrmMain::changeLibraryPort(int port)
{
    // Before the first show the library is not running: it starts on the stored port then.
    if (!m_servicesStarted || !m_services)
        return true;
    return m_services->changeDeviceLibraryPort(port, BaseSet.EnableLog);
}

TTerminalSelection *TFrmMain::terminalSelection()
{
    // The page that owns the device selection offers it by being one.
    for (const PlacedPage &placed : std::as_const(m_pages))
        if (auto *selection = dynamic_cast<TTerminalSelection *>(placed.page))
            return selection;
    return nullptr;
}

// A page's item brings it to the front; the items it handles run its handlers (while the ribbon
// grants them, as every command).
void TFrmMain::ConnectPages()
{
    for (const PlacedPage &placed : std::as_const(m_pages)) {
        if (!placed.showButton.isEmpty())
            ConnectCommand(placed.showButton, [this, page = placed.page] { ShowPage(page); });
        const QHash<QString, std::function<void()>> handlers = placed.page->ribbonHandlers();
        for (auto it = handlers.begin(); it != handlers.end(); ++it)
            ConnectCommand(it.key(), it.value());
    }
}

void TFrmMain::BuildStatusBarAndTray()
{
    SB_ = new QStatusBar(this);
    SB_->setObjectName(QStringLiteral("SB_"));
    SB_->setSizeGripEnabled(false);
    SB_->setStyleSheet(QStringLiteral("QStatusBar { background: #1f4e8c; color: white; }"
                                      "QStatusBar QLabel { color: white; padding: 2px 12px; }"
                                      "QStatusBar::item { border: none; border-right: 1px solid #3f6ea8; }"));
    for (int i = 0; i < 4; ++i) {
        SB_Panels[i] = new QLabel(SB_);
        SB_Panels[i]->setObjectName(QStringLiteral("SB_Panel%1").arg(i));
        SB_Panels[i]->setProperty("tag", 1); // the window fills the panels itself
        if (i == 3)
            SB_->addPermanentWidget(SB_Panels[i]);
        else
            SB_->addWidget(SB_Panels[i], i == 2 ? 1 : 0);
    }
    SB_Panels[2]->setText(TranslateText(QStringLiteral("Resource"), QStringLiteral("Company"), QStringLiteral("Stellanox")));
    setStatusBar(SB_);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);
    Timer1->start();
    Timer1Timer();
    m_scheduledDownload = new TScheduledDownload(
        DeviceSession(), m_operator, [] { return DeviceSession().closing; }, this);
    Timer3 = m_scheduledDownload->timer();

    pm1 = new QMenu(this);
    pm1->setObjectName(QStringLiteral("pm1"));
    Show1 = pm1->addAction(QStringLiteral("Show"));
    Show1->setObjectName(QStringLiteral("Show1"));
    Hide1 = pm1->addAction(QStringLiteral("Hide"));
    Hide1->setObjectName(QStringLiteral("Hide1"));
    Exit1 = pm1->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    connect(Show1, &QAction::triggered, this, [this] {
        showNormal();
        raise();
        activateWindow();
    });
    connect(Hide1, &QAction::triggered, this, &QWidget::showMinimized);
    connect(Exit1, &QAction::triggered, this, &TFrmMain::Exit1Click);
    TrayIcon1 = new QSystemTrayIcon(this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setIcon(StandardIcon(QStringLiteral("x-office-calendar")));
    TrayIcon1->setToolTip(QStringLiteral("Stellanox Standard"));
    TrayIcon1->setContextMenu(pm1);
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            Show1->trigger();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable())
        TrayIcon1->show();
    setWindowIcon(TrayIcon1->icon());
}

QString TFrmMain::ActiveTab() const
{
    return m_ribbonArea->tabAt(dxRibbon1->currentIndex());
}

void TFrmMain::SetActiveTab(const QString &tab)
{
    for (int i = 0; i < dxRibbon1->count(); ++i) {
        if (m_ribbonArea->tabAt(i) == tab) {
            dxRibbon1->setCurrentIndex(i);
            return;
        }
    }
}

TTabPage *TFrmMain::FrontPage() const
{
    return static_cast<TTabPage *>(WorkArea->currentWidget());
}

TTabPage *TFrmMain::Page(const QString &objectName) const
{
    for (const PlacedPage &placed : m_pages)
        if (placed.page->objectName() == objectName)
            return placed.page;
    return nullptr;
}

TTabPage *TFrmMain::PageShownBy(const QString &item) const
{
    for (const PlacedPage &placed : m_pages)
        if (!item.isEmpty() && placed.showButton == item)
            return placed.page;
    return nullptr;
}

QTreeWidget *TFrmMain::PickerTree(const QString &name) const
{
    return qobject_cast<QTreeWidget *>(m_ribbonArea->item(name));
}

void TFrmMain::FormCreate(TFrmSplash *splash, TSetupWizard *setupWizard)
{
    const auto step = [splash](int percent) {
        if (splash)
            splash->Step(percent);
    };
    const auto dropSplash = [splash] {
        if (splash)
            splash->hide();
    };
    step(10);
    const QRect screenRect = screen() ? screen()->geometry() : QRect();
    if (const auto window = MainWindowGeometry(screenRect)) {
        setGeometry(*window);
    } else {
        // Where no window manager maximises the window (a kiosk X server), it takes the screen's room
        // itself; its minimum size would leave it at 1024x640 otherwise.
        if (screen())
            setGeometry(screen()->availableGeometry());
        setWindowState(Qt::WindowMaximized);
    }

    m_reLogin = false;
    step(15);
    const QStringList languages = ListLanguages();
    {
        const QSignalBlocker blocker(C_Language);
        C_Language->clear();
        C_Language->addItems(languages);
        C_Language->setCurrentIndex(-1);
    }
    for (const QString &language : languages) {
        QAction *action = dxPopupMenu4->addAction(language);
        connect(action, &QAction::triggered, this, [this, language] { C_Language->setCurrentText(language); });
    }
    dxPopupMenu4->addSeparator();
    for (const QString &name :
         {QStringLiteral("S_ModifyPWD"), QStringLiteral("S_Lock"), QStringLiteral("S_ReLoad"), QStringLiteral("S_Exit")}) {
        QToolButton *button = RibbonButton(name);
        QAction *action = dxPopupMenu4->addAction(button->text());
        action->setObjectName(name + QStringLiteral("Item"));
        connect(action, &QAction::triggered, button, &QToolButton::click);
    }

    SettingsHooks hooks;
    hooks.applyLanguage = [this](int index) {
        // The list's change event runs also when the stored language is the one already selected.
        if (C_Language->currentIndex() == index)
            C_LanguageChange(index);
        else
            C_Language->setCurrentIndex(index);
    };
    hooks.runSetupWizard = [this, dropSplash, setupWizard](const QString &language) {
        // The splash would stand over the wizard's window.
        dropSplash();
        if (!RunFirstStart(language, setupWizard))
            m_exitRequested = true;
    };
    const LoadedSettings loaded = LoadSettings(languages, hooks);
    if (BaseSet.LanguageIndex < 0)
        TranslateMainForm();
    Dbname = loaded.dbConnection;
    qCInfo(lcStartup) << "settings loaded";
    // What went wrong on the way that the operator must know, shown together before the login.
    QStringList problems, notices;
    if (!loaded.unreadable.isEmpty()) {
        problems << FormatText(TranslateText(QStringLiteral("Resource"), QStringLiteral("IniUnreadable"),
                                             QStringLiteral("无法读取设置文件 %s（%s），本次运行使用默认设置。")),
                               {QDir::toNativeSeparators(AttIniPath()), loaded.unreadable});
        qCWarning(lcStartup) << "settings file not readable:" << loaded.unreadable;
    }
    step(20);

    QString error;
    const bool folders = PrepareProgramFolder(AppDir(), &error, &problems);
    step(40);
    if (!folders) {
        dropSplash();
        ShowStartProblems(problems, notices);
        QMessageBox::critical(this, windowTitle(), error);
        return;
    }
    EditedDeptFlag = false;
    step(60);
    FillCodeTables();
    m_services = std::make_unique<TMainServices>(*DM);

    if (TTabPage *home = PageShownBy(HomePageButton))
        WorkArea->setCurrentWidget(home);
    step(80);

    ISlinkdb = false;
    if (!OpenProgramDatabase(*DM, Dbname, &error, &problems, &notices)) {
        dropSplash();
        ShowStartProblems(problems, notices);
        qCWarning(lcStartup) << "database not opened:" << DM->connectionError();
        // The reason goes with the box: the operator mends the connection from it.
        ShowInfo(MsgBoxCaption,
                 TranslateText(QStringLiteral("Resource"), QStringLiteral("LinkDBError"),
                               QStringLiteral("数据库连接失败，请重新配置数据库！"))
                     + QStringLiteral("\n") + DM->connectionError(),
                 2);
        // No operator without a database: the window offers the database page and the exit.
        ApplyRights();
        return;
    }
    if (!DM->writeProblem().isEmpty()) {
        problems << FormatText(TranslateText(QStringLiteral("Resource"), QStringLiteral("DBNotWritable"),
                                             QStringLiteral("数据库无法写入（%s），所做的修改不会被保存！")),
                               {DM->writeProblem()});
        qCWarning(lcStartup) << "database not writable:" << DM->writeProblem();
    }
    ISlinkdb = true;
    DeviceSession().closing = false;
    step(100);
    dropSplash();
    ShowStartProblems(problems, notices);

    if (m_exitRequested)
        return;
    ShowLogin(false);
}

void TFrmMain::ShowStartProblems(const QStringList &problems, const QStringList &notices)
{
    // The failure picture only when something went wrong; news alone comes as information.
    if (const QStringList texts = problems + notices; !texts.isEmpty())
        ShowInfo(MsgBoxCaption, texts.join(QStringLiteral("\n\n")), problems.isEmpty() ? 1 : 2);
}

void TFrmMain::ShowLogin(bool lockName)
{
    TFrmLogin login(isVisible() ? this : nullptr);
    login.reopened = m_reLogin;
    if (lockName) {
        login.U_Name->setText(LoginUser.Name);
        login.U_Name->setEnabled(false);
    }
    connect(&login, &TFrmLogin::loggedIn, this, [this] {
        EditedDeptFlag = true;
        UpdateDeptView();
    });
    // The moment the operator can type: what the start-up benchmark waits for.
    struct ShownReporter : QObject
    {
        using QObject::QObject;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Show)
                qCInfo(lcStartup) << "login window shown";
            return QObject::eventFilter(watched, event);
        }
    } reporter;
    login.installEventFilter(&reporter);
    login.exec();
    login.removeEventFilter(&reporter);
    if (m_exiting || m_exitRequested)
        return;
    if (!LoginUser.LoggedIn) {
        // Locked or logged off and nobody logs in again: the services stop in order before the end.
        if (m_reLogin) {
            DeviceSession().closing = true;
            m_exiting = true;
            SaveMainState();
        }
        EndProgram();
        return;
    }
    if (m_reLogin) {
        show();
        ShowHomePage();
    }
}

void TFrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFrmMain::FormShow()
{
    if (TTabPage *home = PageShownBy(HomePageButton))
        WorkArea->setCurrentWidget(home);
    if (!ISlinkdb || !LoginUser.LoggedIn)
        return;

    RefreshStatusPanels();
    FillDepartmentPickers();
    ApplyRights();
    DM->QryRecStatus.open();
    DM->QryMachine.open();
    const QDate firstOfMonth(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    for (const char *name : {"E_From", "E_From2", "E_From3"}) {
        if (auto *date = qobject_cast<QDateEdit *>(m_ribbonArea->item(QString::fromLatin1(name))))
            date->setDate(firstOfMonth);
    }
    SetActiveTab(Tab::Settings);
    DM->QryDeviceCard.open();
    DM->QryDeviceList.open();
    m_scheduledDownload->scheduleNext();
    // Employee ids are digits in text: they sort as numbers.
    DM->QrySearchUser.setSql(QStringLiteral(
        "SELECT Userinfo.Userid, Userinfo.Usercode, Userinfo.Name, Userinfo.Deptid, Userinfo.Duty, Userinfo.IDCard,"
        " Userinfo.Cardnum, Userinfo.Picture, Dept.DeptName FROM Userinfo LEFT JOIN Dept ON Userinfo.Deptid=Dept.Deptid"
        " order by Cast(Userinfo.Userid as bigint)"));
    DM->QrySearchUser.open();
    DM->QryDevice.open();

    if (m_reLogin) {
        if (DM->QryUser.isOpen())
            DM->QryUser.close();
        return;
    }
    if (!m_servicesStarted)
        StartServices();
}

void TFrmMain::StartServices()
{
    m_servicesStarted = true;
    Tupdate *update = m_services->startUpdateCheck(AppDir());
    connect(update, &QThread::finished, this, &TFrmMain::MyOnTerminate);
    m_services->startDeviceLibrary(BaseSet.NetPort, BaseSet.EnableLog);
    // The terminal list, the dashboard server and the kanban page on the guide page.
    if (!m_bridge->Start()) {
        ShowInfo(
            MsgBoxCaption,
            TranslateText(QStringLiteral("Message"), QStringLiteral("Msg300"), QStringLiteral("端口6161被占用，系统终止运行！")),
            2);
        // The library already listens on its port: it stops in order before the end.
        m_exiting = true;
        SaveMainState();
        EndProgram();
        return;
    }

    // The calls only queue requests in the library; the connections complete later through the pump.
    const int terminals = DM->QryDevice.recordCount();
    const bool showProgress = terminals > 0 && FrmProcess;
    const QString connecting = TranslateText(QStringLiteral("Message"), QStringLiteral("msg279"), QStringLiteral("连接设备 "));
    if (showProgress) {
        FrmProcess->Memo1->clear();
        FrmProcess->setWindowTitle(
            TranslateText(QStringLiteral("Message"), QStringLiteral("msg278"), QStringLiteral("启动中...")));
        FrmProcess->Label1->setText(connecting);
        FrmProcess->Gauge1->setRange(0, terminals);
        FrmProcess->Gauge1->setValue(0);
        FrmProcess->S_Stop->setEnabled(false);
        FrmProcess->show();
    }
    m_services->connectTerminals([&](const std::optional<TerminalCall> &call) {
        ProcessMessages();
        if (!showProgress)
            return;
        if (call)
            FrmProcess->AddLog(connecting + QLatin1Char(' ') + call->name + QStringLiteral(" ..."));
        FrmProcess->Gauge1->setValue(FrmProcess->Gauge1->value() + 1);
    });
    if (showProgress)
        FrmProcess->hide();
    qCInfo(lcStartup) << "services started";
}

void TFrmMain::FillDepartmentPickers()
{
    QList<QTreeWidget *> pickers;
    for (const QString &name : RibbonDepartmentPickers())
        pickers << PickerTree(name);
    FillRibbonDepartmentPickers(pickers, LoginUser.Name);
}

void TFrmMain::UpdateDeptView()
{
    if (!EditedDeptFlag)
        return;
    FillDepartmentPickers();
    // The pages' own trees and lists are read again when each is next shown.
    for (const PlacedPage &placed : std::as_const(m_pages))
        placed.page->operatorDataChanged();
    EditedDeptFlag = false;
}

void TFrmMain::RefreshStatusPanels()
{
    const QStringList texts = StatusPanelTexts(LoginUser.Name, GetClientVersion(), SB_Panels[2]->text());
    for (int i = 0; i < 3; ++i)
        SB_Panels[i]->setText(texts.at(i));
}

void TFrmMain::C_LanguageChange(int index)
{
    if (index < 0 || m_translating)
        return;
    QString error;
    if (!ChangeLanguage(C_Language->itemText(index), &error)) {
        QMessageBox::critical(this, windowTitle(), error);
        return;
    }
    QFont font = this->font();
    font.setFamily(FontSet.Name);
    font.setPointSize(FontSet.Size > 0 ? FontSet.Size : font.pointSize());
    setFont(font);
    TranslateMainForm();
    RefreshStatusPanels();
    // The departed-staff node is the last root of a department tree with more than one node.
    for (const QString &name : RibbonDepartmentPickers()) {
        const QList<QTreeWidgetItem *> nodes = TreeNodes(PickerTree(name));
        if (nodes.size() > 1 && !nodes.constLast()->parent())
            nodes.constLast()->setText(0, LeaveStaffText);
    }
    for (const char *name : {"E_User", "E_User2"}) {
        if (auto *combo = qobject_cast<QComboBox *>(m_ribbonArea->item(QString::fromLatin1(name))); combo && combo->count() > 0)
            combo->setItemText(0, SelAllText);
    }
    if (!m_bridge->DevicePageLoaded()) {
        m_bridge->PushLanguage();
        // The overview's terminal rows carry words of the language before (the state, the pin
        // button): the page builds them again from the list in the new one.
        m_bridge->PushDeviceList();
    }
}

void TFrmMain::TranslateMainForm()
{
    m_translating = true;
    // The application's name first: the window system shows it after every window title that does
    // not end with it, and a title set before it would carry the name in the language before.
    const QString caption = TranslateText(MainSection, QStringLiteral("FrmMain.Caption"), windowTitle());
    QApplication::setApplicationDisplayName(caption);
    // The shared texts first: the pages put the "all" item and the captions of boxes in their lists.
    const TMainTexts texts = LoadMainTexts();
    ApplyMainTexts(texts);
    TranslateForm(this);
    m_ribbonArea->translate();
    RefreshPageCaptions();
    for (const PlacedPage &placed : std::as_const(m_pages))
        placed.page->retranslate();
    setWindowTitle(caption);
    if (QWindow *window = windowHandle())
        window->setTitle(caption);
    LeaveStaffText = texts.leaveStaff;
    // The clock's weekday in the new language now, not at its next tick.
    SB_Panels[3]->setText(ClockText(QDateTime::currentDateTime()));
    DisposeRecord = texts.disposeRecord;
    // The record-flag filter: its translated items and exactly one "invalid record" item after them.
    if (auto *flags = qobject_cast<QComboBox *>(m_ribbonArea->item(QStringLiteral("E_RecordFlag")))) {
        const int selected = flags->currentIndex();
        QStringList items = TranslateText(MainSection, QStringLiteral("E_RecordFlag.Items.Text"), QString())
                                .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        items << TranslateText(QStringLiteral("Resource"), QStringLiteral("Attflag9"), QStringLiteral("Invalid record"));
        flags->clear();
        flags->addItems(items);
        flags->setCurrentIndex(qMin(selected, flags->count() - 1));
    }
    for (QAction *action : {Show1, Hide1, Exit1})
        action->setText(TranslateText(MainSection, action->objectName() + QStringLiteral(".Caption"), action->text()));
    for (QAction *action : dxPopupMenu4->actions()) {
        if (QToolButton *button = RibbonButton(action->objectName().chopped(qMin<qsizetype>(4, action->objectName().size()))))
            action->setText(button->text());
    }
    m_translating = false;
}

void TFrmMain::RefreshPageCaptions()
{
    const auto captionOf = [this](const QString &source) {
        if (QToolButton *button = RibbonButton(source))
            return button->text();
        for (int i = 0; i < dxRibbon1->count(); ++i) {
            if (m_ribbonArea->tabAt(i) == source)
                return dxRibbon1->tabText(i);
        }
        return source;
    };
    for (QLabel *label : findChildren<QLabel *>()) {
        if (const QString source = label->property("captionFrom").toString(); !source.isEmpty())
            label->setText(captionOf(source));
    }
    for (QTabWidget *control : findChildren<QTabWidget *>()) {
        for (int i = 0; i < control->count(); ++i) {
            if (const QString source = control->widget(i)->property("captionFrom").toString(); !source.isEmpty())
                control->setTabText(i, captionOf(source));
        }
    }
}

void TFrmMain::dxRibbon1TabChanged(int index)
{
    if (!ISlinkdb || index < 0)
        return;
    if (QToolButton *stop = RibbonButton(QStringLiteral("S_End")); stop->isEnabled())
        stop->click();
    DM->QryDept.refresh();
    UpdateDeptView();

    const QString tab = m_ribbonArea->tabAt(index);
    if (const auto page = DashboardPageForTab(tab))
        m_bridge->SwitchToPage(*page);
    if (tab == Tab::Settings || tab == Tab::Personnel)
        m_bridge->LoadDeviceCards();
    else if (tab == Tab::Devices)
        m_ribbonArea->release({QStringLiteral("S_SearchC")});
    else if (tab == Tab::Help)
        m_ribbonArea->release({QStringLiteral("S_AskQuestion"), QStringLiteral("S_Question")});

    // The tab's own page, or the home page until one of the tab's items brings a page.
    for (const PlacedPage &placed : std::as_const(m_pages)) {
        if (placed.tab == tab && placed.showButton.isEmpty()) {
            ShowPage(placed.page);
            return;
        }
    }
    ShowHomePage();
}

void TFrmMain::ShowHomePage()
{
    if (TTabPage *home = PageShownBy(HomePageButton))
        ShowPage(home);
}

void TFrmMain::ShowPage(TTabPage *page)
{
    const auto placed = std::find_if(m_pages.cbegin(), m_pages.cend(), [page](const PlacedPage &p) { return p.page == page; });
    if (placed == m_pages.cend())
        return;
    // A pressed item says that its page is in front.
    QStringList pageItems;
    for (const PlacedPage &other : std::as_const(m_pages))
        if (!other.showButton.isEmpty())
            pageItems << other.showButton;
    m_ribbonArea->release(pageItems);
    WorkArea->setCurrentWidget(page);
    if (!placed->showButton.isEmpty())
        m_ribbonArea->press(placed->showButton);
}

void TFrmMain::Timer1Timer()
{
    if (DeviceSession().closing) {
        Timer1->stop();
        return;
    }
    Timer1->stop();
    SB_Panels[3]->setText(ClockText(QDateTime::currentDateTime()));
    if (ISlinkdb && DM)
        m_connectionWatch.tick(*DM, m_operator);
    Timer1->start();
}

void TFrmMain::S_HomeClick()
{
    SetActiveTab(Tab::Settings);
    RibbonButton(HomePageButton)->click();
}

void TFrmMain::S_LanguageClick()
{
    dxPopupMenu4->popup(QCursor::pos());
}

void TFrmMain::S_LockClick()
{
    hide();
    m_reLogin = true;
    ShowLogin(true);
}

void TFrmMain::S_ReLoadClick()
{
    hide();
    m_reLogin = true;
    ShowLogin(false);
}

void TFrmMain::closeEvent(QCloseEvent *event)
{
    if (m_exitRequested) {
        event->accept();
        return;
    }
    // The window is never closed directly: it goes to the tray or asks the exit question.
    event->ignore();
    if (MinimiseOnClose())
        Hide1->trigger();
    else
        RibbonButton(QStringLiteral("S_Exit"))->click();
}

bool TFrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The Alt key never reaches the ribbon.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Alt)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmMain::Exit1Click()
{
    ExitProgram(true);
}

void TFrmMain::QuitRequested()
{
    qCInfo(lcStartup) << "quit requested";
    ExitProgram(false);
}

void TFrmMain::ExitProgram(bool ask)
{
    if (m_exiting)
        return;
    if (ask
        && !ShowSure(SureBoxCaption,
                     TranslateText(QStringLiteral("Resource"), QStringLiteral("ExitSystem"),
                                   QStringLiteral("确定要退出考勤管理系统吗？")),
                     false)
                .confirmed)
        return;
    m_exiting = true;
    DeviceSession().closing = true;
    FinishExit();
}

void TFrmMain::FinishExit()
{
    // A quit request (the updater's) or the exit command can arrive while an operation, a download of a
    // million records, handles its events: the exit and its backup would then run in the middle of it
    // and of its transaction, where the backup fails. The operation is told to stop, and the exit runs
    // once it has returned.
    if (HandlingMessagesOfAnOperation() || CheckinDownload::running()) {
        BusyFlag = false;
        if (!std::exchange(m_exitWaits, true))
            qCInfo(lcStartup) << "exit waits for the running operation to end";
        QTimer::singleShot(ExitRetryMs, this, &TFrmMain::FinishExit);
        return;
    }
    if (QToolButton *stop = RibbonButton(QStringLiteral("S_End")); stop->isEnabled())
        stop->click();
    SaveMainState();
    // Only an operator who may back up gets the backup at exit; a failed one tells him in its box.
    if (ISlinkdb && LoginUser.LoggedIn && m_ribbon.itemShown(QStringLiteral("S_BackupToDB")) && BaseSet.AutoBackupDB) {
        TProcessBackupProgress progress(FrmProcess, RibbonButton(QStringLiteral("S_BackupToDB"))->text());
        BackupDatabase(true, &progress);
    }
    EndProgram();
}

void TFrmMain::SaveMainState()
{
    if (m_services)
        m_services->saveMainState({C_Language->currentText(), RibbonStyle, LoginUser.Name});
}

void TFrmMain::EndProgram()
{
    m_exitRequested = true;
    DeviceSession().closing = true;
    // Modal windows (the login, a question) end with the program.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
    TrayIcon1->hide();
    hide();
    QCoreApplication::exit(0);
}

void TFrmMain::MyOnTerminate()
{
    auto *update = qobject_cast<Tupdate *>(sender());
    UpdateCheckEnded(
        update && update->upbl(), [this] { RibbonButton(QStringLiteral("S_UpdateProg"))->click(); }, [this] { ApplyRights(); },
        AppDir());
}

void TFrmMain::LoadPage(DashboardPage page, const QUrl &url)
{
    m_browsers->LoadPage(page, url);
}

void TFrmMain::BlankPage(DashboardPage page)
{
    m_browsers->BlankPage(page);
}

QString TFrmMain::LanguageName() const
{
    return C_Language->currentText();
}

void TFrmMain::ConnectDeviceOperations()
{
    m_operator.SetGuardedWidgets({menuWidget(), static_cast<QWidget *>(WorkArea)});
    DeviceSession().events.realTimeMonitorRunning = [this] {
        const QToolButton *start = RibbonButton(QStringLiteral("S_Start"));
        return start && !start->isEnabled();
    };
}

void TFrmMain::ShowForgottenPunchPage()
{
    SetActiveTab(Tab::Data);
    RibbonButton(QStringLiteral("S_ForgetAtt"))->click();
}
