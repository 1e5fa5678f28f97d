/*
 * Computes one employee's attendance totals from the day slots, the leave entries and the punches.
 * CalcAttendance runs the steps in a fixed order: slots are judged first, leaves then correct
 * those judgements, punched intervals are added, and the sums are rounded and copied out last. The
 * running sums live in Chstat, while the slots in MemTab are changed in place and carry lateness,
 * early leave and overtime as text from one step to the next. ApplyBreakTimes stands apart from
 * that run and only fills the slots' break time.
 */
#include "attendance/engine.h"

#include <algorithm>
#include <cmath>

namespace {

long double Round2(long double v)
{
    return RoundHalfEven(v * 100) / 100;
}

// The day's hours kept as the one-decimal text they are shown in.
double Round1(long double v)
{
    return QString::number(double(v), 'f', 1).toDouble();
}

} // namespace

// Every later step adds to or subtracts from Chstat, so leftovers of the previous employee would
// leak into this one's sums.
void TAttendanceEngine::ResetTotals(const TEmployee &emp)
{
    Chstat = TChstat();
    Chstat.Usercode = emp.Userid;
}

TStatRow &TAttendanceEngine::InsertStatRow(const TEmployee &emp)
{
    TStatRow &row = Tables.MemStat.AppendRow();
    row.Lsh = Tables.NextStatLsh++;
    row.Uid = emp.Uid();
    row.UidS = emp.UidKey();
    row.Ucode = emp.Code();
    row.Udept = emp.Deptname;
    row.Uname = emp.Name;
    return row;
}

void TAttendanceEngine::AddToColumn(TStatRow &stat, StatColumnKind kind, const QString &name, long double amount)
{
    // An amount whose name has no column is dropped silently, for instance when a state or work
    // code has no column in this table.
    const int index = Tables.MemStat.ColumnIndex(kind, name);
    if (index >= 0)
        stat.Extra[size_t(index)] += double(amount);
}

void TAttendanceEngine::AddAbnorRow(const TAbnorRow &row)
{
    Tables.MemAbnor.push_back(row);
    // The number is given to the stored copy; the caller's row stays as it was, and a number set
    // there is overwritten.
    Tables.MemAbnor.back().Lsh = Tables.NextAbnorLsh++;
}

// dayKind is 0 work day, 1 rest day, 2 holiday. When overtime is counted in times, the three
// fields count occurrences by day kind; otherwise they hold the three levels of hours. countTotal
// matters only for the counting case.
void TAttendanceEngine::CountOvertime(long double minutes, int dayKind, bool countTotal)
{
    if (Rules[ItemOvertime].Times) {
        if (countTotal)
            Chstat.OverTime += 1;
        (dayKind == 0 ? Chstat.OverTime1 : dayKind == 1 ? Chstat.OverTime2 : Chstat.OverTime3) += 1;
        return;
    }
    // The amount is rounded in the item's unit and then turned back into hours, because the level
    // limits are in hours. For example, 150 minutes in hours with a minimum of 0.5 give 2.5;
    // limits of 2, 4 and 8 split that into 2, 0.5 and 0.
    const long double hours = Math.OvertimeItemHours(Math.ConvertByStatItem(0, ItemOvertime, minutes));
    // The split numbers its day kinds from 1, the calendar from 0.
    const auto levels = Math.SplitOvertimeLevels(hours, dayKind + 1);
    Chstat.OverTime1 += levels[0];
    Chstat.OverTime2 += levels[1];
    Chstat.OverTime3 += levels[2];
}

void TAttendanceEngine::BookWorkCode(TStatRow &stat, const TWorkCode &code, long double minutes)
{
    AddToColumn(stat, StatColumnKind::WorkCode, code.WorkName,
                code.IsTimes ? 1 : Math.RoundToUnit(code.Unit.Units, code.Unit.SRControl, code.Unit.MinUnit, minutes));
}

// Free overtime between two punches of state 3: on a holiday or rest day it is overtime of that day's
// levels, on a work day free overtime. The day is that of the closing punch.
void TAttendanceEngine::BookFreeOvertime(long double d, TDateTimeValue closing)
{
    // A zero-length interval keeps kind 0, so it is booked as free overtime without looking at the
    // calendar.
    int kind = 0;
    if (d != 0)
        kind = DayKindOf(int(std::floor(double(closing))));
    if (kind == 0) {
        Chstat.FreeOverTime += Math.DurationAmount(ItemFreeOT, d);
        return;
    }
    if (Rules[ItemOvertime].Times) {
        (kind == 2 ? Chstat.OverTime3 : Chstat.OverTime2) += 1;
        return;
    }
    CountOvertime(d * kMinutesPerDay, kind, false);
}

// Time punched away (going out, or another named state) is taken off the work time.
void TAttendanceEngine::BookAwayInterval(TStatRow &stat, int state, long double d)
{
    // d is in days and Worktime in hours. The sum may go below zero here; FinishTotals shows such
    // a result as 0.
    Chstat.Worktime -= d * 24;
    if (state == 2) {
        Chstat.OutTime += Math.DurationAmount(ItemOut, d);
        return;
    }
    // States other than 2 have no total of their own. They go to the column of their name, yet are
    // converted and counted by the rule of the Out item.
    AddToColumn(stat, StatColumnKind::State, StateName(state), Rules[ItemOut].Times ? 1 : Math.ConvertByStatItem(1, ItemOut, d));
}

void TAttendanceEngine::BookUnscheduledWork(TStatRow &stat, TDayHourRow *hours, TDateTimeValue begin, long double d,
                                            const TWorkCode *code)
{
    Chstat.Worktime += d * 24;
    // Unlike Worktime, UWorktime is summed in days and becomes hours in FinishTotals.
    Chstat.UWorktime += d;
    if (!IsLongPeriod() && hours) {
        // Columns count from the first day: with First = 100, a start at 102.4 gives column 3.
        // Work begun on the day before the period gives 0 and is put in the first column; days
        // outside 1 to 31 have no column and are left out.
        int n = int(std::floor(double(begin))) - First + 1;
        if (n == 0)
            n = 1;
        if (n >= 1 && n <= 31)
            hours->Day[size_t(n - 1)] = Round1(hours->Day[size_t(n - 1)] + d * 24);
    }
    if (code)
        BookWorkCode(stat, *code, d * kMinutesPerDay);
}

void TAttendanceEngine::CalcAttendance(const TEmployee &emp, const std::vector<TLeaveEntry> &leaves, bool withoutDbRow,
                                       TDayHourRow *statDayHour)
{
    ResetTotals(emp);
    // These three are in workdays and feed the attendance rate: what was planned, what was
    // credited after leave is taken out, and what was spent on business trips.
    long double scheduled = 0, attended = 0, trips = 0;
    // The row is looked up by index at each step, so the code does not depend on a reference
    // staying valid if the rows are moved.
    const size_t statIndex = Tables.MemStat.Rows.size();
    InsertStatRow(emp);
    for (TSlotRow &slot : Tables.MemTab)
        EvaluateSlot(emp, slot, Tables.MemStat.Rows[statIndex], scheduled, attended);
    ApplyLeaves(emp, leaves, Tables.MemStat.Rows[statIndex], attended, trips);
    ApplyPunchedIntervals(emp, Tables.MemStat.Rows[statIndex], statDayHour);
    FinishTotals(emp, Tables.MemStat.Rows[statIndex], scheduled, attended, trips, !withoutDbRow);
}

// Without either punch the slot is absent. With one missing, it is absent if that punch is
// required by its flag and the matching parameter is off; with the parameter on, EvaluateSlot
// books a fixed lateness or early leave instead.
bool TAttendanceEngine::AbsentByPunches(const TSlotRow &slot) const
{
    const bool noIn = slot.AOntime.isEmpty(), noOut = slot.AOfftime.isEmpty();
    return (noIn && noOut) || (noIn && slot.OnFlag && !Par.NoIn) || (noOut && slot.OffFlag && !Par.NoOut);
}

// Judges one slot against its punches, in this order: absence ends the work at once, then
// lateness, early leave and added time are written to the slot as text, then work time and
// overtime are derived from those texts. An absent slot counts towards the scheduled time but not
// the attended time.
void TAttendanceEngine::EvaluateSlot(const TEmployee &emp, TSlotRow &slot, TStatRow &stat, long double &scheduled,
                                     long double &attended)
{
    const bool noIn = slot.AOntime.isEmpty(), noOut = slot.AOfftime.isEmpty();
    if (slot.IsOverTime && noIn && noOut)
        return; // an overtime slot nobody punched is neither scheduled nor missed
    scheduled += slot.Workday;
    Chstat.MustTime += Math.ItemAmount(ItemNormal, slot.WorkLong, slot.Workday);
    if (AbsentByPunches(slot)) {
        slot.IsNowork = true;
        slot.AbnorFlag = 1;
        Chstat.AbsentTime += Math.ItemAmount(ItemAbsent, slot.WorkLong, slot.Workday);
        return;
    }
    const TDateTimeValue on = DateTimeOfText(slot.OnTime), off = DateTimeOfText(slot.OffTime);
    // The zeros merely stand in for missing punches; the branches below test noIn and noOut before
    // using either time.
    const TDateTimeValue aon = noIn ? 0 : DateTimeOfText(slot.AOntime), aoff = noOut ? 0 : DateTimeOfText(slot.AOfftime);
    const auto judgeLate = [&](long double late) {
        slot.TLate = DurationText(late);
        slot.AbnorFlag = 1;
        Chstat.LateTime += Math.DurationAmount(ItemLate, late);
    };
    const auto judgeEarly = [&](long double early) {
        slot.TEarly = DurationText(early);
        slot.AbnorFlag = 1;
        Chstat.EarlyTime += Math.DurationAmount(ItemEarly, early);
    };
    const auto missingIn = [&] {
        // A required but missing punch costs the fixed Par.LateTime minutes; one that is not
        // required is only counted as missing. missingOut does the same for the other end.
        if (slot.OnFlag) {
            judgeLate(Par.LateTime / kMinutesPerDay);
        } else {
            slot.IsNoIn = true;
            slot.AbnorFlag = 1;
            ++Chstat.Noin;
        }
    };
    const auto missingOut = [&] {
        if (slot.OffFlag) {
            judgeEarly(Par.EarlyTime / kMinutesPerDay);
        } else {
            slot.IsNoOut = true;
            slot.AbnorFlag = 1;
            ++Chstat.Noout;
        }
    };
    if (!slot.IsFreeTime) {
        if (!noIn) {
            // Positive means after the slot's start. The limit decides whether lateness counts but
            // is not deducted: with a limit of 5, eight minutes late books 8 and five minutes
            // books nothing.
            const long double lateMinutes = MinutesBetween(aon, on), late = lateMinutes / kMinutesPerDay;
            if (lateMinutes > slot.LateTime) {
                judgeLate(late);
            } else if (emp.Isovertime && Par.AutoAddIn && lateMinutes - 0.00001L <= -Par.AddTimeIn) {
                slot.AbnorFlag = 1;
                const long double before = std::fabs(late);
                // An early arrival becomes added time once it reaches Par.AddTimeIn; the small
                // tolerance in the test lets an exact match through. With a threshold of 30,
                // arriving 45 minutes early adds 45, or 15 when DeductIn is set.
                slot.TAdd = DurationText(Par.DeductIn ? before - Par.AddTimeIn / kMinutesPerDay : before);
            }
        } else {
            missingIn();
        }
        if (!noOut) {
            // The sign is turned round against the arrival: positive means the employee left
            // before the slot's end.
            const long double earlyMinutes = MinutesBetween(off, aoff), early = earlyMinutes / kMinutesPerDay;
            if (earlyMinutes > slot.EarlyTime) {
                judgeEarly(early);
            } else if (emp.Isovertime && Par.AutoAdd && earlyMinutes - 0.00001L <= -Par.AddTime) {
                slot.AbnorFlag = 1;
                const long double after = std::fabs(early);
                const long double extra = Par.DeductOut ? after - Par.AddTime / kMinutesPerDay : after;
                // The arrival may already have left added time in the slot, so the time after the
                // end is put on top of it.
                slot.TAdd = DurationText(slot.TAdd.isEmpty() ? extra : TimeOfText(slot.TAdd) + extra);
            }
        } else {
            missingOut();
        }
    } else {
        // A floating slot: no lateness, no overtime; only a stay shorter than the slot counts.
        if (noIn)
            missingIn();
        if (noOut) {
            missingOut();
        } else if (noIn) {
            const long double earlyMinutes = MinutesBetween(off, aoff);
            if (earlyMinutes > slot.EarlyTime)
                judgeEarly(earlyMinutes / kMinutesPerDay);
        } else {
            // Only the lengths are compared: a slot of 08:00 to 17:00 is 540 minutes, a stay from
            // 09:30 to 18:00 is 510, so 30 minutes are short although the employee stayed past the
            // end.
            const long double shortMinutes = MinutesBetween(off, on) - MinutesBetween(aoff, aon);
            if (shortMinutes > slot.EarlyTime)
                judgeEarly(shortMinutes / kMinutesPerDay);
        }
    }
    if (!noIn && !noOut) {
        const long double presence = aoff - aon;
        slot.UWorktime = DurationText(presence);
        Chstat.UWorktime += presence;
    }
    // The slot is credited in full even when it was late or cut short; those go into their own
    // totals. ApplyLeaves later takes covered time out again.
    attended += slot.Workday;
    Chstat.FactTime += Math.ItemAmount(ItemNormal, slot.WorkLong, slot.Workday);
    AddToColumn(stat, StatColumnKind::TimeSlot, slot.TimeName, 1);

    // Reading the texts back brings in the fixed amounts for missing punches as well as the
    // measured ones.
    const long double late = slot.TLate.isEmpty() ? 0 : TimeOfText(slot.TLate);
    const long double early = slot.TEarly.isEmpty() ? 0 : TimeOfText(slot.TEarly);
    if (!slot.UWorkname.isEmpty())
        if (const TWorkCode *code = Reference.FindWorkCodeByName(slot.UWorkname))
            BookWorkCode(stat, *code,
                         slot.WorkLong - late * kMinutesPerDay - early * kMinutesPerDay
                             + (slot.TAdd.isEmpty() ? 0 : TimeOfText(slot.TAdd)) * kMinutesPerDay);
    // An ordinary slot adds its net minutes to the work time. For 480 minutes, with lateness of 8
    // rounded up to 15 and an early leave of 10, w is 455, or 7.58 hours. Early leave is deducted
    // as measured, not as its item rounds it.
    if (!slot.IsOverTime) {
        long double w = slot.WorkLong;
        if (!slot.TLate.isEmpty()) {
            // The lateness as the Late item rounds it, back in minutes (a workday being DayLong minutes).
            const long double x = Math.ConvertByStatItem(1, ItemLate, late);
            switch (Rules[ItemLate].Dname) {
            case 0: w -= x; break;
            case 1: w -= x * 60; break;
            case 2: w -= x * Par.SafeDayLong(); break;
            default: break;
            }
        }
        w -= early * kMinutesPerDay;
        if (!slot.TAdd.isEmpty())
            w += TimeOfText(slot.TAdd) * kMinutesPerDay;
        Chstat.Worktime += w / 60;
        slot.AWorktime = DurationText(w / kMinutesPerDay);
    } else {
        // An overtime slot adds nothing to Worktime. Its whole net length replaces the added time,
        // provided the employee is entitled to overtime, and is then counted below.
        const long double w = slot.WorkLong - late * kMinutesPerDay - early * kMinutesPerDay
                              + (slot.TAdd.isEmpty() ? 0 : TimeOfText(slot.TAdd)) * kMinutesPerDay;
        if (emp.Isovertime)
            slot.TAdd = DurationText(w / kMinutesPerDay);
    }
    if (!slot.TAdd.isEmpty())
        CountOvertime(TimeOfText(slot.TAdd) * kMinutesPerDay, DayKindOf(DayOfText(slot.UDate)), true);
}

// Lays each leave entry over the slots already judged by EvaluateSlot and reverses what the leave
// excuses: absence, missing punches, lateness and early leave. The covered part then moves from
// the work totals to the leave or trip totals, and each entry that is applied gets one row in the
// abnormal list.
void TAttendanceEngine::ApplyLeaves(const TEmployee &emp, const std::vector<TLeaveEntry> &leaves, TStatRow &stat,
                                    long double &attended, long double &trips)
{
    for (const TLeaveEntry &entry : leaves) {
        // Entries are compared with the period as text, which needs both sides in the same
        // sortable date format. An entry that ends exactly at the first moment is outside.
        if (!(entry.BeginTime < AfterLastText && entry.EndTime > FirstText))
            continue;
        // Class id 0 stands for a business trip and needs no class record.
        const TLeaveClass *leaveClass = entry.LeaveClassid == 0 ? nullptr : Reference.FindLeaveClass(entry.LeaveClassid);
        const QString leaveType = entry.LeaveClassid == 0 ? Texts.Beaway : leaveClass ? leaveClass->Classname : QString();
        if (leaveType.isEmpty())
            continue; // a class that no longer exists
        const QString b16 = entry.BeginTime.left(16), e16 = entry.EndTime.left(16);
        const TDateTimeValue b = DateTimeOfText(b16), e = DateTimeOfText(e16), begin = DateTimeOfText(entry.BeginTime);
        long double coveredMinutes = 0, coveredDays = 0;
        for (TSlotRow &slot : Tables.MemTab) {
            if (!(slot.OffTime >= b16 && slot.OnTime <= e16))
                continue;
            // Kept before the flag is cleared below, because an absent slot was never credited and
            // needs a different correction.
            const bool wasAbsent = slot.IsNowork;
            slot.AbnorFlag = 1;
            slot.Memo = leaveType;
            const TDateTimeValue on = DateTimeOfText(slot.OnTime), off = DateTimeOfText(slot.OffTime);
            long double m = 0, w = 0;
            // Covered minutes in whole milliseconds: four hours of leave are 240 minutes, not a hair more.
            const bool startsInside = b >= on, endsInside = e <= off;
            if (startsInside && endsInside)
                m = MinutesBetween(e, begin);
            else if (startsInside)
                m = MinutesBetween(off, begin);
            else if (endsInside)
                m = MinutesBetween(e, on);
            if (!startsInside && !endsInside) {
                m = slot.WorkLong;
                w = slot.Workday;
            } else {
                // A leave from 13:00 to 18:00 over a slot of 08:00 to 17:00 covers 240 minutes;
                // with WorkLong 480 and one workday that is half a workday. WorkLong 0 would
                // divide by zero and gives 0.
                w = slot.WorkLong != 0 ? m / slot.WorkLong * slot.Workday : 0;
                // The clock span can exceed the work length, for example 540 minutes against 480
                // when the slot includes a break, so the slot's own values are the ceiling.
                if (m > slot.WorkLong) {
                    m = slot.WorkLong;
                    w = slot.Workday;
                }
            }
            slot.MemoTime = DurationText(m / kMinutesPerDay);

            const auto clearNoIn = [&] {
                if (slot.IsNoIn) {
                    slot.IsNoIn = false;
                    --Chstat.Noin;
                }
            };
            const auto clearNoOut = [&] {
                if (slot.IsNoOut) {
                    slot.IsNoOut = false;
                    --Chstat.Noout;
                }
            };
            // Forgiven lateness or early leave goes back into the credited work time.
            const auto forgive = [&](int item, long double t) {
                Chstat.Worktime += t * 24;
                if (!slot.IsOverTime)
                    slot.AWorktime = DurationText(TimeOfText(slot.AWorktime) + t);
                (item == ItemLate ? Chstat.LateTime : Chstat.EarlyTime) -= Math.DurationAmount(item, t);
            };
            if (startsInside) {
                // A leave that begins exactly with the slot excuses the arrival; one that begins
                // later does not, and a missing arrival punch is then counted.
                if (b == on) {
                    clearNoIn();
                    if (!slot.TLate.isEmpty()) {
                        long double t = TimeOfText(slot.TLate);
                        if (endsInside && RoundHalfEven(t * 24 * 60) > m + 0.01L) {
                            // Only the covered part of the lateness is forgiven.
                            slot.TLate = DurationText(t - m / kMinutesPerDay);
                            // With 120 minutes of lateness and a leave of 60, the slot keeps 60 as
                            // late and the other 60 are forgiven.
                            t = m / kMinutesPerDay;
                        } else {
                            slot.TLate.clear();
                        }
                        forgive(ItemLate, t);
                    }
                } else if (slot.AOntime.isEmpty() && !slot.IsNoIn) {
                    slot.IsNoIn = true;
                    slot.AbnorFlag = 1;
                    ++Chstat.Noin;
                }
            } else {
                clearNoIn();
                if (!slot.TLate.isEmpty()) {
                    const long double t = TimeOfText(slot.TLate);
                    slot.TLate.clear();
                    forgive(ItemLate, t);
                }
            }
            // A leave that ends before the slot's end still expects a leaving punch; one that
            // reaches the end excuses both the missing punch and an early leave.
            if (endsInside && e != off) {
                if (slot.AOfftime.isEmpty() && !slot.IsNoOut) {
                    slot.IsNoOut = true;
                    slot.AbnorFlag = 1;
                    ++Chstat.Noout;
                }
            } else {
                clearNoOut();
                if (!slot.TEarly.isEmpty()) {
                    const long double t = TimeOfText(slot.TEarly);
                    slot.TEarly.clear();
                    forgive(ItemEarly, t);
                }
            }
            // An absent slot has only its absence to reduce: 240 covered minutes of 480 leave 240
            // absent. Any other slot was credited in full, so the covered part is taken out of
            // work time, attended workdays and actual time.
            if (wasAbsent) {
                slot.IsNowork = false;
                Chstat.AbsentTime -= Math.ItemAmount(ItemAbsent, m, w);
            } else {
                Chstat.Worktime = std::max<long double>(0, Chstat.Worktime - m / 60);
                attended = std::max<long double>(0, attended - w);
                Chstat.FactTime -= Math.ItemAmount(ItemNormal, m, w);
            }
            coveredMinutes += m;
            coveredDays += w;
        }

        if (entry.LeaveClassid == 0) {
            trips += coveredDays;
            Chstat.GOutTime += Math.ItemAmount(ItemBLeave, coveredMinutes, coveredDays);
        } else if (leaveClass) {
            // A class that is not marked as leave counts as work, so its hours go back into the
            // work time.
            if (leaveClass->IsLeave)
                Chstat.LeaveTime += Math.ItemAmount(ItemLeave, coveredMinutes, coveredDays);
            else
                Chstat.Worktime += coveredMinutes / 60;
            // The class's own column uses the class's unit and rounding, independent of the Leave
            // item used for the total above. It is rounded once for the whole entry, not for each
            // slot.
            long double amount = 0;
            if (leaveClass->IsTimes)
                amount = 1;
            else if (leaveClass->Unit.Units == 0 || leaveClass->Unit.Units == 1)
                amount = Math.RoundLeaveTime(leaveClass->Unit, 0, coveredMinutes);
            else if (leaveClass->Unit.Units == 2)
                amount = Math.RoundLeaveTime(leaveClass->Unit, 2, coveredDays);
            AddToColumn(stat, StatColumnKind::LeaveClass, leaveType, amount);
        } else {
            Chstat.LeaveTime += Math.ItemAmount(ItemLeave, coveredMinutes, coveredDays);
        }

        TAbnorRow row;
        const bool own = entry.Userid == emp.Userid;
        row.Uid = own ? emp.Uid() : entry.Userid.trimmed().toDouble();
        row.UidS = own ? emp.UidKey() : UidText(row.Uid);
        row.Ucode = emp.UserCode.isEmpty() ? entry.Userid : emp.UserCode;
        row.Udept = emp.Deptname;
        row.Uname = emp.Name;
        row.Begintime = entry.BeginTime;
        row.Endtime = entry.EndTime;
        // Timelong is the full span of the entry, while Worklong holds just the minutes that fell
        // on slots.
        row.Timelong = FormatLongTime(DateTimeOfText(entry.EndTime) - begin);
        row.Worklong = FormatLongTime(coveredMinutes / kMinutesPerDay);
        // Kept to the nearest tenth of a workday: 0.47 becomes 0.5.
        row.Workday = double(RoundHalfEven(coveredDays / 0.1L) * 0.1L);
        row.Abnorshow = leaveType;
        row.Remark = entry.Whys;
        AddAbnorRow(row);
    }
}

// Pairs neighbouring punches into intervals, lists each one and books it. With ClassFlag 0, type 0
// opens and type 1 closes unscheduled work. For other employees types 0 and 1 are ignored as
// openers, since their slots are judged in EvaluateSlot, and types from 2 up form free overtime or
// time away.
void TAttendanceEngine::ApplyPunchedIntervals(const TEmployee &emp, TStatRow &stat, TDayHourRow *statDayHour)
{
    const std::vector<TRecordRow> &recs = Tables.MemRecord;
    const auto marked = [&](const TRecordRow &r) { return r.Disposeplan == Texts.DisposeRecord; };
    const auto intervalRow = [&](const TRecordRow &closing, TDateTimeValue t1, long double d, const QString &show,
                                 const QString &remark) {
        TAbnorRow row;
        row.Uid = closing.Uid;
        row.UidS = closing.UidS.isEmpty() ? UidText(closing.Uid) : closing.UidS.str();
        row.Ucode = closing.Ucode;
        row.Udept = closing.Udept;
        row.Uname = closing.Uname;
        row.Begintime = SecondText(t1);
        row.Endtime = closing.Checktime;
        row.Abnorshow = show;
        row.Workday = 0;
        row.Timelong = DurationText(d);
        row.Worklong = DurationText(0);
        row.Remark = remark;
        AddAbnorRow(row);
    };
    // Records are consumed in pairs: the opening one and the one after it are both passed, whether or
    // not the second closes the interval.
    for (size_t i = 0; i < recs.size(); ++i) {
        const TRecordRow &r = recs[i];
        if (marked(r))
            continue;
        const bool opens = emp.ClassFlag == 0 ? r.Utype == 0 : r.Utype >= 2;
        if (!opens)
            continue;
        const TDateTimeValue t1 = DateTimeOfText(r.Checktime);
        const int code = r.UWorktype;
        const int openState = r.Utype;
        // The step to the partner moves the loop's own counter. With types 0, 0, 1 the second
        // punch is used up without closing, and the third cannot open, so nothing is booked.
        if (++i >= recs.size())
            break;
        const TRecordRow &c = recs[i];
        if (marked(c))
            continue;
        const TDateTimeValue t2 = DateTimeOfText(c.Checktime);
        const long double d = t2 - t1;
        if (emp.ClassFlag == 0) {
            if (c.Utype != 1)
                continue;
            // A work code that is no longer known is listed by its number and gets no column
            // amount; the hours are booked all the same.
            const TWorkCode *workCode = code != 0 ? Reference.FindWorkCode(code) : nullptr;
            BookUnscheduledWork(stat, statDayHour, t1, d, workCode);
            intervalRow(c, t1, d, Texts.ScheduleType1,
                        code == 0  ? QString()
                        : workCode ? workCode->WorkName
                                   : QString::number(code));
        } else if (openState == 3) {
            // Free overtime needs the same state at both ends. In the branch below, any state from
            // 2 up may close, and the closing punch names the interval.
            if (c.Utype != 3)
                continue;
            intervalRow(c, t1, d, StateName(3), QString());
            BookFreeOvertime(d, t2);
        } else {
            if (c.Utype < 2)
                continue;
            intervalRow(c, t1, d, StateName(c.Utype), QString());
            BookAwayInterval(stat, c.Utype, d);
        }
    }
}

void TAttendanceEngine::ApplyStatRules()
{
    const auto round = [&](int item, long double &total) {
        const TRULE &rule = Rules[size_t(item)];
        // Rounds just the sums whose parts ConvertByStatItem left unrounded; counts of times stay
        // whole as they are. Three latenesses of 10 minutes with a unit of 15, rounded up, give 30
        // here, where rounding each would give 45.
        if (!rule.AddAll || rule.Times || rule.Scontrol < 0 || rule.Scontrol > 2)
            return;
        const long double m = SafeMinUnit(rule.Dcount);
        // Cutting to 4 decimals first keeps the noise of many additions from pushing an exact
        // multiple up by a unit.
        total = RoundQuotient(R4(total) / m, m, rule.Scontrol);
    };
    round(ItemNormal, Chstat.FactTime);
    round(ItemNormal, Chstat.MustTime);
    round(ItemLate, Chstat.LateTime);
    round(ItemEarly, Chstat.EarlyTime);
    round(ItemBLeave, Chstat.GOutTime);
    round(ItemLeave, Chstat.LeaveTime);
    round(ItemAbsent, Chstat.AbsentTime);
    round(ItemOut, Chstat.OutTime);
    round(ItemOvertime, Chstat.OverTime);
    round(ItemOvertime, Chstat.OverTime1);
    round(ItemOvertime, Chstat.OverTime2);
    round(ItemOvertime, Chstat.OverTime3);
    round(ItemFreeOT, Chstat.FreeOverTime);
}

void TAttendanceEngine::FinishTotals(const TEmployee &emp, TStatRow &stat, long double scheduled, long double attended,
                                     long double trips, bool writeDbRow)
{
    // Must come before the copies below, or the row would show unrounded sums.
    ApplyStatRules();
    Chstat.Worktime = Round2(Chstat.Worktime);
    Chstat.UWorktime = Round2(Chstat.UWorktime * 24);
    // Trips count as attendance: 20 attended and 1 trip day of 22 scheduled give 95 percent.
    // Nothing scheduled gives 0, not an error.
    Chstat.Proportion = scheduled == 0 ? 0 : std::min<long double>(100, RoundHalfEven((attended + trips) / scheduled * 100));
    stat.Normal = double(Chstat.MustTime);
    stat.Actual = double(Chstat.FactTime);
    stat.Latetime = double(Chstat.LateTime);
    stat.Earlytime = double(Chstat.EarlyTime);
    stat.Absenttime = double(Chstat.AbsentTime);
    // The three fields are weighted by their factors here, while the separate columns below keep
    // them unweighted.
    stat.Overtime =
        double(Chstat.OverTime1 * Par.WOvertime + Chstat.OverTime2 * Par.HOvertime + Chstat.OverTime3 * Par.FOvertime);
    stat.Overtime1 = double(Chstat.OverTime1);
    stat.Overtime2 = double(Chstat.OverTime2);
    stat.Overtime3 = double(Chstat.OverTime3);
    stat.Freeovertime = double(Chstat.FreeOverTime);
    stat.Leave = double(Chstat.LeaveTime);
    stat.Awaytime = double(Chstat.OutTime);
    stat.Busyleave = double(Chstat.GOutTime);
    stat.Noin = Chstat.Noin;
    stat.Noout = Chstat.Noout;
    stat.Worktime = double(std::max<long double>(0, Chstat.Worktime));
    stat.UWorktime = double(Chstat.UWorktime);
    stat.Attrate = double(Chstat.Proportion);
    // Time slot columns hold whole counts and need no rounding; the other extra columns are sums
    // of amounts.
    for (size_t i = 0; i < Tables.MemStat.Columns.size(); ++i)
        if (Tables.MemStat.Columns[i].Kind != StatColumnKind::TimeSlot)
            stat.Extra[i] = double(Round2(stat.Extra[i]));
    if (!writeDbRow)
        return;
    // The database row carries the overtime total of the counting case, in a run as after a reload.
    TStatDbRow db;
    db.Userid = Chstat.Usercode;
    db.Udept = emp.Deptname;
    db.Uname = emp.Name;
    db.Normal = stat.Normal;
    db.Actual = stat.Actual;
    db.Latetime = stat.Latetime;
    db.Earlytime = stat.Earlytime;
    db.Absenttime = stat.Absenttime;
    db.Overtime = double(Chstat.OverTime);
    db.Freeovertime = stat.Freeovertime;
    db.Leave = stat.Leave;
    db.Awaytime = stat.Awaytime;
    db.BLeave = stat.Busyleave;
    db.Noin = stat.Noin;
    db.Noout = stat.Noout;
    db.Worktime = stat.Worktime;
    db.Attrate = stat.Attrate;
    Tables.MemStatDb.push_back(std::move(db));
}

// Walks the punches as a small state machine. A punch in picks the slot and opens it, later
// punches pair up into breaks added to that slot, and a punch out closes it. The punches must be
// in time order.
void TAttendanceEngine::ApplyBreakTimes()
{
    enum { None, JustOpened, Open } state = None;
    TDateTimeValue lastTime = 0, breakHigh = 0, breakLow = 0;
    TSlotRow *selected = nullptr;
    const auto addBreak = [&](long double d) {
        if (!selected)
            return;
        selected->gbreaktime = DurationText(selected->gbreaktime.isEmpty() ? d : d + TimeOfText(selected->gbreaktime));
    };
    // Two punches of one group bracket a break; a punch of the other group drops the open break.
    const auto punch = [&](TDateTimeValue &mine, TDateTimeValue &other, TDateTimeValue t) {
        other = 0;
        if (mine == 0) {
            mine = t;
        } else {
            addBreak(t - mine);
            mine = 0;
        }
    };
    for (const TRecordRow &r : Tables.MemRecord) {
        const TDateTimeValue t = DateTimeOfText(r.Checktime);
        // 0.0007 of a day is about 60 seconds. A punch closer than that to the last accepted one
        // is ignored and does not move lastTime; one that is earlier is ignored too.
        if (t - lastTime < 0.0007L)
            continue;
        // A text in Disposeplan overrides the punch's own type; the type decides only when that
        // text is empty.
        const bool in = (r.gtype == 0 && r.Disposeplan.isEmpty()) || r.Disposeplan == StateName(0);
        const bool out = (r.gtype == 1 && r.Disposeplan.isEmpty()) || r.Disposeplan == StateName(1);
        if (in) {
            // The first slot that contains the punch wins. If none does, the pairs that follow are
            // still matched but their time is added nowhere.
            selected = nullptr;
            for (TSlotRow &s : Tables.MemTab)
                if (s.OffTime > r.Checktime && s.SOntime <= r.Checktime) {
                    selected = &s;
                    break;
                }
            breakHigh = breakLow = 0;
            state = JustOpened;
        } else if (out) {
            breakHigh = breakLow = 0;
            state = None;
        }
        if (state == Open) {
            if (r.gtype == 4)
                punch(breakHigh, breakLow, t);
            else if (r.gtype >= 0 && r.gtype < 4)
                punch(breakLow, breakHigh, t);
        }
        lastTime = t;
        // Opening takes effect after the punch itself is handled, so the punch in can never count
        // as the start of a break.
        if (state == JustOpened)
            state = Open;
    }
}
