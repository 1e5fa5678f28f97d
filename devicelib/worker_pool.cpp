// The worker pool of a manager: eight threads for the jobs that block (client-mode connect, UDP
// search and set-up). Workers and the manager thread talk through 24-byte datagrams over loopback,
// so the manager thread can wait for workers in the same poll as for terminals. An idle worker
// sleeps in poll without a time-out until a datagram or the pool's stop descriptor wakes it: a
// manager with thousands of idle terminals should cost nothing between their polls.
#include "devicelib/stlx_private.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace stlx {
namespace {

constexpr std::uint32_t kMagic = 0x78787878;
constexpr int kWorkers = 8;
constexpr std::size_t kMsgSize = 24;

enum MsgType : std::uint16_t { Started = 1, RunTask = 5, Ignored = 6, TaskDone = 7, SelectFailed = 9 };

struct WthdMsg {
    std::uint32_t magic;
    std::uint16_t type;
    std::uint16_t seq;
    std::uint8_t worker;
    std::uint8_t zero[15];
};
static_assert(sizeof(WthdMsg) == kMsgSize);

int OpenLoopbackUdp(std::uint16_t &port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

struct WthdWorker {
    WTHD_MAIN_STRU *pool = nullptr;
    int fd = -1;
    std::uint16_t seq = 0;
    int index = 0;
    std::uint16_t boundPort = 0; // only datagrams from this loopback port speak for the worker
    std::atomic<bool> running{true};
    sockaddr_in managerAddr{};
    sockaddr_in ownAddr{}; // as the manager saw it
    std::thread thread;
    // The current task: written by the manager thread before the run message, read by the worker
    // after it; the result flows back the same way. The datagrams order these accesses.
    STLX_MNG_STRU *mng = nullptr;
    std::vector<std::uint8_t> data;
    std::atomic<bool> done{true};
    int result = 0;
    WorkFunction work = nullptr;
    DoneFunction complete = nullptr;
    bool busy = false;
};

struct WthdTask {
    STLX_MNG_STRU *mng;
    std::vector<std::uint8_t> data;
    WorkFunction work;
    DoneFunction complete;
};

} // namespace stlx

struct WTHD_MAIN_STRU {
    int ctrlFd = -1;
    int stopFd = -1; // readable once the pool stops; wakes every sleeping worker at once
    std::uint16_t port = 0;
    std::uint16_t seq = 0;
    std::vector<std::unique_ptr<stlx::WthdWorker>> workers;
    std::deque<int> idle;
    std::deque<stlx::WthdTask> waiting;
};

namespace stlx {
namespace {

void SendMsg(int fd, const sockaddr_in &to, std::uint16_t type, std::uint16_t seq, int worker)
{
    WthdMsg msg{};
    msg.magic = kMagic;
    msg.type = type;
    msg.seq = seq;
    msg.worker = static_cast<std::uint8_t>(worker);
    if (::sendto(fd, &msg, sizeof msg, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to) != sizeof msg)
        STLX_ERR("err thread send msg err:%d", errno);
}

void thread_work(WthdWorker *w)
{
    SendMsg(w->fd, w->managerAddr, Started, w->seq++, w->index);
    while (w->running.load()) {
        if (!w->done.load() && w->work) {
            w->result = w->work(w->mng, w->data, w->running);
            w->done = true;
            SendMsg(w->fd, w->managerAddr, TaskDone, w->seq++, w->index);
        }
        pollfd p[2] = {{w->fd, POLLIN, 0}, {w->pool->stopFd, POLLIN, 0}};
        const int r = ::poll(p, 2, -1);
        if (r < 0 && errno != EINTR) {
            STLX_ERR("WthdIdx:%d, select err ret:%d", w->index, r);
            SendMsg(w->fd, w->managerAddr, SelectFailed, w->seq++, w->index);
            break;
        }
        if (r <= 0 || !(p[0].revents & POLLIN))
            continue; // the stop (or a signal): the loop's condition decides
        WthdMsg msg{};
        const long got = ::recv(w->fd, &msg, sizeof msg, 0);
        if (got < static_cast<long>(kMsgSize)) {
            STLX_ALM("recvfrom ret:%ld < min_len %zu, err", got, kMsgSize);
            continue;
        }
        if (msg.magic != kMagic) {
            STLX_ALM("recv msg flag:%08x err", msg.magic);
            continue;
        }
        if ((msg.type & 0xFF) == RunTask && msg.worker == w->index)
            w->done = false; // runs at the top of the loop
    }
    STLX_DBG("end");
}

void StartOnWorker(WTHD_MAIN_STRU *pool, WthdWorker *w, WthdTask task)
{
    w->mng = task.mng;
    w->data = std::move(task.data);
    w->work = task.work;
    w->complete = task.complete;
    w->result = 0;
    w->done = true;
    w->busy = true;
    SendMsg(pool->ctrlFd, w->ownAddr, RunTask, pool->seq++, w->index);
}

void StartWaiting(WTHD_MAIN_STRU *pool)
{
    while (!pool->waiting.empty() && !pool->idle.empty()) {
        WthdWorker *w = pool->workers[pool->idle.front()].get();
        pool->idle.pop_front();
        WthdTask task = std::move(pool->waiting.front());
        pool->waiting.pop_front();
        StartOnWorker(pool, w, std::move(task));
    }
}

} // namespace

WTHD_MAIN_STRU *WthdInit2()
{
    auto pool = std::make_unique<WTHD_MAIN_STRU>();
    pool->ctrlFd = OpenLoopbackUdp(pool->port);
    if (pool->ctrlFd < 0) {
        STLX_ERR("skt open fail:%d", errno);
        return nullptr;
    }
    pool->stopFd = ::eventfd(0, EFD_CLOEXEC);
    if (pool->stopFd < 0) {
        STLX_ERR("eventfd fail:%d", errno);
        ::close(pool->ctrlFd);
        return nullptr;
    }
    sockaddr_in manager{};
    manager.sin_family = AF_INET;
    manager.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    manager.sin_port = htons(pool->port);
    for (int k = 0; k < kWorkers; ++k) {
        auto w = std::make_unique<WthdWorker>();
        std::uint16_t port = 0;
        w->fd = OpenLoopbackUdp(port);
        if (w->fd < 0) {
            STLX_ERR("skt open, err:%d", errno);
            continue;
        }
        w->boundPort = port;
        w->pool = pool.get();
        w->index = static_cast<int>(pool->workers.size());
        w->managerAddr = manager;
        try {
            w->thread = std::thread(thread_work, w.get());
        } catch (const std::system_error &) {
            STLX_ERR("create thread work fail!");
            ::close(w->fd);
            continue;
        }
        pool->workers.push_back(std::move(w));
    }
    STLX_DBG("Wthdhandle:%p, port:%d", static_cast<void *>(pool.get()), pool->port);
    return pool.release();
}

void WthdFree(WTHD_MAIN_STRU *pool)
{
    if (!pool)
        return;
    for (auto &w : pool->workers)
        if (w)
            w->running = false;
    const std::uint64_t one = 1;
    while (::write(pool->stopFd, &one, sizeof one) < 0 && errno == EINTR) {
    }
    // Joined rather than left to free themselves: the library may be unloaded after the stop.
    for (auto &w : pool->workers)
        if (w && w->thread.joinable())
            w->thread.join();
    for (auto &w : pool->workers)
        if (w && w->fd >= 0)
            ::close(w->fd);
    ::close(pool->ctrlFd);
    ::close(pool->stopFd);
    delete pool;
}

int WthdControlSocket(const WTHD_MAIN_STRU *pool)
{
    return pool->ctrlFd;
}

int WthdTaskStartEx(WTHD_MAIN_STRU *pool, STLX_MNG_STRU *m, std::vector<std::uint8_t> data, WorkFunction work, DoneFunction done)
{
    WthdTask task{m, std::move(data), work, done};
    if (!pool->idle.empty()) {
        WthdWorker *w = pool->workers[pool->idle.front()].get();
        pool->idle.pop_front();
        StartOnWorker(pool, w, std::move(task));
        return 0;
    }
    try {
        pool->waiting.push_back(std::move(task));
    } catch (const std::bad_alloc &) {
        STLX_ERR("ParamLen:%zu, err", task.data.size());
        return -1;
    }
    return 0;
}

bool WthdIsFdset(WTHD_MAIN_STRU *pool, STLX_MNG_STRU *)
{
    WthdMsg msg{};
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const long got = ::recvfrom(pool->ctrlFd, &msg, sizeof msg, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&from), &len);
    if (got < 0)
        return false;
    if (got < static_cast<long>(kMsgSize)) {
        STLX_ALM("RecvLen:%ld err", got);
        return true;
    }
    if (msg.magic != kMagic) {
        STLX_ALM("MsgFlag:%08x, err", msg.magic);
        return true;
    }
    const int type = msg.type & 0xFF;
    const int index = msg.worker;
    WthdWorker *w = index < static_cast<int>(pool->workers.size()) ? pool->workers[index].get() : nullptr;
    if (w && (from.sin_addr.s_addr != htonl(INADDR_LOOPBACK) || ntohs(from.sin_port) != w->boundPort))
        w = nullptr; // another local program's datagram: never taken for a worker's
    switch (type) {
    case Started:
        if (!w)
            return true;
        w->ownAddr = from;
        pool->idle.push_back(index);
        StartWaiting(pool);
        break;
    case TaskDone:
        if (!w || !w->busy)
            return true;
        if (w->complete)
            w->complete(w->mng, w->data, w->result);
        w->data.clear();
        w->work = nullptr;
        w->complete = nullptr;
        w->busy = false;
        pool->idle.push_back(index);
        StartWaiting(pool);
        break;
    case SelectFailed:
        // The thread has ended by itself; keep the record (joined at stop) but never use it again.
        break;
    case Ignored: break;
    default: STLX_ALM("unknown mt:%d, err", type); break;
    }
    return true;
}

} // namespace stlx
