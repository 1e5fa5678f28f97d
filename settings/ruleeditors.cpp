/*
 * Turns one row of rule columns into editor values. The dataset must already stand on the wanted
 * row, since nothing here opens or moves it.
 */
#include "settings/ruleeditors.h"

#include "core/db/dataset.h"
#include "core/login/pageaction.h"

TRuleEditors RuleEditorsFrom(TDataSet &row)
{
    TRuleEditors e;
    e.unitIndex = row.fieldByName(QStringLiteral("Units")).asInteger();
    e.count = TwoDecimalText(row.fieldByName(QStringLiteral("MinUnit")).asFloat());
    e.rounding = StoredRounding(row.fieldByName(QStringLiteral("SRControl")).asInteger());
    e.addAll = row.fieldByName(QStringLiteral("Isaddup")).asBoolean();
    e.times = row.fieldByName(QStringLiteral("Istimes")).asBoolean();
    return e;
}
