#pragma once
// The wizard's rules step page (FrmKQset): every attendance parameter on one sheet, the item list and
// the item editors on the other, wired to TFrmKQset.
#include "settings/attendancerules.h"
#include "settings/ui/guidepages.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class TFrmKQset;

class TGuideRulesPage : public TGuidePage
{
public:
    TGuideRulesPage(TFrmKQset &step, QWidget *parent);

    // The step entered: the item of the step shown; the parameters keep what was typed.
    void refresh() override;

    QTabWidget *PageControl1;
    QSpinBox *T_daylong, *T_latetime, *T_leavetime, *T_MinLong, *T_MaxLong, *T_AddtimeIn, *T_Addtime;
    QRadioButton *B_day1, *B_day2, *T_sr1, *T_sr2, *T_sr3;
    QCheckBox *C_Noin, *C_Noout, *C_AutoaddIn, *C_DeductIn, *C_Autoadd, *C_Deduct, *T_lj, *T_ac;
    std::array<QCheckBox *, RestDayBoxes> restDayBoxes;
    std::array<QLineEdit *, 3> weightEdits; // T_gzr, T_xxr, T_jjr
    QListWidget *T_xm;
    QComboBox *T_name;
    QLineEdit *T_count, *T_zf;

private:
    void readParameters();
    void readItem();
    void showItem();

    TFrmKQset &m_step;
    bool m_translated = false;
    bool m_filling = false;
    int m_shownEntry = 0;
};
