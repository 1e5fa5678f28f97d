#pragma once
// Simulated terminals on one network segment that answer the UDP search (0x02) and set-up (0x03).
// The segment listens on a loopback port; tests point the library's search target at it instead of
// broadcasting, and every terminal of the segment answers as if the broadcast had reached it.
#include "tools/terminal_sim.h"

namespace stlx::sim {

struct UdpTerminal
{
    std::uint32_t machineId = 1;
    std::vector<Bytes> searchAnswers;  // bodies of its 0x82 answers, one datagram each
    bool oneDatagram = false;          // all its answers in one datagram instead
    std::array<std::uint8_t, 6> mac{}; // it takes only set-ups that name its MAC address
    std::uint8_t setupVerdict = 0;     // ninth body byte of its 0x83 answer (0 = taken)
};

// Body of a search answer: model (10), serial number (16), IP, mask, gateway, MAC, server IP, port,
// mode, version (8), 4 bytes; the long form (167 bytes) adds DNS server and server URL.
Bytes SearchAnswerBody(const std::string &model, const std::string &serial, const std::array<std::uint8_t, 6> &mac, bool longForm,
                       std::uint8_t ipLastByte = 10);

// A MAC address of the simulated segment's own range, told apart by its last byte.
std::array<std::uint8_t, 6> SegmentMac(std::uint8_t last);

// A terminal of the segment with the given search answers and the segment MAC ending in macLast.
UdpTerminal SearchedTerminal(std::uint32_t machineId, std::vector<Bytes> answers, std::uint8_t macLast = 1);

// Sends raw bytes from a socket of its own to a loopback port, as any sender on the segment could.
void SendToLoopback(std::uint16_t port, const void *bytes, std::size_t size);

class UdpSegment
{
public:
    UdpSegment();
    ~UdpSegment();
    UdpSegment(const UdpSegment &) = delete;
    UdpSegment &operator=(const UdpSegment &) = delete;

    std::uint16_t Port() const { return port_; }
    void Add(UdpTerminal t);
    void Start();
    void Stop();
    // Frames that reached the segment, in order; waits until count have arrived or timeoutMs passed.
    std::vector<Frame> Received(std::size_t count = 0, int timeoutMs = 0);

private:
    void Loop();
    void Answer(const Frame &f, const void *to, unsigned toLen);

    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<UdpTerminal> terminals_;
    std::vector<Frame> received_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

} // namespace stlx::sim
