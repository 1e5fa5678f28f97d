/*
 * Creates two web views inside widgets given by the caller and sends each load to one of them,
 * chosen by view(). Only WebBrowser2 has its loadFinished signal connected, so the script that
 * hides scroll bars runs for that view alone.
 */
#include "core/dashboard/ui/TDashboardBrowsers.h"

#include <QWebEngineView>

namespace {
// The parent widget owns the view and deletes it.
QWebEngineView *MakeView(QWidget *parent, const char *name)
{
    auto *view = new QWebEngineView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}
} // namespace

TDashboardBrowsers::TDashboardBrowsers(QWidget *overviewParent, QWidget *terminalsParent, QObject *parent)
    : QObject(parent), WebBrowser2(MakeView(overviewParent, "WebBrowser2")), WebBrowser3(MakeView(terminalsParent, "WebBrowser3"))
{
    connect(WebBrowser2, &QWebEngineView::loadFinished, this, &TDashboardBrowsers::WebBrowser2DocumentComplete);
}

void TDashboardBrowsers::LoadPage(DashboardPage page, const QUrl &url)
{
    view(page)->load(url);
}

void TDashboardBrowsers::BlankPage(DashboardPage page)
{
    // For the overview this load ends in loadFinished too, which is why the script tests
    // document.body first.
    view(page)->load(QUrl(QStringLiteral("about:blank")));
}

void TDashboardBrowsers::WebBrowser2DocumentComplete(bool ok)
{
    // The overview fits its browser: no scroll bars on the document itself.
    if (ok)
        WebBrowser2->page()->runJavaScript(QStringLiteral(
            "document.body && document.body.setAttribute('scroll', 'no');"
            "document.documentElement.style.overflow = 'hidden';"));
}
