#include "core/messagepump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

bool BusyFlag = false;

namespace {
int PumpDepth = 0; // main thread only

// Counts the turns of event handling that run inside an operation.
struct PumpTurn
{
    PumpTurn() { ++PumpDepth; }
    ~PumpTurn() { --PumpDepth; }
};

bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}
} // namespace

void ProcessMessages()
{
    if (!OnMainThread())
        return;
    PumpTurn turn;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool HandlingMessagesOfAnOperation()
{
    return PumpDepth > 0;
}

void DelayWithMessages(int milliseconds)
{
    if (!OnMainThread()) {
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    PumpTurn turn;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (milliseconds <= 0)
        return;
    // A local event loop handles every event of the wait and sleeps in between; the clock is
    // monotonic, so the wait can neither run backwards nor wrap.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
}
