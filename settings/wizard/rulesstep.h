#pragma once
// Step 5 of the set-up wizard: the attendance parameters and the nine statistics items, with the
// attendance-parameter page's editors and encodings. The parameters start from the wizard's own
// values (never from BasePara) and are stored on Next, without the overtime-level bounds; the items
// are reloaded from Statitems at every entry and stored one at a time, when another item is picked
// and on Next. The step leaves BasePar, the operator log and the message boxes alone: the main
// program loads the parameters once the wizard has closed.
#include "attendance/rules.h"
#include "core/operatorinterface.h"
#include "settings/attendancerules.h"
#include "settings/wizard/guidemode.h"

#include <array>

class TDM;

// The parameter controls as the step first shows them: the page's built-in values, with the
// overtime weights 1, 2 and 3.
TAttendanceParameterEditors WizardParameterDefaults();

class TFrmKQset : public TFrmGuideMode
{
public:
    TFrmKQset(TDM &dm, OperatorInterface &op, const TWizardContext &context, std::array<TRULE, StatItemCount> &rules = StatRules);

    // The items reloaded from Statitems (a missing row created), the edited item shown; Next allowed.
    void inReturn() override;
    // The shown item stored, then the parameters. A minimum unit or a weight that is no number keeps
    // the wizard on the step with the framework's conversion message; the item is stored before a bad
    // weight stops the parameters.
    void outReturn() override;

    // Stores item Tset from the item editors (-1: nothing); false when the minimum unit is no number
    // or the database refused it (why then says so).
    bool KQSaveset(int Tset, QString *why = nullptr);
    // The editors show the edited item (0 when the step is made).
    void KQViewset();
    // A click in the item list: the shown item stored, then item `index` shown. A minimum unit that is
    // no number stops it with the conversion message; the previous item stays shown.
    bool T_xmClick(int index);

    TAttendanceParameterEditors parameters = WizardParameterDefaults();
    TStatItemEditors item;
    int editedItem() const { return m_editedItem; }
    // How often the step was entered, so its page knows when to show the item again.
    int entries() const { return m_entries; }

private:
    TDM &m_dm;
    OperatorInterface &m_op;
    const TWizardContext &m_context;
    std::array<TRULE, StatItemCount> &m_rules;
    int m_editedItem = 0;
    int m_entries = 0;
};
