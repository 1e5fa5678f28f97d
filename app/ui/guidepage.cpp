#include "app/ui/shellpages.h"
#include "core/ui/placeholderpage.h"
#include "core/ui/webview.h"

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
};
} // namespace

TTabPage *CreateGuidePage(const TPageContext &context)
{
    return new TGuidePage(context);
}
