#include "devicecomm/downloadschedule.h"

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
    return target > previous || target <= tick; // the day changed between the ticks
}
