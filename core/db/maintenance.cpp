/*
 * Writes the open database to a dated file under BackUp in the application's folder, records
 * failures in err.log and clears folders of their files. A backup picks its target from today's
 * date and the kind of database, writes to the target's name plus ".tmp" and renames that over the
 * target, so a failed run leaves an earlier file of the same day intact. SQLite is copied through
 * DM->Qry, PostgreSQL by pg_dump, and only when its server proves to be this machine. DM->Qry is
 * shared: a run closes it and replaces its SQL, so callers must not rely on a result still open
 * there.
 */
#include "core/db/maintenance.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/settings.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "platform/privatefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryFile>
#include <cstdio>

Q_LOGGING_CATEGORY(lcBackup, "stlx.backup")

namespace {

QString Resource(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Resource"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString Stamped(const QString &text)
{
    return QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']') + text;
}

// One name per day and kind, so a second backup on the same day replaces the first. The path is
// appended straight to AppDir(), which therefore has to end in a separator.
QString BackupTarget(DbKind kind)
{
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    return AppDir()
           + (kind == DbKind::SQLite ? QStringLiteral("BackUp/") + day + QStringLiteral(".db")
                                     : QStringLiteral("BackUp/Sql_") + day + QStringLiteral(".dat"));
}

// Relative paths are resolved against the working directory, then compared as text; links are not
// followed.
bool SamePath(const QString &a, const QString &b)
{
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

// Puts a finished temporary copy in place of the target in one step (the old file stays until then).
bool ReplaceWith(const QString &temporary, const QString &target)
{
    // A rename cannot cross file systems; it works here because the temporary file lies in the
    // target's own folder.
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) == 0;
}

// SQLite: a consistent copy of the open database, written by the engine itself.
bool CopySqliteDatabase(const QString &target, QString *error)
{
    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString temporary = target + QStringLiteral(".tmp");
    // Clears what an interrupted run may have left, so that the private file is created afresh.
    QFile::remove(temporary);
    // The copy goes into an empty file made private first, so it is never readable by others.
    if (!CreatePrivateFile(temporary, true, error))
        return false;
    TQuery &q = DM->Qry;
    q.close();
    // VACUUM INTO accepts an existing file only while it is empty, and it fails inside a
    // transaction, so the caller must not have one open.
    q.setSql(QStringLiteral("vacuum into :file"));
    q.setParam(QStringLiteral("file"), temporary);
    // The rename runs only after a successful copy. An empty lastError is thus read as the rename
    // having failed.
    if (!q.execSql() || !ReplaceWith(temporary, target)) {
        *error = q.lastError().isEmpty() ? QStringLiteral("cannot rename ") + temporary : q.lastError();
        QFile::remove(temporary);
        return false;
    }
    return true;
}

// PostgreSQL: pg_dump in its custom format, started with an argument list. The connection goes through
// the environment and the password through a private password file, so neither shows in a process list.
bool DumpServerDatabase(const QString &target, QString *error)
{
    const QString cs = DM->connectionString();
    QString program = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (program.isEmpty()) {
        *error = QStringLiteral("pg_dump not found");
        return false;
    }
    // Lives until the function returns, so the file exists for pg_dump's whole run and is deleted
    // on every way out. QTemporaryFile makes it readable by its owner only, which libpq demands of
    // a password file.
    QTemporaryFile passFile(QDir::tempPath() + QStringLiteral("/stlx-pgpass-XXXXXX"));
    if (!passFile.open()) {
        *error = QStringLiteral("cannot create a password file");
        return false;
    }
    QString password = ConnectionValue(cs, QStringLiteral("Password"));
    // Backslashes go first: a:b\c becomes a\:b\\c. In the other order the backslash put before a
    // colon would itself be doubled.
    password.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String(":"), QLatin1String("\\:"));
    // The four stars match any host, port, database and user, leaving the password as the fifth
    // field.
    passFile.write(("*:*:*:*:" + password + "\n").toUtf8());
    // pg_dump opens the file by name while it is still open here, so the text must have left Qt's
    // buffer.
    passFile.flush();

    const QSqlDatabase db = DM->database();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGHOST"), db.hostName());
    if (db.port() > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(db.port()));
    env.insert(QStringLiteral("PGDATABASE"), db.databaseName());
    env.insert(QStringLiteral("PGUSER"), db.userName());
    env.insert(QStringLiteral("PGPASSFILE"), passFile.fileName());
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    // PGPASSWORD would win over the password file, and a service entry over the host and database
    // set above, so inherited values of both are dropped.
    env.remove(QStringLiteral("PGPASSWORD"));
    env.remove(QStringLiteral("PGSERVICE"));

    QDir().mkpath(QFileInfo(target).absolutePath());
    const QString temporary = target + QStringLiteral(".tmp");
    QFile::remove(temporary);
    if (!CreatePrivateFile(temporary, true, error))
        return false;
    QProcess dump;
    dump.setProcessEnvironment(env);
    // With --no-password a refused login fails at once instead of waiting for input nobody can
    // give.
    dump.start(program,
               {QStringLiteral("--format=custom"), QStringLiteral("--no-password"), QStringLiteral("--file=") + temporary});
    // No time limit, since a large dump may take long; the calling thread is blocked meanwhile.
    const bool finished = dump.waitForFinished(-1);
    if (!finished || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        *error = QString::fromLocal8Bit(dump.readAllStandardError()).trimmed();
        // Standard error is empty when the program could not even start; QProcess then has the
        // reason.
        if (error->isEmpty())
            *error = dump.errorString();
        QFile::remove(temporary);
        return false;
    }
    if (!ReplaceWith(temporary, target)) {
        *error = QStringLiteral("cannot rename ") + temporary;
        QFile::remove(temporary);
        return false;
    }
    return true;
}

} // namespace

// Keeps one section per source holding its latest error only. Line breaks become spaces because an
// INI value takes a single line.
void WriteErrorLog(const QString &source, const QString &message)
{
    IniFile log(AppDir() + QStringLiteral("err.log"), IniFile::SecretMode);
    QString oneLine = message;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    log.writeString(source, QStringLiteral("err"), oneLine);
    // Must precede the write of errtime: it saves the previous error's time, which the next
    // statement overwrites.
    log.writeString(source, QStringLiteral("lsttime"), log.readString(source, QStringLiteral("errtime")));
    log.writeString(source, QStringLiteral("errtime"),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

// True only for a connected PostgreSQL server on this machine; a failed query counts as not local.
// A null progress merely drops the log line.
bool IsLocalSqlServer(BackupProgress *progress)
{
    if (!DM || !DM->connected() || DM->kind() != DbKind::PostgreSQL)
        return false;
    TQuery &q = DM->Qry;
    q.close();
    q.setSql(QStringLiteral("select inet_server_addr() as machinename"));
    if (!q.open())
        return false;
    const QString server = q.fieldByName(QStringLiteral("machinename")).asString();
    q.close();
    if (server.isEmpty())
        return true; // a local socket
    // Cuts off a network suffix, so "x/32" is compared as "x".
    const QHostAddress address(server.section('/', 0, 0));
    if (address.isLoopback())
        return true;
    for (const QHostAddress &own : QNetworkInterface::allAddresses())
        if (own.isEqual(address))
            return true;
    if (progress)
        progress->logLine(QSysInfo::machineHostName() + QStringLiteral(" -- ") + server);
    return false;
}

// True only when a new backup file is in place. A null progress is replaced by a local default
// object, so the steps below need no checks.
bool BackupDatabase(bool atExit, BackupProgress *progress)
{
    if (!DM || !DM->connected())
        return false;
    BackupProgress none;
    BackupProgress &p = progress ? *progress : none;
    // Whichever way the run ends, it ends here: BusyFlag cleared and the window finished, so neither
    // the window nor the flag outlives the run.
    BusyFlag = true;
    p.start();
    p.gauge(0, 10);
    // Each return after start() has to go through this.
    const auto end = [&](const QString &statusText, bool written) {
        BusyFlag = false;
        p.finish(statusText, atExit);
        return written;
    };

    bool written = false;
    const QString target = BackupTarget(DM->kind());
    if (DM->kind() == DbKind::SQLite) {
        if (SamePath(target, SqliteFilePath(DM->connectionString()))) {
            // The database is today's backup itself: there is nothing to copy it to.
            p.logLine(Stamped(Resource("BackupDBProcess3", "备份数据库失败！") + QLatin1Char(' ')
                              + Resource("BackupIsDatabase", "数据库文件就是今天的备份文件。")));
            return end(QString(), false);
        }
        p.gauge(1, 10);
        QString error;
        written = CopySqliteDatabase(target, &error);
        if (!written)
            WriteErrorLog(QStringLiteral("BackupDataBase"), error);
    } else {
        if (!IsLocalSqlServer(&p)) {
            p.information(TranslateText(QStringLiteral("Message"), QStringLiteral("Msg233"),
                                        QStringLiteral("此功能要求软件安装在sql服务器")));
            return end(QString(), false);
        }
        p.gauge(1, 10);
        QString error;
        written = DumpServerDatabase(target, &error);
        if (!written)
            WriteErrorLog(QStringLiteral("BackupDataBase"), error);
    }
    QString text;
    if (written) {
        text = Resource("BackupDBProcess2", "数据库已成功备份到：") + target;
        p.gauge(10, 10);
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The time is stored in both the settings file and BaseSet so the running program agrees
        // with the file; a failed run leaves both alone.
        AttIni().writeString(QStringLiteral("System"), QStringLiteral("DataBackDate"), now);
        BaseSet.lastBackupDB = now;
    } else {
        text = Resource("BackupDBProcess3", "备份数据库失败！");
        qCWarning(lcBackup) << "the database backup failed; err.log holds the reason";
        // At the exit the window closes by itself: the failure gets a box of its own.
        if (atExit)
            p.information(text);
    }
    p.logLine(Stamped(text));
    return end(Resource("CommProcess2", "操作完成"), written);
}

// Backs up SQLite without progress, BusyFlag, log entry or a new backup time. For another kind of
// database it returns true without writing anything, so true does not prove that a file exists.
bool QuietBackupDatabase()
{
    if (!DM || !DM->connected())
        return false;
    if (DM->kind() != DbKind::SQLite)
        return true;
    const QString target = BackupTarget(DbKind::SQLite);
    if (SamePath(target, SqliteFilePath(DM->connectionString())))
        return false;
    QString error;
    return CopySqliteDatabase(target, &error);
}

// Deletes files at every depth but leaves the folders standing, and returns true whatever could be
// removed.
bool DeleteFolderTree(const QString &folder)
{
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is removed as a link, not entered, so files outside the tree stay
        // untouched.
        if (entry.isDir() && !entry.isSymLink())
            DeleteFolderTree(entry.absoluteFilePath());
        else
            QFile::remove(entry.absoluteFilePath()); // one that cannot be deleted is passed over
    }
    return true;
}
