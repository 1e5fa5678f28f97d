// Life cycle of a manager, the result queue and the queues that exports feed.
#include "devicelib/exports_common.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace stlx {

// Connects the host's threads with one manager thread. Exports check their arguments and append
// commands or jobs to lists guarded by cs; the first item of an empty list writes the wake
// descriptor that the manager waits on. Results travel the other way through a queue with its own
// descriptor, and Stlx_Update takes them off one at a time. Counts of queued results per terminal
// hold back page requests while the host lags. A manager is built with its thread last and taken
// down with its thread first.
std::uint32_t NowTick()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // The cut to 32 bits wraps after about 49.7 days, so ticks are compared by signed difference:
    // from 0xFFFFFFF0 to 0x10 gives 32 ms, where a plain comparison would call the later tick the
    // earlier one.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

namespace {

// The host's result descriptor becomes readable with the first result of an empty queue and stays
// so until Stlx_Update finds the queue empty (both under cs, so no result is left without a signal).
void SignalResults(STLX_MNG_STRU *m)
{
    const std::uint64_t one = 1;
    // Only an interrupted write is repeated; any other error ends the loop.
    if (m->resultFd >= 0)
        while (::write(m->resultFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
}

// One read returns the eventfd count and sets it to zero, however many writes came before. The
// descriptor is non-blocking, so a count already at zero ends the loop with EAGAIN instead of
// blocking while cs is held.
void ClearResultSignal(STLX_MNG_STRU *m)
{
    std::uint64_t count = 0;
    if (m->resultFd >= 0)
        while (::read(m->resultFd, &count, sizeof count) < 0 && errno == EINTR) {
        }
}

} // namespace

// Queues a copy of the payload, so the caller keeps its buffer. The copy is made before cs is
// taken, which keeps the lock short, and false means that memory ran out and nothing was queued.
bool stlx_insert_result(STLX_MNG_STRU *m, int devIdx, int type, const void *payload, std::size_t n)
{
    try {
        ResultNode node{devIdx, type, {}};
        node.payload.assign(static_cast<const std::uint8_t *>(payload), static_cast<const std::uint8_t *>(payload) + n);
        std::lock_guard lock(m->cs);
        const bool first = m->results.empty();
        m->results.push_back(std::move(node));
        if (first)
            SignalResults(m);
        ++m->resultCount;
        // Results without a terminal, such as the -1 of a failed connect, have no counter.
        // Stlx_Update uses the same range test, so each increment here is matched by one decrement
        // there.
        if (devIdx > 0 && devIdx < kMaxClients)
            ++m->queuedResults[devIdx];
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Asks for the next page at once or leaves it for ResumeHeldPages. The counters belong to cs
// because the host changes them in Stlx_Update, but m->held is used without the lock, so this must
// run on the manager thread.
void RequestNextPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, NextPage next)
{
    {
        std::lock_guard lock(m->cs);
        if (m->queuedResults[d->devIdx] >= kHoldResults) {
            // The host takes the results more slowly than the terminal delivers them: the queue
            // would grow with every page. The page is asked for once the host has caught up.
            m->holding[d->devIdx] = true;
            d->heldPage = next;
        }
    }
    if (!d->heldPage) {
        next(m, d);
        return;
    }
    // An index is listed once, however often its terminal is held.
    if (std::find(m->held.begin(), m->held.end(), d->devIdx) == m->held.end())
        m->held.push_back(d->devIdx);
}

void ResumeHeldPages(STLX_MNG_STRU *m)
{
    if (m->held.empty())
        return;
    // Indexes are collected under cs and their page functions called after it is released, because
    // RequestNextPage and stlx_insert_result take cs themselves.
    std::vector<int> ready;
    {
        std::lock_guard lock(m->cs);
        for (auto it = m->held.begin(); it != m->held.end();) {
            if (m->holding[*it]) {
                ++it;
                continue;
            }
            ready.push_back(*it);
            it = m->held.erase(it);
        }
    }
    for (int idx : ready) {
        STLX_DEV_STRU *d = Device(m, idx); // removed meanwhile: gone, or a new terminal at the index
        // The exchange clears heldPage before the call, so the page function can hold a further
        // page without having it wiped afterwards.
        if (d && d->heldPage)
            std::exchange(d->heldPage, nullptr)(m, d);
    }
}

// A wake written before the manager reaches its wait is not lost: the eventfd count stays readable
// until TakeWake reads it.
void WakeManager(STLX_MNG_STRU *m)
{
    const std::uint64_t one = 1;
    if (m->wakeFd >= 0)
        while (::write(m->wakeFd, &one, sizeof one) < 0 && errno == EINTR) {
        }
}

namespace {

// Appends to one of the lists the manager takes whole when it wakes: the first item wakes it.
template <class Item> bool QueueForManager(STLX_MNG_STRU *m, std::deque<Item> &list, Item item)
{
    try {
        bool first;
        {
            std::lock_guard lock(m->cs);
            // Tested before the push and under the same lock, so two threads adding at once cannot
            // both miss the change from empty to filled.
            first = list.empty();
            list.push_back(std::move(item));
        }
        if (first)
            WakeManager(m);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

} // namespace

// With n at 0 the body stays empty and the pointer is not read. This try covers the copy of the
// body; QueueForManager catches a failure to grow the list.
bool stlx_add_cmd(STLX_MNG_STRU *m, int devIdx, int code, const void *body, std::size_t n)
{
    try {
        CmdNode node{devIdx, code, {}};
        if (n)
            node.body.assign(static_cast<const std::uint8_t *>(body), static_cast<const std::uint8_t *>(body) + n);
        return QueueForManager(m, m->pendingCmds, std::move(node));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool AddJob(STLX_MNG_STRU *m, Job job)
{
    return QueueForManager(m, m->jobs, std::move(job));
}

// Checks the handle and the index range only; an index without a connected terminal passes, and so
// does 0.
STLX_MNG_STRU *CheckTarget(STLX_HANDLE h, int i, NeedRunning need)
{
    if (!h || i < 0 || i > STLX_MAX_DEV_IDX)
        return nullptr;
    if (need == NeedRunning::Yes && !h->running.load())
        return nullptr;
    return h;
}

// Returns 1 when queued, -1 when the target or the code is refused, and the caller's noMemory
// value when allocation fails. A 1 says nothing yet about the terminal's answer.
int QueueCommand(STLX_HANDLE h, int i, int code, const void *body, std::size_t n, int noMemory, NeedRunning need)
{
    STLX_MNG_STRU *m = CheckTarget(h, i, need);
    if (!m || !CommandBuilt(code))
        return -1;
    return stlx_add_cmd(m, i, code, body, n) ? 1 : noMemory;
}

int QueueIndexCommand(STLX_HANDLE h, int i, int code, int noMemory)
{
    const std::int32_t body = i;
    return QueueCommand(h, i, code, &body, sizeof body, noMemory);
}

namespace {

char versionText[16];

// Needs a thread that was joined or never started, since destroying a joinable std::thread
// terminates the process. Stlx_Start_With_Param also comes here with wthd null, and Stlx_Stop with
// both wthd and ts null.
void FreeManager(STLX_MNG_STRU *m)
{
    WthdFree(m->wthd);
    TsFree(m->ts);
    if (m->wakeFd >= 0)
        ::close(m->wakeFd);
    if (m->resultFd >= 0)
        ::close(m->resultFd);
    delete m;
}

} // namespace

} // namespace stlx

using namespace stlx;

extern "C" {

STLX_API void Stlx_Init(void)
{
    // Nothing to start on this platform; sockets need no library start-up.
    STLX_DBG("HELLO ");
    STLX_DBG("Ver: %s(%x)", Stlx_Version2(), STLX_SDK_VERSION);
}

STLX_API int Stlx_Version(void)
{
    return STLX_SDK_VERSION;
}

STLX_API const char *Stlx_Version2(void)
{
    // Initialisation of a local static runs once even when threads race, so no caller sees
    // half-written text. The returned pointer stays valid and is not the caller's to free.
    static const bool filled = [] {
        std::snprintf(versionText, sizeof versionText, "%d.%d.%d", 0, 0, STLX_SDK_VERSION);
        return true;
    }();
    (void)filled;
    return versionText;
}

STLX_API STLX_HANDLE Stlx_Start_With_Param(int mode, int port)
{
    auto *m = new (std::nothrow) STLX_MNG_STRU;
    if (!m) {
        STLX_ERR("malloc mng buff:%zu err", sizeof(STLX_MNG_STRU) + kSendBufferSize);
        return nullptr;
    }
    m->sendBuf.reset(new (std::nothrow) std::uint8_t[kSendBufferSize]);
    if (!m->sendBuf) {
        delete m;
        return nullptr;
    }
    m->serverMode = mode == 0 ? 1 : 0;
    m->ts = TsInit(port, m, m->serverMode == 1);
    // Up to this point a plain delete is enough; once ts exists, failures go through FreeManager.
    if (!m->ts) {
        STLX_ERR("TsInit err! free %p", static_cast<void *>(m));
        delete m;
        return nullptr;
    }
    m->servicePort = TsServicePort(m->ts);
    m->wthd = WthdInit2();
    if (!m->wthd) {
        STLX_ERR("WthdInit err! free %p", static_cast<void *>(m));
        FreeManager(m);
        return nullptr;
    }
    // Non-blocking, because TakeWake and ClearResultSignal may read a count that is already zero.
    m->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m->resultFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m->wakeFd < 0 || m->resultFd < 0 || !WatchManagerDescriptors(m)) {
        STLX_ERR("eventfd err:%d", errno);
        FreeManager(m);
        return nullptr;
    }
    const SdkConfig config = ReadSdkConfig();
    m->Debug = config.Debug;
    m->LogFile = config.LogFile;
    m->SetRecordFlag = config.SetRecordFlag;
    m->SetAutoDownload = config.SetAutoDownload;
    if (config.Debug == 1)
        SetDiagnosticsEnabled(true);
    STLX_DBG("get config ok~ Debug:~%d~Logfile~%d~SetRecord~%d~AutoDown~%d", config.Debug, config.LogFile, config.SetRecordFlag,
             config.SetAutoDownload);
    // Must be set before the thread starts: main_stlx_loop tests it on each pass and would leave
    // at once on false.
    m->running = true;
    try {
        m->thread = std::thread(main_stlx_loop, m);
        m->threadStarted = true;
    } catch (const std::system_error &) {
        // A manager without its thread would accept commands and never answer: refuse the start.
        STLX_ERR("create thread work fail!");
        m->running = false;
        if (config.Debug == 1)
            SetDiagnosticsEnabled(false);
        FreeManager(m);
        return nullptr;
    }
    return m;
}

STLX_API STLX_HANDLE Stlx_Start(void)
{
    return Stlx_Start_With_Param(0, 5010);
}

STLX_API int Stlx_Get_Service_Port(STLX_HANDLE h)
{
    if (!h || !h->running.load() || h->serverMode != 1)
        return -1;
    return h->servicePort;
}

// The handle is deleted at the end, so no other thread may still be using it when this is called.
STLX_API void Stlx_Stop(STLX_HANDLE h)
{
    if (!h)
        return;
    h->running = false;
    // Ends the epoll wait at once; otherwise the join could last until the next timer run, up to
    // 4000 ms on a quiet manager.
    WakeManager(h);
    if (h->threadStarted && h->thread.joinable())
        h->thread.join();
    // Done after the join, when the manager thread no longer touches the terminals, and before the
    // worker and socket layers are freed.
    for (int idx = 1; idx < kMaxClients; ++idx)
        if (h->devices[idx])
            stlx_remove_device(h, idx);
    STLX_DBG("HELLO   111");
    WthdFree(h->wthd);
    h->wthd = nullptr;
    STLX_DBG("HELLO   222");
    TsFree(h->ts);
    h->ts = nullptr;
    STLX_DBG("HELLO   333");
    {
        // Results the host has not fetched are dropped, and the counters go back to zero with
        // them.
        std::lock_guard lock(h->cs);
        h->auth.reset();
        STLX_DBG("HELLO   444");
        h->results.clear();
        h->resultCount = 0;
        h->queuedResults.fill(0);
        h->holding.fill(false);
        STLX_DBG("HELLO   555");
        h->jobs.clear();
        STLX_DBG("HELLO   666");
        h->pendingCmds.clear();
    }
    if (h->Debug.load() == 1)
        SetDiagnosticsEnabled(false);
    h->traffic.Close();
    FreeManager(h);
}

// Replaces the values read by ReadSdkConfig at the start; Debug keeps its value.
STLX_API void Stlx_SetSdkConfig(STLX_HANDLE h, int autoDownload, int recordFlag, int logFile)
{
    if (!h || !h->running.load())
        return;
    h->SetAutoDownload = autoDownload;
    h->SetRecordFlag = recordFlag;
    h->LogFile = logFile;
}

STLX_API int Stlx_Set_Connect_Authentication(STLX_HANDLE h, const STLX_AUTH_STRU *auth)
{
    if (!h || !h->running.load())
        return -1;
    std::lock_guard lock(h->cs);
    if (auth)
        h->auth = *auth;
    else
        h->auth.reset();
    return 1;
}

// Returns the lowest index when several terminals report the same id, and -1 when none does.
STLX_API int Stlx_Find_DevIdx_By_MachineId(STLX_HANDLE h, uint32_t machineId)
{
    if (!h || !h->running.load())
        return -1;
    std::lock_guard lock(h->cs);
    for (int idx = 1; idx < kMaxClients; ++idx)
        if (h->devices[idx] && h->devices[idx]->machineId == machineId)
            return idx;
    return -1;
}

// Returns the payload size after filling the outputs, or 0 on an empty queue. With 100 bytes
// waiting and room for 64 it returns -100, leaves the outputs untouched and keeps the result
// queued.
STLX_API int Stlx_Update(STLX_HANDLE h, int *devIdx, int *resultType, char *buffer, int bufferSize)
{
    if (!h || !devIdx || !resultType || !buffer)
        return -1;
    ResultNode node;
    bool resume = false;
    {
        std::lock_guard lock(h->cs);
        if (h->results.empty()) {
            ClearResultSignal(h);
            return 0;
        }
        const auto n = static_cast<long long>(h->results.front().payload.size());
        if (n > bufferSize)
            return static_cast<int>(-n); // stays first until the caller brings a larger buffer
        node = std::move(h->results.front());
        h->results.pop_front();
        --h->resultCount;
        if (node.devIdx > 0 && node.devIdx < kMaxClients) {
            const std::uint32_t left = --h->queuedResults[node.devIdx];
            // A held transfer goes on once the host has caught up with it.
            if (h->holding[node.devIdx] && left <= kResumeResults) {
                h->holding[node.devIdx] = false;
                resume = true;
            }
        }
    }
    // The manager may be asleep in its wait; the wake brings it to ResumeHeldPages at the top of
    // its loop.
    if (resume)
        WakeManager(h);
    *devIdx = node.devIdx;
    *resultType = node.type;
    if (!node.payload.empty())
        std::memcpy(buffer, node.payload.data(), node.payload.size());
    return static_cast<int>(node.payload.size());
}

// The manager owns the descriptor and closes it. The host should only wait on it and then call
// Stlx_Update until the queue is empty, which is what resets the signal; reading it directly would
// lose the signal while results remain.
STLX_API int Stlx_GetResultEvent(STLX_HANDLE h)
{
    if (!h || !h->running.load())
        return -1;
    return h->resultFd;
}

STLX_API int STlx_ClientConnect(STLX_HANDLE h, const char *ip, int port)
{
    if (!h || !h->running.load() || !ip)
        return -1;
    // Layout shared with ConnectWork: address text in bytes 0 to 14, a zero at 15, port at 16, and
    // the connected descriptor written back at 20.
    Job job{JobType::Connect, 0, std::vector<std::uint8_t>(24, 0)};
    std::memcpy(job.data.data(), ip, ::strnlen(ip, 15));
    const std::int32_t p = port;
    std::memcpy(job.data.data() + 16, &p, 4);
    return AddJob(h, std::move(job)) ? 1 : -1;
}

// Returns 1 once the job is queued, even if no terminal is at the index; the manager checks that
// when it runs the job.
STLX_API int STlx_ClientDisconnect(STLX_HANDLE h, int i)
{
    if (!CheckTarget(h, i))
        return -1;
    return AddJob(h, Job{JobType::Disconnect, i, {}}) ? 1 : -1;
}

} // extern "C"
