#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <QWebSocket>
#include <optional>

// One headless Chromium with one page, driven over the DevTools protocol. Every wait handles the
// caller's events, so a server in the same thread keeps serving the page meanwhile.
class HeadlessChromium
{
public:
    static constexpr const char *DefaultPath = "/usr/bin/chromium";

    HeadlessChromium() = default;
    ~HeadlessChromium();
    HeadlessChromium(const HeadlessChromium &) = delete;
    HeadlessChromium &operator=(const HeadlessChromium &) = delete;

    // Starts the browser on `url` with a fresh profile in `profileDir`; false (with error()) when the
    // browser does not start or its page cannot be reached within the time-out.
    bool start(const QUrl &url, const QString &profileDir, int timeoutMs = 30000);
    void stop();

    // A JavaScript expression evaluated in the page; its value as text, nullopt on failure.
    std::optional<QString> evaluate(const QString &expression, int timeoutMs = 10000);
    // Waits until the expression is true in the page.
    bool waitUntil(const QString &expression, int timeoutMs = 15000);
    // A PNG of the page's window.
    QByteArray screenshot(int timeoutMs = 15000);

    QString error() const { return m_error; }

private:
    std::optional<QJsonObject> call(const QString &method, const QJsonObject &params, int timeoutMs);

    QProcess m_process;
    QWebSocket m_page;
    QByteArray m_log;
    QString m_error;
    int m_nextId = 1;
    QHash<int, QJsonObject> m_replies;
};
