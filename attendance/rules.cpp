/*
 * Holds the shared attendance parameters, statistics rules and state texts, and the conversions
 * around them. Symbols travel between text and bytes through FontSet.CodePage in both directions,
 * so bytes encoded under one code page must be decoded under the same one. The parameter page's
 * editors pass through a parse and an encoding step before they reach a rule.
 */
#include "attendance/rules.h"

#include "core/language.h"
#include "core/settings.h"
#include "core/texthelpers.h"
#include "platform/codepage.h"

#include <QHash>
#include <utility>

TBasePar BasePar;
std::array<TRULE, StatItemCount> StatRules;
std::array<TStatusText, 16> StatusTexts;

// The order must follow the StatItem enum, because one index picks an item's key, caption and
// default symbol: index 1 is Late, 迟到 and 迟.
const std::array<const char *, StatItemCount> StatItemKeys = {"Normal", "Late", "Early",    "BLeave", "Leave",
                                                              "Absent", "Out",  "Overtime", "FreeOT"};
const std::array<const char *, StatItemCount> StatItemCaptions = {"正常", "迟到", "早退", "公出",    "请假",
                                                                  "旷工", "外出", "加班", "自由加班"};

QString DefaultItemSymbol(int index)
{
    static const char *const symbols[StatItemCount] = {"√", "迟", "早", "公", "假", "旷", "外", "加", "自"};
    if (index < 0 || index >= StatItemCount)
        return {};
    return TranslateText("Resource", QStringLiteral("Symbol") + QLatin1String(StatItemKeys[size_t(index)]),
                         QString::fromUtf8(symbols[index]));
}

QString SymbolText(const QByteArray &bytes)
{
    // Decoding opens a converter each time, and a run asks for the same few symbols for every slot.
    thread_local QHash<std::pair<int, QByteArray>, QString> known;
    // The code page belongs in the key, as the same bytes can stand for other characters under
    // another page.
    const std::pair<int, QByteArray> key(FontSet.CodePage, bytes);
    if (const auto it = known.constFind(key); it != known.constEnd())
        return *it;
    const QString text = CodePageDecode(bytes, FontSet.CodePage);
    // A full cache of 1024 entries keeps what it has, and further symbols are decoded on each
    // call.
    if (known.size() < 1024)
        known.insert(key, text);
    return text;
}

QString TRULE::Symbol() const
{
    return SymbolText(Showas);
}

QList<int> NamedExtraStates(const std::array<TStatusText, 16> &states)
{
    QList<int> named;
    for (int s = 4; s <= 7; ++s) {
        const QString &text = states[s].Text;
        // The first unnamed state ends the list: names for 4, 5 and 7 give 4 and 5.
        if (text.isEmpty() || text == QString::number(s))
            break;
        named << s;
    }
    return named;
}

QString StatItemUnitText(const TRULE &rule)
{
    if (rule.Times)
        return TranslateText("Resource", "Times", "次");
    switch (rule.Dname) {
    case 0: return TranslateText("Resource", "Minute", "分钟");
    case 1: return TranslateText("Resource", "Hour", "小时");
    case 2: return TranslateText("Resource", "Day", "工作日");
    default: return {};
    }
}

int MonthIndex(const QDate &start, const QDate &day)
{
    // From 2023-11-20 to 2024-02-03 this is 12 + 2 - 11 + 1 = 4.
    return (day.year() - start.year()) * 12 + day.month() - start.month() + 1;
}

QByteArray SymbolBytes(const QString &text)
{
    return EncodeWithin(text, FontSet.CodePage, 2);
}

bool TakeStatItemEditors(TStatItemEditors &editors, TRULE &rule)
{
    bool ok = false;
    long double count = editors.count.trimmed().toDouble(&ok);
    if (!ok)
        return false;
    if (count * 10000 == 0) {
        editors.count = QStringLiteral("1");
        count = 1;
    }
    rule.Dname = editors.unitIndex;
    rule.Dcount = count;
    // Rounding down wins if both flags are set, and neither flag means nearest.
    rule.Scontrol = editors.roundDown ? 0 : editors.roundUp ? 1 : 2;
    rule.AddAll = editors.addAll;
    rule.Times = editors.times;
    rule.Showas = SymbolBytes(editors.symbol);
    return true;
}

