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
    for (const QString &part : connectionString.split(';')) {
        const qsizetype eq = part.indexOf('=');
        if (eq > 0 && part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return part.mid(eq + 1).trimmed();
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
