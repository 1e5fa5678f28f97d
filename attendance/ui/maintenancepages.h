#pragma once
// The record-maintenance pages of the data-management tab: leave, forgotten punches, group lateness,
// the purge (which also handles the database commands of the tab), the operator log and the record
// modification log. Each page is a thin window over its headless class in attendance/maintenance/:
// it reads its editors, runs the command and shows the result in its grid.
#include "attendance/maintenance/databasecommands.h"
#include "attendance/maintenance/forgottenpunch.h"
#include "attendance/maintenance/grouplateness.h"
#include "attendance/maintenance/leavepage.h"
#include "attendance/maintenance/logpages.h"
#include "attendance/maintenance/maintenancecommon.h"
#include "attendance/maintenance/purge.h"
#include "core/db/gridmodel.h"
#include "core/ui/tabpage.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QTreeWidget;
class TGridView;
class TPageRegistry;

// The pages in the data tab, each brought to the front by its ribbon item.
void RegisterMaintenancePages(TPageRegistry &registry);

// What the six pages share: their captions come from the main window's section of the language file,
// and their department trees and employee lists are read for the logged-in operator at the first show
// after a login or a change of the departments.
class TMaintenancePage : public TTabPage
{
public:
    using TTabPage::TTabPage;
    void retranslate() override;
    void operatorDataChanged() override;

protected:
    // True at the first show after the operator's data changed (and at the very first): the page
    // reads its department tree and employee list then.
    bool operatorDataOutdated();

private:
    bool m_operatorDataRead = false;
};

// "员工公出/请假处理".
class TLeaveMaintenancePage : public TMaintenancePage
{
public:
    explicit TLeaveMaintenancePage(const TPageContext &context, QWidget *parent = nullptr);

    QTreeWidget *U_dept = nullptr;
    QComboBox *U_Code = nullptr;
    QComboBox *U_type = nullptr;
    QLineEdit *U_why = nullptr;
    QDateEdit *SDate2 = nullptr, *EDate2 = nullptr;
    QTimeEdit *Stime2 = nullptr, *Etime2 = nullptr;
    QPushButton *F_Add = nullptr, *F_Edit = nullptr, *F_Del = nullptr, *F_Search = nullptr, *F_Report = nullptr;
    TGridView *cxGrid17 = nullptr;
    TGridModel *Model() { return m_model.get(); }

    void pageShown() override;
    void rightsChanged() override;

    void U_deptClick();
    void F_SearchClick();
    void F_AddClick();
    void F_EditClick();
    void F_DelClick();
    void F_ReportClick();
    void RowClick(const QVariant &lsh);

private:
    TLeaveEditors editors() const;
    void refreshGrid();

    TLeavePage m_logic;
    std::unique_ptr<TGridModel> m_model;
};

// "忘记签到/签退处理".
class TForgottenPunchPage : public TMaintenancePage
{
public:
    explicit TForgottenPunchPage(const TPageContext &context, QWidget *parent = nullptr);

    QTreeWidget *U_Dept2 = nullptr;
    QComboBox *U_Code2 = nullptr, *U_Type2 = nullptr, *U_workcode2 = nullptr;
    QDateEdit *U_date2 = nullptr;
    QTimeEdit *U_time2 = nullptr;
    QPushButton *Button7 = nullptr;

    void pageShown() override;
    void rightsChanged() override;
    void U_Dept2Click();
    void Button7Click();

private:
    TForgottenPunch m_logic;
};

// "集体迟到/早退处理".
class TGroupLatenessPage : public TMaintenancePage
{
public:
    explicit TGroupLatenessPage(const TPageContext &context, QWidget *parent = nullptr);

    QRadioButton *RB3 = nullptr, *RB4 = nullptr, *RB1 = nullptr, *RB2 = nullptr;
    QTreeWidget *U_dept3 = nullptr;
    QComboBox *U_Class3 = nullptr;
    QDateEdit *Fdate3 = nullptr, *SDate3 = nullptr, *EDate3 = nullptr;
    QTimeEdit *Ftime3 = nullptr, *Stime3 = nullptr, *Etime3 = nullptr;
    TGridView *cxGrid18 = nullptr;
    QCheckBox *C_Selall = nullptr;
    QPushButton *Button9 = nullptr;
    QProgressBar *Process = nullptr;
    TGridModel *Model() { return m_model.get(); }

    void pageShown() override;
    void rightsChanged() override;
    void U_Dept3Click();
    void U_Class3Change();
    void C_SelallClick();
    void Button9Click();

private:
    void refreshGrid();

    TGroupLateness m_logic;
    std::unique_ptr<TGridModel> m_model;
};

// "清除过期数据", and the tab's commands "备份数据库", "恢复数据库" and "迁移到云".
class TPurgePage : public TMaintenancePage
{
public:
    explicit TPurgePage(const TPageContext &context, QWidget *parent = nullptr);

    QDateEdit *EDate4 = nullptr;
    QPushButton *S_Clean = nullptr;
    QLabel *Label119 = nullptr;

    QHash<QString, std::function<void()>> ribbonHandlers() override;
    void rightsChanged() override;
    void S_CleanClick();

    void S_BackupToDBClick();
    void S_RestoreFromDBClick();
    void s_cloudClick();
    // What a successful restore runs: the main window saves its state and ends the program. Without
    // one set, the application is told to exit.
    void setProgramEnd(std::function<void()> end) { m_programEnd = std::move(end); }

private:
    TPurge m_purge;
    TDatabaseCommands m_commands;
    std::function<void()> m_programEnd;
};

// "管理员操作日志".
class TOperatorLogMaintenancePage : public TMaintenancePage
{
public:
    explicit TOperatorLogMaintenancePage(const TPageContext &context, QWidget *parent = nullptr);

    QComboBox *U_Code5 = nullptr;
    QDateEdit *S_Date5 = nullptr, *E_date5 = nullptr;
    QPushButton *S_Found = nullptr;
    TGridView *cxGrid19 = nullptr;
    TGridModel *Model() { return m_model.get(); }

    void pageShown() override;
    void rightsChanged() override;
    void S_FoundClick();

private:
    TOperatorLogPage m_logic;
    std::unique_ptr<TGridModel> m_model;
};

// "记录修改日志".
class TModificationLogMaintenancePage : public TMaintenancePage
{
public:
    explicit TModificationLogMaintenancePage(const TPageContext &context, QWidget *parent = nullptr);

    QTreeWidget *U_dept6 = nullptr;
    QComboBox *U_Code6 = nullptr;
    QDateEdit *S_date6 = nullptr, *E_date6 = nullptr;
    QPushButton *Button11 = nullptr, *Button12 = nullptr;
    TGridView *cxGrid20 = nullptr;
    TGridModel *Model() { return m_model.get(); }

    void pageShown() override;
    void rightsChanged() override;
    void U_dept6Click();
    void Button11Click();
    void Button12Click();

private:
    TModificationLogPage m_logic;
    std::unique_ptr<TGridModel> m_model;
};
