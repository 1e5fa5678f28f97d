/*
 * Loads the search's address and port settings and runs one IPv4 UDP socket with a receiving
 * thread. open() binds the socket, creates an eventfd and starts receive(), which sleeps in poll()
 * until a datagram or the wake-up comes and emits every datagram it reads. close() goes the other
 * way: wake the thread, join it, then close both descriptors. send() uses the same socket from the
 * caller's thread, so it works only while the listener is open.
 */
#include "management/udp/udplistener.h"

#include "platform/inifile.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString Section = QStringLiteral("UdpSearch");

// A value outside 0 to 65535 gives the default; a plain cast would turn 70000 into 4464.
std::uint16_t PortSetting(const IniFile &ini, const QString &key, std::uint16_t defaultPort)
{
    const int value = ini.readInteger(Section, key, defaultPort);
    return value >= 0 && value <= 65535 ? static_cast<std::uint16_t>(value) : defaultPort;
}

bool ToSocketAddress(const QString &address, std::uint16_t port, sockaddr_in &out)
{
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    return ::inet_pton(AF_INET, address.toLatin1().constData(), &out.sin_addr) == 1;
}

} // namespace

TUdpSearchSettings LoadUdpSearchSettings(const IniFile &ini)
{
    TUdpSearchSettings s;
    s.targetAddress = ini.readString(Section, QStringLiteral("TargetAddress"), s.targetAddress);
    s.targetPort = PortSetting(ini, QStringLiteral("TargetPort"), s.targetPort);
    s.bindAddress = ini.readString(Section, QStringLiteral("BindAddress"), s.bindAddress);
    s.localPort = PortSetting(ini, QStringLiteral("LocalPort"), s.localPort);
    return s;
}

TUdpSearchListener::TUdpSearchListener(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TUdpDatagram>();
}

TUdpSearchListener::~TUdpSearchListener()
{
    close();
}

bool TUdpSearchListener::open(const QString &bindAddress, std::uint16_t port, QString *error)
{
    if (isOpen())
        return true;
    // The reason arrives as finished text, so errno has been read before ::close() here can change
    // it.
    auto fail = [&](const QString &reason) {
        if (error)
            *error = reason;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return false;
    };
    sockaddr_in addr;
    if (!ToSocketAddress(bindAddress, port, addr))
        return fail(QStringLiteral("%1 is not an IPv4 address").arg(bindAddress));
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const int one = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    if (::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return fail(QStringLiteral("%1:%2: %3").arg(bindAddress).arg(port).arg(QString::fromLocal8Bit(std::strerror(errno))));
    // With port 0 the system chooses, and only the bound socket knows the real number for
    // localPort().
    socklen_t len = sizeof addr;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // Set before the thread starts, because receive() ends at once when it finds m_running false.
    m_running = true;
    m_thread = std::thread(&TUdpSearchListener::receive, this);
    return true;
}

void TUdpSearchListener::close()
{
    // The exchange makes a second close() skip the join. receive() does not read the eventfd
    // empty, so it stays readable and ends the poll() even when this write comes first. The
    // descriptors are closed only after the join, as the thread uses them until then.
    if (m_running.exchange(false)) {
        const std::uint64_t wake = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFd, &wake, sizeof wake);
        m_thread.join();
    }
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    if (m_fd >= 0)
        ::close(m_fd);
    m_wakeFd = m_fd = -1;
    m_port = 0;
}

bool TUdpSearchListener::send(const QByteArray &datagram, const QString &address, std::uint16_t port)
{
    sockaddr_in to;
    if (!isOpen() || !ToSocketAddress(address, port, to))
        return false;
    const ssize_t sent = ::sendto(m_fd, datagram.constData(), static_cast<size_t>(datagram.size()), MSG_NOSIGNAL,
                                  reinterpret_cast<sockaddr *>(&to), sizeof to);
    return sent == datagram.size();
}

void TUdpSearchListener::receive()
{
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    while (m_running.load()) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        // A 300-byte datagram gives length 300 but 257 bytes. MSG_DONTWAIT matters when the
        // datagram poll() reported is gone by now: a blocking recv() would not notice the eventfd,
        // and close() would hang in its join.
        char buffer[UdpDatagramCopyLimit];
        // MSG_TRUNC: the datagram's own length, however much of it fits into the buffer.
        const ssize_t length = ::recv(m_fd, buffer, sizeof buffer, MSG_TRUNC | MSG_DONTWAIT);
        if (length < 0)
            continue;
        TUdpDatagram d;
        d.length = static_cast<int>(length);
        d.bytes = QByteArray(buffer, static_cast<qsizetype>(std::min<ssize_t>(length, UdpDatagramCopyLimit)));
        emit datagramReceived(d);
    }
}
