#pragma once
#include <QString>
#include <QTime>

#include <array>
#include <functional>

// Whether the scheduled download time ("HH:mm", its second 00) lies after the previous tick of the
// schedule timer and not after this one. A tick that comes late, or skips the exact second, still
// fires the download once; a tick across midnight counts the times on both sides. Without a previous
// tick only the exact second counts.
bool ScheduledDownloadDue(const QTime &previousTick, const QTime &now, const QString &nextDownloadTime);

// The next time of the automatic download among the five configured times ("HH:mm" or empty), for the
// current minute that `now` gives (asked afresh for each test). Empty when none is set or the chosen
// one is no valid time.
QString ChooseNextDownloadTime(const std::array<QString, 5> &times, const std::function<QString()> &now);

// Sets BaseSet.NextDownloadTime from BaseSet's download times; `arm` (the download timer's switch) is
// called with true when a time was chosen, false otherwise.
void ScheduleNextDownload(const std::function<void(bool)> &arm = {}, const std::function<QString()> &now = {});
