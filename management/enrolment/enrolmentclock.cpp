/*
 * Supplies one process-wide clock, created on first use; its time counts from then, so only
 * differences between readings carry meaning.
 */
#include "management/enrolment/enrolmentclock.h"

#include "core/messagepump.h"

#include <QElapsedTimer>

namespace {
class SystemClock : public EnrolmentClock
{
public:
    SystemClock() { m_timer.start(); }
    qint64 NowMs() override { return m_timer.elapsed(); }
    void Delay(int milliseconds) override { DelayWithMessages(milliseconds); }

private:
    QElapsedTimer m_timer;
};
} // namespace

EnrolmentClock &SystemEnrolmentClock()
{
    static SystemClock clock;
    return clock;
}
