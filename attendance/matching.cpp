/*
 * Decides for one check-in at a time whether it opens a slot, closes one or counts for nothing, by
 * one of three routes: planned slots in MemTab, candidate slots in MemTabTemp, or no schedule at
 * all. Each route adds the time to its day in MemRec and usually a row with a verdict to
 * MemRecord, and may revise rows added earlier. The rules treat the last row of MemRecord as the
 * previous punch, so one employee's records must come in time order. Afterwards the rows go on to
 * the run tables MemRecord2 and MemRec2, where they get running numbers.
 */
#include "attendance/engine.h"

#include <algorithm>
#include <cmath>

namespace {

// The minute time of a check-in: "yyyy-MM-dd HH:mm", the seconds dropped.
QStringView MinuteOf(const TCheckRecord &rec)
{
    // This is a view into the record's own text and must not outlive rec. A punch at 09:30:59
    // compares as 09:30, so it still meets a limit of 09:30.
    return QStringView(rec.CheckTimeText).left(16);
}

} // namespace

QString TAttendanceEngine::StateName(int state) const
{
    return state >= 0 && state < 16 ? States[size_t(state)].Text : QString();
}

QString TAttendanceEngine::AttFlagName(int attFlag) const
{
    const auto &f = Texts.AttFlag;
    const QString plus = QStringLiteral("+");
    QString text;
    // Values not listed leave the text empty, unless the finger rule below fills it.
    switch (attFlag) {
    case 1: text = f[1]; break;
    case 2: text = f[2]; break;
    case 4: text = f[3]; break;
    case 5: text = f[3] + plus + f[1]; break;
    case 6: text = f[3] + plus + f[2]; break;
    case 8: text = f[4]; break;
    case 9: text = f[4] + plus + f[1]; break;
    case 10: text = f[4] + plus + f[2]; break;
    case 12: text = f[4] + plus + f[3]; break;
    case 16: text = f[5]; break;
    case 20: text = f[3] + plus + f[5]; break;
    case 24: text = f[4] + plus + f[5]; break;
    case 32:
    case 64: text = f[6]; break;
    case 40:
    case 72: text = f[4] + plus + f[6]; break;
    default: break;
    }
    // Both finger bits set: the finger number sits in the upper bits.
    if (attFlag > 3 && (attFlag & 3) == 3) {
        // For 39 (32+4+2+1) the finger number is 39 >> 4 = 2 and bit 4 is set, so the text is
        // f[3], a plus sign, then f[0] with "2".
        const QString finger = f[0] + QString::number(attFlag >> 4);
        if (attFlag & 4)
            text = f[3] + plus + finger;
        else if (attFlag & 8)
            text = f[4] + plus + finger;
        else
            text = finger;
    }
    return text;
}

void TAttendanceEngine::AppendDayTime(const TCheckRecord &rec)
{
    const QStringView day = QStringView(rec.CheckTimeText).left(10);
    TDayRecordRow *row = nullptr;
    // The day's row by the check time read with the record, confirmed by its date text.
    const long index = long(std::floor(rec.Checktime)) - First;
    // The index fits when MemRec has one row per day from First on: with First 100, a check time
    // of 102.9 gives row 2. If the date there differs, the rows are searched by date.
    if (index >= 0 && size_t(index) < Tables.MemRec.size() && Tables.MemRec[size_t(index)].Udate == day) {
        row = &Tables.MemRec[size_t(index)];
    } else {
        for (TDayRecordRow &r : Tables.MemRec)
            if (r.Udate == day) {
                row = &r;
                break;
            }
    }
    // A day without a row in MemRec is dropped here; the matching still goes on.
    if (!row)
        return;
    // The separator has 3 characters and a time 8, so each pair starts 22 characters after the one
    // before. CopyDayRecords cuts the text by these positions, so both must change together.
    if (!row->Utime.isEmpty())
        row->Utime += QStringLiteral(" - ");
    row->Utime += QStringView(rec.CheckTimeText).mid(11, 8);
    // The field holds 1000 characters, room for 90 times; what lies beyond is cut.
    row->Utime.truncate(1000);
    // Counts on even when the text was cut, so Times can exceed the times that Utime holds.
    ++row->Times;
}

TRecordRow &TAttendanceEngine::AddRecordRow(const TEmployee &emp, const TCheckRecord &rec, int state, const QString &slotName,
                                            const QString &plan, const QString &verdict, bool manual)
{
    TRecordRow r;
    // The row's place in MemRecord, starting at 1; JoinRunRecords later replaces it with a number
    // that runs on through MemRecord2.
    r.Lsh = int(Tables.MemRecord.size()) + 1;
    // A record may carry another Userid than the employee being matched. Its number is then read
    // from the text (0 if that is not numeric), and UidS stays empty until JoinRunRecords fills
    // it.
    const bool own = rec.Userid == emp.Userid;
    r.Uid = own ? emp.Uid() : rec.Userid.trimmed().toDouble();
    if (own)
        r.UidS = emp.UidKey();
    r.Ucode = emp.Code();
    r.Checktime = rec.CheckTimeText;
    r.Uname = rec.Name;
    r.Udept = rec.Deptname;
    r.Utype = state;
    r.Utypename = rec.StatusText;
    r.Sensorid = rec.Sensorid;
    r.Timename = slotName;
    r.Disposeplan = plan;
    r.Errorshow = verdict;
    r.ULogid = rec.Logid;
    r.gtype = rec.Checktype;
    r.UAttFlag = rec.AttFlag;
    r.UAttFlagName = AttFlagName(rec.AttFlag);
    r.UWorktype = rec.Worktype;
    r.Checked = manual;
    Tables.MemRecord.push_back(std::move(r));
    return Tables.MemRecord.back();
}

void TAttendanceEngine::AddNormal(const TEmployee &emp, const TCheckRecord &rec, int state, const QString &slot, bool manual)
{
    AddRecordRow(emp, rec, state, slot, QString(), Texts.RecordErrorType[1], manual);
}

// The text DisposeRecord in Disposeplan is what marks a row as invalid; IsInvalid and
// ApplyPairRule test it, not the verdict.
void TAttendanceEngine::AddInvalid(const TEmployee &emp, const TCheckRecord &rec, int state, const QString &slot, bool manual)
{
    AddRecordRow(emp, rec, state, slot, Texts.DisposeRecord, Texts.RecordErrorType[3], manual);
}

// Taken as the state: normal when the record carries that state, else a state error towards it.
void TAttendanceEngine::AddTakenAs(const TEmployee &emp, const TCheckRecord &rec, int state, const QString &slot)
{
    // A record carrying state 1 but taken as 0 gets Utype 0, the name of state 0 as its plan and
    // the state-error verdict, while gtype keeps the 1.
    if (rec.Checktype == state)
        AddNormal(emp, rec, state, slot, rec.Checked);
    else
        AddRecordRow(emp, rec, state, slot, StateName(state), Texts.RecordErrorType[4], rec.Checked);
}

// Changes the plan and verdict alone; Utype and the times already put in a slot stay, so callers
// must set those themselves.
void TAttendanceEngine::MakeNormal(TRecordRow &row)
{
    row.Disposeplan.clear();
    row.Errorshow = Texts.RecordErrorType[1];
}

void TAttendanceEngine::MakeInvalid(TRecordRow &row)
{
    row.Disposeplan = Texts.DisposeRecord;
    row.Errorshow = Texts.RecordErrorType[3];
}

void TAttendanceEngine::MakeStateError(TRecordRow &row, int state)
{
    row.Disposeplan = StateName(state);
    row.Errorshow = Texts.RecordErrorType[4];
}

void TAttendanceEngine::MakeNormalOrStateError(TRecordRow &row, int state)
{
    // Compares the state the row was added with. Rows from the automatic route carry the record's
    // own state there, which is why they can be judged late.
    if (row.Utype == state)
        MakeNormal(row);
    else
        MakeStateError(row, state);
}

bool TAttendanceEngine::IsInvalid(const TRecordRow &row) const
{
    return row.Disposeplan == Texts.DisposeRecord;
}

TRecordRow *TAttendanceEngine::LastRecord()
{
    // The pointer must not be kept across adding a row, as the table may move its rows when it
    // grows.
    return Tables.MemRecord.empty() ? nullptr : &Tables.MemRecord.back();
}

TRecordRow *TAttendanceEngine::FindRecordByTime(const QString &checktime)
{
    // Compares down to the second; if two rows share a time, the first one added is returned.
    for (TRecordRow &r : Tables.MemRecord)
        if (r.Checktime == checktime)
            return &r;
    return nullptr;
}

// Two punches of one state within the working-length bounds form a valid pair, also when the first
// one was written off as invalid.
bool TAttendanceEngine::ApplyPairRule(const TEmployee &emp, const TCheckRecord &rec, int state)
{
    // Pairs only with a last row of the same state that is now invalid. Once paired, that row is
    // no longer invalid, so of four suitably spaced punches the first two and the last two make
    // pairs, and the third does not join the first pair.
    TRecordRow *last = LastRecord();
    if (!last || last->Utype != state || last->Disposeplan != Texts.DisposeRecord)
        return false;
    // Both bounds are exclusive: a gap of exactly MinWorkLong or MaxWorkLong makes no pair.
    const long double minutes = MinutesBetween(rec.Checktime, DateTimeOfText(last->Checktime));
    if (!(minutes > Par.MinWorkLong && minutes < Par.MaxWorkLong))
        return false;
    // The earlier row is normal if its own status text names this state, else it becomes a state
    // error.
    if (last->Utypename == StateName(state))
        MakeNormal(*last);
    else
        MakeStateError(*last, state);
    AddTakenAs(emp, rec, state, QString());
    return true;
}

void TAttendanceEngine::ApplyState3Rule(const TEmployee &emp, const TCheckRecord &rec, TDateTimeValue t)
{
    if (LastRecord()) {
        // The pair rule runs before the date limits, so a punch after the last day can still close
        // a pair; without a pair it gets no row.
        if (ApplyPairRule(emp, rec, 3))
            return;
        if (t <= Last + 1)
            AddInvalid(emp, rec, 3, QString(), rec.Checked);
    } else if (t >= First && t <= Last + 1) {
        AddInvalid(emp, rec, 3, QString(), rec.Checked);
    }
}

void TAttendanceEngine::SetCheckIn(TSlotRow &slot, const TCheckRecord &rec)
{
    slot.AOntime = rec.CheckTimeText;
    slot.AOntime2 = ClockTextAt(rec.CheckTimeText, 11, 8);
    // Worktype 0 means no work code. An unknown code clears the name, so nothing remains from a
    // check-in that this one replaces.
    const TWorkCode *code = rec.Worktype != 0 ? Reference.FindWorkCode(rec.Worktype) : nullptr;
    slot.UWorkname = code ? code->WorkName : QString();
}

void TAttendanceEngine::SetCheckOut(TSlotRow &slot, const TCheckRecord &rec)
{
    slot.AOfftime = rec.CheckTimeText;
    slot.AOfftime2 = ClockTextAt(rec.CheckTimeText, 11, 8);
}

std::pair<std::vector<TSlotRow>::iterator, std::vector<TSlotRow>::iterator> TAttendanceEngine::SlotsAround(QStringView minute)
{
    // Every window of a slot lies within a day of the slot's date, and the table is in date order:
    // only the slots dated from the day before to the day after can hold the time.
    std::vector<TSlotRow> &tab = Tables.MemTab;
    const int day = DayOfText(minute.left(10));
    // A date that cannot be read gives the whole table, so the search is slower but misses no
    // slot.
    if (day < 0)
        return {tab.begin(), tab.end()};
    const QString before = DayTextOf(day - 1), after = DayTextOf(day + 1);
    // The binary search needs MemTab sorted by UDate, whose year-first text sorts like the date.
    // For a punch on the 10th it returns the slots of the 9th to the 11th.
    const auto from =
        std::lower_bound(tab.begin(), tab.end(), before, [](const TSlotRow &s, const QString &d) { return s.UDate < d; });
    const auto to = std::upper_bound(from, tab.end(), after, [](const QString &d, const TSlotRow &s) { return d < s.UDate; });
    return {from, to};
}

void TAttendanceEngine::MatchRecordToShift(const TEmployee &emp, const TCheckRecord &rec)
{
    AppendDayTime(rec);
    const QStringView tt = MinuteOf(rec);
    const TDateTimeValue t = DateTimeOfText(tt);
    const int own = rec.Checktype;
    const auto [from, to] = SlotsAround(tt);

    // A record with Checked set is never judged invalid here: it takes its slot even from a punch
    // already there, whose row is then written off.
    if (rec.Checked) {
        if (own == 0) {
            // Check-in window begun, slot not ended: the earliest such slot.
            auto it = std::find_if(from, to, [&](const TSlotRow &s) { return s.SOntime <= tt && tt < s.OffTime; });
            QString name;
            if (it != to) {
                if (!it->AOntime.isEmpty())
                    if (TRecordRow *displaced = FindRecordByTime(it->AOntime))
                        MakeInvalid(*displaced);
                SetCheckIn(*it, rec);
                name = it->TimeName;
            }
            // The slot above is filled even when the punch lies outside the period; such a punch
            // merely gets no row.
            if (t >= First && t <= Last + 1)
                AddNormal(emp, rec, 0, name, true);
        } else if (own == 1) {
            // Slot begun, check-out window not closed: the latest such slot.
            const auto rfrom = std::make_reverse_iterator(to), rto = std::make_reverse_iterator(from);
            // OnTime is exclusive: a check-out in the very minute the slot begins does not close
            // that slot.
            auto it = std::find_if(rfrom, rto, [&](const TSlotRow &s) { return s.OnTime < tt && tt <= s.EOfftime; });
            QString name;
            if (it != rto) {
                if (!it->AOfftime.isEmpty())
                    if (TRecordRow *displaced = FindRecordByTime(it->AOfftime))
                        MakeInvalid(*displaced);
                SetCheckOut(*it, rec);
                name = it->TimeName;
            }
            // There is no upper limit, as a check-out may close a slot of the last day that runs
            // past midnight.
            if (t >= First)
                AddNormal(emp, rec, 1, name, true);
        } else if (t >= First && t <= Last + 1) {
            AddNormal(emp, rec, own, QString(), true);
        }
        return;
    }

    // Where two slots' spans overlap, the earlier slot wins.
    auto found = std::find_if(from, to, [&](const TSlotRow &s) { return s.SOntime <= tt && tt <= s.EOfftime; });
    if (found == to) {
        ApplyState3Rule(emp, rec, t);
        return;
    }
    TSlotRow &slot = *found;
    // The first punch up to EOntime opens the slot whatever state it carries; AddTakenAs notes a
    // state other than 0 as an error.
    if (slot.AOntime.isEmpty() && tt <= slot.EOntime) {
        SetCheckIn(slot, rec);
        AddTakenAs(emp, rec, 0, slot.TimeName);
        return;
    }
    // Too early to check out: either the slot is already open, or this punch came after EOntime.
    // It counts for nothing unless it completes a pair of its own state.
    if (tt < slot.SOfftime) {
        if ((own == 2 || own > 3) && ApplyPairRule(emp, rec, own))
            return;
        AddInvalid(emp, rec, own, QString(), false);
        return;
    }
    // Inside the check-out window: the latest check-out wins, unless the one it displaces was manual.
    const QString name = slot.TimeName;
    const bool outState = own == 0 || own == 1 || own == 3;
    // Punches of other states first try to pair among themselves, which leaves the slot untouched.
    // Failing that, they serve as the check-out if they come at least MinWorkLong after the last
    // row.
    if (!outState) {
        // Without an earlier row there is no gap to measure, and the code below reads the last
        // row.
        if (!LastRecord()) {
            AddInvalid(emp, rec, own, name, false);
            return;
        }
        if (ApplyPairRule(emp, rec, own))
            return;
        const long double minutes = MinutesBetween(rec.Checktime, DateTimeOfText(LastRecord()->Checktime));
        if (minutes < Par.MinWorkLong) {
            AddInvalid(emp, rec, own, QString(), false);
            return;
        }
    }
    const auto addAsOut = [&] {
        if (outState)
            AddTakenAs(emp, rec, 1, name);
        else
            AddRecordRow(emp, rec, 1, name, StateName(1), Texts.RecordErrorType[4], false);
    };
    if (slot.AOfftime.isEmpty()) {
        SetCheckOut(slot, rec);
        addAsOut();
        return;
    }
    TRecordRow *last = LastRecord();
    // The row given up is the last one in MemRecord. With check-outs at 17:05 and 17:40 in the
    // window, the 17:05 row becomes invalid and the slot ends with 17:40.
    if (!last || last->Checked) {
        AddInvalid(emp, rec, own, name, false);
        return;
    }
    MakeInvalid(*last);
    SetCheckOut(slot, rec);
    addAsOut();
}

void TAttendanceEngine::InsertSlotSorted(TSlotRow row)
{
    std::vector<TSlotRow> &tab = Tables.MemTab;
    // A new row goes behind its equals, so the table stays sorted for the searches in SlotsAround.
    auto at = std::upper_bound(tab.begin(), tab.end(), row, SlotOrder);
    tab.insert(at, std::move(row));
}

void TAttendanceEngine::CommitAutoSlot(const TSlotRow &c)
{
    // Both punches were added as invalid when they came in; only now do they get the slot's name
    // and a valid verdict.
    if (TRecordRow *in = FindRecordByTime(c.AOntime)) {
        in->Timename = c.TimeName;
        MakeNormalOrStateError(*in, 0);
    }
    if (TRecordRow *out = FindRecordByTime(c.AOfftime)) {
        out->Timename = c.TimeName;
        MakeNormalOrStateError(*out, 1);
    }
    TSlotRow row = c;
    row.Checked = false;
    row.MemoTime.clear();
    row.gbreaktime.clear();
    InsertSlotSorted(std::move(row));
}

void TAttendanceEngine::MatchRecordToAutoShift(const TEmployee &emp, const TCheckRecord &rec)
{
    AppendDayTime(rec);
    const QStringView tt = MinuteOf(rec);
    const TDateTimeValue t = DateTimeOfText(tt);
    const int own = rec.Checktype;
    const bool manual = rec.Checked;
    // Manual records of states above 1 take no part in choosing a slot and are normal as they
    // stand.
    if (manual && own > 1) {
        if (t >= First && t <= Last + 1)
            AddNormal(emp, rec, own, QString(), true);
        return;
    }
    std::vector<TSlotRow> &temp = Tables.MemTabTemp;
    std::vector<size_t> candidates;
    for (size_t i = 0; i < temp.size(); ++i)
        if (temp[i].SOntime <= tt && tt <= temp[i].EOfftime)
            candidates.push_back(i);
    if (candidates.empty()) {
        ApplyState3Rule(emp, rec, t);
        return;
    }
    // Valid only once a slot is committed with it.
    AddInvalid(emp, rec, own, QString(), manual);
    // One punch is offered to all slots whose span holds it, since it is not yet known which of
    // them was worked. Unless some candidate now has both times, nothing is decided and they wait
    // for the next punch.
    bool paired = false;
    for (size_t i : candidates) {
        TSlotRow &c = temp[i];
        // The first punch up to EOntime stays the check-in; after it, just a manual check-in
        // before EOntime replaces it.
        if (c.AOntime.isEmpty() && tt <= c.EOntime) {
            SetCheckIn(c, rec);
        } else if (tt < c.EOntime) {
            if (manual && own == 0)
                SetCheckIn(c, rec);
        } else {
            if (manual && own != 1)
                continue;
            // An automatic punch moves the check-out later each time, while a manual one fills it
            // only when it is empty.
            if (tt >= c.SOfftime) {
                if (c.AOfftime.isEmpty() || !manual)
                    SetCheckOut(c, rec);
            }
            if (!c.AOntime.isEmpty() && !c.AOfftime.isEmpty())
                paired = true;
        }
    }
    if (!paired)
        return;

    // Slots count as the same when both their begin and end times match, so MemTab receives one
    // slot for each such span.
    const auto sameTimes = [&](const TSlotRow &c) {
        return std::find_if(Tables.MemTab.begin(), Tables.MemTab.end(),
                            [&](const TSlotRow &s) { return s.OnTime == c.OnTime && s.OffTime == c.OffTime; });
    };
    bool committedFull = false;
    long keep = -1;
    long double best = 0;
    std::vector<size_t> removed;
    for (size_t i : candidates) {
        const TSlotRow &c = temp[i];
        const bool both = !c.AOntime.isEmpty() && !c.AOfftime.isEmpty();
        // Candidates still lacking a time, or opened by this very punch, are dropped, so a punch
        // that completes one slot does not also leave another half open.
        if (!both || c.AOntime == rec.CheckTimeText) {
            removed.push_back(i);
            continue;
        }
        const TDateTimeValue on = DateTimeOfText(c.OnTime), off = DateTimeOfText(c.OffTime);
        const TDateTimeValue aon = DateTimeOfText(c.AOntime), aoff = DateTimeOfText(c.AOfftime);
        // Punches that cover the whole slot commit it at once, and several slots may be committed
        // this way. A slot already in MemTab with the same times gives way only if its WorkLong is
        // smaller.
        if (aon <= on && aoff >= off) {
            auto existing = sameTimes(c);
            if (existing != Tables.MemTab.end()) {
                if (existing->WorkLong >= c.WorkLong)
                    continue;
                Tables.MemTab.erase(existing);
            }
            CommitAutoSlot(c);
            committedFull = true;
            continue;
        }
        // How far the punches miss the slot's ends. With punches 08:10 and 16:50, a slot 08:00 to
        // 17:00 misses by 20 minutes and one 09:00 to 17:00 by 60, so the first is kept. On a tie
        // the earlier candidate stays.
        const long double distance = std::fabs(aoff - off) + std::fabs(on - aon);
        if (keep < 0 || distance < best) {
            if (keep >= 0)
                removed.push_back(size_t(keep));
            keep = long(i);
            best = distance;
        } else {
            removed.push_back(i);
        }
    }
    // The nearest slot is committed only if no slot was fully covered. It replaces one of equal
    // length too, so the same slot can be committed again with a later check-out.
    if (!committedFull && keep >= 0) {
        const TSlotRow &c = temp[size_t(keep)];
        auto existing = sameTimes(c);
        if (existing == Tables.MemTab.end() || existing->WorkLong <= c.WorkLong) {
            if (existing != Tables.MemTab.end())
                Tables.MemTab.erase(existing);
            CommitAutoSlot(c);
        }
    }
    // Erasing from the highest index down keeps the lower ones right: with 1 and 3, erasing 1
    // first would move the row at 3 to 2. It waits until here because the loop above uses indexes
    // and references into MemTabTemp.
    std::sort(removed.begin(), removed.end(), std::greater<>());
    for (size_t i : removed)
        temp.erase(temp.begin() + long(i));
}

void TAttendanceEngine::MatchRecordUnscheduled(const TEmployee &emp, const TCheckRecord &rec)
{
    const TDateTimeValue ct = rec.Checktime;
    const int own = rec.Checktype;
    // With TwoDay an evening check-in of the day before may open the first day's work.
    if (ct < First && (Par.TwoDay == 0 || own != 0))
        return;
    // Midnight at the end of the last day is still accepted.
    if (ct > Last + 1)
        return;
    AppendDayTime(rec);
    TRecordRow *last = LastRecord();
    if (rec.Checked) {
        // A new manual check-in leaves the open one before it without a check-out, so that one is
        // written off.
        if (own == 0 && last && last->Utype == 0 && !IsInvalid(*last))
            MakeInvalid(*last);
        AddNormal(emp, rec, own, QString(), true);
        return;
    }
    if (!last) {
        AddTakenAs(emp, rec, 0, QString());
        return;
    }
    // With bounds of 10 and 900 minutes, a punch 540 minutes after an open check-in closes it, one
    // after 1000 minutes starts anew, and one after 3 minutes is a repeat.
    const long double m = MinutesBetween(ct, DateTimeOfText(last->Checktime));
    const bool openIn = last->Utype == 0 && !IsInvalid(*last);
    if (m >= Par.MinWorkLong && m > Par.MaxWorkLong) {
        if (openIn)
            MakeInvalid(*last); // its stretch never closed
        AddTakenAs(emp, rec, 0, QString());
    } else if (m >= Par.MinWorkLong) {
        // After a check-out or an invalid row there is nothing to close, so the punch opens a new
        // stretch.
        AddTakenAs(emp, rec, openIn ? 1 : 0, QString());
    } else if (last->Utype == 0) {
        // Of two close check-ins the later one opens the stretch.
        MakeInvalid(*last);
        AddTakenAs(emp, rec, 0, QString());
    } else if (last->Utype == 1) {
        // A repeat shortly after a check-out keeps the first one. The repeat becomes the last row,
        // so the next gap is measured from it.
        AddInvalid(emp, rec, 1, QString(), false);
    }
}

namespace {

void JoinRunRecords(TAttendanceTables &tables, TRecordRow &row)
{
    row.Lsh = tables.NextRecord2Lsh++;
    if (row.UidS.isEmpty())
        row.UidS = UidText(row.Uid);
    // The state the record carried is lost here, so it must be read from MemRecord before the rows
    // are handed over.
    row.gtype = -1;
}

} // namespace

void TAttendanceEngine::CopyRecordRows()
{
    // MemRecord stays filled, so its rows can still be used; calling this twice would add them
    // twice.
    for (const TRecordRow &r : Tables.MemRecord)
        JoinRunRecords(Tables, Tables.MemRecord2.emplace_back(r));
}

void TAttendanceEngine::MoveRecordRows()
{
    for (TRecordRow &r : Tables.MemRecord)
        JoinRunRecords(Tables, Tables.MemRecord2.emplace_back(std::move(r)));
    // The moved rows have no defined texts left. Clearing them also makes Lsh start at 1 again and
    // LastRecord return null.
    Tables.MemRecord.clear();
}

void TAttendanceEngine::CopyDayRecords()
{
    for (const TDayRecordRow &r : Tables.MemRec) {
        long double sum = 0;
        if (r.Times >= 2) {
            // An odd time at the end has no partner and is left out: three times give one pair.
            for (int c = 0; c < r.Times / 2; ++c) {
                const QStringView inText = QStringView(r.Utime).mid(22 * c, 8),
                                  outText = QStringView(r.Utime).mid(22 * c + 11, 8);
                long double in = 0, out = 0;
                // Stops at the first time that cannot be read, as when the text was cut; the pairs
                // summed so far still count.
                if (!ParseTimeText(inText, in) || !ParseTimeText(outText, out))
                    break;
                // A pair across midnight; equal texts count a whole day.
                sum += outText > inText ? out - in : out - in + 1;
            }
        }
        TDayRecordRow copy = r;
        copy.Lsh = Tables.NextRec2Lsh++;
        // The sum is in days. For 22:00:00 to 06:00:00 it is 0.25 - 0.9167 + 1 = 0.3333, stored as
        // 8 hours.
        copy.Worktime = double(sum * 24);
        Tables.MemRec2.push_back(std::move(copy));
    }
}
