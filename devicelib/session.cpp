// Terminal sessions: registration of a new connection, the connect handshake, cutting the stream
// into frames, the 100 ms timer run (sends, polls, time-outs), the request and answer dispatchers,
// and the removal of a terminal.
#include "devicelib/commands.h"

#include <cstring>
#include <unistd.h>

namespace stlx {

namespace {
int removedForRecv = 0; // running counts for the traffic log
int removedForTimeout = 0;

bool HasQueued(const STLX_DEV_STRU *d, int code)
{
    for (const auto &c : d->cmds)
        if (c.code == code)
            return true;
    return false;
}

// Sends at most one command, the oldest, and leaves it queued until it is sent or dropped. A
// command that cannot go out yet therefore holds back the later ones, which keeps a terminal's
// commands in order.
void stlx_check_cmd_list(STLX_MNG_STRU *m, STLX_DEV_STRU *d)
{
    if (d->cmds.empty())
        return;
    const CmdNode &cmd = d->cmds.front();
    if (cmd.body.empty()) {
        // Commands without a body go out as the empty frame to whichever terminal is on the line.
        if (stlx_send_common_req(m, d->devIdx, 0, static_cast<std::uint8_t>(cmd.code & 0xFF)) > 0)
            d->cmds.pop_front();
        return;
    }
    const Builder builder = (cmd.code < 256 || cmd.code == kCodePersonListScheduling) ? FindBuilder(cmd.code) : nullptr;
    if (!builder) {
        STLX_ALM("CMD:%02x discard", cmd.code);
        d->cmds.pop_front();
        return;
    }
    const int built = builder(m, d, cmd);
    if (built == kBuilderDrop)
        STLX_ALM("CMD:%02x discard", cmd.code);
    if (built > 0 || built == kBuilderDrop)
        d->cmds.pop_front();
    // else: stays first and is tried again at the next run
}

} // namespace

// Identification, basic configuration and counters: the sequence that brings a terminal online.
bool QueueIdentificationSequence(STLX_MNG_STRU *m, STLX_DEV_STRU *d)
{
    try {
        d->cmds.push_back(CmdNode{d->devIdx, 0x48, {}});
        d->cmds.push_back(CmdNode{d->devIdx, 0x30, {}});
        const std::int32_t flag = PollFlag(m);
        d->cmds.push_back(CmdNode{d->devIdx, 0x3C,
                                  std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t *>(&flag),
                                                            reinterpret_cast<const std::uint8_t *>(&flag) + 4)});
    } catch (const std::bad_alloc &) {
        return false;
    }
    // Set when the sequence is queued, not when it is answered; the offline record counts its
    // online seconds from here.
    d->onlineTick = m->currentTick;
    return true;
}

int PollFlag(const STLX_MNG_STRU *m)
{
    return m->SetAutoDownload.load() == 1 ? 1 : 0;
}

void stlx_send_next_cmd(STLX_MNG_STRU *m, STLX_DEV_STRU *d)
{
    if (!d->Busy() && !d->removeRequested)
        stlx_check_cmd_list(m, d);
}

STLX_DEV_STRU *Device(STLX_MNG_STRU *m, int idx)
{
    if (idx <= 0 || idx >= kMaxClients)
        return nullptr;
    return m->devices[idx];
}

PendingState *NewState(STLX_DEV_STRU *d, Slot s, std::uint32_t tick)
{
    auto &slot = d->pending[static_cast<int>(s)];
    // An older state in the slot is freed, so pointers to it go stale. When memory is short the
    // slot ends up empty and null is returned.
    slot.reset(new (std::nothrow) PendingState);
    if (slot)
        slot->tick = tick;
    else
        STLX_ERR("%s malloc err ...", d->description);
    return slot.get();
}

void FreeState(STLX_DEV_STRU *d, Slot s)
{
    d->pending[static_cast<int>(s)].reset();
}

void TakeAnswer(STLX_DEV_STRU *d)
{
    d->awaiting = false;
    ++d->framesRecv;
}

int ResultOf(const frame::FrameView &f)
{
    return f.result == 0 ? 0 : -1;
}

bool PostCommon(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type, int result, const std::uint8_t *extra, std::size_t extraLen,
                std::size_t total)
{
    // The payload has at least 8 bytes, and extra is cut to what follows them: total 20 with 16
    // extra bytes copies 12, and the default total of 8 copies none.
    std::vector<std::uint8_t> payload(std::max<std::size_t>(total, 8), 0);
    std::memcpy(payload.data(), &d->machineId, 4);
    std::memcpy(payload.data() + 4, &result, 4);
    if (extra && extraLen)
        std::memcpy(payload.data() + 8, extra, std::min(extraLen, payload.size() - 8));
    if (!stlx_insert_result(m, d->devIdx, type, payload.data(), payload.size())) {
        STLX_ERR("%s insert result2 err", d->description);
        return false;
    }
    return true;
}

// ---- frames out ----

long stlx_send_req(STLX_MNG_STRU *m, int idx, const std::uint8_t *frameBytes, std::size_t n)
{
    STLX_DEV_STRU *d = Device(m, idx);
    const long ret = TsSendData(m->ts, idx, frameBytes, n);
    // Anything but a full send leaves the terminal unmarked, so no answer is awaited and no
    // time-out starts for this frame.
    if (ret != static_cast<long>(n)) {
        STLX_ALM("send %02x req to DevId:%08x, ret:%ld, tick[%u]", frameBytes[5], d ? d->machineId : 0, ret, m->currentTick);
        return ret;
    }
    if (d) {
        d->awaitedCode = frameBytes[5];
        d->awaiting = true;
        d->sentTick = m->currentTick;
        ++d->framesSent;
    }
    if (m->Debug.load() == 1)
        my_debug_msg(frameBytes, n);
    if (m->LogFile.load() == 1)
        m->traffic.Write(true, "MachineId = %u ######Send:CliIdx==%d Type==0x00%02x", d ? d->machineId : 0, idx, frameBytes[5]);
    return ret;
}

int stlx_send_common_req(STLX_MNG_STRU *m, int idx, std::uint32_t id, std::uint8_t code)
{
    // The frame is built in the manager's one send buffer, so a build overwrites the last one; a
    // frame must be handed to stlx_send_req before the next is built.
    const std::size_t n = frame::BuildRequest(m->sendBuf.get(), kSendBufferSize, id, code, nullptr, 0);
    return stlx_send_req(m, idx, m->sendBuf.get(), n) == static_cast<long>(n) ? static_cast<int>(n) : -1;
}

int stlx_send_common_with_data_req(STLX_MNG_STRU *m, int idx, std::uint32_t id, std::uint8_t code, const std::uint8_t *body,
                                   std::size_t n)
{
    const std::size_t len = frame::BuildRequest(m->sendBuf.get(), kSendBufferSize, id, code, body, n);
    if (len == 0)
        return -1;
    return stlx_send_req(m, idx, m->sendBuf.get(), len) == static_cast<long>(len) ? static_cast<int>(len) : -1;
}

int SendRequest(STLX_MNG_STRU *m, STLX_DEV_STRU *d, Slot slot, std::uint8_t code, const std::uint8_t *body, std::size_t n)
{
    const int sent = n ? stlx_send_common_with_data_req(m, d->devIdx, d->machineId, code, body, n)
                       : stlx_send_common_req(m, d->devIdx, d->machineId, code);
    if (sent < 0) {
        STLX_ALM("%s send fail", d->description);
        // A taken slot makes the builder refuse, so the state is freed to let the queued command
        // be tried again.
        FreeState(d, slot);
    }
    return sent;
}

std::size_t stlx_build_short_req(std::uint8_t code, std::uint8_t *buf, std::uint32_t id, std::uint8_t b1, std::uint8_t b2)
{
    const std::uint8_t body[2] = {b1, b2};
    return frame::BuildRequest(buf, kSendBufferSize, id, code, body, 2);
}

std::size_t stlx_build_clear_mark_req(std::uint8_t *buf, std::uint32_t id, std::uint32_t count)
{
    // The body is 0x02 and a 3-byte count, high byte first: 1000 gives 02 00 03 E8.
    std::uint8_t body[4] = {0x02};
    frame::PutBe(body + 1, count, 3);
    return frame::BuildRequest(buf, kSendBufferSize, id, 0x4E, body, 4);
}

// ---- connections ----

int stlx_accept_handle(STLX_MNG_STRU *m, int fd, const char *peerText)
{
    const int idx = TsAddUsrSkt(m->ts, fd);
    if (idx < 0)
        return -1;
    if (m->devices[idx]) {
        STLX_ALM("TsClient:%d Accept, device already exist !!!", idx);
        return 0;
    }
    auto *d = new (std::nothrow) STLX_DEV_STRU;
    if (!d) {
        STLX_ERR("TsClient:%d new device Accept, malloc err", idx);
        TsDelUsrSkt(m->ts, idx);
        return -1;
    }
    d->devIdx = idx;
    d->connectTick = NowTick();
    std::snprintf(d->address, sizeof d->address, "%s", peerText);
    {
        std::lock_guard lock(m->cs);
        m->devices[idx] = d;
    }
    ++m->connectedCount;
    STLX_DBG("TsClient:%d new device Accept, DevCnt:%d", idx, m->connectedCount);
    // Without a stored authentication block this queues the identification that stlx_send_next_cmd
    // sends below; with one it sends the block itself and nothing is queued yet.
    stlx_start_connect_handshake(m, idx);
    if (m->LogFile.load() == 1)
        m->traffic.Write(true, "add dev-------------%d----%d", m->connectedCount - 1, m->connectedCount);
    stlx_send_next_cmd(m, d); // the identification request goes out at once
    return 0;
}

int stlx_start_connect_handshake(STLX_MNG_STRU *m, int idx)
{
    STLX_DEV_STRU *d = Device(m, idx);
    if (!d)
        return -1;
    // Refreshed first because stlx_send_req stamps sentTick from it, and the time-outs count from
    // that stamp.
    m->currentTick = NowTick();
    // The lock is held from the test of auth until the block has been copied into the frame; the
    // branch without a block releases it before queueing.
    std::unique_lock lock(m->cs);
    if (!m->auth) {
        lock.unlock();
        return QueueIdentificationSequence(m, d) ? 1 : -1;
    }
    // With a stored block the terminal must accept the authentication first; the identification
    // follows its answer, or the timer run 3 s later.
    if (!d->State(Slot::Authentication)) {
        PendingState *s = NewState(d, Slot::Authentication, m->currentTick);
        if (!s)
            return -1;
        // The timer run queues the identification after an unanswered authentication only if it
        // finds this 1.
        s->value[1] = 1;
    }
    stlx_send_common_with_data_req(m, idx, 0, 0x04, reinterpret_cast<const std::uint8_t *>(&*m->auth), sizeof(STLX_AUTH_STRU));
    return 1;
}

void stlx_recv_handle(STLX_MNG_STRU *m, int idx, std::uint8_t *buf, std::size_t &held, long recvResult)
{
    STLX_DEV_STRU *d = Device(m, idx);
    if (recvResult <= 0) {
        // The count moves only while the traffic log is on. The terminal is not removed here.
        if (m->LogFile.load() == 1)
            m->traffic.Write(true, "MachineId = %u CliIdx = %d CurRecvLen = %ldremove for recvlen-----------  %d",
                             d ? d->machineId : 0, idx, recvResult, ++removedForRecv);
        return;
    }
    held += static_cast<std::size_t>(recvResult);
    held = frame::CutFrames(buf, held, [&](const frame::FrameView &f) {
        // Any complete frame ends the first-frame time-out, even a keep-alive or an unknown code,
        // since this comes before the parse.
        if (d)
            d->heardFrom = true;
        stlx_msg_parse(m, idx, f);
        // Looked up again after the parser ran. Returning false stops the cutting, so frames
        // behind one that ended the connection are not handled.
        STLX_DEV_STRU *now = Device(m, idx);
        return !(now && now->removeRequested);
    });
}

void stlx_msg_parse(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = Device(m, idx);
    if (m->Debug.load() == 1) {
        STLX_DBG("   ########  stlx_msg_parse  #########  %zu", f.bytes.size());
        my_debug_msg(f.bytes.data(), f.bytes.size());
    }
    if (d && m->LogFile.load() == 1)
        m->traffic.Write(true, "MachineId = %u ~~~~~~Recv:CliIdx==%d Type==0x00%02x", d->machineId, idx, f.code);
    if (f.code == 0x7F)
        return; // the terminal's keep-alive: nothing to do, nothing to answer
    // Answers are looked up in 0x80 to 0xFE; other codes count as unknown. The parser gets the
    // index, not the record.
    const Parser parser = f.code >= 0x80 && f.code != 0xFF ? FindParser(f.code) : nullptr;
    if (!parser) {
        STLX_ALM("unknown cmd:%02x,", f.code);
        return;
    }
    parser(m, idx, f);
}

void stlx_remove_device(STLX_MNG_STRU *m, int idx)
{
    STLX_DBG("thrid:%d", static_cast<int>(::getpid()));
    STLX_DEV_STRU *d = Device(m, idx);
    if (!d) {
        STLX_ALM("CliIdx:%d is NULL", idx);
    } else {
        ++d->framesRecv;
        d->awaiting = false;
        STLX_RET_DEV_OFFLINE_STRU off{};
        off.DevIdx = idx;
        off.MachineId = d->machineId;
        // Unsigned subtraction survives a wrap of the counter: online at 0xFFFFFF00 and now 0xF00
        // differ by 0x1000 = 4096 ms, which is 4 s.
        off.OnlineSeconds = static_cast<std::uint32_t>(NowTick() - d->onlineTick) / 1000;
        std::memcpy(off.Addr, d->address, sizeof off.Addr);
        std::memcpy(off.Version, d->version, sizeof off.Version);
        std::memcpy(off.DevType, d->devType, sizeof off.DevType);
        if (!stlx_insert_result(m, idx, STLX_RES_DEV_OFFLINE, &off, sizeof off))
            STLX_ERR("%s insert result2 err", d->description);
        --m->connectedCount;
        STLX_DBG("TsCliIdx:%d, %s, Disconnected!, CurDevNum:%d", idx, d->description, m->connectedCount);
        {
            // The pointer leaves the table under cs before the delete, so an export holding cs
            // cannot reach a deleted record. Clearing holding keeps a later terminal at this index
            // from inheriting the hold.
            std::lock_guard lock(m->cs);
            m->devices[idx] = nullptr;
            m->holding[idx] = false;
        }
        delete d; // its pending states and queued commands go with it
        STLX_DBG("device free!");
    }
    // Runs also when no record was found, so the socket and its index are given back either way.
    TsClose(m->ts, idx);
    TsDelUsrSkt(m->ts, idx);
}

int stlx_move_cmd_list(STLX_MNG_STRU *m)
{
    std::deque<CmdNode> taken;
    {
        // The whole queue is swapped out under the lock, so exports can queue again while the
        // sending goes on without it.
        std::lock_guard lock(m->cs);
        if (m->pendingCmds.empty())
            return 0;
        taken.swap(m->pendingCmds);
    }
    // All commands are handed over before any is sent. The move takes the body but leaves devIdx,
    // an int, usable for the second loop; there a terminal with three new commands sends the first
    // and, once awaiting, ignores the other two calls.
    for (auto &cmd : taken) {
        STLX_DEV_STRU *d = Device(m, cmd.devIdx);
        if (!d) {
            STLX_ALM("device:%d, not exist! ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", cmd.devIdx);
            continue;
        }
        d->cmds.push_back(std::move(cmd));
    }
    // A terminal that awaits no answer gets its command now rather than at the next timer run.
    for (const auto &cmd : taken)
        if (STLX_DEV_STRU *d = Device(m, cmd.devIdx))
            stlx_send_next_cmd(m, d);
    return 1;
}

namespace {

// A terminal whose next step comes from the timer: an answer awaited (its time-out), a command
// queued or a transfer held, an unfinished exchange, or no first frame yet.
bool NeedsTimer(const STLX_DEV_STRU *d)
{
    if (d->awaiting || d->heldPage || !d->cmds.empty() || !d->heardFrom)
        return true;
    for (const auto &state : d->pending)
        if (state)
            return true;
    return false;
}

} // namespace

bool stlx_check_timer_flag(STLX_MNG_STRU *m, std::uint32_t now, int phase)
{
    // Stays true only if no remaining terminal needs the timer; this is judged after the sends
    // below, so one that was just sent a command counts as waiting.
    bool quiet = true;
    for (int idx = 1; idx < kMaxClients; ++idx) {
        STLX_DEV_STRU *d = m->devices[idx];
        if (!d)
            continue;
        // The signed difference keeps a connectTick slightly later than now from looking expired:
        // now 1000 and connect 1005 give -5, where unsigned arithmetic would give 4294967291.
        if (!d->heardFrom && static_cast<std::int32_t>(now - d->connectTick) >= static_cast<std::int32_t>(kFirstFrameTimeoutMs)) {
            STLX_ALM("CliIdx:%d, %s sent no frame in %u ms: closed", idx, d->address, now - d->connectTick);
            stlx_remove_device(m, idx);
            continue;
        }
        // An enrolment is spared the 30 s limit and the counter poll; the 120 s limit still
        // applies.
        const bool enrolling = d->State(Slot::AddFpOnline) || d->State(Slot::AddFpOnlineVer4);
        PendingState *auth = d->State(Slot::Authentication);
        // Poll the counters every 4 s, but never pile a poll on one that is queued or outstanding.
        if (phase == 0 && !d->State(Slot::DownloadRecord) && !enrolling && !auth && !d->State(Slot::RecordInfo)
            && !HasQueued(d, 0x3C)) {
            const std::int32_t flag = PollFlag(m);
            // When memory is short this round's poll is simply skipped; a later round with phase 0
            // queues one again.
            try {
                d->cmds.push_back(CmdNode{idx, 0x3C,
                                          std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t *>(&flag),
                                                                    reinterpret_cast<const std::uint8_t *>(&flag) + 4)});
            } catch (const std::bad_alloc &) {
            }
        }
        if (d->awaiting) {
            const std::uint32_t e = now - d->sentTick;
            // One unsigned comparison tests a range: it holds for e from 3000 to 62999. A smaller
            // e wraps, 2900 becoming 4294967196, and fails; so does the huge e of a sentTick
            // slightly later than now.
            if (auth && e - kAuthTimeoutMs < 60000u) {
                if (auth->value[1] == 1)
                    QueueIdentificationSequence(m, d);
                FreeState(d, Slot::Authentication);
                // Nothing is awaited any more, yet the loop still leaves through the continue
                // below, so the identification is not sent in this run.
                d->awaiting = false;
            }
            // awaiting is tested again because the authentication step may have cleared it. At e =
            // 45000 a plain request is past its limit and the terminal goes, while an enrolling
            // one stays until e reaches 120000.
            if (d->awaiting && ((e - kAnswerTimeoutMs < 60000u && !enrolling) || e - kEnrolTimeoutMs < 200000u)) {
                STLX_ALM("%s send msg:%02x tmout [cur:%u sent:%u -> %u ] [msg send:%u, recv:%u] Kick Device !!!", d->description,
                         d->awaitedCode, now, d->sentTick, e, d->framesSent, d->framesRecv);
                if (m->LogFile.load() == 1)
                    m->traffic.Write(true, "MachineId = %u remove for timeout -------------%d", d->machineId,
                                     ++removedForTimeout);
                // This deletes d, so the loop must go on without touching it.
                stlx_remove_device(m, idx);
                continue;
            }
            quiet = quiet && !NeedsTimer(d);
            continue;
        }
        if (!d->heldPage) // a held transfer goes on first; what is queued waits behind it
            stlx_check_cmd_list(m, d);
        quiet = quiet && !NeedsTimer(d);
    }
    if (phase == 0) {
        if (m->LogFile.load() == 1) {
            int queued;
            {
                // The count is read in its own scope so that cs is free again before the log is
                // written.
                std::lock_guard lock(m->cs);
                queued = m->resultCount;
            }
            m->traffic.Write(true, "Dev Number = %d ******List Info number = %d ", m->connectedCount, queued);
        } else {
            m->traffic.Close();
        }
    }
    return quiet;
}

} // namespace stlx
