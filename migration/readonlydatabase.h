#pragma once
#include "core/db/dbkind.h"

#include <QSqlDatabase>
#include <QString>

// The main program's database opened for reading only: a SQLite file opened read-only (it is never
// created, and its journal mode is left as the main program set it, so reading goes on while the main
// program writes), or a PostgreSQL session whose every transaction is read-only.
class ReadOnlyDatabase
{
public:
    ReadOnlyDatabase();
    ~ReadOnlyDatabase();
    ReadOnlyDatabase(const ReadOnlyDatabase &) = delete;
    ReadOnlyDatabase &operator=(const ReadOnlyDatabase &) = delete;

    // error: why it could not be opened (never shows the password).
    bool open(const QString &connectionString, QString *error = nullptr);
    void close();
    QSqlDatabase database() const;
    DbKind kind() const { return m_kind; }

private:
    QString m_name;
    DbKind m_kind = DbKind::None;
};
