#pragma once
// The four analysis views of the statistics tab without their window: the columns of the record, slot
// and out/leave views in their fixed order, the filters of the record and slot views with the rules that
// keep one box of each group ticked, the visible columns kept in Att.ini, the state menu and the rule that
// enables "修改为正常考勤". The page (attendance/ui/statisticspage.cpp) wires its widgets to these.
#include "attendance/rules.h"
#include "attendance/tables.h"
#include "core/db/dataset.h"

#include <QHash>
#include <QString>
#include <array>
#include <vector>

class IniFile;
class TDM;
class TGridModel;

// One column of a fixed analysis view: its object name (the language key is "<name>.Caption" in the
// main window's section), its designed caption and the field of the data module's table it shows.
struct TAnalysisColumn
{
    const char *name;
    const char *caption;
    const char *field;
};

// The views, in page order, with the key of their visible columns in Att.ini ([FormSetting]).
enum class AnalysisView { Records, Slots, Absences, Totals };
constexpr int AnalysisViewCount = 4;
QString AnalysisViewName(AnalysisView view);  // "cxGridDBTableView1" ... "cxGridDBTableView4"
QString AnalysisLayoutKey(AnalysisView view); // "RecordTableView", "ClassTableView", "LeaveTableView", "StatTableView"
// The fixed columns of the first three views (the totals view is built from each run's columns).
const std::vector<TAnalysisColumn> &AnalysisColumns(AnalysisView view);

// The record view's check boxes: states "上班记录" (0), "下班记录" (1), "其他状态记录" (above 1); verdicts
// "正常记录" and "异常记录". All start ticked.
struct TRecordViewBoxes
{
    bool inRecords = true;
    bool outRecords = true;
    bool otherStates = true;
    bool normal = true;
    bool abnormal = true;
};
enum class RecordBox { In, Out, Other, Normal, Abnormal };
// After a click on a box (its new state already set): at least one state box and one verdict box stay
// ticked. Unticking the last of "上班记录" and "下班记录" ticks "其他状态记录"; unticking "其他状态记录" as
// the last ticks the other two; unticking the last verdict box ticks the other.
void KeepRecordBoxesTicked(TRecordViewBoxes &boxes, RecordBox clicked);
// Whether a record of that state and verdict text passes the boxes; normalText is the "正常记录" verdict.
bool RecordPasses(const TRecordViewBoxes &boxes, int state, const QString &verdict, const QString &normalText);
// Filters the data module's MemRecord2 by the boxes (no filter when every record passes).
void FilterRecordView(TDataSet &records, const TRecordViewBoxes &boxes, const QString &normalText);

// The slot view's boxes "正常记录", "迟到记录", "早退记录", "加班记录", "旷工记录", "请假记录", "未签到记录",
// "未签退记录" (CheckBox13 to CheckBox20). All ticked: every slot; none ticked: no slot.
using TSlotViewBoxes = std::array<bool, 8>;
bool SlotPasses(const TSlotViewBoxes &boxes, const TUClassRow &slot);
// Filters the data module's MemUClass by the boxes.
void FilterSlotView(TDataSet &slots, const TSlotViewBoxes &boxes);

// The four grids' layouts written to Att.ini; the totals grid only when it has columns.
void SaveGridViews(const std::array<TGridModel *, AnalysisViewCount> &grids, IniFile &ini);

// The state menu: for the states 0 to 7 the item text, empty when the state is not offered (its text
// was never set and still is its number).
std::array<QString, 8> StateMenuTexts(const std::array<TStatusText, 16> &states);

// "修改为正常考勤" applies to exactly one abnormal slot without exception text, overtime flag or work code.
bool CanSetSlotNormal(int selectedSlots, const TUClassRow *slot);

// The leave classes' display colours by name, read once (a run colours its cells from this).
QHash<QString, int> ReadLeaveClassColours(TDM &dm);
