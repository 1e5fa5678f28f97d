#include "settings/ui/departmenteditorwidget.h"

#include "settings/ui/pagewidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

TDepartmentEditorWidget::TDepartmentEditorWidget(const TDeptEditorNames &names, QWidget *parent) : QWidget(parent)
{
    // The tree on the left; on the right the names, the commands in two rows and the notes.
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0); // the page's own layout keeps its margins round the editor
    layout->addWidget(NamedLabel(names.treeLabel, "部门列表：", this), 0, 0);
    tree = Named(new QTreeWidget(this), "cxTreeView3");
    tree->setHeaderHidden(true);
    layout->addWidget(tree, 1, 0, 8, 1);
    layout->addWidget(NamedLabel(names.selectedLabel, names.selectedLabelText, this), 1, 1, 1, 3);
    selectedName = NamedEdit("E_SelDept", names.selectedLength, this);
    selectedName->setReadOnly(true);
    selectedName->setEnabled(false);
    layout->addWidget(selectedName, 2, 1, 1, 3);
    layout->addWidget(NamedLabel(names.newLabel, names.newLabelText, this), 3, 1, 1, 3);
    newName = NamedEdit(names.newName, DeptNameLength, this);
    layout->addWidget(newName, 4, 1, 1, 3);
    add = NamedButton(names.add, names.addText, this);
    rename = NamedButton(names.rename, "修改", this);
    remove = NamedButton(names.remove, "删除", this);
    save = NamedButton(names.save, "保存", this);
    cancel = NamedButton(names.cancel, "取消", this);
    layout->addWidget(add, 5, 1);
    layout->addWidget(rename, 5, 2);
    layout->addWidget(remove, 5, 3);
    layout->addWidget(save, 6, 1);
    layout->addWidget(cancel, 6, 2);
    auto *note1 = NamedLabel(names.note1, "1、增加部门时，新的部门名称不能与现有的部门名称重复", this);
    auto *note2 = NamedLabel(names.note2, "2、删除部门时，被删除部门下的所有员工将自动被调入到总公司下。", this);
    for (QLabel *note : {note1, note2})
        note->setWordWrap(true);
    layout->addWidget(note1, 7, 1, 1, 3);
    layout->addWidget(note2, 8, 1, 1, 3);
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 1);
    ShowState({});
}

void TDepartmentEditorWidget::ShowState(const TDeptPageState &state)
{
    selectedName->setText(state.selectedName);
    if (state.editing) {
        // The name the edit starts with is put in once, as it opens; what is typed afterwards stays.
        if (!newName->isEnabled())
            newName->setText(state.newName);
    } else {
        newName->clear();
    }
    newName->setEnabled(state.editing);
    save->setEnabled(state.editing);
    cancel->setEnabled(state.editing);
    add->setEnabled(!state.editing && state.commands.add);
    rename->setEnabled(!state.editing && state.commands.edit);
    remove->setEnabled(!state.editing && state.commands.del);
    if (state.editing)
        newName->setFocus();
}
