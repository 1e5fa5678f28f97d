#include "devicecomm/commwait.h"

#include "core/messagepump.h"
#include "core/settings.h"
#include "devicecomm/devicestate.h"

#include <QEventLoop>
#include <QTimer>
#include <utility>

void WaitCommResult(std::uint32_t timeoutMs)
{
    DeviceSession().waitStartTick = TickCount();
    QEventLoop *outer = DeviceSession().waitStep;
    while (DeviceSession().terminal.commRet == CommPending) {
        ProcessMessages();
        if (DeviceSession().terminal.commRet != CommPending)
            break;
        // A step of 10 ms that handles events while it lasts; the answer ends it at once.
        QEventLoop step;
        DeviceSession().waitStep = &step;
        QTimer::singleShot(10, Qt::PreciseTimer, &step, &QEventLoop::quit);
        step.exec(QEventLoop::AllEvents);
        DeviceSession().waitStep = outer;
        if (static_cast<std::uint32_t>(TickCount() - DeviceSession().waitStartTick) >= timeoutMs)
            break;
    }
}

void WakeWaitingRequest()
{
    if (DeviceSession().waitStep)
        DeviceSession().waitStep->quit();
}

std::uint32_t RequestTimeoutMs()
{
    return BaseSet.NET_RespTimeout * 1000u;
}

bool RunRequest(std::initializer_list<int> resultTypes, const std::function<int()> &call, std::uint32_t timeoutMs)
{
    // Events handled during a wait may start a request of their own; the outer one waits on after it.
    const std::set<int> outer = std::exchange(DeviceSession().waitingResultTypes, std::set<int>(resultTypes));
    const int outerRet = std::exchange(DeviceSession().terminal.commRet, CommPending);
    if (call() >= 0)
        WaitCommResult(timeoutMs);
    const bool ok = DeviceSession().terminal.commRet == CommSuccess;
    DeviceSession().waitingResultTypes = outer;
    if (!outer.empty())
        DeviceSession().terminal.commRet = outerRet;
    return ok;
}
