/*
 * Moves bytes between the sockets and the command handlers. SimHost::Loop polls one descriptor per
 * terminal, Serve reads from it and cuts the stream into frames, Terminal::OnFrame runs the
 * handler for the request code and queues the encoded replies, and Flush writes them once they are
 * due. Handlers run on the loop's thread with the host mutex held, so they may change the
 * terminal's state but must not take that mutex again. Push, PushRaw and Close take no lock
 * themselves: a caller on another thread has to hold the mutex around them.
 */
#include "tools/terminal_sim.h"

#include "devicelib/frame.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace stlx::sim {

void PutBe(std::uint8_t *out, std::uint32_t value, std::size_t n)
{
    frame::PutBe(out, value, n);
}
std::uint32_t GetBe(const std::uint8_t *in, std::size_t n)
{
    return frame::BeToInt(in, n);
}

// Body and raw bytes are copied out of the view, so the Frame stays valid after Serve shrinks and
// refills the receive buffer that the view was cut from.
Frame FrameFrom(const frame::FrameView &v, std::int64_t atMs)
{
    Frame f;
    f.id = v.id;
    f.code = v.code;
    f.result = v.result;
    f.body.assign(v.body.begin(), v.body.end());
    f.raw.assign(v.bytes.begin(), v.bytes.end());
    f.atMs = atMs;
    return f;
}

Record14 MakeRecord(std::uint64_t employeeId, std::uint32_t seconds, std::uint8_t verify, std::uint8_t status)
{
    Record14 r{};
    // The id takes 5 bytes, one more than PutBe's 32-bit value can carry, so it is written here,
    // high byte first: 0x0102030405 becomes 01 02 03 04 05. Bits above the 40th are dropped.
    for (int k = 0; k < 5; ++k)
        r[k] = static_cast<std::uint8_t>(employeeId >> (8 * (4 - k)));
    PutBe(r.data() + 5, seconds, 4);
    r[9] = verify;
    r[10] = status;
    return r;
}

// ---- Terminal ----

Bytes Terminal::Encode(const Reply &reply) const
{
    // The buffer starts at the largest frame size and is cut to the length the builder returns.
    // Only answer codes carry the result byte; for other codes reply.result is not sent.
    Bytes out(frame::kMaxFrame);
    // The machine id is read when the reply is encoded, after the handler has run. That is why the
    // answer to a change of the machine number already carries the new one.
    const std::uint32_t id = reply.id.value_or(state.machineId);
    const std::size_t n =
        frame::IsAnswerCode(reply.code)
            ? frame::BuildAnswer(out.data(), out.size(), id, reply.code, reply.result, reply.body.data(), reply.body.size())
            : frame::BuildRequest(out.data(), out.size(), id, reply.code, reply.body.data(), reply.body.size());
    out.resize(n);
    return out;
}

// Sets the top bit of the request code, so 0x48 is answered with 0xC8, and leaves the id empty for
// Encode to fill in.
Reply Terminal::Answer(const Frame &request, Bytes body, std::uint8_t result) const
{
    return Reply{static_cast<std::uint8_t>(request.code | 0x80), result, std::move(body), std::nullopt};
}

// What the terminal sends on its own goes out at once (as a terminal writes when the punch happens),
// not at the host loop's next turn.
void Terminal::Push(const Reply &reply)
{
    const std::int64_t now = SimHost::NowMs();
    // The frame still goes through Queue, so junkBefore and splitChunk apply to it, and it waits
    // behind an earlier write that is not yet due. Whatever Flush cannot send now is left to the
    // loop.
    Queue(Encode(reply), now);
    SimHost::Flush(*this, now);
}

void Terminal::PushRaw(const Bytes &bytes)
{
    const std::int64_t now = SimHost::NowMs();
    Queue(bytes, now);
    SimHost::Flush(*this, now);
}

void Terminal::Close()
{
    // Setting fd_ to -1 makes a second Close harmless and lets Loop watch the listening socket
    // again. closedByPeer is left alone here; SimHost sets it after the call when the connection
    // failed or the other side ended it.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    connected = false;
    out_.clear();
}

std::size_t Terminal::CountReceived(std::uint8_t code) const
{
    return static_cast<std::size_t>(
        std::count_if(received.begin(), received.end(), [code](const Frame &f) { return f.code == code; }));
}

void Terminal::Queue(Bytes bytes, std::int64_t dueMs)
{
    // The junk goes in before the split, so it counts towards the first pieces, and it is cleared
    // so that only one write carries it.
    if (!junkBefore.empty()) {
        bytes.insert(bytes.begin(), junkBefore.begin(), junkBefore.end());
        junkBefore.clear();
    }
    if (splitChunk == 0) {
        out_.push_back({dueMs, std::move(bytes)});
        return;
    }
    // Each piece is due splitPauseMs after the one before: 10 bytes with a chunk of 4 and a pause
    // of 3, due at 100, go out as 4 bytes at 100, 4 at 103 and 2 at 106.
    for (std::size_t pos = 0; pos < bytes.size(); pos += splitChunk) {
        const std::size_t n = std::min(splitChunk, bytes.size() - pos);
        out_.push_back({dueMs, Bytes(bytes.begin() + static_cast<long>(pos), bytes.begin() + static_cast<long>(pos + n))});
        dueMs += splitPauseMs;
    }
}

void Terminal::OnFrame(const Frame &f, std::int64_t nowMs)
{
    // Frees this terminal's place among the dials in flight, see Loop. It is a flag of its own
    // because received may be cleared or, with keepReceived off, never filled.
    greeted_ = true;
    if (keepReceived)
        received.push_back(f);
    // The request that starts the stall still gets its normal answer below; the blind ones follow
    // from Loop, the first after stallAnswerMs.
    if (stallOnCode && f.code == *stallOnCode && !stalled) {
        stalled = true;
        nextBlindAnswerMs_ = nowMs + stallAnswerMs;
    }
    // Checked after the frame was recorded, so CountReceived still sees silent requests. Silence
    // also wins over refuse.
    if (silent.count(f.code))
        return;
    std::vector<Reply> replies;
    // A refused request never reaches its handler, so the terminal's state stays as it was.
    if (refuse.count(f.code)) {
        replies.push_back(Answer(f, {}, 1));
    } else {
        const auto it = handlers_.find(f.code);
        if (it == handlers_.end())
            return; // a command this terminal does not know: no answer
        replies = it->second(*this, f);
    }
    // The body is halved before encoding, rounding down (17 bytes become 8), so the frame is built
    // for the shorter body and is not merely cut off.
    if (shortBody.count(f.code))
        for (auto &r : replies)
            r.body.resize(r.body.size() / 2);
    const auto delay = delayMs.find(f.code);
    const std::int64_t due = nowMs + (delay == delayMs.end() ? 0 : delay->second);
    // All answers to one request go out in one write: this also exercises frames merged in a segment.
    Bytes merged;
    for (const auto &r : replies) {
        const Bytes one = Encode(r);
        merged.insert(merged.end(), one.begin(), one.end());
    }
    if (!merged.empty())
        Queue(std::move(merged), due);
}

// ---- default answers of the connect handshake ----

void RegisterHandshakeHandlers(Terminal &t)
{
    t.SetHandler(0x48, [](Terminal &term, const Frame &f) {
        Bytes type(8, 0);
        std::memcpy(type.data(), term.state.model.data(), std::min<std::size_t>(8, term.state.model.size()));
        return std::vector<Reply>{term.Answer(f, type)};
    });
    t.SetHandler(0x30, [](Terminal &term, const Frame &f) {
        const auto &s = term.state;
        Bytes body(18, 0);
        std::memcpy(body.data(), s.version.data(), std::min<std::size_t>(8, s.version.size()));
        // Three bytes hold the digit count in the top 4 bits and the password in the lower 20: 4
        // digits and password 1234 (0x4D2) give 0x4004D2, sent as 40 04 D2. A password above
        // 0xFFFFF loses its upper bits.
        PutBe(body.data() + 8, (static_cast<std::uint32_t>(s.passwordDigits) << 20) | (s.password & 0xFFFFF), 3);
        std::memcpy(body.data() + 11, s.settings, 5);
        body[16] = s.flagByte;
        body[17] = s.protocolByte;
        // Unlike the other numbers here, the capacity goes out low byte first: 100000 (0x186A0) is
        // sent as A0 86 01 00.
        if (s.capacity) {
            for (int k = 0; k < 4; ++k)
                body.push_back(static_cast<std::uint8_t>(*s.capacity >> (8 * k)));
        }
        return std::vector<Reply>{term.Answer(f, body)};
    });
    t.SetHandler(0x3C, [](Terminal &term, const Frame &f) {
        const auto &s = term.state;
        // The order is the wire order, 3 bytes each. The two record counts add the 14-byte records
        // and the T-records, which are kept in separate lists.
        const std::uint32_t values[6] = {s.users,
                                         s.fingerprints,
                                         s.passwords,
                                         s.cards,
                                         static_cast<std::uint32_t>(s.records.size() + s.people.tRecords.size()),
                                         static_cast<std::uint32_t>(s.newRecords + s.people.newTRecords)};
        Bytes body(18);
        for (int k = 0; k < 6; ++k)
            PutBe(body.data() + 3 * k, values[k], 3);
        return std::vector<Reply>{term.Answer(f, body)};
    });
    t.SetHandler(0x04, [](Terminal &term, const Frame &f) {
        // Reads a 12-byte field up to its first zero byte; a full field has no terminator, hence
        // strnlen. A field that the body does not hold completely reads as an empty string.
        auto field = [&](std::size_t at) {
            if (f.body.size() < at + 12)
                return std::string();
            return std::string(reinterpret_cast<const char *>(f.body.data() + at),
                               ::strnlen(reinterpret_cast<const char *>(f.body.data() + at), 12));
        };
        const bool ok = field(0) == term.state.authUser && field(12) == term.state.authPassword;
        return std::vector<Reply>{term.Answer(f, {}, ok ? 0 : 1)};
    });
}

// ---- SimHost ----

SimHost::SimHost() = default;

SimHost::~SimHost()
{
    // The loop thread must have ended before the descriptors are closed, since it polls them
    // without holding the lock.
    Stop();
    for (auto &t : terminals_) {
        if (t->fd_ >= 0)
            ::close(t->fd_);
        if (t->listenFd_ >= 0)
            ::close(t->listenFd_);
    }
}

std::int64_t SimHost::NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Call with the host mutex held. The list holds pointers, so the returned reference and the ones
// Loop collects stay valid while the list grows.
static Terminal &NewTerminal(std::vector<std::unique_ptr<Terminal>> &list, TerminalState state)
{
    auto t = std::make_unique<Terminal>();
    t->state = std::move(state);
    RegisterHandshakeHandlers(*t);
    RegisterBlockHandlers(*t);
    RegisterRecordHandlers(*t);
    RegisterConfigHandlers(*t);
    RegisterPersonHandlers(*t);
    list.push_back(std::move(t));
    return *list.back();
}

Terminal &SimHost::AddConnecting(const std::string &ip, std::uint16_t port, TerminalState state)
{
    std::lock_guard lock(mutex_);
    Terminal &t = NewTerminal(terminals_, std::move(state));
    // Only marks the terminal; Loop makes the connection when a place is free, so nothing is
    // dialled before Start.
    t.dialPending_ = true;
    t.dialIp_ = ip;
    t.dialPort_ = port;
    return t;
}

void SimHost::Dial(Terminal &t)
{
    // Cleared first, so a dial that fails is not tried again.
    t.dialPending_ = false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(t.dialPort_);
    ::inet_pton(AF_INET, t.dialIp_.c_str(), &addr.sin_addr);
    t.fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(t.fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int r = ::connect(t.fd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    // The socket does not block, so connect usually reports EINPROGRESS and Serve learns the
    // outcome later. Success at once counts as connected, and another error closes the terminal.
    t.connecting_ = r != 0 && errno == EINPROGRESS;
    t.connected = r == 0;
    if (r != 0 && errno != EINPROGRESS) {
        t.Close();
        t.closedByPeer = true;
    }
}

Terminal &SimHost::AddListening(std::uint16_t &port, TerminalState state)
{
    std::lock_guard lock(mutex_);
    Terminal &t = NewTerminal(terminals_, std::move(state));
    t.listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(t.listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // The port stays 0, so the system picks a free one and getsockname reads it back. The socket
    // listens before this returns, so a client may connect even before Start; it waits in the
    // backlog until the loop accepts it.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(t.listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(t.listenFd_, reinterpret_cast<sockaddr *>(&addr), &len);
    ::listen(t.listenFd_, 4);
    port = ntohs(addr.sin_port);
    return t;
}

void SimHost::Start()
{
    if (running_.exchange(true))
        return;
    thread_ = std::thread(&SimHost::Loop, this);
}

void SimHost::Stop()
{
    // Does nothing when the loop is not running. Call it without the host mutex: the loop needs
    // that mutex to finish its turn, and join would wait for ever.
    if (!running_.exchange(false))
        return;
    thread_.join();
}

bool SimHost::WaitFor(const std::function<bool()> &pred, int timeoutMs)
{
    // The predicate runs with the mutex held and must not lock it. It is checked at once, after
    // each turn in which poll reported an event, and a last time at the timeout.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
}

void SimHost::Flush(Terminal &t, std::int64_t now)
{
    while (!t.out_.empty() && t.fd_ >= 0) {
        // Writes keep their order: a slow answer holds back what was queued behind it.
        if (t.out_.front().dueMs > now)
            return;
        Bytes &bytes = t.out_.front().bytes;
        // MSG_NOSIGNAL turns a write to a closed connection into an error here, instead of a
        // SIGPIPE that would end the process.
        const long sent = ::send(t.fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EAGAIN)
                return;
            // Close empties out_, which destroys the entry that bytes refers to, so nothing may
            // touch it afterwards.
            t.Close();
            t.closedByPeer = true;
            return;
        }
        // The unsent rest stays at the front, so the next Flush goes on exactly where this one
        // stopped.
        if (static_cast<std::size_t>(sent) < bytes.size()) {
            bytes.erase(bytes.begin(), bytes.begin() + sent);
            return;
        }
        t.out_.erase(t.out_.begin());
    }
}

void SimHost::Serve(Terminal &t, short revents, std::int64_t now)
{
    // One connection at a time: further clients wait in the backlog until this one is closed.
    if (t.listenFd_ >= 0 && t.fd_ < 0 && (revents & POLLIN)) {
        const int fd = ::accept4(t.listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            t.fd_ = fd;
            t.connected = true;
            t.closedByPeer = false;
        }
        return;
    }
    if (t.connecting_ && (revents & (POLLOUT | POLLERR | POLLHUP))) {
        // Writability alone does not mean success; SO_ERROR tells whether the connect worked. On
        // success the code goes on, as data may have arrived with the same event.
        int err = 0;
        socklen_t len = sizeof err;
        ::getsockopt(t.fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        t.connecting_ = false;
        t.connected = err == 0;
        if (err) {
            t.Close();
            t.closedByPeer = true;
            return;
        }
    }
    if (!(revents & (POLLIN | POLLHUP | POLLERR)) || !t.connected || t.stalled)
        return;
    std::uint8_t buf[65536];
    const long got = ::recv(t.fd_, buf, sizeof buf, 0);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
        t.Close();
        t.closedByPeer = true;
        return;
    }
    if (got < 0)
        return;
    t.in_.insert(t.in_.end(), buf, buf + got);
    std::size_t held = t.in_.size();
    t.in_.resize(std::max<std::size_t>(held, 1));
    // Whatever is left uncut, such as the first part of a frame, stays in the buffer, and the next
    // read is appended to it.
    held = frame::CutFrames(t.in_.data(), held, [&](const frame::FrameView &v) {
        t.OnFrame(FrameFrom(v, now), now);
        return !t.stalled; // a stalled peer reads nothing more
    });
    t.in_.resize(held);
}

void SimHost::Loop()
{
    std::vector<pollfd> fds;
    std::vector<Terminal *> owners;
    while (running_.load()) {
        fds.clear();
        owners.clear();
        {
            std::lock_guard lock(mutex_);
            const std::int64_t now = NowMs();
            // Counts dials that are still connecting or that the library has not spoken to yet;
            // dialPort_ is 0 for listening terminals. With 300 waiting and a limit of 120, the
            // first turn dials 120 and the others follow as places come free.
            int inFlight = 0;
            for (auto &t : terminals_)
                if (t->connecting_ || (t->connected && t->dialPort_ && t->received.empty() && !t->greeted_))
                    ++inFlight;
            for (auto &t : terminals_) {
                if (t->dialPending_ && inFlight < kDialsInFlight) {
                    Dial(*t);
                    ++inFlight;
                }
                if (!t->received.empty())
                    t->greeted_ = true;
                // stallOnCode has to stay set while the terminal is stalled, because its value is
                // read here for each blind answer.
                if (t->stalled && t->fd_ >= 0 && now >= t->nextBlindAnswerMs_) {
                    t->Queue(t->Encode(Reply{static_cast<std::uint8_t>(*t->stallOnCode | 0x80), 0, {}, std::nullopt}), now);
                    t->nextBlindAnswerMs_ = now + t->stallAnswerMs;
                    ++t->blindAnswers;
                }
                Flush(*t, now);
                int fd = t->fd_ >= 0 ? t->fd_ : t->listenFd_;
                if (fd < 0)
                    continue;
                // A stalled terminal asks for no input, otherwise its unread data would make poll
                // return at once on every turn. POLLOUT is asked for only while connecting or when
                // Flush left a due write behind, for the same reason.
                short events = t->stalled ? 0 : POLLIN;
                if (t->connecting_ || (!t->out_.empty() && t->out_.front().dueMs <= now))
                    events |= POLLOUT;
                // The two lists grow together, so fds[k] belongs to owners[k] even though
                // terminals without a descriptor are skipped.
                fds.push_back({fd, events, 0});
                owners.push_back(t.get());
            }
        }
        // Polls without the mutex, so that tests can get at the terminals meanwhile. The 2 ms
        // limit bounds how late delayed answers, new dials and Stop are noticed.
        const int ready = ::poll(fds.data(), fds.size(), 2);
        if (ready <= 0)
            continue;
        {
            std::lock_guard lock(mutex_);
            const std::int64_t now = NowMs();
            for (std::size_t k = 0; k < fds.size(); ++k)
                if (fds[k].revents)
                    Serve(*owners[k], fds[k].revents, now);
        }
        changed_.notify_all();
    }
}

} // namespace stlx::sim
