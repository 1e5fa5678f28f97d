/*
 * Turns an abnormal slot into a normal one by correcting the employee's statistics row instead of
 * running the whole calculation again. The row is loaded into Chstat, the slot's absence, or its
 * lateness, early leaving, overtime and missing checks, is taken out, ApplyStatRules runs, and the
 * totals are written back. The slot's fields are cleared along the way, so each amount has to be
 * read before its field is changed.
 */
#include "attendance/engine.h"
#include "attendance/timetext.h"

namespace {

// A slot's time text as hours to two decimals (0 when empty).
long double HoursOfSlotTime(const QString &text)
{
    // The time is a fraction of a day, so 2400 turns it into hundredths of an hour: 07:30 is
    // 0.3125, gives 750 and then 7.5 hours.
    return text.isEmpty() ? 0 : RoundHalfEven(TimeOfText(text) * 2400) / 100;
}

long double Round2(long double v)
{
    return RoundHalfEven(v * 100) / 100;
}

} // namespace

// The operator declares an abnormal slot normal: what the slot cost in the employee's totals is taken
// back and the slot counts as fully worked. Only the in-memory results change; a new run computes
// everything from the check-ins again.
bool TAttendanceEngine::SetSlotNormal(TUClassRow &slot)
{
    TStatRow *stat = nullptr;
    for (TStatRow &row : Tables.MemStat.Rows)
        if (row.Uid == slot.Uid) {
            stat = &row;
            break;
        }
    // Without a statistics row the method leaves before the slot has been touched.
    if (!stat)
        return false;

    // Chstat outlives this call, so it is reset first and carries nothing over from an earlier
    // employee.
    Chstat = TChstat();
    Chstat.FactTime = stat->Actual;
    Chstat.LateTime = stat->Latetime;
    Chstat.EarlyTime = stat->Earlytime;
    Chstat.AbsentTime = stat->Absenttime;
    Chstat.OverTime = stat->Overtime;
    Chstat.OverTime1 = stat->Overtime1;
    Chstat.OverTime2 = stat->Overtime2;
    Chstat.OverTime3 = stat->Overtime3;
    Chstat.Noin = stat->Noin;
    Chstat.Noout = stat->Noout;
    Chstat.Worktime = stat->Worktime;
    Chstat.UWorktime = stat->UWorktime;
    Chstat.Proportion = stat->Attrate;

    // Both values are taken before the branches below overwrite the slot's texts; they are what
    // the slot has contributed to the hour totals.
    long double aw = HoursOfSlotTime(slot.AWorktime);
    const long double uw = HoursOfSlotTime(slot.UWorktime);
    const QString fullTime = DurationText(slot.WorkLong / kMinutesPerDay);

    // A missed slot moves its whole scheduled amount from absence to attendance, each side
    // expressed by its own item's rule.
    if (slot.IsNowork) {
        Chstat.AbsentTime -= Math.ItemAmount(ItemAbsent, slot.WorkLong, slot.Workday);
        Chstat.FactTime += Math.ItemAmount(ItemNormal, slot.WorkLong, slot.Workday);
        slot.AWorktime = fullTime;
        slot.UWorktime = fullTime;
        slot.IsNowork = false;
    } else {
        if (!slot.TLate.isEmpty()) {
            const long double late = TimeOfText(slot.TLate);
            Chstat.LateTime -= Math.DurationAmount(ItemLate, late);
            aw -= late * 24;
            slot.TLate.clear();
        }
        if (!slot.TEarly.isEmpty()) {
            const long double early = TimeOfText(slot.TEarly);
            Chstat.EarlyTime -= Math.DurationAmount(ItemEarly, early);
            aw -= early * 24;
            slot.TEarly.clear();
        }
        if (!slot.TAdd.isEmpty()) {
            const int kind = DayKindOf(DayOfText(slot.UDate));
            if (Rules[ItemOvertime].Times) {
                Chstat.OverTime -= 1;
                (kind == 0 ? Chstat.OverTime1 : kind == 1 ? Chstat.OverTime2 : Chstat.OverTime3) -= 1;
            } else {
                const long double minutes = TimeOfText(slot.TAdd) * kMinutesPerDay;
                // The minutes go through the overtime item's rule and into hours before they are
                // split, and each level is then subtracted from its own total.
                const long double hours = Math.OvertimeItemHours(Math.ConvertByStatItem(0, ItemOvertime, minutes));
                const auto levels = Math.SplitOvertimeLevels(hours, kind + 1);
                Chstat.OverTime1 -= levels[0];
                Chstat.OverTime2 -= levels[1];
                Chstat.OverTime3 -= levels[2];
            }
            slot.TAdd.clear();
        }
        if (slot.IsNoIn) {
            Chstat.Noin -= 1;
            slot.IsNoIn = false;
        }
        if (slot.IsNoOut) {
            Chstat.Noout -= 1;
            slot.IsNoOut = false;
        }
        if (!slot.IsOverTime)
            slot.AWorktime = fullTime;
    }

    ApplyStatRules();
    stat->Actual = double(Chstat.FactTime);
    stat->Latetime = double(Chstat.LateTime);
    stat->Earlytime = double(Chstat.EarlyTime);
    stat->Absenttime = double(Chstat.AbsentTime);
    // The weighted total is rebuilt from the three levels: 2, 1 and 0 hours at weights 1.5, 2 and
    // 3 give 5.
    stat->Overtime =
        double(Chstat.OverTime1 * Par.WOvertime + Chstat.OverTime2 * Par.HOvertime + Chstat.OverTime3 * Par.FOvertime);
    stat->Overtime1 = double(Chstat.OverTime1);
    stat->Overtime2 = double(Chstat.OverTime2);
    stat->Overtime3 = double(Chstat.OverTime3);
    stat->Noin = Chstat.Noin;
    stat->Noout = Chstat.Noout;
    const long double scheduledHours = slot.WorkLong / 60.0L;
    // The slot's old hours are exchanged for its scheduled ones: a total of 160 with 7.5 old and 8
    // scheduled becomes 160.5. An overtime slot leaves Worktime alone.
    if (!slot.IsOverTime)
        stat->Worktime = double(Round2(stat->Worktime - aw + scheduledHours));
    stat->UWorktime = double(Round2(stat->UWorktime - uw + scheduledHours));
    // An Actual of 21 against a Normal of 22 gives 95 percent; a Normal of 0 would divide by zero,
    // so it gives 0.
    stat->Attrate = stat->Normal != 0 ? double(RoundHalfEven(stat->Actual * 100.0L / stat->Normal)) : 0;

    // A zero flag also makes CanSetSlotNormal refuse the slot, so its amounts are not taken back
    // twice.
    slot.AbnorFlag = 0;
    slot.Checked = true;
    return true;
}
