#pragma once
#include <QString>

// The two kinds of database: the embedded SQLite file and a PostgreSQL server.
enum class DbKind { None, SQLite, PostgreSQL };

// Which kind a connection string names, by its Provider ("SQLite" or "PostgreSQL", any case).
// Every place that asks "file or server?" asks this. None: no provider we know.
DbKind DatabaseKind(const QString &connectionString);

// The value of one key of a "key=value;key=value" connection string: keys match without regard to
// case, the value is trimmed; empty when the key is missing.
QString ConnectionValue(const QString &connectionString, const QString &key);

// The database file of a SQLite connection string; a relative path lies in the program folder.
QString SqliteFilePath(const QString &connectionString);

// The PostgreSQL database of a connection string ("Initial Catalog"); "Tallyra2012" when empty.
QString ServerCatalog(const QString &connectionString);
