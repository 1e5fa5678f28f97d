// The operators page: rights words as stored and shown, groups and operators added and removed, the
// initial password, and the right to the page checked by each action itself.
#include "core/db/operatorpassword.h"
#include "core/login/operatorlogin.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/inifile.h"
#include "settings/operators.h"
#include "settings_fixture.h"

#include <memory>

namespace {

// Exercises the operator editor as a logged-in clerk and checks the stored rows, the messages, the
// log and the global LoginUser. SetUp builds the clerk's group and account through the editor
// itself and then points LoginUser at that account. This makes "own group" and "own account" real
// cases: rights and departments applied to them must reach LoginUser at once, while deleting or
// resetting oneself must do nothing. Tests change LoginUser.Power to give or take the right that
// each action checks.
class Operators : public SettingsTest
{
protected:
    // The order matters. The right must be in LoginUser before the first AddGroup, which would be
    // refused without it, the group must exist before its operator, and the operator before his id
    // can be read. Messages are cleared last so that tests can compare the whole list.
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The logged-in operator manages operators (word 1 item 10) and belongs to group "Clerks".
        LoginUser.Power[1] = SystemWord({10});
        editor = std::make_unique<TOperatorsEditor>(*DM, op);
        ASSERT_EQ(editor->AddGroup("Clerks", LoginUser.Power).outcome, TActionOutcome::Done);
        clerks = editor->Group("Clerks").id;
        ASSERT_EQ(editor->AddOperator("clerk", clerks, {}).outcome, TActionOutcome::Done);
        LoginUser.ID = OperatorId("clerk");
        op.informed.clear();
    }
    int OperatorId(const char *name)
    {
        return Scalar("select OPID from OPInfo where OPName = :n", {{"n", QString::fromUtf8(name)}}).toInt();
    }
    // Reads a rights word straight from its column. A column name cannot be a bound parameter, so
    // n goes into the text of the statement and only the group id is bound.
    int Word(int groupId, int n)
    {
        return Scalar(QStringLiteral("select OPGroupPower%1 from OPGroup where OPGroupID = :g").arg(n), {{"g", groupId}}).toInt();
    }

    // A pointer, because the editor needs *DM and can only be built after the base SetUp has run.
    std::unique_ptr<TOperatorsEditor> editor;
    int clerks = 0;
};

TEST_P(Operators, RightsWordsAreStoredAndShownByTheAreaRule)
{
    ASSERT_EQ(editor->AddGroup("Staff", {}).outcome, TActionOutcome::Done);
    const int staff = editor->Group("Staff").id;
    const int admin = editor->Group("Admin").id;
    ASSERT_GT(admin, 0);
    // Bit 0 of a word is the area and the higher bits are its items. An area without items is
    // stored as 0, but items without their area are kept. For Admin, word 1 gets bits 0 and 10
    // whatever is ticked: boxes 8 are stored as 8 + 1 + 1024 = 1033, and boxes 0 as 1025.
    struct Case
    {
        const char *what;
        int group, word;
        std::int32_t boxes;  // as the check boxes give it
        std::int32_t stored; // OPGroupPower<word>
        bool shownGranted;   // the area box ticked when the group is shown again
    } cases[] = {
        {"area without items", staff, 4, 1, 0, false},
        {"items without their area", staff, 4, (1 << 2) | (1 << 8), (1 << 2) | (1 << 8), false},
        {"area with items", staff, 6, 1 | 2 | 4, 1 | 2 | 4, true},
        {"word 3 carries nothing", staff, 3, 1 | 2, 0, false},
        {"admin keeps area 1 and item 10", admin, 1, 1 << 3, 1 | (1 << 3) | (1 << 10), true},
        {"admin with area 1 unticked", admin, 1, 0, 1 | (1 << 10), true},
    };
    for (const Case &c : cases) {
        // The words start at zero in each round, so no bits of an earlier case are carried along.
        TRightsWords words{};
        words[c.word] = c.boxes;
        ASSERT_EQ(editor->ApplyRights(c.group, words).outcome, TActionOutcome::Done) << c.what;
        EXPECT_EQ(Word(c.group, c.word), c.stored) << c.what;
        const QString name = c.group == admin ? QStringLiteral("Admin") : QStringLiteral("Staff");
        EXPECT_EQ(RightsAreaGranted(editor->Group(name).words[c.word]), c.shownGranted) << c.what;
    }
    EXPECT_EQ(op.informed.last(), Box("保存用户权限完成！"));
}

TEST_P(Operators, RightsAppliedToOwnGroupReachTheLoggedInOperatorAtOnce)
{
    // Starting from the clerk's present words keeps item 10 of word 1. Words of zero would take
    // the right away at once, and the AddGroup below would be refused.
    TRightsWords words = LoginUser.Power;
    words[6] = 1 | 2;
    const TOperatorsResult own = editor->ApplyRights(clerks, words);
    EXPECT_TRUE(own.self);
    EXPECT_EQ(LoginUser.Power[6], 1 | 2);
    ASSERT_EQ(editor->AddGroup("Others", {}).outcome, TActionOutcome::Done);
    words[6] = 0;
    EXPECT_FALSE(editor->ApplyRights(editor->Group("Others").id, words).self);
    // Word 6 of the other group was set to 0. The clerk still has 3, so only his own group's
    // rights are copied to him.
    EXPECT_EQ(LoginUser.Power[6], 1 | 2);
}

TEST_P(Operators, NewOperatorLogsInWithTheInitialPasswordAndResetRestoresIt)
{
    // The setting holds the password in scrambled form, so the editor has to unscramble it before
    // it hashes it for the new operator.
    AttIni().writeString("System", "InitialOperatorPassword", ScrambleText("246810", OperatorPasswordKey));
    ASSERT_EQ(editor->AddOperator("newbie", clerks, {}).outcome, TActionOutcome::Done);
    const QString stored = Scalar("select OPPwd from OPInfo where OPName = 'newbie'").toString();
    EXPECT_TRUE(IsHashedOperatorPassword(stored));
    EXPECT_FALSE(stored.contains("246810"));
    // The login below makes newbie the current operator. The clerk must be put back before
    // ResetPassword, since resetting one's own password does nothing.
    const TLoginUser me = LoginUser;
    {
        TOperatorLogin login;
        QString typed = QStringLiteral("246810");
        EXPECT_EQ(login.Attempt("newbie", typed), TLoginResult::LoggedIn);
    }
    LoginUser = me;
    // Gives the reset something to undo; otherwise the initial password would match even if
    // ResetPassword did nothing.
    ASSERT_TRUE(SetOperatorPassword(OperatorId("newbie"), "changed"));
    ASSERT_EQ(editor->ResetPassword("newbie").outcome, TActionOutcome::Done);
    EXPECT_TRUE(OperatorPasswordMatches(OperatorId("newbie"), "246810"));
    EXPECT_EQ(op.informed.last(), Box("操作完成！"));
    // The add and the reset must be the last two lines, so neither the login nor the direct
    // password change between them may write to this log.
    EXPECT_EQ(LogLines().mid(LogLines().size() - 2),
              (QStringList{QString::fromUtf8("增加管理员newbie"), QString::fromUtf8("恢复管理员密码newbie")}));
}

TEST_P(Operators, NobodyDeletesOrResetsHimselfAndNamesAreUniqueInAnyCase)
{
    const QString before = Scalar("select OPPwd from OPInfo where OPID = :id", {{"id", LoginUser.ID}}).toString();
    // The stored name is "clerk", so the test for oneself has to ignore case. It also comes before
    // the question and before any message, as the empty lists below show.
    EXPECT_EQ(editor->DeleteOperator("CLERK").outcome, TActionOutcome::Nothing);
    EXPECT_EQ(editor->ResetPassword("Clerk").outcome, TActionOutcome::Nothing);
    EXPECT_EQ(Scalar("select OPPwd from OPInfo where OPID = :id", {{"id", LoginUser.ID}}).toString(), before);
    EXPECT_TRUE(op.asked.isEmpty());
    EXPECT_TRUE(op.informed.isEmpty());

    EXPECT_EQ(editor->AddOperator("CLERK", clerks, {}).outcome, TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("输入的用户名已存在！")});
    EXPECT_EQ(Scalar("select count(*) from OPInfo where upper(OPName) = 'CLERK'").toInt(), 1);
}

TEST_P(Operators, GroupsWithOperatorsStayAndDeletedOperatorsTakeTheirScope)
{
    EXPECT_EQ(editor->DeleteGroup("Clerks").outcome, TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("该用户组下面有用户，不能删除！")});
    EXPECT_EQ(editor->AddGroup("Clerks", {}).outcome, TActionOutcome::Refused);

    Exec("insert into Dept (DeptName, SupDeptid) values ('Head', 0)");
    const int head = Scalar("select Deptid from Dept where DeptName = 'Head'").toInt();
    ASSERT_EQ(editor->AddOperator("helper", clerks, {head}).outcome, TActionOutcome::Done);
    EXPECT_EQ(editor->OperatorDepts("helper"), QList<int>{head});
    // No department: refused, nothing changes.
    EXPECT_EQ(editor->ApplyScope("helper", {}, {7}).outcome, TActionOutcome::Refused);
    // The department is given twice on purpose: a doubled entry must not make the store fail.
    ASSERT_EQ(editor->ApplyScope("helper", {head, head}, {7, 8}).outcome, TActionOutcome::Done);
    EXPECT_EQ(editor->OperatorTerminals("helper"), (QList<int>{7, 8}));
    // The id is read before the delete, because the name can no longer be looked up afterwards and
    // the three tables are searched by id.
    const int helper = OperatorId("helper");
    ASSERT_EQ(editor->DeleteOperator("helper").outcome, TActionOutcome::Done);
    for (const char *table : {"OPInfo", "OpDept", "OpClient"})
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1 where OPid = :id").arg(QLatin1String(table)), {{"id", helper}})
                      .toInt(),
                  0)
            << table;

    ASSERT_EQ(editor->AddGroup("Empty", {}).outcome, TActionOutcome::Done);
    // The queued answer turns the first delete down, and the group stays. With the queue used up,
    // the second call goes through.
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(editor->DeleteGroup("Empty").outcome, TActionOutcome::Nothing);
    ASSERT_EQ(editor->DeleteGroup("Empty").outcome, TActionOutcome::Done);
    EXPECT_FALSE(editor->Groups().contains("Empty"));
    EXPECT_TRUE(LogLines().contains(QString::fromUtf8("删除用户组 Empty")));
}

TEST_P(Operators, OwnScopeRebuildsTheLoginDepartmentList)
{
    Exec("insert into Dept (DeptName, SupDeptid) values ('Head', 0)");
    const int head = Scalar("select Deptid from Dept where DeptName = 'Head'").toInt();
    // The name is written in another case than the stored one and still counts as the clerk's own.
    // An empty terminal list is accepted, while an empty department list is refused.
    const TOperatorsResult result = editor->ApplyScope("Clerk", {head}, {});
    ASSERT_EQ(result.outcome, TActionOutcome::Done);
    EXPECT_TRUE(result.self);
    // The list starts with 0, followed by the granted department; an id of 1 gives "0,1".
    EXPECT_EQ(LoginUser.DeptS, QStringLiteral("0,%1").arg(head));
}

// Without word 1 item 10 (and not "ADMIN") every action is refused by itself and nothing is stored.
TEST_P(Operators, AnOperatorWithoutTheRightIsRefusedByEachAction)
{
    // This operator is added while the clerk still has the right, so the delete, reset and scope
    // calls below have a real target that is not the clerk himself.
    ASSERT_EQ(editor->AddOperator("other", clerks, {}).outcome, TActionOutcome::Done);
    LoginUser.Power[1] = SystemWord({1, 2, 9});
    const int groups = Scalar("select count(*) from OPGroup").toInt();
    const int operators = Scalar("select count(*) from OPInfo").toInt();
    op.informed.clear();
    TRightsWords all{};
    all[6] = 7;
    EXPECT_EQ(editor->AddGroup("Sneaky", all).outcome, TActionOutcome::Refused);
    EXPECT_EQ(editor->ApplyRights(clerks, all).outcome, TActionOutcome::Refused);
    EXPECT_EQ(editor->DeleteGroup("Clerks").outcome, TActionOutcome::Refused);
    EXPECT_EQ(editor->AddOperator("sneaky", clerks, {}).outcome, TActionOutcome::Refused);
    EXPECT_EQ(editor->DeleteOperator("other").outcome, TActionOutcome::Refused);
    EXPECT_EQ(editor->ResetPassword("other").outcome, TActionOutcome::Refused);
    EXPECT_EQ(editor->ApplyScope("other", {1}, {}).outcome, TActionOutcome::Refused);
    EXPECT_EQ(op.informed.size(), 7);
    EXPECT_EQ(op.informed.first(), Box("没有操作权限！"));
    EXPECT_EQ(Scalar("select count(*) from OPGroup").toInt(), groups);
    EXPECT_EQ(Scalar("select count(*) from OPInfo").toInt(), operators);
    // The refused ApplyRights asked for 7 in this word; 0 shows that nothing of it was stored.
    EXPECT_EQ(Word(clerks, 6), 0);
    // The operator named ADMIN keeps the page whatever his item 10 says.
    LoginUser.Name = AdminOperatorName;
    // Power[1] still lacks item 10, so this call can pass by the name alone.
    EXPECT_EQ(editor->ApplyRights(clerks, all).outcome, TActionOutcome::Done);
}

STLX_BOTH_KINDS(Operators);

} // namespace
