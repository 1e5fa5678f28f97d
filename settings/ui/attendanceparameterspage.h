#pragma once
// The attendance-parameter page of the system tab: the rules of both sub-pages ("Attendance" and
// "Overtime") and the nine statistics items, wired to TAttendanceRulesEditor.
#include "core/ui/tabpage.h"
#include "settings/attendancerules.h"

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TAttendanceParametersPage : public TTabPage
{
public:
    explicit TAttendanceParametersPage(const TPageContext &context, QWidget *parent = nullptr);

    void pageShown() override;
    void retranslate() override;

    // The controls, as the operator sees them (tests drive them).
    TAttendanceParameterEditors parameterEditors() const;
    TStatItemEditors itemEditors() const;

    QTabWidget *pgc2;
    QSpinBox *T_daylong, *T_latetime, *T_leavetime, *T_MinLong, *T_MaxLong, *T_AddtimeIn, *T_Addtime;
    QRadioButton *B_day1, *B_day2, *T_sr1, *T_sr2, *T_sr3;
    QCheckBox *C_Noin, *C_Noout, *C_AutoaddIn, *C_DeductIn, *C_Autoadd, *C_Deduct, *T_lj, *T_ac;
    std::array<QCheckBox *, RestDayBoxes> restDayBoxes;
    std::array<QLineEdit *, 9> levelEdits;  // edt3 to edt11
    std::array<QLineEdit *, 3> weightEdits; // T_gzr, T_xxr, T_jjr
    QListWidget *T_xm;
    QComboBox *T_name;
    QLineEdit *T_count, *T_zf;
    QPushButton *Button3, *btn29, *Button4;

private:
    void showParameters(const TAttendanceParameterEditors &editors);
    void showItem(const TStatItemEditors &editors);
    void saveParameters();
    void switchItem(int index);
    void saveItem();

    std::unique_ptr<TAttendanceRulesEditor> m_editor;
    bool m_filling = false;
};
