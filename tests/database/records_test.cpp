/*
 * Runs the record helpers against real databases of both kinds: device grants, deletion of a
 * user's rows, the operator log, leave classes, custom fields and operator passwords. Each
 * database test starts with OpenFreshDatabase, since SetUp opens no connection, then adds the rows
 * it needs, calls the helper and reads the result back. Some inputs carry SQL fragments, which
 * must be dropped, match nothing or be stored as plain text.
 */
#include "dbtest.h"

#include "core/db/dbvalues.h"

#include "core/db/operatorpassword.h"
#include "core/db/records.h"
#include "core/scrambler.h"

class RecordsTest : public DbTest
{
};

TEST(IdList, OnlyIntegersReachSql)
{
    // " 5" is accepted despite its space; the empty item, "x" and "7) or 1=1" are no integers and
    // drop out, while -2 stays.
    EXPECT_EQ(ParseIdList(QStringLiteral("0,3, 5,,x,7) or 1=1,-2")), QList<int>({0, 3, 5, -2}));
    EXPECT_EQ(SqlIdList({0, 3, 5}), "0,3,5");
    // An empty list gives "0", so an "in (...)" around it stays valid; PostgreSQL rejects "in ()".
    EXPECT_EQ(SqlIdList({}), "0");
}

TEST_P(RecordsTest, UserDevicesGrantAndList)
{
    OpenFreshDatabase();
    for (int n : {3, 5, 6})
        Exec(QStringLiteral("insert into FingerClient(Clientid,ClientNumber) values(:n,:n)"), {{"n", n}});
    // Device 99 is not in FingerClient, so only 3 and 5 get a row.
    GrantUserDevices(QStringLiteral("42"), QStringLiteral("3,5,99"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from UserPower where Userid='42'")).toInt(), 2);
    // Granting again must not double the rows, and the trailing comma must not add one.
    GrantUserDevices(QStringLiteral("42"), QStringLiteral("3,5,99,"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from UserPower where Userid='42'")).toInt(), 2);
    GrantUserDevices(QStringLiteral("7"), QStringLiteral("6"));
    EXPECT_EQ(Scalar(QStringLiteral("select powerflag from UserPower where Userid='7'")).toInt(), 0);

    // Closed first, so the call below has to open the query itself.
    DM->QryMachine.close();
    EXPECT_EQ(GetUserDeviceList(QStringLiteral("42")), "3,5");
    EXPECT_EQ(DM->QryMachine.recordCount(), 2); // the filter stays set
    // The whole text counts as one user id, which nobody has, so the list is empty.
    EXPECT_EQ(GetUserDeviceList(QStringLiteral("7' or '1'='1")), "");
}

TEST_P(RecordsTest, DeleteAndMarkUser)
{
    OpenFreshDatabase();
    const QVariantMap u{{"u", QStringLiteral("9")}};
    Exec(QStringLiteral("insert into Userinfo(Userid,Deptid) values(:u,2)"), u);
    // Keep in step with the table list below: a table checked there without an insert here fails
    // the count for user 10.
    const char *inserts[] = {
        "insert into Checkinout(Userid,CheckTime,Sensorid) values(:u,'2024-01-01 08:00:00',1)",
        "insert into CheckLog(userid) values(:u)",
        "insert into Usershift(userid,Schid,BeginDate,EndDate) values(:u,1,'2024-01-01','2024-12-31')",
        "insert into UserTempshift(Userid,Timeid,Workdate) values(:u,1,'2024-01-01')",
        "insert into UserLeave(userid,BeginTime) values(:u,'2024-01-01 08:00:00')",
        "insert into UserPower(Userid,ClientNumber) values(:u,1)",
        "insert into UserFinger(Userid,Fingerid) values(:u,1)",
        "insert into UserAutoClass(userid,Timeid) values(:u,1)",
    };
    for (const char *sql : inserts) {
        Exec(QString::fromLatin1(sql), u);
        // User 10 is the control: these rows must survive the deletion of user 9.
        Exec(QString::fromLatin1(sql), {{"u", QStringLiteral("10")}});
    }
    ASSERT_TRUE(DeleteUserRecords(QStringLiteral("9")));
    for (const char *table :
         {"Checkinout", "CheckLog", "Usershift", "UserTempshift", "UserLeave", "UserPower", "UserFinger", "UserAutoClass"}) {
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1 where Userid='9'").arg(QLatin1String(table))).toInt(), 0)
            << table;
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1 where Userid='10'").arg(QLatin1String(table))).toInt(), 1)
            << table;
    }
    // DeleteUserRecords leaves the Userinfo row in place; MarkUserLeft then moves it from
    // department 2 to -1.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from Userinfo")).toInt(), 1);
    ASSERT_TRUE(MarkUserLeft(QStringLiteral("9")));
    EXPECT_EQ(Scalar(QStringLiteral("select Deptid from Userinfo where Userid='9'")).toInt(), -1);
}

TEST_P(RecordsTest, OperatorLogLeaveClassesCustomFields)
{
    OpenFreshDatabase();
    WriteOperatorLog(4, QStringLiteral("删除员工 '; drop table OPLog; --"));
    TQuery q(DM);
    q.setSql(QStringLiteral("select * from OPLog"));
    ASSERT_TRUE(q.open());
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("OPid")).asInteger(), 4);
    EXPECT_EQ(q.fieldByName(QStringLiteral("OPlog")).asString(), "删除员工 '; drop table OPLog; --");
    EXPECT_LE(qAbs(q.fieldByName(QStringLiteral("Optime")).asDateTime().secsTo(CurrentWallClock())), 60);

    Exec(QStringLiteral("insert into LeaveClass(Classid,Classname,ViewColor) values(2,'Sick',255)"));
    Exec(QStringLiteral("insert into LeaveClass(Classid,Classname,ViewColor) values(1,'Annual',65280)"));
    // The first two entries are not inserted by this test, and the other two come out in a
    // different order from their inserts.
    EXPECT_EQ(LeaveClassListItems(), QStringList({"", "公出", "Annual", "Sick"}));
    EXPECT_EQ(GetLeaveClassColor(QStringLiteral("Sick")), 255);
    EXPECT_EQ(GetLeaveClassColor(QStringLiteral("Nothing")), 0xFFFFFF);

    QString cached = QStringLiteral("a,");
    // The names join to "a,", the same as the cached text, so nothing is saved and the result is
    // false.
    EXPECT_FALSE(SaveCustomFieldList({QStringLiteral("a")}, cached));
    EXPECT_TRUE(SaveCustomFieldList({QStringLiteral("Blood type"), QStringLiteral("Locker")}, cached));
    EXPECT_EQ(cached, "Blood type,Locker,");
    EXPECT_EQ(Scalar(QStringLiteral("select CustomField from BasePara")).toString(), "Blood type,Locker,");
}

// An operator still stored in the older scrambled form is accepted once and gets a hash in its place.
TEST_P(RecordsTest, OperatorPasswordIsRehashed)
{
    OpenFreshDatabase();
    Exec(QStringLiteral("insert into OPInfo(OPName,OPPwd,OPGroupID) values('Clerk',:pwd,1)"),
         {{"pwd", ScrambleText(QStringLiteral("1234"), OperatorPasswordKey)}});
    // Stored as 'Clerk' but looked up as 'clerk': OPName has to compare without regard to case on
    // both kinds.
    const int id = Scalar(QStringLiteral("select OPID from OPInfo where OPName='clerk'")).toInt();
    const QString before = Scalar(QStringLiteral("select OPPwd from OPInfo where OPID=:id"), {{"id", id}}).toString();
    ASSERT_EQ(CheckOperatorPassword(before, QStringLiteral("1234")), PasswordCheck::RightLegacy);
    // The password stays the same and only its stored form changes, so the check goes from
    // RightLegacy to Right.
    ASSERT_TRUE(SetOperatorPassword(id, QStringLiteral("1234")));
    const QString after = Scalar(QStringLiteral("select OPPwd from OPInfo where OPID=:id"), {{"id", id}}).toString();
    EXPECT_EQ(CheckOperatorPassword(after, QStringLiteral("1234")), PasswordCheck::Right);
    EXPECT_FALSE(SetOperatorPassword(9999, QStringLiteral("x")));
}

// Without this the TEST_P bodies above would not run; the plain IdList test needs no database and
// runs once.
STLX_BOTH_KINDS(RecordsTest);
