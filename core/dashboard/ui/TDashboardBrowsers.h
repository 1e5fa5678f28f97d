#pragma once
#include "core/dashboard/dashboardhost.h"

#include <QObject>

class QWebEngineView;
class QWidget;

// The two embedded browsers of the main window that show the dashboard pages: WebBrowser2 (the
// overview, on the guide page of the system-management tab) and WebBrowser3 (the terminal cards,
// beside the device-group tree). The main window places the views and forwards its DashboardHost
// LoadPage and BlankPage here.
class TDashboardBrowsers : public QObject
{
    Q_OBJECT
public:
    // The views are created as children of the given parents (the guide page and the device panel).
    TDashboardBrowsers(QWidget *overviewParent, QWidget *terminalsParent, QObject *parent = nullptr);

    QWebEngineView *WebBrowser2 = nullptr;
    QWebEngineView *WebBrowser3 = nullptr;

    QWebEngineView *view(DashboardPage page) const { return page == DashboardPage::Overview ? WebBrowser2 : WebBrowser3; }
    void LoadPage(DashboardPage page, const QUrl &url);
    void BlankPage(DashboardPage page);

private:
    void WebBrowser2DocumentComplete(bool ok);
};
