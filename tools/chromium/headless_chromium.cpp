/*
 * Starts the browser, learns its DevTools port from standard error, asks that port for the page's
 * socket address and connects to it. From then on call() sends numbered commands, and the message
 * handler files the answers in m_replies by number; evaluate, waitUntil and screenshot are built
 * on it. All waiting for the port, the page and the answers goes through WaitEvents, which runs
 * the event loop that delivers them. start() must have succeeded before a command can be answered.
 */
#include "tools/chromium/headless_chromium.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <functional>

namespace {
// Handlers of the caller can run inside this wait. The condition is asked once more at the end, so
// one that came true in the last round of events still counts.
bool WaitEvents(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}
} // namespace

HeadlessChromium::~HeadlessChromium()
{
    stop();
}

void HeadlessChromium::stop()
{
    m_page.abort();
    // The kill is followed by a wait of up to 5 seconds, so the process is normally gone on
    // return. With nothing running this is skipped, which lets the destructor follow an explicit
    // stop().
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool HeadlessChromium::start(const QUrl &url, const QString &profileDir, int timeoutMs)
{
    // As root Chromium needs --no-sandbox; the rest keeps it off every network but the loopback.
    const QStringList args = {"--headless",
                              "--no-sandbox",
                              "--disable-gpu",
                              "--disable-quic",
                              "--no-first-run",
                              "--disable-background-networking",
                              "--disable-component-update",
                              "--disable-sync",
                              "--user-data-dir=" + profileDir,
                              "--window-size=1280,800",
                              "--remote-debugging-address=127.0.0.1",
                              "--remote-debugging-port=0",
                              url.toString(QUrl::FullyEncoded)};
    // Connected before the process starts, so no output is missed. The text is gathered in m_log
    // because the line with the port may arrive in pieces.
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { m_log += m_process.readAllStandardError(); });
    QObject::connect(&m_page, &QWebSocket::textMessageReceived, [this](const QString &text) {
        const QJsonObject reply = QJsonDocument::fromJson(text.toUtf8()).object();
        // Only answers carry an id; the events the browser sends by itself have none and are
        // dropped.
        if (reply.contains(QStringLiteral("id")))
            m_replies.insert(reply.value(QStringLiteral("id")).toInt(), reply);
    });
    m_process.start(QString::fromLatin1(DefaultPath), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("chromium did not start: ") + m_process.errorString();
        return false;
    }
    // The browser names its DevTools port on standard error.
    static const QRegularExpression listening(QStringLiteral("DevTools listening on ws://127\\.0\\.0\\.1:(\\d+)/"));
    QRegularExpressionMatch match;
    // Port 0 in the arguments lets the system choose a free port, so the number is known only from
    // this line. Each stage of start() has the full timeoutMs for itself, and the whole can take
    // longer.
    if (!WaitEvents([&] { return (match = listening.match(QString::fromUtf8(m_log))).hasMatch(); }, timeoutMs)) {
        m_error = QStringLiteral("chromium named no DevTools port: ") + QString::fromUtf8(m_log.right(2000));
        return false;
    }
    const QString port = match.captured(1);

    // The page's own DevTools socket, from the list of targets.
    QNetworkAccessManager manager;
    QString pageSocket;
    QElapsedTimer timer;
    timer.start();
    // The port can answer before the page is listed, so the list is fetched again until a target
    // of type "page" appears. A failed request reads as an empty list and leads to another round.
    while (pageSocket.isEmpty() && timer.elapsed() < timeoutMs) {
        QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
        WaitEvents([reply] { return reply->isFinished(); }, 5000);
        for (const QJsonValue &target : QJsonDocument::fromJson(reply->readAll()).array())
            if (target[QStringLiteral("type")].toString() == QLatin1String("page"))
                pageSocket = target[QStringLiteral("webSocketDebuggerUrl")].toString();
        reply->deleteLater();
        // A condition that is never true turns the wait into a pause of 100 ms that still handles
        // events.
        if (pageSocket.isEmpty())
            WaitEvents([] { return false; }, 100);
    }
    if (pageSocket.isEmpty()) {
        m_error = QStringLiteral("chromium listed no page");
        return false;
    }
    m_page.open(QUrl(pageSocket));
    if (!WaitEvents([this] { return m_page.state() == QAbstractSocket::ConnectedState; }, timeoutMs)) {
        m_error = QStringLiteral("the page's DevTools socket did not open: ") + m_page.errorString();
        return false;
    }
    return true;
}

std::optional<QJsonObject> HeadlessChromium::call(const QString &method, const QJsonObject &params, int timeoutMs)
{
    const int id = m_nextId++;
    m_page.sendTextMessage(QString::fromUtf8(
        QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}}).toJson(QJsonDocument::Compact)));
    if (!WaitEvents([&] { return m_replies.contains(id); }, timeoutMs)) {
        m_error = method + QStringLiteral(": no answer");
        return std::nullopt;
    }
    // The answer is taken out so the table does not grow. One that arrives after its time-out
    // stays there, but matches no later call, since numbers are not used twice.
    const QJsonObject reply = m_replies.take(id);
    if (reply.contains(QStringLiteral("error"))) {
        m_error =
            method + QStringLiteral(": ") + QString::fromUtf8(QJsonDocument(reply[QStringLiteral("error")].toObject()).toJson());
        return std::nullopt;
    }
    return reply.value(QStringLiteral("result")).toObject();
}

std::optional<QString> HeadlessChromium::evaluate(const QString &expression, int timeoutMs)
{
    const auto result =
        call(QStringLiteral("Runtime.evaluate"), {{"expression", expression}, {"returnByValue", true}}, timeoutMs);
    // A script that throws still gets a regular answer, marked only by exceptionDetails, so call()
    // alone would report success.
    if (!result || result->contains(QStringLiteral("exceptionDetails")))
        return std::nullopt;
    const QJsonValue value = (*result)[QStringLiteral("result")].toObject().value(QStringLiteral("value"));
    // A JSON document holds only an array or an object at its top, so other values are wrapped and
    // the brackets cut off: 42 becomes "[42]" and then "42". Strings come back without quotes.
    return value.isString()
               ? value.toString()
               : QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

bool HeadlessChromium::waitUntil(const QString &expression, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        // The double negation turns any value into true or false, so a non-empty text counts as
        // true. A failed evaluation is nullopt, which differs from "true" and just leads to
        // another try.
        if (evaluate(QStringLiteral("!!(%1)").arg(expression)) == QLatin1String("true"))
            return true;
        WaitEvents([] { return false; }, 50);
    }
    m_error = QStringLiteral("never true: ") + expression;
    return false;
}

QByteArray HeadlessChromium::screenshot(int timeoutMs)
{
    const auto result = call(QStringLiteral("Page.captureScreenshot"), {{"format", "png"}}, timeoutMs);
    // The picture arrives as base64 text; an empty array means the command failed.
    return result ? QByteArray::fromBase64((*result)[QStringLiteral("data")].toString().toLatin1()) : QByteArray();
}
