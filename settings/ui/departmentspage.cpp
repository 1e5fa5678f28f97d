/*
 * Connects the shared department form to TDepartmentEditor, which holds the editing state and
 * carries out the changes. Each command goes to the editor first, and the state it then reports is
 * passed to ShowState(), so the buttons and fields follow the editor rather than the clicks. The
 * tree is filled from scratch when the page is shown; after that, a successful save or delete
 * patches just the node concerned.
 */
#include "settings/ui/departmentspage.h"

#include "core/db/datamodule.h"
#include "core/ui/formtranslation.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "settings/ui/departmenteditorwidget.h"

#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TDepartmentsPage::TDepartmentsPage(const TPageContext &context, QWidget *parent) : TTabPage(context, parent)
{
    setObjectName(QStringLiteral("TabSheet8"));
    // The editor uses the flag from the context if there is one and otherwise the page's own.
    // m_ownFlag is declared ahead of m_editor, so it exists before the editor and is destroyed
    // after it.
    m_editor = std::make_unique<TDepartmentEditor>(*context.dm, *context.op,
                                                   context.editedDeptFlag ? *context.editedDeptFlag : m_ownFlag);
    // Designated initializers must follow the order of the struct's members. A name left out would
    // be null and reach the widget builders that way.
    static const TDeptEditorNames names = {.treeLabel = "Label10",
                                           .selectedLabel = "Label11",
                                           .selectedLabelText = "当前选择的部门名称：",
                                           .selectedLength = DeptNameLength,
                                           .newLabel = "Label12",
                                           .newLabelText = "输入新的部门名称：",
                                           .newName = "E_NewDept",
                                           .add = "U_Add",
                                           .addText = "增加",
                                           .rename = "U_Edit",
                                           .remove = "U_Del",
                                           .save = "btn20",
                                           .cancel = "btn21",
                                           .note1 = "Label13",
                                           .note2 = "Label14"};
    m_form = new TDepartmentEditorWidget(names, this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_form);
    // These members are second pointers to the form's own widgets, kept under the names the page
    // knows; they own nothing.
    cxTreeView3 = m_form->tree;
    E_SelDept = m_form->selectedName;
    E_NewDept = m_form->newName;
    U_Add = m_form->add;
    U_Edit = m_form->rename;
    U_Del = m_form->remove;
    btn20 = m_form->save;
    btn21 = m_form->cancel;
    m_form->ShowState(m_editor->State());

    connect(cxTreeView3, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *node) { select(node); });
    // A click on the node that is already current raises no currentItemChanged. It matters after
    // an edit: the current node may have moved while select() was ignoring it, and clicking it
    // again then selects it.
    connect(cxTreeView3, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *node) { select(node); });
    connect(U_Add, &QPushButton::clicked, this, [this] { m_form->ShowState(m_editor->BeginAdd()); });
    connect(U_Edit, &QPushButton::clicked, this, [this] { m_form->ShowState(m_editor->BeginRename()); });
    connect(btn21, &QPushButton::clicked, this, [this] { m_form->ShowState(m_editor->Cancel()); });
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
    // The direct call also covers an empty tree, where no node becomes current and select() gets
    // null.
    select(cxTreeView3->currentItem());
}

void TDepartmentsPage::retranslate()
{
    TranslateControls(this, QStringLiteral("FrmMain"));
}

// While an edit is open the selection is ignored, so the department being edited and the typed
// name stay. Without a node the editor is given 0.
void TDepartmentsPage::select(QTreeWidgetItem *node)
{
    if (m_editor->State().editing)
        return;
    m_form->ShowState(m_editor->Select(node ? NodeImage(node) : 0));
}

// The tree changes only when the outcome is Done. Otherwise just the state is shown again, and if
// the edit is still open ShowState() leaves the typed name in place for another try.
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
    m_form->ShowState(m_editor->State());
}

// The row is removed only after Delete() reports Done, so a refused or failed deletion leaves the
// tree as it was.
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
    // Called directly because a null node, as when the last row is gone, must also reach the
    // editor, as 0.
    select(next);
}
