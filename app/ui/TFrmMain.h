#pragma once
#include "dashboard/dashboardhost.h"
#include "core/ribbonmodel.h"
#include "app/connectionwatch.h"
#include "app/shellpolicy.h"
#include "core/ui/windowoperator.h"
#include "core/ui/tabpage.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QSystemTrayIcon;
class QTabBar;
class QTimer;
class QToolButton;
class QTreeWidget;
class DashboardBridge;
class TDashboardBrowsers;
class TFrmSplash;
class TSetupWizard;
class TMainServices;
class TRibbonArea;
class TRibbonPanel;

// The main window: a ribbon of seven tabs over a work area, a status bar with a clock, a tray icon.
// The work area holds the pages registered by the subsystems (see core/ui/tabpage.h); the window is
// the frame around them. Its logic sits in core/shell; the dashboard pages are driven by its
// DashboardBridge, for which the window is the host.
class TScheduledDownload;
class TFrmMain : public QMainWindow, public DashboardHost, public TFrameServices
{
    Q_OBJECT
public:
    explicit TFrmMain(const TPageRegistry &pages, QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The creation steps of the start-up, with the splash's percentages; ends with the login. The
    // set-up wizard runs on the first start.
    void FormCreate(TFrmSplash *splash, TSetupWizard *setupWizard = nullptr);
    // The program must end (abandoned login, exit, quit request); main() then does not run its loop.
    bool exitRequested() const { return m_exitRequested; }

    // Ribbon.
    QTabBar *dxRibbon1 = nullptr;
    QComboBox *C_Language = nullptr;
    QToolButton *S_Home = nullptr;
    QToolButton *S_Language = nullptr;
    QMenu *dxPopupMenu4 = nullptr;
    QToolButton *RibbonButton(const QString &name) const;
    QWidget *RibbonItem(const QString &name) const;
    QWidget *RibbonBar(const QString &name) const;
    TRibbonPanel *RibbonPanel(const QString &tab) const;
    const TRibbonModel &Ribbon() const { return m_ribbon; }
    QString ActiveTab() const;
    void SetActiveTab(const QString &tab);

    // Work area: one page at a time.
    QStackedWidget *WorkArea = nullptr;
    TTabPage *FrontPage() const;
    // A page by its object name, or by the ribbon item that brings it; null when none is registered.
    TTabPage *Page(const QString &objectName) const;
    TTabPage *PageShownBy(const QString &item) const;
    // The page to the front, its ribbon item pressed and the items of the other pages released.
    void ShowPage(TTabPage *page);

    // Status bar and tray.
    QStatusBar *SB_ = nullptr;
    QLabel *SB_Panels[4] = {};
    QSystemTrayIcon *TrayIcon1 = nullptr;
    QMenu *pm1 = nullptr;
    QAction *Show1 = nullptr, *Hide1 = nullptr, *Exit1 = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer3 = nullptr; // the scheduled download's timer (m_scheduledDownload's)

    // Handlers.
    void C_LanguageChange(int index);
    void TranslateMainForm();
    void dxRibbon1TabChanged(int index);
    void Timer1Timer();
    // The home page (the guide) to the front with its item pressed.
    void ShowHomePage();
    void UpdateDeptView();
    void S_HomeClick();
    void S_LanguageClick();
    void S_LockClick();
    void S_ReLoadClick();
    void Exit1Click();
    // The updater's request over the local socket: the exit without its question.
    void QuitRequested();
    // The one orderly stop of the services, with the state written to Att.ini. Besides the exit, the
    // database page (a new connection saved) and the restore call it; each ends the program after it.
    void SaveMainState();
    void MyOnTerminate();
    // Tells the device layer this window's ribbon state and download timer, and which controls the
    // operator's busy state disables.
    void ConnectDeviceOperations();

    bool ISlinkdb = false;
    bool EditedDeptFlag = false;
    QString Dbname;
    QString DisposeRecord;
    TMainServices *Services() const { return m_services.get(); }
    DashboardBridge &Bridge() const { return *m_bridge; }
    // The operator interface of the program's windows, for the logic this window starts.
    OperatorInterface &Operator() { return m_operator; }

    // DashboardHost.
    void LoadPage(DashboardPage page, const QUrl &url) override;
    void BlankPage(DashboardPage page) override;
    QString LanguageName() const override;
    void ShowForgottenPunchPage() override;

    // What the pages ask of the frame.
    void endProgram() override;
    void operatorChanged() override;
    bool changeLibraryPort(int port) override;
    TTerminalSelection *terminalSelection() override;
    QWidget *ribbonItem(const QString &item) override { return RibbonItem(item); }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TScheduledDownload *m_scheduledDownload = nullptr;
    void BuildRibbon();
    void BuildWorkArea(const TPageRegistry &pages);
    void ConnectPages();
    // The labels and tab sheets marked "captionFrom" take the caption of their ribbon item or tab.
    void RefreshPageCaptions();
    void BuildStatusBarAndTray();
    // The ribbon model from the logged-in operator's rights, or from nobody's, then shown.
    void ApplyRights();
    void ConnectCommand(const QString &item, std::function<void()> run);
    void FormShow();
    void StartServices();
    void FillDepartmentPickers();
    void ShowLogin(bool lockName);
    // The problems of the start-up the operator must see and its news (a restore it completed), in one
    // box (each is in the log already).
    void ShowStartProblems(const QStringList &problems, const QStringList &notices);
    void ExitProgram(bool ask);
    // The orderly exit, once no operation runs: state saved, services stopped, the exit backup.
    void FinishExit();
    // How often a waiting exit looks whether the operation has ended, in milliseconds.
    static constexpr int ExitRetryMs = 50;
    void EndProgram();
    void RefreshStatusPanels();
    QTreeWidget *PickerTree(const QString &name) const;

    TRibbonModel m_ribbon;
    TRibbonArea *m_ribbonArea = nullptr;
    struct PlacedPage
    {
        QString tab;
        QString showButton;
        TTabPage *page = nullptr;
    };
    QVector<PlacedPage> m_pages;
    QPointer<TTabPage> m_frontPage;
    std::unique_ptr<TMainServices> m_services;
    TDashboardBrowsers *m_browsers = nullptr;
    TWindowOperator m_operator{this};
    std::unique_ptr<DashboardBridge> m_bridge;
    bool m_servicesStarted = false;
    bool m_exitRequested = false;
    bool m_exiting = false;
    bool m_reLogin = false; // the login form was opened by locking or logging off, not by the start-up
    DatabaseConnectionWatch m_connectionWatch;
    bool m_exitWaits = false; // the exit waited for an operation (said once in the log)
    bool m_translating = false;
};

extern TFrmMain *FrmMain;
