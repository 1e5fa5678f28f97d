#include "settings/ui/departmenteditorwidget.h"

#include "core/ui/formlayout.h"
#include "settings/ui/pagewidgets.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

TDepartmentEditorWidget::TDepartmentEditorWidget(const TDeptEditorNames &names, QWidget *parent) : QWidget(parent)
{
    // The tree on the left; on the right the names, the commands in two rows and the notes.
    QLabel *note1, *note2;
    auto *layout = Place(
        new QGridLayout(this),
        {{NamedLabel(names.treeLabel, "部门列表：", this), 0, 0},
         {tree = Named(new QTreeWidget(this), "cxTreeView3"), 1, 0, 8, 1},
         {NamedLabel(names.selectedLabel, names.selectedLabelText, this), 1, 1, 1, 3},
         {selectedName = NamedEdit("E_SelDept", names.selectedLength, this), 2, 1, 1, 3},
         {NamedLabel(names.newLabel, names.newLabelText, this), 3, 1, 1, 3},
         {newName = NamedEdit(names.newName, DeptNameLength, this), 4, 1, 1, 3},
         {add = NamedButton(names.add, names.addText, this), 5, 1},
         {rename = NamedButton(names.rename, "修改", this), 5, 2},
         {remove = NamedButton(names.remove, "删除", this), 5, 3},
         {save = NamedButton(names.save, "保存", this), 6, 1},
         {cancel = NamedButton(names.cancel, "取消", this), 6, 2},
         {note1 = NamedLabel(names.note1, "1、增加部门时，新的部门名称不能与现有的部门名称重复", this), 7, 1, 1, 3},
         {note2 = NamedLabel(names.note2, "2、删除部门时，被删除部门下的所有员工将自动被调入到总公司下。", this), 8, 1, 1, 3}});
    layout->setContentsMargins(0, 0, 0, 0); // the page's own layout keeps its margins round the editor
    layout->setColumnStretch(0, 2);
    layout->setColumnStretch(1, 1);
    tree->setHeaderHidden(true);
    selectedName->setReadOnly(true);
    selectedName->setEnabled(false);
    for (QLabel *note : {note1, note2})
        note->setWordWrap(true);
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
