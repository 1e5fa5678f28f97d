/*
 * Resolves a relative path one part at a time, taking the exact name where it exists and searching
 * the folder without regard to case where it does not.
 */
#include "platform/filelookup.h"

#include <QDir>
#include <QFileInfo>

QString FindPathIgnoringCase(const QString &base, const QString &relative)
{
    QString current = base;
    if (!current.isEmpty() && !current.endsWith('/'))
        current += '/';
    const QStringList parts = relative.split('/', Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        QString next = current + part;
        if (!QFileInfo::exists(next)) {
            const QStringList entries = QDir(current.isEmpty() ? QStringLiteral(".") : current)
                                            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
            // When several names differ only in case, the first in the sorted listing wins.
            auto match = std::find_if(entries.begin(), entries.end(),
                                      [&](const QString &e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
            // One part without a match gives back the path as asked for, without the spellings
            // already found for earlier parts.
            if (match == entries.end())
                return (base.endsWith('/') || base.isEmpty() ? base : base + '/') + relative;
            next = current + *match;
        }
        current = next;
        if (i + 1 < parts.size())
            current += '/';
    }
    return current;
}
