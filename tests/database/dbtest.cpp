/*
 * Gives a parameterised test a database of its own and takes it away again. For PostgreSQL the
 * process tree is climbed until a state file named after an ancestor's pid turns up; its host,
 * port and login serve both a short-lived admin connection, which creates and drops the database,
 * and the connection string of the test itself. SetUp only builds that string and points the
 * global DM at a new data module, so a test calls OpenFreshDatabase before the helpers that run
 * SQL through DM.
 */
#include "dbtest.h"

#include "core/db/upgrade.h"
#include "platform/appdir.h"
#include <QFile>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <unistd.h>

namespace {
// The parent of a process, 0 when it cannot be read.
pid_t ParentOf(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ")" ends it.
    const QByteArray line = stat.readAll();
    // For "12 (a b) S 7 1" the text after the last ")" is " S 7 1"; simplified() drops the leading
    // space, so field 0 is the state S and field 1 the parent 7.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    return fields.size() > 1 ? static_cast<pid_t>(fields[1].toLong()) : 0;
}

// The state file of the ctest run this test belongs to: the server script names it after the run's
// process, which is our parent or, through a wrapper such as xvfb-run, a further ancestor.
QString TestServerStateFile()
{
    for (pid_t pid = getppid(); pid > 1; pid = ParentOf(pid)) {
        const QString path = QStringLiteral(STLX_PG_STATE "/pgtest-%1.ini").arg(pid);
        if (QFile::exists(path))
            return path;
    }
    return {};
}
} // namespace

TestServer ReadTestServer()
{
    TestServer s;
    // The state file has no section: read it as lines.
    QFile file(TestServerStateFile());
    if (!file.open(QIODevice::ReadOnly))
        return s;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(line).trimmed();
        // Only the first "=" separates, so "password=a=b" keeps "a=b" whole. Blank lines and
        // unknown keys match no branch below and are skipped.
        const QString key = text.section('=', 0, 0), value = text.section('=', 1);
        if (key == QLatin1String("host"))
            s.host = value;
        else if (key == QLatin1String("port"))
            s.port = value.toInt();
        else if (key == QLatin1String("user"))
            s.user = value;
        else if (key == QLatin1String("password"))
            s.password = value;
    }
    return s;
}

namespace {
// Statements on the server's maintenance database (creating and dropping the test databases).
bool ServerAdmin(const TestServer &server, const QString &sql, QString *error)
{
    const QString name = QStringLiteral("stlx_admin_%1").arg(QRandomGenerator::global()->generate());
    bool ok = false;
    {
        // db and q must be gone before removeDatabase() below, hence the inner block; Qt warns
        // about a connection still in use otherwise.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(server.host);
        db.setPort(server.port);
        db.setUserName(server.user);
        db.setPassword(server.password);
        db.setDatabaseName(QStringLiteral("postgres"));
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                *error = q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
} // namespace

void DbTest::SetUpTestSuite()
{
    EnsureApplication();
}

void EnsureApplication()
{
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps references to argc and argv, so both must live as long as the
        // object, which is not deleted here.
        static int argc = 1;
        static char name[] = "database_tests";
        static char *argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

void DbTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    SetAppDir(m_dir.path());
    m_dm = std::make_unique<TDM>();
    DM = m_dm.get();
    if (kind() == DbKind::SQLite) {
        // m_serverDatabase stays empty for SQLite, which tells TearDown that there is nothing to
        // drop.
        m_connectionString = QStringLiteral("Provider=SQLite;Data Source=") + m_dir.path() + QStringLiteral("/DB/Stellanox.db");
        return;
    }
    const TestServer server = ReadTestServer();
    ASSERT_FALSE(server.host.isEmpty()) << "no PostgreSQL test server: run the tests through ctest, whose fixture starts it";
    // The name goes into SQL unquoted; a letter first and then hex digits keep it a valid
    // identifier. It is set before the create, so TearDown runs its drop after a failed create
    // too.
    m_serverDatabase = QStringLiteral("stlx_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    QString error;
    ASSERT_TRUE(ServerAdmin(server, QStringLiteral("create database ") + m_serverDatabase, &error)) << error.toStdString();
    // The last three values go in with one arg() call, so a "%1" inside the password is not taken
    // for a placeholder.
    m_connectionString = QStringLiteral("Provider=PostgreSQL;Data Source=%1:%2;Initial Catalog=%3;User ID=%4;Password=%5")
                             .arg(server.host)
                             .arg(server.port)
                             .arg(m_serverDatabase, server.user, server.password);
}

void DbTest::TearDown()
{
    // GoogleTest calls TearDown even when SetUp stopped at a failed assertion, so m_dm may still
    // be null.
    if (m_dm)
        m_dm->closeConnection();
    // Must come before reset(), or DM would be left pointing at a destroyed module.
    if (DM == m_dm.get())
        DM = nullptr;
    m_dm.reset();
    if (!m_serverDatabase.isEmpty()) {
        QString error;
        // "force" ends sessions still connected to the database, which would otherwise make
        // PostgreSQL refuse the drop.
        EXPECT_TRUE(ServerAdmin(ReadTestServer(), QStringLiteral("drop database if exists %1 with (force)").arg(m_serverDatabase),
                                &error))
            << error.toStdString();
    }
}

void DbTest::OpenFreshDatabase()
{
    QString error;
    ASSERT_TRUE(DM->openConnection(m_connectionString, &error)) << DM->connectionError().toStdString();
    ASSERT_TRUE(UpgradeDatabase({}, &error)) << error.toStdString();
}

void DbTest::Exec(const QString &sql, const QVariantMap &params)
{
    TQuery q(DM);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    ASSERT_TRUE(q.execSql()) << sql.toStdString() << ": " << q.lastError().toStdString();
}

QVariant DbTest::Scalar(const QString &sql, const QVariantMap &params)
{
    TQuery q(DM);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    if (!q.open() || q.isEmpty())
        return {};
    return q.value(0);
}

bool DbTest::HasIndex(const QString &name)
{
    // PostgreSQL folds unquoted names to lower case, so lowering the parameter is enough; SQLite
    // keeps the spelling of the create statement, so both sides are lowered.
    const QString sql = kind() == DbKind::PostgreSQL
                            ? QStringLiteral("select count(*) from pg_indexes where schemaname = current_schema() and "
                                             "indexname = lower(:name)")
                            : QStringLiteral("select count(*) from sqlite_master where type = 'index' and lower(name) = "
                                             "lower(:name)");
    return Scalar(sql, {{QStringLiteral("name"), name}}).toInt() == 1;
}

QStringList DbTest::ColumnsOf(const QString &table)
{
    TQuery q(DM);
    // The condition matches no row, yet the result still carries its column definitions.
    q.setSql(QStringLiteral("select * from %1 where 1=0").arg(table));
    if (!q.open())
        return {};
    QStringList names;
    for (const FieldDef &f : q.fieldDefs())
        names << f.name.toLower();
    names.sort();
    return names;
}
