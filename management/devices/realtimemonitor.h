#pragma once
// The real-time monitor of the device tab: started over the ticked terminals (they then send each
// record at once and the result pump stores it), it polls Checkinout for rows newer than the last one
// shown and adds them to the live grid; a click on a row shows that employee. The same tab owns the
// scheduled record download's timer, which only reschedules while the monitor runs.
#include "devicecomm/livegrid.h"

#include <QByteArray>
#include <QString>
#include <QTime>
#include <QtGlobal>
#include <functional>

class OperatorInterface;

class TRealTimeMonitor
{
public:
    explicit TRealTimeMonitor(OperatorInterface &op);

    TLiveGrid grid;
    // The running state changed (S_Start / S_End, Timer2, the terminal bar).
    std::function<void(bool running)> stateChanged;

    bool running() const { return m_running; }
    // The highest Checkinout.Logid the monitor has shown (an unsigned 32-bit value). Set when the
    // monitor starts, advanced by every poll.
    quint64 lastLogid() const { return m_lastLogid; }

    // S_Start: operation 36 over the ticked terminals; only when it ran to its end does the monitor
    // run, showing what arrives from now on. True when it runs.
    bool Start();
    // S_End, also on leaving the device tab: local and immediate; the terminals keep sending.
    void Stop();
    // One tick of Timer2. False when it showed nothing because another operation runs (BusyFlag);
    // the rows wait above lastLogid() for the next tick.
    bool Poll();
    // Whether Timer2 runs again after a poll.
    bool KeepPolling(bool deviceTabActive) const { return m_running && deviceTabActive; }

    // A click on a live-grid row: that employee in the panel (code and attendance number of the row).
    void ShowEmployee(const QString &code, const QString &number);

    // Timer3: the scheduled download, which only reschedules while the monitor runs or BusyFlag is set.
    void ScheduledDownloadTick(const QTime &now = QTime::currentTime());

private:
    OperatorInterface &m_op;
    bool m_running = false;
    quint64 m_lastLogid = 0;
};
