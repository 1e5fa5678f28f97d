#include "core/language.h"
#include "app/shellpolicy.h"
#include "app/ui/TFrmAbout.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/webview.h"
#include "app/ui/shellpages.h"
#include "platform/appdir.h"
#include "platform/childprocess.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFile>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The local help in WebBrowser1, in the window's language when the program folder has it; without
// any help there, a page of ours that says which files are missing.
class THelpPage : public TTabPage
{
public:
    explicit THelpPage(const TPageContext &context) : TTabPage(context)
    {
        m_browser = new TWebView(this);
        m_browser->setObjectName(QStringLiteral("WebBrowser1"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_browser);
    }

    void pageShown() override
    {
        const QString page = HelpPagePath(AppDir(), CurrentLanguage());
        if (QFile::exists(page))
            m_browser->load(QUrl::fromLocalFile(page));
        else
            m_browser->setHtml(MissingHelpPage(AppDir(), CurrentLanguage()), QUrl::fromLocalFile(AppDir()));
    }

    // The help tab's commands: the questions and answers on the web site, the updater, the about box.
    QHash<QString, std::function<void()>> ribbonHandlers() override
    {
        return {{QStringLiteral("S_AskQuestion"),
                 [this] { OpenSupport(QStringLiteral("url1"), "https://www.stellanox.com/support/ask"); }},
                {QStringLiteral("S_Question"),
                 [this] { OpenSupport(QStringLiteral("url2"), "https://www.stellanox.com/support/faq"); }},
                {QStringLiteral("S_UpdateProg"), [] { StartUpdater(); }},
                {QStringLiteral("S_About"), [this] {
                     TFrmAbout about(window());
                     about.exec();
                 }}};
    }

private:
    void OpenSupport(const QString &key, const char *builtIn)
    {
        for (const char *name : {"S_AskQuestion", "S_Question", "S_Help", "S_About"}) {
            if (auto *button = qobject_cast<QAbstractButton *>(frame().ribbonItem(QString::fromLatin1(name)))) {
                button->setCheckable(true);
                button->setChecked(false);
            }
        }
        QDesktopServices::openUrl(QUrl(TranslateText(QStringLiteral("Resource"), key, QString::fromLatin1(builtIn))));
    }

    static void StartUpdater()
    {
        const QString updater = AppDir() + QStringLiteral("Update");
        if (!QFile::exists(updater)) {
            ShowInfo(
                MsgBoxCaption,
                TranslateText(QStringLiteral("Resource"), QStringLiteral("LackFile"), QStringLiteral("缺少文件：")) + updater, 2);
            return;
        }
        // Started as our own child and reaped when it ends: a detached start leaves an ended updater as
        // a zombie wherever the main program is the reaper of orphans (a container's first process).
        StartReapedChild(updater, {}, AppDir());
    }

    TWebView *m_browser = nullptr;
};
} // namespace

TTabPage *CreateHelpPage(const TPageContext &context)
{
    return new THelpPage(context);
}
