// The manager thread: moves queued commands to their terminals, starts jobs, runs the 100 ms timer
// (while a terminal needs it) and waits in epoll on its wake descriptor, the worker channel, the listening socket and every
// terminal socket.
#include "devicelib/stlx_private.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace stlx {
namespace {

int ConnectWork(STLX_MNG_STRU *, std::vector<std::uint8_t> &data, const std::atomic<bool> &keepGoing)
{
    char ip[16] = {};
    std::memcpy(ip, data.data(), 15);
    std::int32_t port = 0;
    std::memcpy(&port, data.data() + 16, 4);
    const std::int32_t fd = TsConnect(ip, port, keepGoing);
    std::memcpy(data.data() + 20, &fd, 4);
    return fd;
}

void stlx_client_connect_rsp(STLX_MNG_STRU *m, std::vector<std::uint8_t> &data, int result)
{
    char ip[16] = {};
    std::memcpy(ip, data.data(), 15);
    std::int32_t port = 0;
    std::memcpy(&port, data.data() + 16, 4);
    char addr[40];
    std::snprintf(addr, sizeof addr, "%s:%d", ip, port);
    if (result < 0) {
        STLX_RET_CONNECT_FAIL_STRU fail{};
        fail.Result = -1;
        std::memcpy(fail.Addr, addr, std::min(std::strlen(addr), sizeof fail.Addr - 1));
        if (!stlx_insert_result(m, -1, STLX_RES_CONNECT_FAIL, &fail, sizeof fail))
            STLX_ERR("insert Client Connect result2 err:%d", -1);
        return;
    }
    if (stlx_accept_handle(m, result, addr) < 0)
        ::close(result);
}

void stlx_check_mywthd_list(STLX_MNG_STRU *m)
{
    for (;;) {
        Job job;
        {
            std::lock_guard lock(m->cs);
            if (m->jobs.empty())
                return;
            job = std::move(m->jobs.front());
            m->jobs.pop_front();
        }
        switch (job.type) {
        case JobType::Connect:
            if (WthdTaskStartEx(m->wthd, m, std::move(job.data), ConnectWork, stlx_client_connect_rsp) < 0)
                STLX_ALM("connect job dropped");
            break;
        case JobType::Disconnect:
            STLX_DBG("thrid:%d", static_cast<int>(::getpid()));
            if (Device(m, job.devIdx))
                stlx_remove_device(m, job.devIdx);
            break;
        case JobType::UdpSearch:
            try {
                if (WthdTaskStartEx(m->wthd, m, std::vector<std::uint8_t>(kUdpSearchBufferSize, 0), stlx_udp_socket_main,
                                    stlx_udp_search_dev_rsp)
                    < 0)
                    STLX_ALM("udp search job dropped");
            } catch (const std::bad_alloc &) {
                STLX_ERR("malloc %zu, err", kUdpSearchBufferSize);
            }
            break;
        case JobType::UdpConfig:
            if (WthdTaskStartEx(m->wthd, m, std::move(job.data), stlx_udp_set_dev_config_req, stlx_udp_set_dev_config_rsp) < 0)
                STLX_ALM("udp set-up job dropped");
            break;
        }
    }
}

// Removes the terminals that stopped taking what is sent to them.
void DropStalled(STLX_MNG_STRU *m, std::vector<int> &stalled)
{
    stalled.clear();
    TsStalledClients(m->ts, m->currentTick, stalled);
    for (int idx : stalled) {
        STLX_DEV_STRU *d = Device(m, idx);
        STLX_ALM("%s takes no data: Kick Device !!!", d ? d->description : "");
        stlx_remove_device(m, idx);
    }
}

void TakeWake(int fd)
{
    std::uint64_t count = 0;
    while (::read(fd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

constexpr std::uint32_t kTimerMs = 100;
constexpr std::uint32_t kPollRoundMs = 4000; // every terminal's counters are asked for this often

// Tags of the manager's own descriptors in its epoll set (terminal sockets use 1..2047).
constexpr std::uint32_t kWakeTag = 0xFFFFFFF0u;
constexpr std::uint32_t kWorkerTag = 0xFFFFFFF1u;

} // namespace

bool WatchManagerDescriptors(STLX_MNG_STRU *m)
{
    return TsWatchOther(m->ts, m->wakeFd, kWakeTag) && TsWatchOther(m->ts, WthdControlSocket(m->wthd), kWorkerTag);
}

// One epoll set holds the wake descriptor, the worker channel, the listener and every terminal
// socket, so a terminal costs nothing between its polls; the wait ends at the next timer run or
// as soon as anything arrives, and a queued command goes out at once. The timer runs every 100 ms
// while some terminal needs it; when none does, the manager sleeps until the next counter poll
// round, and anything that arrives meanwhile brings the 100 ms runs back.
void main_stlx_loop(STLX_MNG_STRU *m)
{
    pthread_setname_np(pthread_self(), "stlx-manager");
    std::uint32_t scheduled = NowTick(); // the next timer run
    std::uint32_t nextPoll = scheduled;  // the next counter poll round
    ::usleep(100 * 1000);
    STLX_DBG("thrid:%d", static_cast<int>(::getpid()));
    m->startTick = NowTick();
    std::vector<epoll_event> events(512);
    std::vector<int> stalled;
    const auto due = [](std::uint32_t now, std::uint32_t tick) { return static_cast<std::int32_t>(now - tick) >= 0; };
    while (m->running.load()) {
        m->currentTick = NowTick();
        ResumeHeldPages(m);
        stlx_move_cmd_list(m);
        stlx_check_mywthd_list(m);
        // A late loop runs the timer on consecutive iterations until it has caught up.
        if (due(m->currentTick, scheduled)) {
            const bool pollRound = due(m->currentTick, nextPoll);
            if (pollRound) {
                nextPoll += kPollRoundMs;
                if (due(m->currentTick, nextPoll)) // far behind: rounds are not piled up
                    nextPoll = m->currentTick + kPollRoundMs;
            }
            const bool quiet = stlx_check_timer_flag(m, m->currentTick, pollRound ? 0 : 1);
            scheduled += kTimerMs;
            if (quiet && TsQuiet(m->ts) && due(nextPoll, scheduled))
                scheduled = nextPoll;
        }
        DropStalled(m, stalled);
        TsResumeListener(m->ts, m->currentTick);
        const auto untilTimer = static_cast<std::int32_t>(scheduled - NowTick());
        const int ready = TsWait(m->ts, events, std::clamp(untilTimer, 0, static_cast<std::int32_t>(kPollRoundMs)));
        if (ready <= 0)
            continue;
        for (int k = 0; k < ready; ++k) {
            const auto tag = static_cast<std::uint32_t>(events[k].data.u64);
            if (tag == kWakeTag)
                TakeWake(m->wakeFd);
            else if (tag == kWorkerTag)
                while (WthdIsFdset(m->wthd, m)) {
                }
        }
        m->currentTick = NowTick();
        TsIsFdset(m->ts, events, ready);
        if (!due(m->currentTick + kTimerMs, scheduled))
            scheduled = m->currentTick + kTimerMs;
    }
}

} // namespace stlx
