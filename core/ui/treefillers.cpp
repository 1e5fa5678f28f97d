/*
 * Fills department, device-group and terminal trees from the database and reads a picker's choice
 * back as a list of ids. FillFromTable does the shared work for the self-referencing tables: it
 * reads the roots, creates one when there is none, then hangs the other rows below nodes already
 * made. Nodes read from a table start unticked, so the operator's ticks have to be applied again
 * after each refill. MakeDeptPicker runs these steps in order for one picker, and DeptPickerIds
 * later works from its ticks and its current node.
 */
#include "core/ui/treefillers.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/login/operatorlogin.h"
#include "core/messagepump.h"
#include "core/ui/treehelpers.h"

#include <QMenu>
#include <QSet>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidgetAction>

QString LeaveStaffText = QStringLiteral("离职人员");

namespace {
// What differs between the self-referencing tables: the statements and the columns FillFromTable
// reads. The insert must take the caption as :name, and a root is a row whose parent column is 0.
struct TreeTable
{
    const char *rootsSql;
    const char *childrenSql;
    const char *insertRootSql;
    const char *idField;
    const char *parentField;
    const char *nameField;
};

// The children are ordered by parent id first, because FillFromTable makes one pass and needs the
// parent's node to exist. Department 5 under 1 comes before department 3 under 5, since 1 < 5, so
// 3 finds its parent.
const TreeTable DeptTable = {"select * from Dept where SupDeptid = 0 order by Deptid",
                             "select * from Dept where SupDeptid <> 0 order by SupDeptid, Deptid",
                             "insert into Dept (Deptname, SupDeptid) values (:name, 0)",
                             "Deptid",
                             "SupDeptid",
                             "Deptname"};

// The children come in the order of their own ids, so a group finds its parent when that is a root
// or has a smaller id.
const TreeTable GroupTable = {"select * from DeviceGroup where supdevicegroupid = 0 order by devicegroupid",
                              "select * from DeviceGroup where supdevicegroupid <> 0 order by devicegroupid",
                              "insert into DeviceGroup (devicegroupname, supdevicegroupid) values (:name, 0)",
                              "devicegroupid",
                              "supdevicegroupid",
                              "devicegroupname"};

bool OpenRoots(TQuery &roots, const TreeTable &table)
{
    roots.setSql(QString::fromLatin1(table.rootsSql));
    return roots.open();
}

// Roots and children of a self-referencing table into the tree. rootName gives the root that an empty
// table receives; onNewRoot learns its id.
bool FillFromTable(QTreeWidget *tree, const TreeTable &table, const QString &rootName,
                   const std::function<void(int newRootId)> &onNewRoot)
{
    tree->clear();
    TQuery roots(DM);
    if (!OpenRoots(roots, table))
        return false;
    if (roots.isEmpty()) {
        TQuery insert(DM);
        insert.setSql(QString::fromLatin1(table.insertRootSql));
        insert.setParam(QStringLiteral("name"), rootName);
        // The insert names no id, so the roots are read again to learn the one the new row
        // received; onNewRoot gets it from there.
        if (!insert.execSql() || !OpenRoots(roots, table))
            return false;
        if (!roots.isEmpty() && onNewRoot)
            onNewRoot(roots.fieldByName(QString::fromLatin1(table.idField)).asInteger());
    }
    for (roots.first(); !roots.eof(); roots.next()) {
        ProcessMessages();
        QTreeWidgetItem *node = AddTreeNode(tree, nullptr, roots.fieldByName(QString::fromLatin1(table.nameField)).asString(),
                                            roots.fieldByName(QString::fromLatin1(table.idField)).asInteger(), NodeUnchecked);
        // Each root becomes current in turn, which leaves the last one current after the loop.
        tree->setCurrentItem(node);
    }

    TQuery children(DM);
    children.setSql(QString::fromLatin1(table.childrenSql));
    if (!children.open())
        return false;
    for (children.first(); !children.eof(); children.next()) {
        ProcessMessages();
        const int parentId = children.fieldByName(QString::fromLatin1(table.parentField)).asInteger();
        // The nodes are listed afresh for each row, so a child added by an earlier row can be the
        // parent of this one. The first node with the id takes the child and ends the search.
        for (QTreeWidgetItem *parent : TreeNodes(tree)) {
            if (NodeImage(parent) == parentId) {
                AddTreeNode(tree, parent, children.fieldByName(QString::fromLatin1(table.nameField)).asString(),
                            children.fieldByName(QString::fromLatin1(table.idField)).asInteger(), NodeUnchecked);
                break;
            }
        }
    }
    return true;
}

// The mark MakeDeptPicker puts on its tree. The department and group fillers do not expand a
// marked tree; its maker does that after the ticks are set.
bool IsTreeEditor(const QTreeWidget *tree)
{
    return tree->property("treeEditor").toBool();
}

// Starts at the parent, so the widget's own name does not count. For a picker's tree the walk
// passes through the menu and its button to the page that holds them.
bool HasAncestorNamed(const QWidget *widget, const QString &name)
{
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (w->objectName() == name)
            return true;
    }
    return false;
}

// The trees that never show the departed staff: the operators and departments pages, the department
// move, and the pickers on TabSheet1.
bool ShowsDepartedStaff(const QTreeWidget *tree)
{
    const QString name = tree->objectName();
    if (name == QLatin1String("cxTreeView5") || name == QLatin1String("cxTreeView3"))
        return false;
    if (tree->window()->objectName() == QLatin1String("FrmSdept"))
        return false;
    return !HasAncestorNamed(tree, QStringLiteral("TabSheet1"));
}
} // namespace

bool FillDeptTree(QTreeWidget *tree)
{
    if (!tree)
        return true;
    const QString company = TranslateText(QStringLiteral("Resource"), QStringLiteral("Company"), QStringLiteral("总公司"));
    const bool filled = FillFromTable(tree, DeptTable, company, [](int newRoot) {
        // The operator who creates the company root may see it at once.
        LoginUser.DeptS += QLatin1Char(',') + QString::number(newRoot);
        // DeptS lives only in memory, so the same grant is stored in OpDept as well.
        TQuery grant(DM);
        grant.setSql(QStringLiteral("insert into OpDept (OPid, Deptid) values (:opid, :deptid)"));
        grant.setParam(QStringLiteral("opid"), LoginUser.ID);
        grant.setParam(QStringLiteral("deptid"), newRoot);
        grant.execSql();
    });
    if (!filled)
        return false;
    // This node goes in after the table's roots: DeptPickerIds knows it by an index above 0, and
    // ApplyOperatorDepts changes only the first root's subtree, so its tick stays.
    if (HasPower(4, 8) && ShowsDepartedStaff(tree))
        AddTreeNode(tree, nullptr, LeaveStaffText, -1, NodeChecked);
    if (!IsTreeEditor(tree))
        tree->expandAll();
    return true;
}

bool FillDeviceGroupTree(QTreeWidget *tree)
{
    if (!tree)
        return true;
    const QString all =
        TranslateText(QStringLiteral("FrmMain"), QStringLiteral("cxTreeview2.Items[0].Text"), QStringLiteral("All Device Group"));
    if (!FillFromTable(tree, GroupTable, all, {}))
        return false;
    if (!IsTreeEditor(tree))
        tree->expandAll();
    return true;
}

bool FillDeviceTree(QTreeWidget *tree)
{
    if (!FillDeviceGroupTree(tree))
        return false;
    // Listed before any terminal is added, so the loop below runs over groups only and never takes
    // a terminal's number for a group id.
    const QList<QTreeWidgetItem *> groups = TreeNodes(tree);
    TQuery terminals(DM);
    terminals.setSql(QStringLiteral("select * from FingerClient where FloorID = :group order by ClientNumber"));
    for (QTreeWidgetItem *group : groups) {
        terminals.close();
        terminals.setParam(QStringLiteral("group"), NodeImage(group));
        if (!terminals.open())
            return false;
        for (terminals.first(); !terminals.eof(); terminals.next()) {
            ProcessMessages();
            const int number = terminals.fieldByName(QStringLiteral("ClientNumber")).asInteger();
            // Groups and terminals both keep their number in the image role, and the two may be
            // equal. Overlay 1 tells a terminal apart, and ApplyOperatorDevices relies on it.
            AddTreeNode(tree, group,
                        QString::number(number) + QLatin1Char('[')
                            + terminals.fieldByName(QStringLiteral("ClientName")).asString() + QLatin1Char(']'),
                        number, NodeUnchecked, 1);
        }
    }
    // The groups had no terminals yet when FillDeviceGroupTree expanded them, so the tree is
    // expanded again.
    tree->expandAll();
    return true;
}

void ApplyOperatorDepts(const QString &operatorName, QTreeWidget *tree)
{
    const QVector<int> ids = OperatorDeptIds(operatorName);
    const QSet<int> granted(ids.begin(), ids.end());
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    // Only the first root's subtree: the roots after it (the departed staff) keep their state.
    QTreeWidgetItem *first = tree->topLevelItem(0);
    // Kept in a std::function and captured by reference because the lambda calls itself. Each node
    // is judged by its own id: a granted department below one that is not granted is still ticked.
    std::function<void(QTreeWidgetItem *)> mark = [&](QTreeWidgetItem *node) {
        SetNodeState(node, granted.contains(NodeImage(node)) ? NodeChecked : NodeUnchecked);
        for (int i = 0; i < node->childCount(); ++i)
            mark(node->child(i));
    };
    mark(first);
}

void ApplyOperatorDevices(const QString &operatorName, QTreeWidget *tree)
{
    if (!tree)
        return;
    const QList<QTreeWidgetItem *> nodes = TreeNodes(tree);
    for (QTreeWidgetItem *node : nodes)
        SetNodeState(node, NodeUnchecked);
    for (int number : OperatorClientNumbers(operatorName)) {
        ProcessMessages();
        // The overlay test keeps a group whose id equals the terminal's number from being ticked.
        // A number without a node in the tree changes nothing.
        for (QTreeWidgetItem *node : nodes) {
            if (NodeOverlay(node) == 1 && NodeImage(node) == number) {
                SetNodeState(node, NodeChecked);
                break;
            }
        }
    }
}

QString DeptPickerIds(QTreeWidget *picker, const QString &operatorDepts)
{
    QTreeWidgetItem *node = picker->currentItem();
    if (node && node->parent()) {
        // An unticked department still opens the list, with "0", so the list is never empty and
        // the ids from below follow a first entry either way.
        QString ids = NodeState(node) == NodeChecked ? QString::number(NodeImage(node)) : QStringLiteral("0");
        CollectCheckedEditIds(picker, node, ids);
        return ids;
    }
    if (node && picker->indexOfTopLevelItem(node) > 0)
        return QStringLiteral("-1");
    return operatorDepts;
}

TDeptPicker MakeDeptPicker(QWidget *bar, const QString &treeName, const QString &operatorName)
{
    // Holds plain pointers: the button belongs to bar, the menu to the button, and the tree goes
    // with the menu, so they are valid no longer than bar is.
    TDeptPicker picker;
    picker.button = new QToolButton(bar);
    picker.button->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(picker.button);
    picker.tree = new QTreeWidget(menu);
    picker.tree->setObjectName(treeName);
    // Must be set before FillDeptTree runs, which reads it.
    picker.tree->setProperty("treeEditor", true);
    picker.tree->setHeaderHidden(true);
    picker.tree->setMinimumSize(240, 280);
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(picker.tree);
    menu->addAction(action);
    picker.button->setMenu(menu);
    QToolButton *button = picker.button;
    // Connected before the filling, so the caption follows each change of the current node from
    // the start, and an emptied tree clears it. With the button as context the connection ends
    // when the button is deleted.
    QObject::connect(picker.tree, &QTreeWidget::currentItemChanged, button, [button, menu](QTreeWidgetItem *node) {
        button->setText(node ? node->text(0) : QString());
        menu->hide();
    });
    // The tree must already have its name and its place in the bar's menu, as FillDeptTree decides
    // by both whether to add the departed staff. The ticks come after it because filling replaces
    // the nodes.
    FillDeptTree(picker.tree);
    ApplyOperatorDepts(operatorName, picker.tree);
    ExpandTreeEdit(picker.tree);
    // Filling left the last table root current. Choosing the first one sets the caption and makes
    // DeptPickerIds answer with the operator's departments until a choice is made.
    if (picker.tree->topLevelItemCount() > 0)
        picker.tree->setCurrentItem(picker.tree->topLevelItem(0));
    return picker;
}
