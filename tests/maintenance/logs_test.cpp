// The operator log and the record modification log: their searches and the undo of log entries.
#include "attendance/maintenance/logpages.h"
#include "maintenance_fixture.h"

#include <optional>

namespace {

// Both pages work on the fixture's DM and op: a search leaves its rows in DM->QryOlog or
// DM->QryRlog, where Column reads them, and op keeps what was asked and told.
class LogPages : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        operators.emplace(*DM, op);
        changes.emplace(*DM, op);
    }
    // A sensor, workType or attFlag left out is bound as a null of type int, so the column holds
    // null and not 0. That is how an entry from an older log, without these values, is made.
    int LogEntry(const char *user, const char *time, int type, int flag, const QVariant &sensor = {},
                 const QVariant &workType = {}, const QVariant &attFlag = {})
    {
        Exec("insert into CheckLog(userid,Checktime,Checktype,OPFlag,Sensorid,worktype,attflag,Whys,OPname) "
             "values(:u,:t,:c,:f,:s,:w,:a,'test','CLERK')",
             {{"u", QString::fromLatin1(user)},
              {"t", QString::fromLatin1(time)},
              {"c", type},
              {"f", flag},
              {"s", sensor.isValid() ? sensor : QVariant(QMetaType(QMetaType::Int))},
              {"w", workType.isValid() ? workType : QVariant(QMetaType(QMetaType::Int))},
              {"a", attFlag.isValid() ? attFlag : QVariant(QMetaType(QMetaType::Int))}});
        // The new entry's id is read back as the highest Logid, which holds as long as ids ascend
        // and nothing else writes to the table in between.
        return Scalar("select max(Logid) from CheckLog").toInt();
    }
    // Goes through the query's current rows from the first and leaves it at its end; no rows give
    // an empty list.
    QStringList Column(TQuery &q, const char *field)
    {
        QStringList values;
        for (q.first(); !q.eof(); q.next())
            values << q.fieldByName(QString::fromLatin1(field)).asString();
        return values;
    }
    std::optional<TOperatorLogPage> operators;   // made in SetUp, once the database is there
    std::optional<TModificationLogPage> changes; // made in SetUp, once the database is there
};

TEST_P(LogPages, TheOperatorLogListsTheDaysOfThePeriodOldestFirst)
{
    // zed is stored before amy, so an item list ordered by insertion would put zed first; the
    // check on OperatorItems below wants them by name.
    Exec("insert into OPInfo(OPName) values('zed')");
    Exec("insert into OPInfo(OPName) values('amy')");
    const int zed = Scalar("select OPID from OPInfo where OPName = 'zed'").toInt();
    const int amy = Scalar("select OPID from OPInfo where OPName = 'amy'").toInt();
    const QDate today = QDate::currentDate();
    const auto entry = [&](int opid, const QDate &day, const char *time, const char *text) {
        Exec("insert into OPLog(OPid,OPlog,Optime) values(:o,:l,:t)",
             {{"o", opid}, {"l", QString::fromLatin1(text)}, {"t", day.toString("yyyy-MM-dd ") + QString::fromLatin1(time)}});
    };
    // The period searched is yesterday to today. This entry lies one second before it; the one at
    // 00:00:00 tomorrow still counts, the one at 00:00:01 does not.
    entry(zed, today.addDays(-2), "23:59:59", "too old");
    entry(amy, today.addDays(-1), "00:00:00", "yesterday");
    entry(zed, today, "12:00:00", "today");
    entry(amy, today.addDays(1), "00:00:00", "midnight after");
    entry(zed, today.addDays(1), "00:00:01", "tomorrow");

    const QStringList items = operators->OperatorItems();
    EXPECT_EQ(items.first(), QStringLiteral("<全部>"));
    EXPECT_LT(items.indexOf("amy"), items.indexOf("zed"));
    ASSERT_EQ(operators->Search(QStringLiteral("<全部>"), today.addDays(-1), today), TActionOutcome::Done);
    EXPECT_EQ(Column(DM->QryOlog, "OPlog"), QStringList({"yesterday", "today", "midnight after"}));
    EXPECT_EQ(Column(DM->QryOlog, "OPname"), QStringList({"amy", "zed", "amy"}));
    // An entry at exactly midnight must still show its time and not shrink to the bare date.
    EXPECT_EQ(Column(DM->QryOlog, "Optime").first(), today.addDays(-1).toString("yyyy-MM-dd") + " 00:00:00");
    ASSERT_EQ(operators->Search(QStringLiteral("zed"), today.addDays(-1), today), TActionOutcome::Done);
    EXPECT_EQ(Column(DM->QryOlog, "OPlog"), QStringList{"today"});
    // A period whose end lies before its beginning gives Nothing, not an empty Done.
    EXPECT_EQ(operators->Search(QStringLiteral("<全部>"), today, today.addDays(-2)), TActionOutcome::Nothing);

    // The fixture grants items 5 to 9 of this word; with 6, 7 and 8 taken away the same search is
    // refused.
    LoginUser.Power[13] = RightsWord({5, 9});
    EXPECT_EQ(operators->Search(QStringLiteral("<全部>"), today, today), TActionOutcome::Refused);
}

TEST_P(LogPages, TheModificationLogTakesAnEmployeeOrTheDepartments)
{
    // Stored before the two entries of 1 May, so the expected lists below come out right only when
    // the search sorts by time and not by Logid.
    LogEntry("12", "2024-05-02 09:00:00", 0, 1);
    LogEntry("3", "2024-05-01 09:00:00", 1, 2);
    LogEntry("7", "2024-05-01 10:00:00", 0, 3);
    LogEntry("12", "2024-05-04 00:00:00", 0, 3); // the start of the day after the period
    LogEntry("12", "2024-05-04 00:00:01", 0, 3);

    EXPECT_EQ(changes->EmployeeItems(QStringLiteral("4")), QStringList({"<全部>", "7    Dee"}));
    ASSERT_EQ(changes->Search(QStringLiteral("2,3"), QStringLiteral("<全部>"), QDate(2024, 5, 1), QDate(2024, 5, 3)),
              TActionOutcome::Done);
    EXPECT_EQ(Column(DM->QryRlog, "Checktime"),
              QStringList({"2024-05-01 09:00:00", "2024-05-02 09:00:00", "2024-05-04 00:00:00"}));
    EXPECT_EQ(Column(DM->QryRlog, "Username"), QStringList({"Bob", "Ann", "Ann"}));
    EXPECT_EQ(Column(DM->QryRlog, "Edittype"), QStringList({"修改", "增加", "删除"}));
    // Dee belongs to department 4, yet is found with "2,3" given: once an employee is chosen, the
    // departments no longer limit the search.
    ASSERT_EQ(changes->Search(QStringLiteral("2,3"), QStringLiteral("7    Dee"), QDate(2024, 5, 1), QDate(2024, 5, 3)),
              TActionOutcome::Done);
    EXPECT_EQ(Column(DM->QryRlog, "userid"), QStringList{"7"});
    EXPECT_EQ(changes->Search(QStringLiteral("2,3"), QString(), QDate(2024, 5, 3), QDate(2024, 5, 1)), TActionOutcome::Nothing);
}

TEST_P(LogPages, UndoPutsBackWhatEachKindOfEntryChanged)
{
    InZones([&](const char *) {
        // The body runs once for each zone on the same database, so what the previous pass left
        // must go first.
        Exec("delete from Checkinout");
        Exec("delete from CheckLog");
        // Times inside the clock changes of Berlin (2024-03-31 02:xx) and Santiago (2024-09-08 00:xx).
        AddCheckin("12", "2024-03-31 02:10:00", 0); // added by hand
        AddCheckin("12", "2024-03-31 02:20:00", 4); // modified from state 1
        // Gives the modified record a Checked of 1, so that the 0 expected after the undo shows
        // the flag being reset along with the state.
        Exec("update Checkinout set Checked = 1 where CheckType = 4");
        // The fourth argument decides the undo: 1 (added) removes the record, 2 (modified) puts
        // back the logged state, here 1 in place of 4, and 3 (deleted) stores the record again.
        const QList<int> entries{
            LogEntry("12", "2024-03-31 02:10:00", 0, 1),
            LogEntry("12", "2024-03-31 02:20:00", 1, 2),
            LogEntry("12", "2024-09-08 00:30:00", 5, 3, 9, 2, 16), // deleted, with what the record held
            LogEntry("3", "2024-09-08 00:40:00", 1, 3),            // deleted, from an older log without them
            LogEntry("100", "2024-05-01 08:00:00", 0, 1),          // its record is gone already
        };
        EXPECT_EQ(changes->Undo(entries), TActionOutcome::Done);
        EXPECT_EQ(op.asked.last(), Sure("确定要恢复选中的记录吗？"));
        // The 02:10 record is gone, 02:20 is back at state 1, and the deleted 00:30 record has
        // returned with state 5, the wall-clock times unchanged in each zone.
        EXPECT_EQ(Checkins("12"), QStringList({"2024-03-31 02:20:00 1 0 2", "2024-09-08 00:30:00 5 0 2"}));
        EXPECT_EQ(Scalar("select count(*) from Checkinout where Userid = '12' and Sensorid = 9 and WorkType = 2 and "
                         "AttFlag = 16 and OpenDoorFlag = 0 and Exported = 0")
                      .toInt(),
                  1);
        EXPECT_EQ(Checkins("3"), QStringList{"2024-09-08 00:40:00 1 0 2"});
        EXPECT_TRUE(LogEntries().isEmpty()); // each undone once
        EXPECT_FALSE(op.busy);
    });
}

TEST_P(LogPages, AnEntryThatCannotBeUndoneStaysAndIsNamed)
{
    AddCheckin("12", "2024-05-02 08:00:00", 0);
    // The logged state is 1 and the present record's is 0, so the check on Checkins below would
    // notice if the undo overwrote it.
    const int taken = LogEntry("12", "2024-05-02 08:00:00", 1, 3); // a record is back at that time
    const int unknown = LogEntry("3", "2024-05-02 09:00:00", 1, 7);
    // There is no such record to remove, which still counts as undone. Standing last, it also
    // shows that two failures before it do not stop the run.
    const int fine = LogEntry("3", "2024-05-02 10:00:00", 1, 1);
    ASSERT_EQ(changes->Search(QStringLiteral("2,3"), QString(), QDate(2024, 5, 2), QDate(2024, 5, 2)), TActionOutcome::Done);
    EXPECT_EQ(DM->QryRlog.recordCount(), 3);

    EXPECT_EQ(changes->Undo({taken, unknown, fine}), TActionOutcome::Failed);
    EXPECT_EQ(op.informed, QStringList{Box("以下记录未能恢复：\n12 2024-05-02 08:00:00\n3 2024-05-02 09:00:00")});
    EXPECT_EQ(Checkins("12"), QStringList{"2024-05-02 08:00:00 0 0 2"});
    EXPECT_EQ(LogEntries().size(), 2);
    EXPECT_EQ(DM->QryRlog.recordCount(), 2); // the list is read again

    // Cancelling the question, or selecting nothing, changes nothing.
    op.answers.push_back({false, false, false});
    EXPECT_EQ(changes->Undo({taken}), TActionOutcome::Nothing);
    EXPECT_EQ(changes->Undo({}), TActionOutcome::Nothing);
    // Items 5 and 8 remain, without 9: the undo is refused and both entries stay.
    LoginUser.Power[13] = RightsWord({5, 8});
    EXPECT_EQ(changes->Undo({taken}), TActionOutcome::Refused);
    EXPECT_EQ(LogEntries().size(), 2);
}

} // namespace

STLX_BOTH_KINDS(LogPages);
