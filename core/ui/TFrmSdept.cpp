/*
 * Moves employees to another department by rewriting Deptid in their Userinfo rows. The
 * constructor fills the department tree and then has it marked with the operator's departments;
 * S_OKClick relies on both, taking the permission from the node's state and the new Deptid from
 * the node's image value. The dialog closes as accepted only after the updates have run.
 */
#include "core/ui/TFrmSdept.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorrights.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/rightcheck.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

TFrmSdept::TFrmSdept(const QStringList &employeeIds, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmSdept"), QStringLiteral("员工调动"), QSize(187, 444), true, parent),
      m_employeeIds(employeeIds)
{
    SetCentredOnScreen(true);
    Label1 = AddLabel(QStringLiteral("Label1"), QStringLiteral("请选择要调动到的部门："), QPoint(5, 40));

    cxTreeView1 = new QTreeWidget(this);
    cxTreeView1->setObjectName(QStringLiteral("cxTreeView1"));
    cxTreeView1->setGeometry(6, 58, 175, 344);
    cxTreeView1->setHeaderHidden(true);
    cxTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxTreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // A right click selects the item under the mouse as a left click does.
    cxTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Over empty space itemAt gives null and the selection stays as it was.
        if (QTreeWidgetItem *item = cxTreeView1->itemAt(at))
            cxTreeView1->setCurrentItem(item);
    });

    S_OK = AddButton(QStringLiteral("S_OK"), QStringLiteral("确定(&O)"), QRect(7, 409, 90, 30));
    S_Exit = AddButton(QStringLiteral("S_Exit"), QStringLiteral("取消(&C)"), QRect(96, 409, 84, 30));
    connect(S_OK, &QPushButton::clicked, this, &TFrmSdept::S_OKClick);
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);

    // The operator's departments are applied only to a tree that was filled. After a failure the
    // dialog still opens, and without a current node S_OKClick returns at once.
    if (!FillDeptTree(cxTreeView1)) {
        ShowInfo(MsgBoxCaption,
                 TranslateText(QStringLiteral("Resource"), QStringLiteral("ErrorDeptlist"), QStringLiteral("读取部门列表错误！")),
                 2);
    } else {
        ApplyOperatorDepts(LoginUser.Name, cxTreeView1);
    }
}

void TFrmSdept::S_OKClick()
{
    QTreeWidgetItem *node = cxTreeView1->currentItem();
    // Without a node, or with one that is not marked as checked, the click does nothing and the
    // dialog stays open for another choice.
    if (!node || NodeState(node) != NodeChecked)
        return;
    if (!CheckOperatorRight(QStringLiteral("S_Move")))
        return;
    // Override cursors stack in Qt, so each one set needs its restore; a return added between the
    // two would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TQuery update(DM);
    // The statement is set once and run per employee with new parameters. An empty list runs no
    // update and still accepts.
    update.setSql(QStringLiteral("update Userinfo set Deptid = :Deptid where Userid = :Userid"));
    for (const QString &employee : m_employeeIds) {
        ProcessMessages();
        update.setParam(QStringLiteral("Deptid"), NodeImage(node));
        update.setParam(QStringLiteral("Userid"), employee);
        update.execSql();
    }
    QApplication::restoreOverrideCursor();
    accept();
}
