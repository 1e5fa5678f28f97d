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
    Incomplete, // a database that lacks tables or columns the program reads (error names them, ", "
                // between): nothing was replaced
    Foreign,    // a database that holds objects the program does not make (error names them, ", "
                // between): nothing was replaced
    Failed,     // replacing failed: the database is as it was and open again
};

// What the check of a backup of our schema found: what it lacks, and what it holds that the program
// does not make.
struct BackupFindings
{
    QStringList missing;
    QStringList foreign;
};

// SQLite: the file opens as a database, passes SQLite's quick check and holds every table, column and
// view the program reads, apart from what the upgrade step adds (MissingFromSchema), and nothing that
// the program does not make: no trigger, no view but the schema's, each with the schema's definition.
// Tables and indexes of other names are left (they act on nothing). findings (when given) names what
// it lacks or holds besides.
bool CheckSqliteBackup(const QString &file, QString *error, BackupFindings *findings = nullptr);

// SQLite: the chosen file is copied beside the database under a temporary name and checked there; then
// the connection is closed, the database file D becomes D.dat (an earlier D.dat is removed) and the
// copy is renamed to D. No -wal or -shm file of the old database is left beside the new one (a write-ahead
// log still held by another program moves along with D to D.dat).
RestoreResult RestoreSqliteDatabase(TDM &dm, const QString &chosenFile, QString *error);

// Beside the database file D: D.restore, the checked copy that becomes D; D.dat, the old file it replaced.
QString RestoreCopyPath(const QString &database);
QString KeptDatabasePath(const QString &database);

// A restore that ended between its renames (a crash, kill -9, a power cut) leaves the database file
// missing beside D.restore and D.dat. Before the database is opened, the start completes the swap when
// the copy passes the backup check, or else puts the old file back. Beside a database file that is
// there, a copy left by a restore that ended before its swap is removed. Other kinds of database have
// no swap.
struct RestoreRecovery
{
    enum Outcome { Nothing, Completed, OldPutBack, Failed } outcome = Nothing;
    QString database; // the database file
    QString detail;   // Failed: why the file could not be put in place
};
RestoreRecovery RecoverInterruptedRestore(const QString &connectionString);

// PostgreSQL: pg_restore reads the file as an archive of pg_dump, and the tables and views it would
// create pass the same check as a SQLite backup's. Its views' definitions are compared with the
// schema's views as the connected server (dm) writes them; besides tables, views, their keys,
// indexes and sequences, the archive may hold only the extension citext (every trigger, rule, routine,
// foreign key, other extension or schema is foreign).
bool CheckServerBackup(TDM &dm, const QString &file, QString *error, BackupFindings *findings = nullptr);

// PostgreSQL: after the check, the views of the schema are dropped (an older archive may lack one that
// would hold its tables), the connection is closed and pg_restore replaces the database's objects by
// those of the archive in one transaction (a failure anywhere rolls all of it back, and the views are
// made again). pg_restore is
// started with an argument list; the password reaches it only in its own environment.
RestoreResult RestoreServerDatabase(TDM &dm, const QString &backupFile, QString *error);
