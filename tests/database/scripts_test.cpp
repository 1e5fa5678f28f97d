#include "dbtest.h"

#include "core/db/upgrade.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>

class ScriptsTest : public DbTest
{
protected:
    void WriteScript(const QString &name, const QByteArray &text)
    {
        QDir().mkpath(AppDir() + QStringLiteral("UpSql"));
        QFile f(AppDir() + QStringLiteral("UpSql/") + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    bool TableExists(const QString &name) { return !ColumnsOf(name).isEmpty(); }
};

TEST_P(ScriptsTest, BatchRules)
{
    OpenFreshDatabase();
    struct Case
    {
        const char *name;
        const char *text;
        const char *created;    // tables the script creates
        const char *notCreated; // tables it must not create
        bool fails;
    } cases[] = {
        // a, b, GO, c: a and b joined without a separator run as one statement; c after the last GO does not.
        {"a.sql", "create table s1 \n(x int)\nGO\ncreate table s2 (x int)\n", "s1", "s2", false},
        // The first batch fails: no later batch runs.
        {"b.sql", "insert into nosuchtable values(1)\nGO\ncreate table s3 (x int)\nGO\n", "", "s3", true},
        // A blank before GO makes it part of the batch, which then is no statement.
        {"c.sql", "create table s4 (x int)\n GO\nGO\ncreate table s5 (x int)\nGO\n", "", "s4 s5", true},
        // GO in any case ends a batch; Windows line ends are read as line ends.
        {"d.sql", "create table s6 (x int)\r\ngo\r\ncreate table s7 (x int)\r\nGo\r\n", "s6 s7", "", false},
    };
    for (const Case &c : cases)
        WriteScript(QLatin1String(c.name), c.text);
    RunUpgradeScripts();

    for (const Case &c : cases) {
        for (const QString &t : QString::fromLatin1(c.created).split(' ', Qt::SkipEmptyParts))
            EXPECT_TRUE(TableExists(t)) << c.name << " " << t.toStdString();
        for (const QString &t : QString::fromLatin1(c.notCreated).split(' ', Qt::SkipEmptyParts))
            EXPECT_FALSE(TableExists(t)) << c.name << " " << t.toStdString();
        EXPECT_FALSE(QFile::exists(AppDir() + QStringLiteral("UpSql/") + QLatin1String(c.name))) << c.name;
        EXPECT_EQ(QFile::exists(AppDir() + QStringLiteral("UpSql/failed/") + QLatin1String(c.name)), c.fails) << c.name;
    }
    // The last failure is in err.log.
    IniFile log(AppDir() + QStringLiteral("err.log"));
    EXPECT_TRUE(log.readString(QStringLiteral("UpSql"), QStringLiteral("err")).startsWith(QStringLiteral("c.sql: ")));
    EXPECT_FALSE(log.readString(QStringLiteral("UpSql"), QStringLiteral("errtime")).isEmpty());

    // Moved scripts are not run again.
    RunUpgradeScripts();
    EXPECT_TRUE(QFile::exists(AppDir() + QStringLiteral("UpSql/failed/b.sql")));
}

STLX_BOTH_KINDS(ScriptsTest);
