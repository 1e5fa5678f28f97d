#pragma once
// The shift tab's logic: the shifts of Schedule, each a cycle of days, weeks or months, and the time
// slots of each day of the cycle in SchTime. The grid holds one row per day of the cycle: row r is the
// cycle day with BeginDay r - 1 (days: day - 1; weeks: 7 x (week - 1) + weekday, Sunday 0; months:
// 31 x (month - 1) + day of month - 1). One shift may be the default that new employees get.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"
#include "settings/scheduling.h"

#include <QString>
#include <QStringList>
#include <QVector>

class TDM;

inline constexpr int ShiftNameLength = 20;                     // B_name
inline constexpr int ShiftCyclesMin = 1, ShiftCyclesMax = 100; // B_zq
// B_dw: the unit of the cycle, the item index of the list.
enum TCycleUnit : int { CycleDays = 0, CycleWeeks = 1, CycleMonths = 2 };

// The days of a cycle: cycles x 1, 7 or 31.
int CycleDayCount(int units, int cycles);
// The label of grid row `row` (1 and up): "第 %d 日"; the weekday names from Sunday; the day of the
// month, 1 to 31, followed by "日".
QString CycleDayLabel(int units, int row);
QStringList CycleDayLabels(int units, int cycles);
// The BeginDay that grid row `row` stores, and the row that shows a BeginDay.
inline int BeginDayOfRow(int row)
{
    return row - 1;
}
inline int RowOfBeginDay(int beginDay)
{
    return beginDay + 1;
}

// The editors of the tab and the grid of the shift being edited.
struct TShiftEditors
{
    QString name;           // B_name
    int cycles = 1;         // B_zq
    int units = CycleDays;  // B_dw
    bool isDefault = false; // B_mrbc "作为新员工默认班次"
    TSlotGrid grid;         // B_List
};

// B_zq or B_dw changed: the grid gets the rows and labels of the cycle; names stay in their rows.
void RebuildCycleDays(TShiftEditors &editors);

// One row of the shift lists, in Schid order.
struct TShiftRow
{
    int schid = 0;
    QString name;
};
QVector<TShiftRow> ShiftRows(TDM &dm);

// Replaces the shift's SchTime rows by the grid: each non-empty cell of rows 1 to DayRows(), left to
// right, stored with BeginDay row - 1 and the Timeid of the first slot of its name (a slot once per day).
// A cell whose name no slot has is not stored and is added to unknownCells as "<label>: <name>". Runs
// inside the caller's transaction; false (error set) when a statement failed.
bool SaveShiftSlots(TDM &dm, int schid, const TSlotGrid &grid, QStringList *unknownCells = nullptr, QString *error = nullptr);
// The id of the shift of that name (the first when several share it), 0 when no shift has it; false on a
// database error.
bool ShiftIdByName(TDM &dm, const QString &name, int &schid);

// Inserts the shift's Schedule row (schid 0: schid then holds the new id) or updates the row schid. False on
// a database error, or with *gone set when the row to update is no longer there. Runs in the caller's
// transaction.
bool WriteScheduleRow(TDM &dm, const TShiftEditors &shift, int &schid, QString *error = nullptr, bool *gone = nullptr);

// The check before a shift is written: a name no longer than a shift name may be, a cycle count in
// range and a known unit; otherwise "输入的信息有误！" (picture 2) under the caption (MsgBoxCaption when
// empty). The empty name is the caller's to handle (nothing happens).
bool CheckShiftInput(const TShiftEditors &editors, OperatorInterface &op, const QString &caption = {});

class TShiftEditor
{
public:
    // caption: the caption of the editor's boxes, MsgBoxCaption when empty.
    TShiftEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser, QString caption = {});

    // A click on a shift: name, unit, cycle count and default flag into the editors, the rows rebuilt
    // and filled from SchTime (a day shows its first four slots in Timeid order). False (editors
    // unchanged) when there is no such shift.
    bool Load(int schid, TShiftEditors &editors);
    // The name editor changed: a name that no shift has (as the database compares names) empties the
    // slot cells, so a new shift is composed after its name is typed. True when it emptied them.
    bool NameChanged(TShiftEditors &editors);

    // "增加": nothing happens without a name. With the default box ticked while another shift is the
    // default, asks "Information16" first (cancel: nothing written). The Schedule row, the clearing of
    // the other defaults and the SchTime rows are one transaction: an error changes nothing and is
    // shown. Cells naming no slot are not stored and are named afterwards. newId receives the Schid.
    TActionOutcome Add(const TShiftEditors &editors, int *newId = nullptr);
    // "修改" of the selected shift (0: none): the same, for the existing row; "修改成功！" on success.
    TActionOutcome Change(int schid, const TShiftEditors &editors);
    // "删除" of the selected shift (0: none), without a question: refused with "ShiftUsed" (picture 1)
    // while an employee's assignment names it; otherwise its SchTime rows and the shift go together.
    TActionOutcome Delete(int schid);

private:
    TActionOutcome save(int schid, const TShiftEditors &editors, int *newId);

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
    QString m_caption;
};
