#include "settings/ruleeditors.h"

#include "core/db/dataset.h"
#include "settings/pageaction.h"

TRuleEditors RuleEditorsFrom(TDataSet &row)
{
    TRuleEditors e;
    e.unitIndex = row.fieldByName(QStringLiteral("Units")).asInteger();
    e.count = TwoDecimalText(row.fieldByName(QStringLiteral("MinUnit")).asFloat());
    const int rounding = row.fieldByName(QStringLiteral("SRControl")).asInteger();
    e.rounding = rounding == 0 || rounding == 1 ? rounding : 2;
    e.addAll = row.fieldByName(QStringLiteral("Isaddup")).asBoolean();
    e.times = row.fieldByName(QStringLiteral("Istimes")).asBoolean();
    return e;
}
