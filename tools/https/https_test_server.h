#pragma once
#include "tools/https/testca.h"

#include <QHash>
#include <QList>
#include <QQueue>
#include <QSslServer>
#include <QString>
#include <functional>

// A small HTTPS server on 127.0.0.1 for the tests of everything that talks to the update server or
// the cloud: fixed answers by path, a folder served as it lies, scripted failures (an error status, a
// dropped connection, a truncated answer, a hang), and every request as it arrived.
class HttpsTestServer : public QObject
{
    Q_OBJECT
public:
    enum class Action {
        Answer,   // the status and body
        Drop,     // the connection is closed without an answer
        Truncate, // the full Content-Length is announced, half the body sent, then the connection closed
        Hang,     // nothing is ever answered; the connection stays open
        // The full Content-Length is announced, but half the body comes in chunked form, ended as a
        // complete chunked body (the connection is closed after it).
        ShortChunked,
        // Half the body's length is announced and the whole body sent: the client sees an answer that
        // ended where the announced length did, with no sign of what was left behind.
        ShortLength,
    };
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
        Action action = Action::Answer;
    };
    struct Request
    {
        QByteArray method;
        QByteArray target;                     // path and query exactly as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit HttpsTestServer(const TestCertificates &certificates, QObject *parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const; // "https://127.0.0.1:<port>/"

    // Answers for a path (without the query), before the served folder; unknown paths get 404.
    void setReply(const QByteArray &path, Reply reply) { m_replies.insert(path, std::move(reply)); }
    // The next requests for a path get these replies, one each, before any other rule.
    void script(const QByteArray &path, Reply reply) { m_scripts[path].enqueue(std::move(reply)); }
    // Paths below prefix are answered with the files below folder (the path percent-decoded, the
    // query ignored); a missing file or a path leaving the folder gets 404.
    void serveFolder(const QByteArray &prefix, const QString &folder);
    // The next `count` requests are answered 503.
    void failNext(int count) { m_failures = count; }
    void setHandler(std::function<Reply(const Request &)> handler) { m_handler = std::move(handler); }

    const QList<Request> &requests() const { return m_requests; }
    // The raw targets of the requests so far whose path begins with prefix, in order.
    QList<QByteArray> targets(const QByteArray &prefix = "/") const;

private:
    void serve(QSslSocket *socket);
    Reply answer(const Request &request);

    QSslServer m_server;
    QHash<QByteArray, Reply> m_replies;
    QHash<QByteArray, QQueue<Reply>> m_scripts;
    QByteArray m_folderPrefix;
    QString m_folder;
    std::function<Reply(const Request &)> m_handler;
    QList<Request> m_requests;
    int m_failures = 0;
};
