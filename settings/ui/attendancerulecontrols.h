#pragma once
// The attendance-rule controls the system tab's parameter page and the wizard's rules step both show: the
// same object names, captions and value wiring, laid out by each page on its own grid.
#include "settings/attendancerules.h"

#include <array>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QWidget;

class TAttendanceRuleControls
{
public:
    QSpinBox *T_daylong, *T_latetime, *T_leavetime, *T_MinLong, *T_MaxLong, *T_AddtimeIn, *T_Addtime;
    QRadioButton *B_day1, *B_day2, *T_sr1, *T_sr2, *T_sr3;
    QCheckBox *C_Noin, *C_Noout, *C_AutoaddIn, *C_DeductIn, *C_Autoadd, *C_Deduct, *T_lj, *T_ac;
    std::array<QCheckBox *, RestDayBoxes> restDayBoxes;
    std::array<QLineEdit *, 3> weightEdits; // T_gzr, T_xxr, T_jjr
    QListWidget *T_xm;
    QComboBox *T_name;
    QLineEdit *T_count, *T_zf;

protected:
    // The working day's length at (0, 0), the two-day group box at the cell given, then from firstRow the
    // missing-punch, work-length and rest-day rows; the two group boxes come back for the caller's margins.
    std::array<QGroupBox *, 2> addDayRules(QWidget *sheet, QGridLayout *grid, int twoDayRow, int twoDayColumn, int firstRow);
    // The four overtime rows from firstRow.
    void addOvertimeRules(QWidget *sheet, QGridLayout *grid, int firstRow);
    // The weight editors T_gzr, T_xxr, T_jjr under the labels given.
    QGroupBox *weightBox(QWidget *sheet, const char *caption, const char *const labels[3], bool numberKeysOnly);
    // The item list and the item editors but its symbol, in rows 0 to 4 of the grid.
    void addItemEditors(QWidget *parent, QGridLayout *grid, bool numberKeysOnly);

    // The parameters but the two-day choice, which each page reads from its own radio button.
    void readParameters(TAttendanceParameterEditors &editors) const;
    void showParameters(const TAttendanceParameterEditors &editors);
    void readItem(TStatItemEditors &editors) const;
    // keepEqualTexts leaves an edit that already holds the text alone, so its cursor stays where it is.
    void showItem(const TStatItemEditors &editors, bool keepEqualTexts);
};
