// The tool only reads: its connection refuses every write, a run leaves the database as it was, and it
// reads while the main program writes.
#include "core/db/query.h"
#include "migration/readonlydatabase.h"
#include "migration_fixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
using End = MigrationRun::End;

class ReadOnly : public MigrationTest
{
protected:
    void SetUp() override
    {
        MigrationTest::SetUp();
        AddDept(QStringLiteral("研发部"));
        AddEmployee("1", {{"name", "Ann"}, {"dept", DeptId(QStringLiteral("研发部"))}, {"pic", QByteArray("photo")}});
        AddTemplate("1", 3, QByteArray(338, 'f'));
        AddRecord("1", "2024-03-14 08:00:00");
    }
    // Every row of the tables the tool reads, as text.
    QByteArray Digest()
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const char *sql :
             {"select * from dept order by deptid", "select * from userinfo order by userid",
              "select * from userfinger order by userid, fingerid", "select * from checkinout order by logid"}) {
            TQuery q(DM);
            q.setSql(QLatin1String(sql));
            EXPECT_TRUE(q.open()) << sql;
            for (q.first(); !q.eof(); q.next())
                for (int i = 0; i < q.fieldCount(); ++i)
                    hash.addData(q.value(i).toByteArray() + '\x1f');
        }
        return hash.result();
    }
};

TEST_P(ReadOnly, TheToolsConnectionRefusesEveryWrite)
{
    ReadOnlyDatabase db;
    QString error;
    ASSERT_TRUE(db.open(connectionString(), &error)) << error.toStdString();
    QSqlQuery q(db.database());
    EXPECT_TRUE(q.exec("select count(*) from dept"));
    for (const char *write : {"insert into dept (deptname, supdeptid) values ('x', 0)", "update userinfo set name = 'y'",
                              "delete from checkinout", "create table stolen (a int)", "drop table userfinger"})
        EXPECT_FALSE(q.exec(QLatin1String(write))) << write;
    EXPECT_EQ(Scalar("select count(*) from dept").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from checkinout").toInt(), 1);
}

TEST_P(ReadOnly, ARunLeavesTheDatabaseAsItWas)
{
    const QByteArray before = Digest();
    QByteArray fileBefore;
    const QString file = m_dir.filePath("DB/Stellanox.db");
    if (kind() == DbKind::SQLite) {
        // The main program is not running: its database file is closed.
        DM->closeConnection();
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        fileBefore = f.readAll();
    }
    EXPECT_EQ(Run(), End::Completed);
    EXPECT_EQ(cloud->calls().size(), 6); // the login and one upload of each kind
    if (kind() == DbKind::SQLite) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), fileBefore);
        ASSERT_TRUE(DM->openConnection(connectionString()));
    }
    EXPECT_EQ(Digest(), before);
}

TEST_P(ReadOnly, ItReadsWhileTheMainProgramWrites)
{
    for (int i = 0; i < 30; ++i)
        AddRecord("2", QStringLiteral("2024-03-14 09:%1:00").arg(i, 2, 10, QLatin1Char('0')));
    // The main program stores check-ins and a department while the tool walks its rows.
    bool written = true;
    view.onRow = [&](int row) {
        TQuery q(DM);
        q.setSql("insert into checkinout (userid, checktime, checktype, sensorid, worktype) values (:id, :t, 0, 1, 0)");
        q.setParam("id", "3");
        q.setParam("t", QStringLiteral("2024-03-15 10:00:%1").arg(row % 60, 2, 10, QLatin1Char('0')));
        written = q.execSql() && written;
    };
    EXPECT_EQ(Run(), End::Completed) << view.lines.join('\n').toStdString();
    EXPECT_TRUE(written);
    EXPECT_EQ(Scalar("select count(*) from checkinout where userid = '3'").toInt(), view.rows);
    // The records read are those stored when the phase's statement began: the fixture's 31 and the four
    // written during the earlier phases.
    EXPECT_EQ(view.lines.back(), QStringLiteral("记录导入完成，记录数：35"));
}

STLX_BOTH_KINDS(ReadOnly);
} // namespace
