#pragma once
// Temporary shifts: for every date of a range, the time slots an employee works instead of his regular
// schedule, or none (one UserTempshift row with Timeid -1). The operator enters the editing state,
// composes the dates on the view grid of the employee-scheduling tab (starting from what it shows) and
// saves the result for every selected employee; revoking removes the temporary shifts of a range.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"
#include "settings/scheduling.h"

#include <QDate>
#include <QString>
#include <QStringList>

class TDM;

// The Timeid of a date on which the employee has no time slot.
inline constexpr int NoTimeSlot = -1;

// The temporary-shift buttons and the controls that fix range and selection (the date pickers, the
// department tree, the employee list and the search panel).
struct TTempShiftControls
{
    bool revoke = true, set = true; // "撤消临时班(&G)", "临时排班(&L)"
    bool save = false, cancel = false, add = false, del = false, clear = false;
    bool rangeAndSelection = true;
    bool operator==(const TTempShiftControls &) const = default;
};

// Replaces the employee's temporary shifts from `from` to `to` by the grid: row g is the date from + g
// - 1 (never beyond `to`); each non-empty cell stores the first slot of its name, a row without any
// name stores one row with Timeid -1. A cell whose name no slot has is not stored and is added to
// unknownCells as "<date>: <name>". Runs inside the caller's transaction; false (error set) when a
// statement failed.
bool SaveTempShifts(TDM &dm, const QString &userid, const QDate &from, const QDate &to, const TSlotGrid &grid,
                    TTimeSlotNames &names, QStringList *unknownCells = nullptr, QString *error = nullptr);

class TTempShiftEditor
{
public:
    TTempShiftEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    bool Editing() const { return m_editing; }
    TTempShiftControls Controls() const;

    // "临时排班(&L)": with no employee selected tells "NoSelected"; a start after the end is refused with
    // a clear message; then asks "TempSchedule" for the range and, confirmed, enters the editing state.
    TActionOutcome Begin(const QStringList &selectedUserids, const QDate &from, const QDate &to);
    // "保存(&S)" while editing: SaveTempShifts for every selected employee, one transaction each. An
    // error ends the save there: that employee keeps his former rows, the ones before stay saved, it is
    // shown and the tab stays in the editing state. Success returns to the normal state; cells naming
    // no slot are named afterwards. The window refreshes the view (ShowUserSchedule) afterwards.
    TActionOutcome Save(const QStringList &selectedUserids, const QDate &from, const QDate &to, const TSlotGrid &grid);
    // "取消(&Q)": back to the normal state, nothing written; the window refreshes the view.
    void Cancel() { m_editing = false; }
    // "撤消临时班(&G)": nothing without a selected employee; a reversed range is refused; after the
    // question "DeleteTempSchedule" every selected employee loses his temporary shifts inside the range
    // (one transaction); the ones outside it stay.
    TActionOutcome Revoke(const QStringList &selectedUserids, const QDate &from, const QDate &to);

private:
    bool rangeRefused(const QDate &from, const QDate &to);
    QString rangeQuestion(const char *key, const char *defaultText, const QDate &from, const QDate &to) const;

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
    bool m_editing = false;
};
