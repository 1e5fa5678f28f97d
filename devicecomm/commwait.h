#pragma once
// The synchronous side of the conversation: every export only queues a command, and its answer comes
// back later through the result pump. A request names the result types that answer it, clears
// the session's terminal.commRet, calls the export and waits while the pump delivers results.
#include <cstdint>
#include <functional>
#include <initializer_list>

class TDeviceSession;

// Waits until the session's terminal.commRet is not pending or timeoutMs have passed since its
// waitStartTick, handling events in 10 ms steps so that the pump runs. waitStartTick is set at the start; a
// multi-result transfer re-arms it with every result, so the time-out counts from the last one.
void WaitCommResult(TDeviceSession &session, std::uint32_t timeoutMs);
// Ends the 10 ms step the innermost wait sleeps in, once its answer has come.
void WakeWaitingRequest(TDeviceSession &session);

// The ordinary time-out of a request: NET_RespTimeout seconds.
std::uint32_t RequestTimeoutMs();

// One request on the current terminal: commRet := pending, only resultTypes may end the wait, call
// the export (which gets the session's library handle and the terminal's index from the caller's lambda), wait.
// True when commRet is success. An export that refuses the command (a negative return) fails at once:
// no answer can come for a command that was never queued.
bool RunRequest(TDeviceSession &session, std::initializer_list<int> resultTypes, const std::function<int()> &call,
                std::uint32_t timeoutMs = RequestTimeoutMs());
