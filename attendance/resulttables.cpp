/*
 * Turns the working slots in MemTab into the rows that reports show: shift-analysis rows, day
 * lists with symbols and hours, day-hour cells and statistics columns. It also goes the other way,
 * loading saved rows into the working tables and adding up an employee's totals from them.
 * FillDayList has to run before CopyDayList, which empties MemDayList. On a reload, slots and
 * absences have to be in place before CalcSavedAttendance, which reads MemTab and MemAbnor. Times
 * are held as text and reckoned as fractions of a day, hence the factors 24 and 2400 that give
 * hours and hundredths of hours.
 */
#include "attendance/engine.h"

#include <algorithm>
#include <cmath>

namespace {

// Rounds by printing with one decimal and reading the text back, so 7.6667 becomes the double
// nearest to 7.7.
double Round1(long double v)
{
    return QString::number(double(v), 'f', 1).toDouble();
}

// The blank goes in only between symbols, so the first one has none before it.
void AppendSymbol(QString &s, const QString &symbol)
{
    if (!s.isEmpty())
        s += QLatin1Char(' ');
    s += symbol;
}

// The fields a working slot and a shift-analysis row share, copied either way.
template <class From, class To> void CopySharedSlotFields(const From &f, To &t)
{
    // AWorktime and UWorktime are left out because the two row types hold them exchanged, and the
    // callers set them. Lsh, UidS and gbreaktime are not copied here either. A new field belongs
    // in this list only if it means the same in both rows.
    t.Uid = f.Uid;
    t.Ucode = f.Ucode;
    t.UDate = f.UDate;
    t.Udept = f.Udept;
    t.Uname = f.Uname;
    t.TimeName = f.TimeName;
    t.OnTime = f.OnTime;
    t.OffTime = f.OffTime;
    t.SOntime = f.SOntime;
    t.EOntime = f.EOntime;
    t.SOfftime = f.SOfftime;
    t.EOfftime = f.EOfftime;
    t.LateTime = f.LateTime;
    t.EarlyTime = f.EarlyTime;
    t.OnFlag = f.OnFlag;
    t.OffFlag = f.OffFlag;
    t.Workday = f.Workday;
    t.WorkLong = f.WorkLong;
    t.AOntime = f.AOntime;
    t.AOfftime = f.AOfftime;
    t.TLate = f.TLate;
    t.TEarly = f.TEarly;
    t.TAdd = f.TAdd;
    t.IsNoIn = f.IsNoIn;
    t.IsNoOut = f.IsNoOut;
    t.IsNowork = f.IsNowork;
    t.IsFreeTime = f.IsFreeTime;
    t.IsOverTime = f.IsOverTime;
    t.Memo = f.Memo;
    t.MemoTime = f.MemoTime;
    t.AbnorFlag = f.AbnorFlag;
    t.AOntime2 = f.AOntime2;
    t.AOfftime2 = f.AOfftime2;
    t.UWorkname = f.UWorkname;
    t.Checked = f.Checked;
}

} // namespace

// Clears the rows together with the columns, since rows made for an earlier set of columns would
// not match the new one. The order is fixed: leave classes, time slots, work codes, then states.
void TAttendanceEngine::BuildStatColumns()
{
    TMemStat &stat = Tables.MemStat;
    stat.Columns.clear();
    stat.Rows.clear();
    for (const TLeaveClass &c : Reference.LeaveClasses)
        stat.AddColumn(StatColumnKind::LeaveClass, c.Classname, false);
    for (const TTimeSlot &s : Reference.TimeSlots)
        stat.AddColumn(StatColumnKind::TimeSlot, s.Timename, true);
    for (const TWorkCode &w : Reference.WorkCodes)
        stat.AddColumn(StatColumnKind::WorkCode, w.WorkName, false);
    for (int state : NamedExtraStates(States))
        stat.AddColumn(StatColumnKind::State, States[size_t(state)].Text, false);
}

// Adds a shift-analysis row for each slot that has a start time. MemUClass is not cleared, and Lsh
// goes on from where the previous call stopped.
void TAttendanceEngine::CopySlotRows()
{
    double uid = 0;
    QString uidText;
    for (const TSlotRow &s : Tables.MemTab) {
        if (s.OnTime.isEmpty())
            continue;
        TUClassRow &u = Tables.MemUClass.emplace_back();
        CopySharedSlotFields(s, u);
        u.Lsh = Tables.NextUClassLsh++;
        // The id is turned into text only when it changes. The test for an empty text makes the
        // first row do so even if its id is 0, the starting value of uid.
        if (uidText.isEmpty() || s.Uid != uid) {
            uid = s.Uid;
            uidText = UidText(uid);
        }
        u.UidS = uidText;
        u.gbreaktime = s.gbreaktime;
        // The texts depend on nothing but the two times, so slots with the same start and end
        // share one entry.
        auto known = ShiftTextsByTimes.constFind({s.OnTime, s.OffTime});
        if (known == ShiftTextsByTimes.constEnd()) {
            ShiftTexts texts;
            texts.Duration = DurationText(DateTimeOfText(s.OffTime) - DateTimeOfText(s.OnTime));
            // Skips the ten characters of the date and the separator, then takes hours and
            // minutes. A shift from 08:30:00 to 17:30:00 gives 08:30, 17:30 and the span
            // 08:30-17:30.
            texts.On = s.OnTime.mid(11, 5);
            texts.Off = s.OffTime.mid(11, 5);
            texts.Span = texts.On + QLatin1Char('-') + texts.Off;
            // Rows read back from saved results bring times of their own: keep the table small.
            if (ShiftTextsByTimes.size() > 4096)
                ShiftTextsByTimes.clear();
            // The iterator has to be taken anew from insert, because clearing the table
            // invalidates the one found above.
            known = ShiftTextsByTimes.insert({s.OnTime, s.OffTime}, texts);
        }
        u.gshifttime = known->Duration;
        // The shift analysis shows presence as AWorktime and the credited time less the break as UWorktime.
        u.AWorktime = s.UWorktime;
        const long double credited = s.AWorktime.isEmpty() ? 0 : TimeOfText(s.AWorktime);
        // With 8 hours credited and a break of 1 hour the row shows 7 hours. When nothing is
        // credited the break is not taken off, which would give a negative time, and the slot's
        // own UWorktime is used.
        if (s.gbreaktime.isEmpty())
            u.UWorktime = DurationText(credited);
        else if (credited != 0)
            u.UWorktime = DurationText(credited - TimeOfText(s.gbreaktime));
        else
            u.UWorktime = s.UWorktime;
        u.OnTime2 = known->On;
        u.OffTime2 = known->Off;
        u.ShiftTime = known->Span;
    }
}

// Returns a pointer into MemDayList itself, so changes reach the list and the pointer must not be
// kept once the list is cleared. Null means the day is not listed.
TDayListRow *TAttendanceEngine::FindDayListRow(const QString &day)
{
    for (TDayListRow &r : Tables.MemDayList)
        if (r.UDate == day)
            return &r;
    return nullptr;
}

// Walks the slots once, adding to the day's list row and to the employee's dayRow, and builds the
// symbols of each day's cell. Slots of one day must be adjacent in MemTab, because a day counts as
// new whenever its date differs from the slot before.
void TAttendanceEngine::FillDayList(TDayRow &dayRow)
{
    QString previous;
    int p = 0;
    TDayListRow spare; // stands in for a day outside the list, so the symbols still come out
    for (const TSlotRow &slot : Tables.MemTab) {
        if (slot.UDate.isEmpty())
            continue;
        const bool newDay = slot.UDate != previous;
        // The slot's place within its day, from 1 to 4. Place 3 fills CheckTime 4 and 5 and
        // TimeTable 2; a fifth slot stays at place 4 and overwrites those texts, while its hours
        // still add up.
        p = newDay ? 1 : std::min(p + 1, 4);
        // Counts days from the start of the period, so the first day is 1, whatever its date in
        // the month.
        const int n = DayOfText(slot.UDate) - First + 1;
        QString s;
        // Leave time in hours, rounded to hundredths: 0.0625 of a day is 150 hundredths, or 1.5
        // hours.
        const long double h = RoundHalfEven(TimeOfText(slot.MemoTime) * 2400) / 100;
        TDayListRow *found = FindDayListRow(slot.UDate);
        TDayListRow &dl = found ? *found : spare;
        dl.CheckTime[size_t(2 * p - 2)] = ClockTextAt(slot.AOntime2, 0, 5);
        dl.CheckTime[size_t(2 * p - 1)] = ClockTextAt(slot.AOfftime2, 0, 5);
        dl.TimeTable[size_t(p - 1)] = slot.TimeName;
        const auto addActual = [&] {
            dayRow.ActualDays += slot.Workday;
            dl.ActualDays += slot.Workday;
        };
        const auto leaveUpdate = [&] {
            // The first slot of a day sets the leave fields and later ones add to them, joining
            // differing class names with a comma.
            if (p == 1) {
                dl.LeaveClass = slot.Memo;
                dl.LeaveTime = double(h);
            } else {
                dl.LeaveTime += double(h);
                if (dl.LeaveClass.isEmpty())
                    dl.LeaveClass = slot.Memo;
                else if (dl.LeaveClass != slot.Memo)
                    dl.LeaveClass += QLatin1Char(',') + slot.Memo;
            }
        };
        // Leave on the slot: the class's symbol; leave hours, or worked days for a class that is no leave.
        const auto leaveSymbol = [&](bool attended) {
            leaveUpdate();
            if (slot.Memo == Texts.Beaway) {
                // For an attended slot the workday has already been added before this is called,
                // so adding it here again would count it twice.
                if (!attended)
                    addActual();
                AppendSymbol(s, ItemSymbol(ItemBLeave));
                dl.GCTime += double(h);
                return;
            }
            const TLeaveClass *cls = Reference.FindLeaveClassByName(slot.Memo);
            AppendSymbol(s, cls ? SymbolText(cls->Showas) : ItemSymbol(ItemLeave));
            // A name that matches no class is treated as leave. Leave on an attended slot comes
            // off WorkTime, because the slot's full length was added there first.
            if (!cls || cls->IsLeave) {
                dl.QJTime += double(h);
                if (attended)
                    dl.WorkTime -= double(h);
            } else if (!attended) {
                addActual();
            }
        };
        bool writeCell = true;
        // Absence is tested first, so an absent slot gets only that symbol and its Memo is not
        // looked at.
        if (slot.IsNowork) {
            s = ItemSymbol(ItemAbsent);
            dayRow.AbsentDays += slot.Workday;
            dl.AbsentDays += slot.Workday;
            dl.AbsentTime += slot.WorkLong / 60.0;
            if (Rules[ItemAbsent].Times)
                dl.fAbsentTime = 1;
            else
                dl.fAbsentTime += double(Math.ItemAmount(ItemAbsent, slot.WorkLong, slot.Workday));
        } else if (slot.AOntime.isEmpty() && slot.AOfftime.isEmpty()) {
            // With neither a punch nor leave there is nothing to show, so the cell is left as it
            // is.
            if (slot.Memo.isEmpty())
                writeCell = false;
            else
                leaveSymbol(false);
        } else {
            // Minutes become hours in thousandths: 500 minutes give 8.333. The full slot length
            // goes in here, and lateness, early leaving and leave are taken off below.
            dl.WorkTime += double(RoundHalfEven(slot.WorkLong * 1000.0L / 60) / 1000);
            if (!slot.TLate.isEmpty()) {
                const long double late = TimeOfText(slot.TLate);
                s = ItemSymbol(ItemLate);
                ++dayRow.LateTimes;
                ++dl.LateTimes;
                dl.LateTime += int(RoundHalfEven(late * kMinutesPerDay));
                // If the rule counts times, each late slot adds 1 and the real lateness is taken
                // off the work time. Otherwise the amount converted by the rule is taken off, so
                // that WorkTime agrees with the lateness shown.
                if (Rules[ItemLate].Times) {
                    dl.fLateTime += 1;
                    dl.WorkTime -= double(RoundHalfEven(late * 2400) / 100);
                } else {
                    const long double v = Math.ConvertByStatItem(1, ItemLate, late);
                    dl.fLateTime += double(v);
                    // Back to hours; a workday is DayLong minutes.
                    switch (Rules[ItemLate].Dname) {
                    case 0: dl.WorkTime -= double(v / 60); break;
                    case 1: dl.WorkTime -= double(v); break;
                    // Half a workday at a DayLong of 480 minutes is 0.5 * 480 / 60, or 4 hours.
                    case 2: dl.WorkTime -= double(v * Par.SafeDayLong() / 60); break;
                    default: break;
                    }
                }
            }
            if (!slot.TEarly.isEmpty()) {
                const long double early = TimeOfText(slot.TEarly);
                AppendSymbol(s, ItemSymbol(ItemEarly));
                ++dayRow.EarlyTimes;
                ++dl.EarlyTimes;
                dl.WorkTime -= double(RoundHalfEven(early * 2400) / 100);
                dl.EarlyTime += int(RoundHalfEven(early * kMinutesPerDay));
                dl.fEarlyTime += double(Math.DurationAmount(ItemEarly, early));
            }
            if (!slot.TAdd.isEmpty()) {
                const long double over = TimeOfText(slot.TAdd);
                AppendSymbol(s, ItemSymbol(ItemOvertime));
                const double hours = double(RoundHalfEven(over * 2400) / 100);
                // An overtime slot's length is already in WorkTime, so its overtime must not be
                // added a second time.
                if (!slot.IsOverTime)
                    dl.WorkTime += hours;
                dl.OverTime += hours;
                dl.fOverTime += double(Math.DurationAmount(ItemOvertime, over));
            }
            addActual();
            if (!slot.Memo.isEmpty())
                leaveSymbol(true);
        }
        // Day has 31 cells; a slot outside them still counts in the totals above.
        if (writeCell && n >= 1 && n <= 31) {
            // Nothing noted on a punched slot means normal attendance.
            if (s.isEmpty())
                s = ItemSymbol(ItemNormal);
            TRowText &cell = dayRow.Day[size_t(n - 1)];
            // The first slot of a day replaces what the cell held, and each later slot goes on a
            // line of its own.
            cell = newDay ? s : cell.str() + QStringLiteral("\r\n") + s;
        }
        previous = slot.UDate;
    }
}

void TAttendanceEngine::CopyDayList()
{
    // The employee's day rows are done with once filled: they move into the run's.
    for (TDayListRow &r : Tables.MemDayList) {
        TDayListRow &copy = Tables.MemDayList2.emplace_back(std::move(r));
        copy.Lsh = Tables.NextDayList2Lsh++;
        for (TRowText &name : copy.TimeTable)
            name.truncate(11);
        // WorkTime was gathered in hours, and is passed on in minutes. After this it holds the
        // rounded result, so a row must not go through here twice.
        copy.WorkTime = double(Math.RoundByNormalItem(copy.WorkTime * 60.0L));
    }
    Tables.MemDayList.clear();
}

// Sums credited time and overtime per day of the period, skipping slots that fall outside the 31
// cells.
void TAttendanceEngine::FillDayHours(TDayHourRow &hourRow)
{
    for (const TSlotRow &s : Tables.MemTab) {
        if (s.UDate.isEmpty())
            continue;
        const int n = DayOfText(s.UDate) - First + 1;
        if (n < 1 || n > 31)
            continue;
        // The sum is rounded after every slot, not once at the end: two slots of 3:20 give 3.3 and
        // then 6.6, where rounding the whole sum would give 6.7.
        if (!s.AWorktime.isEmpty())
            hourRow.Day[size_t(n - 1)] = Round1(hourRow.Day[size_t(n - 1)] + TimeOfText(s.AWorktime) * 24);
        if (!s.TAdd.isEmpty())
            hourRow.Over[size_t(n - 1)] = Round1(hourRow.Over[size_t(n - 1)] + TimeOfText(s.TAdd) * 24);
    }
}

// Rebuilds the totals in Chstat and one statistics row from the loaded slots first, then from the
// employee's absence rows. ResetTotals has to come first, because everything after it adds to what
// is there.
void TAttendanceEngine::CalcSavedAttendance(const TEmployee &emp, TDayHourRow *statDayHour)
{
    ResetTotals(emp);
    long double scheduled = 0, attended = 0, trips = 0;
    // Taken before the insertion, so that it is the index of the row InsertStatRow adds.
    const size_t statIndex = Tables.MemStat.Rows.size();
    InsertStatRow(emp);
    TStatRow &stat = Tables.MemStat.Rows[statIndex];
    for (const TSlotRow &slot : Tables.MemTab) {
        // As in the calculation: an overtime slot nobody punched counts for nothing, and only a
        // punched slot counts in its time slot's column.
        const bool punched = !slot.AOntime.isEmpty() || !slot.AOfftime.isEmpty();
        if (slot.IsOverTime && !punched && !slot.IsNowork)
            continue;
        scheduled += slot.Workday;
        Chstat.MustTime += Math.ItemAmount(ItemNormal, slot.WorkLong, slot.Workday);
        if (slot.IsNowork) {
            Chstat.AbsentTime += Math.ItemAmount(ItemAbsent, slot.WorkLong, slot.Workday);
            continue;
        }
        // A slot that was absent by its punches and that leave or a business trip took out of
        // absence: the calculation counted it absent and then took the covered part off the absence.
        const bool excusedAbsence = !slot.Memo.isEmpty() && AbsentByPunches(slot);
        const long double late = slot.TLate.isEmpty() ? 0 : TimeOfText(slot.TLate);
        const long double early = slot.TEarly.isEmpty() ? 0 : TimeOfText(slot.TEarly);
        const long double over = slot.TAdd.isEmpty() ? 0 : TimeOfText(slot.TAdd);
        if (excusedAbsence) {
            Chstat.AbsentTime += Math.ItemAmount(ItemAbsent, slot.WorkLong, slot.Workday);
        } else {
            attended += slot.Workday;
            Chstat.FactTime += Math.ItemAmount(ItemNormal, slot.WorkLong, slot.Workday);
            if (!slot.TLate.isEmpty())
                Chstat.LateTime += Math.DurationAmount(ItemLate, late);
            if (!slot.TEarly.isEmpty())
                Chstat.EarlyTime += Math.DurationAmount(ItemEarly, early);
            if (!slot.TAdd.isEmpty())
                CountOvertime(over * kMinutesPerDay, DayKindOf(DayOfText(slot.UDate)), true);
            // Worktime is summed in hours, while UWorktime below stays a fraction of a day.
            if (!slot.IsOverTime && !slot.AWorktime.isEmpty())
                Chstat.Worktime += TimeOfText(slot.AWorktime) * 24;
            if (!slot.UWorktime.isEmpty())
                Chstat.UWorktime += TimeOfText(slot.UWorktime);
            if (punched)
                AddToColumn(stat, StatColumnKind::TimeSlot, slot.TimeName, 1);
            // The work code is booked in minutes: a slot of 480 with 10 late and 60 overtime books
            // 530.
            if (!slot.UWorkname.isEmpty())
                if (const TWorkCode *code = Reference.FindWorkCodeByName(slot.UWorkname))
                    BookWorkCode(stat, *code,
                                 slot.WorkLong - late * kMinutesPerDay - early * kMinutesPerDay + over * kMinutesPerDay);
        }
        if (slot.IsNoIn)
            ++Chstat.Noin;
        if (slot.IsNoOut)
            ++Chstat.Noout;
        if (!slot.Memo.isEmpty()) {
            // The covered workdays as the calculation derived them from the covered minutes, so
            // that the reload gives back the run's amounts whatever the item's unit.
            const long double m = TimeOfText(slot.MemoTime) * kMinutesPerDay;
            // Leave of 240 minutes on a slot of 480 worth 1 workday covers 0.5. Cover as long as
            // the slot or longer gives the slot's whole Workday, and so does a slot of length 0,
            // for which the division is avoided.
            long double w = slot.WorkLong != 0 ? m / slot.WorkLong * slot.Workday : 0;
            if (m >= slot.WorkLong)
                w = slot.Workday;
            if (excusedAbsence) {
                // The whole slot was counted absent above, so only the uncovered part remains as
                // absence.
                Chstat.AbsentTime -= Math.ItemAmount(ItemAbsent, m, w);
            } else {
                // Here the slot was counted as attended in full, so the covered part comes off
                // again. The limits at 0 keep leave longer than the work counted so far from
                // making the sums negative.
                Chstat.Worktime = std::max<long double>(0, Chstat.Worktime - m / 60);
                attended = std::max<long double>(0, attended - w);
                Chstat.FactTime -= Math.ItemAmount(ItemNormal, m, w);
            }
            if (slot.Memo == Texts.Beaway) {
                trips += w;
                Chstat.GOutTime += Math.ItemAmount(ItemBLeave, m, w);
            } else if (const TLeaveClass *cls = Reference.FindLeaveClassByName(slot.Memo)) {
                if (cls->IsLeave)
                    Chstat.LeaveTime += Math.ItemAmount(ItemLeave, m, w);
                else
                    Chstat.Worktime += m / 60; // a class that is no leave counts as work
                // A class counted by times adds 1 per slot. Otherwise the amount is in workdays
                // when Units is 2 and in minutes for other units.
                AddToColumn(stat, StatColumnKind::LeaveClass, cls->Classname,
                            cls->IsTimes
                                ? 1
                                : Math.RoundLeaveTime(cls->Unit, cls->Unit.Units == 2 ? 2 : 0, cls->Unit.Units == 2 ? w : m));
            } else {
                Chstat.LeaveTime += Math.ItemAmount(ItemLeave, m, w);
            }
        }
    }
    const double uid = emp.Uid();
    const QList<int> namedStates = NamedExtraStates(States);
    for (const TAbnorRow &row : Tables.MemAbnor) {
        // MemAbnor can hold rows of other employees, which must not enter these totals.
        if (row.Uid != uid)
            continue;
        const long double t = TimeOfText(row.Timelong);
        if (emp.ClassFlag != 0) {
            // The kind of a row is known only by its shown text, so a saved row is booked only if
            // that text still equals the present state name.
            if (row.Abnorshow == StateName(3)) {
                BookFreeOvertime(t, DateTimeOfText(row.Endtime));
            } else if (row.Abnorshow == StateName(2)) {
                BookAwayInterval(stat, 2, t);
            } else {
                for (int s : namedStates)
                    if (row.Abnorshow == StateName(s)) {
                        BookAwayInterval(stat, s, t);
                        break;
                    }
            }
        } else if (row.Abnorshow == Texts.ScheduleType1) {
            BookUnscheduledWork(stat, statDayHour, DateTimeOfText(row.Begintime.left(10)), t,
                                Reference.FindWorkCodeByName(row.Remark));
        }
    }
    FinishTotals(emp, Tables.MemStat.Rows[statIndex], scheduled, attended, trips, true);
}

// Replaces MemTab with slots rebuilt from shift-analysis rows. The break is not restored: the
// saved credited time already has it taken off, and CopySlotRows would otherwise subtract it
// again.
void TAttendanceEngine::LoadSavedSlots(const std::vector<TUClassRow> &saved)
{
    Tables.MemTab.clear();
    for (const TUClassRow &u : saved) {
        TSlotRow s;
        CopySharedSlotFields(u, s);
        // Undo the exchange of the two work times that the shift analysis shows.
        s.AWorktime = u.UWorktime;
        s.UWorktime = u.AWorktime;
        Tables.MemTab.push_back(std::move(s));
    }
    // The stable sort leaves slots that SlotOrder ranks equal in their saved order.
    std::stable_sort(Tables.MemTab.begin(), Tables.MemTab.end(), SlotOrder);
}

// Adds to the absences already present; unlike the other two loaders it clears nothing.
void TAttendanceEngine::LoadSavedAbsences(const std::vector<TAbnorRow> &saved)
{
    for (const TAbnorRow &row : saved)
        AddAbnorRow(row);
}

// Rebuilds both the day records and the punch records. Each saved punch gives its time to
// AppendDayTime and is then copied with a new number, counted from 1, and gtype set to -1.
void TAttendanceEngine::LoadSavedRecords(const TEmployee &emp, const std::vector<TRecordRow> &saved)
{
    Tables.MemRec.clear();
    AddDayRecordRows(emp);
    Tables.MemRecord.clear();
    for (const TRecordRow &row : saved) {
        TCheckRecord asRead;
        asRead.CheckTimeText = row.Checktime;
        AppendDayTime(asRead);
        TRecordRow copy = row;
        copy.Lsh = int(Tables.MemRecord.size()) + 1;
        copy.gtype = -1;
        Tables.MemRecord.push_back(std::move(copy));
    }
}
