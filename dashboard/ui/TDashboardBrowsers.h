#pragma once
#include "core/ui/webview.h"
#include "dashboard/dashboardhost.h"

#include <QObject>
#include <QPointer>

// The two embedded browsers of the main window that show the dashboard pages: WebBrowser2 (the
// kanban page, on the guide page of the system-management tab) and WebBrowser3 (the device page,
// beside the device-group tree). The main window owns and places the views; its DashboardHost
// LoadPage and BlankPage come here.
class TDashboardBrowsers : public QObject
{
    Q_OBJECT
public:
    TDashboardBrowsers(TWebView *webBrowser2, TWebView *webBrowser3, QObject *parent = nullptr);

    TWebView *view(DashboardPage page) const { return page == DashboardPage::Kanban ? m_webBrowser2 : m_webBrowser3; }
    void LoadPage(DashboardPage page, const QUrl &url);
    void BlankPage(DashboardPage page);

private:
    void WebBrowser2DocumentComplete(bool ok);

    QPointer<TWebView> m_webBrowser2;
    QPointer<TWebView> m_webBrowser3;
};
