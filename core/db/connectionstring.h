#pragma once
// The connection strings of the program's database, built and read in one place: the database page,
// the setup wizard's database step, the data module and the migration tool all go through here.
//   Provider=SQLite;Data Source=<file>
//   Provider=PostgreSQL;Data Source=<host[:port]>;User ID=<user>;Password=<secret>;Persist Security Info=True;
//       Initial Catalog=<name>            (no password: no Password part and "Persist Security Info=False")
// A value holding ";", "=", a quote or outer blanks is written in double quotes, a double quote inside
// doubled, so it reads back whole.
#include "core/db/dbkind.h"

#include <QString>
#include <QStringList>

// The server entries of the database page's provider list, in list order, in the program's language. Entry 3 encrypts the link
// and accepts only a server whose certificate and host name verify against the system's trusted roots.
inline constexpr int ServerProviderCount = 4;
inline constexpr int EncryptedServerProvider = 3;
QStringList ServerProviderNames();

// What a connection string says, field by field.
struct TConnectionSettings
{
    DbKind kind = DbKind::SQLite;
    QString file;     // SQLite: the database file
    int provider = 0; // PostgreSQL: the entry of the provider list, 0 to 3
    QString server;   // host, host:port or [v6]:port; "." is this computer
    QString user;
    QString password;
    QString catalog; // the database name
    bool operator==(const TConnectionSettings &) const = default;
};

QString BuildConnectionString(const TConnectionSettings &settings);
TConnectionSettings ParseConnectionString(const QString &connectionString);

// One value as a connection string carries it: quoted when it holds ";", "=", a quote or outer blanks.
QString QuoteConnectionValue(const QString &value);

// The host and port a server's "Data Source" names ("." and "(local)": this computer; port -1 when
// none is given).
void ServerHostPort(const QString &dataSource, QString *host, int *port);

// The connect options of a PostgreSQL connection the string names: a time-out, and for the encrypted
// provider entry full verification of the server's certificate and host name.
QString ServerConnectOptions(const QString &connectionString);
