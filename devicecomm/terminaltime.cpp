#include "devicecomm/terminaltime.h"

namespace {
const QDateTime &Epoch()
{
    static const QDateTime epoch(QDate(2000, 1, 2), QTime(0, 0), Qt::UTC);
    return epoch;
}
} // namespace

QDateTime TerminalTimeToDateTime(std::uint32_t seconds)
{
    // Computed in UTC so no daylight-saving gap shifts the wall-clock value; handed out as local time.
    const QDateTime utc = Epoch().addSecs(seconds);
    return QDateTime(utc.date(), utc.time());
}

std::uint32_t DateTimeToTerminalTime(const QDateTime &time)
{
    const QDateTime asUtc(time.date(), time.time(), Qt::UTC);
    const qint64 seconds = Epoch().secsTo(asUtc);
    return seconds < 0 ? 0u : static_cast<std::uint32_t>(std::min<qint64>(seconds, UINT32_MAX));
}
