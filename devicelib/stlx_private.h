#pragma once
// Internal records of the device library: the manager behind a handle, one terminal record per
// connection, queued commands, results and jobs, and the functions the parts of the library share.
// Everything here is hidden from the library's users; vantrel_sdk.h is the only public header.
#include "devicelib/vantrel_sdk.h"
#include "devicelib/debug_log.h"
#include "devicelib/frame.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/epoll.h>
#include <thread>
#include <vector>

struct TS_MAIN_STRU;
struct WTHD_MAIN_STRU;
struct STLX_DEV_STRU;

namespace stlx {

constexpr int kMaxClients = 2048; // indexes 0..2047; 0 is never used
constexpr std::size_t kSendBufferSize = 128000;
constexpr std::size_t kRecvBufferSize = 128000;

constexpr std::uint32_t kAnswerTimeoutMs = 30000;
constexpr std::uint32_t kEnrolTimeoutMs = 120000;
constexpr std::uint32_t kAuthTimeoutMs = 3000;
// A connection that has sent no complete frame this long after it was registered is closed: idle
// sockets must not hold the indexes that real terminals need. Well above the 3 s that a terminal
// waits for its identification request behind an unanswered authentication.
constexpr std::uint32_t kFirstFrameTimeoutMs = 8000;
// Bytes a terminal may leave untaken in its send queue; one that reads its requests keeps at most
// a frame or two there. A queue beyond this, or one whose socket has taken nothing for
// kAnswerTimeoutMs, drops the terminal.
constexpr std::size_t kSendQueueLimit = 1u << 20;
// Back-pressure of paged record transfers: a terminal with this many results waiting in the queue
// asks for its next page only once the host has taken them down to kResumeResults (a few
// milliseconds of the host's work still queued when the next page is asked for).
constexpr std::uint32_t kHoldResults = 4096;
constexpr std::uint32_t kResumeResults = 2048;
// Descriptors kept free for the host program's own files: new connections are closed rather than
// accepted once the process is this close to its limit (a quarter of a small limit).
constexpr long kMaxReservedDescriptors = 128;
// How long the listener rests after the system refused an accept for lack of descriptors.
constexpr std::uint32_t kListenerPauseMs = 1000;

// Code of the person-list request of scheduling terminals (goes out as 0x72).
constexpr int kCodePersonListScheduling = 0x10000;

// One pending-state slot per command family; a builder refuses while its slot is taken.
enum class Slot : int {
    DownloadRecord,
    RecordInfo,
    DelRecord,
    UploadRecord,
    QueryRecord,
    QueryRecordVer4,
    AddFpOnline,
    AddFpOnlineVer4,
    Authentication,
    BasicCfgGet,
    BasicCfgSet,
    BasicCfg2Get,
    BasicCfg2Set,
    BasicCfg3Get,
    BasicCfg3Set,
    BasicCfg5Get,
    BasicCfg5Set,
    NetCfg,
    SerialNumber,
    UrlGet,
    UrlSet,
    DstGet,
    DstSet,
    AdminGet,
    AdminSet,
    InfoCodeGet,
    InfoCodeSet,
    PeriodGet,
    PeriodSet,
    TeamGetByIndex,
    TeamGetByKey,
    TeamSet5,
    TeamSet8,
    BellGet,
    BellSet,
    AttStatusGet,
    AttStatusSet,
    ExtInfoGet,
    ExtInfoSet,
    DevStatus,
    CardNo,
    SpecialStatus,
    ClearAdmin,
    InitUserArea,
    InitSystem,
    ForcedUnlock,
    TimeGet,
    TimeSet,
    MachineIdGet,
    MachineIdSet,
    StatusSwitchGet,
    StatusSwitchSet,
    StatusSwitchExtGet,
    StatusSwitchExtSet,
    ExFunction,
    WifiGet,
    WifiSet,
    GprsGet,
    GprsSet,
    // Persons, templates, the extended command and JSON.
    PersonList,
    PersonListScheduling,
    OnePerson,
    PersonUpload,
    PersonDelete,
    FpDownload,
    FpUpload,
    FaceDownload,
    FaceUpload,
    ThroughList,
    ThroughDelete,
    ThroughDownload,
    VerifyRead,
    VerifyWrite,
    Kvx,
    Json,
    FirmwareStatus,
    FirmwareUpload,
    LogRecord,
    MsgRead,
    MsgDel,
    MsgAdd,
    MsgHeads,
    PictureCount,
    PictureHeads,
    PictureGet,
    PictureGetVer4,
    PictureTRecord, // download, and on the same terminals also the delete
    PictureDel,
    PictureDelVer4,
    Count
};

// What a builder leaves for its answer's parser.
struct PendingState {
    std::uint32_t tick = 0;
    std::int32_t value[4] = {};
    std::vector<std::uint8_t> data;
};

struct CmdNode {
    int devIdx = 0;
    int code = 0;
    std::vector<std::uint8_t> body;
};

struct ResultNode {
    int devIdx = 0;
    int type = 0;
    std::vector<std::uint8_t> payload;
};

// The next request of a paged transfer: sends it, or ends the transfer (frees its state) when the
// send fails.
using NextPage = void (*)(STLX_MNG_STRU *m, STLX_DEV_STRU *d);

enum class JobType : int { Connect = 1, UdpSearch = 2, UdpConfig = 3, Disconnect = 4 };

struct Job {
    JobType type = JobType::Connect;
    int devIdx = 0;
    std::vector<std::uint8_t> data;
};

} // namespace stlx

// One connected terminal, at its client index.
struct STLX_DEV_STRU {
    int devIdx = 0;
    char address[24] = {};
    char description[96] = {};      // empty until the first basic-configuration answer: not online yet
    std::uint32_t machineId = 0;    // host order; frames carry it big-endian as the terminal sent it
    std::uint32_t counters[6] = {}; // users, fingerprints, passwords, cards, records, new records
    char version[8] = {};
    std::uint32_t capacity = 0;
    char devType[8] = {};
    std::uint32_t DevTypeFlag = 0;
    std::uint32_t MachineIdCommandSet = 0;
    bool awaiting = false;
    std::uint8_t awaitedCode = 0;
    std::uint32_t sentTick = 0;
    std::uint32_t onlineTick = 0;
    std::uint32_t framesSent = 0;
    std::uint32_t framesRecv = 0;
    bool removeRequested = false; // a parser ended the connection; removed after the receive handling
    bool heardFrom = false;       // a complete frame has arrived on this connection
    std::uint32_t connectTick = 0;
    // A paged record transfer waiting for the host to take its results: the request it sends on.
    // Until then the terminal gets no other request, and no answer time-out runs for it.
    stlx::NextPage heldPage = nullptr;
    std::deque<stlx::CmdNode> cmds;
    std::array<std::unique_ptr<stlx::PendingState>, static_cast<int>(stlx::Slot::Count)> pending;

    stlx::PendingState *State(stlx::Slot s) { return pending[static_cast<int>(s)].get(); }
    bool IsOnline() const { return description[0] != 0; }
    // Sends nothing new: an answer is awaited or a transfer waits for the host.
    bool Busy() const { return awaiting || heldPage != nullptr; }
};

// The manager behind a handle.
struct STLX_MNG_STRU {
    TS_MAIN_STRU *ts = nullptr;
    WTHD_MAIN_STRU *wthd = nullptr;
    std::uint16_t servicePort = 0;
    std::atomic<bool> running{false};
    int connectedCount = 0;
    // Written by the manager thread only, and only under cs, so exports may read it under cs.
    std::array<STLX_DEV_STRU *, stlx::kMaxClients> devices{};
    std::uint32_t startTick = 0;
    std::uint32_t currentTick = 0;
    std::mutex cs; // the manager's only lock; never held while waiting for anything else
    std::deque<stlx::CmdNode> pendingCmds;
    std::deque<stlx::ResultNode> results;
    std::deque<stlx::Job> jobs;
    int resultCount = 0;
    // Results of each client index waiting in the queue, and the indexes whose transfer holds its
    // next page until Stlx_Update has taken them down to kResumeResults (both under cs).
    std::array<std::uint32_t, stlx::kMaxClients> queuedResults{};
    std::array<bool, stlx::kMaxClients> holding{};
    std::vector<int> held; // indexes put on hold; manager thread only
    // Settings: the caller may change them from its own thread at any time.
    std::atomic<int> Debug{0};
    std::atomic<int> LogFile{0};
    std::atomic<int> SetRecordFlag{0};
    std::atomic<int> SetAutoDownload{0};
    // Where the UDP search and set-up go and the local port the answers come to (tests: loopback).
    std::atomic<std::uint32_t> udpTarget{0xFFFFFFFFu}; // IPv4 address, host order
    std::atomic<int> udpTargetPort{5050};
    std::atomic<int> udpLocalPort{5060};
    stlx::TrafficLog traffic;
    int serverMode = 1;
    std::optional<STLX_AUTH_STRU> auth;
    std::unique_ptr<std::uint8_t[]> sendBuf;
    std::thread thread;
    bool threadStarted = false;
    int wakeFd = -1;   // eventfd in the manager's epoll set: exports wake it when they queue work
    int resultFd = -1; // eventfd the host may watch: readable while results wait (Stlx_GetResultEvent)
};

namespace stlx {

std::uint32_t NowTick(); // millisecond counter, wraps

// ---- results and commands (manager.cpp) ----
bool stlx_insert_result(STLX_MNG_STRU *m, int devIdx, int type, const void *payload, std::size_t n);
bool stlx_add_cmd(STLX_MNG_STRU *m, int devIdx, int code, const void *body, std::size_t n);
bool AddJob(STLX_MNG_STRU *m, Job job);
// The next page of a paged record transfer: asked for now, or held while the terminal's results
// waiting in the queue are kHoldResults or more; Stlx_Update wakes the manager once the host has
// taken them down to kResumeResults, and ResumeHeldPages sends it then.
void RequestNextPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, NextPage next);
void ResumeHeldPages(STLX_MNG_STRU *m);
// Makes the manager thread leave its wait at once (queued work, stop).
void WakeManager(STLX_MNG_STRU *m);

// ---- socket server (tcp_server.cpp) ----
// Binds fd to all local addresses on port (0: the system chooses): the bound port, or -2 when the
// bind failed, -1 when the port cannot be read back.
int BindAnyAddress(int fd, int port);
TS_MAIN_STRU *TsInit(int port, STLX_MNG_STRU *m, bool serverMode);
void TsFree(TS_MAIN_STRU *ts);
std::uint16_t TsServicePort(const TS_MAIN_STRU *ts);
int TsAddUsrSkt(TS_MAIN_STRU *ts, int fd);
int TsDelUsrSkt(TS_MAIN_STRU *ts, int idx);
void TsClose(TS_MAIN_STRU *ts, int idx);
long TsSendData(TS_MAIN_STRU *ts, int idx, const std::uint8_t *bytes, std::size_t n);
int TsConnect(const char *ip, int port, const std::atomic<bool> &keepGoing);
// The manager thread waits in one epoll set for the listener, every terminal socket and the
// descriptors added here; their events carry tag (1..2047 and 0xFFFFFFFF are the server's own).
bool TsWatchOther(TS_MAIN_STRU *ts, int fd, std::uint32_t tag);
int TsWait(TS_MAIN_STRU *ts, std::vector<epoll_event> &events, int timeoutMs);
// Serves the terminal sockets among the n events (sends what waits, reads once each), then takes
// the waiting connections.
void TsIsFdset(TS_MAIN_STRU *ts, const std::vector<epoll_event> &events, int n);
// Terminals whose send queue overflowed or has not moved for kAnswerTimeoutMs.
void TsStalledClients(TS_MAIN_STRU *ts, std::uint32_t now, std::vector<int> &out);
// Watches the listener again once its rest after a refused accept is over.
void TsResumeListener(TS_MAIN_STRU *ts, std::uint32_t now);
// Nothing waits to be sent and the listener is watched: no time-out of the server can fall due.
bool TsQuiet(const TS_MAIN_STRU *ts);
// Descriptors the process may still open before it reaches the reserve kept for its host; the
// number open (from /proc/self/fd; -1 when that cannot be read).
long DescriptorRoom();
long CountOpenDescriptors();

// ---- worker pool (worker_pool.cpp) ----
using WorkFunction = int (*)(STLX_MNG_STRU *m, std::vector<std::uint8_t> &data, const std::atomic<bool> &keepGoing);
using DoneFunction = void (*)(STLX_MNG_STRU *m, std::vector<std::uint8_t> &data, int result);
WTHD_MAIN_STRU *WthdInit2();
void WthdFree(WTHD_MAIN_STRU *pool);
int WthdControlSocket(const WTHD_MAIN_STRU *pool);
int WthdTaskStartEx(WTHD_MAIN_STRU *pool, STLX_MNG_STRU *m, std::vector<std::uint8_t> data, WorkFunction work, DoneFunction done);
// Handles one control message; false when none was waiting.
bool WthdIsFdset(WTHD_MAIN_STRU *pool, STLX_MNG_STRU *m);

// ---- UDP search and set-up (udp_search.cpp): work functions and completions of jobs 2 and 3 ----
constexpr std::size_t kUdpSearchBufferSize = 18004; // count and 100 slots of 180 bytes
int stlx_udp_socket_main(STLX_MNG_STRU *m, std::vector<std::uint8_t> &buf, const std::atomic<bool> &keepGoing);
void stlx_udp_search_dev_rsp(STLX_MNG_STRU *m, std::vector<std::uint8_t> &buf, int result);
int stlx_udp_set_dev_config_req(STLX_MNG_STRU *m, std::vector<std::uint8_t> &block, const std::atomic<bool> &keepGoing);
void stlx_udp_set_dev_config_rsp(STLX_MNG_STRU *m, std::vector<std::uint8_t> &block, int result);

// ---- manager thread (main_loop.cpp) ----
void main_stlx_loop(STLX_MNG_STRU *m);
// Puts the wake descriptor and the worker channel into the manager's epoll set.
bool WatchManagerDescriptors(STLX_MNG_STRU *m);

// ---- sessions (session.cpp) ----
int stlx_accept_handle(STLX_MNG_STRU *m, int fd, const char *peerText);
void stlx_recv_handle(STLX_MNG_STRU *m, int idx, std::uint8_t *buf, std::size_t &held, long recvResult);
void stlx_remove_device(STLX_MNG_STRU *m, int idx);
// The 100 ms timer run; phase 0 is a counter poll round. True when no terminal is left that needs
// the timer before the next poll round (nothing awaited, queued, held or unidentified).
bool stlx_check_timer_flag(STLX_MNG_STRU *m, std::uint32_t now, int phase);
int stlx_move_cmd_list(STLX_MNG_STRU *m);
// Sends the terminal's next queued command now when it awaits no answer.
void stlx_send_next_cmd(STLX_MNG_STRU *m, STLX_DEV_STRU *d);
int stlx_start_connect_handshake(STLX_MNG_STRU *m, int idx);
void stlx_msg_parse(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
STLX_DEV_STRU *Device(STLX_MNG_STRU *m, int idx);
int PollFlag(const STLX_MNG_STRU *m); // body of the counter poll: 1 with automatic download, else 0

// Frames (session.cpp): all sends go through stlx_send_req, which marks the terminal awaiting.
long stlx_send_req(STLX_MNG_STRU *m, int idx, const std::uint8_t *frame, std::size_t n);
int stlx_send_common_req(STLX_MNG_STRU *m, int idx, std::uint32_t id, std::uint8_t code);
int stlx_send_common_with_data_req(STLX_MNG_STRU *m, int idx, std::uint32_t id, std::uint8_t code, const std::uint8_t *body,
                                   std::size_t n);
std::size_t stlx_build_short_req(std::uint8_t code, std::uint8_t *buf, std::uint32_t id, std::uint8_t b1, std::uint8_t b2);
std::size_t stlx_build_clear_mark_req(std::uint8_t *buf, std::uint32_t id, std::uint32_t count);

// Pending states (session.cpp).
PendingState *NewState(STLX_DEV_STRU *d, Slot s, std::uint32_t tick);
void FreeState(STLX_DEV_STRU *d, Slot s);
// Marks the answer as taken: awaiting cleared, one frame counted.
void TakeAnswer(STLX_DEV_STRU *d);
// Posts {machine id, result} followed by extra bytes, zero-filled up to total bytes.
bool PostCommon(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type, int result, const std::uint8_t *extra = nullptr,
                std::size_t extraLen = 0, std::size_t total = 8);
int ResultOf(const frame::FrameView &f); // 0 when the result byte is 0, else -1

// ---- command catalogue (catalogue.cpp) ----
// A builder returns the bytes sent (above 0), 0 or -1 to be tried again at the next run (its
// state is taken, memory is short, the send failed), or kBuilderDrop for a command that can never
// go to this terminal (a block of the wrong size for its family): that one is dropped instead of
// holding back every later command of the terminal.
constexpr int kBuilderDrop = -100;
using Builder = int (*)(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
using Parser = int (*)(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
Builder FindBuilder(int code);
Parser FindParser(std::uint8_t answerCode);
// An export may queue a command only when its builder is part of this library build.
bool CommandBuilt(int code);

} // namespace stlx
