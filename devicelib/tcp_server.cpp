// The TCP side of a manager: the listening socket (server mode), one client record with its
// receive buffer and send queue per terminal socket, the client indexes 1..2047 handed out
// first-in first-out, and the epoll set in which the manager thread waits for all of them.
//
// Every terminal socket is non-blocking: a terminal that stops reading holds only its own send
// queue, never the manager thread, and is dropped when the queue overflows or stops draining.
#include "devicelib/stlx_private.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

struct TsClient {
    int idx = 0;
    int fd = -1;                  // -1 once closed
    std::uint32_t generation = 0; // tells this connection's epoll events from those of an earlier one
    std::size_t held = 0;
    std::unique_ptr<std::uint8_t[]> buf; // kRecvBufferSize bytes, allocated with the record
    // Bytes handed to TsSendData that the socket has not taken yet: out[outHead..].
    std::vector<std::uint8_t> out;
    std::size_t outHead = 0;
    std::uint32_t lastProgress = 0; // tick of the last byte the socket took while bytes waited
    bool watchingWrite = false;
    bool overflowed = false;
};

struct TS_MAIN_STRU {
    int listenFd = -1;
    bool listenerWatched = false;
    std::uint32_t listenerResume = 0; // tick at which a paused listener is watched again
    std::uint16_t port = 0;
    int used = 0;
    std::array<std::unique_ptr<TsClient>, stlx::kMaxClients> clients;
    std::deque<int> freeIdx;
    STLX_MNG_STRU *mng = nullptr;
    int epollFd = -1;
    std::uint32_t nextGeneration = 1;
    int queued = 0;     // clients with bytes waiting in their send queue
    int overflowed = 0; // clients whose queue overflowed, not removed yet
    // Descriptors that may still be opened before the reserve (see TakeDescriptor).
    long room = 0;
    std::uint32_t roomCountedAt = 0;
    bool roomCounted = false;
    bool pausedLogged = false, reserveLogged = false;
};

namespace stlx {

int BindAnyAddress(int fd, int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        STLX_ERR("bind(%d) err", port);
        return -2;
    }
    socklen_t len = sizeof addr;
    if (::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        STLX_ERR("getsockname() err");
        return -1;
    }
    return ntohs(addr.sin_port);
}

long CountOpenDescriptors()
{
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno == EMFILE || errno == ENFILE ? LONG_MAX : -1;
    alignas(8) char buf[8192];
    long count = 0;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, dir, buf, sizeof buf);
        if (got <= 0)
            break;
        for (long pos = 0; pos < got;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buf + pos);
            if (entry->d_name[0] != '.')
                ++count;
            pos += entry->d_reclen;
        }
    }
    ::close(dir);
    return count - 1; // the directory's own descriptor
}

long DescriptorRoom()
{
    rlimit lim{};
    if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY)
        return LONG_MAX;
    const long limit = static_cast<long>(std::min<rlim_t>(lim.rlim_cur, LONG_MAX / 2));
    const long open = CountOpenDescriptors();
    if (open < 0)
        return LONG_MAX; // no /proc: only the accept errors themselves can tell
    if (open == LONG_MAX)
        return 0;
    return limit - open - std::min(kMaxReservedDescriptors, limit / 4);
}

namespace {

constexpr std::uint32_t kListenerTag = 0xFFFFFFFFu; // epoll data of the listener: no client has it
constexpr int kAcceptBatch = 64;

void SetIntOption(int fd, int level, int name, int value)
{
    ::setsockopt(fd, level, name, &value, sizeof value);
}

int ts_skt_open(int port, std::uint16_t &bound)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
    SetIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    const int boundPort = BindAnyAddress(fd, port);
    if (boundPort < 0) {
        ::close(fd);
        return -1;
    }
    bound = static_cast<std::uint16_t>(boundPort);
    return fd;
}

std::string PeerText(const sockaddr_in &addr)
{
    char ip[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr.sin_addr, ip, sizeof ip);
    char text[40];
    std::snprintf(text, sizeof text, "%s:%d", ip, ntohs(addr.sin_port));
    return text;
}

std::uint64_t ClientTag(const TsClient &c)
{
    return static_cast<std::uint64_t>(c.generation) << 32 | static_cast<std::uint32_t>(c.idx);
}

bool Watch(TS_MAIN_STRU *ts, int op, int fd, std::uint32_t events, std::uint64_t tag)
{
    epoll_event ev{};
    ev.events = events;
    ev.data.u64 = tag;
    return ::epoll_ctl(ts->epollFd, op, fd, &ev) == 0;
}

void WatchListener(TS_MAIN_STRU *ts, bool on)
{
    if (ts->listenFd < 0 || ts->listenerWatched == on)
        return;
    if (on)
        ts->listenerWatched = Watch(ts, EPOLL_CTL_ADD, ts->listenFd, EPOLLIN, kListenerTag);
    else if (::epoll_ctl(ts->epollFd, EPOLL_CTL_DEL, ts->listenFd, nullptr) == 0)
        ts->listenerWatched = false;
}

void WatchWrite(TS_MAIN_STRU *ts, TsClient &c, bool on)
{
    if (c.watchingWrite == on || c.fd < 0)
        return;
    if (Watch(ts, EPOLL_CTL_MOD, c.fd, on ? EPOLLIN | EPOLLOUT : EPOLLIN, ClientTag(c)))
        c.watchingWrite = on;
}

std::size_t Waiting(const TsClient &c)
{
    return c.out.size() - c.outHead;
}

void ClearQueue(TS_MAIN_STRU *ts, TsClient &c)
{
    if (Waiting(c) > 0)
        --ts->queued;
    std::vector<std::uint8_t>().swap(c.out);
    c.outHead = 0;
}

// Hands the waiting bytes to the socket as far as it takes them.
void Flush(TS_MAIN_STRU *ts, TsClient &c)
{
    while (Waiting(c) > 0 && c.fd >= 0) {
        const long sent = ::send(c.fd, c.out.data() + c.outHead, Waiting(c), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return; // full again, or broken: the receive side sees a broken connection
        }
        c.outHead += static_cast<std::size_t>(sent);
        c.lastProgress = NowTick();
    }
    if (Waiting(c) == 0) {
        ClearQueue(ts, c);
        WatchWrite(ts, c, false);
    }
}

// True when one more socket fits below the reserve of descriptors kept for the host program. The
// count of open descriptors is taken again every second, and at every socket once room is short.
bool TakeDescriptor(TS_MAIN_STRU *ts, std::uint32_t now)
{
    if (!ts->roomCounted || now - ts->roomCountedAt >= 1000 || ts->room < 2 * kAcceptBatch) {
        ts->room = DescriptorRoom();
        ts->roomCountedAt = now;
        ts->roomCounted = true;
    }
    if (ts->room <= 0)
        return false;
    --ts->room;
    return true;
}

// Closes the connection that has waited longest without identifying itself as a terminal, to make
// room for a new one: idle sockets that never authenticate must not keep out a real terminal until
// their first-frame time-out. False when every connection belongs to an identified terminal.
bool CloseOldestUnidentified(TS_MAIN_STRU *ts, std::uint32_t now)
{
    int oldest = 0;
    std::uint32_t oldestAge = 0;
    for (int idx = 1; idx < kMaxClients; ++idx) {
        const TsClient *c = ts->clients[idx].get();
        const STLX_DEV_STRU *d = c && c->fd >= 0 ? Device(ts->mng, idx) : nullptr;
        if (!d || d->IsOnline())
            continue;
        const std::uint32_t age = now - d->connectTick;
        if (oldest == 0 || age > oldestAge) {
            oldest = idx;
            oldestAge = age;
        }
    }
    if (oldest == 0)
        return false;
    STLX_ALM("CliIdx:%d, %s not identified after %u ms: closed to make room for a new connection", oldest,
             Device(ts->mng, oldest)->address, oldestAge);
    stlx_remove_device(ts->mng, oldest);
    return true;
}

void AcceptWaiting(TS_MAIN_STRU *ts)
{
    // Takes the waiting connections in batches: one per round would let a burst of terminals
    // overflow the listen backlog and wait for their SYN retries.
    for (int taken = 0; taken < kAcceptBatch; ++taken) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(ts->listenFd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue; // that connection is gone; others may wait
            if ((errno == EMFILE || errno == ENFILE) && CloseOldestUnidentified(ts, NowTick()))
                continue; // a descriptor is free again: the waiting connection is taken now
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // Out of descriptors or memory: the listener stays readable, so waiting in epoll for it
                // again would spin. It rests a while; the connections wait in the backlog.
                if (!ts->pausedLogged)
                    STLX_ERR("accept err:%d, %s: new connections wait %u ms", errno, std::strerror(errno), kListenerPauseMs);
                ts->pausedLogged = true;
                WatchListener(ts, false);
                ts->listenerResume = NowTick() + kListenerPauseMs;
            }
            return; // nothing more waiting (the listener does not block), or a failed accept
        }
        ts->pausedLogged = false;
        if (!TakeDescriptor(ts, NowTick()) && !CloseOldestUnidentified(ts, NowTick())) {
            if (!ts->reserveLogged)
                STLX_ALM("TcpCliCnt:%d, descriptors kept for the host program: new connections are closed", ts->used);
            ts->reserveLogged = true;
            ::close(fd);
            continue;
        }
        ts->reserveLogged = false;
        SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
        if (stlx_accept_handle(ts->mng, fd, PeerText(peer).c_str()) < 0)
            ::close(fd);
    }
}

void Receive(TS_MAIN_STRU *ts, TsClient &c)
{
    const int idx = c.idx;
    const long got = ::recv(c.fd, c.buf.get() + c.held, kRecvBufferSize - c.held, MSG_DONTWAIT);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (got <= 0)
        STLX_ALM("CliIdx:%d, Skt:%d, recv:%ld, err.", idx, c.fd, got);
    stlx_recv_handle(ts->mng, idx, c.buf.get(), c.held, got);
    STLX_DEV_STRU *d = Device(ts->mng, idx);
    if (got <= 0 || (d && d->removeRequested) || (!d && ts->clients[idx]))
        stlx_remove_device(ts->mng, idx);
    else if (d)
        stlx_send_next_cmd(ts->mng, d); // its answer came: the next queued command goes out now
}

} // namespace

TS_MAIN_STRU *TsInit(int port, STLX_MNG_STRU *m, bool serverMode)
{
    auto ts = std::make_unique<TS_MAIN_STRU>();
    ts->mng = m;
    ts->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
    if (ts->epollFd < 0) {
        STLX_ERR("epoll_create err:%d", errno);
        return nullptr;
    }
    if (serverMode) {
        ts->listenFd = ts_skt_open(port, ts->port);
        if (ts->listenFd < 0 || ::listen(ts->listenFd, 128) != 0) {
            if (ts->listenFd >= 0)
                STLX_ERR("listen err:%d", errno);
            TsFree(ts.release());
            return nullptr;
        }
        WatchListener(ts.get(), true);
    }
    for (int idx = 1; idx < kMaxClients; ++idx)
        ts->freeIdx.push_back(idx);
    STLX_DBG("handle:%p, port:%d", static_cast<void *>(ts.get()), ts->port);
    return ts.release();
}

void TsFree(TS_MAIN_STRU *ts)
{
    if (!ts)
        return;
    if (ts->listenFd >= 0)
        ::close(ts->listenFd);
    for (auto &c : ts->clients)
        if (c && c->fd >= 0)
            ::close(c->fd);
    if (ts->epollFd >= 0)
        ::close(ts->epollFd);
    delete ts;
}

std::uint16_t TsServicePort(const TS_MAIN_STRU *ts)
{
    return ts->port;
}

bool TsWatchOther(TS_MAIN_STRU *ts, int fd, std::uint32_t tag)
{
    return Watch(ts, EPOLL_CTL_ADD, fd, EPOLLIN, tag);
}

int TsAddUsrSkt(TS_MAIN_STRU *ts, int fd)
{
    if (ts->freeIdx.empty()) {
        STLX_ALM("TcpCliCnt:%d, exeed max", ts->used);
        return -1;
    }
    auto client = std::make_unique<TsClient>();
    client->buf.reset(new (std::nothrow) std::uint8_t[kRecvBufferSize]);
    if (!client->buf) {
        STLX_ERR("malloc tcp mng buf:%zu, err", kRecvBufferSize);
        return -1;
    }
    const int idx = ts->freeIdx.front();
    client->idx = idx;
    client->fd = fd;
    client->generation = ts->nextGeneration++;
    if (!Watch(ts, EPOLL_CTL_ADD, fd, EPOLLIN, ClientTag(*client))) {
        STLX_ERR("epoll add skt:%d err:%d", fd, errno);
        return -1;
    }
    ts->freeIdx.pop_front();
    ts->clients[idx] = std::move(client);
    ++ts->used;
    STLX_DBG("TsHandle:%p, Add new skt:%d, CliIdx:%d, Cnt:%d", static_cast<void *>(ts), fd, idx, ts->used);
    return idx;
}

int TsDelUsrSkt(TS_MAIN_STRU *ts, int idx)
{
    if (idx <= 0 || idx >= kMaxClients || !ts->clients[idx]) {
        STLX_ALM("TsHandle:%p, CliIdx:%d, is NULL", static_cast<void *>(ts), idx);
        return -1;
    }
    TsClient &c = *ts->clients[idx];
    const int fd = c.fd;
    ClearQueue(ts, c);
    if (c.overflowed)
        --ts->overflowed;
    ts->clients[idx].reset();
    --ts->used;
    ts->freeIdx.push_back(idx); // reused only after every other free index
    return fd;
}

void TsClose(TS_MAIN_STRU *ts, int idx)
{
    if (idx < 0 || idx >= kMaxClients) {
        STLX_ALM("CliIdx:%d err", idx);
        return;
    }
    if (!ts->clients[idx]) {
        STLX_ALM("TsHandle:%p, CliIdx:%d, not in list", static_cast<void *>(ts), idx);
        return;
    }
    TsClient &c = *ts->clients[idx];
    if (c.fd >= 0) {
        ::epoll_ctl(ts->epollFd, EPOLL_CTL_DEL, c.fd, nullptr);
        ::close(c.fd);
    }
    c.fd = -1;
    ClearQueue(ts, c);
}

long TsSendData(TS_MAIN_STRU *ts, int idx, const std::uint8_t *bytes, std::size_t n)
{
    if (idx <= 0 || idx >= kMaxClients || !ts->clients[idx] || ts->clients[idx]->fd < 0)
        return -1;
    TsClient &c = *ts->clients[idx];
    if (c.overflowed)
        return -1;
    std::size_t sent = 0;
    if (Waiting(c) == 0) {
        long ret;
        do
            ret = ::send(c.fd, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        while (ret < 0 && errno == EINTR);
        if (ret == static_cast<long>(n))
            return ret;
        if (ret < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            STLX_ALM("CliIdx:%d, skt:%d, send:%zu, ret:%ld", idx, c.fd, n, ret);
            return ret; // broken: the receive side removes the terminal
        }
        sent = ret > 0 ? static_cast<std::size_t>(ret) : 0;
    }
    // The socket is full: the rest waits in the terminal's own queue, up to a limit that a
    // terminal reading its requests never comes near.
    if (Waiting(c) + (n - sent) > kSendQueueLimit) {
        STLX_ALM("CliIdx:%d, skt:%d, %zu bytes not taken: dropped", idx, c.fd, Waiting(c));
        c.overflowed = true;
        ++ts->overflowed;
        return -1;
    }
    try {
        if (c.outHead > 0 && c.outHead >= c.out.size() / 2) {
            c.out.erase(c.out.begin(), c.out.begin() + static_cast<long>(c.outHead));
            c.outHead = 0;
        }
        if (Waiting(c) == 0) {
            ++ts->queued;
            c.lastProgress = NowTick();
        }
        c.out.insert(c.out.end(), bytes + sent, bytes + n);
    } catch (const std::bad_alloc &) {
        c.overflowed = true;
        ++ts->overflowed;
        return -1;
    }
    WatchWrite(ts, c, true);
    return static_cast<long>(n);
}

void TsStalledClients(TS_MAIN_STRU *ts, std::uint32_t now, std::vector<int> &out)
{
    if (ts->queued == 0 && ts->overflowed == 0)
        return;
    for (int idx = 1; idx < kMaxClients; ++idx) {
        const TsClient *c = ts->clients[idx].get();
        // Signed: bytes queued later in this loop round carry a tick after now.
        if (c
            && (c->overflowed
                || (Waiting(*c) > 0
                    && static_cast<std::int32_t>(now - c->lastProgress) >= static_cast<std::int32_t>(kAnswerTimeoutMs))))
            out.push_back(idx);
    }
}

void TsResumeListener(TS_MAIN_STRU *ts, std::uint32_t now)
{
    if (ts->listenFd >= 0 && !ts->listenerWatched && static_cast<std::int32_t>(now - ts->listenerResume) >= 0)
        WatchListener(ts, true);
}

bool TsQuiet(const TS_MAIN_STRU *ts)
{
    return ts->queued == 0 && ts->overflowed == 0 && (ts->listenFd < 0 || ts->listenerWatched);
}

int TsWait(TS_MAIN_STRU *ts, std::vector<epoll_event> &events, int timeoutMs)
{
    const int n = ::epoll_wait(ts->epollFd, events.data(), static_cast<int>(events.size()), timeoutMs);
    if (n < 0 && errno != EINTR)
        STLX_ERR("select err, ret:%d,error:%d,%s", n, errno, std::strerror(errno));
    return n;
}

void TsIsFdset(TS_MAIN_STRU *ts, const std::vector<epoll_event> &events, int n)
{
    bool listenerReady = false;
    for (int k = 0; k < n; ++k) {
        const std::uint64_t tag = events[k].data.u64;
        const auto idx = static_cast<std::uint32_t>(tag);
        if (idx == kListenerTag) {
            listenerReady = true;
            continue;
        }
        if (idx == 0 || idx >= static_cast<std::uint32_t>(kMaxClients))
            continue; // another descriptor of the manager's
        TsClient *c = ts->clients[idx].get();
        if (!c || c->fd < 0 || ClientTag(*c) != tag)
            continue; // removed earlier in this round
        if (events[k].events & EPOLLOUT)
            Flush(ts, *c);
        if (events[k].events & (EPOLLIN | EPOLLHUP | EPOLLERR))
            Receive(ts, *c);
    }
    if (listenerReady && ts->listenerWatched)
        AcceptWaiting(ts);
}

int TsConnect(const char *ip, int port, const std::atomic<bool> &keepGoing)
{
    STLX_DBG("start tcp connecting  %s:%d", ip, port);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, ip, &addr.sin_addr) != 1)
        return -1;
    if (DescriptorRoom() <= 0) {
        STLX_ALM("descriptors kept for the host program: no connect to %s:%d", ip, port);
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // Non-blocking connect waited for in short slices: the system's own connect time-out still
    // decides, but stopping the manager does not have to wait for it. The socket stays
    // non-blocking, like an accepted one.
    int ret = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    if (ret != 0 && errno == EINPROGRESS) {
        ret = -1;
        while (keepGoing.load()) {
            pollfd p{fd, POLLOUT, 0};
            const int r = ::poll(&p, 1, 100);
            if (r < 0 && errno != EINTR)
                break;
            if (r > 0) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                ret = err == 0 ? 0 : -1;
                break;
            }
        }
    }
    STLX_DBG("skt:%d,   connect %s:%d ret:%d", fd, ip, port, ret);
    if (ret != 0) {
        ::close(fd);
        return -1;
    }
    SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    SetIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    return fd;
}

} // namespace stlx
