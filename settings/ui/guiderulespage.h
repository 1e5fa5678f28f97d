#pragma once
// The wizard's rules step page (FrmKQset): every attendance parameter on one sheet, the item list and
// the item editors on the other, wired to TFrmKQset.
#include "settings/ui/attendancerulecontrols.h"
#include "settings/ui/guidepages.h"

class QTabWidget;
class TFrmKQset;

class TGuideRulesPage : public TGuidePage, public TAttendanceRuleControls
{
public:
    TGuideRulesPage(TFrmKQset &step, QWidget *parent);

    // The step entered: the item of the step shown; the parameters keep what was typed.
    void refresh() override;

    QTabWidget *PageControl1;

private:
    void storeParameters();
    void storeItem();
    void showStepItem();

    TFrmKQset &m_step;
    bool m_filling = false;
};
