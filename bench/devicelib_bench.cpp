// Device library benchmark: many simulated terminals on one manager.
//   devicelib_bench terminals [N]   N terminals (default 2047): time until all are online, the
//                                   manager's CPU share while all are idle and polled, memory per terminal.
//   devicelib_bench records [T] [R] T terminals (default 1) holding R records each (default 100,000),
//                                   all downloaded at once and taken through Stlx_Update: records per second.
//   devicelib_bench persons [T] [P] T terminals (default 1) holding P persons each (default 3,000),
//                                   all listed at once: persons per second.
//   devicelib_bench stalled [R]     one terminal downloads R records (default 100,000) alone, then
//                                   again while another acknowledges firmware pieces without reading.
//   devicelib_bench latency [N]     one record, N rounds (default 200): download command queued ->
//                                   record result available.
// The simulated terminals run in a child process, so the figures of this process are the library's;
// the idle figure is the whole process's (and, beside it, the manager thread's own: it names itself
// "stlx-manager").
#include "devicelib/vantrel_sdk.h"
#include "tools/terminal_sim.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <sstream>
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
long RssKb()
{
    return StatusKb("VmRSS:");
}
long VirtualKb()
{
    return StatusKb("VmSize:");
}

double CpuSeconds()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The manager thread (it names itself "stlx-manager"): its CPU seconds from /proc, -1 when absent.
double ManagerCpuSeconds()
{
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name != "stlx-manager")
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // Fields after the parenthesised name: state is field 3, utime 14 and stime 15.
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int k = 3; k <= 15 && rest >> field; ++k)
            if (k >= 14)
                ticks += std::atof(field.c_str());
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }
    return -1;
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

// What each simulated terminal holds and how it behaves, by its number (0 first).
using TerminalSetup = std::function<void(int k, stlx::sim::Terminal &t)>;

// Child: the terminals. Reads the port from the pipe, runs until the pipe closes.
[[noreturn]] void RunTerminals(int readFd, int count, const stlx::sim::TerminalState &base, const TerminalSetup &setup)
{
    std::uint16_t port = 0;
    if (::read(readFd, &port, sizeof port) != sizeof port)
        std::_Exit(1);
    stlx::sim::SimHost host;
    for (int k = 0; k < count; ++k) {
        auto s = base;
        s.machineId = static_cast<std::uint32_t>(k + 1);
        stlx::sim::Terminal &t = host.AddConnecting("127.0.0.1", port, s);
        if (setup)
            setup(k, t);
    }
    host.Start();
    char byte;
    while (::read(readFd, &byte, 1) > 0) {
    }
    host.Stop();
    std::_Exit(0);
}

struct Child
{
    pid_t pid = -1;
    int writeFd = -1;
};

Child SpawnTerminals(int count, const stlx::sim::TerminalState &base, const TerminalSetup &setup = {})
{
    int fds[2];
    if (::pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[1]);
        RunTerminals(fds[0], count, base, setup);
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

    // Idle and polled: every 4 s the manager asks each terminal for its counters. Five periods of
    // 8 s (two poll rounds each) with a caller that takes results every 20 ms as the main program
    // does, then five with a caller that sleeps on the result descriptor until a result waits.
    // The whole process as getrusage sees it: every thread of the library and the caller.
    struct Shares
    {
        std::vector<double> whole, manager;
    };
    const auto idle = [&](bool pumpEvery20ms) {
        Shares shares;
        const int resultFd = Stlx_GetResultEvent(h);
        for (int period = 0; period < 5; ++period) {
            const double cpu0 = CpuSeconds();
            const double manager0 = ManagerCpuSeconds();
            const auto idle0 = Clock::now();
            for (auto now = idle0; now - idle0 < std::chrono::seconds(8); now = Clock::now()) {
                if (pumpEvery20ms) {
                    Pump(h, 0, buf);
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    continue;
                }
                pollfd p{resultFd, POLLIN, 0};
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(8) - (now - idle0));
                if (::poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) > 0)
                    Pump(h, 0, buf);
            }
            const double idleSeconds = std::chrono::duration<double>(Clock::now() - idle0).count();
            shares.whole.push_back((CpuSeconds() - cpu0) / idleSeconds * 100);
            shares.manager.push_back((ManagerCpuSeconds() - manager0) / idleSeconds * 100);
        }
        std::sort(shares.whole.begin(), shares.whole.end());
        std::sort(shares.manager.begin(), shares.manager.end());
        return shares;
    };
    const Shares pumped = idle(true);
    const Shares woken = idle(false);

    std::printf("terminals online: %d of %d\n", online, count);
    std::printf("time until all online: %.2f s\n", onlineSeconds);
    std::printf("idle and polled, 5 periods of 8 s each (4-second counter polls), %% of one core:\n");
    const auto show = [](const char *caller, const Shares &s) {
        std::printf("  %s: whole process min %.2f, median %.2f (goal <= 1.00: %s); manager thread min %.2f, median %.2f\n",
                    caller, s.whole.front(), s.whole[2], s.whole[2] <= 1.0 ? "met" : "not met", s.manager.front(), s.manager[2]);
    };
    show("caller taking results every 20 ms", pumped);
    show("caller asleep on the result descriptor", woken);
    std::printf("resident memory: %ld kB before, %ld kB with all terminals: %.1f kB per terminal\n", rssBefore, rssAfter,
                static_cast<double>(rssAfter - rssBefore) / count);
    std::printf("address space: %.1f kB per terminal (mostly its receive buffer, touched only as far as used)\n",
                static_cast<double>(virtAfter - virtBefore) / count);
    Stlx_Stop(h);
    StopTerminals(child);
    return online == count ? 0 : 1;
}

// What a download benchmark moves: the terminals' holding, the export that starts it, the result type.
struct DownloadKind
{
    const char *what;
    int (*start)(STLX_HANDLE h, int i);
    int resultType;
};

// A manager with the child's terminals online and their first counters read (so that downloads
// know their totals); online holds their indexes by machine id order of arrival.
struct Bench
{
    Child child;
    STLX_HANDLE h = nullptr;
    std::vector<int> online;
    std::map<int, std::uint32_t> machineIds; // by index
    std::vector<char> buf = std::vector<char>(1024000);

    bool Start(int terminals, const stlx::sim::TerminalState &base, const TerminalSetup &setup = {})
    {
        RaiseFileLimit(static_cast<rlim_t>(terminals) * 2 + 256);
        child = SpawnTerminals(terminals, base, setup);
        h = Stlx_Start_With_Param(0, 0);
        if (!h)
            return false;
        const std::uint16_t port = static_cast<std::uint16_t>(Stlx_Get_Service_Port(h));
        if (::write(child.writeFd, &port, sizeof port) != sizeof port)
            return false;
        int idx = 0, type = 0, counted = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while ((online.size() < static_cast<std::size_t>(terminals) || counted < terminals) && Clock::now() < deadline) {
            const int n = Stlx_Update(h, &idx, &type, buf.data(), static_cast<int>(buf.size()));
            if (n > 0 && type == STLX_RES_DEV_ONLINE) {
                online.push_back(idx);
                STLX_RET_DEV_ONLINE_STRU o{};
                std::memcpy(&o, buf.data(), sizeof o);
                machineIds[idx] = o.MachineId;
            } else if (n > 0 && type == STLX_RES_RECORD_INFO_CHANGED) {
                ++counted;
            } else if (n == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return online.size() == static_cast<std::size_t>(terminals);
    }
    int IndexOf(std::uint32_t machineId) const
    {
        for (const auto &[idx, id] : machineIds)
            if (id == machineId)
                return idx;
        return -1;
    }
    // Takes results until count of this type (from index idx, or any when -1) have come; returns
    // the seconds since start, or -1 after the deadline. Counts offline results in offline.
    double Await(int resultType, std::size_t count, Clock::time_point start, int idx = -1, int *offline = nullptr)
    {
        std::size_t got = 0;
        int from = 0, type = 0;
        while (got < count && Clock::now() - start < std::chrono::seconds(300)) {
            const int n = Stlx_Update(h, &from, &type, buf.data(), static_cast<int>(buf.size()));
            if (n > 0 && type == resultType && (idx < 0 || from == idx))
                ++got;
            else if (n > 0 && type == STLX_RES_DEV_OFFLINE && offline)
                ++*offline;
            else if (n == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return got == count ? std::chrono::duration<double>(Clock::now() - start).count() : -1;
    }
    void Stop()
    {
        if (h)
            Stlx_Stop(h);
        h = nullptr;
        StopTerminals(child);
    }
};

int BenchDownload(const DownloadKind &kind, const stlx::sim::TerminalState &base, int terminals, std::size_t perTerminal)
{
    Bench b;
    if (!b.Start(terminals, base))
        return 1;
    const std::size_t expected = perTerminal * b.online.size();
    const auto start = Clock::now();
    for (int i : b.online)
        kind.start(b.h, i);
    const double seconds = b.Await(kind.resultType, expected, start);
    std::printf("%zu terminals x %zu %s: %s in %.2f s = %.0f %s per second\n", b.online.size(), perTerminal, kind.what,
                seconds < 0 ? "not all" : "all", seconds, expected / seconds, kind.what);
    b.Stop();
    return seconds < 0 ? 1 : 0;
}

stlx::sim::TerminalState WithRecords(std::size_t records)
{
    stlx::sim::TerminalState base;
    for (std::size_t k = 0; k < records; ++k)
        base.records.push_back(stlx::sim::MakeRecord(1000 + k % 500, static_cast<std::uint32_t>(k * 30)));
    return base;
}

// One terminal downloads all its records three times alone, then three times while another
// terminal acknowledges firmware pieces without reading them (its queue grows until it is dropped).
int BenchStalled(std::size_t records)
{
    Bench b;
    const TerminalSetup setup = [](int k, stlx::sim::Terminal &t) {
        if (k == 1) {
            t.state.records.clear();
            t.stallOnCode = 0x10;
            t.stallAnswerMs = 20; // 32 KB asked for every 20 ms: dropped after a few seconds
        }
    };
    if (!b.Start(2, WithRecords(records), setup))
        return 1;
    const int busy = b.IndexOf(1), stalled = b.IndexOf(2);
    auto download = [&](int *offline) {
        const auto start = Clock::now();
        Stlx_DownloadAllRecords(b.h, busy);
        return b.Await(STLX_RES_DLRECORD, records, start, busy, offline);
    };
    std::vector<double> alone, beside;
    for (int k = 0; k < 3; ++k)
        alone.push_back(download(nullptr));
    std::vector<std::uint8_t> firmware(64u << 20, 0x5A);
    Stlx_UploadFile(b.h, stalled, 0, "fw.bin", firmware.data(), static_cast<int>(firmware.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // the stalled socket is full by now
    int offline = 0;
    for (int k = 0; k < 3; ++k)
        beside.push_back(download(&offline));
    std::sort(alone.begin(), alone.end());
    std::sort(beside.begin(), beside.end());
    std::printf("%zu records alone: min %.3f s, median %.3f s; beside a terminal that stopped reading: min %.3f s, "
                "median %.3f s (ratio of the minimums %.2f); the stalled terminal %s\n",
                records, alone[0], alone[1], beside[0], beside[1], beside[0] / alone[0],
                offline ? "was dropped meanwhile" : "was connected throughout");
    const auto stop0 = Clock::now();
    Stlx_Stop(b.h);
    b.h = nullptr;
    std::printf("Stlx_Stop: %.3f s\n", std::chrono::duration<double>(Clock::now() - stop0).count());
    b.Stop();
    return alone[0] < 0 || beside[0] < 0 ? 1 : 0;
}

// The library alone, one record: from the download command queued to its record result available
// in Stlx_Update, taken by a caller that polls without sleeping.
int BenchLatency(int rounds)
{
    Bench b;
    if (!b.Start(1, WithRecords(1)))
        return 1;
    const int idx = b.online.front();
    std::vector<double> micros;
    int from = 0, type = 0;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        Stlx_DownloadAllRecords(b.h, idx);
        for (;;) {
            const int n = Stlx_Update(b.h, &from, &type, b.buf.data(), static_cast<int>(b.buf.size()));
            if (n > 0 && type == STLX_RES_DLRECORD)
                break;
            if (Clock::now() - start > std::chrono::seconds(5)) {
                std::fprintf(stderr, "no record within 5 s\n");
                return 1;
            }
        }
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::sort(micros.begin(), micros.end());
    std::printf("one record, command queued -> result available (%d rounds): min %.0f us, median %.0f us, 99th %.0f us\n", rounds,
                micros.front(), micros[micros.size() / 2], micros[micros.size() * 99 / 100]);
    b.Stop();
    return 0;
}

int BenchRecords(int terminals, std::size_t perTerminal)
{
    return BenchDownload({"records", Stlx_DownloadAllRecords, STLX_RES_DLRECORD}, WithRecords(perTerminal), terminals,
                         perTerminal);
}

// Persons of the most common record family (40 bytes, 8 per page), listed at once.
int BenchPersons(int terminals, std::size_t perTerminal)
{
    stlx::sim::TerminalState base;
    base.users = static_cast<std::uint32_t>(perTerminal);
    for (std::size_t k = 0; k < perTerminal; ++k) {
        stlx::sim::Bytes person(40, 0);
        stlx::sim::PutId(person.data(), 1000 + k);
        std::memcpy(person.data() + 12, "Person", 6);
        base.people.persons.push_back(person);
    }
    return BenchDownload({"persons", Stlx_ListPersonInfo, STLX_RES_DLEMPLOYEE}, base, terminals, perTerminal);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "terminals";
    if (mode == "terminals")
        return BenchTerminals(argc > 2 ? std::atoi(argv[2]) : 2047);
    if (mode == "records")
        return BenchRecords(argc > 2 ? std::atoi(argv[2]) : 1, argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 100000);
    if (mode == "persons")
        return BenchPersons(argc > 2 ? std::atoi(argv[2]) : 1, argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 3000);
    if (mode == "stalled")
        return BenchStalled(argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 100000);
    if (mode == "latency")
        return BenchLatency(argc > 2 ? std::atoi(argv[2]) : 200);
    std::fprintf(stderr, "usage: %s terminals [N] | records [T] [R] | persons [T] [P] | stalled [R] | latency [ROUNDS]\n",
                 argv[0]);
    return 2;
}
