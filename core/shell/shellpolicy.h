#pragma once
#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// The decisions of the main window's shell, kept apart from its widgets so that they can be checked
// without a screen.

// The two dashboard pages: the kanban page lives on the guide page, the device page on the devices tab.
enum class DashboardPage { None, Kanban, Device };

// What a ribbon tab brings to the front.
struct TabPlan
{
    DashboardPage page = DashboardPage::None;
    QString frontPanel;   // the work panel shown for the tab
    QString frontControl; // the control inside it brought to the front; empty: the panel itself
};
// The plan of a ribbon tab by its name; an unknown tab changes nothing.
TabPlan PlanForTab(const QString &tab);

// Which dashboard page is loaded. Only one page is connected at a time, so a switch blanks the other
// browser and restarts the WebSocket server; switching to the page already loaded does nothing.
class DashboardPageState
{
public:
    // True when the page must be loaded now (and the other one blanked); marks it loaded.
    bool switchTo(DashboardPage page);
    bool devicePageLoaded() const { return m_devicePageLoaded; }
    void reset() { m_devicePageLoaded = false; }

private:
    bool m_devicePageLoaded = false; // DevicePageLoaded
};

// The address of a dashboard page with what the page reads from it: the run's token, the server's port
// and the interface language.
QString DashboardPageAddress(const QString &appDir, DashboardPage page, const QString &token, int port,
                             const QString &language);

// On a screen wider than 1366 pixels the window opens 1366 x 768 centred; otherwise maximised (nullopt).
std::optional<QRect> MainWindowGeometry(const QRect &screen);

// The local help: Help/<language>/index.html when present, else the English one.
QString HelpPagePath(const QString &appDir, const QString &language);

// The status bar clock's text.
QString ClockText(const QDateTime &now);

// The three text panels of the status bar: operator, version, company line.
QStringList StatusPanelTexts(const QString &operatorName, const QString &version, const QString &companyLine);

// The settings pages and the data-management pages by number, with the buttons that show them.
const QStringList &SettingsPageButtons(); // page 0 ... 12
const QStringList &DataPageButtons();     // page 0 ... 6
inline constexpr int GuidePage = 12;
inline constexpr int PasswordPage = 11;
