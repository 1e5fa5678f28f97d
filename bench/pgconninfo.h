#pragma once
// libpq's connection parameters for a program connection string ("Data Source=host:port" and so on),
// for the benchmarks' references that talk to PostgreSQL through libpq alone.
#include "core/db/dbkind.h"

#include <QByteArray>
#include <QString>

inline QByteArray PgConninfo(const QString &connection)
{
    // Each value quoted, so that a password with spaces or quotes reaches the server as it is.
    const auto quoted = [](QString value) {
        value.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        return QLatin1Char('\'') + value + QLatin1Char('\'');
    };
    const QString source = ConnectionValue(connection, QStringLiteral("Data Source"));
    const QString port = source.section(QLatin1Char(':'), 1, 1);
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
        .arg(quoted(source.section(QLatin1Char(':'), 0, 0)), quoted(port.isEmpty() ? QStringLiteral("5432") : port),
             quoted(ServerCatalog(connection)), quoted(ConnectionValue(connection, QStringLiteral("User ID"))),
             quoted(ConnectionValue(connection, QStringLiteral("Password"))))
        .toUtf8();
}
