// The wizard's database step: the creation script's batch rules, the default file, a database that
// held data before the wizard, the server listing, and a new server database named with quotes.
#include "wizard_fixture.h"

#include "core/db/schema.h"
#include "platform/appdir.h"
#include "settings/wizard/creationscript.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

TEST(WizardCreationScript, BatchRules)
{
    struct Case
    {
        const char *script;
        QStringList batches;
    } cases[] = {
        {"create table a (x int)\nGO\n", {"create table a (x int)"}},
        // The lines of a batch are joined with blanks.
        {"create table a\n(x int)\nGO\n", {"create table a (x int)"}},
        // "go" in small letters, or with blanks, is text of the batch.
        {"select 1\ngo\nselect 2\n GO\nGO\n", {"select 1 go select 2  GO"}},
        // Nothing runs after the last "GO".
        {"select 1\nGO\nselect 2\n", {"select 1"}},
        {"select 1", {}},
        // A comment line of more than three characters is a blank; "/**/" is not short enough to keep.
        {"/* note */\nselect 1\nGO\n/*x\nGO\n", {"select 1", "/*x"}},
        // Empty batches run nothing; Windows line ends are no part of a line.
        {"GO\r\n\r\nGO\r\nselect 3\r\nGO\r\n", {"select 3"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CreationScriptBatches(QString::fromUtf8(c.script)), c.batches) << c.script;
}

// The default file and other database files.
class WizardFileDatabase : public ::testing::Test
{
protected:
    // The application directory has to be set before a test asks for the default connection, so
    // that the default file lies in this test's own empty directory. DM is the global that
    // UpgradeDatabase() works through, as it takes no module.
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        SetAppDir(m_dir.path());
        DM = &m_dm;
    }
    // The connection is closed while the directory still exists, and DM is cleared because the
    // module it points to dies with the fixture.
    void TearDown() override
    {
        m_dm.closeConnection();
        DM = nullptr;
    }
    // A statement that fails and one that yields no row both give an invalid QVariant.
    QVariant Scalar(const QString &sql)
    {
        QSqlQuery q(m_dm.database());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }

    // Declared before the module and so destroyed after it: the directory is removed only once
    // nothing holds the database file open.
    QTemporaryDir m_dir;
    TDM m_dm;
};

TEST_F(WizardFileDatabase, DefaultFileIsMadeAtTheSchemaAndNextBackNextGoesOn)
{
    const QString file = SqliteFilePath(DefaultConnectionString());
    // Guards the later check: the file found on step 2 must have been made by the wizard.
    ASSERT_FALSE(QFile::exists(file));
    WizardHarness w(&m_dm, 3);
    w.Start();
    w.FillCompany();
    w.Next();
    ASSERT_EQ(w.host.currentStep(), 2);
    auto *step = w.PageOf<TFrmDataSet>(2);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(step->dbstr(), DefaultConnectionString());
    EXPECT_EQ(step->chosenKind(), DbKind::SQLite);
    EXPECT_FALSE(step->chosenHeldData());
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 0) << "the file has the schema";

    // Leaving step 2 stores the connection, runs the upgrade and writes the company typed on step
    // 1 into BasePara of the chosen database.
    w.Next();
    EXPECT_EQ(w.host.stepnum(), 3);
    EXPECT_EQ(StoredConnection(), DefaultConnectionString());
    EXPECT_EQ(Scalar("select Company from BasePara").toString(), QStringLiteral("Acme"));

    w.Back();
    EXPECT_TRUE(step->chosenHeldData()) << "the file holds the row of the first Next now";
    // Back on step 1 the company is changed, so the second pass shows whether the existing row is
    // updated or another one is added.
    w.Back();
    w.FillCompany(QStringLiteral("Acme 2"));
    w.Next();
    w.Next();
    EXPECT_FALSE(w.host.closeRequested()) << "the wizard's own row is no reason to end";
    EXPECT_EQ(w.host.stepnum(), 3);
    EXPECT_EQ(Scalar("select count(*) from BasePara").toInt(), 1);
    EXPECT_EQ(Scalar("select Company from BasePara").toString(), QStringLiteral("Acme 2"));
    // Of the four moves forward, only the two from step 2 to step 3 run the upgrade hook.
    EXPECT_EQ(w.upgrades, 2);
}

TEST_F(WizardFileDatabase, AMissingOrForeignFileIsRefused)
{
    ScriptedOperator op;
    TWizardContext context;
    // The step runs without a host here, so the test supplies the result object that csh() ties to
    // it and calls inReturn() itself, which selects the default database.
    TFrmDataSet step(m_dm, op, context);
    TStepResult result;
    step.csh(&result);
    step.inReturn();
    const QString msg223 = context.WizardCaption + '|' + MessageSectionText("Msg223", "数据库不匹配，重新选择");
    const QString missing = m_dir.filePath(QStringLiteral("other.db"));
    EXPECT_FALSE(step.ChooseFile(missing));
    // SQLite creates a file that is missing when it opens it, so the step must refuse the name
    // without leaving such a file.
    EXPECT_FALSE(QFile::exists(missing)) << "no empty file is left behind";
    {
        // The inner scope closes the file before the step looks at it. SQLite opens a file of zero
        // bytes as an empty database, so a successful opening alone cannot tell that it is
        // foreign.
        QFile foreign(m_dir.filePath(QStringLiteral("foreign.db")));
        ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(step.ChooseFile(m_dir.filePath(QStringLiteral("foreign.db"))));
    EXPECT_EQ(op.informed, QStringList({msg223, msg223}));
    EXPECT_EQ(step.dbstr(), DefaultConnectionString()) << "the chosen database stays";
}

// Databases on the private PostgreSQL server.
class WizardServerDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        SetAppDir(m_dir.path());
        DM = &m_dm;
        m_server = ReadTestServer();
        ASSERT_FALSE(m_server.host.isEmpty()) << "no PostgreSQL test server: run the tests through ctest";
        m_serverText = QStringLiteral("%1:%2").arg(m_server.host).arg(m_server.port);
    }
    // The wizard's own connection is closed first, then the databases are dropped; "with (force)"
    // ends sessions still open on them, and "if exists" covers a name noted before its database
    // was created.
    void TearDown() override
    {
        m_dm.closeConnection();
        DM = nullptr;
        for (const QString &name : m_drop)
            Admin(QStringLiteral("drop database if exists %1 with (force)").arg(Quoted(name)));
    }
    // Doubles the quotes inside an SQL identifier: a"b becomes "a""b". An apostrophe needs no
    // change there.
    static QString Quoted(QString name) { return '"' + name.replace('"', QStringLiteral("\"\"")) + '"'; }
    QString ConnectionTo(const QString &name)
    {
        return ServerDatabaseConnectionString(m_serverText, m_server.user, m_server.password, name);
    }
    // Connects to the "postgres" database because PostgreSQL cannot drop the database a session is
    // connected to. The module is a local one, so neither DM nor the wizard's connection is moved.
    bool Admin(const QString &sql)
    {
        TDM admin;
        if (!admin.openConnection(ConnectionTo(QStringLiteral("postgres"))))
            return false;
        QSqlQuery q(admin.database());
        return q.exec(sql);
    }
    // A database of this system at the current schema, optionally with a BasePara row.
    QString MakeDatabase(const char *company)
    {
        // The random hexadecimal number keeps names of different runs apart. The name has only
        // small letters, digits and an underscore, so it can stand unquoted in the statement
        // below.
        const QString name = QStringLiteral("stlx_w%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        EXPECT_TRUE(Admin(QStringLiteral("create database ") + name));
        m_drop << name;
        TDM dm;
        // UpgradeDatabase() works on DM, so DM points to the local module for the time of the
        // set-up. It must be set back before this function returns, or it would point to a
        // destroyed object.
        DM = &dm;
        EXPECT_TRUE(dm.openConnection(ConnectionTo(name)));
        EXPECT_TRUE(UpgradeDatabase());
        // The upgrade gave it the parameter row of a new database; a database without data has none.
        if (company)
            EXPECT_TRUE(
                RunStatement(dm, "update BasePara set Company = :c, contacts = 'Old'", {{"c", QString::fromUtf8(company)}}));
        else
            EXPECT_TRUE(RunStatement(dm, "delete from BasePara", {}));
        dm.closeConnection();
        DM = &m_dm;
        return name;
    }
    // Reads over a connection of its own, so the answer does not depend on which database the
    // wizard's module is connected to.
    QVariant ScalarIn(const QString &database, const QString &sql)
    {
        TDM dm;
        if (!dm.openConnection(ConnectionTo(database)))
            return {};
        QSqlQuery q(dm.database());
        return q.exec(sql) && q.next() ? q.value(0) : QVariant();
    }
    // The wizard on step 2 with the server's login typed.
    void ToDatabaseStep(WizardHarness &w)
    {
        w.Start();
        w.FillCompany();
        w.Next();
        ASSERT_EQ(w.host.stepnum(), 2);
        auto *step = w.PageOf<TFrmDataSet>(2);
        // The login is only typed here; the tests connect to the server by listing its databases.
        step->server = m_serverText;
        step->user = m_server.user;
        step->password = m_server.password;
    }

    QTemporaryDir m_dir;
    TDM m_dm;
    TestServer m_server;
    QString m_serverText;
    QStringList m_drop;
};

TEST_F(WizardServerDatabase, ADatabaseHoldingDataEndsTheWizardUntouched)
{
    const QString name = MakeDatabase("Existing Co");
    WizardHarness w(&m_dm, 3);
    ToDatabaseStep(w);
    auto *step = w.PageOf<TFrmDataSet>(2);
    step->SelectDatabaseKind(false);
    ASSERT_TRUE(step->ListServerDatabases());
    EXPECT_TRUE(step->databases.contains(name));
    ASSERT_TRUE(step->ChooseServerDatabase(name));
    EXPECT_EQ(step->chosenKind(), DbKind::PostgreSQL);
    // Switching the kind back changes neither the chosen database nor what it held.
    step->SelectDatabaseKind(true);
    // Calls the host directly, without the harness's ticks: the message and the request to close
    // are there before the timer runs.
    w.host.Next();
    EXPECT_EQ(w.op.informed.last(), w.context.WizardCaption + '|' + MessageSectionText("Msg220", "检测到数据库有数据,向导退出"));
    EXPECT_TRUE(w.host.closeRequested());
    // The connection is stored although the wizard ends; what stays untouched is the database's
    // own row, whose contact is still "Old" and not the typed "Ann".
    EXPECT_EQ(StoredConnection(), ConnectionTo(name));
    EXPECT_EQ(ScalarIn(name, "select count(*) from BasePara").toInt(), 1);
    EXPECT_EQ(ScalarIn(name, "select Company || '|' || contacts from BasePara").toString(), QStringLiteral("Existing Co|Old"));
    EXPECT_FALSE(w.host.FormClose());
}

TEST_F(WizardServerDatabase, NextWritesTheChosenDatabaseAfterAListing)
{
    // Without a BasePara row the database counts as holding no data, so Next goes on instead of
    // ending the wizard.
    const QString name = MakeDatabase(nullptr);
    WizardHarness w(&m_dm, 3);
    ToDatabaseStep(w);
    auto *step = w.PageOf<TFrmDataSet>(2);
    ASSERT_TRUE(step->ListServerDatabases());
    ASSERT_TRUE(step->ChooseServerDatabase(name));
    // Listing again moves the connection to the server alone.
    ASSERT_TRUE(step->ListServerDatabases());
    w.Next();
    EXPECT_EQ(w.host.stepnum(), 3);
    EXPECT_FALSE(w.host.closeRequested());
    EXPECT_EQ(ScalarIn(name, "select Company from BasePara").toString(), QStringLiteral("Acme"));
    EXPECT_EQ(m_dm.connectionString(), ConnectionTo(name)) << "the later steps work on the chosen database";
    EXPECT_EQ(StoredConnection(), ConnectionTo(name));
}

TEST_F(WizardServerDatabase, ANewDatabaseIsCreatedAsTypedAndFilled)
{
    // The delivered creation script, as the build renders it.
    ASSERT_TRUE(QDir().mkpath(AppDir() + QStringLiteral("sql")));
    {
        QFile script(CreationScriptPath());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(CreationScript(DbKind::PostgreSQL).toUtf8());
    }
    // The apostrophe, the quotes, the blanks and the capital letters each go wrong if the name is
    // put into a statement unquoted; PostgreSQL would also fold the capitals to small letters.
    const QString name = QStringLiteral("Bob's \"W%1\" db").arg(QRandomGenerator::global()->generate(), 0, 16);
    // Noted before the creation, so that the database is dropped even when an assertion ends the
    // test halfway.
    m_drop << name;
    WizardHarness w(&m_dm, 3);
    ToDatabaseStep(w);
    auto *step = w.PageOf<TFrmDataSet>(2);
    ASSERT_TRUE(step->ListServerDatabases());
    int batches = 0;
    // The callback receives the number of batches run so far; the last number reported must equal
    // the number of batches in the script.
    ASSERT_TRUE(step->CreateServerDatabase(name, [&](int run) { batches = run; }));
    EXPECT_EQ(batches, CreationScriptBatches(CreationScript(DbKind::PostgreSQL)).size());
    EXPECT_EQ(w.op.informed.last(), w.context.WizardCaption + '|' + MessageSectionText("SUCCESS", "SUCCESS"));
    EXPECT_EQ(step->dbstr(), ConnectionTo(name));
    TDM admin;
    ASSERT_TRUE(admin.openConnection(ConnectionTo(QStringLiteral("postgres"))));
    QSqlQuery q(admin.database());
    ASSERT_TRUE(q.prepare(QStringLiteral("select count(*) from pg_database where datname = ?")));
    // The name is bound as a value, so its apostrophe needs no escaping and the comparison is
    // exact, letter case included.
    q.addBindValue(name);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    admin.closeConnection();

    w.Next();
    EXPECT_EQ(w.host.stepnum(), 3);
    EXPECT_EQ(ScalarIn(name, "select Company from BasePara").toString(), QStringLiteral("Acme"));
    EXPECT_EQ(ScalarIn(name, "select count(*) from OPInfo").toInt(), 1) << "the upgrade before step 3 ran on it";

    // A listed name, in any letter case, is refused.
    w.Back();
    // Remembers how many boxes were shown so far, so that the comparison below sees only those of
    // the refused creation.
    const int shown = w.op.informed.size();
    // PostgreSQL itself would take the name in capitals as a different database, so the refusal
    // has to come from the step's own comparison with the listed names.
    EXPECT_FALSE(step->CreateServerDatabase(name.toUpper()));
    EXPECT_EQ(w.op.informed.mid(shown),
              QStringList{w.context.WizardCaption + '|' + MessageSectionText("Msg224", "已有数据库，重新选择")});
}

} // namespace
