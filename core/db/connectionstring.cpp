/*
 * Writes a connection string from its fields and reads it back, and derives from it what the
 * PostgreSQL driver needs. Both directions settle the database kind first, because a SQLite string
 * carries only a file. ServerHostPort works on the Data Source value alone, whereas
 * ServerConnectOptions parses the whole string again to learn whether the encrypted entry was
 * chosen.
 */
#include "core/db/connectionstring.h"
#include "core/language.h"

#include <QFileInfo>

namespace {
const QString ProviderEntryKey = QStringLiteral("Provider Entry");
const QString EncryptKey = QStringLiteral("Encrypt");

// The separator goes before a part, not after it, so the string neither starts nor ends with ";".
// Only the value is quoted; keys are written as they are.
void Append(QString &text, const QString &key, const QString &value)
{
    if (!text.isEmpty())
        text += ';';
    text += key + '=' + QuoteConnectionValue(value);
}

// The trusted roots of the system, the same bundle every HTTPS request of the program verifies against.
QString SystemRootCertificates()
{
    // The first bundle that exists wins. With none present a path is still returned, and libpq
    // then refuses a verify-full connection instead of going on without verification.
    for (const char *path : {"/etc/ssl/certs/ca-certificates.crt", "/etc/pki/tls/certs/ca-bundle.crt", "/etc/ssl/cert.pem"})
        if (QFileInfo(QString::fromLatin1(path)).isFile())
            return QString::fromLatin1(path);
    return QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
}
} // namespace

QStringList ServerProviderNames()
{
    const QString section = QStringLiteral("Resource");
    return {
        QStringLiteral("PostgreSQL"),
        TranslateText(section, QStringLiteral("ProviderClient10"), QString::fromUtf8("PostgreSQL（客户端 10）")),
        TranslateText(section, QStringLiteral("ProviderClient11"), QString::fromUtf8("PostgreSQL（客户端 11）")),
        TranslateText(section, QStringLiteral("ProviderEncrypted"), QString::fromUtf8("PostgreSQL，加密（验证证书和主机名）"))};
}

QString QuoteConnectionValue(const QString &value)
{
    const bool plain =
        !value.contains(';') && !value.contains('=') && !value.contains('"') && !value.contains('\'') && value.trimmed() == value;
    if (plain)
        return value;
    // The value a"b;c becomes "a""b;c". A single quote forces the outer quotes but is not doubled
    // itself.
    QString doubled = value;
    doubled.replace(QLatin1String("\""), QLatin1String("\"\""));
    return '"' + doubled + '"';
}

QString BuildConnectionString(const TConnectionSettings &settings)
{
    QString text;
    if (settings.kind == DbKind::SQLite) {
        Append(text, QStringLiteral("Provider"), QStringLiteral("SQLite"));
        Append(text, QStringLiteral("Data Source"), settings.file);
        return text;
    }
    Append(text, QStringLiteral("Provider"), QStringLiteral("PostgreSQL"));
    // Entry 0 is left out, and ParseConnectionString falls back to 0 when it finds no usable
    // number.
    if (settings.provider > 0 && settings.provider < ServerProviderCount)
        Append(text, ProviderEntryKey, QString::number(settings.provider));
    Append(text, QStringLiteral("Data Source"), settings.server);
    Append(text, QStringLiteral("User ID"), settings.user);
    if (!settings.password.isEmpty()) {
        Append(text, QStringLiteral("Password"), settings.password);
        Append(text, QStringLiteral("Persist Security Info"), QStringLiteral("True"));
    } else {
        Append(text, QStringLiteral("Persist Security Info"), QStringLiteral("False"));
    }
    Append(text, QStringLiteral("Initial Catalog"), settings.catalog);
    // The encrypted entry is written twice, as entry 3 and as Encrypt=True; either one is enough
    // for ParseConnectionString to restore it.
    if (settings.provider == EncryptedServerProvider)
        Append(text, EncryptKey, QStringLiteral("True"));
    return text;
}

TConnectionSettings ParseConnectionString(const QString &connectionString)
{
    TConnectionSettings settings;
    settings.kind = DatabaseKind(connectionString);
    if (settings.kind == DbKind::SQLite) {
        settings.file = ConnectionValue(connectionString, QStringLiteral("Data Source"));
        return settings;
    }
    bool ok = false;
    const int entry = ConnectionValue(connectionString, ProviderEntryKey).toInt(&ok);
    // Text that is no number, or a number outside 0 to 3, falls back to the plain entry 0.
    settings.provider = ok && entry >= 0 && entry < ServerProviderCount ? entry : 0;
    // Encrypt=True overrides whatever entry was read above, so a string with that key alone still
    // gets the verified link.
    if (ConnectionValue(connectionString, EncryptKey).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        settings.provider = EncryptedServerProvider;
    settings.server = ConnectionValue(connectionString, QStringLiteral("Data Source"));
    settings.user = ConnectionValue(connectionString, QStringLiteral("User ID"));
    settings.password = ConnectionValue(connectionString, QStringLiteral("Password"));
    settings.catalog = ConnectionValue(connectionString, QStringLiteral("Initial Catalog"));
    return settings;
}

// Splits "db:5433" into db and 5433, and "[::1]:5433" into ::1 and 5433. A bare "::1" has more
// than one colon, so it is taken whole as the host. A port that is no number becomes 0.
void ServerHostPort(const QString &dataSource, QString *host, int *port)
{
    *port = -1;
    *host = dataSource;
    if (dataSource.startsWith('[')) {
        const qsizetype close = dataSource.indexOf(']');
        if (close > 0) {
            *host = dataSource.mid(1, close - 1);
            if (dataSource.mid(close + 1).startsWith(':'))
                *port = dataSource.mid(close + 2).toInt();
        }
    } else if (dataSource.count(':') == 1) {
        const qsizetype colon = dataSource.indexOf(':');
        *host = dataSource.left(colon);
        *port = dataSource.mid(colon + 1).toInt();
    }
    if (*host == QLatin1String(".") || host->compare(QLatin1String("(local)"), Qt::CaseInsensitive) == 0)
        *host = QStringLiteral("localhost");
}

QString ServerConnectOptions(const QString &connectionString)
{
    // The time-out is in seconds. The Qt driver takes its options separated by ";", hence the
    // leading one below.
    QString options = QStringLiteral("connect_timeout=10");
    if (ParseConnectionString(connectionString).provider == EncryptedServerProvider)
        options += QStringLiteral(";sslmode=verify-full;sslrootcert=") + SystemRootCertificates();
    return options;
}
