/*
 * Runs a TLS server on the loopback address that records complete requests and answers them from
 * rules a test has set. The constructor starts listening and hands accepted sockets to serve(),
 * which gathers bytes until a request is whole, stores it, asks answer() for a reply and then
 * sends, cuts short or withholds it. The rules, the request list and the 503 counter are shared by
 * all connections, so parallel requests draw on the same scripts.
 */
#include "tools/https/https_test_server.h"

#include <QDir>
#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QUrl>

HttpsTestServer::HttpsTestServer(const TestCertificates &certificates, QObject *parent) : QObject(parent)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certificates.serverCertPem, QSsl::Pem));
    // The algorithm must be named for QSslKey; MakeTestCertificates() makes elliptic-curve keys.
    config.setPrivateKey(QSslKey(certificates.serverKeyPem, QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    connect(&m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (auto *socket = qobject_cast<QSslSocket *>(m_server.nextPendingConnection()))
            serve(socket);
    });
    // Port 0 lets the system pick a free port, so port() and baseUrl() mean something only after
    // this call.
    m_server.listen(QHostAddress::LocalHost, 0);
}

QString HttpsTestServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(port());
}

void HttpsTestServer::serveFolder(const QByteArray &prefix, const QString &folder)
{
    m_folderPrefix = prefix;
    m_folder = folder;
}

QList<QByteArray> HttpsTestServer::targets(const QByteArray &prefix) const
{
    QList<QByteArray> out;
    for (const Request &r : m_requests)
        if (r.target.startsWith(prefix))
            out << r.target;
    return out;
}

// The first rule that applies wins: a queued script reply, the handler, a fixed reply, the folder,
// then 404. A handler therefore hides fixed replies and the folder for every path, while a used-up
// script falls through to the later rules.
HttpsTestServer::Reply HttpsTestServer::answer(const Request &request)
{
    const QByteArray path = request.target.split('?').value(0);
    auto script = m_scripts.find(path);
    if (script != m_scripts.end() && !script->isEmpty())
        return script->dequeue();
    if (m_handler)
        return m_handler(request);
    if (const auto fixed = m_replies.find(path); fixed != m_replies.end())
        return *fixed;
    if (!m_folder.isEmpty() && path.startsWith(m_folderPrefix)) {
        // Decoding comes before cleaning so that encoded dots count as dots: below the prefix,
        // "a/%2e%2e/b.txt" becomes "b.txt", while "%2e%2e/x" becomes "../x" and gets 404 without
        // the file being opened.
        const QString relative = QUrl::fromPercentEncoding(path.mid(m_folderPrefix.size()));
        const QString cleaned = QDir::cleanPath(relative);
        QFile file(QDir(m_folder).filePath(cleaned));
        if (!cleaned.startsWith(QLatin1String("..")) && !QDir::isAbsolutePath(cleaned) && file.open(QIODevice::ReadOnly))
            return Reply{200, file.readAll(), "application/octet-stream"};
        return Reply{404, "not found"};
    }
    return Reply{404, "not found"};
}

void HttpsTestServer::serve(QSslSocket *socket)
{
    // The buffer outlives this call and belongs to the socket's lifetime: disconnecting schedules
    // the socket's deletion, and its destruction frees the buffer.
    auto *buffer = new QByteArray;
    connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
        *buffer += socket->readAll();
        const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer->left(headerEnd).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        // Without the header the body counts as empty. With headerEnd 60 and length 10, the
        // request is whole at 60 + 4 + 10 = 74 bytes; until then the next readyRead parses it
        // again from the start.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        if (buffer->size() < headerEnd + 4 + length)
            return;
        request.body = buffer->mid(headerEnd + 4, length);
        buffer->clear();
        m_requests << request;
        Reply reply = answer(request);
        // The reply is replaced only after answer() has run, so a request that gets 503 still uses
        // up a scripted reply.
        if (m_failures > 0) {
            --m_failures;
            reply = Reply{503, "unavailable"};
        }
        switch (reply.action) {
        case Action::Hang: return;
        case Action::Drop: socket->disconnectFromHost(); return;
        case Action::ShortChunked: {
            // The chunk size is hexadecimal: a 40-byte body announces 40 but sends one chunk of 20
            // bytes, marked "14".
            const QByteArray half = reply.body.left(reply.body.size() / 2);
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " + reply.contentType
                          + "\r\nContent-Length: " + QByteArray::number(reply.body.size())
                          + "\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n" + QByteArray::number(half.size(), 16)
                          + "\r\n" + half + "\r\n0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        case Action::Answer:
        case Action::Truncate:
        case Action::ShortLength: break;
        }
        // For an 11-byte body, ShortLength announces 5 and sends 11, while Truncate announces 11
        // and sends 5.
        const qsizetype announced = reply.action == Action::ShortLength ? reply.body.size() / 2 : reply.body.size();
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + " X\r\nContent-Type: " + reply.contentType
                                + "\r\nContent-Length: " + QByteArray::number(announced) + "\r\nConnection: close\r\n\r\n";
        socket->write(head + (reply.action == Action::Truncate ? reply.body.left(reply.body.size() / 2) : reply.body));
        socket->disconnectFromHost();
    });
}
