/*
 * Checks the database schema against its definitions, on a freshly opened database and on one
 * built by running the creation script in batches. SchemaTables() and SchemaViews() give the
 * expected shape, and ColumnsOf tells what the database holds, with an empty answer for a table
 * that is not there. The row-level tests send SQL through DM to see which keys refuse a row and
 * which first rows a new database gets. Settings that shape those rows have to be written before
 * the database is opened.
 */
#include "dbtest.h"

#include "core/db/dbvalues.h"
#include "core/db/operatorpassword.h"
#include "core/db/schema.h"
#include "core/db/upgrade.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/inifile.h"

#include <QFile>

class SchemaTest : public DbTest
{
};

// Names are compared as sorted lower-case lists, so column order and case in the definitions do
// not matter, while a missing or an additional column fails.
TEST_P(SchemaTest, FreshDatabaseHasEveryTableColumnAndView)
{
    OpenFreshDatabase();
    for (const TableDef &table : SchemaTables()) {
        QStringList expected;
        for (const ColumnDef &c : table.columns)
            expected << c.name.toLower();
        expected.sort();
        EXPECT_EQ(ColumnsOf(table.name), expected) << table.name.toStdString();
    }
    // The lists stand in the order in which the loop below names the views. A view added in one
    // place needs its entry at the same position in the other, because i alone ties them together.
    const QStringList viewColumns[] = {
        QStringLiteral(
            "logid userid checktime checktype sensorid worktype attflag checked exported opendoorflag temperature "
            "whynoopen mask name deptid usercode duty deptname clientid clientname deviceflag statusid statuschar statustext")
            .split(' '),
        QStringLiteral("logid userid clientnumber powerflag name pwd cardnum deptid userflag mgflag groupid admingroupid "
                       "accessfrom accessto")
            .split(' '),
        QStringLiteral("schid schname cycles units beginday timeid timename intime outtime bintime eintime bouttime eouttime "
                       "latetime leavetime workdays longtime mustin mustout isfreetime isovertime")
            .split(' '),
    };
    int i = 0;
    for (const char *view : {"V_Record", "V_UserClient", "V_Class"}) {
        QStringList expected = viewColumns[i++];
        expected.sort();
        EXPECT_EQ(ColumnsOf(QLatin1String(view)), expected) << view;
    }
    EXPECT_EQ(Scalar(QStringLiteral("select databasever from BasePara")).toInt(), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from BasePara")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("select Workdaylong from BasePara")).toInt(), 480);
    EXPECT_DOUBLE_EQ(Scalar(QStringLiteral("select HOvertime from BasePara")).toDouble(), 1.5);
    // MemStat belongs to the statistics run.
    EXPECT_TRUE(ColumnsOf(QStringLiteral("MemStat")).isEmpty());
    // The table is missing until this call makes it. The second call meets an existing table and
    // has to report success too.
    EXPECT_TRUE(EnsureMemStatTable());
    EXPECT_EQ(ColumnsOf(QStringLiteral("MemStat")).size(), 18);
    EXPECT_TRUE(EnsureMemStatTable());
}

// Each key refuses a second row with the same key values and takes one that differs in one of them.
TEST_P(SchemaTest, KeysRefuseDuplicates)
{
    OpenFreshDatabase();
    // The three statements run in this order on one table. A duplicate may differ outside the key:
    // UserPower ('1',3,5) is refused after ('1',3,0) although PowerFlag differs, and ('1',4,0) is
    // taken.
    struct Case
    {
        const char *insert;
        const char *duplicate;
        const char *different;
    } cases[] = {
        {"insert into Userinfo(Userid,Name) values('1','a')", "insert into Userinfo(Userid,Name) values('1','b')",
         "insert into Userinfo(Userid,Name) values('2','b')"},
        {"insert into Checkinout(Userid,CheckTime,Sensorid) values('1','2024-05-01 08:00:00',1)",
         "insert into Checkinout(Userid,CheckTime,Sensorid) values('1','2024-05-01 08:00:00',1)",
         "insert into Checkinout(Userid,CheckTime,Sensorid) values('1','2024-05-01 08:00:00',2)"},
        {"insert into UserPower(Userid,ClientNumber,PowerFlag) values('1',3,0)",
         "insert into UserPower(Userid,ClientNumber,PowerFlag) values('1',3,5)",
         "insert into UserPower(Userid,ClientNumber,PowerFlag) values('1',4,0)"},
        {"insert into UserFinger(Userid,Fingerid) values('1',0)", "insert into UserFinger(Userid,Fingerid) values('1',0)",
         "insert into UserFinger(Userid,Fingerid) values('1',1)"},
        {"insert into Usershift(userid,Schid,BeginDate,EndDate) values('1',1,'2024-01-01','2024-12-31')",
         "insert into Usershift(userid,Schid,BeginDate,EndDate) values('1',1,'2024-01-01','2024-12-31')",
         "insert into Usershift(userid,Schid,BeginDate,EndDate) values('1',1,'2024-01-01','2025-12-31')"},
        {"insert into UserAutoClass(userid,Timeid) values('1',1)", "insert into UserAutoClass(userid,Timeid) values('1',1)",
         "insert into UserAutoClass(userid,Timeid) values('1',2)"},
        {"insert into UserTempshift(Userid,Timeid,Workdate) values('1',1,'2024-01-01')",
         "insert into UserTempshift(Userid,Timeid,Workdate) values('1',1,'2024-01-01')",
         "insert into UserTempshift(Userid,Timeid,Workdate) values('1',1,'2024-01-02')"},
        {"insert into UserLeave(userid,BeginTime) values('1','2024-01-01 08:00:00')",
         "insert into UserLeave(userid,BeginTime) values('1','2024-01-01 08:00:00')",
         "insert into UserLeave(userid,BeginTime) values('2','2024-01-01 08:00:00')"},
        {"insert into d_day(udate) values('2024-01-01 00:00:00')", "insert into d_day(udate) values('2024-01-01 00:00:00')",
         "insert into d_day(udate) values('2024-01-02 00:00:00')"},
        {"insert into Z_MemUClass(uid,Udate,TimeName) values('1','2024-01-01','A')",
         "insert into Z_MemUClass(uid,Udate,TimeName) values('1','2024-01-01','A')",
         "insert into Z_MemUClass(uid,Udate,TimeName) values('1','2024-01-01','B')"},
        {"insert into Z_MemRecord(uid,Checktime) values('1','2024-01-01 08:00:00')",
         "insert into Z_MemRecord(uid,Checktime) values('1','2024-01-01 08:00:00')",
         "insert into Z_MemRecord(uid,Checktime) values('1','2024-01-01 08:00:01')"},
        {"insert into Z_MemAbnor(uid,Begintime) values('1','2024-01-01 08:00:00')",
         "insert into Z_MemAbnor(uid,Begintime) values('1','2024-01-01 08:00:00')",
         "insert into Z_MemAbnor(uid,Begintime) values('3','2024-01-01 08:00:00')"},
    };
    // The cases use different tables, so rows left by one do not take up a key of the next.
    for (const Case &c : cases) {
        TQuery q(DM);
        q.setSql(QString::fromLatin1(c.insert));
        EXPECT_TRUE(q.execSql()) << c.insert << q.lastError().toStdString();
        q.setSql(QString::fromLatin1(c.duplicate));
        EXPECT_FALSE(q.execSql()) << c.duplicate;
        q.setSql(QString::fromLatin1(c.different));
        EXPECT_TRUE(q.execSql()) << c.different << q.lastError().toStdString();
    }
    // The audit time is filled by the database.
    Exec(QStringLiteral("insert into CheckLog(userid,OPFlag) values('1',1)"));
    const QDateTime stamped = DbDateTime(Scalar(QStringLiteral("select DTime from CheckLog")));
    // Database and test clock may differ by two minutes either way: a stamp 90 seconds off passes,
    // one 121 seconds off fails. A stamp in a zone one hour away would be 3600 seconds off.
    EXPECT_LE(qAbs(stamped.secsTo(CurrentWallClock())), 120);
}

TEST_P(SchemaTest, DefaultOperatorGroupAndRootDeviceGroup)
{
    // Written before the database is opened, because the first operator is created during that
    // opening and takes the password from this entry. The entry holds scrambled text, not the
    // plain password.
    AttIni().writeString(QStringLiteral("System"), QStringLiteral("InitialOperatorPassword"),
                         ScrambleText(QStringLiteral("s3cret"), OperatorPasswordKey));
    OpenFreshDatabase();
    TQuery q(DM);
    q.setSql(QStringLiteral("select * from OPGroup"));
    ASSERT_TRUE(q.open());
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("OPGroupName")).asString(), "Admin");
    for (int i = 1; i <= 14; ++i)
        EXPECT_EQ(q.fieldByName(QStringLiteral("OPGroupPower%1").arg(i)).asInteger(), 2047);
    // Read now, since q is given another query next.
    const int groupId = q.fieldByName(QStringLiteral("OPGroupID")).asInteger();

    // Operator names compare without regard to case, as the login relies on.
    q.setSql(QStringLiteral("select * from OPInfo where OPName=:name"));
    // The stored name is Admin, so a row comes back only if the comparison ignores case.
    q.setParam(QStringLiteral("name"), QStringLiteral("ADMIN"));
    ASSERT_TRUE(q.open());
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("OPName")).asString(), "Admin");
    EXPECT_EQ(q.fieldByName(QStringLiteral("OPGroupID")).asInteger(), groupId);
    const QString stored = q.fieldByName(QStringLiteral("OPPwd")).asString();
    // The scrambled entry from the settings must not end up in the table as it is: the row holds a
    // hash, which accepts s3cret and refuses an empty password.
    EXPECT_TRUE(IsHashedOperatorPassword(stored));
    EXPECT_EQ(CheckOperatorPassword(stored, QStringLiteral("s3cret")), PasswordCheck::Right);
    EXPECT_EQ(CheckOperatorPassword(stored, QString()), PasswordCheck::Wrong);

    q.setSql(QStringLiteral("select * from DeviceGroup"));
    ASSERT_TRUE(q.open());
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("devicegroupname")).asString(), "All Device Group");
    EXPECT_EQ(q.fieldByName(QStringLiteral("supdevicegroupid")).asInteger(), 0);
}

TEST(CreationScript, HoldsEveryTableAsBatches)
{
    const QString script = CreationScript(DbKind::PostgreSQL);
    // A citext column can be created only once the extension exists, so it has to open the script.
    EXPECT_TRUE(script.startsWith(QStringLiteral("create extension if not exists citext\nGO\n")));
    // As many separators as statements means that the last statement is closed by GO too;
    // separators just between the statements would be one fewer. In an upgrade script, text after
    // the last GO is not run.
    EXPECT_EQ(script.count(QStringLiteral("\nGO\n")), CreateSchemaSql(DbKind::PostgreSQL).size());
    EXPECT_TRUE(
        script.contains(QStringLiteral("create table Checkinout (Logid integer generated by default as identity primary key")));
    EXPECT_TRUE(script.contains(QStringLiteral("constraint IX_Checkinout unique (Userid,CheckTime,Sensorid)")));
    // The same column has a different type in each kind of database: timestamp(0), which keeps
    // whole seconds, in PostgreSQL and text in SQLite.
    EXPECT_TRUE(script.contains(QStringLiteral("CheckTime timestamp(0)")));
    EXPECT_TRUE(CreationScript(DbKind::SQLite).contains(QStringLiteral("CheckTime text")));
}

// googletest joins parameters and TEST_P bodies when the program starts, so the SchemaTest body
// below this line runs for the same kinds.
STLX_BOTH_KINDS(SchemaTest);

// The creation script (the file the setup wizard runs on a new server database) builds the same schema
// through the batch runner.
TEST_P(SchemaTest, CreationScriptBuildsTheCurrentSchema)
{
    // The delivered file has to equal the generated script character for character. It is opened
    // without text conversion, so even Windows line ends would fail. A change to the PostgreSQL
    // definitions therefore has to go with a newly written createdb.sql.
    if (kind() == DbKind::PostgreSQL) {
        QFile delivered(QStringLiteral(STLX_PROGRAM_DIR "/sql/createdb.sql"));
        ASSERT_TRUE(delivered.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(delivered.readAll()), CreationScript(DbKind::PostgreSQL));
    }
    // OpenFreshDatabase would already create the tables, so the connection is opened directly and
    // the script does that work.
    ASSERT_TRUE(DM->openConnection(connectionString()));
    QString error;
    ASSERT_TRUE(RunSqlBatches(CreationScript(kind()), &error)) << error.toStdString();
    // Here the number of columns is compared; their names are checked on the fresh database in the
    // first test.
    for (const TableDef &table : SchemaTables())
        EXPECT_EQ(ColumnsOf(table.name).size(), table.columns.size()) << table.name.toStdString();
    for (const ViewDef &view : SchemaViews())
        EXPECT_FALSE(ColumnsOf(view.name).isEmpty()) << view.name.toStdString();
    // The upgrade then only adds the first rows.
    ASSERT_TRUE(UpgradeDatabase({}, &error)) << error.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from OPInfo")).toInt(), 1);
}
