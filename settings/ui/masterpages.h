#pragma once
// The system tab's master-table pages: attendance states (edited in their grid and sent to terminals),
// leave classes, work codes and holidays (edited beside their grid).
#include "core/db/gridmodel.h"
#include "core/ui/tabpage.h"
#include "settings/holidays.h"
#include "settings/leaveclasses.h"
#include "settings/statustable.h"
#include "settings/workcodes.h"

#include <functional>
#include <memory>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TGridView;
class TRuleEditorGroup;

class TStatusPage : public TTabPage
{
public:
    explicit TStatusPage(const TPageContext &context, QWidget *parent = nullptr);
    ~TStatusPage() override;
    void pageShown() override;
    void pageHidden() override;
    void retranslate() override;

    QTableView *cxGrid8;
    QPushButton *Button8;
    TStatusTableModel model;

private:
    void leaveGrid();
    QMetaObject::Connection m_focusWatch;
};

// Leave classes, work codes and holidays share the grid on the page's dataset, reopened when the page is
// shown and after each change.
class TMasterTablePage : public TTabPage
{
public:
    TMasterTablePage(const TPageContext &context, TQuery &dataSet, const char *keyField, QWidget *parent);
    void pageShown() override;
    void retranslate() override;

    TGridView *grid;
    TGridModel model;

protected:
    // The selected rows' keys, and the row under the cursor.
    QList<int> selectedIds() const;
    int currentId() const;
    void reload();
    // A button of the page runs an action; the grid is read again when it was done.
    void reloadOnDone(QPushButton *button, std::function<TActionOutcome()> action);
    virtual void rowClicked(int id) = 0;

    TQuery &m_dataSet;
};

class TLeaveClassPage : public TMasterTablePage
{
public:
    explicit TLeaveClassPage(const TPageContext &context, QWidget *parent = nullptr);
    void pageShown() override;
    TLeaveClassEditors editors() const;

    QLineEdit *L_Name, *T_zf2;
    QPushButton *L_Color, *L_Add, *L_Edit, *L_Del;
    QCheckBox *T_qj2;
    TRuleEditorGroup *rule;

private:
    void rowClicked(int id) override;
    void setColour(int viewColor);
    TLeaveClassEditor m_editor;
    int m_colour = BuiltInLeaveColor;
};

class TWorkCodePage : public TMasterTablePage
{
public:
    explicit TWorkCodePage(const TPageContext &context, QWidget *parent = nullptr);
    void pageShown() override;
    TWorkCodeEditors editors() const;

    QLineEdit *W_ID, *W_Name;
    QPushButton *W_Add, *W_edit, *W_del;
    TRuleEditorGroup *rule;

private:
    void rowClicked(int id) override;
    TWorkCodeEditor m_editor;
};

class THolidayPage : public TMasterTablePage
{
public:
    explicit THolidayPage(const TPageContext &context, QWidget *parent = nullptr);
    THolidayEditors editors() const;

    QLineEdit *H_Name;
    QDateEdit *H_Date;
    QSpinBox *H_Day;
    QPushButton *H_Add, *H_Edit, *H_Del;

private:
    void rowClicked(int id) override;
    THolidayEditor m_editor;
};
