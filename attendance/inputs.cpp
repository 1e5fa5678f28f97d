/*
 * Derives the normalised clock of a time slot, which the slot windows are built from, and looks up
 * reference rows by id or name. The lookups search in table order and return a pointer into the
 * vector, valid until that vector changes, or null when nothing matches.
 */
#include "attendance/inputs.h"

TSlotClock SlotClockOf(const TTimeSlot &slot)
{
    // A time typed as "8:00" or with seconds is written the same way as "08:00", so that the window
    // texts order like the times they stand for.
    const auto hhmm = [](const QString &clock) {
        // "8:00" gives 480 minutes and is written "08:00"; a negative result marks a text that is
        // no time.
        const int minutes = MinutesOfClockText(clock);
        return minutes < 0 ? clock
                           : QStringLiteral("%1:%2")
                                 .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                 .arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    TSlotClock c;
    c.In = hhmm(slot.Intime);
    c.Out = hhmm(slot.Outtime);
    c.BIn = hhmm(slot.BIntime);
    c.EIn = hhmm(slot.EIntime);
    c.BOut = hhmm(slot.BOuttime);
    c.EOut = hhmm(slot.EOuttime);
    c.InMinutes = MinutesOfClockText(slot.Intime);
    c.OutMinutes = MinutesOfClockText(slot.Outtime);
    // A window whose end equals its start counts as passing midnight, so 08:00 to 08:00 is a full
    // day.
    c.InWraps = MinutesOfClockText(slot.EIntime) <= MinutesOfClockText(slot.BIntime);
    c.OutWraps = MinutesOfClockText(slot.EOuttime) <= MinutesOfClockText(slot.BOuttime);
    c.RoundedWorkDays = QString::number(slot.WorkDays, 'f', 2).toDouble();
    c.Key = QStringList{c.In, c.Out, c.BIn, c.EIn, c.BOut, c.EOut}.join(QLatin1Char('|'));
    return c;
}

// Has to be run again after a change to the slot's times or WorkDays, since ClockReady makes the
// expansion use the stored clock unchecked.
void PrepareSlotClock(TTimeSlot &slot)
{
    slot.Clock = SlotClockOf(slot);
    slot.ClockReady = true;
}

const TTimeSlot *TReferenceData::FindTimeSlot(int timeid) const
{
    for (const TTimeSlot &s : TimeSlots)
        if (s.Timeid == timeid)
            return &s;
    return nullptr;
}

const TLeaveClass *TReferenceData::FindLeaveClass(int classid) const
{
    for (const TLeaveClass &c : LeaveClasses)
        if (c.Classid == classid)
            return &c;
    return nullptr;
}

// The match is exact, including case, unlike FindWorkCodeByName.
const TLeaveClass *TReferenceData::FindLeaveClassByName(const QString &name) const
{
    for (const TLeaveClass &c : LeaveClasses)
        if (c.Classname == name)
            return &c;
    return nullptr;
}

const TWorkCode *TReferenceData::FindWorkCode(int workid) const
{
    for (const TWorkCode &w : WorkCodes)
        if (w.Workid == workid)
            return &w;
    return nullptr;
}

const TWorkCode *TReferenceData::FindWorkCodeByName(const QString &name) const
{
    for (const TWorkCode &w : WorkCodes)
        if (w.WorkName.compare(name, Qt::CaseInsensitive) == 0)
            return &w;
    return nullptr;
}
