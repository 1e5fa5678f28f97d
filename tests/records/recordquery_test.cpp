// The record query of the records tab and the deletion of invalid records, on both databases.
#include "attendance/records/recordstab.h"
#include "core/db/query.h"
#include "records_fixture.h"
#include "tests/support/scriptedoperator.h"

namespace {

// Seeds ten records in and around 5 March 2024 and checks which of them the records tab lists, in
// what order, and which ones it deletes. Each test builds a RecordsTab over the shared records
// query, assigns a filter and calls Search; that search decides whether Export and ClearInvalid
// are enabled and which period a deletion covers. The ids map gives each seeded record a readable
// name, and Listed turns the result rows back into those names. The scripted operator supplies
// answers and collects the messages.
class RecordQueryTest : public RecordsDbTest
{
protected:
    // Each record tests one boundary: a second outside the day, midnight, another department, a
    // terminal of another use. The argument after the terminal is AttFlag, where 128 marks an
    // invalid record; when it is left out the record is an ordinary one with flag 1.
    void SetUp() override
    {
        RecordsDbTest::SetUp();
        records.setModule(DM);
        // The period is 2024-03-05; records of the day, its edges and an invalid record of no employee.
        ids = {
            {"10 attendance", AddRecord("10", "2024-03-05 08:00:00", 3)},
            {"5 door", AddRecord("5", "2024-03-05 09:00:00", 5, 8)},
            {"9 midnight after", AddRecord("9", "2024-03-06 00:00:00", 7)},
            {"invalid, no employee", AddRecord("99999", "2024-03-05 10:00:00", 3, 128)},
            {"10 invalid", AddRecord("10", "2024-03-05 12:00:00", 9, 128)},
            {"5 day before", AddRecord("5", "2024-03-04 23:59:59", 3)},
            {"77 other department", AddRecord("77", "2024-03-05 11:00:00", 3)},
            {"5 after midnight", AddRecord("5", "2024-03-06 00:00:01", 3)},
            {"9 unknown terminal", AddRecord("9", "2024-03-05 13:00:00", 9, 2)},
            {"invalid next week", AddRecord("99999", "2024-03-12 10:00:00", 3, 128)},
        };
    }

    RecordQueryFilter Filter(int kind, const QString &userId = {}, const QString &depts = "0,1,2",
                             const QString &terminals = {}) const
    {
        RecordQueryFilter f;
        // One day as both ends still takes in the midnight that closes it: 2024-03-06 00:00:00 is
        // listed, 00:00:01 is not.
        f.from = QDate(2024, 3, 5);
        f.to = QDate(2024, 3, 5);
        f.recordKind = kind;
        f.userId = userId;
        f.deptIds = depts;
        f.terminalNumbers = terminals;
        return f;
    }

    // The names of the listed records, in the listed order.
    QStringList Listed(TQuery &q)
    {
        QStringList names;
        // Starts from the first row wherever the cursor stands and leaves it at the end. A Logid
        // missing from ids gives an empty name, which the test of employees not yet entered relies
        // on.
        for (q.first(); !q.eof(); q.next())
            names << ids.key(q.fieldByName("Logid").asInteger());
        return names;
    }

    QMap<QString, int> ids;
    ScriptedOperator op;
    TQuery records{nullptr};
};

TEST_P(RecordQueryTest, QueriesOfThePeriod)
{
    // Kinds 1, 2 and 3 choose by the terminal's use and not by AttFlag: 3 is for attendance, 5 for
    // door access, 7 for both, and the unknown 9 counts as attendance. So the midnight record,
    // with flag 1 but from terminal 7, appears under kind 3 only, and the invalid ones are left
    // out of all three. Kind 4 ignores both employee and department: asking for employee 5 in
    // department 2 still lists the record of employee 10, who is in department 1.
    const struct
    {
        const char *what;
        RecordQueryFilter filter;
        QStringList listed;
    } cases[] = {
        {"all kinds, no employee: the invalid records come with the departments",
         Filter(0),
         {"5 door", "9 unknown terminal", "9 midnight after", "10 attendance", "10 invalid", "invalid, no employee"}},
        {"nothing chosen in the kind list acts as all",
         Filter(-1),
         {"5 door", "9 unknown terminal", "9 midnight after", "10 attendance", "10 invalid", "invalid, no employee"}},
        {"one department", Filter(0, {}, "1"), {"5 door", "10 attendance", "10 invalid", "invalid, no employee"}},
        {"an employee and all kinds: his invalid records too", Filter(0, "10"), {"10 attendance", "10 invalid"}},
        {"an employee and attendance", Filter(1, "10"), {"10 attendance"}},
        {"attendance: terminals of that use or unknown", Filter(1), {"9 unknown terminal", "10 attendance"}},
        {"door access", Filter(2), {"5 door"}},
        {"attendance and door access", Filter(3), {"9 midnight after"}},
        {"invalid records whatever employee is chosen", Filter(4, "5", "2"), {"10 invalid", "invalid, no employee"}},
        {"terminals 3 and 5", Filter(0, {}, "0,1,2", "3,5"), {"5 door", "10 attendance", "invalid, no employee"}},
        {"terminal 3", Filter(0, {}, "0,1,2", "3"), {"10 attendance", "invalid, no employee"}},
        {"a pasted list with blanks", Filter(0, {}, "0,1,2", " 5 , 7 ,"), {"5 door", "9 midnight after"}},
    };
    RecordsTab tab(*DM, records, op, IniFile(m_dir.filePath("Att.ini")));
    for (const auto &c : cases) {
        // The whole filter is replaced, so no setting carries over from the previous case.
        tab.filter = c.filter;
        ASSERT_EQ(tab.Search(user), RecordCommandResult::Done) << c.what;
        EXPECT_EQ(Listed(records), c.listed) << c.what;
        EXPECT_TRUE(tab.ExportEnabled()) << c.what;
        // Deletion is offered only after a search for kind 4, even though other searches list
        // invalid records as well.
        EXPECT_EQ(tab.ClearInvalidEnabled(), c.filter.recordKind == 4) << c.what;
    }
    // A successful search shows the operator no message.
    EXPECT_TRUE(op.informed.isEmpty());
}

TEST_P(RecordQueryTest, RecordsOfEmployeesNotYetEnteredAreNamedInTheHint)
{
    // A first download before the employees are entered: valid records of ids Userinfo does not hold.
    AddRecord("300", "2024-03-05 08:00:00", 3);
    AddRecord("300", "2024-03-05 17:00:00", 3);
    AddRecord("41", "2024-03-05 08:30:00", 5);
    AddRecord("41", "2024-03-07 08:30:00", 5); // outside the period
    // Chained arg calls fill the lowest marker first, so the count goes into %1 and the ids into
    // %2.
    const QString hint = QString::fromUtf8("本期间有 %1 条记录属于尚未录入的员工（考勤号 %2），请在人员管理中增加这些员工。");
    // Two records of 300 and one of 41 fall in the period, which gives 3, with the ids in number
    // order. Kind 1 does not narrow the hint: 41 is counted although its terminal 5 is for door
    // access. The terminal list does narrow it, to 1 for terminal 5.
    const struct
    {
        const char *what;
        RecordQueryFilter filter;
        QString hint;
    } cases[] = {
        {"every employee: ids as numbers, the period only", Filter(0), hint.arg(3).arg("41, 300")},
        {"a record kind of every employee", Filter(1), hint.arg(3).arg("41, 300")},
        {"one terminal", Filter(0, {}, "0,1,2", "5"), hint.arg(1).arg("41")},
        {"an entered employee chosen: nothing to say", Filter(0, "10"), QString()},
        {"invalid records: they belong to nobody anyway", Filter(4), QString()},
        {"a terminal without such records", Filter(0, {}, "0,1,2", "7"), QString()},
    };
    RecordsTab tab(*DM, records, op, IniFile(m_dir.filePath("Att.ini")));
    for (const auto &c : cases) {
        tab.filter = c.filter;
        ASSERT_EQ(tab.Search(user), RecordCommandResult::Done) << c.what;
        EXPECT_EQ(tab.UnenteredEmployeesHint(), c.hint) << c.what;
        // Records added in this test are not in ids, so a listed one would show up as an empty
        // name. They belong in the hint and not in the grid.
        for (const QString &name : Listed(records))
            EXPECT_FALSE(name.isEmpty()) << c.what << ": a record of an employee not entered is listed";
    }

    // More than ten such employees: the first ten and a mark that there are more.
    for (int id = 1001; id <= 1011; ++id)
        AddRecord(QString::number(id), "2024-03-05 09:00:00", 3);
    tab.filter = Filter(0);
    ASSERT_EQ(tab.Search(user), RecordCommandResult::Done);
    // 3 + 11 records make 14. The ids 41 and 300 leave room for eight of the new ones, 1001 to
    // 1008, and the dots stand for the last three.
    EXPECT_EQ(tab.UnenteredEmployeesHint(), hint.arg(14).arg("41, 300, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, ..."));
}

TEST_P(RecordQueryTest, PeriodEdgesAndEmptyPeriods)
{
    RecordsTab tab(*DM, records, op, IniFile(m_dir.filePath("Att.ini")));
    tab.filter = Filter(0);
    tab.filter.to = QDate(2024, 3, 4); // before the first day
    // A period that ends before it begins is not refused; it lists nothing, and with no rows there
    // is nothing to export.
    ASSERT_EQ(tab.Search(user), RecordCommandResult::Done);
    EXPECT_TRUE(Listed(records).isEmpty());
    EXPECT_FALSE(tab.ExportEnabled());

    // Employee 5 also has a record at 09:00 inside this period, but it comes from the door
    // terminal and kind 1 leaves it out.
    tab.filter = Filter(1, "5");
    tab.filter.from = QDate(2024, 3, 4);
    ASSERT_EQ(tab.Search(user), RecordCommandResult::Done);
    EXPECT_EQ(Listed(records), QStringList({"5 day before"})); // 23:59:59 of the first day; 00:00:01 after the last is out
    // The check time is the stored wall-clock text, whatever the computer's zone.
    records.first();
    EXPECT_EQ(records.fieldByName("CheckTime").asString(), "2024-03-04 23:59:59");
}

TEST_P(RecordQueryTest, TerminalNumbersMustBeNumbers)
{
    RecordsTab tab(*DM, records, op, IniFile(m_dir.filePath("Att.ini")));
    // One bad part refuses the whole list. A lone comma holds no number and is refused, while the
    // trailing comma in " 5 , 7 ," is accepted because numbers precede it.
    for (const char *text : {"3,x", "3;5", "1 OR 1=1", ","}) {
        tab.filter = Filter(0, {}, "0,1,2", text);
        EXPECT_EQ(tab.Search(user), RecordCommandResult::Refused) << text;
        // The check comes before the query is opened, so a refused list runs nothing.
        EXPECT_FALSE(records.isOpen()) << text;
        EXPECT_FALSE(tab.ExportEnabled()) << text;
    }
    ASSERT_EQ(op.informed.size(), 4);
    // The message names the part that failed, x, and not the whole text 3,x.
    EXPECT_TRUE(op.informed[0].endsWith(QString::fromUtf8("'x' 不是有效的数字")));
}

TEST_P(RecordQueryTest, RightsAreCheckedWhereTheCommandsRun)
{
    RecordsTab tab(*DM, records, op, IniFile(m_dir.filePath("Att.ini")));
    tab.filter = Filter(4);
    TLoginUser exportOnly = user;
    // Without bit 2 in Power[6] Search is refused, although bit 4 for exporting is set.
    exportOnly.Power[6] = 1 | 4;
    EXPECT_EQ(tab.Search(exportOnly), RecordCommandResult::Refused);
    EXPECT_FALSE(records.isOpen());
    // The full user searches for invalid records first, so both commands have rows to work on and
    // the refusals below come from the rights alone.
    ASSERT_EQ(tab.Search(user), RecordCommandResult::Done);
    TLoginUser queryOnly = user;
    queryOnly.Power[6] = 1 | 2;
    op.files = {m_dir.filePath("out.txt")};
    EXPECT_EQ(tab.Export(queryOnly), RecordCommandResult::Refused);
    EXPECT_EQ(tab.ClearInvalid(queryOnly), RecordCommandResult::Refused);
    EXPECT_FALSE(QFile::exists(m_dir.filePath("out.txt")));
    // The count takes in next week's invalid record, which the search did not list.
    EXPECT_EQ(Scalar("select count(*) from Checkinout where AttFlag=128").toInt(), 3);
    ASSERT_EQ(op.informed.size(), 3);
    for (const QString &text : op.informed)
        EXPECT_TRUE(text.endsWith(QString::fromUtf8("没有操作权限！")));
}

TEST_P(RecordQueryTest, DeleteInvalidRecordsOfTheListedPeriod)
{
    RecordsTab tab(*DM, records, op, IniFile(m_dir.filePath("Att.ini")));
    tab.filter = Filter(0);
    ASSERT_EQ(tab.Search(user), RecordCommandResult::Done);
    EXPECT_FALSE(tab.ClearInvalidEnabled()); // only after a query of invalid records

    tab.filter = Filter(4);
    ASSERT_EQ(tab.Search(user), RecordCommandResult::Done);
    ASSERT_TRUE(tab.ClearInvalidEnabled());
    // A change of period withdraws the deletion until the next search. The command checks this
    // itself and refuses before asking, so a disabled button is not the only guard.
    tab.PeriodChanged();
    EXPECT_FALSE(tab.ClearInvalidEnabled());
    EXPECT_EQ(tab.ClearInvalid(user), RecordCommandResult::Refused);
    EXPECT_TRUE(op.asked.isEmpty());

    ASSERT_EQ(tab.Search(user), RecordCommandResult::Done);
    // Declining deletes nothing and leaves the command available: the next call needs no new
    // search.
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(tab.ClearInvalid(user), RecordCommandResult::Cancelled);
    EXPECT_EQ(Scalar("select count(*) from Checkinout where AttFlag=128").toInt(), 3);

    // Changing the chosen period after the query does not widen the deletion.
    tab.filter.to = QDate(2024, 3, 31);
    EXPECT_EQ(tab.ClearInvalid(user), RecordCommandResult::Done);
    ASSERT_EQ(op.asked.size(), 2);
    EXPECT_TRUE(op.asked[1].endsWith("Are you sure to delete the invalid records?"));
    // Two of the three invalid records lie in the searched period. Had the deletion read the
    // filter as it stands now, up to 31 March, the one of 12 March would be gone too.
    EXPECT_EQ(Scalar("select count(*) from Checkinout where AttFlag=128").toInt(), 1); // next week's stays
    // Ten seeded records less the two deleted.
    EXPECT_EQ(Scalar("select count(*) from Checkinout").toInt(), 8);
    // The list is brought up to date by the deletion itself, and being empty it disables both
    // commands.
    EXPECT_TRUE(Listed(records).isEmpty());
    EXPECT_FALSE(tab.ClearInvalidEnabled());
    EXPECT_FALSE(tab.ExportEnabled());
}

TEST_P(RecordQueryTest, EmployeeItemsOfTheDepartments)
{
    // Items are id, four blanks and name, ordered by the id as a number. Employee 77 belongs to a
    // department outside the list and is missing.
    EXPECT_EQ(RecordEmployeeItems(*DM, "0,1,2"), QStringList({"5    Ann", "9    " + QString::fromUtf8("张三"), "10    Bo"}));
    EXPECT_EQ(RecordEmployeeItems(*DM, "-1"), QStringList());
    // Undoes the item format: the id is the part before the blanks.
    EXPECT_EQ(UserIdOfEmployeeItem("10    Bo"), "10");
}

// Without this instantiation the TEST_P bodies above would not run.
STLX_BOTH_KINDS(RecordQueryTest);

} // namespace
