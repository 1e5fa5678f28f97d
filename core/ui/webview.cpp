#include "core/ui/webview.h"
#include "core/ui/webengineframe.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QVBoxLayout>
#include <dlfcn.h>

Q_LOGGING_CATEGORY(lcWebView, "stlx.webview")

namespace {
// The module's entry point, looked up once for the process; the module stays loaded to the end (the
// web engine cannot be unloaded). Null when the module is missing or does not load.
MakeWebEngineFrameFunction WebEngineModule()
{
    static const MakeWebEngineFrameFunction make = [] {
        // Only beside the program, where the build and the program folder put it; never through the
        // library search path, which would take whatever module of that name it names first.
        const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(WebEngineModuleFile);
        void *module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            qCWarning(lcWebView) << "no web engine module" << path << "beside the program, web pages stay empty:" << ::dlerror();
            return MakeWebEngineFrameFunction(nullptr);
        }
        const auto function = reinterpret_cast<MakeWebEngineFrameFunction>(::dlsym(module, MakeWebEngineFrameSymbol));
        if (!function)
            qCWarning(lcWebView) << "the web engine module has no" << MakeWebEngineFrameSymbol;
        return function;
    }();
    return make;
}
} // namespace

TWebView::TWebView(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

TWebEngineFrame *TWebView::Frame()
{
    if (m_frame)
        return m_frame;
    const MakeWebEngineFrameFunction make = WebEngineModule();
    if (!make)
        return nullptr;
    QPointer<TWebView> self(this);
    m_frame = make(this, [self](bool ok) {
        if (self)
            emit self->loadFinished(ok);
    });
    if (!m_frame)
        return nullptr;
    // The engine's view takes the menu policy the window gave this one.
    m_frame->widget()->setContextMenuPolicy(contextMenuPolicy());
    layout()->addWidget(m_frame->widget());
    return m_frame;
}

void TWebView::load(const QUrl &url)
{
    m_requested = url;
    // A blank page in a view never shown is what it shows already: the engine can wait.
    if (!m_frame && url == QUrl(QStringLiteral("about:blank")))
        return;
    if (TWebEngineFrame *frame = Frame())
        frame->load(url);
}

void TWebView::setHtml(const QString &html, const QUrl &baseUrl)
{
    m_requested = baseUrl;
    if (TWebEngineFrame *frame = Frame())
        frame->setHtml(html, baseUrl);
}

void TWebView::runJavaScript(const QString &script, const std::function<void(const QVariant &)> &done)
{
    if (TWebEngineFrame *frame = Frame())
        frame->runJavaScript(script, done);
}

QUrl TWebView::url() const
{
    if (m_frame) {
        const QUrl shown = m_frame->url();
        if (!shown.isEmpty())
            return shown;
    }
    return m_requested;
}
