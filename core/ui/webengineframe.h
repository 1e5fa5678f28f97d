#pragma once
// What the web engine module (libstlx_webview.so in the program folder) gives the program: a view
// of Qt WebEngine behind a plain interface, so that nothing else of the program links the engine's
// libraries. Loading and relocating them costs more than the rest of the start together, and the
// first web page is only wanted after the login; TWebView (core/ui/webview.h) loads the module then.
#include <QUrl>
#include <QVariant>
#include <functional>

class QString;
class QWidget;

class TWebEngineFrame
{
public:
    virtual ~TWebEngineFrame() = default;

    // The view itself, a child of the parent it was made for (which owns and deletes it).
    virtual QWidget *widget() = 0;
    virtual void load(const QUrl &url) = 0;
    virtual void setHtml(const QString &html, const QUrl &baseUrl) = 0;
    // done, when given, gets the script's value once the page has run it.
    virtual void runJavaScript(const QString &script, const std::function<void(const QVariant &)> &done) = 0;
    virtual QUrl url() const = 0;
};

// The module's one entry point, looked up by this name: a view made as a child of parent, which calls
// loadFinished (with the outcome) whenever a page has finished loading.
using MakeWebEngineFrameFunction = TWebEngineFrame *(*)(QWidget *parent, std::function<void(bool)> loadFinished);
inline constexpr const char *MakeWebEngineFrameSymbol = "StlxMakeWebEngineFrame";
inline constexpr const char *WebEngineModuleFile = "libstlx_webview.so";
