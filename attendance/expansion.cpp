/*
 * Expands shift assignments, temporary shifts and automatic slots into rows of one slot on one
 * day, and adds a plain row per day of the period for the day tables. SetPeriod has to run first,
 * because the day rows run over First to Last and the cached day and window texts are indexed from
 * the day before First. ExpandUserShifts and ExpandUserShiftsToClassView send their data through
 * the same two steps, ExpandAssignments and then ApplyDaysOff, and differ in the callback that
 * builds a row. The results land in the shared Tables, where some methods append and others clear
 * first.
 */
#include "attendance/engine.h"

#include "core/language.h"

#include <algorithm>
#include <climits>
#include <cmath>

// Dates and times are compared as texts. OnTime carries its own date, so an overnight slot that
// began the evening before sorts ahead of the other slots of the same UDate.
bool SlotOrder(const TSlotRow &a, const TSlotRow &b)
{
    return a.UDate != b.UDate ? a.UDate < b.UDate : a.OnTime < b.OnTime;
}

// Gives the 0-based entry of a shift's cycle that falls on a day, to be matched with
// TShiftSlot::BeginDay. A cycle count below 1 is taken as 1.
int CycleDayIndex(int units, int cycles, int startDay, int day)
{
    const int c = std::max(1, cycles);
    const int n = day - startDay + 1;
    switch (units) {
    // The second modulo keeps the result in 0 to c - 1 even for a day before startDay. With 4
    // cycles, day 9 after the start gives 1 and the day before it gives 3.
    case 0: return ((n - 1) % c + c) % c;
    case 1: {
        int w = 1;
        if (c > 1) {
            // Weeks are blocks of seven days from the start date, not calendar weeks: n 1 to 7 is
            // week 1, n 8 to 14 week 2. With two cycles week 2 leaves remainder 0, which stands
            // for the last week of the cycle, so its Sunday is entry 7.
            w = ((n + 6) / 7) % c;
            if (w == 0)
                w = c;
        }
        return 7 * (w - 1) + WeekdayFromSunday(day);
    }
    case 2: {
        const QDate d = DateOfDayNumber(day);
        int m = 1;
        if (c > 1) {
            m = MonthIndex(DateOfDayNumber(startDay), d) % c;
            if (m == 0)
                m = c;
        }
        // Each month takes 31 entries whatever its length, so a date keeps its entry: the 15th in
        // the second month of the cycle is 31 + 14 = 45.
        return 31 * (m - 1) + d.day() - 1;
    }
    default: return 0;
    }
}

TAttendanceTexts TAttendanceTexts::FromLanguage()
{
    TAttendanceTexts t;
    t.DisposeRecord = TranslateText("Resource", "DisposeRecord", "删除");
    const char *errors[] = {"", "正常记录", "重复记录", "无效记录", "状态错误", "手工处理"};
    // Entry 0 is skipped and gets no text here.
    for (int i = 1; i <= 5; ++i)
        t.RecordErrorType[i] =
            TranslateText("Resource", QStringLiteral("RecordErrorType%1").arg(i), QString::fromUtf8(errors[i]));
    const char *flags[] = {"指纹", "指纹1", "指纹2", "密码", "卡", "面部", "虹膜"};
    for (int i = 0; i <= 6; ++i)
        t.AttFlag[i] = TranslateText("Resource", QStringLiteral("AttFlag%1").arg(i), QString::fromUtf8(flags[i]));
    t.Beaway = TranslateText("Resource", "Beaway", "公出");
    t.ScheduleType1 = TranslateText("Resource", "ScheduleType1", "不排班");
    const char *week[] = {"日", "一", "二", "三", "四", "五", "六"};
    // The language keys count from 1 and the array from 0, so Week1 is Sunday at index 0, the
    // order in which WeekdayFromSunday indexes it.
    for (int i = 0; i < 7; ++i)
        t.Week[i] = TranslateText("ReportSource", QStringLiteral("Week%1").arg(i + 1), QString::fromUtf8(week[i]));
    return t;
}

TAttendanceEngine::TAttendanceEngine(const TBasePar &par, const std::array<TRULE, StatItemCount> &rules,
                                     const std::array<TStatusText, 16> &states, const TReferenceData &reference,
                                     const TAttendanceTexts &texts, TAttendanceTables &tables)
    : Math(par, rules), Par(par), Rules(rules), States(states), Reference(reference), Texts(texts), Tables(tables)
{
}

// Starts a new period and drops what was cached for the old one. The texts reach one day past both
// ends because overnight windows do: days 100 to 102 cache 99 to 103, with day 99 at index 0. An
// empty period caches nothing.
void TAttendanceEngine::SetPeriod(int firstDay, int lastDay)
{
    First = firstDay;
    Last = lastDay;
    FirstText = DayText(firstDay);
    AfterLastText = DayText(lastDay + 1);
    DayTexts.clear();
    WindowTexts.clear();
    if (lastDay >= firstDay) {
        for (int d = firstDay - 1; d <= lastDay + 1; ++d)
            DayTexts.push_back(DayText(d));
        WindowTexts.resize(DayTexts.size());
    }
}

QString TAttendanceEngine::DayTextOf(int day) const
{
    // A day outside the cache is formatted on the spot, so callers may pass any day.
    const long index = long(day) - (First - 1);
    return index >= 0 && size_t(index) < DayTexts.size() ? DayTexts[size_t(index)] : DayText(day);
}

// Works out the six window texts of a slot on day d, reusing those of an equal clock on the same
// day. The cache key holds neither the day nor Par.TwoDay: the day is the index into WindowTexts,
// and a change of TwoDay needs SetPeriod again to drop the old texts.
void TAttendanceEngine::SetSlotWindows(TSlotRow &row, const TTimeSlot &slot, int d) const
{
    TSlotClock worked;
    // The reference may bind to the local clock, which is therefore declared first and lives as
    // long as it.
    const TSlotClock &clock = slot.ClockReady ? slot.Clock : (worked = SlotClockOf(slot));
    const long index = long(d) - (First - 1);
    std::vector<SlotWindowTexts> *known =
        index >= 0 && size_t(index) < WindowTexts.size() ? &WindowTexts[size_t(index)] : nullptr;
    if (known)
        for (const SlotWindowTexts &w : *known)
            if (w.Key == clock.Key) {
                row.OnTime = w.On;
                row.OffTime = w.Off;
                row.SOntime = w.SOn;
                row.EOntime = w.EOn;
                row.SOfftime = w.SOff;
                row.EOfftime = w.EOff;
                return;
            }
    const auto field = [this](int day, const QString &hhmm) {
        QString text = DayTextOf(day);
        text.reserve(11 + hhmm.size());
        text += QLatin1Char(' ');
        text += hhmm;
        return text;
    };
    const int in = clock.InMinutes, out = clock.OutMinutes;
    const bool inWraps = clock.InWraps, outWraps = clock.OutWraps;
    int on = d, off = d, sOn = d, eOn = d, sOff = d, eOff = d;
    // A slot within one day, such as 00:30 to 08:00: a check-in window of 23:00 to 02:00 opens on
    // d - 1. Equal times, such as 08:00 to 08:00, fall to the overnight branches and span a full
    // day.
    if (out > in) {
        if (inWraps)
            sOn = d - 1;
        if (outWraps)
            eOff = d + 1;
    } else if (Par.TwoDay == 0) {
        // An overnight slot that belongs to the day it starts.
        off = d + 1;
        // For 22:00 to 06:00, a check-in window of 21:00 to 01:00 ends on the next day, while
        // 21:00 to 23:00 stays on d.
        if (inWraps)
            eOn = d + 1;
        // A check-out window of 23:00 to 08:00 opens on d and ends on d + 1. One of 05:00 to 08:00
        // lies wholly on d + 1.
        if (outWraps)
            eOff = d + 1;
        else
            sOff = eOff = d + 1;
    } else {
        // An overnight slot that belongs to the day it ends.
        on = d - 1;
        // The same 21:00 to 01:00 window now opens on d - 1 and ends on d, so eOn keeps its
        // starting value.
        if (inWraps)
            sOn = d - 1;
        else
            sOn = eOn = d - 1;
        if (outWraps)
            sOff = d - 1;
    }
    row.OnTime = field(on, clock.In);
    row.OffTime = field(off, clock.Out);
    row.SOntime = field(sOn, clock.BIn);
    row.EOntime = field(eOn, clock.EIn);
    row.SOfftime = field(sOff, clock.BOut);
    row.EOfftime = field(eOff, clock.EOut);
    // A day of many slot definitions (automatic slots) is worked out at each use rather than searched.
    if (known && known->size() < 16)
        known->push_back({clock.Key, row.OnTime, row.OffTime, row.SOntime, row.EOntime, row.SOfftime, row.EOfftime});
}

void TAttendanceEngine::FillSlotRow(TSlotRow &row, const TEmployee &emp, const TTimeSlot &slot, int day, bool roundWorkday) const
{
    row.Uid = emp.Uid();
    row.Ucode = emp.Code();
    row.UDate = DayTextOf(day);
    row.Udept = emp.Deptname;
    row.Uname = emp.Name;
    row.TimeName = slot.Timename;
    row.IsFreeTime = slot.IsFreeTime;
    row.IsOverTime = slot.IsOverTime;
    SetSlotWindows(row, slot, day);
    row.OnFlag = slot.MustIn;
    row.OffFlag = slot.MustOut;
    row.LateTime = slot.Latetime;
    row.EarlyTime = slot.Leavetime;
    // Both ways round through the same two-decimal text, so a slot without a prepared clock gives
    // the same figure: 0.333 becomes 0.33. Temporary shifts pass roundWorkday as false and keep
    // the full value.
    const double rounded = slot.ClockReady ? slot.Clock.RoundedWorkDays : QString::number(slot.WorkDays, 'f', 2).toDouble();
    row.Workday = roundWorkday ? rounded : slot.WorkDays;
    row.WorkLong = slot.Longtime;
    row.TLate.clear();
    row.TEarly.clear();
    row.AbnorFlag = 0;
    row.Checked = false;
}

// Every day of the period takes the newest assignment (latest start) that covers it and whose shift
// has slots; an older assignment still fills the days that a newer one leaves.
template <class Emit>
void TAttendanceEngine::ExpandAssignments(const std::vector<TShiftAssignment> &assignments, int first, int last,
                                          Emit addSlot) const
{
    // Without this, a negative day count would turn into a huge size for the covered array.
    if (last < first)
        return;
    std::vector<const TShiftAssignment *> order;
    for (const TShiftAssignment &a : assignments)
        if (a.BeginDate <= last && a.EndDate >= first)
            order.push_back(&a);
    // Assignments that start on the same day keep their input order, so the earlier one in the
    // list wins the days they share.
    std::stable_sort(order.begin(), order.end(),
                     [](const TShiftAssignment *a, const TShiftAssignment *b) { return a->BeginDate > b->BeginDate; });
    std::vector<char> covered(size_t(last - first + 1), 0);
    size_t remaining = covered.size();
    for (const TShiftAssignment *a : order) {
        const auto found = Reference.ShiftSlots.constFind(a->Schid);
        // The skip comes before any day is marked, which leaves the days of a shift without slots
        // open to older assignments.
        if (found == Reference.ShiftSlots.constEnd() || found->empty())
            continue;
        const std::vector<TShiftSlot> &rows = *found;
        // Cycles and units are read from the first row and applied to all rows of the shift, which
        // must therefore agree on them.
        const int cycles = rows.front().Cycles, units = rows.front().Units;
        for (int d = std::max(a->BeginDate, first); d <= std::min(a->EndDate, last); ++d) {
            char &c = covered[size_t(d - first)];
            if (c)
                continue;
            // The day counts as taken even when no row matches its cycle entry. A rest day of the
            // newer shift thus stays empty instead of being filled from an older one.
            c = 1;
            --remaining;
            // The cycle runs from the assignment's own start, not from the period's, so a period
            // that begins in mid-cycle still gets the right entry.
            const int k = CycleDayIndex(units, cycles, a->BeginDate, d);
            for (const TShiftSlot &row : rows)
                if (row.BeginDay == k)
                    addSlot(d, row.Slot, true);
        }
        if (remaining == 0)
            break;
    }
}

// Holidays take the day's slots away (when they are days off for the employee); temporary shifts
// then replace the slots of their dates, holidays included. A date whose temporary rows name no
// existing slot (or -1) is left without slots.
template <class Row, class AddSlot>
void TAttendanceEngine::ApplyDaysOff(std::vector<Row> &rows, const std::vector<TTempShift> &tempShifts, bool holidaysOff,
                                     int first, int last, AddSlot addSlot) const
{
    if (!rows.empty() && holidaysOff)
        std::erase_if(rows, [&](const Row &r) { return Reference.Holidays.IsHoliday(DayOfText(r.UDate)); });
    std::vector<TTempShift> temps;
    for (const TTempShift &t : tempShifts)
        if (t.WorkDate >= first && t.WorkDate <= last)
            temps.push_back(t);
    // Sorting brings the rows of one date together, which the once-per-date removal below relies
    // on.
    std::stable_sort(temps.begin(), temps.end(),
                     [](const TTempShift &a, const TTempShift &b) { return a.WorkDate < b.WorkDate; });
    int handled = INT_MIN;
    for (const TTempShift &t : temps) {
        // The regular slots go only at the first temporary row of a date. With slots 3 and 5 on
        // one date, the first row clears the day and adds 3, and the second adds 5 beside it.
        if (t.WorkDate != handled) {
            const QString day = DayText(t.WorkDate);
            std::erase_if(rows, [&](const Row &r) { return r.UDate == day; });
            handled = t.WorkDate;
        }
        const TTimeSlot *slot = Reference.FindTimeSlot(t.Timeid);
        if (slot && t.Timeid != -1)
            addSlot(t.WorkDate, *slot, false);
    }
}

// Appends to MemTab without clearing it. The removal of days off and the sort run over the whole
// table, so rows already there are affected too.
void TAttendanceEngine::ExpandUserShifts(const TEmployee &emp, const std::vector<TShiftAssignment> &assignments,
                                         const std::vector<TTempShift> &tempShifts, bool holidaysOff, int first, int last)
{
    if (last < first)
        return;
    std::vector<TSlotRow> &tab = Tables.MemTab;
    const auto add = [&](int d, const TTimeSlot &slot, bool rounded) {
        tab.emplace_back();
        FillSlotRow(tab.back(), emp, slot, d, rounded);
    };
    ExpandAssignments(assignments, first, last, add);
    ApplyDaysOff(tab, tempShifts, holidaysOff, first, last, add);
    std::stable_sort(tab.begin(), tab.end(), SlotOrder);
}

// Lays out every automatic slot on every day, with no regard to holidays or temporary shifts: 3
// slots over 31 days append 93 rows to MemTabTemp.
void TAttendanceEngine::ExpandAutoShifts(const TEmployee &emp, const std::vector<TTimeSlot> &autoSlots, int first, int last)
{
    for (int d = first; d <= last; ++d) {
        for (const TTimeSlot &slot : autoSlots) {
            Tables.MemTabTemp.emplace_back();
            FillSlotRow(Tables.MemTabTemp.back(), emp, slot, d, true);
        }
    }
    std::stable_sort(Tables.MemTabTemp.begin(), Tables.MemTabTemp.end(), SlotOrder);
}

// Builds the schedule view from the same rules as ExpandUserShifts, but with the slot's clock
// texts as typed and no windows. MemClass is emptied even when the range is empty.
void TAttendanceEngine::ExpandUserShiftsToClassView(const TEmployee &emp, const std::vector<TShiftAssignment> &assignments,
                                                    const std::vector<TTempShift> &tempShifts, bool holidaysOff, int first,
                                                    int last)
{
    std::vector<TClassViewRow> &view = Tables.MemClass;
    view.clear();
    if (last < first)
        return;
    const auto add = [&](int d, const TTimeSlot &slot, bool) {
        view.push_back({emp.Uid(), emp.Code(), DayText(d), slot.Timename, slot.Intime, slot.Outtime});
    };
    ExpandAssignments(assignments, first, last, add);
    ApplyDaysOff(view, tempShifts, holidaysOff, first, last, add);
    std::stable_sort(view.begin(), view.end(), [](const TClassViewRow &a, const TClassViewRow &b) {
        return a.OnTime.compare(b.OnTime, Qt::CaseInsensitive) < 0;
    });
}

void TAttendanceEngine::AddDayRecordRows(const TEmployee &emp)
{
    for (int d = First; d <= Last; ++d) {
        TDayRecordRow row;
        // MemRec is not cleared here, so its size carries the numbering on: after 31 rows the next
        // employee starts at 32.
        row.Lsh = int(Tables.MemRec.size()) + 1;
        row.Uid = emp.Uid();
        row.Ucode = emp.Code();
        row.Udept = emp.Deptname;
        row.Uname = emp.Name;
        row.Udate = DayTextOf(d);
        row.Uweek = Texts.Week[size_t(WeekdayFromSunday(d))];
        Tables.MemRec.push_back(std::move(row));
    }
}

void TAttendanceEngine::AddDayListRows(const TEmployee &emp)
{
    Tables.MemDayList.clear();
    for (int d = First; d <= Last; ++d) {
        TDayListRow row;
        // The list is emptied at each call, so the number comes from a counter in Tables that runs
        // on from one employee to the next.
        row.Lsh = Tables.NextDayListLsh++;
        row.Uid = emp.Uid();
        row.Ucode = emp.Code();
        row.UName = emp.Name;
        row.UDept = emp.Deptname;
        row.UDate = DayTextOf(d);
        row.UWeek = Texts.Week[size_t(WeekdayFromSunday(d))];
        Tables.MemDayList.push_back(std::move(row));
    }
}
