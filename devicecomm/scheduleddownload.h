#pragma once
// The scheduled download's timer. It ticks each second while armed, stops itself when it fires and runs
// the download, which arms it again for the next time; the download settings arm it through
// the session's events.armDownloadTimer, which points here while this object lives.
#include <QObject>
#include <functional>

class OperatorInterface;
class TDeviceSession;
class QTimer;

class TScheduledDownload : public QObject
{
public:
    // closing: true while the program ends, when a firing timer starts nothing.
    // session: the one the download runs on; it outlives this object.
    TScheduledDownload(TDeviceSession &session, OperatorInterface &op, std::function<bool()> closing, QObject *parent = nullptr);
    ~TScheduledDownload() override;

    QTimer *timer() const { return m_timer; }
    // Arms the timer for the next scheduled time of the download settings (or leaves it stopped).
    void scheduleNext();

private:
    void arm(bool on);

    TDeviceSession &m_session;
    QTimer *m_timer;
};
