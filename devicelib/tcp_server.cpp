// The TCP side of a manager: the listening socket (server mode), one client record with its
// receive buffer per terminal socket, and the client indexes 1..2047 handed out first-in first-out.
#include "devicelib/stlx_private.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

struct TsClient {
    int idx = 0;
    int fd = -1; // -1 once closed
    std::size_t held = 0;
    std::unique_ptr<std::uint8_t[]> buf; // kRecvBufferSize bytes, allocated with the record
};

struct TS_MAIN_STRU {
    int listenFd = -1;
    std::uint16_t port = 0;
    int used = 0;
    std::array<std::unique_ptr<TsClient>, stlx::kMaxClients> clients;
    std::deque<int> freeIdx;
    STLX_MNG_STRU *mng = nullptr;
    // Index of each pollfd entry (after the listening socket) in the last poll set.
    std::vector<int> polledIdx;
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

namespace {

void SetIntOption(int fd, int level, int name, int value) { ::setsockopt(fd, level, name, &value, sizeof value); }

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

} // namespace

TS_MAIN_STRU *TsInit(int port, STLX_MNG_STRU *m, bool serverMode)
{
    auto ts = std::make_unique<TS_MAIN_STRU>();
    ts->mng = m;
    if (serverMode) {
        ts->listenFd = ts_skt_open(port, ts->port);
        if (ts->listenFd < 0)
            return nullptr;
        if (::listen(ts->listenFd, 128) != 0) {
            STLX_ERR("listen err:%d", errno);
            ::close(ts->listenFd);
            return nullptr;
        }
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
    delete ts;
}

std::uint16_t TsServicePort(const TS_MAIN_STRU *ts) { return ts->port; }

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
    ts->freeIdx.pop_front();
    client->idx = idx;
    client->fd = fd;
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
    const int fd = ts->clients[idx]->fd;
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
    if (ts->clients[idx]->fd >= 0)
        ::close(ts->clients[idx]->fd);
    ts->clients[idx]->fd = -1;
}

long TsSendData(TS_MAIN_STRU *ts, int idx, const std::uint8_t *bytes, std::size_t n)
{
    if (idx <= 0 || idx >= kMaxClients || !ts->clients[idx] || ts->clients[idx]->fd < 0)
        return -1;
    const int fd = ts->clients[idx]->fd;
    const long ret = ::send(fd, bytes, n, MSG_NOSIGNAL);
    if (ret != static_cast<long>(n))
        STLX_ALM("CliIdx:%d, skt:%d, send:%zu, ret:%ld", idx, fd, n, ret);
    return ret;
}

int TsConnect(const char *ip, int port, const std::atomic<bool> &keepGoing)
{
    STLX_DBG("start tcp connecting  %s:%d", ip, port);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::inet_pton(AF_INET, ip, &addr.sin_addr) != 1)
        return -1;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    // Non-blocking connect waited for in short slices: the system's own connect time-out still
    // decides, but stopping the manager does not have to wait for it.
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
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
    SetIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
    return fd;
}

void TsFillPollSet(TS_MAIN_STRU *ts, std::vector<pollfd> &fds)
{
    if (ts->listenFd >= 0)
        fds.push_back({ts->listenFd, POLLIN, 0});
    ts->polledIdx.clear();
    for (int idx = 1; idx < kMaxClients && fds.size() < 3000; ++idx) {
        const auto &c = ts->clients[idx];
        if (c && c->fd >= 0) {
            fds.push_back({c->fd, POLLIN, 0});
            ts->polledIdx.push_back(idx);
        }
    }
}

// Serves the poll set from entry first on: every ready terminal socket is read once, then one
// pending connection is accepted.
void TsIsFdset(TS_MAIN_STRU *ts, const std::vector<pollfd> &fds, std::size_t first)
{
    std::size_t pos = first;
    bool listenerReady = false;
    if (ts->listenFd >= 0) {
        listenerReady = (fds[pos].revents & POLLIN) != 0;
        ++pos;
    }
    for (std::size_t k = 0; k < ts->polledIdx.size(); ++k, ++pos) {
        if (!(fds[pos].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const int idx = ts->polledIdx[k];
        TsClient *c = ts->clients[idx].get();
        if (!c || c->fd != fds[pos].fd)
            continue; // removed earlier in this round
        const long got = ::recv(c->fd, c->buf.get() + c->held, kRecvBufferSize - c->held, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            STLX_ALM("CliIdx:%d, Skt:%d, recv:%ld, err.", idx, c->fd, got);
        stlx_recv_handle(ts->mng, idx, c->buf.get(), c->held, got);
        STLX_DEV_STRU *d = Device(ts->mng, idx);
        if (got <= 0 || (d && d->removeRequested) || (!d && ts->clients[idx]))
            stlx_remove_device(ts->mng, idx);
    }
    // Takes the waiting connections in batches: one per round would let a burst of terminals
    // overflow the listen backlog and wait for their SYN retries.
    for (int taken = 0; listenerReady && taken < 64; ++taken) {
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        const int fd = ::accept4(ts->listenFd, reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0)
            break; // nothing more waiting (the listener does not block), or a failed accept: ignored
        {
            SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
            if (stlx_accept_handle(ts->mng, fd, PeerText(peer).c_str()) < 0)
                ::close(fd);
        }
    }
}

} // namespace stlx
