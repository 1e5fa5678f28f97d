#pragma once
#include "tools/https/https_test_server.h"

#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QQueue>

// The cloud service's stand-in for the migration tool's tests, on the HTTPS test server: it logs every
// request, logs in one company (code, password) with its token, takes the uploads that carry that token,
// and answers as scripted where a test says so.
class CloudService : public QObject
{
    Q_OBJECT
public:
    struct Call
    {
        QByteArray region;   // "us", "ap", "eu"
        QByteArray endpoint; // "login/check", "department/add", ...
        QHash<QByteArray, QByteArray> headers;
        QByteArray body;    // as it arrived
        QJsonDocument json; // the body parsed; null when it is no JSON
    };

    explicit CloudService(const TestCertificates &certificates, QObject *parent = nullptr);

    // "127.0.0.1:<port>", the service host the tool's settings name.
    QString host() const;
    void setAccount(const QString &companyCode, const QString &password, const QString &token);
    // The next requests to an endpoint (any region) get these replies, one each.
    void script(const QByteArray &endpoint, HttpsTestServer::Reply reply) { m_scripts[endpoint].enqueue(std::move(reply)); }

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> calls(const QByteArray &endpoint) const;

private:
    HttpsTestServer::Reply answer(const HttpsTestServer::Request &request);

    HttpsTestServer m_server;
    QString m_company, m_password, m_token;
    QHash<QByteArray, QQueue<HttpsTestServer::Reply>> m_scripts;
    QList<Call> m_calls;
};
