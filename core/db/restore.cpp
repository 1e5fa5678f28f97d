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

// The definition of a view as SQLite keeps it (the statement as it was written): what follows
// "create view <name> as", white space simplified.
QString SqliteViewDefinition(const QString &statement)
{
    static const QRegularExpression head(QStringLiteral("^\\s*create\\s+view\\s+(\"[^\"]+\"|\\S+)\\s+as\\s"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(statement);
    return (m.hasMatch() ? statement.mid(m.capturedEnd()) : statement).simplified();
}

// The definition of a view as PostgreSQL gives it (pg_get_viewdef, as pg_dump writes it), white space
// simplified and without its closing semicolon.
QString ServerViewDefinition(QString definition)
{
    definition = definition.simplified();
    while (definition.endsWith(QLatin1Char(';')))
        definition.chop(1);
    return definition.trimmed();
}

// The schema's views as a SQLite database keeps them, by lower-case name.
QHash<QString, QString> SqliteSchemaViews()
{
    QHash<QString, QString> views;
    for (const ViewDef &view : SchemaViews())
        views.insert(view.name.toLower(), SqliteViewDefinition(CreateViewSql(view, DbKind::SQLite)));
    return views;
}

// The schema's views as the connected server writes their definitions: each is made as a temporary
// view over the database's tables, read back the way pg_dump reads it, and dropped with the
// transaction. A view the server cannot make is left out (and a backup's view of its name then counts
// as foreign).
QHash<QString, QString> ServerSchemaViews(TDM &dm)
{
    QHash<QString, QString> views;
    if (!dm.connected())
        return views;
    QSqlDatabase db = dm.database();
    if (!db.transaction())
        return views;
    {
        QSqlQuery q(db);
        const auto temporaryName = [](const ViewDef &view) { return QStringLiteral("stlx_check_") + view.name.toLower(); };
        bool made = true;
        for (const ViewDef &view : SchemaViews())
            made = made && q.exec(QStringLiteral("create temporary view %1 as %2").arg(temporaryName(view), view.select));
        // pg_dump writes the definitions with every name qualified by its schema.
        if (made && q.exec(QStringLiteral("set local search_path = ''"))) {
            for (const ViewDef &view : SchemaViews())
                if (q.exec(QStringLiteral("select pg_catalog.pg_get_viewdef('pg_temp.%1'::pg_catalog.regclass)")
                               .arg(temporaryName(view)))
                    && q.next())
                    views.insert(view.name.toLower(), ServerViewDefinition(q.value(0).toString()));
        }
        q.finish();
    }
    db.rollback();
    return views;
}

// A backup must hold everything the program reads, apart from what the upgrade step adds at the next
// start: a file with the right table names but other columns would otherwise replace the database.
// Nor may it hold what the program does not make: a trigger, a rule or a view of its own survives the
// next start and acts on the program's own writes or shows it other rows. schemaViews: the schema's
// views as this kind of database writes them.
bool RefusedSchema(const DatabaseCatalogue &catalogue, const QHash<QString, QString> &schemaViews, QString *error,
                   BackupFindings *findings)
{
    BackupFindings found;
    found.missing = MissingFromSchema(catalogue);
    // A database with none of our tables is no backup of ours at all.
    if (!found.missing.isEmpty() && std::none_of(SchemaTables().cbegin(), SchemaTables().cend(), [&](const TableDef &t) {
            return catalogue.tables.contains(t.name.toLower());
        })) {
        *error = QStringLiteral("the file holds none of our tables");
        return true;
    }
    found.foreign = catalogue.otherObjects;
    QStringList views = catalogue.viewDefinitions.keys();
    views.sort();
    for (const QString &view : views) {
        const auto ours = schemaViews.constFind(view);
        if (ours == schemaViews.cend() || *ours != catalogue.viewDefinitions.value(view))
            found.foreign << QStringLiteral("VIEW ") + view;
    }
    if (found.missing.isEmpty() && found.foreign.isEmpty())
        return false;
    QStringList why;
    if (!found.missing.isEmpty())
        why << QStringLiteral("the file lacks ") + found.missing.join(QStringLiteral(", "));
    if (!found.foreign.isEmpty())
        why << QStringLiteral("the file holds what the program does not make: ") + found.foreign.join(QStringLiteral(", "));
    *error = why.join(QStringLiteral("; "));
    if (findings)
        *findings = found;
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

// A file that failed the check: one of our schema names what it lacks, or else what it holds besides.
RestoreResult Refusal(const BackupFindings &findings, QString *error)
{
    if (!findings.missing.isEmpty()) {
        *error = findings.missing.join(QStringLiteral(", "));
        return RestoreResult::Incomplete;
    }
    if (!findings.foreign.isEmpty()) {
        *error = findings.foreign.join(QStringLiteral(", "));
        return RestoreResult::Foreign;
    }
    return RestoreResult::NotABackup;
}

// The tables of the public schema with their columns, its views with their definitions, and every
// other object, from the statements pg_dump writes, each headed by a comment that names it:
//   -- Name: checkinout; Type: TABLE; Schema: public; Owner: stlx
//   CREATE TABLE public.checkinout (
//       userid character varying(20) NOT NULL,
//       CONSTRAINT ...
//   );
//   CREATE VIEW public.v_record AS
//    SELECT c.logid, ...;
// The program reads only the public schema; names may be quoted. Besides tables, views, their keys,
// indexes and sequences, only the extension citext and the public schema are of the program's making.
DatabaseCatalogue ServerArchiveCatalogue(const QString &definitions)
{
    static const QRegularExpression entry(QStringLiteral("^-- Name: (.*); Type: (.*); Schema: (.*); Owner:"));
    static const QRegularExpression createTable(QStringLiteral("^CREATE TABLE public\\.(\\S+) \\($"));
    static const QRegularExpression createView(QStringLiteral("^CREATE VIEW public\\.(\"[^\"]+\"|\\S+)(.*)$"));
    static const QRegularExpression column(QStringLiteral("^\\s+(\"[^\"]+\"|\\S+) "));
    static const QSet<QString> ownKinds = {
        QStringLiteral("TABLE"),   QStringLiteral("VIEW"),       QStringLiteral("SEQUENCE"), QStringLiteral("SEQUENCE OWNED BY"),
        QStringLiteral("DEFAULT"), QStringLiteral("CONSTRAINT"), QStringLiteral("INDEX"),    QStringLiteral("COMMENT"),
        QStringLiteral("ACL")};
    const auto name = [](QString text) { return text.remove(QLatin1Char('"')).toLower(); };
    DatabaseCatalogue catalogue;
    QSet<QString> *columns = nullptr;
    QString view;          // the view whose definition is being read
    QStringList viewLines; // its lines so far
    for (const QString &line : definitions.split(QLatin1Char('\n'))) {
        if (!view.isEmpty()) {
            viewLines << line;
            if (line.trimmed().endsWith(QLatin1Char(';'))) {
                catalogue.viewDefinitions.insert(view, ServerViewDefinition(viewLines.join(QLatin1Char('\n'))));
                view.clear();
            }
        } else if (columns) {
            const QRegularExpressionMatch m = column.match(line);
            if (!m.hasMatch())
                columns = nullptr;
            else if (m.captured(1) != QLatin1String("CONSTRAINT"))
                columns->insert(name(m.captured(1)));
        } else if (const QRegularExpressionMatch e = entry.match(line); e.hasMatch()) {
            const QString kind = e.captured(2), object = e.captured(1);
            const bool ours = ownKinds.contains(kind) || (kind == QLatin1String("EXTENSION") && object == QLatin1String("citext"))
                              || (kind == QLatin1String("SCHEMA") && object == QLatin1String("public"));
            if (!ours)
                catalogue.otherObjects << kind + QLatin1Char(' ') + object;
        } else if (const QRegularExpressionMatch m = createTable.match(line); m.hasMatch()) {
            columns = &catalogue.tables[name(m.captured(1))];
        } else if (const QRegularExpressionMatch v = createView.match(line); v.hasMatch()) {
            view = name(v.captured(1));
            catalogue.views.insert(view);
            // "AS" alone ends the head of a view of ours; anything else (options, a column list) stays in
            // its definition.
            viewLines = QStringList{v.captured(2) == QLatin1String(" AS") ? QString() : v.captured(2)};
            if (line.trimmed().endsWith(QLatin1Char(';'))) {
                catalogue.viewDefinitions.insert(view, ServerViewDefinition(viewLines.join(QLatin1Char('\n'))));
                view.clear();
            }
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

bool CheckSqliteBackup(const QString &file, QString *error, BackupFindings *findings)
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
            } else if (!q.exec(QStringLiteral("select lower(m.type), lower(m.name), lower(c.name), m.sql from sqlite_master m "
                                              "left join pragma_table_info(m.name) c "
                                              "where m.type in ('table', 'view', 'trigger')"))) {
                *error = q.lastError().text();
            } else {
                DatabaseCatalogue catalogue;
                while (q.next()) {
                    const QString type = q.value(0).toString(), name = q.value(1).toString();
                    if (type == QLatin1String("view")) {
                        catalogue.views.insert(name);
                        catalogue.viewDefinitions.insert(name, SqliteViewDefinition(q.value(3).toString()));
                    } else if (type == QLatin1String("trigger")) {
                        catalogue.otherObjects << QStringLiteral("TRIGGER ") + name;
                    } else {
                        catalogue.tables[name].insert(q.value(2).toString());
                    }
                }
                ok = !RefusedSchema(catalogue, SqliteSchemaViews(), error, findings);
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
    BackupFindings findings;
    if (!CopyThrough(chosenFile, copy, permissions, error) || !CheckSqliteBackup(copy, error, &findings)) {
        RemoveDatabaseFiles(copy);
        return Refusal(findings, error);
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

bool CheckServerBackup(TDM &dm, const QString &file, QString *error, BackupFindings *findings)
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
    return !RefusedSchema(ServerArchiveCatalogue(QString::fromUtf8(definitions)), ServerSchemaViews(dm), error, findings);
}

RestoreResult RestoreServerDatabase(TDM &dm, const QString &backupFile, QString *error)
{
    BackupFindings findings;
    if (!CheckServerBackup(dm, backupFile, error, &findings))
        return Refusal(findings, error);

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
