#include "core/messagepump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

bool BusyFlag = false;

namespace {
bool OnMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}
} // namespace

void ProcessMessages()
{
    if (OnMainThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DelayWithMessages(int milliseconds)
{
    if (!OnMainThread()) {
        if (milliseconds > 0)
            QThread::msleep(static_cast<unsigned long>(milliseconds));
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (milliseconds <= 0)
        return;
    // A local event loop handles every event of the wait and sleeps in between; the clock is
    // monotonic, so the wait can neither run backwards nor wrap.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
}
