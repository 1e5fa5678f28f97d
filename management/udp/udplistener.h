#pragma once
// The UDP socket of the terminal search: it sends the search and set-up requests and receives the
// terminals' answers on a thread of its own. The thread only copies each datagram (at most
// UdpDatagramCopyLimit bytes, with its length) and hands it to the thread the listener lives on, in
// the order the datagrams arrived; nothing else is touched there.
#include "management/udp/udpmessages.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

class IniFile;

// Where the search is sent and where its answers are received. Settings, so tests and sites with
// several networks can point them elsewhere ([UdpSearch] of Att.ini).
struct TUdpSearchSettings
{
    QString targetAddress = QStringLiteral("255.255.255.255");
    std::uint16_t targetPort = UdpTerminalPort;
    QString bindAddress = QStringLiteral("0.0.0.0");
    std::uint16_t localPort = UdpProgramPort; // 0: a port the system chooses
};
TUdpSearchSettings LoadUdpSearchSettings(const IniFile &ini);

class TUdpSearchListener : public QObject
{
    Q_OBJECT
public:
    explicit TUdpSearchListener(QObject *parent = nullptr);
    ~TUdpSearchListener() override;

    // Binds the socket (broadcasts allowed) and starts receiving. False with the reason when the
    // address does not parse or the port is taken; an open listener stays as it is.
    bool open(const QString &bindAddress, std::uint16_t port, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_fd >= 0; }
    std::uint16_t localPort() const { return m_port; }

    // One datagram from the listener's socket; false when it could not be sent.
    bool send(const QByteArray &datagram, const QString &address, std::uint16_t port);

signals:
    // Emitted on the receiving thread; connections to objects of the owner's thread are queued.
    void datagramReceived(const TUdpDatagram &datagram);

private:
    void receive();

    int m_fd = -1;
    int m_wakeFd = -1; // an eventfd that ends the receiving thread's wait
    std::uint16_t m_port = 0;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
};

Q_DECLARE_METATYPE(TUdpDatagram)
