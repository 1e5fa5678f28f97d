#pragma once
// The Qt application the queued handovers need, and a wait for a condition with a deadline that keeps
// the event loop turning.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

inline void EnsureCoreApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "management_tests";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

template <class Predicate> bool WaitUntil(Predicate done, int timeoutMs = 3000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Lets whatever is on its way arrive (for checks that something did not happen).
inline void Settle(int ms = 150)
{
    WaitUntil([] { return false; }, ms);
}
