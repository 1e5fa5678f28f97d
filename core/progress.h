#pragma once
#include <QString>
#include <QTime>

// "[hh:mm:ss]" directly followed by the text, as every progress line begins.
inline QString StampedLine(const QString &text)
{
    return QTime::currentTime().toString(QStringLiteral("[HH:mm:ss]")) + text;
}

// What the import of one file counted: entries announced and entries stored.
struct TImportCounts
{
    int total = 0;
    int succeeded = 0;
};
