/*
 * Tests the department and device trees, the ticks for an operator's grants, the department move
 * dialog and the display of an operator group, all against a database. The setup makes the stored
 * Admin the current operator in the global LoginUser. Tests then insert rows and set LoginUser's
 * right words, which decide what the trees and the dialog allow, so both must be in place before a
 * tree is filled or a button is clicked. Nodes are recognised by NodeImage, which holds the id of
 * the department or terminal.
 */
#include "logindb.h"

#include "core/db/operatorpassword.h"
#include "core/ui/TFrmSdept.h"
#include "core/ui/operatorgroup.h"
#include "core/ui/rightscheckboxes.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace {
class TreeDbTest : public LoginDbTest
{
protected:
    void SetUp() override
    {
        LoginDbTest::SetUp();
        adminId = Scalar("select OPID from OPInfo where OPName = 'Admin'").toInt();
        LoginUser.ID = adminId;
        LoginUser.Name = "ADMIN";
    }
    int AddDept(const QString &name, int parent)
    {
        Exec("insert into Dept (DeptName, SupDeptid) values (:name, :sup)", {{"name", name}, {"sup", parent}});
        // The new id is read back as the highest one, which is right as long as ids grow and
        // nothing else inserts in between.
        return Scalar("select max(Deptid) from Dept").toInt();
    }
    // Table and column names cannot be bound as parameters, so they are put into the statement's
    // text and callers pass literals; the two ids are bound.
    void Grant(const char *table, const char *column, int id)
    {
        Exec(QStringLiteral("insert into %1 (OPid, %2) values (:op, :id)").arg(table, column), {{"op", adminId}, {"id", id}});
    }
    // Lists the nodes in the order of TreeNodes. Any node with a parent gets the same two spaces,
    // so the result does not tell a grandchild from a child.
    static QStringList Texts(const QTreeWidget &tree)
    {
        QStringList texts;
        for (QTreeWidgetItem *node : TreeNodes(&tree))
            texts << QString(node->parent() ? "  " : "") + node->text(0);
        return texts;
    }
    int adminId = 0;
};
} // namespace

TEST_P(TreeDbTest, DepartmentTreeLeavesOutADepartmentWhoseParentComesLater)
{
    const int company = AddDept("Company", 0);
    const int sales = AddDept("Sales", 0);
    const int division = AddDept("Division", company);
    // With ids 1, 2 and 3 for Company, Sales and Division, the order of SupDeptid reads North
    // (parent 2) before Sales (parent 3). North then finds no parent node and is left out, while
    // Sales finds Division.
    Exec("update Dept set SupDeptid = :div where Deptid = :sales", {{"div", division}, {"sales", sales}});
    AddDept("North", sales); // its parent's row comes after its own in the order of SupDeptid
    AddDept("Works", company);

    QTreeWidget tree;
    ASSERT_TRUE(FillDeptTree(&tree));
    EXPECT_EQ(Texts(tree), QStringList({"Company", "  Division", "  Sales", "  Works"}));
    EXPECT_EQ(NodeImage(tree.topLevelItem(0)), company);
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
    EXPECT_TRUE(tree.topLevelItem(0)->child(0)->isExpanded() || tree.topLevelItem(0)->isExpanded());
}

TEST_P(TreeDbTest, DepartedStaffNodeFollowsTheRightExceptOnFourPlaces)
{
    AddDept("Company", 0);
    // Bits 0 and 8 of word 4, 1 + 256 = 257. Bit 8 is the one that brings the extra root, as the
    // second fill without it shows.
    LoginUser.Power[4] = 1 | (1 << 8);
    QWidget page;
    auto *plain = new QTreeWidget(&page);
    // The exceptions go by object name: that of the tree itself, of the page around it or of the
    // dialog around it. The names must be set before the fill.
    auto *operators = new QTreeWidget(&page);
    operators->setObjectName("cxTreeView5");
    // A stack object with a parent is fine here because it is declared after the page: it is
    // destroyed first and leaves the page's list of children.
    QWidget tabSheet(&page);
    tabSheet.setObjectName("TabSheet1");
    auto *onTabSheet = new QTreeWidget(&tabSheet);
    QWidget moveDialog;
    moveDialog.setObjectName("FrmSdept");
    auto *inMove = new QTreeWidget(&moveDialog);

    for (QTreeWidget *tree : {plain, operators, onTabSheet, inMove})
        ASSERT_TRUE(FillDeptTree(tree));
    ASSERT_EQ(plain->topLevelItemCount(), 2);
    QTreeWidgetItem *departed = plain->topLevelItem(1);
    EXPECT_EQ(departed->text(0), LeaveStaffText);
    EXPECT_EQ(NodeImage(departed), -1);
    EXPECT_EQ(NodeState(departed), NodeChecked);
    for (QTreeWidget *tree : {operators, onTabSheet, inMove})
        EXPECT_EQ(tree->topLevelItemCount(), 1);

    LoginUser.Power[4] = 1;
    // A second fill replaces the old nodes, so the extra root disappears instead of staying from
    // the first one.
    ASSERT_TRUE(FillDeptTree(plain));
    EXPECT_EQ(plain->topLevelItemCount(), 1);
}

TEST_P(TreeDbTest, EmptyDepartmentsGetTheCompanyRootForTheOperator)
{
    LoginUser.DeptS = "0";
    QTreeWidget tree;
    ASSERT_TRUE(FillDeptTree(&tree));
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QString::fromUtf8("总公司"));
    // The id is taken from the node because the fill created the department. With id 7, DeptS
    // becomes "0,7" and OpDept holds one row for 7.
    const int root = NodeImage(tree.topLevelItem(0));
    EXPECT_EQ(LoginUser.DeptS, QStringLiteral("0,%1").arg(root));
    EXPECT_EQ(Scalar("select count(*) from OpDept where OPid = :op and Deptid = :d", {{"op", adminId}, {"d", root}}).toInt(), 1);
}

TEST_P(TreeDbTest, OperatorsDepartmentsAreTickedInTheFirstRootOnly)
{
    const int company = AddDept("Company", 0);
    const int sales = AddDept("Sales", company);
    const int works = AddDept("Works", company);
    Grant("OpDept", "Deptid", works);
    // The departed-staff node has the image -1, so this grant would tick it if the second root
    // were processed.
    Grant("OpDept", "Deptid", -1);
    LoginUser.Power[4] = 1 | (1 << 8);
    QTreeWidget tree;
    ASSERT_TRUE(FillDeptTree(&tree));
    // The fill leaves this root checked. Clearing it first means that a tick found afterwards
    // could only come from ApplyOperatorDepts.
    SetNodeState(tree.topLevelItem(1), NodeUnchecked);
    ApplyOperatorDepts("admin", &tree);
    QMap<int, int> states;
    for (QTreeWidgetItem *node : TreeNodes(&tree))
        states[NodeImage(node)] = NodeState(node);
    // Works is ticked and its parent is not: a node shows its own grant, and a ticked child does
    // not pass its tick upwards.
    EXPECT_EQ(states[company], NodeUnchecked);
    EXPECT_EQ(states[sales], NodeUnchecked);
    EXPECT_EQ(states[works], NodeChecked);
    EXPECT_EQ(states[-1], NodeUnchecked) << "the second root is not processed";
}

TEST_P(TreeDbTest, DeviceTreeHoldsGroupsWithTheirTerminals)
{
    const int root = Scalar("select min(devicegroupid) from DeviceGroup").toInt();
    Exec("insert into DeviceGroup (devicegroupname, supdevicegroupid) values ('Floor 2', :root)", {{"root", root}});
    const int floor = Scalar("select max(devicegroupid) from DeviceGroup").toInt();
    // The terminal gets the number of its own group, the case in which a match by number alone
    // could tick the group as well. The overlay has to tell them apart.
    Exec("insert into FingerClient (ClientNumber, ClientName, FloorID) values (:n, 'Gate', :g)", {{"n", floor}, {"g", floor}});
    Exec("insert into FingerClient (ClientNumber, ClientName, FloorID) values (3, 'Hall', :g)", {{"g", root}});
    Grant("OpClient", "ClientNumber", floor);

    QTreeWidget tree;
    ASSERT_TRUE(FillDeviceTree(&tree));
    EXPECT_EQ(Texts(tree), QStringList({"All Device Group", "  Floor 2", "  " + QString::number(floor) + "[Gate]", "  3[Hall]"}));
    ApplyOperatorDevices("ADMIN", &tree);
    for (QTreeWidgetItem *node : TreeNodes(&tree)) {
        const bool terminalOfOperator = NodeOverlay(node) == 1 && NodeImage(node) == floor;
        EXPECT_EQ(NodeState(node), terminalOfOperator ? NodeChecked : NodeUnchecked) << node->text(0).toStdString();
    }

    QTreeWidget groups;
    ASSERT_TRUE(FillDeviceGroupTree(&groups));
    EXPECT_EQ(Texts(groups), QStringList({"All Device Group", "  Floor 2"}));
}

TEST_P(TreeDbTest, DepartmentMoveOnlyToADepartmentOfTheOperator)
{
    const int company = AddDept("Company", 0);
    const int sales = AddDept("Sales", company);
    const int works = AddDept("Works", company);
    Grant("OpDept", "Deptid", company);
    Grant("OpDept", "Deptid", works);
    for (const char *id : {"1", "2", "3"})
        Exec("insert into Userinfo (Userid, Name, Deptid) values (:id, 'x', :d)", {{"id", id}, {"d", company}});
    // Bit 4 of word 4 is the right to move employees, here 1 + 16 = 17.
    LoginUser.Power[4] = 1 | (1 << 4);

    // Employee 2 is left out of the list and must stay where it is; 99 has no row and must not
    // stop the move of 1 and 3.
    TFrmSdept form({"1", "3", "99"});
    form.show();
    const auto select = [&form](int dept) {
        for (QTreeWidgetItem *node : TreeNodes(form.cxTreeView1))
            if (NodeImage(node) == dept)
                form.cxTreeView1->setCurrentItem(node);
    };
    // Sales is in the tree but not granted. The refusal leaves the dialog open, which the second
    // choice below relies on.
    select(sales);
    form.S_OK->click();
    EXPECT_TRUE(form.isVisible()) << "a department the operator may not use changes nothing";
    EXPECT_EQ(Scalar("select count(*) from Userinfo where Deptid = :d", {{"d", company}}).toInt(), 3);

    select(works);
    form.S_OK->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '1'").toInt(), works);
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '2'").toInt(), company);
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '3'").toInt(), works);
}

TEST_P(TreeDbTest, DepartmentMoveChecksTheRightWhereItRuns)
{
    const int company = AddDept("Company", 0);
    // The target department is granted, so the refusal can only come from the missing right.
    Grant("OpDept", "Deptid", company);
    Exec("insert into Userinfo (Userid, Name, Deptid) values ('1', 'x', 0)");
    LoginUser.Power[4] = 1 | (1 << 1); // may add employees, not move them
    // The catcher has to exist before the click, because the message box is modal and the click
    // returns only after it is closed.
    InfoBoxCatcher boxes;
    TFrmSdept form({"1"});
    form.show();
    form.cxTreeView1->setCurrentItem(form.cxTreeView1->topLevelItem(0));
    form.S_OK->click();
    EXPECT_EQ(boxes.messages, QStringList({QString::fromUtf8("没有操作权限！")}));
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '1'").toInt(), 0);
}

TEST_P(TreeDbTest, OperatorGroupShowsItsRightsAndOperators)
{
    // Word 4 has bit 7 besides bit 0 and word 6 has bit 0 alone. A box named C_Power4_7 stands for
    // bit 7 of word 4.
    const int group = AddGroup("Clerks", {{4, 1 | (1 << 7)}, {6, 1}});
    AddOperator("Bob", HashOperatorPassword("x"), group);
    AddOperator("Amy", HashOperatorPassword("x"), group);
    QWidget page;
    CreateRightsCheckboxes(&page);
    QListWidget users;
    EXPECT_EQ(ShowOperatorGroup("Clerks", &page, &users), group);
    ASSERT_EQ(users.count(), 2);
    EXPECT_EQ(users.item(0)->text(), "Bob");
    EXPECT_EQ(users.item(1)->text(), "Amy");
    EXPECT_TRUE(page.findChild<QCheckBox *>("C_Power4_7")->isChecked());
    EXPECT_FALSE(page.findChild<QCheckBox *>("C_Power6")->isChecked()) << "a word of 1 shows nothing";

    // The apostrophe would break a statement that pasted the name in as plain text. The result is
    // 0, and the operators listed for Clerks are gone.
    EXPECT_EQ(ShowOperatorGroup("Nobody's", &page, &users), 0);
    EXPECT_EQ(users.count(), 0);
    EXPECT_FALSE(page.findChild<QCheckBox *>("C_Power4")->isChecked());

    // A group without operators still returns its id, which tells it from an unknown one.
    const int empty = AddGroup("Empty", {{1, 1 | 2}});
    EXPECT_EQ(ShowOperatorGroup("Empty", &page, &users), empty);
    EXPECT_EQ(users.count(), 0);
    EXPECT_TRUE(page.findChild<QCheckBox *>("C_Power1_1")->isChecked());
}

STLX_BOTH_KINDS(TreeDbTest);
