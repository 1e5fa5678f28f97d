#include "core/httpsclient.h"

#include <QEventLoop>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>

Q_LOGGING_CATEGORY(lcHttps, "stlx.https")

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

    QNetworkReply *reply = request.method == "POST" ? manager.post(nr, request.body) : manager.get(nr);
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
    } else if (reply->error() != QNetworkReply::NoError) {
        response.error = reply->errorString();
    } else if (response.status < 200 || response.status > 299) {
        response.error = QStringLiteral("HTTP status %1").arg(response.status);
    } else {
        response.body = reply->readAll();
        response.ok = true;
    }
    if (!response.ok)
        qCInfo(lcHttps) << request.method << shown << "failed:" << response.error;
    delete reply;
    return response;
}
