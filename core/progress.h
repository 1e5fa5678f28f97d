#pragma once
#include <QString>
#include <QTime>

// Where a long operation reports itself: the log lines and the gauge of the progress window. The
// operations are plain code; the progress window (or a test) implements this. Whether to go on is
// BusyFlag, which the window's Stop button clears.
class ProgressReport
{
public:
    virtual ~ProgressReport() = default;
    virtual void addLine(const QString &line) = 0;
    virtual void setGauge(int position, int maximum) = 0;
    virtual void stepGauge() = 0;
};

// "[hh:mm:ss]" directly followed by the text, as every progress line begins.
inline QString StampedLine(const QString &text)
{
    return QTime::currentTime().toString(QStringLiteral("[HH:mm:ss]")) + text;
}

// The shared counters of the running import: entries announced and entries stored. Every import of a
// file resets both and logs them.
extern int ImportTotal;
extern int ImportSucceeded;
