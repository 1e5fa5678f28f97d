// Deleting employees and marking them as departed: Stop part-way, the box that removes them from the
// terminals as well (real device library, simulated terminal on loopback).
#include "management/enrolment/templatecache.h"
#include "management/personnel/employeeremoval.h"
#include "personnel_fixture.h"

namespace {

// Runs RemoveEmployees on small sets of people and compares its outcome with the tables, the log,
// the template cache and a simulated terminal. Each test queues the operator's answer first,
// because the call asks for confirmation before it changes anything. The answer also carries the
// tick that decides whether the terminals are cleared too. Delete removes the rows, while Leave
// only moves the person to department -1.
class EmployeeRemovalTest : public PersonnelTest
{
protected:
    // Gives each of the four one row in Userinfo, Checkinout and UserFinger, so a count of 0 or 1
    // shows whether a person was removed whole or kept whole.
    void Four()
    {
        for (const char *id : {"1", "2", "3", "4"}) {
            Person(id, QString("P%1").arg(id), sales);
            Records(id);
        }
    }
    // Always confirms; only the tick varies.
    SureAnswer Ticked(bool ticked) { return SureAnswer{true, ticked, ticked}; }
};

} // namespace

TEST_P(EmployeeRemovalTest, StopAfterTheSecondOfFourDeletionsKeepsTheOthersWhole)
{
    Four();
    // The box is ticked on purpose: the stop must win over it.
    op.answers.push_back(Ticked(true));
    // The stop takes effect between two people: the second is still finished in all three tables,
    // and the third is not begun.
    op.stopAfter = 2;
    const TRemovalOutcome outcome = RemoveEmployees(*DM, TRemoval::Delete, {"1", "2", "3", "4"}, op, LoginUser);
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_FALSE(outcome.fromTerminals); // a stopped deletion leaves the terminals alone
    EXPECT_EQ(outcome.processed, QStringList({"1", "2"}));
    for (const char *gone : {"1", "2"})
        for (const char *table : {"Userinfo", "Checkinout", "UserFinger"})
            EXPECT_EQ(Count(table, gone), 0) << gone << " " << table;
    for (const char *kept : {"3", "4"})
        for (const char *table : {"Userinfo", "Checkinout", "UserFinger"})
            EXPECT_EQ(Count(table, kept), 1) << kept << " " << table;
    // ASSERT, because front() on an empty list is undefined.
    ASSERT_EQ(op.finished.size(), 1);
    EXPECT_EQ(op.finished.front(), QString::fromUtf8("操作被终止"));
    EXPECT_EQ(op.titles, QStringList({QString::fromUtf8("删除数据库中的人员信息")}));
    // One log line for each person really deleted, none for 3 and 4.
    EXPECT_EQ(LogLines(), QStringList({QString::fromUtf8("删除员工1"), QString::fromUtf8("删除员工2")}));
}

TEST_P(EmployeeRemovalTest, DeletedEmployeesLeaveTheLoadedTemplateCache)
{
    // A deleted employee's finger must not refuse a new enrolment of the same finger as a duplicate.
    Four();
    // Marks the cache as loaded. It is global like TemplateCache, so both are reset at the end to
    // keep this state out of later tests.
    BaseSet.LoadedFP = true;
    TemplateCache.clear();
    std::uint8_t templ[TTemplateCache::SlotBytes] = {};
    for (const char *id : {"1", "2", "3"}) {
        // The first byte is the id's own character, which later tells whose template a slot holds.
        templ[0] = std::uint8_t(id[0]);
        ASSERT_TRUE(AppendToTemplateCache(id, templ));
    }
    op.answers.push_back(Ticked(false));
    // Removing the first and the last makes 2 move from slot 1 to slot 0. The ids and the template
    // bytes must move together, or a finger would be matched to the wrong employee.
    RemoveEmployees(*DM, TRemoval::Delete, {"1", "3"}, op, LoginUser);
    EXPECT_EQ(TemplateCache.ids, QStringList({"2"}));
    EXPECT_EQ(TemplateCache.slot(0)[0], '2');
    BaseSet.LoadedFP = false;
    TemplateCache.clear();
}

TEST_P(EmployeeRemovalTest, LeaveKeepsTheRowsWithDepartmentMinusOne)
{
    Four();
    op.answers.push_back(Ticked(false));
    const TRemovalOutcome outcome = RemoveEmployees(*DM, TRemoval::Leave, {"2", "3"}, op, LoginUser);
    EXPECT_FALSE(outcome.stopped);
    EXPECT_EQ(op.asked, QStringList({SureBoxCaption + QString::fromUtf8("|确定要对选择的人员做离职处理吗？")}));
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '2'").toInt(), -1);
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '3'").toInt(), -1);
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '1'").toInt(), sales);
    // Unlike a deletion, leaving keeps the attendance records and the person's own row.
    EXPECT_EQ(Count("Checkinout", "2"), 1);
    EXPECT_EQ(Count("Userinfo", "2"), 1);
    EXPECT_EQ(op.finished, QStringList({QString::fromUtf8("操作完成")}));
    // The closing text appears once among the reported lines, not once per person.
    EXPECT_EQ(op.linesEndingWith(op.finished.last()), 1);
}

TEST_P(EmployeeRemovalTest, CancelChangesNothing)
{
    Four();
    op.answers.push_back(SureAnswer{false, false, true});
    EXPECT_FALSE(RemoveEmployees(*DM, TRemoval::Delete, {"1"}, op, LoginUser).started);
    EXPECT_EQ(Count("Userinfo", "1"), 1);
    // No title was set, so the progress display never started.
    EXPECT_TRUE(op.titles.isEmpty());
}

TEST_P(EmployeeRemovalTest, TheTickedBoxRemovesThemFromTheirTerminals)
{
    StartLibrary();
    stlx::sim::Terminal &t = Door(1, {101, 102, 103});
    for (const char *id : {"101", "102", "103"}) {
        Person(id, "T", sales);
        // Each person has a right at terminal 1, which links the database rows to the persons the
        // terminal holds.
        Right(id, 1, 0);
    }
    Records("101");
    op.answers.push_back(Ticked(true));
    const TRemovalOutcome outcome = RemoveEmployees(*DM, TRemoval::Delete, {"101", "102"}, op, LoginUser);
    EXPECT_TRUE(outcome.fromTerminals);
    EXPECT_EQ(Held(t), (std::set<std::uint64_t>{103}));
    EXPECT_EQ(Count("Userinfo", "101"), 0);
    EXPECT_EQ(Count("UserPower", "101"), 0);
    EXPECT_EQ(Count("UserPower", "102"), 0);
    // Only the rights of the deleted employees go; 103 keeps its row and its place in the
    // terminal.
    EXPECT_EQ(Count("UserPower", "103"), 1);
    EXPECT_EQ(Count("Checkinout", "101"), 0);

    // Unticked: the terminal keeps its persons.
    op.answers.push_back(Ticked(false));
    // The database deletion does not depend on the tick: 103 leaves Userinfo but stays in the
    // terminal.
    RemoveEmployees(*DM, TRemoval::Delete, {"103"}, op, LoginUser);
    EXPECT_EQ(Held(t), (std::set<std::uint64_t>{103}));
    EXPECT_EQ(Count("Userinfo", "103"), 0);
}

STLX_BOTH_KINDS(EmployeeRemovalTest);
