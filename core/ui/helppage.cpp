/*
 * Shows the local help page in an embedded web view that fills its tab. The constructor only
 * builds the view; the page to load is chosen in pageShown, so the language current at that moment
 * decides the file.
 */
#include "core/language.h"
#include "core/shell/shellpolicy.h"
#include "core/ui/shellpages.h"
#include "platform/appdir.h"

#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace {
// The local help in WebBrowser1, in the window's language when the program folder has it.
class THelpPage : public TTabPage
{
public:
    explicit THelpPage(const TPageContext &context) : TTabPage(context)
    {
        m_browser = new QWebEngineView(this);
        m_browser->setObjectName(QStringLiteral("WebBrowser1"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_browser);
    }

    // Loads afresh on each showing, which picks up a language changed since the last one.
    void pageShown() override { m_browser->load(QUrl::fromLocalFile(HelpPagePath(AppDir(), CurrentLanguage()))); }

private:
    QWebEngineView *m_browser = nullptr;
};
} // namespace

TTabPage *CreateHelpPage(const TPageContext &context)
{
    return new THelpPage(context);
}
