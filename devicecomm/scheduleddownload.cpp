/*
 * Runs the unattended record download off a one-second timer. The session's hook and
 * scheduleNext() both switch that timer through arm(), so starting, stopping and forgetting the
 * last tick stay in one place.
 */
#include "devicecomm/scheduleddownload.h"

#include "devicecomm/downloadschedule.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/devicestate.h"

#include <QTimer>

TScheduledDownload::TScheduledDownload(TDeviceSession &session, OperatorInterface &op, std::function<bool()> closing,
                                       QObject *parent)
    : QObject(parent), m_session(session), m_timer(new QTimer(this))
{
    m_timer->setObjectName(QStringLiteral("Timer3"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this, &op, closing = std::move(closing)] {
        // Stopped before the download starts, so that a download which lets events through is not
        // entered a second time, and an arm() made during it stays in force.
        m_timer->stop();
        if (!closing || !closing())
            AutoReadNewRecords(m_session, op);
    });
    m_session.events.armDownloadTimer = [this](bool on) { arm(on); };
}

TScheduledDownload::~TScheduledDownload()
{
    // The hook captures this object and would otherwise be left pointing at a destroyed one.
    m_session.events.armDownloadTimer = nullptr;
}

void TScheduledDownload::scheduleNext()
{
    ScheduleNextDownload([this](bool on) { arm(on); });
}

void TScheduledDownload::arm(bool on)
{
    if (on) {
        m_timer->start();
        return;
    }
    m_timer->stop();
    m_session.lastDownloadTick = QTime(); // switched off: its next tick has no tick before it
}
