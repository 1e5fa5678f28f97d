#pragma once
#include <QString>
#include <QTime>

// Whether the scheduled download time ("HH:mm", its second 00) lies after the previous tick of the
// schedule timer and not after this one. A tick that comes late, or skips the exact second, still
// fires the download once; a tick across midnight counts the times on both sides. Without a previous
// tick only the exact second counts.
bool ScheduledDownloadDue(const QTime &previousTick, const QTime &now, const QString &nextDownloadTime);
