#pragma once
#include <QByteArray>
#include <QString>
#include <QTime>
#include <array>
#include <functional>

// One statistics item: how an amount of it is expressed and rounded.
struct TRULE
{
    QString Name;           // Statitems.Itemname
    int Dname = 0;          // unit: 0 minutes, 1 hours, 2 workdays
    long double Dcount = 0; // minimum unit, a count of the unit
    int Scontrol = 0;       // rounding: 0 down, 1 up, 2 nearest
    bool AddAll = false;    // rounded once as a period total
    bool Times = false;     // counted in occurrences
    QByteArray Showas;      // report symbol, at most 2 bytes of the ANSI code page

    QString Symbol() const;
};

// Indexes of the nine items in StatRules.
enum StatItem { ItemNormal = 0, ItemLate, ItemEarly, ItemBLeave, ItemLeave, ItemAbsent, ItemOut, ItemOvertime, ItemFreeOT };
constexpr int StatItemCount = 9;
extern const std::array<const char *, StatItemCount> StatItemKeys;
extern const std::array<const char *, StatItemCount> StatItemCaptions;

// The attendance parameters, the one row of BasePara.
struct TBasePar
{
    QString Cpname;
    int TwoDay = 0;
    bool NoIn = false;
    bool NoOut = false;
    bool AutoAdd = false;
    int LateTime = 0;
    int EarlyTime = 0;
    int AddTime = 0;
    int DayLong = 480;
    long double WOvertime = 0;
    long double HOvertime = 0;
    long double FOvertime = 0;
    bool AutoAddIn = false;
    int AddTimeIn = 0;
    bool DeductIn = false;
    bool DeductOut = false;
    int MinWorkLong = 0;
    int MaxWorkLong = 0;
    QString CustomField;
    int RestDays = 0;
    double gw_leave1 = 0, gw_leave2 = 0, gw_leave3 = 0;
    double gr_leave1 = 0, gr_leave2 = 0, gr_leave3 = 0;
    double gh_leave1 = 0, gh_leave2 = 0, gh_leave3 = 0;

    // The length of a workday used in divisions: a stored 0 means the default day of 480 minutes.
    int SafeDayLong() const { return DayLong > 0 ? DayLong : 480; }
};

// One attendance state: the id in decimal, its character and its name.
struct TStatusText
{
    QString Id;
    QString Char;
    QString Text;
};

extern TBasePar BasePar;
extern std::array<TRULE, StatItemCount> StatRules;
extern std::array<TStatusText, 16> StatusTexts;

// The state columns of the summary: states 4 to 7 in order, up to the first one without a name of
// its own (empty, or still its own number).
QList<int> NamedExtraStates(const std::array<TStatusText, 16> &states);

// The unit caption of an item: the count word, or the name of its unit.
QString StatItemUnitText(const TRULE &rule);

// Month counter of the monthly cycle: 1 for any day in the month of the start.
int MonthIndex(const QDate &start, const QDate &day);

// The editors of the attendance-parameter page for one statistics item, as SaveStatItem reads them.
struct TStatItemEditors
{
    int unitIndex = 0;     // T_name
    QString count;         // T_count
    bool roundDown = true; // T_sr1
    bool roundUp = false;  // T_sr2
    bool addAll = false;   // T_lj
    bool times = false;    // T_ac
    QString symbol;        // T_zf
};

// Takes the editors into the rule; returns false (rule unchanged) when the count is no number. A count
// that is exactly 0 becomes "1" in the editors too.
bool TakeStatItemEditors(TStatItemEditors &editors, TRULE &rule);

// A symbol stored in the language file's code page, as text.
QString SymbolText(const QByteArray &bytes);
// The symbol an item's day cells and the report legend show until the operator sets one, in the
// current language ([Resource] Symbol<Itemname>).
QString DefaultItemSymbol(int index);

// A text as a symbol: at most two bytes of the language file's code page, cut on a character boundary
// (two single-byte characters, or one double-byte character; never half of one).
QByteArray SymbolBytes(const QString &text);

