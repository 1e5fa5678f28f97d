#pragma once
#include <QString>
#include <Qt>

class QTreeWidget;
class QTreeWidgetItem;

// Department and terminal trees, pickers and ribbon tree combos are tree widgets whose nodes carry
// the row id (Deptid, devicegroupid or ClientNumber) as their image number, a check state (1
// unticked, 2 ticked, 3 and 4 radio off and on) and, in terminal trees, an overlay telling groups (0)
// from terminals (1). The departed-staff node is a root with image number -1. A tree widget with the
// property "treeEditor" set stands for a drop-down tree editor: its fillers leave it collapsed.
inline constexpr int TreeImageRole = Qt::UserRole + 1;
inline constexpr int TreeStateRole = Qt::UserRole + 2;
inline constexpr int TreeOverlayRole = Qt::UserRole + 3;

inline constexpr int NodeUnchecked = 1;
inline constexpr int NodeChecked = 2;
inline constexpr int NodeRadioOff = 3;
inline constexpr int NodeRadioOn = 4;

int NodeImage(const QTreeWidgetItem *node);
int NodeState(const QTreeWidgetItem *node);
int NodeOverlay(const QTreeWidgetItem *node);
void SetNodeState(QTreeWidgetItem *node, int state);
// A new node as the last child of parent, or as the last root of tree when parent is null.
QTreeWidgetItem *AddTreeNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, int image, int state,
                             int overlay = 0);
// Every node in order, depth first.
QList<QTreeWidgetItem *> TreeNodes(const QTreeWidget *tree);

// Clicking a node's box (or Space): an unticked node becomes ticked with its whole subtree, a ticked
// one unticked with its subtree; a radio item that is off turns on and its siblings off. The callers
// name the four states.
void ToggleNodeState(QTreeWidgetItem *node, int unchecked, int checked, int radioOff, int radioOn);
// A press on a node's tick picture, or Space on the selected node, toggles it with ToggleNodeState
// (states 1, 2, 3, 4) before the tree's own click handlers read the ticks.
void TickNodesOnClick(QTreeWidget *tree);

// Appends to ids, a comma list the caller starts ("0", an id or empty), "," + id for each ticked
// descendant of start (not start itself), depth first in node order; built from node ids only, so
// it is safe inside "in (...)". The walk along a row of siblings stops at the tree's selected node.
void CollectCheckedTreeIds(QTreeWidget *tree, QTreeWidgetItem *start, QString &ids);
// Tree editors and ribbon tree combos are tree widgets too.
inline void CollectCheckedEditIds(QTreeWidget *tree, QTreeWidgetItem *start, QString &ids)
{
    CollectCheckedTreeIds(tree, start, ids);
}
inline void CollectCheckedComboIds(QTreeWidget *tree, QTreeWidgetItem *start, QString &ids)
{
    CollectCheckedTreeIds(tree, start, ids);
}

void ExpandTreeEdit(QTreeWidget *tree);
// Selects the first node with the image number id (the first node when none has it).
void SelectTreeEditNode(QTreeWidget *tree, int id);
