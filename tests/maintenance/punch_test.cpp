// The forgotten punch: the record and its audit line, stored together or not at all.
#include "attendance/maintenance/forgottenpunch.h"
#include "maintenance_fixture.h"

#include <optional>

namespace {

// Each test gets its own page over the fixture's database. The tests read the outcome Add returns,
// the messages and pictures recorded in op, and the stored rows, so a refusal that still wrote
// something would show.
class ForgottenPunch : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        page.emplace(*DM, op);
    }
    // The employee and work code are given as list items, the number first and then the name, as
    // in "12    Ann". State 1 and work code "0" stand in where a test doesn't care about them.
    TForgottenPunchEditors Punch(const char *employee, QDate day, QTime time, int state = 1, const char *workCode = "0")
    {
        return {QString::fromUtf8(employee), state, day, time, QString::fromUtf8(workCode)};
    }
    std::optional<TForgottenPunch> page; // made in SetUp, once the database is there
};

// Both a taken time and a failed audit insert show this text, so only the outcome, Refused or
// Failed, tells the two apart.
const char *AddError = "增加记录失败，可能是该记录已经存在！";

TEST_P(ForgottenPunch, ThePunchIsAnOrdinaryRecordWithItsAuditLineInEveryZone)
{
    Exec("insert into WorkCode(Workid,WorkName) values(4,'Night')");
    EXPECT_EQ(page->WorkCodeItems(), QStringList({"0", "4    Night"}));
    // 2024-03-31 02:30 does not exist in Berlin, 2024-09-08 00:30 not in Santiago: both are kept as typed.
    InZones([&](const char *) {
        // The body runs again for each zone on the same database. Rows left from the zone before
        // would make both punches taken times, and old messages would break the exact comparisons
        // below.
        Exec("delete from Checkinout");
        Exec("delete from CheckLog");
        op.informed.clear();
        op.pictures.clear();
        for (const auto &[day, time] : {std::pair{QDate(2024, 3, 31), QTime(2, 30)}, {QDate(2024, 9, 8), QTime(0, 30)}})
            EXPECT_EQ(page->Add(Punch("12    Ann", day, time, 1, "4    Night")), TActionOutcome::Done);
        EXPECT_EQ(Checkins("12"), QStringList({"2024-03-31 02:30:00 1 0 2", "2024-09-08 00:30:00 1 0 2"}));
        // The item "4    Night" is stored as the bare number 4.
        EXPECT_EQ(Scalar("select count(*) from Checkinout where WorkType = 4 and OpenDoorFlag = 0 and Exported = 0").toInt(), 2);
        EXPECT_EQ(LogEntries(), QStringList({"12 2024-03-31 02:30:00 1 1 忘记签到/签退处理 CLERK",
                                             "12 2024-09-08 00:30:00 1 1 忘记签到/签退处理 CLERK"}));
        EXPECT_EQ(op.informed, QStringList(2, Box("增加记录成功！")));

        // A second punch at a taken time is refused, whatever the state.
        op.informed.clear();
        EXPECT_EQ(page->Add(Punch("12    Ann", QDate(2024, 3, 31), QTime(2, 30), 0)), TActionOutcome::Refused);
        EXPECT_EQ(op.informed, QStringList{Box(AddError)});
        EXPECT_EQ(op.pictures.last(), InfoPicture::Failure);
        // Still the two lines of the accepted punches: the refused one left no audit line.
        EXPECT_EQ(LogEntries().size(), 2);
    });
}

TEST_P(ForgottenPunch, APunchATerminalBroughtIsATakenTime)
{
    AddCheckin("3", "2024-05-02 08:00:00", 0, 9);
    EXPECT_EQ(page->Add(Punch("3    Bob", QDate(2024, 5, 2), QTime(8, 0), 0)), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box(AddError)});
    EXPECT_TRUE(LogEntries().isEmpty());
}

TEST_P(ForgottenPunch, AnAuditLineTheDatabaseRefusesTakesTheRecordWithIt)
{
    // With inserts into CheckLog failing, the punch can't be completed. The empty list of
    // check-ins at the end shows that no record stays without its audit line.
    RefuseStatement("CheckLog", "insert");
    EXPECT_EQ(page->Add(Punch("3    Bob", QDate(2024, 5, 2), QTime(8, 0))), TActionOutcome::Failed);
    EXPECT_EQ(op.informed, QStringList{Box(AddError)});
    EXPECT_TRUE(Checkins("3").isEmpty());
}

TEST_P(ForgottenPunch, NoEmployeeNoRightAndTheLists)
{
    EXPECT_EQ(page->Add(Punch("", QDate(2024, 5, 2), QTime(8, 0))), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("请选择要进行 “忘签到/签退处理” 的员工！")});
    // The list names the rights granted, and the one Add needs is not among them. It is withdrawn
    // only after the empty employee was tried, so each refusal has a single cause.
    LoginUser.Power[7] = RightsWord({1, 3});
    EXPECT_EQ(page->Add(Punch("3    Bob", QDate(2024, 5, 2), QTime(8, 0))), TActionOutcome::Refused);
    EXPECT_EQ(op.informed.last(), Box("没有操作权限！"));
    EXPECT_TRUE(Checkins("3").isEmpty());

    EXPECT_EQ(page->EmployeeItems(QStringLiteral("3")), QStringList({"3    Bob", "100    Cid"})); // no "<全部>"
    std::array<TStatusText, 16> states;
    for (int i = 0; i < 16; ++i)
        states[size_t(i)] = {QString::number(i), QString(), QString::number(i)};
    const char *names[] = {"In", "Out", "Break", "Back", "OT in", "OT out", "Six", "Seven", "Eight"};
    // Nine names are one more than the list may hold, so "Eight" must be dropped.
    for (int i = 0; i < 9; ++i)
        states[size_t(i)].Text = QString::fromLatin1(names[i]);
    EXPECT_EQ(TForgottenPunch::StateItems(states).size(), 8); // at most 8
    states[4].Text = QStringLiteral("4");                     // a state without a name of its own ends the list
    EXPECT_EQ(TForgottenPunch::StateItems(states), QStringList({"In", "Out", "Break", "Back"}));
    // "Back" at index 3 still has its name, yet the list ends at index 2. Stopping at the first
    // gap instead of skipping it keeps an item's position equal to its state number.
    states[2].Text.clear();
    EXPECT_EQ(TForgottenPunch::StateItems(states), QStringList({"In", "Out"}));
}

} // namespace

// TEST_P bodies run only once their suite is instantiated, here for both SQLite and PostgreSQL.
STLX_BOTH_KINDS(ForgottenPunch);
