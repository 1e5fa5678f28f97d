#include "core/httpsclient.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <cstring>

Q_LOGGING_CATEGORY(lcHttps, "stlx.https")

namespace {
// A request body that can be read once only. The network layer sends a request again by itself when
// the connection closes before any answer came; for a POST the server may already have acted on it
// (a batch stored twice). With a body it cannot rewind, the layer fails the request instead of
// repeating it.
class OneShotBody : public QIODevice
{
public:
    explicit OneShotBody(const QByteArray &bytes) : m_bytes(bytes) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_read == m_bytes.size() && QIODevice::atEnd(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = std::min(maxSize, m_bytes.size() - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    qint64 m_read = 0;
};
} // namespace

HttpsResponse HttpsClient::send(const HttpsRequest &request) const
{
    HttpsResponse response;
    // Only the address without its query is ever logged: the query and the body may carry what the
    // servers need and nobody else does.
    const QString shown = request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
    if (request.url.scheme() != QLatin1String("https") || request.url.host().isEmpty()) {
        response.error = QStringLiteral("the address is not an https address");
        qCWarning(lcHttps) << "refused, not https:" << shown;
        return response;
    }

    QNetworkAccessManager manager;
    QNetworkRequest nr(request.url);
    nr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    nr.setTransferTimeout(request.timeoutMs);
    for (const auto &[name, value] : request.headers)
        nr.setRawHeader(name, value);
    if (m_ssl)
        nr.setSslConfiguration(*m_ssl);

    QNetworkReply *reply = nullptr;
    OneShotBody body(request.body);
    if (request.method == "POST") {
        nr.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        nr.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        reply = manager.post(nr, &body);
    } else {
        reply = manager.get(nr);
    }
    bool tooLarge = false;
    auto checkSize = [&](qint64 size) {
        if (size > request.maxBytes && !tooLarge) {
            tooLarge = true;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            checkSize(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
        checkSize(received);
        if (!tooLarge && m_progress)
            m_progress(received, total);
    });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec(QEventLoop::AllEvents);

    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        response.error = QStringLiteral("the answer is larger than %1 bytes").arg(request.maxBytes);
    } else if (reply->error() == QNetworkReply::ContentReSendError) {
        response.error = QStringLiteral("the connection closed after the request was sent; it is not sent again, "
                                        "since the server may have taken it");
    } else if (reply->error() != QNetworkReply::NoError) {
        response.error = reply->errorString();
    } else if (response.status < 200 || response.status > 299) {
        response.error = QStringLiteral("HTTP status %1").arg(response.status);
    } else {
        response.body = reply->readAll();
        // A connection that ends early may still look like a complete answer: the length the server
        // announced decides (unless the body came compressed, when it counts the compressed bytes).
        const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
        const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (announced.isValid() && (encoding.isEmpty() || encoding == "identity")
            && announced.toLongLong() != response.body.size()) {
            response.error = QStringLiteral("the answer has %1 of the %2 bytes announced")
                                 .arg(response.body.size())
                                 .arg(announced.toLongLong());
            response.body.clear();
        } else {
            response.ok = true;
        }
    }
    if (!response.ok)
        qCInfo(lcHttps) << request.method << shown << "failed:" << response.error;
    delete reply;
    return response;
}
