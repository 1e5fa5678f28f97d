#pragma once
// The departments page of the system tab: the department editor (the tree, the selected department's
// name, the new name and the commands to add, rename and delete) wired to TDepartmentEditor, which
// writes every change to the database at once.
#include "core/ui/tabpage.h"
#include "settings/departments.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDepartmentEditorWidget;

class TDepartmentsPage : public TTabPage
{
public:
    explicit TDepartmentsPage(const TPageContext &context, QWidget *parent = nullptr);

    void pageShown() override;
    void retranslate() override;

    QTreeWidget *cxTreeView3;
    QLineEdit *E_SelDept, *E_NewDept;
    QPushButton *U_Add, *U_Edit, *U_Del, *btn20, *btn21;

private:
    void select(QTreeWidgetItem *node);
    void save();
    void remove();

    TDepartmentEditorWidget *m_form;
    bool m_ownFlag = false;
    std::unique_ptr<TDepartmentEditor> m_editor;
};
