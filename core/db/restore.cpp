#include "core/db/restore.h"

#include "core/db/datamodule.h"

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
#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace {

// How long pg_restore waits for a lock that another session holds before it gives up (and rolls back).
const QString ServerLockTimeout = QStringLiteral("-c lock_timeout=10000");

bool Rename(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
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

bool MissingTables(const QSet<QString> &tables, QString *error)
{
    for (const QString &name : BackupRequiredTables()) {
        if (!tables.contains(name)) {
            *error = QStringLiteral("the file holds no table ") + name;
            return true;
        }
    }
    return false;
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

const QStringList &BackupRequiredTables()
{
    static const QStringList tables{QStringLiteral("userinfo"), QStringLiteral("dept"), QStringLiteral("checkinout"),
                                    QStringLiteral("opinfo")};
    return tables;
}

bool CheckSqliteBackup(const QString &file, QString *error)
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
            } else if (!q.exec(QStringLiteral("select lower(name) from sqlite_master where type = 'table'"))) {
                *error = q.lastError().text();
            } else {
                QSet<QString> tables;
                while (q.next())
                    tables.insert(q.value(0).toString());
                ok = !MissingTables(tables, error);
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
    const QString copy = target + QStringLiteral(".restore");
    RemoveDatabaseFiles(copy);
    const QFileDevice::Permissions permissions =
        QFile::exists(target) ? QFile::permissions(target) : QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!CopyThrough(chosenFile, copy, permissions, error) || !CheckSqliteBackup(copy, error)) {
        RemoveDatabaseFiles(copy);
        return RestoreResult::NotABackup;
    }

    // Everything of the old database goes into its file before the connection ends.
    if (dm.connected()) {
        QSqlQuery checkpoint(dm.database());
        checkpoint.exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
        checkpoint.finish();
    }
    dm.closeConnection();

    const QString kept = target + QStringLiteral(".dat");
    RemoveDatabaseFiles(kept);
    const bool hadDatabase = QFile::exists(target);
    bool moved = !hadDatabase || Rename(target, kept);
    // A log another program still holds belongs to the old database.
    const bool movedLog = moved && QFile::exists(target + QStringLiteral("-wal"))
                          && Rename(target + QStringLiteral("-wal"), kept + QStringLiteral("-wal"));
    QFile::remove(target + QStringLiteral("-wal"));
    QFile::remove(target + QStringLiteral("-shm"));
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

bool CheckServerBackup(const QString &file, QString *error)
{
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("no file ") + file;
        return false;
    }
    QByteArray listing;
    if (!RunPgRestore({QStringLiteral("--list"), QFileInfo(file).absoluteFilePath()}, QProcessEnvironment::systemEnvironment(),
                      &listing, error))
        return false;
    // Lines of the table of contents: "215; 1259 16390 TABLE public checkinout owner".
    static const QRegularExpression table(QStringLiteral("^\\d+; \\d+ \\d+ TABLE \\S+ (\\S+) "),
                                          QRegularExpression::MultilineOption);
    QSet<QString> tables;
    for (auto it = table.globalMatch(QString::fromUtf8(listing)); it.hasNext();)
        tables.insert(it.next().captured(1).toLower());
    return !MissingTables(tables, error);
}

RestoreResult RestoreServerDatabase(TDM &dm, const QString &backupFile, QString *error)
{
    if (!CheckServerBackup(backupFile, error))
        return RestoreResult::NotABackup;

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

    dm.closeConnection();
    if (RunPgRestore(arguments, env, nullptr, error))
        return RestoreResult::Restored;
    dm.openConnection(connection);
    return RestoreResult::Failed;
}
