/*
 * Runs two modal dialogs of the device panel. The group dialog takes its job from an operation
 * flag and works on the tree's current node: it changes the stored group first and touches the
 * tree only once that succeeded, so the two stay in step. The selection dialog moves the live
 * device panel into itself and hands it back when it ends, so ticks made there are made in the
 * same widgets the device page uses. Both moves go through one docking helper.
 */
#include "management/ui/devicedialogs.h"

#include "core/language.h"
#include "core/operatorinterface.h"
#include "core/ui/treehelpers.h"
#include "management/devices/devicegroups.h"
#include "management/devices/devicetab.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

void DockInto(QWidget *panel, QWidget *host)
{
    if (!panel || !host)
        return;
    QLayout *layout = host->layout();
    if (!layout) {
        // A host without a layout gets a borderless one on first use. Later dockings find and
        // reuse it, so a panel can go back and forth between two hosts without layouts piling up.
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    panel->setParent(host);
    layout->addWidget(panel);
    // Qt hides a widget when its parent changes, so without this call the panel would arrive in
    // the new host invisible.
    panel->show();
}

TFrmDGroup::TFrmDGroup(int opFlag, QTreeWidget *tree, OperatorInterface &op, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmDGroup"), QStringLiteral("Device Group"), QSize(330, 150), true, parent), OPFlag(opFlag),
      m_tree(tree), m_op(op)
{
    AddLabel(QStringLiteral("Label1"), QStringLiteral("Please input the group name:"), QPoint(20, 45));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(160);
    Edit1->setGeometry(20, 68, 290, 24);
    S_OK = AddButton(QStringLiteral("S_OK"), QStringLiteral("&OK"), QRect(140, 108, 80, 28));
    S_Exit = AddButton(QStringLiteral("S_Exit"), QStringLiteral("&Cancel"), QRect(230, 108, 80, 28));
    QTreeWidgetItem *node = tree ? tree->currentItem() : nullptr;
    // Rename and delete start from the current node's name; add and find start empty. For delete
    // the field is then locked, so it merely shows which group will go.
    if ((opFlag == RenameGroup || opFlag == DeleteGroup) && node)
        Edit1->setText(node->text(0));
    Edit1->setEnabled(opFlag != DeleteGroup);
    connect(S_OK, &QPushButton::clicked, this, &TFrmDGroup::S_OKClick);
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmDGroup::S_OKClick()
{
    // Works on the node that is current at this moment. Where a case returns without accept(), the
    // dialog stays open with the typed name, for instance after a duplicate name, so the operator
    // can correct it or cancel.
    const QString name = Edit1->text();
    if (name.isEmpty() || !m_tree)
        return;
    QTreeWidgetItem *node = m_tree->currentItem();
    const auto duplicate = [&] {
        m_op.Inform(MsgBoxCaption, TranslateText(QStringLiteral("FrmDGroup"), QStringLiteral("Info1"),
                                                 QStringLiteral("The group name has exists.")));
    };
    switch (OPFlag) {
    case AddGroup: {
        if (!node)
            return;
        int id = 0;
        const GroupChange change = AddDeviceGroup(name, NodeImage(node), &id);
        if (change == GroupChange::Duplicate) {
            duplicate();
            return;
        }
        if (change != GroupChange::Done)
            return;
        // The new node carries the id AddDeviceGroup wrote, and later calls take it back through
        // NodeImage as the parent or group id. It must therefore be added after the Done check.
        AddTreeNode(m_tree, node, name, id, NodeUnchecked);
        m_tree->expandAll();
        accept();
        return;
    }
    case RenameGroup: {
        if (!node || name == node->text(0))
            return;
        const GroupChange change = RenameDeviceGroup(NodeImage(node), node->text(0), name);
        if (change == GroupChange::Duplicate) {
            duplicate();
            return;
        }
        if (change != GroupChange::Done)
            return;
        node->setText(0, name);
        accept();
        return;
    }
    case DeleteGroup: {
        // Only a group without subgroups, and never the root, may go.
        if (!node || node == m_tree->topLevelItem(0) || node->childCount() > 0)
            return;
        if (DeleteDeviceGroup(NodeImage(node)) != GroupChange::Done)
            return;
        // Deleting a QTreeWidgetItem also takes it out of its tree. It comes after the stored
        // group is gone, so a failed deletion leaves the node in place.
        delete node;
        accept();
        return;
    }
    // Looks for the exact, case-sensitive name and selects the first match in the order TreeNodes
    // gives. Without a match the dialog stays open.
    case FindGroup:
        for (QTreeWidgetItem *candidate : TreeNodes(m_tree))
            if (candidate->text(0) == name) {
                m_tree->setCurrentItem(candidate);
                accept();
                return;
            }
        return;
    default: return;
    }
}

TFrmSelectDevice::TFrmSelectDevice(QWidget *devicePanel, QWidget *home, std::function<void()> showList, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmSelectDevice"), QStringLiteral("Information"), QSize(900, 560), true, parent),
      m_panel(devicePanel), m_home(home), m_showList(std::move(showList))
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(1, 31, 898, 480);
    S_OK = AddButton(QStringLiteral("S_OK"), QString::fromUtf8("确定"), QRect(700, 520, 88, 30));
    S_Cancel = AddButton(QStringLiteral("S_Cancel"), QString::fromUtf8("取消"), QRect(800, 520, 88, 30));
    // Neither button may become the default one on Enter; the key is left to FormKeyDown, which
    // rejects.
    S_OK->setAutoDefault(false);
    S_Cancel->setAutoDefault(false);
    connect(S_OK, &QPushButton::clicked, this, [this] {
        // Set before accept(), and on this path alone, so confirmed() still reads false after
        // Cancel, Escape or Enter.
        m_confirmed = true;
        accept();
    });
    connect(S_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    DockInto(m_panel, Panel2);
}

TFrmSelectDevice::~TFrmSelectDevice()
{
    // Covers a dialog destroyed without passing through done(). The panel would still be a child
    // of Panel2 then, and Qt would delete it together with the dialog.
    DockBack();
}

void TFrmSelectDevice::FormShow()
{
    TCaptionDialog::FormShow();
    // The list is reloaded once the dialog runs: the reload handles events, and a close that came
    // before the dialog's own loop started would leave that loop waiting.
    if (m_showList)
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                m_showList();
        });
}

bool TFrmSelectDevice::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Alt: return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Only OK confirms: the caller's operation may delete employees from the terminals.
        reject();
        return true;
    default: return false;
    }
}

void TFrmSelectDevice::done(int result)
{
    // QDialog's accept() and reject() both end here, so the panel is home again before exec()
    // returns to the caller.
    DockBack();
    TCaptionDialog::done(result);
}

void TFrmSelectDevice::DockBack()
{
    // The parent check makes a second call harmless: done() docks the panel back, and the
    // destructor then finds it already at home.
    if (m_panel && m_panel->parentWidget() != m_home)
        DockInto(m_panel, m_home);
}
