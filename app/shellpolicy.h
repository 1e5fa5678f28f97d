#pragma once
#include "dashboard/dashboardhost.h"

#include <QDateTime>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// The decisions of the main window's shell, kept apart from its widgets so that they can be checked
// without a screen.

// The dashboard page a ribbon tab needs loaded; none: the tab keeps whichever is loaded (and an
// unknown tab changes nothing).
std::optional<DashboardPage> DashboardPageForTab(const QString &tab);

// On a screen wider than 1366 pixels the window opens 1366 x 768 centred; otherwise maximised (nullopt).
std::optional<QRect> MainWindowGeometry(const QRect &screen);

// The local help: Help/<language>/index.html when present, else the English one.
QString HelpPagePath(const QString &appDir, const QString &language);

// What the help tab shows when neither help page is in the program folder: a page in the program's
// language that names the missing files, in place of the web engine's own error page.
QString MissingHelpPage(const QString &appDir, const QString &language);

// The status bar clock's text: the computer's wall time with the weekday in the program's language.
QString ClockText(const QDateTime &now);

// The three text panels of the status bar: operator, version, company line.
QStringList StatusPanelTexts(const QString &operatorName, const QString &version, const QString &companyLine);
