// The departments page: the selection rules, add, rename and delete with their checks, grants, log
// lines and the move of a deleted department's employees to the head company.
#include "settings/departments.h"
#include "settings_fixture.h"

namespace {

// DeptCommandsFor decides from facts alone, so this test needs no database. The page tests below
// check that the facts are gathered correctly from the tree.
TEST(DepartmentSelectionRules, ButtonsFollowOwnershipRootAndChildren)
{
    // In the commands the first two flags are add and rename and the last is delete. Ownership is
    // needed for all three; a root allows add and rename only as head company; delete also needs a
    // department that is no root and has no sub-departments.
    struct Case
    {
        const char *what;
        TDeptFacts facts;
        TDeptCommands commands;
    };
    // The four arguments are set on an existing department. The table's last row uses an untouched
    // TDeptFacts instead, for a selection that matches no department.
    const auto facts = [](bool assigned, bool root, bool head, bool children) {
        TDeptFacts f;
        f.exists = true;
        f.assigned = assigned;
        f.root = root;
        f.headCompany = head;
        f.hasChildren = children;
        return f;
    };
    const Case cases[] = {
        {"head company", facts(true, true, true, true), {true, true, false}},
        {"head company without departments", facts(true, true, true, false), {true, true, false}},
        {"a further root", facts(true, true, false, false), {false, false, false}},
        {"a department with sub-departments", facts(true, false, false, true), {true, true, false}},
        {"an own leaf", facts(true, false, false, false), {true, true, true}},
        {"another operator's leaf", facts(false, false, false, false), {false, false, false}},
        {"another operator's head company", facts(false, true, true, true), {false, false, false}},
        {"no department", TDeptFacts(), {false, false, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DeptCommandsFor(c.facts), c.commands) << c.what;
}

// The tests share a small tree of six departments with fixed ids and run one editor on it. Results
// are read from the tables, from the editor's State, and from the edited flag.
class DepartmentsPage : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Head company 1 with Sales (2, itself with East 3) and Stores (4); a second root 5 with its
        // Branch 6. The operator holds everything but Stores; Branch is his too, but under the second
        // root the tree never marks it.
        Exec("delete from Dept");
        // The grants go as well, since leftovers would refer to ids that are now given to other
        // departments.
        Exec("delete from OpDept");
        const struct
        {
            int id, parent;
            const char *name;
        } rows[] = {{1, 0, "Head Office"}, {2, 1, "Sales"}, {3, 2, "East"}, {4, 1, "Stores"}, {5, 0, "Second"}, {6, 5, "Branch"}};
        for (const auto &r : rows)
            Exec("insert into Dept (Deptid, DeptName, SupDeptid) values (:id, :name, :parent)",
                 {{"id", r.id}, {"name", r.name}, {"parent", r.parent}});
        // The same ids appear in two places, as rows in OpDept and as text in LoginUser.DeptS
        // below. Adding a department has to extend both.
        for (int id : {1, 2, 3, 5, 6})
            Grant(LoginUser.ID, id);
        LoginUser.DeptS = "0,1,2,3,5,6";
        // Fresh automatic ids after the rows with given ones.
        if (kind() == DbKind::PostgreSQL)
            Exec("select setval(pg_get_serial_sequence('dept', 'deptid'), 100)");
    }
    // Inside this function op is an operator's id and hides the fixture's op, which collects the
    // messages.
    void Grant(int op, int dept) { Exec("insert into OpDept (OPid, Deptid) values (:op, :d)", {{"op", op}, {"d", dept}}); }
    // A name that is not found gives 0, which the tests use to show that a department was not
    // stored.
    int DeptId(const QString &name) { return Scalar("select Deptid from Dept where DeptName = :n", {{"n", name}}).toInt(); }

    // The editor is given this flag and sets it once a change is stored; a refused or failed
    // action leaves it false.
    bool edited = false;
};

TEST_P(DepartmentsPage, SelectionFollowsTheDatabaseTree)
{
    TDepartmentEditor editor(*DM, op, edited);
    // Branch is a leaf granted to the operator and still has every command off, because its root
    // is not the head company. Stores is off for the other reason, the missing grant.
    const struct
    {
        int id;
        const char *name;
        TDeptCommands commands;
    } cases[] = {
        {1, "Head Office", {true, true, false}}, {2, "Sales", {true, true, false}},    {3, "East", {true, true, true}},
        {4, "Stores", {false, false, false}},    {5, "Second", {false, false, false}}, {6, "Branch", {false, false, false}},
    };
    for (const auto &c : cases) {
        const TDeptPageState &state = editor.Select(c.id);
        EXPECT_EQ(state.selectedName, c.name);
        // Selecting leaves the edit box empty; only BeginRename puts the current name into it.
        EXPECT_TRUE(state.newName.isEmpty());
        EXPECT_FALSE(state.editing);
        EXPECT_EQ(state.commands, c.commands) << c.name;
    }
    // Add then cancel on the head company: delete stays off.
    editor.Select(1);
    EXPECT_TRUE(editor.BeginAdd().editing);
    // While an edit is open every command is off, so no second one can be started from the
    // buttons.
    EXPECT_EQ(editor.State().commands, TDeptCommands{});
    // Cancel works out the commands for the selection again. Switching all three back on would
    // allow the head company to be deleted.
    EXPECT_EQ(editor.Cancel().commands, (TDeptCommands{true, true, false}));
    EXPECT_EQ(editor.BeginRename().newName, "Head Office");
    // Adding and renaming share the same edit state and the same Save; this flag tells them apart.
    EXPECT_FALSE(editor.State().adding);
}

TEST_P(DepartmentsPage, AddingGrantsTheNewDepartmentAndRefusesANameUsedAnywhere)
{
    TDepartmentEditor editor(*DM, op, edited);
    // The selected department becomes the parent of the new one.
    editor.Select(2);
    editor.BeginAdd();
    // "East" sits under Sales, "Branch" under the other root: both are taken.
    for (const char *taken : {"East", "Branch", " Stores "}) {
        const TDeptSaveResult refused = editor.Save(QString::fromLatin1(taken));
        EXPECT_EQ(refused.outcome, TActionOutcome::Refused) << taken;
        EXPECT_TRUE(editor.State().editing); // the edit stays open
    }
    EXPECT_EQ(op.informed, QStringList(3, Box("输入的部门名称与已有部门重复！")));
    // A name of nothing but spaces counts as nothing entered, so the outcome is Nothing, not
    // Refused, and the edit stays open.
    EXPECT_EQ(editor.Save("   ").outcome, TActionOutcome::Nothing);
    EXPECT_TRUE(editor.State().editing);
    EXPECT_FALSE(edited);

    op.informed.clear();
    // This is still the edit opened before the refusals, so a failed Save must leave it usable.
    const TDeptSaveResult added = editor.Save("West");
    ASSERT_EQ(added.outcome, TActionOutcome::Done);
    EXPECT_TRUE(added.added);
    EXPECT_EQ(added.newId, DeptId("West"));
    EXPECT_EQ(Scalar("select SupDeptid from Dept where Deptid = :id", {{"id", added.newId}}).toInt(), 2);
    // Without its grant the new department would not belong to the operator who has just created
    // it.
    EXPECT_EQ(Scalar("select count(*) from OpDept where OPid = :op and Deptid = :d", {{"op", LoginUser.ID}, {"d", added.newId}})
                  .toInt(),
              1);
    // The id is appended to the list in memory too. On PostgreSQL, where the sequence was set to
    // 100, the new id is 101 and the text becomes "0,1,2,3,5,6,101".
    EXPECT_TRUE(LoginUser.DeptS.endsWith(QStringLiteral(",%1").arg(added.newId)));
    EXPECT_TRUE(edited);
    EXPECT_EQ(LogLines(), QStringList{QString::fromUtf8("增加部门West")});
    // A successful add leaves a log line but shows no message; a rename does the opposite.
    EXPECT_TRUE(op.informed.isEmpty());
    // Back to browsing on the parent, which now cannot be deleted; the new department can.
    EXPECT_FALSE(editor.State().editing);
    EXPECT_EQ(editor.State().selectedId, 2);
    EXPECT_EQ(editor.Select(added.newId).commands, (TDeptCommands{true, true, true}));
}

TEST_P(DepartmentsPage, RenamingRefusesTheUnchangedNameAndStoresANewOne)
{
    TDepartmentEditor editor(*DM, op, edited);
    editor.Select(3);
    editor.BeginRename();
    // The check for duplicates also finds the department being renamed, so saving its own name
    // unchanged is refused as already used.
    EXPECT_EQ(editor.Save("East").outcome, TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("输入的部门名称与已有部门重复！")});
    op.informed.clear();
    const TDeptSaveResult renamed = editor.Save("East Coast");
    ASSERT_EQ(renamed.outcome, TActionOutcome::Done);
    EXPECT_FALSE(renamed.added);
    EXPECT_EQ(Scalar("select DeptName from Dept where Deptid = 3").toString(), "East Coast");
    // The state follows the stored name without a new Select.
    EXPECT_EQ(editor.State().selectedName, "East Coast");
    EXPECT_EQ(op.informed, QStringList{Box("修改成功！")});
    EXPECT_TRUE(LogLines().isEmpty()); // a rename leaves no log line
    EXPECT_TRUE(edited);
}

TEST_P(DepartmentsPage, DeletingMovesTheEmployeesToTheHeadCompanyInOneStep)
{
    // The head company (the first root) is department 7 here, the second root 9.
    for (const auto &[from, to] : {std::pair{5, 9}, std::pair{1, 7}}) {
        Exec("update Dept set SupDeptid = :to where SupDeptid = :from", {{"from", from}, {"to", to}});
        Exec("update Dept set Deptid = :to where Deptid = :from", {{"from", from}, {"to", to}});
        Exec("update OpDept set Deptid = :to where Deptid = :from", {{"from", from}, {"to", to}});
    }
    Grant(99, 3); // another operator's grant of East goes too
    for (const char *id : {"100", "101"})
        Exec("insert into Userinfo (Userid, Name, Deptid) values (:id, 'x', 3)", {{"id", id}});
    // This employee belongs to Sales, the parent of the deleted department, and must stay there.
    Exec("insert into Userinfo (Userid, Name, Deptid) values ('102', 'y', 2)");

    TDepartmentEditor editor(*DM, op, edited);
    editor.Select(3);
    ASSERT_EQ(editor.Delete(), TActionOutcome::Done);
    // The question is asked once; with no answer queued, the deletion goes ahead.
    EXPECT_EQ(op.asked, QStringList{SureBoxCaption + QString::fromUtf8("| 确定要删除当前选择的部门吗？")});
    EXPECT_EQ(Scalar("select count(*) from Dept where Deptid = 3").toInt(), 0);
    // Employees 100 and 101 move to the head company, not to the direct parent Sales.
    EXPECT_EQ(Scalar("select count(*) from Userinfo where Deptid = 7").toInt(), 2);
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '102'").toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from OpDept where Deptid = 3").toInt(), 0);
    EXPECT_EQ(LogLines(), QStringList{QString::fromUtf8("删除部门East")});
    EXPECT_TRUE(edited);
    // The deleted department can no longer be selected, so the selection returns to 0.
    EXPECT_EQ(editor.State().selectedId, 0);

    // Declined: nothing happens.
    op.answers.push_back(SureAnswer{false, false, false});
    // The grant makes Stores an own leaf that may be deleted. Without it the rules would refuse,
    // and the declined question would not be tested.
    Grant(LoginUser.ID, 4);
    editor.Select(4);
    EXPECT_EQ(editor.Delete(), TActionOutcome::Nothing);
    EXPECT_EQ(DeptId("Stores"), 4);
}

TEST_P(DepartmentsPage, AFailedStepOfTheDeleteUndoesTheWhole)
{
    Exec("insert into Userinfo (Userid, Name, Deptid) values ('100', 'x', 3)");
    // A trigger makes the removal of the grants fail inside the database. PostgreSQL needs a
    // function for the trigger to call, while SQLite raises the error in the trigger body.
    if (kind() == DbKind::PostgreSQL) {
        Exec(
            "create function refuse_grant_removal() returns trigger as $$ begin raise exception 'kept'; end $$ language plpgsql");
        Exec("create trigger keep_grants before delete on OpDept for each row execute function refuse_grant_removal()");
    } else {
        Exec("create trigger keep_grants before delete on OpDept begin select raise(abort, 'kept'); end");
    }
    TDepartmentEditor editor(*DM, op, edited);
    editor.Select(3);
    EXPECT_EQ(editor.Delete(), TActionOutcome::Failed);
    // Department and employee are both as before, which holds whatever the order of the steps only
    // if they share one transaction.
    EXPECT_EQ(DeptId("East"), 3);
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '100'").toInt(), 3);
    EXPECT_EQ(op.pictures.last(), InfoPicture::Failure);
    // The log line belongs to a completed deletion, so a failed one leaves none.
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_FALSE(edited);
}

TEST_P(DepartmentsPage, TheActionsCheckTheRulesAndTheRightThemselves)
{
    TDepartmentEditor editor(*DM, op, edited);
    // Delete, whatever the buttons showed: not a department with sub-departments, a root, or
    // another operator's department.
    for (int id : {2, 1, 5, 4, 6}) {
        editor.Select(id);
        EXPECT_EQ(editor.Delete(), TActionOutcome::Refused) << id;
    }
    EXPECT_EQ(op.informed, QStringList(5, Box("当前选择的部门不能进行此操作！")));
    // The rules are checked before the question, so the operator is not asked to confirm something
    // that would be refused.
    EXPECT_TRUE(op.asked.isEmpty());
    // Add and rename under another operator's department: the edit cannot even be opened, and a save
    // on a department that stopped being his is refused.
    editor.Select(4);
    EXPECT_FALSE(editor.BeginAdd().editing);
    editor.Select(3);
    editor.BeginAdd();
    // The grant disappears while the edit is open. Save has to look at the database again, as the
    // state from BeginAdd still says that adding is possible.
    Exec("delete from OpDept where Deptid = 3");
    op.informed.clear();
    EXPECT_EQ(editor.Save("North").outcome, TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("当前选择的部门不能进行此操作！")});
    EXPECT_EQ(DeptId("North"), 0);

    // Without item 4 of rights word 1 nothing goes through.
    LoginUser.Power[1] = SystemWord({3, 5, 6, 7, 8});
    op.informed.clear();
    // The right is checked when Save or Delete runs, so each attempt goes through its normal
    // selection and edit first.
    editor.Select(2);
    editor.BeginRename();
    EXPECT_EQ(editor.Save("Sales 2").outcome, TActionOutcome::Refused);
    editor.Select(2);
    editor.BeginAdd();
    EXPECT_EQ(editor.Save("South").outcome, TActionOutcome::Refused);
    // Stores becomes deletable as far as the rules go, which leaves the missing right as the only
    // reason to refuse. The messages below confirm that reason.
    Grant(LoginUser.ID, 4);
    editor.Select(4);
    EXPECT_EQ(editor.Delete(), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList(3, Box("没有操作权限！")));
    // All six departments remain: no refused add or delete has changed the table.
    EXPECT_EQ(Scalar("select count(*) from Dept").toInt(), 6);
    EXPECT_EQ(DeptId("Sales"), 2);
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_FALSE(edited);
}

STLX_BOTH_KINDS(DepartmentsPage);

} // namespace
