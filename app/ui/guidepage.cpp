#include "app/ui/shellpages.h"
#include "core/ui/placeholderpage.h"
#include "core/ui/webview.h"
#include "dashboard/dashboardbridge.h"

#include <QVBoxLayout>

namespace {
// The guide: the kanban page of the dashboard in WebBrowser2; the dashboard bridge loads it.
class TGuidePage : public TTabPage
{
public:
    explicit TGuidePage(const TPageContext &context) : TTabPage(context)
    {
        CaptionFrom(this, HomePageButton);
        auto *browser = new TWebView(this);
        browser->setObjectName(QStringLiteral("WebBrowser2"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
    }

protected:
    // The enrolment counters change on other tabs (employees added, imported or enrolled), and the
    // overview page is given them only when it connects: whenever the guide page comes into view
    // again, from another tab or after a login, the page is given them afresh.
    void showEvent(QShowEvent *event) override
    {
        TTabPage::showEvent(event);
        if (DashboardBridge *dashboard = context().dashboard; dashboard && !dashboard->DevicePageLoaded())
            dashboard->PushRegisterInfo();
    }
};
} // namespace

TTabPage *CreateGuidePage(const TPageContext &context)
{
    return new TGuidePage(context);
}
