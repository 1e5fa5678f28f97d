// A server session lost in the middle of a run (the server restarted, the session ended): the next action
// and the window's timer open the connection again, and the operator is told once.
#include "../database/dbtest.h"

#include "core/db/query.h"
#include "core/language.h"
#include "app/connectionwatch.h"
#include "platform/appdir.h"
#include "tests/support/scriptedoperator.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {

class LostSession : public DbTest
{
protected:
    // Ends every other session on the test's database from a session of its own, as a restart of the
    // server does (the server is shared with other tests: its other databases are left alone).
    void EndSessions()
    {
        QString reason;
        ASSERT_TRUE(DM->openReaderConnection(QStringLiteral("ender"), &reason)) << reason.toStdString();
        {
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("ender")));
            ASSERT_TRUE(q.exec(QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity "
                                              "where datname = current_database() and pid <> pg_backend_pid()")))
                << q.lastError().text().toStdString();
            ASSERT_TRUE(q.next());
            EXPECT_GE(q.value(0).toInt(), 1);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("ender"));
    }
    QByteArray ErrorLog()
    {
        QFile log(AppDir() + QStringLiteral("err.log"));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
};

TEST_P(LostSession, TheNextActionOpensTheConnectionAgain)
{
    OpenFreshDatabase();
    Exec("insert into Dept(DeptName,SupDeptid) values('Before',1)");

    // A read that meets the loss runs again on a new session.
    EndSessions();
    EXPECT_EQ(Scalar("select count(*) from Dept where DeptName = 'Before'").toInt(), 1);
    EXPECT_EQ(DM->reconnections(), 1);

    // A change that meets the loss is not repeated by itself; the next one is done.
    EndSessions();
    TQuery change(DM);
    change.setSql(QStringLiteral("insert into Dept(DeptName,SupDeptid) values('After',1)"));
    EXPECT_FALSE(change.execSql());
    EXPECT_TRUE(change.execSql()) << change.lastError().toStdString();
    EXPECT_EQ(Scalar("select count(*) from Dept where DeptName = 'After'").toInt(), 1);
    EXPECT_EQ(DM->reconnections(), 2);
    EXPECT_TRUE(ErrorLog().contains("the lost database connection is open again")) << ErrorLog().toStdString();

    // A connection closed on purpose (a restore) stays closed.
    DM->closeConnection();
    EXPECT_TRUE(Scalar("select count(*) from Dept").isNull());
    EXPECT_FALSE(DM->connected());
}

TEST_P(LostSession, TheTimerFindsTheLossAndTellsTheOperatorOnce)
{
    OpenFreshDatabase();
    ScriptedOperator op;
    DatabaseConnectionWatch watch;
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i)
            watch.tick(*DM, op);
    };
    ticks(DatabaseConnectionWatch::TicksBetweenProbes);
    EXPECT_TRUE(op.informed.isEmpty());

    // No action runs: the timer's probe finds the loss and opens the connection again.
    EndSessions();
    ticks(DatabaseConnectionWatch::TicksBetweenProbes);
    EXPECT_EQ(DM->reconnections(), 1);
    const QString told =
        MsgBoxCaption + QStringLiteral("|与数据库的连接曾经中断，现已恢复。中断时进行的操作可能没有完成，请检查后重做。");
    EXPECT_EQ(op.informed, QStringList{told});
    ticks(3 * DatabaseConnectionWatch::TicksBetweenProbes);
    EXPECT_EQ(op.informed.size(), 1);

    // An action that met the next loss is told of by the next tick, once.
    EndSessions();
    EXPECT_FALSE(Scalar("select count(*) from Dept").isNull());
    EXPECT_EQ(DM->reconnections(), 2);
    ticks(1);
    EXPECT_EQ(op.informed, QStringList({told, told}));
    ticks(DatabaseConnectionWatch::TicksBetweenProbes);
    EXPECT_EQ(op.informed.size(), 2);
}

} // namespace

// Only a server has a session to lose.
INSTANTIATE_TEST_SUITE_P(Kinds, LostSession, ::testing::Values(DbKind::PostgreSQL), KindName());
