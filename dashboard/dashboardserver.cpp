#include "dashboard/dashboardserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QUrlQuery>

Q_LOGGING_CATEGORY(lcDashboard, "stlx.dashboard")

DashboardServer::DashboardServer(QString token, QObject *parent)
    : QObject(parent), m_server(QStringLiteral("Stellanox"), QWebSocketServer::NonSecureMode), m_token(std::move(token)),
      // Pages come from the program folder: Chromium sends "file://" or "null" for them.
      m_origins({QStringLiteral("file://"), QStringLiteral("null")})
{
    connect(&m_server, &QWebSocketServer::newConnection, this, &DashboardServer::accept);
}

DashboardServer::~DashboardServer()
{
    close();
}

QString DashboardServer::NewToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

bool DashboardServer::open(quint16 port)
{
    m_port = port;
    return m_server.listen(QHostAddress::LocalHost, port);
}

void DashboardServer::close()
{
    m_connection = nullptr;
    m_server.close();
}

bool DashboardServer::restart()
{
    close();
    return open(m_port);
}

void DashboardServer::accept()
{
    while (QWebSocket *socket = m_server.nextPendingConnection()) {
        const QString given = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("token"));
        const bool tokenOk = !m_token.isEmpty() && given == m_token;
        const bool originOk = m_origins.contains(socket->origin());
        if (!tokenOk || !originOk) {
            qCWarning(lcDashboard) << "refused a dashboard connection:" << (tokenOk ? "origin" : "token") << socket->origin();
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
            socket->deleteLater();
            continue;
        }
        // The pages' commands are a few dozen bytes; a larger message closes the connection before it
        // is buffered.
        socket->setMaxAllowedIncomingFrameSize(MaxMessageBytes);
        socket->setMaxAllowedIncomingMessageSize(MaxMessageBytes);
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            socket->deleteLater();
            // A page that was replaced may go only now: the page the program writes to stays.
            if (m_connection != socket)
                return;
            m_connection = nullptr;
            emit pageDisconnected();
        });
        connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            if (!text.startsWith('{'))
                return;
            const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
            const QJsonObject message = doc.object();
            if (!doc.isObject() || !message.value(QStringLiteral("cmd")).isString())
                return;
            // A command may ask a question and wait in its own event loop, in which the page can reload
            // and its socket go: it runs from the event queue, never inside the socket's own handler.
            QMetaObject::invokeMethod(
                this, [this, message] { emit pageCommand(message.value(QStringLiteral("cmd")).toString(), message); },
                Qt::QueuedConnection);
        });
        m_connection = socket;
        emit pageConnected();
    }
}

void DashboardServer::send(const QJsonObject &message)
{
    sendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void DashboardServer::sendText(const QString &json)
{
    if (m_connection)
        m_connection->sendTextMessage(json);
}

QString DashboardServer::TextValue(const QJsonValue &value)
{
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble())
        text = QString::number(value.toDouble(), 'g', 17);
    else if (value.isBool())
        text = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    else if (value.isObject() || value.isArray())
        text = QString::fromUtf8(value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                                  : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return text.remove('"');
}
