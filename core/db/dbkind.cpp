/*
 * Picks settings out of a connection string and derives the database kind, the file path and the
 * server database from them. The three derived answers all go through ConnectionValue, which scans
 * the string afresh on each call and keeps nothing between calls. A missing key and an empty value
 * both come back as empty text, so each caller falls back to its own default.
 */
#include "core/db/dbkind.h"

#include "platform/appdir.h"

#include <QDir>
#include <QStringList>

DbKind DatabaseKind(const QString &connectionString)
{
    const QString provider = ConnectionValue(connectionString, QStringLiteral("Provider"));
    if (provider.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return DbKind::SQLite;
    if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
        return DbKind::PostgreSQL;
    return DbKind::None;
}

QString ConnectionValue(const QString &connectionString, const QString &key)
{
    // Parts split at ";" outside quotes; a value in double (or single) quotes runs to its closing
    // quote, a doubled quote inside standing for one.
    const QString &s = connectionString;
    qsizetype i = 0;
    while (i < s.size()) {
        const qsizetype eq = s.indexOf('=', i);
        const qsizetype semi = s.indexOf(';', i);
        if (eq < 0)
            break;
        // In "Pooling;Provider=SQLite" the first ";" is at 7 and the first "=" at 16, so the scan
        // restarts at 8; otherwise the name would read "Pooling;Provider".
        if (semi >= 0 && semi < eq) { // a part without "="
            i = semi + 1;
            continue;
        }
        const QString name = s.mid(i, eq - i).trimmed();
        qsizetype j = eq + 1;
        while (j < s.size() && s.at(j) == ' ')
            ++j;
        QString value;
        if (j < s.size() && (s.at(j) == '"' || s.at(j) == '\'')) {
            const QChar quote = s.at(j);
            ++j;
            while (j < s.size()) {
                if (s.at(j) == quote) {
                    if (j + 1 < s.size() && s.at(j + 1) == quote) {
                        value += quote;
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += s.at(j++);
            }
            // Text between the closing quote and the next ";" is dropped.
            const qsizetype end = s.indexOf(';', j);
            i = end < 0 ? s.size() : end + 1;
        } else {
            const qsizetype end = s.indexOf(';', j);
            // An unquoted value ends at ";" alone, so "a=b=c" yields "b=c".
            value = s.mid(j, (end < 0 ? s.size() : end) - j).trimmed();
            i = end < 0 ? s.size() : end + 1;
        }
        // The first part with the key wins, even when its value is empty.
        if (!name.isEmpty() && name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QString SqliteFilePath(const QString &connectionString)
{
    const QString path = ConnectionValue(connectionString, QStringLiteral("Data Source"));
    if (path.isEmpty())
        return {};
    return QDir::isAbsolutePath(path) ? QDir::cleanPath(path) : QDir::cleanPath(AppDir() + path);
}

QString ServerCatalog(const QString &connectionString)
{
    const QString catalog = ConnectionValue(connectionString, QStringLiteral("Initial Catalog"));
    return catalog.isEmpty() ? QStringLiteral("Tallyra2012") : catalog;
}
