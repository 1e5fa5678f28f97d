/*
 * Decides when the automatic download runs: one function picks the next configured time and stores
 * it in BaseSet, another tells from two timer ticks whether a given time was passed. The choice
 * compares clock times as text, so they need two-digit hours and minutes to sort by time of day.
 */
#include "devicecomm/downloadschedule.h"

#include "core/settings.h"

bool ScheduledDownloadDue(const QTime &previousTick, const QTime &now, const QString &nextDownloadTime)
{
    const QTime target = QTime::fromString(nextDownloadTime.trimmed() + QStringLiteral(":00"), QStringLiteral("H:mm:ss"));
    if (!target.isValid() || !now.isValid())
        return false;
    const QTime tick(now.hour(), now.minute(), now.second());
    if (!previousTick.isValid())
        return tick == target;
    const QTime previous(previousTick.hour(), previousTick.minute(), previousTick.second());
    if (previous <= tick)
        return previous < target && target <= tick;
    // Previous 23:59:58 and tick 00:00:01 match a target of 00:00:00 through the second test, and
    // one of 23:59:59 through the first.
    return target > previous || target <= tick; // the day changed between the ticks
}

namespace {

bool IsClockText(const QString &text)
{
    const QTime t = QTime::fromString(text, QStringLiteral("H:m"));
    return t.isValid();
}

} // namespace

QString ChooseNextDownloadTime(const std::array<QString, 5> &times, const std::function<QString()> &now)
{
    QString next;
    for (const QString &t : times) {
        if (!t.isEmpty()) {
            next = t;
            break;
        }
    }
    if (next.isEmpty())
        return {};
    // The first configured time only seeds the choice; the others are tested against the minute.
    for (int i = 1; i < 5; ++i) {
        const QString &t = times[i];
        if (t.isEmpty())
            continue;
        // A time later than the current minute replaces a choice that is not. With 08:00, 12:00
        // and 18:00 set, 13:00 gives 18:00, while at 19:00 the 08:00 seed stays, meaning the next
        // day.
        if (t > now()) {
            if (next > now()) {
                if (t < next)
                    next = t;
            } else {
                next = t;
            }
        } else if (t < next && next < now()) {
            next = t;
        }
    }
    return IsClockText(next) ? next : QString();
}

void ScheduleNextDownload(const std::function<void(bool)> &arm, const std::function<QString()> &now)
{
    const auto currentMinute = now ? now : [] { return QTime::currentTime().toString(QStringLiteral("HH:mm")); };
    BaseSet.NextDownloadTime.clear();
    BaseSet.NextDownloadTime = ChooseNextDownloadTime(
        {BaseSet.DownloadTime1, BaseSet.DownloadTime2, BaseSet.DownloadTime3, BaseSet.DownloadTime4, BaseSet.DownloadTime5},
        currentMinute);
    if (arm)
        arm(!BaseSet.NextDownloadTime.isEmpty());
}
