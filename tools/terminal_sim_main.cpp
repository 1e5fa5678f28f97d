// stlx_terminal_sim: simulated terminals for trying the device library by hand.
//   stlx_terminal_sim --connect 127.0.0.1:5010 [--count N] [--id FIRST] [--model J8QEX] [--records N] [--new N]
//   stlx_terminal_sim --listen            (waits for the library to connect; prints the port)
// Prints every frame the terminals receive until interrupted.
#include "tools/terminal_sim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace stlx::sim;

// Written by the signal handlers and polled by the main loop; volatile sig_atomic_t is the type
// the language lets a handler write.
static volatile std::sig_atomic_t stopRequested = 0;

int main(int argc, char **argv)
{
    std::string target;
    bool listen = false;
    int count = 1;
    std::uint32_t firstId = 1;
    TerminalState state;
    std::size_t records = 0, fresh = 0;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // Takes the argument after the option by moving k on. When it is missing, the empty string
        // makes numbers read as 0 and leaves --connect as not given.
        auto next = [&]() -> std::string { return k + 1 < argc ? argv[++k] : ""; };
        if (arg == "--connect")
            target = next();
        else if (arg == "--listen")
            listen = true;
        else if (arg == "--count")
            count = std::atoi(next().c_str());
        else if (arg == "--id")
            firstId = static_cast<std::uint32_t>(std::strtoul(next().c_str(), nullptr, 10));
        else if (arg == "--model")
            state.model = next();
        else if (arg == "--records")
            records = std::strtoul(next().c_str(), nullptr, 10);
        else if (arg == "--new")
            fresh = std::strtoul(next().c_str(), nullptr, 10);
        else {
            std::fprintf(stderr,
                         "usage: %s --connect ip:port | --listen [--count N] [--id N] [--model TEXT] "
                         "[--records N] [--new N]\n",
                         argv[0]);
            return 2;
        }
    }
    // When both options are given, the loop below takes the --listen branch and target is ignored.
    if (target.empty() && !listen) {
        std::fprintf(stderr, "give --connect ip:port or --listen\n");
        return 2;
    }
    // The first value cycles through 1000 to 1049 and the second rises by 60 from 9000 days in
    // seconds: r = 51 gives 1001 and 777603060.
    for (std::size_t r = 0; r < records; ++r)
        state.records.push_back(MakeRecord(1000 + r % 50, static_cast<std::uint32_t>(86400 * 9000 + r * 60)));
    // The mark counts records at the end of the list, so it may not exceed their number: --records
    // 4 --new 10 gives 4.
    state.newRecords = std::min(fresh, records);

    SimHost host;
    for (int k = 0; k < count; ++k) {
        // Each terminal gets its own copy of the prepared state and a consecutive id: --id 7
        // --count 3 gives 7, 8 and 9.
        TerminalState s = state;
        s.machineId = firstId + static_cast<std::uint32_t>(k);
        if (listen) {
            std::uint16_t port = 0;
            host.AddListening(port, s);
            std::printf("terminal %u waits on 127.0.0.1:%u\n", s.machineId, port);
        } else {
            const auto colon = target.rfind(':');
            host.AddConnecting(target.substr(0, colon), static_cast<std::uint16_t>(std::atoi(target.c_str() + colon + 1)), s);
        }
    }
    // Pushes the port lines out before the wait begins, so that they also show when the output is
    // a pipe.
    std::fflush(stdout);
    std::signal(SIGINT, [](int) { stopRequested = 1; });
    std::signal(SIGTERM, [](int) { stopRequested = 1; });
    host.Start();
    std::size_t shown = 0;
    while (!stopRequested) {
        // The predicate is never true, so the call serves as a pause between two looks at the stop
        // flag.
        host.WaitFor([] { return false; }, 200);
        // Printing and clearing share one Locked call, so that a frame cannot arrive between them
        // and be dropped unprinted.
        host.Locked([&] {
            for (std::size_t k = 0; k < host.Size(); ++k) {
                Terminal &t = host.At(k);
                for (std::size_t f = 0; f < t.received.size(); ++f)
                    std::printf("terminal %u <- code 0x%02x, %zu body bytes\n", t.state.machineId, t.received[f].code,
                                t.received[f].body.size());
                shown += t.received.size();
                t.received.clear();
            }
            return 0;
        });
        std::fflush(stdout);
    }
    host.Stop();
    return 0;
}
