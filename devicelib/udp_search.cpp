// Finding terminals and giving them their network settings over UDP, without a connection. Both
// run as jobs on the worker pool because they wait for seconds; the manager thread posts their
// outcome (results 48 and 49, client index 0) in the completions.
#include "devicelib/exports_common.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace stlx {
namespace {

constexpr int kSearchSilenceMs = 3000;
constexpr int kSetupSilenceMs = 4000;
constexpr std::size_t kDatagramBytes = 2000;
constexpr int kMaxFound = 100;
constexpr std::size_t kSlotBytes = 180;
constexpr std::size_t kAnswerKept = 168;
constexpr std::size_t kFullAnswer = 167; // the long form of the search answer, with DNS server and URL
constexpr std::size_t kSetupShortBody = 57;
constexpr std::size_t kSetupLongBody = 161;

// Waits for a datagram at most timeoutMs, in short slices so that a stopping pool is not held up.
// 1 ready, 0 silence (or stop), -1 error.
int WaitDatagram(int fd, int timeoutMs, const std::atomic<bool> &keepGoing)
{
    for (int waited = 0; waited < timeoutMs && keepGoing.load(); waited += 50) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, std::min(50, timeoutMs - waited));
        if (r < 0 && errno != EINTR)
            return -1;
        if (r > 0)
            return 1;
    }
    return 0;
}

// The frames of one datagram, in turn, while at least a whole answer head and CRC remain; a byte
// other than the start byte, or a frame longer than what is left, ends the datagram.
void ForEachFrame(const std::uint8_t *bytes, std::size_t n, const std::function<bool(const frame::FrameView &)> &onFrame)
{
    std::size_t pos = 0;
    while (n - pos >= frame::kAnswerFixed) {
        STLX_DBG("~~~~~~~~~~~~~~~~~~~~~~~~~~UDP~~~~~~~~~~~~~~~~~~~~~~~~~~%zu", n - pos);
        const std::uint8_t *p = bytes + pos;
        if (p[0] != frame::kStartByte)
            return;
        const bool answer = frame::IsAnswerCode(p[5]);
        const std::size_t len =
            answer ? frame::kAnswerFixed + frame::BeToInt(p + 7, 2) : frame::kRequestFixed + frame::BeToInt(p + 6, 2);
        if (len > n - pos)
            return;
        if (!onFrame(frame::Decode(p, len)))
            return;
        pos += len;
    }
}

sockaddr_in Target(const STLX_MNG_STRU *m)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(m->udpTarget.load());
    to.sin_port = htons(static_cast<std::uint16_t>(m->udpTargetPort.load()));
    return to;
}

bool SendFrame(const STLX_MNG_STRU *m, int fd, const std::uint8_t *bytes, std::size_t n)
{
    const sockaddr_in to = Target(m);
    if (m->Debug.load() == 1)
        my_debug_msg(bytes, n);
    return ::sendto(fd, bytes, n, MSG_NOSIGNAL, reinterpret_cast<const sockaddr *>(&to), sizeof to) == static_cast<long>(n);
}

long ReceiveDatagram(const STLX_MNG_STRU *m, int fd, std::uint8_t *buf)
{
    const long got = ::recv(fd, buf, kDatagramBytes, MSG_DONTWAIT);
    if (got > 0 && m->Debug.load() == 1)
        my_debug_msg(buf, static_cast<std::size_t>(got));
    return got;
}

// Takes datagrams until silenceMs pass without one (or the wait fails, or the pool stops) and hands
// their frames to onFrame until it returns false.
void ReceiveFrames(const STLX_MNG_STRU *m, int fd, int silenceMs, const std::atomic<bool> &keepGoing,
                   const std::function<bool(const frame::FrameView &)> &onFrame)
{
    std::uint8_t datagram[kDatagramBytes];
    bool more = true;
    while (more) {
        const int ready = WaitDatagram(fd, silenceMs, keepGoing);
        if (ready < 0)
            STLX_ERR("Read Error!");
        if (ready <= 0)
            return;
        const long got = ReceiveDatagram(m, fd, datagram);
        if (got < static_cast<long>(frame::kAnswerFixed))
            continue;
        ForEachFrame(datagram, static_cast<std::size_t>(got), [&](const frame::FrameView &f) { return more = onFrame(f); });
    }
}

// Records one search answer in the next free slot; a terminal seen before (same serial number and
// MAC address) keeps one slot, which its long answer replaces. True when the terminal is new.
bool RecordAnswer(std::uint8_t *foundSlots, int count, const frame::FrameView &f)
{
    std::uint8_t *slot = foundSlots + kSlotBytes * static_cast<std::size_t>(count);
    std::memset(slot, 0, kSlotBytes);
    std::memcpy(slot, f.body.data(), std::min(f.body.size(), kAnswerKept));
    const std::uint32_t id = f.id;
    const std::uint32_t length = static_cast<std::uint32_t>(f.body.size());
    std::memcpy(slot + 172, &id, 4);
    std::memcpy(slot + 176, &length, 4);
    for (int k = 0; k < count; ++k) {
        std::uint8_t *earlier = foundSlots + kSlotBytes * static_cast<std::size_t>(k);
        if (std::memcmp(earlier + 10, slot + 10, 16) == 0 && std::memcmp(earlier + 38, slot + 38, 6) == 0) {
            if (f.body.size() == kFullAnswer)
                std::memcpy(earlier, slot, kSlotBytes);
            return false;
        }
    }
    return true;
}

} // namespace

int stlx_skt_open_bind(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0)
        STLX_ALM("set SO_BROADCAST err:%d [%d]", errno, fd);
    const int bound = BindAnyAddress(fd, port);
    if (bound < 0) {
        ::close(fd);
        return bound;
    }
    STLX_DBG("udp skt:%d, port:%d", fd, bound);
    return fd;
}

// ---- search (job 2) ----

int stlx_udp_socket_main(STLX_MNG_STRU *m, std::vector<std::uint8_t> &buf, const std::atomic<bool> &keepGoing)
{
    std::int32_t count = 0;
    std::memcpy(buf.data(), &count, 4);
    const int fd = stlx_skt_open_bind(m->udpLocalPort.load());
    if (fd < 0)
        return 0;
    std::uint8_t request[frame::kRequestFixed];
    frame::BuildRequest(request, sizeof request, 0, 0x02, nullptr, 0);
    if (!SendFrame(m, fd, request, sizeof request)) {
        STLX_ERR("__________UDP________ERROR__________");
        ::close(fd);
        return 0;
    }
    std::uint8_t *foundSlots = buf.data() + 4;
    ReceiveFrames(m, fd, kSearchSilenceMs, keepGoing, [&](const frame::FrameView &f) {
        if (f.code == 0x82 && f.result == 0 && RecordAnswer(foundSlots, count, f))
            ++count;
        return count < kMaxFound;
    });
    ::close(fd);
    std::memcpy(buf.data(), &count, 4);
    return count;
}

void stlx_udp_search_dev_rsp(STLX_MNG_STRU *m, std::vector<std::uint8_t> &buf, int)
{
    std::int32_t count = 0;
    std::memcpy(&count, buf.data(), 4);
    if (!stlx_insert_result(m, 0, STLX_RES_UDP_SEARCH_DEV, buf.data(), 4 + kSlotBytes * static_cast<std::size_t>(count)))
        STLX_ERR("udp_search_dev_rsp  result2 err");
}

// ---- set-up (job 3) ----

// The set-up body from the caller's block: variant 1 with DNS server and URL, otherwise the short
// body (the terminals take the short form; an empty set-up would carry nothing to set).
static std::vector<std::uint8_t> UdpSetupBody(const std::uint8_t *block)
{
    std::int32_t variant = 0;
    std::memcpy(&variant, block + 60, 4);
    std::vector<std::uint8_t> body(variant == 1 ? kSetupLongBody : kSetupShortBody, 0);
    std::memcpy(body.data(), block, 25); // addresses, MAC, server address and port, mode
    std::uint32_t machineId = 0;
    std::memcpy(&machineId, block + 28, 4);
    frame::PutBe(body.data() + 25, machineId, 4);
    std::memcpy(body.data() + 29, block + 32, 28); // passed-through bytes, user name, password
    if (variant == 1)
        std::memcpy(body.data() + 57, block + 64, 104); // DNS server and URL
    return body;
}

int stlx_udp_set_dev_config_req(STLX_MNG_STRU *m, std::vector<std::uint8_t> &block, const std::atomic<bool> &keepGoing)
{
    std::uint32_t machineId = 0;
    std::memcpy(&machineId, block.data() + 28, 4);
    std::int32_t result = -1;
    const int fd = stlx_skt_open_bind(m->udpLocalPort.load());
    if (fd >= 0) {
        const std::vector<std::uint8_t> body = UdpSetupBody(block.data());
        std::uint8_t request[frame::kRequestFixed + kSetupLongBody];
        const std::size_t n = frame::BuildRequest(request, sizeof request, 0, 0x03, body.data(), body.size());
        if (!SendFrame(m, fd, request, n)) {
            STLX_ERR("__________UDP________ERROR__________");
        } else {
            ReceiveFrames(m, fd, kSetupSilenceMs, keepGoing, [&](const frame::FrameView &f) {
                // The acceptance: 0x83 with a zero ninth body byte; its body carries the terminal's id.
                if (f.code != 0x83 || f.body.size() < 9 || f.body[8] != 0)
                    return true;
                machineId = frame::BeToInt(f.body.data() + 3, 4);
                STLX_DBG("~~~~~~~~~~~~~~~~~~~~~~~~~~UDP~~~~~~~~~~~~~~~~~~~~~~~~~~  Id =%u", machineId);
                result = 0;
                return false;
            });
        }
        ::close(fd);
    }
    std::memcpy(block.data(), &machineId, 4);
    std::memcpy(block.data() + 4, &result, 4);
    return result;
}

void stlx_udp_set_dev_config_rsp(STLX_MNG_STRU *m, std::vector<std::uint8_t> &block, int)
{
    if (!stlx_insert_result(m, 0, STLX_RES_UDP_SET_DEV_CONFIG, block.data(), 8))
        STLX_ERR("stlx_wthd_set  result2 err");
}

} // namespace stlx

using namespace stlx;

extern "C" {

STLX_API int STlx_Udp_Search_Dev(STLX_HANDLE h)
{
    if (!h || !h->running.load())
        return -1;
    return AddJob(h, Job{JobType::UdpSearch, 0, {}}) ? 1 : -1;
}

STLX_API int STlx_Udp_Set_Dev_Config(STLX_HANDLE h, const void *config168)
{
    if (!h || !h->running.load() || !config168)
        return -1;
    const auto *block = static_cast<const std::uint8_t *>(config168);
    std::int32_t variant = 0;
    std::memcpy(&variant, block + offsetof(STLX_UDP_CFG_STRU, Variant), 4);
    if (variant != 0 && variant != 1)
        return -1;
    try {
        return AddJob(h, Job{JobType::UdpConfig, 0, std::vector<std::uint8_t>(block, block + sizeof(STLX_UDP_CFG_STRU))}) ? 1
                                                                                                                          : -1;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

STLX_API int Stlx_SetUdpSearchTarget(STLX_HANDLE h, const char *address, int targetPort, int localPort)
{
    in_addr addr{};
    if (!h || !h->running.load() || !address || ::inet_pton(AF_INET, address, &addr) != 1 || targetPort <= 0 || targetPort > 65535
        || localPort < 0 || localPort > 65535)
        return -1;
    h->udpTarget = ntohl(addr.s_addr);
    h->udpTargetPort = targetPort;
    h->udpLocalPort = localPort;
    return 1;
}

} // extern "C"
