#pragma once
#include <QHostAddress>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWebSocket>
#include <QWebSocketServer>

// The WebSocket server that feeds the dashboard pages shown in the main window. It listens on the
// loopback address only and accepts a page only when its address carries this run's token and its
// Origin is one the program loads pages from. The program writes to one connection: the page that
// connected last, until that page goes (a page it replaced may disconnect later without effect).
// Commands reach the program through the event queue, one event each, after the socket's own handler
// has returned; a message larger than MaxMessageBytes closes its connection.
class DashboardServer : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 6161;
    static constexpr qint64 MaxMessageBytes = 4096;

    explicit DashboardServer(QString token, QObject *parent = nullptr);
    ~DashboardServer() override;

    // A fresh random token for one run of the program.
    static QString NewToken();

    bool open(quint16 port = DefaultPort);
    void close();
    // Stops and starts the server again (page switch); failures are ignored by the callers.
    bool restart();
    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }

    const QString &token() const { return m_token; }
    void setAllowedOrigins(QStringList origins) { m_origins = std::move(origins); }

    // DashboardConnection: the page the program writes to, or none.
    bool hasConnection() const { return !m_connection.isNull(); }
    void dropConnection() { m_connection = nullptr; }
    // Writes one message to the current page; nothing when there is none.
    void send(const QJsonObject &message);
    // The same for a message already written as JSON text.
    void sendText(const QString &json);

    // The text of a member as the pages' values are read: numbers and strings alike, quotes removed.
    static QString TextValue(const QJsonValue &value);

signals:
    void pageConnected();
    void pageDisconnected();
    // A well-formed page message: a JSON object with a string "cmd".
    void pageCommand(const QString &cmd, const QJsonObject &message);

private:
    void accept();

    QWebSocketServer m_server;
    QString m_token;
    QStringList m_origins;
    quint16 m_port = DefaultPort;
    QPointer<QWebSocket> m_connection;
};
