#pragma once
// The time-slot tab's logic: the slots of TimeTable, each a name, on-duty and off-duty times, the
// check-in and check-out windows, the lateness and early-leave thresholds, the work days and work
// minutes it is credited with, and four flags. The editors are shared by adding and changing; leaving
// the on-duty and off-duty editors proposes the windows and the work minutes; a slot that a shift or a
// temporary shift uses is not deleted.
#include "core/language.h"
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QList>
#include <QString>
#include <QVector>

class TDM;

// The text of an empty masked time editor: two blanks, the colon, two blanks.
inline const QString EmptyTimeText = QStringLiteral("  :  ");
// Whether a time editor holds nothing (its empty mask, or no text at all).
bool IsEmptyTimeText(const QString &text);

inline constexpr int TimeSlotNameLength = 20; // T_Name4
inline constexpr int ThresholdDigits = 3;     // T_late, T_early: 0 to 999 minutes
inline constexpr int WorkMinuteDigits = 4;    // T_long: 0 to 9999 minutes
inline constexpr int WorkDayLength = 5;       // T_Day: digits and "."

// The editors of the tab, with the values they start with.
struct TTimeSlotEditors
{
    QString name;                                                     // T_Name4
    QString onDuty = EmptyTimeText;                                   // T_intime
    QString offDuty = EmptyTimeText;                                  // T_outtime
    QString checkInFrom = EmptyTimeText, checkInTo = EmptyTimeText;   // T_in1, T_in2
    QString checkOutFrom = EmptyTimeText, checkOutTo = EmptyTimeText; // T_out1, T_Out2
    QString late = QStringLiteral("5");                               // T_late
    QString early = QStringLiteral("5");                              // T_early
    QString workDays = QStringLiteral("1");                           // T_Day
    QString workMinutes = QStringLiteral("480");                      // T_long
    bool mustIn = true, mustOut = true;                               // B_qd, B_qt
    bool floating = false, overtime = false;                          // B_fd, B_jb

    bool operator==(const TTimeSlotEditors &) const = default;
};

// The editor that a check refused, so the window can put the focus into it.
enum class TTimeSlotField {
    None,
    Name,
    OnDuty,
    OffDuty,
    CheckInFrom,
    CheckInTo,
    CheckOutFrom,
    CheckOutTo,
    Late,
    Early,
    WorkDays,
    WorkMinutes,
};

// The check before a slot is written, in this order: an empty name ends it without a message; the six
// times must each be a time of day (the empty mask is none); the thresholds, the work days and the
// work minutes must be numbers their editors can hold, and the work days must not be zero in any
// spelling ("0", "0.0", "00", "."). A refusal shows "输入的信息有误！" (picture 2) with the caption given
// (MsgBoxCaption when empty); failed receives the editor to focus. The times are not compared with
// each other, unless checkOutApart: then, right after the six times, a check-out window that starts
// inside the check-in window (from its start up to, not including, its end) is refused with
// "设定的上下班时间范围有冲突！" (picture 2) and the focus in the check-out start.
bool CheckTimeSlotInput(const TTimeSlotEditors &editors, OperatorInterface &op, TTimeSlotField *failed = nullptr,
                        const QString &caption = {}, bool checkOutApart = false);

// Leaving the on-duty editor: when it holds a time and the check-in window's start is still empty, the
// window becomes two hours either side of it (hours wrap through midnight, the minutes as typed).
void ProposeCheckInWindow(TTimeSlotEditors &editors);
// Leaving the off-duty editor: the same for the check-out window; then the work minutes become the
// minutes from on-duty to off-duty (a slot over midnight, or equal times, adds a day), or 480 while
// the on-duty editor holds no time. An off-duty text that is no time changes nothing.
void ProposeCheckOutWindowAndMinutes(TTimeSlotEditors &editors);

// One row of the slot lists (the tab's list and the slot dialogs'), in Timeid order.
struct TTimeSlotRow
{
    int timeid = 0;
    QString name, onDuty, offDuty;
};
QVector<TTimeSlotRow> TimeSlotRows(TDM &dm);

// Where the editor works: the scheduling page titles its boxes MsgBoxCaption (caption empty); the
// set-up wizard titles them with its own caption and keeps the check-out window apart.
struct TTimeSlotVoice
{
    QString caption;
    bool checkOutApart = false;
};

class TTimeSlotEditor
{
public:
    TTimeSlotEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser, TTimeSlotVoice voice = {});

    // A click on a row: the stored slot into the editors (work days with two decimals); false (editors
    // unchanged) when there is no such slot.
    bool Show(int timeid, TTimeSlotEditors &editors);
    // Leaving the name editor: the first slot of that name, compared without regard to case, is loaded
    // and its Timeid returned (the list moves to it). With no such slot 0 is returned and the other
    // editors go back to their starting values; the name stays as typed.
    int LeaveName(TTimeSlotEditors &editors);

    // "增加": nothing happens without a name; after the check a new row is stored as typed. A row the
    // database refuses is dropped without a message; success shows none. newId receives the Timeid.
    TActionOutcome Add(const TTimeSlotEditors &editors, TTimeSlotField *failed = nullptr, int *newId = nullptr);
    // "修改" of the selected slot: only with exactly one selected and a name; "修改成功！" on success.
    TActionOutcome Change(const QList<int> &selectedIds, const TTimeSlotEditors &editors, TTimeSlotField *failed = nullptr);
    // "删除" of the selected slot (0: none), without a question; refused with "TimetableUsed" (picture 1)
    // while a shift or a temporary shift uses it. Automatic-schedule rows do not keep it.
    TActionOutcome Delete(int timeid);

private:
    bool mayWrite(const TTimeSlotEditors &editors, TTimeSlotField *failed);
    QVariantMap columnValues(const TTimeSlotEditors &editors) const;

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
    TTimeSlotVoice m_voice;
};
