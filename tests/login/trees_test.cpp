/*
 * Checks the tree helpers on a QTreeWidget: ticking whole subtrees, switching radio nodes,
 * collecting the ids of ticked nodes into a comma-separated string, and selecting a node by id.
 * Most tests start from the same DeptTree, where the ticks of parents and children differ, so a
 * helper that touches too many nodes is noticed.
 */
#include "core/ui/treehelpers.h"
#include "../support/test_application.h"

#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {
// Company(1)                 Second root(9)
//   Sales(2) ticked            Other(10)
//     North(3) ticked
//     South(4)
//   Works(5) ticked
struct DeptTree
{
    DeptTree()
    {
        company = AddTreeNode(&tree, nullptr, "Company", 1, NodeUnchecked);
        sales = AddTreeNode(&tree, company, "Sales", 2, NodeChecked);
        north = AddTreeNode(&tree, sales, "North", 3, NodeChecked);
        south = AddTreeNode(&tree, sales, "South", 4, NodeUnchecked);
        works = AddTreeNode(&tree, company, "Works", 5, NodeChecked);
        second = AddTreeNode(&tree, nullptr, "Second root", 9, NodeUnchecked);
        AddTreeNode(&tree, second, "Other", 10, NodeChecked);
    }
    QTreeWidget tree;
    QTreeWidgetItem *company, *sales, *north, *south, *works, *second;
};
} // namespace

TEST(TreeHelpers, ToggleTicksAndUnticksWholeSubtrees)
{
    TestApplication();
    DeptTree t;
    ToggleNodeState(t.sales, 1, 2, 3, 4);
    for (auto *node : {t.sales, t.north, t.south})
        EXPECT_EQ(NodeState(node), NodeUnchecked);
    EXPECT_EQ(NodeState(t.works), NodeChecked) << "siblings stay";
    EXPECT_EQ(NodeState(t.company), NodeUnchecked) << "parents are not updated";

    // The new state comes from the toggled node, not from each child: Company was unticked, so
    // Works, already ticked, stays ticked.
    ToggleNodeState(t.company, 1, 2, 3, 4);
    for (auto *node : {t.company, t.sales, t.north, t.south, t.works})
        EXPECT_EQ(NodeState(node), NodeChecked);
    // A null node must be accepted.
    ToggleNodeState(nullptr, 1, 2, 3, 4);
}

TEST(TreeHelpers, RadioItemsTurnOnAndTheirLevelOff)
{
    TestApplication();
    QTreeWidget tree;
    auto *a = AddTreeNode(&tree, nullptr, "a", 1, NodeRadioOn);
    auto *b = AddTreeNode(&tree, nullptr, "b", 2, NodeRadioOff);
    auto *c = AddTreeNode(&tree, nullptr, "c", 3, NodeChecked);
    ToggleNodeState(b, 1, 2, 3, 4);
    EXPECT_EQ(NodeState(a), NodeRadioOff);
    EXPECT_EQ(NodeState(b), NodeRadioOn);
    // A check node on the same level is no part of the radio group.
    EXPECT_EQ(NodeState(c), NodeChecked);
    ToggleNodeState(b, 1, 2, 3, 4);
    EXPECT_EQ(NodeState(b), NodeRadioOn) << "an item that is on stays on";
}

TEST(TreeHelpers, CollectorsAppendTickedDescendants)
{
    TestApplication();
    DeptTree t;
    // The collectors append to what is there: the leading 1 is this text, not Company's id, since
    // the start node itself is not collected.
    QString ids = "1";
    CollectCheckedTreeIds(&t.tree, t.company, ids);
    EXPECT_EQ(ids, "1,2,3,5");

    // The walk along a row of siblings stops at the selected node.
    t.tree.setCurrentItem(t.south);
    ids = "0";
    CollectCheckedComboIds(&t.tree, t.company, ids);
    EXPECT_EQ(ids, "0,2,3,5");
    // Works is ticked, yet its 5 is missing below: the walk stops before the selected node. Sales
    // comes earlier in the row, so its subtree is still collected.
    t.tree.setCurrentItem(t.works);
    ids = "0";
    CollectCheckedEditIds(&t.tree, t.company, ids);
    EXPECT_EQ(ids, "0,2,3");
}

TEST(TreeHelpers, SelectByIdFallsBackToTheFirstNode)
{
    TestApplication();
    DeptTree t;
    SelectTreeEditNode(&t.tree, 4);
    EXPECT_EQ(t.tree.currentItem(), t.south);
    // No node has id 77, so the first root becomes current.
    SelectTreeEditNode(&t.tree, 77);
    EXPECT_EQ(t.tree.currentItem(), t.company);
    ExpandTreeEdit(&t.tree);
    EXPECT_TRUE(t.sales->isExpanded());
    EXPECT_EQ(TreeNodes(&t.tree).size(), 7);
}
