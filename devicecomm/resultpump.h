#pragma once
// The result pump: it takes the results the device library has queued and hands each to
// DispatchDeviceEvent, in the library's order. A tick runs as soon as the library's result descriptor
// says a result waits, and besides every 20 ms (every millisecond while a request waits for its
// answer). Timer and descriptor are off while a tick runs, so no dispatch can start inside another (a
// store that handles events, a message box). A tick takes results until the queue is empty or its time budget is spent;
// the check-ins pushed during one tick share one transaction (a running download's, when there is
// one), and the progress gauge is shown once per tick.
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <memory>
#include <vector>

class TDeviceSession;

class TResultPump : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 20;
    static constexpr int WaitingIntervalMs = 1;
    static constexpr int BudgetMs = 15;
    static constexpr int BufferSize = 1024000;

    // session: the one whose library handle it empties and into which it dispatches; it outlives the
    // pump. bufferSize: the ordinary buffer; results that do not fit are taken with one of their own size.
    explicit TResultPump(TDeviceSession &session, QObject *parent = nullptr, int bufferSize = BufferSize);

    void start() { Timer4.start(IntervalMs); }
    // Also stops watching the library's descriptor: call it before Stlx_Stop.
    void stop();
    bool active() const { return Timer4.isActive(); }

    // One tick; returns the number of results dispatched.
    int Timer4Timer();

    QTimer Timer4;
    // The time a tick may spend dispatching (BudgetMs; tests that count what one tick takes widen it).
    int budgetMs = BudgetMs;

private:
    TDeviceSession &m_session;
    std::vector<char> m_buffer;
    std::vector<char> m_largeBuffer; // for a result larger than the ordinary buffer
    bool m_running = false;
    // Watches the result descriptor of the library handle it was made for.
    void WatchResults();
    std::unique_ptr<QSocketNotifier> m_results;
    void *m_watchedHandle = nullptr;
};
