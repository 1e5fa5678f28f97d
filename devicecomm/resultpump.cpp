#include "devicecomm/resultpump.h"

#include "devicecomm/checkinstore.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/dispatcher.h"
#include "devicelib/vantrel_sdk.h"

#include <QElapsedTimer>
#include <exception>

TResultPump::TResultPump(TDeviceSession &session, QObject *parent, int bufferSize)
    : QObject(parent), m_session(session), m_buffer(static_cast<std::size_t>(bufferSize))
{
    Timer4.setTimerType(Qt::PreciseTimer);
    Timer4.setInterval(IntervalMs);
    connect(&Timer4, &QTimer::timeout, this, [this] { Timer4Timer(); });
}

namespace {
void ReportDispatchError(TDeviceSession &s, int resultType, const QString &what)
{
    const QString line = QStringLiteral("result %1: %2").arg(resultType).arg(what);
    if (s.events.logError)
        s.events.logError(line);
    else
        qWarning("%s", qPrintable(line));
}
} // namespace

void TResultPump::stop()
{
    Timer4.stop();
    m_results.reset();
    m_watchedHandle = nullptr;
}

void TResultPump::WatchResults()
{
    if (m_watchedHandle == m_session.library)
        return;
    m_results.reset();
    m_watchedHandle = m_session.library;
    const int fd = m_session.library ? Stlx_GetResultEvent(m_session.library) : -1;
    if (fd < 0)
        return;
    m_results = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_results.get(), &QSocketNotifier::activated, this, [this] { Timer4Timer(); });
}

int TResultPump::Timer4Timer()
{
    if (m_session.library == nullptr || m_session.closing || m_running)
        return 0;
    m_running = true;
    Timer4.stop();
    WatchResults();
    if (m_results)
        m_results->setEnabled(false);
    int dispatched = 0;
    bool queueEmpty = false;
    {
        CheckinBatch batch(m_session.events.logError);
        QElapsedTimer budget;
        budget.start();
        do {
            int devIndex = 0, resultType = 0;
            char *buffer = m_buffer.data();
            int length = Stlx_Update(m_session.library, &devIndex, &resultType, buffer, static_cast<int>(m_buffer.size()) - 1);
            if (length < 0) {
                // The library keeps a result that does not fit at the head of its queue and says its
                // size: take it with a buffer of that size, or every later result would wait behind it.
                m_largeBuffer.resize(static_cast<std::size_t>(-static_cast<qint64>(length)));
                buffer = m_largeBuffer.data();
                length = Stlx_Update(m_session.library, &devIndex, &resultType, buffer, static_cast<int>(m_largeBuffer.size()));
            }
            if (length <= 0) {
                queueEmpty = true;
                break;
            }
            ++dispatched;
            try {
                DispatchDeviceEvent(m_session, devIndex, ResultPayload(buffer, length), resultType);
            } catch (const std::exception &e) {
                ReportDispatchError(m_session, resultType, QString::fromLocal8Bit(e.what()));
            } catch (...) {
                ReportDispatchError(m_session, resultType, QStringLiteral("unknown error"));
            }
            if (!m_largeBuffer.empty() && buffer == m_largeBuffer.data())
                std::vector<char>().swap(m_largeBuffer);
        } while (budget.elapsed() < budgetMs && m_session.library != nullptr && !m_session.closing);
    }
    m_running = false;
    ShowPendingProgress(m_session);
    // Results still queued when the budget ran out are taken at the next turn of the event loop, so
    // a download is not held back by the timer; events of the window are still handled in between.
    // While a request waits for its answer the queue is looked at every millisecond, so that a
    // conversation of several requests does not wait a whole interval for each answer.
    if (m_session.library != nullptr)
        Timer4.start(!queueEmpty ? 0 : m_session.waitingResultTypes.empty() ? IntervalMs : WaitingIntervalMs);
    if (m_results && m_watchedHandle == m_session.library)
        m_results->setEnabled(true);
    return dispatched;
}
