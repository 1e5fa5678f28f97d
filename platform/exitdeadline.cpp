/*
 * A detached thread sleeps through the grace period and then calls _exit, which skips the exit
 * handlers that might be what hangs.
 */
#include "platform/exitdeadline.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

void EndProcessAfter(int seconds, int exitCode)
{
    std::thread([seconds, exitCode] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fprintf(stderr, "the process did not end within %d s of finishing its work: ended now\n", seconds);
        std::fflush(stderr);
        ::_exit(exitCode);
    }).detach();
}
