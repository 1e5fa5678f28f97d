#pragma once
// Replacing the database by a backup. The chosen file may hold anything: it is checked before anything
// is replaced, and a restore that fails leaves the database as it was, open again in the data module.
// After a restore the data module's connection stays closed: the program ends and its next start opens
// (and upgrades) the restored database.
#include <QString>
#include <QStringList>

class TDM;

enum class RestoreResult {
    Restored,   // the database was replaced; the connection is closed
    SameFile,   // the chosen file is the database itself: nothing happened
    NotABackup, // the file is no backup of ours: nothing was replaced
    Failed,     // replacing failed: the database is as it was and open again
};

// The tables a backup of ours must hold (lower case).
const QStringList &BackupRequiredTables();

// SQLite: the file opens as a database, passes SQLite's quick check and holds our tables.
bool CheckSqliteBackup(const QString &file, QString *error);

// SQLite: the chosen file is copied beside the database under a temporary name and checked there; then
// the connection is closed, the database file D becomes D.dat (an earlier D.dat is removed) and the
// copy is renamed to D. No -wal or -shm file of the old database is left beside the new one (a write-ahead
// log still held by another program moves along with D to D.dat).
RestoreResult RestoreSqliteDatabase(TDM &dm, const QString &chosenFile, QString *error);

// PostgreSQL: `pg_restore --list` reads the file as an archive of pg_dump that holds our tables.
bool CheckServerBackup(const QString &file, QString *error);

// PostgreSQL: after the check, the connection is closed and pg_restore replaces the database's objects
// by those of the archive in one transaction (a failure anywhere rolls all of it back). pg_restore is
// started with an argument list; the password reaches it only in its own environment.
RestoreResult RestoreServerDatabase(TDM &dm, const QString &backupFile, QString *error);
