#include "core/db/restore.h"

#include "core/db/connectionstring.h"
#include "core/db/datamodule.h"
#include "core/db/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// How long pg_restore waits for a lock that another session holds before it gives up (and rolls back).
const QString ServerLockTimeout = QStringLiteral("-c lock_timeout=10000");

// A test ends the process at a named step of the swap (STLX_KILL_AT=<step>), as a power cut or kill -9
// would, to prove that the next start finds a usable database.
void KillPoint(const char *step)
{
    const QByteArray chosen = qgetenv("STLX_KILL_AT");
    if (!chosen.isEmpty() && chosen == step)
        ::raise(SIGKILL);
}

bool Rename(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A log another program still holds belongs to the old database: it goes along with the old file, and
// nothing of it stays beside the new one.
bool MoveOldLog(const QString &target, const QString &kept)
{
    const bool moved =
        QFile::exists(target + QStringLiteral("-wal")) && Rename(target + QStringLiteral("-wal"), kept + QStringLiteral("-wal"));
    QFile::remove(target + QStringLiteral("-wal"));
    QFile::remove(target + QStringLiteral("-shm"));
    return moved;
}

// A database file with its write-ahead log and shared-memory index.
void RemoveDatabaseFiles(const QString &path)
{
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

bool SameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// A backup must hold everything the program reads, apart from what the upgrade step adds at the next
// start: a file with the right table names but other columns would otherwise replace the database.
bool LacksSchema(const DatabaseCatalogue &catalogue, QString *error, QStringList *missing)
{
    const QStringList lacking = MissingFromSchema(catalogue);
    if (lacking.isEmpty())
        return false;
    // A database with none of our tables is no backup of ours at all.
    if (std::none_of(SchemaTables().cbegin(), SchemaTables().cend(),
                     [&](const TableDef &t) { return catalogue.tables.contains(t.name.toLower()); })) {
        *error = QStringLiteral("the file holds none of our tables");
        return true;
    }
    *error = QStringLiteral("the file lacks ") + lacking.join(QStringLiteral(", "));
    if (missing)
        *missing = lacking;
    return true;
}

// Copies a file and writes it through to the disk; the copy gets the given permissions.
bool CopyThrough(const QString &from, const QString &to, QFileDevice::Permissions permissions, QString *error)
{
    QFile::remove(to);
    QFile source(from);
    if (!source.copy(to)) {
        *error = QStringLiteral("cannot copy ") + from + QStringLiteral(": ") + source.errorString();
        return false;
    }
    QFile copy(to);
    if (!copy.setPermissions(permissions) || !copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0) {
        *error = QStringLiteral("cannot write ") + to;
        return false;
    }
    return true;
}

// A file that failed the check: one of another schema names what it lacks.
RestoreResult Refusal(const QStringList &missing, QString *error)
{
    if (missing.isEmpty())
        return RestoreResult::NotABackup;
    *error = missing.join(QStringLiteral(", "));
    return RestoreResult::Incomplete;
}

// The tables of the public schema with their columns, and its views, from the statements pg_dump writes:
//   CREATE TABLE public.checkinout (
//       userid character varying(20) NOT NULL,
//       CONSTRAINT ...
//   );
//   CREATE VIEW public.v_record AS
// The program reads only the public schema; names may be quoted.
DatabaseCatalogue ServerArchiveCatalogue(const QString &definitions)
{
    static const QRegularExpression createTable(QStringLiteral("^CREATE TABLE public\\.(\\S+) \\($"));
    static const QRegularExpression createView(QStringLiteral("^CREATE VIEW public\\.(\\S+) AS"));
    static const QRegularExpression column(QStringLiteral("^\\s+(\"[^\"]+\"|\\S+) "));
    const auto name = [](QString text) { return text.remove(QLatin1Char('"')).toLower(); };
    DatabaseCatalogue catalogue;
    QSet<QString> *columns = nullptr;
    for (const QString &line : definitions.split(QLatin1Char('\n'))) {
        if (columns) {
            const QRegularExpressionMatch m = column.match(line);
            if (!m.hasMatch())
                columns = nullptr;
            else if (m.captured(1) != QLatin1String("CONSTRAINT"))
                columns->insert(name(m.captured(1)));
        } else if (const QRegularExpressionMatch m = createTable.match(line); m.hasMatch()) {
            columns = &catalogue.tables[name(m.captured(1))];
        } else if (const QRegularExpressionMatch v = createView.match(line); v.hasMatch()) {
            catalogue.views.insert(name(v.captured(1)));
        }
    }
    return catalogue;
}

// Drops the views of the schema, or makes them again as the schema describes them.
void SetServerViews(TDM &dm, bool make)
{
    if (!dm.connected())
        return;
    QSqlQuery q(dm.database());
    for (const ViewDef &view : SchemaViews())
        q.exec(make ? CreateViewSql(view, DbKind::PostgreSQL) : QStringLiteral("drop view if exists ") + view.name);
}

QString Pgrestore()
{
    return QStandardPaths::findExecutable(QStringLiteral("pg_restore"));
}

// "dbname='name'" with the quoting rules of libpq, so that no character of the name can become another
// connection setting.
QString ConnInfoDatabase(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("'"), QLatin1String("\\'"));
    return QStringLiteral("dbname='") + quoted + QLatin1Char('\'');
}

// Runs pg_restore with an argument list and waits for its end; false with its message when it failed.
bool RunPgRestore(const QStringList &arguments, const QProcessEnvironment &environment, QByteArray *output, QString *error)
{
    const QString program = Pgrestore();
    if (program.isEmpty()) {
        *error = QStringLiteral("pg_restore not found");
        return false;
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(-1);
    if (output)
        *output = process.readAllStandardOutput();
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        if (error->isEmpty())
            *error = process.errorString();
        return false;
    }
    return true;
}

} // namespace

QString RestoreCopyPath(const QString &database)
{
    return database + QStringLiteral(".restore");
}

QString KeptDatabasePath(const QString &database)
{
    return database + QStringLiteral(".dat");
}

RestoreRecovery RecoverInterruptedRestore(const QString &connectionString)
{
    RestoreRecovery recovery;
    if (DatabaseKind(connectionString) != DbKind::SQLite)
        return recovery;
    const QString target = QFileInfo(SqliteFilePath(connectionString)).absoluteFilePath();
    const QString copy = RestoreCopyPath(target), kept = KeptDatabasePath(target);
    recovery.database = target;
    if (QFile::exists(target)) {
        // A restore that ended before its swap: the database was never touched, its copy is of no use.
        RemoveDatabaseFiles(copy);
        return recovery;
    }
    if (!QFile::exists(copy) && !QFile::exists(kept))
        return recovery;

    // The copy was checked before the old file was moved away; it is checked again, since the swap may
    // have ended at any point.
    QString why;
    if (QFile::exists(copy) && CheckSqliteBackup(copy, &why)) {
        // The old file's log is still beside it when the swap ended right after the old file moved.
        if (QFile::exists(kept))
            MoveOldLog(target, kept);
        else
            RemoveDatabaseFiles(target);
        if (Rename(copy, target)) {
            RemoveDatabaseFiles(copy);
            recovery.outcome = RestoreRecovery::Completed;
            return recovery;
        }
        why = QString::fromLocal8Bit(std::strerror(errno));
    } else if (QFile::exists(kept)) {
        RemoveDatabaseFiles(copy);
        RemoveDatabaseFiles(target);
        if (Rename(kept, target)) {
            if (QFile::exists(kept + QStringLiteral("-wal")))
                Rename(kept + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
            recovery.outcome = RestoreRecovery::OldPutBack;
            return recovery;
        }
        why = QString::fromLocal8Bit(std::strerror(errno));
    } else {
        // An unusable copy and no old file: there was no database before this restore either.
        RemoveDatabaseFiles(copy);
        return recovery;
    }
    recovery.outcome = RestoreRecovery::Failed;
    recovery.detail = why;
    return recovery;
}

bool CheckSqliteBackup(const QString &file, QString *error, QStringList *missing)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("stlx_restore_check_%1").arg(++counter);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!QFileInfo(file).isFile()) {
            *error = QStringLiteral("no file ") + file;
        } else if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("pragma quick_check")) || !q.next()) {
                *error = q.lastError().text();
            } else if (q.value(0).toString() != QLatin1String("ok")) {
                *error = QStringLiteral("the database is damaged: ") + q.value(0).toString();
            } else if (!q.exec(QStringLiteral("select lower(m.type), lower(m.name), lower(c.name) from sqlite_master m "
                                              "left join pragma_table_info(m.name) c where m.type in ('table', 'view')"))) {
                *error = q.lastError().text();
            } else {
                DatabaseCatalogue catalogue;
                while (q.next()) {
                    if (q.value(0).toString() == QLatin1String("view"))
                        catalogue.views.insert(q.value(1).toString());
                    else
                        catalogue.tables[q.value(1).toString()].insert(q.value(2).toString());
                }
                ok = !LacksSchema(catalogue, error, missing);
            }
            q.finish();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

RestoreResult RestoreSqliteDatabase(TDM &dm, const QString &chosenFile, QString *error)
{
    const QString connection = dm.connectionString();
    const QString target = QFileInfo(SqliteFilePath(connection)).absoluteFilePath();
    if (SameFile(chosenFile, target))
        return RestoreResult::SameFile;

    // The copy that will become the database, checked where it lies.
    const QString copy = RestoreCopyPath(target);
    RemoveDatabaseFiles(copy);
    const QFileDevice::Permissions permissions =
        QFile::exists(target) ? QFile::permissions(target) : QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QStringList missing;
    if (!CopyThrough(chosenFile, copy, permissions, error) || !CheckSqliteBackup(copy, error, &missing)) {
        RemoveDatabaseFiles(copy);
        return Refusal(missing, error);
    }

    KillPoint("restore-checked");
    // Everything of the old database goes into its file before the connection ends.
    if (dm.connected()) {
        QSqlQuery checkpoint(dm.database());
        checkpoint.exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        checkpoint.finish();
    }
    dm.closeConnection();

    // A start that finds the database file missing beside these pieces completes the swap
    // (RecoverInterruptedRestore).
    const QString kept = KeptDatabasePath(target);
    RemoveDatabaseFiles(kept);
    const bool hadDatabase = QFile::exists(target);
    bool moved = !hadDatabase || Rename(target, kept);
    KillPoint("restore-old-moved");
    const bool movedLog = moved && MoveOldLog(target, kept);
    KillPoint("restore-copy-ready");
    if (moved && Rename(copy, target)) {
        QFile::remove(copy + QStringLiteral("-wal"));
        QFile::remove(copy + QStringLiteral("-shm"));
        return RestoreResult::Restored;
    }

    *error = QStringLiteral("cannot put the restored file in place of ") + target;
    RemoveDatabaseFiles(copy);
    if (moved && hadDatabase) {
        Rename(kept, target);
        if (movedLog)
            Rename(kept + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
    }
    dm.openConnection(connection);
    return RestoreResult::Failed;
}

bool CheckServerBackup(const QString &file, QString *error, QStringList *missing)
{
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("no file ") + file;
        return false;
    }
    // The archive's tables and views as the statements that would create them; pg_restore writes them
    // without a server.
    QByteArray definitions;
    if (!RunPgRestore({QStringLiteral("--schema-only"), QStringLiteral("--file=-"), QFileInfo(file).absoluteFilePath()},
                      QProcessEnvironment::systemEnvironment(), &definitions, error))
        return false;
    return !LacksSchema(ServerArchiveCatalogue(QString::fromUtf8(definitions)), error, missing);
}

RestoreResult RestoreServerDatabase(TDM &dm, const QString &backupFile, QString *error)
{
    QStringList missing;
    if (!CheckServerBackup(backupFile, error, &missing))
        return Refusal(missing, error);

    const QString connection = dm.connectionString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"PGSERVICE", "PGSERVICEFILE", "PGPASSFILE", "PGDATABASE", "PGOPTIONS"})
        env.remove(QString::fromLatin1(name));
    QString database;
    {
        const QSqlDatabase db = dm.database();
        env.insert(QStringLiteral("PGHOST"), db.hostName());
        if (db.port() > 0)
            env.insert(QStringLiteral("PGPORT"), QString::number(db.port()));
        env.insert(QStringLiteral("PGUSER"), db.userName());
        env.insert(QStringLiteral("PGPASSWORD"), db.password());
        database = db.databaseName();
    }
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    env.insert(QStringLiteral("PGOPTIONS"), ServerLockTimeout);
    const QStringList arguments{QStringLiteral("--dbname=") + ConnInfoDatabase(database),
                                QStringLiteral("--clean"),
                                QStringLiteral("--if-exists"),
                                QStringLiteral("--single-transaction"),
                                QStringLiteral("--no-owner"),
                                QStringLiteral("--no-password"),
                                QFileInfo(backupFile).absoluteFilePath()};

    // pg_restore drops only the objects the archive holds: a view of ours that an older archive lacks
    // would keep its tables from being dropped. The views go first and come back if the restore fails
    // (an archive brings its own; the upgrade step makes those an older one lacks).
    SetServerViews(dm, false);
    dm.closeConnection();
    if (RunPgRestore(arguments, env, nullptr, error))
        return RestoreResult::Restored;
    dm.openConnection(connection);
    SetServerViews(dm, true);
    return RestoreResult::Failed;
}
