#include "dashboard/ui/TDashboardBrowsers.h"

TDashboardBrowsers::TDashboardBrowsers(TWebView *webBrowser2, TWebView *webBrowser3, QObject *parent)
    : QObject(parent), m_webBrowser2(webBrowser2), m_webBrowser3(webBrowser3)
{
    // A window without the guide or device page has no browser for that dashboard page.
    for (TWebView *view : {webBrowser2, webBrowser3})
        if (view)
            view->setContextMenuPolicy(Qt::NoContextMenu);
    if (m_webBrowser2)
        connect(m_webBrowser2, &TWebView::loadFinished, this, &TDashboardBrowsers::WebBrowser2DocumentComplete);
}

void TDashboardBrowsers::LoadPage(DashboardPage page, const QUrl &url)
{
    if (TWebView *browser = view(page))
        browser->load(url);
}

void TDashboardBrowsers::BlankPage(DashboardPage page)
{
    if (TWebView *browser = view(page))
        browser->load(QUrl(QStringLiteral("about:blank")));
}

void TDashboardBrowsers::WebBrowser2DocumentComplete(bool ok)
{
    // The kanban page fits its browser: no scroll bars on the document itself.
    if (ok && m_webBrowser2)
        m_webBrowser2->runJavaScript(QStringLiteral("document.body && document.body.setAttribute('scroll', 'no');"
                                                    "document.documentElement.style.overflow = 'hidden';"));
}
