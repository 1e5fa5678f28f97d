#pragma once
// The attendance-parameter page's logic: the parameters of both sub-pages ("Attendance" and
// "Overtime") stored in the one BasePara row and copied into BasePar, and the nine statistics items
// edited one at a time in the item editors and stored with SaveStatItem.
#include "attendance/rules.h"
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QString>
#include <array>

class TDM;

// A spin editor of the page: its range, the step of its arrows and its built-in value.
struct TSpinRange
{
    int minimum, maximum, step, builtIn;
    int clamp(int value) const { return value < minimum ? minimum : value > maximum ? maximum : value; }
};
inline constexpr TSpinRange DayLongSpin{60, 1200, 30, 480};     // T_daylong
inline constexpr TSpinRange LateTimeSpin{1, 480, 5, 60};        // T_latetime
inline constexpr TSpinRange EarlyTimeSpin{1, 480, 5, 60};       // T_leavetime
inline constexpr TSpinRange MinWorkLongSpin{1, 480, 10, 10};    // T_MinLong
inline constexpr TSpinRange MaxWorkLongSpin{60, 1440, 10, 720}; // T_MaxLong
inline constexpr TSpinRange OvertimeInSpin{0, 480, 5, 60};      // T_AddtimeIn
inline constexpr TSpinRange OvertimeOutSpin{0, 480, 5, 60};     // T_Addtime
// The level and weight edits and the minimum-unit edit hold at most this many characters.
inline constexpr int NumberEditLength = 5;

// The weekday boxes CheckBox1 (Monday) to CheckBox7 (Sunday): bit k of RestDays is box k + 1.
inline constexpr int RestDayBoxes = 7;

// The controls of both sub-pages.
struct TAttendanceParameterEditors
{
    // "Attendance"
    int dayLong = DayLongSpin.builtIn;         // T_daylong: minutes of one workday
    bool secondDay = false;                    // B_day2 checked (else B_day1): a slot over midnight counts for the second day
    bool noIn = false;                         // C_Noin
    int lateTime = LateTimeSpin.builtIn;       // T_latetime
    bool noOut = false;                        // C_Noout
    int earlyTime = EarlyTimeSpin.builtIn;     // T_leavetime
    int minWorkLong = MinWorkLongSpin.builtIn; // T_MinLong
    int maxWorkLong = MaxWorkLongSpin.builtIn; // T_MaxLong
    std::array<bool, RestDayBoxes> restDays{false, false, false, false, false, true, true};
    // "Overtime"
    bool autoAddIn = false;                 // C_AutoaddIn
    int addTimeIn = OvertimeInSpin.builtIn; // T_AddtimeIn
    bool deductIn = false;                  // C_DeductIn
    bool autoAdd = false;                   // C_Autoadd
    int addTime = OvertimeOutSpin.builtIn;  // T_Addtime
    bool deductOut = false;                 // C_Deduct
    // edt3 to edt11: upper bounds in hours of levels 1 to 3 on workdays, rest days and holidays.
    std::array<QString, 9> levelBounds{"0", "0", "0", "0", "0", "0", "0", "0", "0"};
    // T_gzr, T_xxr, T_jjr: weights of levels 1 to 3.
    std::array<QString, 3> weights{"1", "1.5", "2"};
};

// The RestDays bits of the weekday boxes, and the boxes of a RestDays value.
int RestDaysFromBoxes(const std::array<bool, RestDayBoxes> &boxes);
std::array<bool, RestDayBoxes> RestDayBoxesFrom(int restDays);

// The controls as the page shows the parameters: level bounds as shortest decimal texts, weights with
// two decimals.
TAttendanceParameterEditors ParameterEditorsFrom(const TBasePar &par);
// An item into the item editors: unit, minimum unit as shortest decimal text, rounding (a value other
// than 0, 1 or 2 leaves the round buttons as they are), summing, counting, symbol.
void ShowStatItem(const TRULE &rule, TStatItemEditors &editors);

// Writes the controls into the one BasePara row (an empty table gets it). A weight of 0 becomes 1 (and
// its edit "1"); a weight that is no number stores nothing and gives its text in badNumber. The level
// bounds are written only withLevelBounds, a bound that is no number as 0.
enum class TParameterStore { Stored, NotANumber, Failed };
TParameterStore StoreAttendanceParameters(TDM &dm, TAttendanceParameterEditors &editors, bool withLevelBounds,
                                          QString *badNumber = nullptr, QString *error = nullptr);

class TAttendanceRulesEditor
{
public:
    TAttendanceRulesEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser, TBasePar &par = BasePar,
                           std::array<TRULE, StatItemCount> &rules = StatRules);

    // Opening the page: every control from the parameters in memory, item 0 in the item editors and
    // edited. Values typed since the last save are thereby dropped.
    struct TPage
    {
        TAttendanceParameterEditors parameters;
        TStatItemEditors item;
    };
    TPage Show();

    // Either apply button: stores the controls of both sub-pages in BasePara and copies the stored row
    // into BasePar (CustomField stays). A weight of 0 becomes 1 (and its edit "1"); a level bound that
    // is no number is stored as 0; a weight that is no number ends the save, nothing stored. Logs
    // "参数设定" and tells "设置成功！". The statistics item being edited is not touched.
    TActionOutcome SaveParameters(TAttendanceParameterEditors &editors);

    // A click in the item list: stores the item shown so far without log or message, then shows item
    // `index`. A minimum unit that is no number stops it before anything changes (the editors and
    // editedItem keep the previous item).
    TActionOutcome SwitchItem(int index, TStatItemEditors &editors);

    // The item's own apply button: stores the item shown, logs "参数设定-考勤统计项目", tells "设置成功！".
    TActionOutcome SaveItem(TStatItemEditors &editors);

    // The statistics item whose values the item editors show and will store.
    int editedItem() const { return m_editedItem; }

private:
    TActionOutcome storeItem(TStatItemEditors &editors);

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
    TBasePar &m_par;
    std::array<TRULE, StatItemCount> &m_rules;
    int m_editedItem = 0;
};
