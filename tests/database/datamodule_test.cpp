/*
 * Checks the data module's queries on both kinds of database: snapshots with parameters, order,
 * filter and locate, the fields calculated or looked up beside the stored ones, and date-times
 * that keep their digits in every time zone. The cases insert rows with Exec, open a query of DM
 * and walk it or position it with locate before reading fields. A single plain test covers how
 * DbDateTime reads text and needs no connection.
 */
#include "dbtest.h"

#include "core/db/dbvalues.h"

class DataModuleTest : public DbTest
{
};

// Query snapshots: parameters, date-times, index order, filter and locate, the same on both kinds.
TEST_P(DataModuleTest, QuerySnapshotOrderFilterLocate)
{
    OpenFreshDatabase();
    const QDateTime base(QDate(2024, 5, 1), QTime(8, 0, 0));
    // The minutes count from 08:00. The last three users are entered out of order, so that sorting
    // has something to do.
    const struct
    {
        const char *user;
        int minutes;
        int sensor;
    } rows[] = {{"20", 0, 1}, {"10", 5, 2}, {"20", 65, 1}, {"3", 30, 2}};
    for (const auto &r : rows)
        Exec(QStringLiteral("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,Checked) values(:u,:t,0,:s,:c)"),
             {{"u", QString::fromLatin1(r.user)}, {"t", base.addSecs(r.minutes * 60)}, {"s", r.sensor}, {"c", true}});

    TQuery &q = DM->Qryrecord;
    // Both ends of "between" belong to the range, here 08:00 to 09:00. The rows at 0, 5 and 30
    // minutes qualify, the one at 65 minutes (09:05) does not, which leaves three.
    q.setSql(QStringLiteral("select * from Checkinout where CheckTime between :Rq1 and :Rq2 order by Logid"));
    q.setParam(QStringLiteral("Rq1"), base);
    q.setParam(QStringLiteral("Rq2"), base.addSecs(3600));
    ASSERT_TRUE(q.open()) << q.lastError().toStdString();
    EXPECT_EQ(q.recordCount(), 3);
    // Opening puts the cursor on the first row, here user 20 at 08:00 because the statement orders
    // by Logid.
    EXPECT_EQ(q.fieldByName(QStringLiteral("CheckTime")).asString(), "2024-05-01 08:00:00");
    // Field names are found whatever their letter case.
    EXPECT_EQ(q.fieldByName(QStringLiteral("checktime")).asDateTime(), WallClock(base.date(), base.time()));
    EXPECT_TRUE(q.fieldByName(QStringLiteral("Checked")).asBoolean());

    q.setIndexFieldNames(QStringLiteral("Userid;CheckTime"));
    QStringList order;
    for (q.first(); !q.eof(); q.next())
        order << q.fieldByName(QStringLiteral("Userid")).asString();
    // Userid is text, so "3" comes after "20".
    EXPECT_EQ(order, QStringList({"10", "20", "3"}));
    q.setFilter(QStringLiteral("Sensorid=2"));
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_TRUE(q.locate(QStringLiteral("Userid"), {QStringLiteral("3")}));
    // Locate looks only at rows that pass the filter. User 20 has sensor 1 and is hidden until the
    // filter is cleared.
    EXPECT_FALSE(q.locate(QStringLiteral("Userid"), {QStringLiteral("20")}));
    q.clearFilter();
    EXPECT_TRUE(q.locate(QStringLiteral("Userid"), {QStringLiteral("20")}));
    // The snapshot is read-only: changes go to the database as statements.
    EXPECT_FALSE(q.edit());
    EXPECT_FALSE(q.append());
    // Reopened with the same order.
    ASSERT_TRUE(q.refresh());
    EXPECT_EQ(q.indexFields().join(';').toLower(), "userid;checktime");

    // A failing statement reports its error and leaves the query closed.
    q.setSql(QStringLiteral("select * from NoSuchTable"));
    EXPECT_FALSE(q.open());
    EXPECT_FALSE(q.isOpen());
    EXPECT_FALSE(q.lastError().isEmpty());
}

TEST_P(DataModuleTest, CalculatedAndLookupFields)
{
    OpenFreshDatabase();
    Exec(QStringLiteral("insert into Dept(Deptid,DeptName,SupDeptid) values(5,'Sales',0)"));
    Exec(QStringLiteral("insert into Userinfo(Userid,Name,Deptid,UserCode) values('00123','Ann',5,'A-1')"));
    // Department 9 does not exist, so the lookup of Bob's department finds nothing.
    Exec(QStringLiteral("insert into Userinfo(Userid,Name,Deptid) values('A12','Bob',9)"));
    ASSERT_TRUE(DM->QryUser.open());
    ASSERT_TRUE(DM->QryUser.locate(QStringLiteral("userid"), {QStringLiteral("00123")}));
    // uid64 is the user's number as an integer: "00123" gives 123. "A12" is no number and gives
    // null below, not 0.
    EXPECT_EQ(DM->QryUser.fieldByName(QStringLiteral("uid64")).asLargeInt(), 123);
    EXPECT_EQ(DM->QryUser.fieldByName(QStringLiteral("DeptName")).asString(), "Sales");
    ASSERT_TRUE(DM->QryUser.locate(QStringLiteral("userid"), {QStringLiteral("A12")}));
    EXPECT_TRUE(DM->QryUser.fieldByName(QStringLiteral("uid64")).isNull());
    EXPECT_TRUE(DM->QryUser.fieldByName(QStringLiteral("DeptName")).isNull());

    Exec(QStringLiteral("insert into LeaveClass(Classid,Classname) values(7,'Sick')"));
    // The three class numbers take different ways to a name: 0 has a fixed text, 7 is found in
    // LeaveClass and 8 is in neither, which gives an empty text. The day is 1 + c, so the begin
    // times differ.
    for (int c : {0, 7, 8})
        Exec(QStringLiteral("insert into UserLeave(userid,BeginTime,LeaveClassid) values('00123',:t,:c)"),
             {{"t", QDateTime(QDate(2024, 1, 1 + c), QTime(8, 0))}, {"c", c}});
    // The calculation must not touch what a caller holds in DM->Qry.
    DM->Qry.setSql(QStringLiteral("select Name from Userinfo order by Name"));
    ASSERT_TRUE(DM->Qry.open());
    ASSERT_TRUE(DM->TabFree.open());
    QStringList types;
    // Sorting by LeaveClassid fixes the order 0, 7, 8 that the expected list relies on.
    for (DM->TabFree.setIndexFieldNames(QStringLiteral("LeaveClassid")), DM->TabFree.first(); !DM->TabFree.eof();
         DM->TabFree.next())
        types << DM->TabFree.fieldByName(QStringLiteral("LeaveType")).asString();
    EXPECT_EQ(types, QStringList({"公出", "Sick", ""}));
    // After the loop the fields still read the last row. All three leaves belong to user 00123, so
    // the name and department are the same on each.
    EXPECT_EQ(DM->TabFree.fieldByName(QStringLiteral("Username")).asString(), "Ann");
    EXPECT_EQ(DM->TabFree.fieldByName(QStringLiteral("Deptname")).asString(), "Sales");
    EXPECT_TRUE(DM->Qry.isOpen());
    EXPECT_EQ(DM->Qry.recordCount(), 2);
    EXPECT_EQ(DM->Qry.fieldByName(QStringLiteral("Name")).asString(), "Ann");

    // The query's own condition asks for a.lsh=0; turned into a.lsh>0 it returns the leaves stored
    // above.
    DM->QryFree.setSql(DM->QryFree.sql().replace(QStringLiteral("where a.lsh=0"), QStringLiteral("where a.lsh>0")));
    ASSERT_TRUE(DM->QryFree.open()) << DM->QryFree.lastError().toStdString();
    EXPECT_TRUE(DM->QryFree.locate(QStringLiteral("LeaveType"), {QStringLiteral("Sick")}));

    // Flags 1 and 3 have a text, 4 has none and must give an empty one.
    for (int flag : {1, 3, 4})
        Exec(QStringLiteral("insert into CheckLog(userid,Checktype,OPFlag) values('00123',1,:f)"), {{"f", flag}});
    DM->QryRlog.setSql(QStringLiteral("select * from CheckLog order by OPFlag"));
    ASSERT_TRUE(DM->QryRlog.open());
    QStringList edits;
    for (DM->QryRlog.first(); !DM->QryRlog.eof(); DM->QryRlog.next())
        edits << DM->QryRlog.fieldByName(QStringLiteral("Edittype")).asString();
    EXPECT_EQ(edits, QStringList({"增加", "删除", ""}));
    EXPECT_EQ(DM->QryRlog.fieldByName(QStringLiteral("UserCode")).asString(), "A-1");
}

// Stored times carry no zone: times in the daylight-saving gaps and repeated hours of common zones (the
// tests run under several TZ values) come back with the digits they were stored with.
TEST_P(DataModuleTest, StoredTimesKeepTheirDigitsInEveryZone)
{
    OpenFreshDatabase();
    const QStringList times = {
        "2024-03-31 01:30:00", // Europe/London: gap
        "2024-03-31 02:30:00", // Europe/Berlin: gap
        "2024-10-27 01:30:00", // Europe/London: repeated hour
        "2024-03-10 02:30:00", // America/New_York: gap
        "2018-11-04 00:30:00", // America/Sao_Paulo: gap at midnight
        "1991-04-14 02:30:00", // Asia/Shanghai: gap
        "2024-06-01 12:00:00",
    };
    // The times go in as text, so no date-time class can shift them before they are stored.
    for (int i = 0; i < times.size(); ++i)
        Exec(QStringLiteral("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid) values(:u,:t,0,1)"),
             {{"u", QString::number(i + 1)}, {"t", times[i]}});
    TQuery &q = DM->Qryrecord;
    q.setSql(QStringLiteral("select * from Checkinout order by CheckTime"));
    ASSERT_TRUE(q.open()) << q.lastError().toStdString();
    // Year-first digits of fixed width sort as text just as they do as times, so this list matches
    // "order by CheckTime": 1991 comes first, October 2024 last.
    QStringList sorted = times;
    sorted.sort();
    QStringList texts, fromDateTimes;
    for (q.first(); !q.eof(); q.next()) {
        texts << q.fieldByName(QStringLiteral("CheckTime")).asString();
        // Both ways of reading are checked. A time in a gap does not exist in that zone, so
        // treating it as local time would make it invalid or move it.
        const QDateTime dt = q.fieldByName(QStringLiteral("CheckTime")).asDateTime();
        EXPECT_TRUE(dt.isValid()) << texts.last().toStdString();
        fromDateTimes << dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    EXPECT_EQ(texts, sorted);
    EXPECT_EQ(fromDateTimes, sorted);

    // A time read back and written again as a parameter finds its own row.
    for (const QString &time : times) {
        const QDateTime dt = DbDateTime(time);
        ASSERT_TRUE(dt.isValid()) << time.toStdString();
        // The stored times all differ, so a parameter that keeps its digits matches exactly one
        // row.
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from Checkinout where CheckTime = :t"), {{"t", dt}}).toInt(), 1)
            << time.toStdString();
    }
}

TEST(StoredTimes, TextForms)
{
    // The date may stand alone (midnight) or be followed by a blank or "T" and a time with or
    // without seconds. A fraction counts as such: ".25" is 250 ms. Outer blanks are dropped. Days
    // that do not exist, hour 24, a single-digit second, slashes and a zone offset are refused
    // whole, not read in part.
    const struct
    {
        const char *text;
        const char *read; // empty: refused
    } cases[] = {
        {"2024-03-31 01:30:00", "2024-03-31 01:30:00.000"},
        {"2024-03-31T02:30:59", "2024-03-31 02:30:59.000"},
        {"2024-03-31 02:30", "2024-03-31 02:30:00.000"},
        {"2024-03-31", "2024-03-31 00:00:00.000"},
        {" 2024-03-31 02:30:00.25 ", "2024-03-31 02:30:00.250"},
        {"2024-02-30 08:00:00", ""},
        {"2024-03-31 24:00:00", ""},
        {"2024-03-31 08:00:0", ""},
        {"2024/03/31 08:00:00", ""},
        {"", ""},
        {"2024-03-31 08:00:00+02", ""},
    };
    for (const auto &c : cases) {
        const QDateTime dt = DbDateTime(QString::fromLatin1(c.text));
        EXPECT_EQ(dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString(), QString::fromLatin1(c.read))
            << c.text;
    }
    // A date-time of any zone keeps its digits.
    const QDateTime local(QDate(2024, 6, 1), QTime(12, 0));
    // The date-time is built in the zone of the test process, and the conversion must take over
    // its digits without converting them to another zone.
    EXPECT_EQ(DbDateTime(local).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), "2024-06-01 12:00:00");
}

STLX_BOTH_KINDS(DataModuleTest);
