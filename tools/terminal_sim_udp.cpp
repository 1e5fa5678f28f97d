/*
 * Answers UDP search and set-up requests on a loopback port in place of real terminals. The
 * constructor binds the socket, so the port is known before Start launches the thread that
 * receives datagrams. That thread cuts each datagram into frames, records them and lets the added
 * terminals reply to the sender. One mutex guards the terminals and the recorded frames, and a
 * condition variable wakes callers waiting in Received. The free functions build terminals, answer
 * bodies and raw datagrams for use with it.
 */
#include "tools/terminal_sim_udp.h"

#include "devicelib/frame.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace stlx::sim {

std::array<std::uint8_t, 6> SegmentMac(std::uint8_t last)
{
    return {0x00, 0x1A, 0x2B, 0x3C, 0x4D, last};
}

UdpTerminal SearchedTerminal(std::uint32_t machineId, std::vector<Bytes> answers, std::uint8_t macLast)
{
    UdpTerminal t;
    t.machineId = machineId;
    t.searchAnswers = std::move(answers);
    t.mac = SegmentMac(macLast);
    return t;
}

void SendToLoopback(std::uint16_t port, const void *bytes, std::size_t size)
{
    // The socket is not bound, so the system picks the sender port. If no socket can be had,
    // nothing is sent and the caller is not told.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::sendto(fd, bytes, size, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::close(fd);
}

Bytes SearchAnswerBody(const std::string &model, const std::string &serial, const std::array<std::uint8_t, 6> &mac, bool longForm,
                       std::uint8_t ipLastByte)
{
    // Starts out all zero, so short texts are padded with zeros and fields not set below read as
    // 0.
    Bytes body(longForm ? 167 : 60, 0);
    // Longer texts are cut to the field width, so that they cannot run into the next field.
    std::memcpy(body.data(), model.data(), std::min<std::size_t>(10, model.size()));
    std::memcpy(body.data() + 10, serial.data(), std::min<std::size_t>(16, serial.size()));
    const std::uint8_t ip[4] = {192, 168, 1, ipLastByte}, mask[4] = {255, 255, 255, 0}, gw[4] = {192, 168, 1, 1};
    std::memcpy(body.data() + 26, ip, 4);
    std::memcpy(body.data() + 30, mask, 4);
    std::memcpy(body.data() + 34, gw, 4);
    std::memcpy(body.data() + 38, mac.data(), 6);
    PutBe(body.data() + 48, 5010, 2);
    std::memcpy(body.data() + 51, "03.10.01", 8);
    // Offset 67 lies beyond the 60 bytes of the short form, so the address may only be written to
    // the long one.
    if (longForm)
        std::memcpy(body.data() + 67, "http://cloud.example", 20);
    return body;
}

UdpSegment::UdpSegment()
{
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    // The port is left at 0, which makes the system choose a free one.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    // Reads back the port chosen by bind; addr still holds 0 until then.
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len);
    port_ = ntohs(addr.sin_port);
}

UdpSegment::~UdpSegment()
{
    // The thread must have ended before the descriptor it polls is closed.
    Stop();
    ::close(fd_);
}

void UdpSegment::Add(UdpTerminal t)
{
    std::lock_guard lock(mutex_);
    terminals_.push_back(std::move(t));
}

void UdpSegment::Start()
{
    // The exchange lets only the first of repeated calls create a thread; after Stop it can be
    // started again.
    if (!running_.exchange(true))
        thread_ = std::thread(&UdpSegment::Loop, this);
}

void UdpSegment::Stop()
{
    // Joins once for each start, so a second Stop, such as the one from the destructor, does
    // nothing.
    if (running_.exchange(false))
        thread_.join();
}

std::vector<Frame> UdpSegment::Received(std::size_t count, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    // count is the total since construction, as frames are never removed. On a timeout the caller
    // gets what has arrived so far and must check the size.
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return received_.size() >= count; });
    return received_;
}

// Runs with mutex_ already held by Loop, so it must not lock it again.
void UdpSegment::Answer(const Frame &f, const void *to, unsigned toLen)
{
    auto send = [&](const Bytes &bytes) {
        ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, static_cast<const sockaddr *>(to), toLen);
    };
    auto encode = [](std::uint32_t id, std::uint8_t code, const Bytes &body) {
        Bytes out(frame::kAnswerFixed + body.size());
        // The buffer has room for the fixed part and the body; the resize trims it to the length
        // BuildAnswer reports.
        out.resize(frame::BuildAnswer(out.data(), out.size(), id, code, 0, body.data(), body.size()));
        return out;
    };
    // Each terminal decides for itself, so one search can bring several datagrams, while a set-up
    // is answered only by terminals whose MAC stands in bytes 12 to 17.
    for (const auto &t : terminals_) {
        if (f.code == 0x02) {
            Bytes merged;
            for (const auto &body : t.searchAnswers) {
                const Bytes one = encode(t.machineId, 0x82, body);
                if (!t.oneDatagram)
                    send(one);
                merged.insert(merged.end(), one.begin(), one.end());
            }
            // A terminal without search answers stays silent instead of sending an empty datagram.
            if (t.oneDatagram && !merged.empty())
                send(merged);
        } else if (f.code == 0x03 && f.body.size() >= 18 && std::memcmp(f.body.data() + 12, t.mac.data(), 6) == 0) {
            // Bytes 3 to 6 carry the terminal's id and byte 8 the verdict. The requested settings
            // are not applied to the terminal.
            Bytes body(11, 0);
            PutBe(body.data() + 3, t.machineId, 4);
            body[8] = t.setupVerdict;
            send(encode(t.machineId, 0x83, body));
        }
    }
}

void UdpSegment::Loop()
{
    while (running_.load()) {
        pollfd p{fd_, POLLIN, 0};
        // The 20 ms limit lets the loop notice Stop even when no datagram comes.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        std::uint8_t buf[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const long got = ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
        // The signed comparison also drops a failed receive, which returns -1.
        if (got < static_cast<long>(frame::kRequestFixed))
            continue;
        std::lock_guard lock(mutex_);
        // One datagram may hold several frames; each is recorded first and then answered from the
        // recorded copy.
        frame::CutFrames(buf, static_cast<std::size_t>(got), [&](const frame::FrameView &v) {
            received_.push_back(FrameFrom(v, SimHost::NowMs()));
            Answer(received_.back(), &from, len);
            return true;
        });
        // Wakes waiting callers once per datagram, after its frames have been recorded and
        // answered.
        changed_.notify_all();
    }
}

} // namespace stlx::sim
