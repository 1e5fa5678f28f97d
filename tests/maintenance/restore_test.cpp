// The database commands: backup, restore (checked first, whole or not at all) and the migration start.
#include "attendance/maintenance/databasecommands.h"
#include "core/db/maintenance.h"
#include "core/db/restore.h"
#include "maintenance_fixture.h"

#include <optional>
#include "platform/appdir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

class DatabaseCommands : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        commands.emplace(*DM, op);
    }
    QString BackupFile()
    {
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        return AppDir()
               + (kind() == DbKind::SQLite ? QStringLiteral("BackUp/") + day + QStringLiteral(".db")
                                           : QStringLiteral("BackUp/Sql_") + day + QStringLiteral(".dat"));
    }
    QString WriteFile(const char *name, const QByteArray &bytes)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + QString::fromLatin1(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray ReadAll(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The department names in name order, as the data tells the databases apart.
    QStringList Departments()
    {
        QStringList names;
        TQuery q(DM);
        q.setSql(QStringLiteral("select DeptName from Dept"));
        if (q.open())
            for (q.first(); !q.eof(); q.next())
                names << q.value(0).toString();
        names.sort();
        return names;
    }
    void Reopen()
    {
        ASSERT_FALSE(DM->connected());
        ASSERT_TRUE(DM->openConnection(connectionString()));
    }
    QString Backup()
    {
        EXPECT_TRUE(commands->Backup()) << op.lines.join('\n').toStdString();
        return BackupFile();
    }

    std::optional<TDatabaseCommands> commands; // made in SetUp, once the database is there
};

TEST_P(DatabaseCommands, TheBackupShowsItsRunThroughTheProgressWindow)
{
    const QString file = Backup();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(op.titles.size(), 1);
    ASSERT_FALSE(op.lines.isEmpty());
    EXPECT_TRUE(op.lines.last().endsWith(QStringLiteral("数据库已成功备份到：") + file)) << op.lines.last().toStdString();
    EXPECT_EQ(op.finished, QStringList{"操作完成"});
    EXPECT_FALSE(op.inProgress);

    LoginUser.Power[13] = RightsWord({5, 7});
    op.informed.clear();
    EXPECT_FALSE(commands->Backup());
    EXPECT_EQ(op.informed, QStringList{Box("没有操作权限！")});
}

TEST_P(DatabaseCommands, ARestoredBackupReplacesTheDatabaseAndTheProgramMustEnd)
{
    const QString backup = Backup();
    Exec("insert into Dept(DeptName,SupDeptid) values('After the backup',1)");
    op.files.push_back(backup);
    EXPECT_EQ(commands->Restore(), TRestoreOutcome::ProgramMustEnd);
    EXPECT_EQ(op.informed, QStringList{Box("恢复数据库完成，需要重新启动软件！")});
    EXPECT_FALSE(DM->connected());
    if (kind() == DbKind::SQLite) {
        const QString database = SqliteFilePath(connectionString());
        EXPECT_TRUE(QFile::exists(database + QStringLiteral(".dat"))); // the old file, kept
        EXPECT_FALSE(QFile::exists(database + QStringLiteral(".restore")));
    }
    Reopen();
    EXPECT_EQ(Departments(), QStringList({"North", "Sales", "Works"}));
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 4);
}

TEST_P(DatabaseCommands, AFileThatIsNoBackupChangesNothing)
{
    const QString backup = Backup();
    const QByteArray whole = ReadAll(backup);
    QByteArray noise(64 * 1024, '\0');
    for (char &c : noise)
        c = char(QRandomGenerator::global()->generate());
    // A SQLite database without our tables.
    const QString notes = m_dir.path() + QStringLiteral("/notes.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("notes"));
        db.setDatabaseName(notes);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table notes(a int)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("notes"));
    // A backup of the other kind, and one of ours without our tables.
    QString otherKind, foreign;
    if (kind() == DbKind::SQLite) {
        otherKind = WriteFile("other.dat", QByteArray("PGDMP\x01\x0e\x00\x04\x08\x01\x01", 12) + noise);
        foreign = notes;
    } else {
        otherKind = notes;
        foreign = m_dir.path() + QStringLiteral("/departments.dat");
        const TestServer server = ReadTestServer();
        QProcess dump;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), server.password);
        dump.setProcessEnvironment(env);
        dump.start(QStringLiteral("pg_dump"),
                   {QStringLiteral("--format=custom"), QStringLiteral("--table=dept"), QStringLiteral("--host=") + server.host,
                    QStringLiteral("--port=") + QString::number(server.port), QStringLiteral("--username=") + server.user,
                    QStringLiteral("--file=") + foreign, ServerCatalog(connectionString())});
        ASSERT_TRUE(dump.waitForFinished(30000));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    }
    const struct
    {
        const char *what;
        QString path;
    } cases[] = {
        {"random bytes", WriteFile("noise.bin", noise)},
        {"an empty file", WriteFile("empty.bin", QByteArray())},
        {"a text", WriteFile("notes.txt", "Provider=SQLite;Data Source=x\n")},
        // A database file cut in half; a server archive whose data breaks off after its table of
        // contents, which fills most of an archive of a small database.
        {"a backup cut short",
         WriteFile("short.bin", whole.left(kind() == DbKind::SQLite ? whole.size() / 2 : whole.size() - 8))},
        {"a backup of the other kind", otherKind},
        {"a database without our tables", foreign},
        {"a file that is not there", m_dir.path() + QStringLiteral("/missing.db")},
        {"a folder", m_dir.path()},
    };
    if (kind() == DbKind::PostgreSQL) {
        // The cut archive passes the check of its table of contents: only the restore itself, in one
        // transaction, meets the missing data, and rolls everything back.
        QString why;
        EXPECT_TRUE(CheckServerBackup(cases[3].path, &why)) << why.toStdString();
    }
    Exec("insert into Dept(DeptName,SupDeptid) values('Kept',1)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        op.informed.clear();
        op.files.push_back(c.path);
        EXPECT_EQ(commands->Restore(), TRestoreOutcome::Failed);
        EXPECT_EQ(op.informed, QStringList{Box("恢复数据库失败！")});
        ASSERT_TRUE(DM->connected());
        EXPECT_EQ(Departments(), QStringList({"Kept", "North", "Sales", "Works"}));
        EXPECT_TRUE(commands->StartFolder().isEmpty());
    }
    if (kind() == DbKind::SQLite) {
        const QString database = SqliteFilePath(connectionString());
        EXPECT_FALSE(QFile::exists(database + QStringLiteral(".dat")));
        EXPECT_FALSE(QFile::exists(database + QStringLiteral(".restore")));
    }
    // Why it failed is kept for the administrator.
    EXPECT_FALSE(ReadAll(AppDir() + QStringLiteral("err.log")).isEmpty());
}

TEST_P(DatabaseCommands, CancellingTheChoiceOrLackingTheRightDoesNothing)
{
    EXPECT_EQ(commands->StartFolder(), AppDir() + QStringLiteral("DB"));
    EXPECT_EQ(commands->Restore(), TRestoreOutcome::Nothing); // the scripted operator cancels
    EXPECT_TRUE(DM->connected());
    LoginUser.Power[13] = RightsWord({5, 6});
    op.files.push_back(Backup());
    EXPECT_EQ(commands->Restore(), TRestoreOutcome::Refused);
    EXPECT_EQ(op.informed.last(), Box("没有操作权限！"));
    EXPECT_EQ(op.files.size(), 1u); // no dialog
    EXPECT_TRUE(DM->connected());
}

// What only a SQLite file has: the file itself, and the log beside it.
class SqliteRestore : public DatabaseCommands
{
};

TEST_P(SqliteRestore, ChoosingTheDatabaseItselfDoesNothing)
{
    op.files.push_back(SqliteFilePath(connectionString()));
    EXPECT_EQ(commands->Restore(), TRestoreOutcome::Nothing);
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_TRUE(DM->connected());
    EXPECT_EQ(Departments(), QStringList({"North", "Sales", "Works"}));
    EXPECT_FALSE(QFile::exists(SqliteFilePath(connectionString()) + QStringLiteral(".dat")));
}

TEST_P(SqliteRestore, NoLogOfTheOldDatabaseStaysBesideTheNewOne)
{
    const QString backup = Backup();
    const QString database = SqliteFilePath(connectionString());
    // Another program (the migration tool) holds the old database open, so its log stays.
    QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
    reader.setDatabaseName(database);
    ASSERT_TRUE(reader.open());
    QSqlQuery(reader).exec(QStringLiteral("select count(*) from Dept"));
    Exec("insert into Dept(DeptName,SupDeptid) values('After the backup',1)");
    ASSERT_TRUE(QFile::exists(database + QStringLiteral("-wal")));

    op.files.push_back(backup);
    EXPECT_EQ(commands->Restore(), TRestoreOutcome::ProgramMustEnd);
    EXPECT_FALSE(QFile::exists(database + QStringLiteral("-wal")));
    EXPECT_FALSE(QFile::exists(database + QStringLiteral("-shm")));
    reader.close();
    reader = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));

    Reopen();
    EXPECT_EQ(Departments(), QStringList({"North", "Sales", "Works"}));
    // The kept copy holds everything the old database held.
    DM->closeConnection();
    ASSERT_TRUE(DM->openConnection(QStringLiteral("Provider=SQLite;Data Source=") + database + QStringLiteral(".dat")));
    EXPECT_EQ(Departments(), QStringList({"After the backup", "North", "Sales", "Works"}));
}

// A server on another computer: its address is none of this computer's. The session is pointed at a
// function of the same name that reports a documentation address, so the real check sees a remote server.
class ServerRestore : public DatabaseCommands
{
};

TEST_P(ServerRestore, AServerOnAnotherComputerIsRefusedBeforeAnyDialog)
{
    Exec("create schema elsewhere");
    Exec("create function elsewhere.inet_server_addr() returns inet language sql as $f$ select '192.0.2.7'::inet $f$");
    Exec("set search_path = elsewhere, pg_catalog, public");
    op.files.push_back(WriteFile("chosen.dat", "never read"));
    EXPECT_EQ(commands->Restore(), TRestoreOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("此功能要求软件安装在sql服务器")});
    EXPECT_EQ(op.files.size(), 1u); // no dialog
    ASSERT_FALSE(op.lines.isEmpty());
    EXPECT_TRUE(op.lines.last().endsWith(QStringLiteral(" -- 192.0.2.7"))) << op.lines.last().toStdString();
    EXPECT_TRUE(DM->connected());
}

// The real migration tool, copied into the program folder, is started there with no arguments; it
// shows its window (on the offscreen platform of the tests) until the test ends it.
TEST_P(DatabaseCommands, TheMigrationToolStartsFromTheProgramFolderWithoutArguments)
{
    const QString program = AppDir() + QStringLiteral("Cirrolift");
    EXPECT_FALSE(commands->StartMigrationTool());
    EXPECT_EQ(op.informed, QStringList{Box("缺少文件：") + program});

    ASSERT_TRUE(QFile::copy(QStringLiteral(STLX_CIRROLIFT), program));
    qint64 pid = 0;
    ASSERT_TRUE(commands->StartMigrationTool(&pid));
    ASSERT_GT(pid, 0);
    const QString proc = QStringLiteral("/proc/") + QString::number(pid);
    // The program started here is ended here, whatever the checks find.
    const auto end = qScopeGuard([&] {
        ::kill(pid_t(pid), SIGTERM);
        QDeadlineTimer gone(10000);
        while (QFileInfo::exists(proc + QStringLiteral("/exe")) && !gone.hasExpired())
            QThread::msleep(20);
    });
    // The process runs the copy once it has replaced the starter.
    QDeadlineTimer deadline(10000);
    while (QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget() != QFileInfo(program).canonicalFilePath()
           && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_EQ(QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget(), QFileInfo(program).canonicalFilePath());
    EXPECT_EQ(QFileInfo(proc + QStringLiteral("/cwd")).symLinkTarget(), QDir(AppDir()).canonicalPath());
    const QList<QByteArray> arguments = ReadAll(proc + QStringLiteral("/cmdline")).split('\0');
    EXPECT_EQ(arguments.size(), 2) << "the program's name and nothing else"; // the text ends with a NUL
    // It keeps running with its window: it did not fail at its start.
    QThread::msleep(500);
    const QByteArray status = ReadAll(proc + QStringLiteral("/status"));
    EXPECT_TRUE(status.contains("State:") && !status.contains("State:\tZ")) << status.toStdString();
}

} // namespace

STLX_BOTH_KINDS(DatabaseCommands);
INSTANTIATE_TEST_SUITE_P(Kinds, SqliteRestore, ::testing::Values(DbKind::SQLite), KindName());
INSTANTIATE_TEST_SUITE_P(Kinds, ServerRestore, ::testing::Values(DbKind::PostgreSQL), KindName());
