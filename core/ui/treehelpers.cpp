/*
 * Gives tree nodes a state, an image number and an overlay number, and shows the state as the
 * node's icon instead of through Qt's own check boxes. SetNodeState changes state and icon
 * together, and both AddTreeNode and ToggleNodeState go through it, so the two stay in step.
 * TickToggler turns presses on the icon, or the space bar, into ToggleNodeState calls. TreeNodes
 * lists a parent before its children, and searches that take the first match depend on that order.
 */
#include "core/ui/treehelpers.h"
#include "core/ui/standardicons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTreeWidget>
#include <functional>

namespace {
// The state pictures: check boxes for 1 and 2, radio buttons for 3 and 4.
QIcon StatePicture(int state)
{
    // Index 0 stays unused so that a state is its own index. A picture is drawn at first use and
    // then kept, in the style the program had at that moment.
    static QIcon pictures[5];
    if (state < 1 || state > 4)
        return {};
    if (pictures[state].isNull()) {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        QStyleOptionButton option;
        option.rect = QRect(1, 1, 14, 14);
        option.state =
            QStyle::State_Enabled | ((state == NodeChecked || state == NodeRadioOn) ? QStyle::State_On : QStyle::State_Off);
        const auto element = state <= NodeChecked ? QStyle::PE_IndicatorCheckBox : QStyle::PE_IndicatorRadioButton;
        QApplication::style()->drawPrimitive(element, &option, &painter);
        pictures[state] = QIcon(pixmap);
    }
    return pictures[state];
}

void ForSubtree(QTreeWidgetItem *node, const std::function<void(QTreeWidgetItem *)> &action)
{
    action(node);
    for (int i = 0; i < node->childCount(); ++i)
        ForSubtree(node->child(i), action);
}
} // namespace

// In the trees built by the tree fillers this number is the id of the department, group or
// terminal. A node without one gives 0.
int NodeImage(const QTreeWidgetItem *node)
{
    return node->data(0, TreeImageRole).toInt();
}

int NodeState(const QTreeWidgetItem *node)
{
    return node->data(0, TreeStateRole).toInt();
}

int NodeOverlay(const QTreeWidgetItem *node)
{
    return node->data(0, TreeOverlayRole).toInt();
}

void SetNodeState(QTreeWidgetItem *node, int state)
{
    node->setData(0, TreeStateRole, state);
    // Without a check box or radio button a node shows what it is: a terminal or a group.
    if (state >= 1 && state <= 4)
        node->setIcon(0, StatePicture(state));
    else
        node->setIcon(0, StandardIcon(NodeOverlay(node) == 1 ? QStringLiteral("computer") : QStringLiteral("folder")));
}

QTreeWidgetItem *AddTreeNode(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text, int image, int state, int overlay)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    node->setText(0, text);
    node->setData(0, TreeImageRole, image);
    node->setData(0, TreeOverlayRole, overlay);
    // Comes last, because SetNodeState may pick the icon by the overlay, which must be stored by
    // then.
    SetNodeState(node, state);
    return node;
}

QList<QTreeWidgetItem *> TreeNodes(const QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> nodes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        ForSubtree(tree->topLevelItem(i), [&nodes](QTreeWidgetItem *node) { nodes << node; });
    return nodes;
}

// The caller says which numbers mean what; a node in another state, or a radio button already on,
// stays as it is. A check box passes its new state to its whole subtree, whatever the nodes there
// showed before, while a radio button affects only its own level.
void ToggleNodeState(QTreeWidgetItem *node, int unchecked, int checked, int radioOff, int radioOn)
{
    if (!node)
        return;
    const int state = NodeState(node);
    if (state == unchecked) {
        ForSubtree(node, [checked](QTreeWidgetItem *n) { SetNodeState(n, checked); });
    } else if (state == checked) {
        ForSubtree(node, [unchecked](QTreeWidgetItem *n) { SetNodeState(n, unchecked); });
    } else if (state == radioOff) {
        QList<QTreeWidgetItem *> level;
        if (QTreeWidgetItem *parent = node->parent()) {
            for (int i = 0; i < parent->childCount(); ++i)
                level << parent->child(i);
        } else if (QTreeWidget *tree = node->treeWidget()) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                level << tree->topLevelItem(i);
        }
        // Only radio buttons are switched off; check boxes on the same level keep their state.
        for (QTreeWidgetItem *sibling : level) {
            if (NodeState(sibling) == radioOff || NodeState(sibling) == radioOn)
                SetNodeState(sibling, radioOff);
        }
        // Must follow the loop, which has just switched this node off with its siblings.
        SetNodeState(node, radioOn);
    }
}

namespace {
class TickToggler : public QObject
{
public:
    explicit TickToggler(QTreeWidget *tree) : QObject(tree), m_tree(tree)
    {
        // Mouse presses arrive at the viewport and key presses at the tree itself, so both are
        // watched.
        tree->viewport()->installEventFilter(this);
        tree->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && target == m_tree) {
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space && m_tree->currentItem()) {
                ToggleNodeState(m_tree->currentItem(), NodeUnchecked, NodeChecked, NodeRadioOff, NodeRadioOn);
                // Ends the event here, so the tree does not act on the space bar as well.
                return true;
            }
            return false;
        }
        if (event->type() != QEvent::MouseButtonPress || target != m_tree->viewport())
            return false;
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        QTreeWidgetItem *node = m_tree->itemAt(at);
        // An icon size that was never set is invalid; the style's small icon width is used then.
        const int icon = m_tree->iconSize().isValid() ? m_tree->iconSize().width()
                                                      : m_tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_tree);
        // The press counts up to 4 pixels past the icon: with the item's left edge at 40 and a
        // 16-pixel icon, x = 59 toggles and x = 60 does not.
        if (node && at.x() < m_tree->visualItemRect(node).left() + icon + 4)
            ToggleNodeState(node, NodeUnchecked, NodeChecked, NodeRadioOff, NodeRadioOn);
        // The press goes on to the tree, which still makes the node current.
        return false;
    }

private:
    QTreeWidget *m_tree;
};
} // namespace

void TickNodesOnClick(QTreeWidget *tree)
{
    // The tree is its parent and deletes it. A second call for the same tree would add a second
    // filter, and one click would then toggle twice.
    new TickToggler(tree);
}

// Appends ",id" for ticked nodes below start, without start itself. A level ends at the tree's
// current node, leaving out that node, its subtree and its later siblings, while the levels above
// go on. With children 5 (ticked), 6 (current) and 7 (ticked) the result is ",5". Without a tree
// nothing stops the walk.
void CollectCheckedTreeIds(QTreeWidget *tree, QTreeWidgetItem *start, QString &ids)
{
    if (!start)
        return;
    QTreeWidgetItem *selected = tree ? tree->currentItem() : nullptr;
    for (int i = 0; i < start->childCount(); ++i) {
        QTreeWidgetItem *child = start->child(i);
        if (child == selected)
            break;
        if (NodeState(child) == NodeChecked)
            ids += QLatin1Char(',') + QString::number(NodeImage(child));
        CollectCheckedTreeIds(tree, child, ids);
    }
}

void ExpandTreeEdit(QTreeWidget *tree)
{
    tree->expandAll();
}

void SelectTreeEditNode(QTreeWidget *tree, int id)
{
    const QList<QTreeWidgetItem *> nodes = TreeNodes(tree);
    if (nodes.isEmpty())
        return;
    // The fallback when no node has the id: the first root becomes current. If several nodes share
    // the id, the first in tree order wins.
    QTreeWidgetItem *chosen = nodes.first();
    for (QTreeWidgetItem *node : nodes) {
        if (NodeImage(node) == id) {
            chosen = node;
            break;
        }
    }
    tree->setCurrentItem(chosen);
}
