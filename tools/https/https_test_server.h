#pragma once
#include "tools/https/testca.h"

#include <QHash>
#include <QList>
#include <QSslServer>
#include <QString>
#include <functional>

// A small HTTPS server on 127.0.0.1 for the tests of everything that talks to the update server or
// the cloud: fixed answers by path, a count of failures to give first, and the requests it saw.
class HttpsTestServer : public QObject
{
    Q_OBJECT
public:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "text/plain";
    };
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };

    explicit HttpsTestServer(const TestCertificates &certificates, QObject *parent = nullptr);

    quint16 port() const { return m_server.serverPort(); }
    QString baseUrl() const; // "https://127.0.0.1:<port>/"

    // Answers for a path (without the query); unknown paths get 404.
    void setReply(const QByteArray &path, Reply reply) { m_replies.insert(path, std::move(reply)); }
    // The next `count` requests are answered 503.
    void failNext(int count) { m_failures = count; }
    void setHandler(std::function<Reply(const Request &)> handler) { m_handler = std::move(handler); }

    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(QSslSocket *socket);

    QSslServer m_server;
    QHash<QByteArray, Reply> m_replies;
    std::function<Reply(const Request &)> m_handler;
    QList<Request> m_requests;
    int m_failures = 0;
};
