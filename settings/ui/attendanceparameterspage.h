#pragma once
// The attendance-parameter page of the system tab: the rules of both sub-pages ("Attendance" and
// "Overtime") and the nine statistics items, wired to TAttendanceRulesEditor.
#include "core/ui/tabpage.h"
#include "settings/ui/attendancerulecontrols.h"

#include <array>
#include <memory>

class QLineEdit;
class QPushButton;
class QTabWidget;

class TAttendanceParametersPage : public TTabPage, public TAttendanceRuleControls
{
public:
    explicit TAttendanceParametersPage(const TPageContext &context, QWidget *parent = nullptr);

    void pageShown() override;
    void retranslate() override;

    // The controls, as the operator sees them (tests drive them).
    TAttendanceParameterEditors parameterEditors() const;
    TStatItemEditors itemEditors() const;
    // The statistics item the item editors show and will store.
    int editedItem() const { return m_editor->editedItem(); }

    QTabWidget *pgc2;
    std::array<QLineEdit *, 9> levelEdits; // edt3 to edt11
    QPushButton *Button3, *btn29, *Button4;

private:
    void showLevels(const TAttendanceParameterEditors &editors);
    void saveParameters();
    void switchItem(int index);
    void saveItem();

    std::unique_ptr<TAttendanceRulesEditor> m_editor;
    bool m_filling = false;
};
