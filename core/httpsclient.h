#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// One request to the maker's servers (update server, cloud service). Only https is used, with the
// server's certificate and host name verified; a redirect is followed only when it does not lead to a
// less safe scheme. The answer is held whole in memory; a time-out, a broken transfer, an answer
// larger than allowed or an HTTP error status make the request a failed one.
struct HttpsRequest
{
    QUrl url;
    QByteArray method = "GET"; // GET or POST
    QByteArray body;           // sent with POST
    QList<QPair<QByteArray, QByteArray>> headers;
    int timeoutMs = 30000;                      // no byte moving for this long fails the request
    qint64 maxBytes = qint64(64) * 1024 * 1024; // a larger answer fails the request
};

struct HttpsResponse
{
    bool ok = false;
    int status = 0; // the HTTP status when one arrived
    QByteArray body;
    QString error; // why the request failed
};

class HttpsClient
{
public:
    // Tests trust their own certificate authority through this; the programs never call it.
    void setSslConfiguration(const QSslConfiguration &config) { m_ssl = config; }
    // Called while the answer arrives: bytes received, bytes expected (-1 when unknown).
    void setProgress(std::function<void(qint64, qint64)> progress) { m_progress = std::move(progress); }

    // Sends the request and waits for its end while handling events (the caller's window stays
    // responsive; on a worker thread only that thread's events are handled).
    HttpsResponse send(const HttpsRequest &request) const;

private:
    std::optional<QSslConfiguration> m_ssl;
    std::function<void(qint64, qint64)> m_progress;
};
