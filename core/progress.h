#pragma once
#include <QString>
#include <QTime>

// "[hh:mm:ss]" directly followed by the text, as every progress line begins.
inline QString StampedLine(const QString &text)
{
    return QTime::currentTime().toString(QStringLiteral("[HH:mm:ss]")) + text;
}

// The shared counters of the running import: entries announced and entries stored. Every import of a
// file resets both and logs them.
extern int ImportTotal;
extern int ImportSucceeded;
