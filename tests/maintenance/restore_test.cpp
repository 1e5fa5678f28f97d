// The database commands: backup, restore (checked first, whole or not at all) and the migration start.
#include "attendance/maintenance/databasecommands.h"
#include "core/db/maintenance.h"
#include "core/db/restore.h"
#include "core/db/schema.h"
#include "core/db/upgrade.h"
#include "app/startup.h"
#include "maintenance_fixture.h"
#include "core/ui/TFrmInfo.h"
#include "../support/test_application.h"

#include <optional>
#include "platform/appdir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

class DatabaseCommands : public MaintenanceTest
{
protected:
    // The boxes the operator is shown are measured as real windows.
    static void SetUpTestSuite() { TestApplication(); }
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

    // An archive of pg_dump of a database on the test server.
    static void DumpServer(const QString &database, const QString &file, const QStringList &options = {})
    {
        const TestServer server = ReadTestServer();
        QProcess dump;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), server.password);
        dump.setProcessEnvironment(env);
        dump.start(QStringLiteral("pg_dump"),
                   QStringList{QStringLiteral("--format=custom"), QStringLiteral("--host=") + server.host,
                               QStringLiteral("--port=") + QString::number(server.port),
                               QStringLiteral("--username=") + server.user, QStringLiteral("--file=") + file}
                       + options + QStringList{database});
        ASSERT_TRUE(dump.waitForFinished(30000));
        ASSERT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    }
    // A backup of the test's kind of a database made by the given statements: a SQLite file, or an
    // archive of pg_dump of a scratch database on the test server.
    QString BackupOf(const QString &name, const QStringList &statements)
    {
        static int serial = 0;
        const QString connection = QStringLiteral("scratch_%1").arg(++serial);
        const QString file = m_dir.path() + QLatin1Char('/') + name + (kind() == DbKind::SQLite ? ".db" : ".dat");
        const TestServer server = ReadTestServer();
        const QString database = QStringLiteral("%1_%2").arg(ServerCatalog(connectionString())).arg(serial);
        if (kind() == DbKind::PostgreSQL)
            Exec("create database " + database);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(kind() == DbKind::SQLite ? "QSQLITE" : "QPSQL", connection);
            if (kind() == DbKind::SQLite) {
                db.setDatabaseName(file);
            } else {
                db.setHostName(server.host);
                db.setPort(server.port);
                db.setUserName(server.user);
                db.setPassword(server.password);
                db.setDatabaseName(database);
            }
            EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
            for (const QString &sql : statements) {
                QSqlQuery q(db);
                EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        if (kind() == DbKind::PostgreSQL) {
            DumpServer(database, file);
            Exec("drop database " + database + " with (force)");
        }
        return file;
    }
    // The statements of a current database without some tables' columns (by copying the rest of each
    // table), without some tables and views, and with the other views made again.
    QStringList SchemaWithout(const QMap<QString, QStringList> &columns, const QStringList &objects = {})
    {
        QStringList statements = CreateSchemaSql(kind());
        for (const ViewDef &v : SchemaViews())
            statements << "drop view " + v.name;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            QStringList kept;
            for (const ColumnDef &c : SchemaTable(it.key())->columns)
                if (!it.value().contains(c.name, Qt::CaseInsensitive))
                    kept << c.name;
            statements << QStringLiteral("create table %1_kept as select %2 from %1").arg(it.key(), kept.join(','))
                       << "drop table " + it.key() << QStringLiteral("alter table %1_kept rename to %1").arg(it.key());
        }
        for (const QString &name : objects) {
            if (SchemaTable(name))
                statements << "drop table " + name;
            else if (!SchemaView(name))
                statements << "drop index if exists " + name;
        }
        for (const ViewDef &v : SchemaViews())
            if (!objects.contains(v.name))
                statements << CreateViewSql(v, kind());
        return statements;
    }

    // The information box of an informed "caption|text" fits on a screen of 1600 x 900 pixels.
    static void ExpectBoxFitsTheScreen(const QString &informed)
    {
        TFrmInfo box;
        box.Label1->setText(informed.mid(informed.indexOf(QLatin1Char('|')) + 1));
        box.show();
        QCoreApplication::processEvents();
        EXPECT_LE(box.frameGeometry().width(), 1600);
        EXPECT_LE(box.frameGeometry().height(), 900);
        box.close();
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
    EXPECT_EQ(op.labels.last(), "操作完成");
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
        ASSERT_NO_FATAL_FAILURE(DumpServer(ServerCatalog(connectionString()), foreign, {QStringLiteral("--table=dept")}));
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
        EXPECT_TRUE(CheckServerBackup(*DM, cases[3].path, &why)) << why.toStdString();
    }
    Exec("insert into Dept(DeptName,SupDeptid) values('Kept',1)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        op.informed.clear();
        op.files.push_back(c.path);
        EXPECT_EQ(commands->Restore(), TRestoreOutcome::Failed);
        if (c.path == foreign && kind() == DbKind::PostgreSQL) {
            // The archive holds one of our tables: it is told what it lacks.
            ASSERT_EQ(op.informed.size(), 1);
            EXPECT_TRUE(op.informed[0].startsWith(
                Box("恢复数据库失败！\n所选文件不是本软件数据库的完整备份，没有恢复；它缺少：\nUserinfo, Checkinout, ")))
                << op.informed[0].toStdString();
        } else {
            EXPECT_EQ(op.informed, QStringList{Box("恢复数据库失败！")});
        }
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

// A database with our table names but not the tables and columns the program reads would replace the
// database, and the next start could not even log in: it is refused with what it lacks.
TEST_P(DatabaseCommands, ABackupThatLacksWhatTheProgramReadsIsRefusedWithWhatItLacks)
{
    const struct
    {
        const char *what;
        QStringList statements;
        const char *lacks; // the start of the list the operator is shown
    } cases[] = {
        {"four table names with one column each",
         {"create table userinfo (userid int)", "create table dept (deptid int)", "create table checkinout (userid int)",
          "create table opinfo (opid int)"},
         "Userinfo.UserCode, Userinfo.Name,"},
        // (The view of the check-ins reads the time; the upgrade step makes the view again.)
        {"the check-ins without their time", SchemaWithout({{"Checkinout", {"CheckTime"}}}, {"V_Record"}),
         "Checkinout.CheckTime"},
        {"no operator groups", SchemaWithout({}, {"OPGroup"}), "OPGroup"},
        {"no view of the classes", SchemaWithout({}, {"V_Class"}), "V_Class"},
        {"all three", SchemaWithout({{"Checkinout", {"CheckTime"}}}, {"OPGroup", "V_Class", "V_Record"}),
         "Checkinout.CheckTime, OPGroup, V_Class"},
    };
    Exec("insert into Dept(DeptName,SupDeptid) values('Kept',1)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = BackupOf(QStringLiteral("lacking"), c.statements);
        op.informed.clear();
        op.files.push_back(file);
        EXPECT_EQ(commands->Restore(), TRestoreOutcome::Failed);
        ASSERT_EQ(op.informed.size(), 1);
        const QString expected = Box("恢复数据库失败！\n所选文件不是本软件数据库的完整备份，没有恢复；它缺少：\n") + c.lacks;
        EXPECT_TRUE(op.informed[0].startsWith(expected)) << op.informed[0].toStdString();
        ExpectBoxFitsTheScreen(op.informed[0]);
        ASSERT_TRUE(DM->connected());
        EXPECT_EQ(Departments(), QStringList({"Kept", "North", "Sales", "Works"}));
        EXPECT_EQ(Scalar("select count(*) from OPGroup").toInt(), 1);
        if (kind() == DbKind::SQLite) {
            EXPECT_FALSE(QFile::exists(SqliteFilePath(connectionString()) + QStringLiteral(".restore")));
            QFile::remove(file);
        }
    }
    EXPECT_TRUE(ReadAll(AppDir() + QStringLiteral("err.log")).contains("lacks Checkinout.CheckTime"));
}

// A backup that holds what the program does not make (a trigger that empties the employees at the next
// download, a view of its own, one of our views with another definition) would act on the program's
// own writes after the next start: it is refused with their names and nothing is replaced.
TEST_P(DatabaseCommands, ABackupWithObjectsTheProgramDoesNotMakeIsRefusedWithTheirNames)
{
    const bool server = kind() == DbKind::PostgreSQL;
    const QStringList trigger =
        server ? QStringList{"create function stlx_empty() returns trigger language plpgsql as "
                             "$f$ begin delete from Userinfo; return new; end $f$",
                             "create trigger stlx_empty after insert on Checkinout for each row execute function stlx_empty()"}
               : QStringList{"create trigger stlx_empty after insert on Checkinout begin delete from Userinfo; end"};
    const ViewDef &record = *SchemaView("V_Record");
    const struct
    {
        const char *what;
        QStringList statements;
        QString named;
    } cases[] = {
        {"a trigger", trigger, server ? "FUNCTION stlx_empty(), TRIGGER checkinout stlx_empty" : "TRIGGER stlx_empty"},
        {"a view of its own", {"create view V_Staff as select Userid, Name from Userinfo"}, "VIEW v_staff"},
        {"one of our views with another definition",
         {"drop view V_Record", "create view V_Record as " + record.select + " where c.Userid <> '13'"},
         "VIEW v_record"},
    };
    Exec("insert into Dept(DeptName,SupDeptid) values('Kept',1)");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = BackupOf(QStringLiteral("foreign"), SchemaWithout({}) + c.statements);
        op.informed.clear();
        op.files.push_back(file);
        EXPECT_EQ(commands->Restore(), TRestoreOutcome::Failed);
        EXPECT_EQ(op.informed, QStringList{Box("恢复数据库失败！\n所选文件含有本软件数据库没有的对象，没有恢复：\n") + c.named});
        ASSERT_TRUE(DM->connected());
        EXPECT_EQ(Departments(), QStringList({"Kept", "North", "Sales", "Works"}));
        EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 4);
        if (!server) {
            EXPECT_FALSE(QFile::exists(SqliteFilePath(connectionString()) + QStringLiteral(".restore")));
            QFile::remove(file);
        }
    }
    EXPECT_TRUE(ReadAll(AppDir() + QStringLiteral("err.log")).contains("the file holds what the program does not make"));
    // The schema as the program makes it passes.
    op.files.push_back(BackupOf(QStringLiteral("ours"), SchemaWithout({})));
    EXPECT_EQ(commands->Restore(), TRestoreOutcome::ProgramMustEnd) << op.informed.join('\n').toStdString();
}

// A backup of an older version lacks what the upgrade step adds at the next start: it is restored, and
// that start makes it whole.
TEST_P(DatabaseCommands, ABackupThatLacksOnlyWhatTheUpgradeAddsIsRestoredAndMadeWhole)
{
    QMap<QString, QStringList> columns;
    QStringList objects;
    for (const SchemaAddition &a : UpgradeAdditions()) {
        if (a.columns.isEmpty())
            objects << a.name;
        else if (!objects.contains(a.name))
            columns[a.name] << a.columns;
    }
    // (A table the upgrade makes whole is not also cut.)
    for (const QString &name : objects)
        columns.remove(name);
    QStringList statements = SchemaWithout(columns, objects);
    statements << "insert into Dept(DeptName,SupDeptid) values('From an old version',0)";
    op.files.push_back(BackupOf(QStringLiteral("older"), statements));
    ASSERT_EQ(commands->Restore(), TRestoreOutcome::ProgramMustEnd)
        << op.informed.join('\n').toStdString() << ReadAll(AppDir() + QStringLiteral("err.log")).toStdString();
    Reopen();
    ASSERT_EQ(Departments(), QStringList{"From an old version"});
    ASSERT_TRUE(UpgradeDatabase());
    for (const TableDef &t : SchemaTables()) {
        QStringList expected;
        for (const ColumnDef &c : t.columns)
            expected << c.name.toLower();
        expected.sort();
        EXPECT_EQ(ColumnsOf(t.name), expected) << t.name.toStdString();
    }
    for (const ViewDef &v : SchemaViews())
        EXPECT_FALSE(ColumnsOf(v.name).isEmpty()) << v.name.toStdString();
    for (const TableDef &t : SchemaTables())
        for (const KeyDef &k : t.keys)
            if (k.kind == KeyKind::Index)
                EXPECT_TRUE(HasIndex(k.name)) << k.name.toStdString();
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

// The restore's swap ended by kill -9 at each of its steps: the next start finds the old database or the
// restored one, never a new empty one beside their pieces, and says what it did.
TEST_P(SqliteRestore, AStartAfterARestoreKilledMidwayFindsAWholeDatabaseAndSaysSo)
{
    const QString backup = Backup();
    Exec("insert into Dept(DeptName,SupDeptid) values('After the backup',1)");
    const QString database = SqliteFilePath(connectionString());
    const QString before = m_dir.path() + QStringLiteral("/before.db");
    DM->closeConnection();
    ASSERT_TRUE(QFile::copy(database, before));
    const QStringList old{"After the backup", "North", "Sales", "Works"}, restored{"North", "Sales", "Works"};
    const struct
    {
        const char *step;
        bool copyDamaged; // the copy was harmed after the kill
        QStringList departments;
        const char *told;
    } cases[] = {
        {"restore-checked", false, old, nullptr},
        {"restore-old-moved", false, restored, "上次恢复数据库被中断，现已完成："},
        {"restore-copy-ready", false, restored, "上次恢复数据库被中断，现已完成："},
        {"restore-old-moved", true, old, "上次恢复数据库被中断，备份无法使用："},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.step + std::string(c.copyDamaged ? ", the copy damaged" : ""));
        DM->closeConnection();
        for (const QString &file : QDir(QFileInfo(database).path()).entryList(QDir::Files))
            QFile::remove(QFileInfo(database).path() + QLatin1Char('/') + file);
        ASSERT_TRUE(QFile::copy(before, database));
        const QString step = QString::fromLatin1(c.step);
        EXPECT_EXIT(
            {
                qputenv("STLX_KILL_AT", step.toLatin1());
                TDM dm;
                QString error;
                if (dm.openConnection(connectionString()))
                    RestoreSqliteDatabase(dm, backup, &error);
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        if (c.copyDamaged) {
            QFile copy(RestoreCopyPath(database));
            ASSERT_TRUE(copy.resize(copy.size() / 2));
        }

        QString error;
        QStringList problems;
        ASSERT_TRUE(OpenProgramDatabase(*DM, connectionString(), &error, &problems)) << DM->connectionError().toStdString();
        EXPECT_EQ(Departments(), c.departments);
        EXPECT_FALSE(QFile::exists(RestoreCopyPath(database)));
        if (c.told) {
            ASSERT_EQ(problems.size(), 1);
            EXPECT_EQ(problems[0],
                      QString::fromUtf8(c.told) + QDir::toNativeSeparators(QFileInfo(database).absoluteFilePath())
                          + (c.departments == old ? QStringLiteral(" 仍是原来的数据库。") : QStringLiteral(" 是恢复的数据库。")));
        } else {
            EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
        }
    }
}

// Whatever removed the database file, a start never makes an empty one beside the old file.
TEST_P(SqliteRestore, NoEmptyDatabaseIsMadeBesideTheOldFile)
{
    const QString database = SqliteFilePath(connectionString());
    DM->closeConnection();
    ASSERT_TRUE(QFile::rename(database, KeptDatabasePath(database)));
    ASSERT_TRUE(QFile::copy(KeptDatabasePath(database), RestoreCopyPath(database)));
    // A copy that cannot be used: the old file goes back.
    QFile(RestoreCopyPath(database)).resize(100);
    TDM other;
    EXPECT_FALSE(other.openConnection(connectionString()));
    EXPECT_FALSE(QFile::exists(database));
    QStringList problems;
    ASSERT_TRUE(OpenProgramDatabase(*DM, connectionString(), nullptr, &problems));
    EXPECT_EQ(Departments(), QStringList({"North", "Sales", "Works"}));
    EXPECT_EQ(problems.size(), 1);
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
