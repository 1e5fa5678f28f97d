// Device library benchmark: many simulated terminals on one manager.
//   devicelib_bench terminals [N]   N terminals (default 2047): time until all are online, the
//                                   manager's CPU share while all are idle and polled, memory per terminal.
// The simulated terminals run in a child process, so the figures of this process are the library's.
#include "devicelib/vantrel_sdk.h"
#include "tools/terminal_sim.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long StatusKb(const char *key)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::atol(line.c_str() + std::strlen(key));
    return 0;
}
long RssKb() { return StatusKb("VmRSS:"); }
long VirtualKb() { return StatusKb("VmSize:"); }

double CpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void RaiseFileLimit(rlim_t want)
{
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < want) {
        lim.rlim_cur = std::min(want, lim.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
}

// Child: the terminals. Reads the port from the pipe, runs until the pipe closes.
[[noreturn]] void RunTerminals(int readFd, int count, const stlx::sim::TerminalState &base)
{
    std::uint16_t port = 0;
    if (::read(readFd, &port, sizeof port) != sizeof port)
        std::_Exit(1);
    stlx::sim::SimHost host;
    for (int k = 0; k < count; ++k) {
        auto s = base;
        s.machineId = static_cast<std::uint32_t>(k + 1);
        host.AddConnecting("127.0.0.1", port, s);
    }
    host.Start();
    char byte;
    while (::read(readFd, &byte, 1) > 0) {
    }
    host.Stop();
    std::_Exit(0);
}

struct Child {
    pid_t pid = -1;
    int writeFd = -1;
};

Child SpawnTerminals(int count, const stlx::sim::TerminalState &base)
{
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[1]);
        RunTerminals(fds[0], count, base);
    }
    ::close(fds[0]);
    return {pid, fds[1]};
}

void StopTerminals(Child &c)
{
    ::close(c.writeFd);
    ::waitpid(c.pid, nullptr, 0);
}

// Takes results like the main program's pump, counting those of one type.
int Pump(STLX_HANDLE h, int type, std::vector<char> &buf)
{
    int count = 0, idx = 0, t = 0;
    while (Stlx_Update(h, &idx, &t, buf.data(), static_cast<int>(buf.size())) > 0)
        if (t == type)
            ++count;
    return count;
}

int BenchTerminals(int count)
{
    RaiseFileLimit(static_cast<rlim_t>(count) * 2 + 256);
    Child child = SpawnTerminals(count, {});
    STLX_HANDLE h = Stlx_Start_With_Param(0, 0);
    if (!h) {
        std::fprintf(stderr, "manager did not start\n");
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long rssBefore = RssKb();
    const long virtBefore = VirtualKb();
    const std::uint16_t port = static_cast<std::uint16_t>(Stlx_Get_Service_Port(h));
    std::vector<char> buf(1024000);
    const auto start = Clock::now();
    if (::write(child.writeFd, &port, sizeof port) != sizeof port)
        return 1;
    int online = 0;
    while (online < count && Clock::now() - start < std::chrono::seconds(120)) {
        online += Pump(h, STLX_RES_DEV_ONLINE, buf);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double onlineSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Settle: the first counter answers of every terminal arrive within the next poll round.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    Pump(h, 0, buf);
    const long rssAfter = RssKb();
    const long virtAfter = VirtualKb();

    // Idle and polled: every 4 s the manager asks each terminal for its counters; the caller takes
    // results every 20 ms as the main program does.
    const double cpu0 = CpuSeconds();
    const auto idle0 = Clock::now();
    while (Clock::now() - idle0 < std::chrono::seconds(20)) {
        Pump(h, 0, buf);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double cpuShare = (CpuSeconds() - cpu0) / std::chrono::duration<double>(Clock::now() - idle0).count();

    std::printf("terminals online: %d of %d\n", online, count);
    std::printf("time until all online: %.2f s\n", onlineSeconds);
    std::printf("CPU share while idle and polled (20 s, 4-second counter polls): %.2f %% of one core\n", cpuShare * 100);
    std::printf("resident memory: %ld kB before, %ld kB with all terminals: %.1f kB per terminal\n", rssBefore, rssAfter,
                static_cast<double>(rssAfter - rssBefore) / count);
    std::printf("address space: %.1f kB per terminal (mostly its receive buffer, touched only as far as used)\n",
                static_cast<double>(virtAfter - virtBefore) / count);
    Stlx_Stop(h);
    StopTerminals(child);
    return online == count ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "terminals";
    if (mode == "terminals")
        return BenchTerminals(argc > 2 ? std::atoi(argv[2]) : 2047);
    std::fprintf(stderr, "usage: %s terminals [N]\n", argv[0]);
    return 2;
}
