// Peers that misbehave and a process short of descriptors: a terminal that stops reading holds up no
// other terminal and no stop, idle sockets are closed, and the library keeps descriptors for its
// host and does not spin when the system has none left.
#include "sdk_fixture.h"

#include "platform/crc16.h"

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace stlx;
using namespace stlx::test;

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> Frame(std::uint8_t code, bool goodCrc = true)
{
    std::vector<std::uint8_t> f{0xA5, 0, 0, 0, 0, code, 0, 0};
    const std::uint16_t crc = CalcCrc16(f.data(), f.size());
    f.push_back(static_cast<std::uint8_t>((crc & 0xFF) ^ (goodCrc ? 0 : 0x5A)));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    return f;
}

// A connection to the manager's port, or -1 when it is not established within timeoutMs (a
// listener that takes nothing leaves connections beyond its backlog waiting).
int ConnectLoopback(int port, int timeoutMs = 5000)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    int err = 0;
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        pollfd p{fd, POLLOUT, 0};
        socklen_t len = sizeof err;
        if (errno != EINPROGRESS || ::poll(&p, 1, timeoutMs) <= 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            err = -1;
    }
    if (err != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

enum class PeerEnd { Open, Closed, Waiting };

// Reads what the library sent until the connection closes or timeoutMs pass without it closing.
PeerEnd AwaitClose(int fd, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0)
            return PeerEnd::Open;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        const long got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            return PeerEnd::Closed;
    }
}

// Whether the library has closed the connection by now (what it sent before is read over).
bool ClosedByNow(int fd)
{
    char buf[4096];
    for (;;) {
        const long got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            return true;
        if (got < 0 && errno != EINTR)
            return false;
    }
}

// The first thing that happens to a fresh connection: the library greets it (Open) or closes it.
PeerEnd FirstEvent(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return PeerEnd::Waiting;
    char buf[64];
    const long got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    return got > 0 ? PeerEnd::Open : PeerEnd::Closed;
}

// Stops the manager on another thread; a stop that does not return within the deadline ends the
// test program with a message instead of hanging it.
void StopWithin(STLX_HANDLE h, int deadlineMs)
{
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread([h, done] {
        Stlx_Stop(h);
        done->set_value();
    }).detach();
    if (finished.wait_for(std::chrono::milliseconds(deadlineMs)) != std::future_status::ready) {
        std::fprintf(stderr, "Stlx_Stop did not return within %d ms\n", deadlineMs);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

double ChildCpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A manager in a child process whose descriptor limit is lowered to limit. The child sends the
// service port, then runs script with its end of the channel and the manager, and exits with its
// result.
struct Child
{
    pid_t pid = -1;
    int channel = -1;
    int port = 0;

    template <class Script> static Child Start(rlim_t limit, Script script)
    {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(ends[0]);
            rlimit lim{};
            ::getrlimit(RLIMIT_NOFILE, &lim);
            lim.rlim_cur = limit;
            if (::setrlimit(RLIMIT_NOFILE, &lim) != 0)
                std::_Exit(3);
            STLX_HANDLE h = Stlx_Start_With_Param(0, 0);
            const std::int32_t port = h ? Stlx_Get_Service_Port(h) : -1;
            if (!Send(ends[1], port) || !h)
                std::_Exit(4);
            std::_Exit(script(ends[1], h));
        }
        ::close(ends[1]);
        Child c{pid, ends[0], 0};
        if (const auto port = c.Read<std::int32_t>())
            c.port = *port;
        return c;
    }

    template <class T> static bool Send(int fd, T value)
    {
        return ::send(fd, &value, sizeof value, MSG_NOSIGNAL) == static_cast<long>(sizeof value);
    }
    template <class T> std::optional<T> Read(int timeoutMs = 20000) const
    {
        pollfd p{channel, POLLIN, 0};
        T value{};
        if (::poll(&p, 1, timeoutMs) <= 0 || ::recv(channel, &value, sizeof value, MSG_WAITALL) != sizeof value)
            return std::nullopt;
        return value;
    }
    void Signal() const { Send<char>(channel, 1); }
    int Finish()
    {
        ::close(channel);
        int status = 0;
        for (int k = 0; k < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

void AwaitSignal(int fd)
{
    char go;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 30000) > 0)
        (void)!::recv(fd, &go, 1, 0);
}

// Descriptors the child can still open (kept open until it exits).
std::int32_t OpenAllYouCan(std::vector<int> &held)
{
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        held.push_back(fd);
    return static_cast<std::int32_t>(held.size());
}

} // namespace

// A terminal acknowledges firmware pieces without reading them while another downloads its
// records: the download completes, the stalled terminal is dropped, and the stop is prompt.
TEST_F(SdkFixture, TerminalThatStopsReadingHoldsUpNoOtherTerminal)
{
    constexpr std::size_t kRecords = 20000;
    constexpr std::size_t kAnswersBeforeDownload = 100; // 3.2 MB of pieces asked for
    StartServer();
    sim::TerminalState stalledState;
    stalledState.machineId = 1;
    sim::TerminalState busyState;
    busyState.machineId = 2;
    for (std::size_t k = 0; k < kRecords; ++k)
        busyState.records.push_back(sim::MakeRecord(100 + k % 7, static_cast<std::uint32_t>(k * 60)));
    sim::Terminal *stalled = nullptr;
    const int stalledIdx = ConnectOnline(stalledState, &stalled);
    const int busyIdx = ConnectOnline(busyState);
    ASSERT_EQ(Stlx_GetRecordInfoStatus(h, busyIdx), 1);
    ASSERT_TRUE(Take(STLX_RES_RECORD_INFO));

    sim.Locked([&] {
        stalled->stallOnCode = 0x10;
        stalled->stallAnswerMs = 10;
        return 0;
    });
    std::vector<std::uint8_t> firmware(16u << 20, 0x5A);
    ASSERT_EQ(Stlx_UploadFile(h, stalledIdx, 0, "fw.bin", firmware.data(), static_cast<int>(firmware.size())), 1);
    // The download starts once the stalled terminal has asked for more pieces than the socket
    // buffers hold (unless it was dropped even sooner).
    ASSERT_TRUE(sim.WaitFor([&] { return stalled->blindAnswers >= kAnswersBeforeDownload || stalled->closedByPeer; }, 10000));
    ASSERT_EQ(Stlx_DownloadAllRecords(h, busyIdx), 1);

    std::size_t records = 0;
    bool stalledDropped = false;
    std::vector<char> buf(1 << 20);
    const auto end = Clock::now() + std::chrono::seconds(40);
    while ((records < kRecords || !stalledDropped) && Clock::now() < end) {
        int idx = 0, type = 0;
        const int n = Stlx_Update(h, &idx, &type, buf.data(), static_cast<int>(buf.size()));
        if (n > 0 && type == STLX_RES_DLRECORD && idx == busyIdx)
            ++records;
        else if (n > 0 && type == STLX_RES_DEV_OFFLINE)
            stalledDropped = stalledDropped || idx == stalledIdx;
        else if (n == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(records, kRecords);
    EXPECT_TRUE(stalledDropped) << "a terminal that takes nothing must be dropped";
    EXPECT_EQ(Stlx_Find_DevIdx_By_MachineId(h, 2), busyIdx);

    STLX_HANDLE stopping = h;
    h = nullptr;
    StopWithin(stopping, 5000);
}

// Sockets that send no complete frame are closed after the first-frame time-out (8 s); one that has
// sent a terminal's keep-alive stays, whatever its CRC (frames are taken whatever their CRC).
TEST_F(SdkFixture, ConnectionsWithoutACompleteFrameAreClosedAfterEightSeconds)
{
    StartServer();
    struct Peer
    {
        const char *what;
        std::vector<std::uint8_t> sends;
        PeerEnd expected;
        int fd = -1;
    };
    const std::string junk = "GET / HTTP/1.0\r\n\r\n";
    std::vector<Peer> peers{{"silent", {}, PeerEnd::Closed},
                            {"bytes that hold no frame", {junk.begin(), junk.end()}, PeerEnd::Closed},
                            {"keep-alive", Frame(0x7F), PeerEnd::Open},
                            {"keep-alive with a wrong CRC", Frame(0x7F, false), PeerEnd::Open}};
    const auto start = Clock::now();
    for (auto &p : peers) {
        p.fd = ConnectLoopback(port);
        ASSERT_GE(p.fd, 0);
        if (!p.sends.empty()) {
            ASSERT_EQ(::send(p.fd, p.sends.data(), p.sends.size(), MSG_NOSIGNAL), static_cast<long>(p.sends.size()));
        }
    }
    EXPECT_EQ(AwaitClose(peers[0].fd, 12000), PeerEnd::Closed) << peers[0].what;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_GE(waited, 7500) << "closed before the time-out";
    for (auto &p : peers) {
        EXPECT_EQ(AwaitClose(p.fd, 500), p.expected) << p.what;
        ::close(p.fd);
    }
}

// With the limit lowered to 256, the library stops taking connections a quarter of the limit short
// of it: the host program can still open that many files, and the connections beyond are closed
// (each new one in place of the oldest that has not identified itself, since none of these does).
TEST(SdkDescriptors, AReserveIsKeptForTheHostProgram)
{
    Child child = Child::Start(256, [](int channel, STLX_HANDLE) {
        AwaitSignal(channel);
        std::vector<int> held;
        return Child::Send(channel, OpenAllYouCan(held)) ? 0 : 5;
    });
    ASSERT_GT(child.port, 0);
    std::vector<int> fds;
    for (int k = 0; k < 300; ++k) {
        const int fd = ConnectLoopback(child.port);
        if (fd < 0)
            continue; // not even in the backlog: counted as neither greeted nor closed
        const auto keepAlive = Frame(0x7F);
        ::send(fd, keepAlive.data(), keepAlive.size(), MSG_NOSIGNAL); // a terminal, not an idle socket
        fds.push_back(fd);
    }
    int greeted = 0, closed = 0;
    for (int fd : fds) {
        const PeerEnd e = FirstEvent(fd, 5000);
        greeted += e == PeerEnd::Open;
        closed += e == PeerEnd::Closed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int kept = 0;
    for (int fd : fds)
        kept += !ClosedByNow(fd);
    child.Signal();
    const auto free = child.Read<std::int32_t>();
    for (int fd : fds)
        ::close(fd);
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(greeted + closed, 300);
    EXPECT_GE(greeted, 150) << "the library takes connections up to the reserve";
    EXPECT_GE(kept, 150);
    EXPECT_LT(kept, 200) << "connections beyond the reserve are closed";
    ASSERT_TRUE(free);
    EXPECT_GE(*free, 60) << "descriptors left for the host program";
    EXPECT_LE(*free, 70);
}

// When the process has no descriptor left, the refused accept does not make the manager spin, and
// a connection that waited is taken once descriptors are free again.
TEST(SdkDescriptors, NoDescriptorLeftDoesNotSpinTheManager)
{
    Child child = Child::Start(64, [](int channel, STLX_HANDLE) {
        std::vector<int> held;
        OpenAllYouCan(held);
        if (!Child::Send<std::int32_t>(channel, 1))
            return 5;
        AwaitSignal(channel); // the parent has connected
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double cpu0 = ChildCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const auto cpuMs = static_cast<std::int32_t>((ChildCpuSeconds() - cpu0) * 1000);
        for (int fd : held)
            ::close(fd);
        if (!Child::Send(channel, cpuMs))
            return 6;
        AwaitSignal(channel); // the manager serves the waiting connection until the parent is done
        return 0;
    });
    ASSERT_GT(child.port, 0);
    ASSERT_TRUE(child.Read<std::int32_t>());
    const int fd = ConnectLoopback(child.port);
    ASSERT_GE(fd, 0);
    const auto keepAlive = Frame(0x7F);
    ::send(fd, keepAlive.data(), keepAlive.size(), MSG_NOSIGNAL);
    child.Signal();
    const auto cpuMs = child.Read<std::int32_t>();
    ASSERT_TRUE(cpuMs);
    EXPECT_LT(*cpuMs, 400) << "CPU time of the manager's process in 2 s without descriptors";
    EXPECT_EQ(FirstEvent(fd, 5000), PeerEnd::Open) << "the waiting connection is taken once descriptors are free";
    ::close(fd);
    EXPECT_EQ(child.Finish(), 0);
}

// Under a flood of connections that never identify themselves, more than the descriptors allow, a
// terminal that dials in is served at once: the oldest unidentified connection is closed to make
// room for it, whatever the idle ones do (stay silent, or send keep-alives so that the first-frame
// time-out never closes them). The limit is lowered to 256 to keep the flood small: 400 idle
// connections stand for 1,500 under the usual 1,024.
TEST(SdkDescriptors, ATerminalIsServedWithinTwoSecondsBesideAFloodOfIdleConnections)
{
    constexpr int kIdle = 400;
    constexpr int kDeadlineMs = 6000;
    const bool keepAlives[] = {false, true};
    for (const bool keepAlive : keepAlives) {
        SCOPED_TRACE(keepAlive ? "idle connections send keep-alives" : "idle connections stay silent");
        // The child tells when the first terminal came online.
        Child child = Child::Start(256, [](int channel, STLX_HANDLE h) {
            std::vector<char> buf(1 << 16);
            const auto end = Clock::now() + std::chrono::milliseconds(kDeadlineMs + 5000);
            while (Clock::now() < end) {
                int idx = 0, type = 0;
                const int n = Stlx_Update(h, &idx, &type, buf.data(), static_cast<int>(buf.size()));
                if (n > 0 && type == STLX_RES_DEV_ONLINE)
                    return Child::Send<std::int32_t>(channel, 1) ? 0 : 5;
                if (n == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 6;
        });
        ASSERT_GT(child.port, 0);
        std::vector<int> idle;
        for (int k = 0; k < kIdle; ++k) {
            const int fd = ConnectLoopback(child.port, 500);
            if (fd < 0)
                continue;
            if (keepAlive) {
                const auto frame = Frame(0x7F);
                ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
            }
            idle.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the flood has been taken in

        // The terminal dials, and dials again after every refusal, as a real one does.
        sim::SimHost host;
        host.Start();
        const auto dialled = Clock::now();
        sim::Terminal *terminal = &host.AddConnecting("127.0.0.1", static_cast<std::uint16_t>(child.port));
        std::optional<std::int32_t> online;
        while (!online && Clock::now() - dialled < std::chrono::milliseconds(kDeadlineMs)) {
            online = child.Read<std::int32_t>(100);
            if (!online && host.Locked([&] { return terminal->closedByPeer; }))
                terminal = &host.AddConnecting("127.0.0.1", static_cast<std::uint16_t>(child.port));
        }
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - dialled).count();
        std::printf("%s: %zu idle connections, the terminal waited %lld ms\n", keepAlive ? "keep-alive" : "silent", idle.size(),
                    static_cast<long long>(waited));
        EXPECT_TRUE(online) << "the terminal did not come online within " << kDeadlineMs << " ms";
        EXPECT_LT(waited, 2000);
        EXPECT_GT(idle.size(), 300u) << "the flood was not larger than the descriptors allow";
        host.Stop();
        for (int fd : idle)
            ::close(fd);
        EXPECT_EQ(child.Finish(), 0);
    }
}
