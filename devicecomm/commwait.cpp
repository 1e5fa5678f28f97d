#include "devicecomm/commwait.h"

#include "core/messagepump.h"
#include "core/settings.h"
#include "devicecomm/devicestate.h"

void WaitCommResult(std::uint32_t timeoutMs)
{
    WaitStartTick = TickCount();
    while (CurrentTerminal.commRet == CommPending) {
        ProcessMessages();
        DelayWithMessages(10);
        if (static_cast<std::uint32_t>(TickCount() - WaitStartTick) >= timeoutMs)
            break;
    }
}

std::uint32_t RequestTimeoutMs() { return BaseSet.NET_RespTimeout * 1000u; }

bool RunRequest(std::initializer_list<int> resultTypes, const std::function<int()> &call, std::uint32_t timeoutMs)
{
    CurrentTerminal.commRet = CommPending;
    WaitingResultTypes = resultTypes;
    if (call() >= 0)
        WaitCommResult(timeoutMs);
    WaitingResultTypes.clear();
    return CurrentTerminal.commRet == CommSuccess;
}
