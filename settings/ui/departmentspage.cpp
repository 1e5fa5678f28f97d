#include "settings/ui/departmentspage.h"

#include "core/db/datamodule.h"
#include "core/ui/formtranslation.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "settings/ui/pagewidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

TDepartmentsPage::TDepartmentsPage(const TPageContext &context, QWidget *parent) : TTabPage(context, parent)
{
    setObjectName(QStringLiteral("TabSheet8"));
    m_editor = std::make_unique<TDepartmentEditor>(*context.dm, *context.op,
                                                   context.editedDeptFlag ? *context.editedDeptFlag : m_ownFlag);
    auto *layout = new QGridLayout(this);
    layout->addWidget(NamedLabel("Label10", "部门列表：", this), 0, 0);
    cxTreeView3 = Named(new QTreeWidget(this), "cxTreeView3");
    cxTreeView3->setHeaderHidden(true);
    layout->addWidget(cxTreeView3, 1, 0, 8, 1);
    layout->addWidget(NamedLabel("Label11", "当前选择的部门名称：", this), 1, 1, 1, 3);
    E_SelDept = NamedEdit("E_SelDept", DeptNameLength, this);
    E_SelDept->setReadOnly(true);
    E_SelDept->setEnabled(false);
    layout->addWidget(E_SelDept, 2, 1, 1, 3);
    layout->addWidget(NamedLabel("Label12", "输入新的部门名称：", this), 3, 1, 1, 3);
    E_NewDept = NamedEdit("E_NewDept", DeptNameLength, this);
    layout->addWidget(E_NewDept, 4, 1, 1, 3);
    U_Add = NamedButton("U_Add", "增加", this);
    U_Edit = NamedButton("U_Edit", "修改", this);
    U_Del = NamedButton("U_Del", "删除", this);
    layout->addWidget(U_Add, 5, 1);
    layout->addWidget(U_Edit, 5, 2);
    layout->addWidget(U_Del, 5, 3);
    btn20 = NamedButton("btn20", "保存", this);
    btn21 = NamedButton("btn21", "取消", this);
    layout->addWidget(btn20, 6, 1);
    layout->addWidget(btn21, 6, 2);
    auto *note1 = NamedLabel("Label13", "1、增加部门时，新的部门名称不能与现有的部门名称重复", this);
    auto *note2 = NamedLabel("Label14", "2、删除部门时，被删除部门下的所有员工将自动被调入到总公司下。", this);
    for (QLabel *note : {note1, note2})
        note->setWordWrap(true);
    layout->addWidget(note1, 7, 1, 1, 3);
    layout->addWidget(note2, 8, 1, 1, 3);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 1);
    showState(m_editor->State());

    connect(cxTreeView3, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { select(node); });
    connect(cxTreeView3, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { select(node); });
    connect(U_Add, &QPushButton::clicked, this, [this] { showState(m_editor->BeginAdd()); });
    connect(U_Edit, &QPushButton::clicked, this, [this] { showState(m_editor->BeginRename()); });
    connect(btn21, &QPushButton::clicked, this, [this] { showState(m_editor->Cancel()); });
    connect(btn20, &QPushButton::clicked, this, [this] { save(); });
    connect(U_Del, &QPushButton::clicked, this, [this] { remove(); });
}

void TDepartmentsPage::pageShown()
{
    cxTreeView3->clear();
    FillDeptTree(cxTreeView3);
    cxTreeView3->expandAll();
    if (cxTreeView3->topLevelItemCount() > 0)
        cxTreeView3->setCurrentItem(cxTreeView3->topLevelItem(0));
    select(cxTreeView3->currentItem());
}

void TDepartmentsPage::retranslate()
{
    TranslateControls(this, QStringLiteral("FrmMain"));
}

void TDepartmentsPage::select(QTreeWidgetItem *node)
{
    if (m_editor->State().editing)
        return;
    showState(m_editor->Select(node ? NodeImage(node) : 0));
}

void TDepartmentsPage::showState(const TDeptPageState &state)
{
    E_SelDept->setText(state.selectedName);
    if (state.editing) {
        if (!E_NewDept->isEnabled())
            E_NewDept->setText(state.newName);
    } else {
        E_NewDept->clear();
    }
    E_NewDept->setEnabled(state.editing);
    btn20->setEnabled(state.editing);
    btn21->setEnabled(state.editing);
    U_Add->setEnabled(!state.editing && state.commands.add);
    U_Edit->setEnabled(!state.editing && state.commands.edit);
    U_Del->setEnabled(!state.editing && state.commands.del);
    if (state.editing)
        E_NewDept->setFocus();
}

void TDepartmentsPage::save()
{
    QTreeWidgetItem *node = cxTreeView3->currentItem();
    const TDeptSaveResult result = m_editor->Save(E_NewDept->text());
    if (result.outcome == TActionOutcome::Done && node) {
        if (result.added) {
            // The selection stays on the parent, so that the next Add puts a sibling beside the new
            // department.
            AddTreeNode(cxTreeView3, node, result.name, result.newId, NodeState(node));
            node->setExpanded(true);
        } else {
            node->setText(0, result.name);
        }
    }
    showState(m_editor->State());
}

void TDepartmentsPage::remove()
{
    QTreeWidgetItem *node = cxTreeView3->currentItem();
    if (m_editor->Delete() != TActionOutcome::Done || !node)
        return;
    // The tree's next node takes the selection.
    QTreeWidgetItem *next = cxTreeView3->itemBelow(node);
    if (!next)
        next = cxTreeView3->itemAbove(node);
    delete node;
    cxTreeView3->setCurrentItem(next);
    select(next);
}
