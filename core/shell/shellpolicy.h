#pragma once
#include "core/dashboard/dashboardhost.h"

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// The decisions of the main window's shell, kept apart from its widgets so that they can be checked
// without a screen.

// What a ribbon tab brings to the front.
struct TabPlan
{
    std::optional<DashboardPage> page; // none: the tab keeps whichever dashboard page is loaded
    QString frontPanel;   // the work panel shown for the tab
    QString frontControl; // the control inside it brought to the front; empty: the panel itself
};
// The plan of a ribbon tab by its name; an unknown tab changes nothing.
TabPlan PlanForTab(const QString &tab);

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
