#pragma once
// The departments page of the system tab: the department tree, the selected department's name, the new
// name and the commands to add, rename and delete, wired to TDepartmentEditor.
#include "core/ui/tabpage.h"
#include "settings/departments.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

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
    void showState(const TDeptPageState &state);
    void save();
    void remove();

    bool m_ownFlag = false;
    std::unique_ptr<TDepartmentEditor> m_editor;
};
