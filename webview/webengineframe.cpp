// The program's web views on Qt WebEngine: a QWebEngineView that is a TWebEngineFrame.
#include "core/ui/webengineframe.h"

#include <QQuickWindow>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace QtWebEngineCore {
// The engine's own set-up (the graphics context its pages share). Loaded before the application object,
// the engine runs it when that object is made; loaded later, as this module is, it only warns that it
// was "initialized from a plugin", and the set-up is ours to run before the first view.
void initialize();
} // namespace QtWebEngineCore

namespace {
void SetUpTheEngineOnce()
{
    static const bool done = [] {
        // What the engine asks of Qt Quick, whose windows draw its pages, before any such window exists.
        const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
        if (api != QSGRendererInterface::OpenGL && api != QSGRendererInterface::Vulkan)
            QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        QtWebEngineCore::initialize();
        return true;
    }();
    (void)done;
}

class WebEngineFrame final : public QWebEngineView, public TWebEngineFrame
{
public:
    WebEngineFrame(QWidget *parent, std::function<void(bool)> loadFinished) : QWebEngineView(parent)
    {
        connect(this, &QWebEngineView::loadFinished, this, [report = std::move(loadFinished)](bool ok) {
            if (report)
                report(ok);
        });
    }

    QWidget *widget() override { return this; }
    void load(const QUrl &url) override { QWebEngineView::load(url); }
    void setHtml(const QString &html, const QUrl &baseUrl) override { QWebEngineView::setHtml(html, baseUrl); }
    void runJavaScript(const QString &script, const std::function<void(const QVariant &)> &done) override
    {
        if (done)
            page()->runJavaScript(script, done);
        else
            page()->runJavaScript(script);
    }
    QUrl url() const override { return QWebEngineView::url(); }
};
} // namespace

extern "C" __attribute__((visibility("default"))) TWebEngineFrame *StlxMakeWebEngineFrame(QWidget *parent,
                                                                                          std::function<void(bool)> loadFinished)
{
    SetUpTheEngineOnce();
    return new WebEngineFrame(parent, std::move(loadFinished));
}

static_assert(std::is_same_v<decltype(&StlxMakeWebEngineFrame), MakeWebEngineFrameFunction>,
              "the entry point the program looks up");
