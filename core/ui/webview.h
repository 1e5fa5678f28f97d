#pragma once
// A web page inside a window. The view holds no web engine until it is first asked for a page:
// windows that hold one (the help, the guide, the device tab) cost nothing at the start, and the
// engine's module is loaded once, by the first view that needs it.
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>

class TWebEngineFrame;

class TWebView : public QWidget
{
    Q_OBJECT
public:
    explicit TWebView(QWidget *parent = nullptr);

    void load(const QUrl &url);
    void setHtml(const QString &html, const QUrl &baseUrl = QUrl());
    // Runs the script in the page shown; done, when given, gets its value.
    void runJavaScript(const QString &script, const std::function<void(const QVariant &)> &done = {});
    // The page shown, or the one last asked for while the engine is not there yet.
    QUrl url() const;
    // Whether the engine's view has been made (the first page asked for).
    bool engineMade() const { return m_frame != nullptr; }

signals:
    void loadFinished(bool ok);

private:
    TWebEngineFrame *Frame();

    TWebEngineFrame *m_frame = nullptr; // a child widget: deleted with this one
    QUrl m_requested;
};
