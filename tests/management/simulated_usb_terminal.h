#pragma once
// A terminal "attached by USB" for the temperature-photo tests: the terminal simulator's photo
// commands, reached over a loopback connection that stands in for the USB tunnel. Each exchange
// sends one request frame and reads one reply frame; a reply larger than the reply buffer, cut
// short, with a wrong CRC or late fails the exchange and leaves what arrived in the buffer. Chosen
// exchanges can be lost on the way (the request never reaches the terminal and the buffer stays as
// it was), the way a USB transfer fails.
#include "management/photos/temperaturephotos.h"
#include "platform/crc16.h"
#include "tools/terminal_sim.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <unistd.h>

// The simulator deletes photos by key; here a key of eight bytes 0xFF (and any ninth byte) deletes
// every photo, as the terminals do.
inline void AddPhotoDeleteAll(stlx::sim::Terminal &t)
{
    t.SetHandler(0x2D, [](stlx::sim::Terminal &term, const stlx::sim::Frame &f) {
        auto &photos = term.state.blocks.photos;
        const bool all =
            f.body.size() >= 8 && std::all_of(f.body.begin(), f.body.begin() + 8, [](std::uint8_t b) { return b == 0xFF; });
        const auto it =
            std::find_if(photos.begin(), photos.end(), [&](const stlx::sim::StoredPhoto &p) { return p.key == f.body; });
        const bool found = all ? !photos.empty() : it != photos.end();
        if (all)
            photos.clear();
        else if (found)
            photos.erase(it);
        return std::vector<stlx::sim::Reply>{term.Answer(f, {}, found ? 0 : 1)};
    });
}

class SimulatedUsbTerminal : public TerminalFrameExchange
{
public:
    explicit SimulatedUsbTerminal(stlx::sim::TerminalState state)
    {
        std::uint16_t port = 0;
        terminal = &host.AddListening(port, std::move(state));
        AddPhotoDeleteAll(*terminal);
        host.Start();
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    }
    ~SimulatedUsbTerminal() override
    {
        ::close(m_fd);
        host.Stop();
    }

    // Exchanges (counted from 1) whose request is lost.
    std::set<int> lost;
    // Every request offered, lost or not.
    QList<QByteArray> requests;

    stlx::sim::SimHost host;
    stlx::sim::Terminal *terminal = nullptr;

    template <class F> auto Locked(F f) { return host.Locked(f); }

    bool Exchange(const QByteArray &request, int replyCapacity, QByteArray &reply) override
    {
        requests << request;
        if (lost.count(static_cast<int>(requests.size())))
            return false;
        if (::send(m_fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) != request.size())
            return false;
        QByteArray got;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        qsizetype whole = 9; // header first, then the length it declares
        while (got.size() < whole) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[65536];
            const ssize_t n =
                ::recv(m_fd, buffer, static_cast<size_t>(std::min<qsizetype>(sizeof buffer, whole - got.size())), 0);
            if (n <= 0)
                break;
            got.append(buffer, n);
            if (got.size() >= 9)
                whole = 9 + ((static_cast<std::uint8_t>(got[7]) << 8) | static_cast<std::uint8_t>(got[8])) + 2;
        }
        const bool complete = got.size() == whole && whole > 9;
        reply = got.left(replyCapacity);
        if (!complete || got.size() > replyCapacity)
            return false;
        const std::uint16_t crc =
            CalcCrc16(reinterpret_cast<const std::uint8_t *>(got.constData()), static_cast<std::size_t>(whole - 2));
        return static_cast<std::uint8_t>(got[whole - 2]) == (crc & 0xFF)
               && static_cast<std::uint8_t>(got[whole - 1]) == (crc >> 8);
    }

    // The request frames of one command the program offered, as bodies.
    QList<QByteArray> Bodies(std::uint8_t command) const
    {
        QList<QByteArray> out;
        for (const QByteArray &r : requests)
            if (r.size() >= 10 && static_cast<std::uint8_t>(r[5]) == command)
                out << r.mid(8, r.size() - 10);
        return out;
    }

private:
    int m_fd = -1;
};
