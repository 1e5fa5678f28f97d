#pragma once
// The statistics-rule editors that leave classes and work codes share: unit, minimum unit, rounding,
// summing before rounding, counting in occurrences (the same columns as a statistics item).
#include <QString>
#include <QVariant>

class TDataSet;

struct TRuleEditors
{
    int unitIndex = 0;   // 0 minutes ("分钟"), 1 hours ("小时"), 2 workdays ("工作日")
    QString count;       // minimum unit, as typed
    int rounding = 0;    // the checked round button: 0 down, 1 up, 2 to the nearest
    bool addAll = false; // "累计后进行舍入"
    bool times = false;  // "按次数进行计算"
};

// SRControl of a round button: 0 and 1 as they are, anything else "to the nearest" (2).
inline int StoredRounding(int rounding)
{
    return rounding == 0 || rounding == 1 ? rounding : 2;
}

// The rule columns of a row into the editors: the minimum unit with two decimals, SRControl 0 and 1 as
// they are and any other value as "to the nearest".
TRuleEditors RuleEditorsFrom(TDataSet &row);
