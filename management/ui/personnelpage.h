#pragma once
// The personnel tab's work area: the employee grid with its drawn presence columns, the detail panel
// and the terminal-rights grid of the current employee, and the ribbon commands, wired to the personnel
// logic (management/personnel/). The query reads the ribbon's search fields.
#include "core/db/gridmodel.h"
#include "core/ui/tabpage.h"
#include "management/personnel/employeelist.h"

#include <QHash>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTreeWidget;
class TGridView;

class TPersonnelPage : public TTabPage
{
public:
    explicit TPersonnelPage(const TPageContext &context, QWidget *parent = nullptr);

    QHash<QString, std::function<void()>> ribbonHandlers() override;
    void pageShown() override;
    void retranslate() override;

    // The query with the ribbon's department picker and its two search fields.
    void search();
    // Whether a selection command is enabled now (S_ModifyU, S_DelU, ...).
    bool commandEnabled(const QString &item) const { return m_enabled.value(item, false); }
    // The ids of the selected rows, in row order.
    QStringList selectedIds() const;
    TGridModel &model() { return *m_model; }
    // The grid's context menu as it opens now: the ribbon's list and employee commands, each as the
    // ribbon grants and enables it, and the ten-finger switch. The caller owns it.
    QMenu *gridMenu();

    // The ribbon's search fields (its department picker, employee number and terminal number), bound
    // at the first show; null where the frame has none. The ribbon's S_SearchU runs search().
    QTreeWidget *E_Dept3 = nullptr;
    QLineEdit *E_Uid = nullptr, *E_Umachine = nullptr;
    QCheckBox *S_TenFinger;
    TGridView *cxGrid2DBTableView1;
    TGridView *cxGridDBTableView12;
    QHash<QString, QLineEdit *> detail; // U_kqh, U_bh, U_xm, ...
    QLabel *Img_P;

    // The commands (also reached from the ribbon).
    void addEmployee();
    void modifyEmployee();
    void removeEmployees(bool deleting);
    void moveEmployees();
    void setRights();
    void copyRights();
    void sendToTerminals(bool remove);
    void importEmployees();
    void exportEmployees();
    void showTenFingers(bool shown);

private:
    void buildColumns();
    void selectionChanged();
    void refreshUserDetail();
    int selectedDepartment() const;
    void bindSearchFields();

    std::unique_ptr<TGridModel> m_model;
    std::unique_ptr<TGridModel> m_rightsModel;
    TEmployeeGridExtras m_extras;
    QHash<QString, bool> m_enabled;
    bool m_bound = false;
};

// Registers the personnel tab's page.
void RegisterPersonnelPages(TPageRegistry &registry);
