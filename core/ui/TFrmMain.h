#pragma once
#include "core/dashboard/dashboardhost.h"
#include "core/ribbonmodel.h"
#include "core/shell/shellpolicy.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QStackedWidget;
class QStatusBar;
class QSystemTrayIcon;
class QTabBar;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QWebEngineView;
class DashboardBridge;
class TDashboardBrowsers;
class TFrmSplash;
class TMainServices;

// The main window: a ribbon of seven tabs over a work area whose panels and page controls the tabs
// bring to the front, a status bar with a clock, a tray icon. The pages of the subsystems live in the
// page controls; this window is the frame around them. Its logic sits in core/shell; the dashboard
// pages are driven by its DashboardBridge, for which the window is the host.
class TFrmMain : public QMainWindow, public DashboardHost
{
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The creation steps of the start-up, with the splash's percentages; ends with the login.
    void FormCreate(TFrmSplash *splash);
    // The program must end (abandoned login, exit, quit request); main() then does not run its loop.
    bool exitRequested() const { return m_exitRequested; }

    // Ribbon.
    QTabBar *dxRibbon1 = nullptr;
    QComboBox *C_Language = nullptr;
    QToolButton *S_Home = nullptr;
    QToolButton *S_Language = nullptr;
    QMenu *dxPopupMenu4 = nullptr;
    QToolButton *RibbonButton(const QString &name) const;
    QWidget *RibbonItem(const QString &name) const { return m_items.value(name); }
    QWidget *RibbonBar(const QString &name) const { return m_bars.value(name); }
    const TRibbonModel &Ribbon() const { return m_ribbon; }
    QString ActiveTab() const;
    void SetActiveTab(const QString &tab);

    // Work area.
    QStackedWidget *WorkArea = nullptr;
    QWidget *Panel16 = nullptr, *Panel2 = nullptr, *Panel15 = nullptr;
    QStackedWidget *Panel16Stack = nullptr;
    QTabWidget *PageControl1 = nullptr, *PageControl2 = nullptr, *PageControl3 = nullptr;
    QWidget *cxGrid3 = nullptr;
    QWebEngineView *WebBrowser1 = nullptr, *WebBrowser2 = nullptr, *WebBrowser3 = nullptr;
    QTreeWidget *cxTreeView2 = nullptr; // the device groups beside the device page
    QCheckBox *chk1 = nullptr; // minimise to the tray instead of closing
    QWidget *FrontPanel() const;

    // Status bar and tray.
    QStatusBar *SB_ = nullptr;
    QLabel *SB_Panels[4] = {};
    QSystemTrayIcon *TrayIcon1 = nullptr;
    QMenu *pm1 = nullptr;
    QAction *Show1 = nullptr, *Hide1 = nullptr, *Exit1 = nullptr;
    QTimer *Timer1 = nullptr;
    QTimer *Timer3 = nullptr; // the scheduled download: 1 s, armed by ScheduleNextDownload

    // Handlers.
    void C_LanguageChange(int index);
    void TranslateMainForm();
    void dxRibbon1TabChanged(int index);
    void Timer1Timer();
    void ShowSettingsPage(int page);
    void ShowDataPage(int page);
    void UpdateDeptView();
    void OpenHelp(int kind);
    void S_UpdateProgClick();
    void S_AboutClick();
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
    // Hands the device layer this window's progress window, boxes, ribbon state and download timer.
    void ConnectDeviceOperations();
    // The device-group tree's click: the selected group's terminals (the first node: all of the
    // operator's) listed and shown on the device page.
    void cxTreeView2Click();

    bool ISlinkdb = false;
    bool EditedDeptFlag = false;
    QString Dbname;
    QString DisposeRecord;
    TMainServices *Services() const { return m_services.get(); }
    DashboardBridge &Bridge() const { return *m_bridge; }

    // DashboardHost.
    void LoadPage(DashboardPage page, const QUrl &url) override;
    void BlankPage(DashboardPage page) override;
    QString LanguageName() const override;
    void OpenDoor() override;
    void ShowDevicePopupMenu() override;
    void ShowTerminalInformation() override;
    void RunDeviceOperation(int operation) override;
    void ShowForgottenPunchPage() override;
    void RefreshDeviceButtons() override;
    void BeginOperation(const QString &title, const QString &firstStep, int itemCount) override;
    bool NextItem(const QString &itemText) override;
    void EndOperation(const QString &finishedText, const QString &stoppedText) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildRibbon();
    void BuildWorkArea();
    void BuildStatusBarAndTray();
    QWidget *BuildBar(const QString &bar, const QStringList &items);
    QWidget *BuildItem(const QString &name);
    void ApplyRibbonVisibility();
    // The ribbon model from the logged-in operator's rights, or from nobody's, then shown.
    void ApplyRights();
    void ConnectCommand(const QString &item, std::function<void()> run);
    void TranslateRibbon();
    void FormShow();
    void StartServices();
    void FillDepartmentPickers();
    void ShowLogin(bool lockName);
    // The problems of the start-up the operator must see, in one box (each is in the log already).
    void ShowStartProblems(const QStringList &problems);
    void ExitProgram(bool ask);
    void EndProgram();
    void ShowPage(QTabWidget *control, const QStringList &buttons, int page);
    void ReleaseButtons(const QStringList &names);
    void PressButton(const QString &name);
    void RefreshStatusPanels();
    QTreeWidget *PickerTree(const QString &name) const;

    TRibbonModel m_ribbon;
    QHash<QString, QWidget *> m_items;
    QHash<QString, QWidget *> m_itemRows; // what the bar holds: the button, or the editor with its caption
    QHash<QString, QWidget *> m_bars;
    QHash<QString, QWidget *> m_tabPages;
    std::unique_ptr<TMainServices> m_services;
    TDashboardBrowsers *m_browsers = nullptr;
    std::unique_ptr<DashboardBridge> m_bridge;
    bool m_servicesStarted = false;
    bool m_exitRequested = false;
    bool m_exiting = false;
    bool m_translating = false;
};

extern TFrmMain *FrmMain;
