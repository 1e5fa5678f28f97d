#include "devicecomm/commwait.h"

#include "core/messagepump.h"
#include "core/settings.h"
#include "devicecomm/devicestate.h"

#include <QEventLoop>
#include <QTimer>
#include <utility>

void WaitCommResult(TDeviceSession &s, std::uint32_t timeoutMs)
{
    s.waitStartTick = TickCount();
    QEventLoop *outer = s.waitStep;
    while (s.terminal.commRet == CommPending) {
        ProcessMessages();
        if (s.terminal.commRet != CommPending)
            break;
        // A step of 10 ms that handles events while it lasts; the answer ends it at once.
        QEventLoop step;
        s.waitStep = &step;
        QTimer::singleShot(10, Qt::PreciseTimer, &step, &QEventLoop::quit);
        step.exec(QEventLoop::AllEvents);
        s.waitStep = outer;
        if (static_cast<std::uint32_t>(TickCount() - s.waitStartTick) >= timeoutMs)
            break;
    }
}

void WakeWaitingRequest(TDeviceSession &s)
{
    if (s.waitStep)
        s.waitStep->quit();
}

std::uint32_t RequestTimeoutMs()
{
    return BaseSet.NET_RespTimeout * 1000u;
}

bool RunRequest(TDeviceSession &s, std::initializer_list<int> resultTypes, const std::function<int()> &call,
                std::uint32_t timeoutMs)
{
    // Events handled during a wait may start a request of their own; the outer one waits on after it.
    const std::set<int> outer = std::exchange(s.waitingResultTypes, std::set<int>(resultTypes));
    const int outerRet = std::exchange(s.terminal.commRet, CommPending);
    if (call() >= 0)
        WaitCommResult(s, timeoutMs);
    const bool ok = s.terminal.commRet == CommSuccess;
    s.waitingResultTypes = outer;
    if (!outer.empty())
        s.terminal.commRet = outerRet;
    return ok;
}
