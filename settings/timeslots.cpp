/*
 * Checks, proposes and stores the time slots of TimeTable. Editor text is first judged by
 * MinutesOfDay and EditorInteger; CheckTimeSlotInput builds on both, and Add and Change reach it
 * through mayWrite before columnValues converts the text into bound values. SlotColumns is the one
 * list from which the insert and the update are built, so its names must match the keys of
 * columnValues. Show reads the same columns back, and LeaveName uses it to load a slot found by
 * name. Delete looks for uses in SchTime and UserTempshift before it removes anything.
 */
#include "settings/timeslots.h"

#include "attendance/timetext.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "settings/scheduling.h"

#include <cmath>

// Only blanks are ignored, so the bare mask counts as empty, while a half-typed " 8:  " leaves
// "8:" and counts as filled.
bool IsEmptyTimeText(const QString &text)
{
    QString rest = text;
    rest.remove(QLatin1Char(' '));
    return rest.isEmpty() || rest == QLatin1String(":");
}

namespace {

// The minutes since midnight of a time editor's text; false when it is no time of day.
bool MinutesOfDay(const QString &text, int &minutes)
{
    long double days = 0;
    if (!ParseTimeText(text, days))
        return false;
    // The parsed value is a fraction of a day, and a day has 1440 minutes. 08:30 is 0.354166...,
    // which gives 510; rounding keeps a result such as 509.9999 from being cut to 509.
    minutes = int(std::lround(double(days * 1440.0L)));
    return true;
}

// A whole number that an editor of `digits` digits can hold.
bool EditorInteger(const QString &text, int digits, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    // The bound is ten to the power of the digits: three digits accept 0 to 999 and refuse 1000.
    // Empty text fails in toInt and is refused as well.
    return ok && value >= 0 && value < int(std::pow(10, digits));
}

// The window two hours either side of a time, into an empty window start: true when the time reads.
bool ProposeWindow(const QString &time, QString &from, QString &to)
{
    // The result tells whether the time could be read, not whether a window was written;
    // ProposeCheckOutWindowAndMinutes relies on this to go on to the work minutes.
    int minutes = 0;
    if (!MinutesOfDay(time, minutes))
        return false;
    // Only the start decides. A filled start keeps both ends as they are, while an empty start
    // lets both be overwritten, even if the end already holds a time.
    if (!IsEmptyTimeText(from))
        return true;
    const int hour = minutes / 60;
    const QString minuteText = QLatin1Char(':') + time.trimmed().section(QLatin1Char(':'), 1, 1).left(2);
    // Adding 24 before the remainder keeps the hour from going negative: 01:15 gives (-1 + 24) %
    // 24 = 23, so the window runs from 23:15 to 03:15. At 22:00 the end becomes 24 % 24, written
    // as 00:00.
    const auto hourText = [](int h) { return QString::asprintf("%.2d", (h + 24) % 24); };
    from = hourText(hour - 2) + minuteText;
    to = hourText(hour + 2) + minuteText;
    return true;
}

} // namespace

bool CheckTimeSlotInput(const TTimeSlotEditors &e, OperatorInterface &op, TTimeSlotField *failed, const QString &caption,
                        bool checkOutApart)
{
    const QString boxCaption = caption.isEmpty() ? MsgBoxCaption : caption;
    // Returns false so that each check can return it directly. An empty name sets the field but
    // shows no message.
    const auto refuse = [&](TTimeSlotField field) {
        if (field != TTimeSlotField::Name)
            op.Inform(boxCaption, ResourceText("Information12", "输入的信息有误！"), InfoPicture::Failure);
        if (failed)
            *failed = field;
        return false;
    };
    if (failed)
        *failed = TTimeSlotField::None;
    if (e.name.isEmpty())
        return refuse(TTimeSlotField::Name);
    const std::pair<const QString *, TTimeSlotField> times[] = {
        {&e.onDuty, TTimeSlotField::OnDuty},
        {&e.offDuty, TTimeSlotField::OffDuty},
        {&e.checkInFrom, TTimeSlotField::CheckInFrom},
        {&e.checkInTo, TTimeSlotField::CheckInTo},
        {&e.checkOutFrom, TTimeSlotField::CheckOutFrom},
        {&e.checkOutTo, TTimeSlotField::CheckOutTo},
    };
    int minutes = 0;
    // The order of the table is the order of checking, so the first unreadable time gets the
    // focus.
    for (const auto &[text, field] : times)
        if (!MinutesOfDay(*text, minutes))
            return refuse(field);
    if (checkOutApart) {
        // Compared as times of day, so a blank first digit (" 8:30") orders like "08:30".
        int inFrom = 0, inTo = 0, outFrom = 0;
        // The results can be ignored here, because the loop above has already returned for any
        // time that does not read.
        MinutesOfDay(e.checkInFrom, inFrom);
        MinutesOfDay(e.checkInTo, inTo);
        MinutesOfDay(e.checkOutFrom, outFrom);
        // The end is excluded: with check-in from 07:00 to 09:00, a check-out start of 08:59 is
        // refused and one of 09:00 passes.
        if (outFrom >= inFrom && outFrom < inTo) {
            op.Inform(boxCaption, ResourceText("Information13", "设定的上下班时间范围有冲突！"), InfoPicture::Failure);
            if (failed)
                *failed = TTimeSlotField::CheckOutFrom;
            return false;
        }
    }
    // Receives the parsed values only because EditorInteger needs a target; the checks use nothing
    // but its verdict.
    int number = 0;
    if (!EditorInteger(e.late, ThresholdDigits, number))
        return refuse(TTimeSlotField::Late);
    if (!EditorInteger(e.early, ThresholdDigits, number))
        return refuse(TTimeSlotField::Early);
    // Every spelling of zero is refused, not only the text "0": a slot credited with no work day would
    // divide the day's work into nothing.
    bool ok = false;
    // The order matters: NumberFromText has to run before ok is read, otherwise the initial false
    // would refuse every input.
    if (NumberFromText(e.workDays, &ok) <= 0 || !ok)
        return refuse(TTimeSlotField::WorkDays);
    if (!EditorInteger(e.workMinutes, WorkMinuteDigits, number))
        return refuse(TTimeSlotField::WorkMinutes);
    return true;
}

void ProposeCheckInWindow(TTimeSlotEditors &e)
{
    ProposeWindow(e.onDuty, e.checkInFrom, e.checkInTo);
}

void ProposeCheckOutWindowAndMinutes(TTimeSlotEditors &e)
{
    if (!ProposeWindow(e.offDuty, e.checkOutFrom, e.checkOutTo))
        return;
    int on = 0, off = 0;
    if (!MinutesOfDay(e.onDuty, on) || !MinutesOfDay(e.offDuty, off)) {
        // Without an on-duty time there is no difference to compute, so the same figure the
        // editors start with is used.
        e.workMinutes = QStringLiteral("480");
        return;
    }
    // From 22:00 to 06:00 gives 360 - 1320 = -960, and the added day makes it 480. Equal times
    // give 0 and become 1440. The figure replaces what was typed, even when the check-out window
    // was kept.
    int minutes = off - on;
    if (minutes <= 0)
        minutes += 1440;
    e.workMinutes = QString::number(minutes);
}

QVector<TTimeSlotRow> TimeSlotRows(TDM &dm)
{
    QVector<TTimeSlotRow> rows;
    TQuery q(&dm);
    // A failed query returns an empty list, which callers cannot tell from an empty table;
    // LeaveName then acts as if the name were new.
    if (!OpenQuery(q, QStringLiteral("select Timeid, Timename, Intime, Outtime from TimeTable order by Timeid"), {}))
        return rows;
    for (q.first(); !q.eof(); q.next())
        rows.push_back({q.fieldByName(QStringLiteral("Timeid")).asInteger(), q.fieldByName(QStringLiteral("Timename")).asString(),
                        q.fieldByName(QStringLiteral("Intime")).asString(), q.fieldByName(QStringLiteral("Outtime")).asString()});
    return rows;
}

TTimeSlotEditor::TTimeSlotEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user, TTimeSlotVoice voice)
    : m_dm(dm), m_op(op), m_user(user), m_voice(std::move(voice))
{
}

bool TTimeSlotEditor::Show(int timeid, TTimeSlotEditors &e)
{
    TQuery row(&m_dm);
    // Both failures return before the first assignment, which is what leaves the editors
    // untouched.
    if (!OpenQuery(row, QStringLiteral("select * from TimeTable where Timeid = :id"), {{"id", timeid}}) || row.isEmpty())
        return false;
    const auto text = [&row](const char *name) { return row.fieldByName(QString::fromLatin1(name)).asString(); };
    const auto flag = [&row](const char *name) { return row.fieldByName(QString::fromLatin1(name)).asBoolean(); };
    e.name = text("Timename");
    e.onDuty = text("Intime");
    e.offDuty = text("Outtime");
    e.checkInFrom = text("BIntime");
    e.checkInTo = text("EIntime");
    e.checkOutFrom = text("BOuttime");
    e.checkOutTo = text("EOuttime");
    e.late = text("Latetime");
    e.early = text("Leavetime");
    e.workDays = TwoDecimalText(row.fieldByName(QStringLiteral("Workdays")).asFloat());
    e.workMinutes = text("Longtime");
    e.mustIn = flag("MustIn");
    e.mustOut = flag("MustOut");
    e.floating = flag("IsFreeTime");
    e.overtime = flag("IsOverTime");
    return true;
}

int TTimeSlotEditor::LeaveName(TTimeSlotEditors &e)
{
    // The list rows carry only four columns, so Show reads the whole slot by its id. It also
    // replaces the typed name with the stored spelling. If that read fails, the search goes on to
    // the next slot.
    for (const TTimeSlotRow &slot : TimeSlotRows(m_dm)) {
        if (slot.name.compare(e.name, Qt::CaseInsensitive) == 0 && Show(slot.timeid, e))
            return slot.timeid;
    }
    // The name is copied out before e is overwritten; everything else falls back to the struct's
    // defaults.
    TTimeSlotEditors fresh;
    fresh.name = e.name;
    e = fresh;
    return 0;
}

// The operator's right is checked first, so input is not examined for someone who may not write.
bool TTimeSlotEditor::mayWrite(const TTimeSlotEditors &editors, TTimeSlotField *failed)
{
    return MayRunSchedulingAction(TSchedulingTab::TimeSlots, m_user, m_op)
           && CheckTimeSlotInput(editors, m_op, failed, m_voice.caption, m_voice.checkOutApart);
}

QVariantMap TTimeSlotEditor::columnValues(const TTimeSlotEditors &e) const
{
    // Needed for the call but not read: these conversions rely on CheckTimeSlotInput having
    // refused text that is no number. Call columnValues only after mayWrite.
    bool ok = false;
    return {{"Timename", e.name},
            {"Intime", e.onDuty},
            {"Outtime", e.offDuty},
            {"BIntime", e.checkInFrom},
            {"EIntime", e.checkInTo},
            {"BOuttime", e.checkOutFrom},
            {"EOuttime", e.checkOutTo},
            {"Latetime", e.late.trimmed().toInt()},
            {"Leavetime", e.early.trimmed().toInt()},
            {"Workdays", NumberFromText(e.workDays, &ok)},
            {"Longtime", e.workMinutes.trimmed().toInt()},
            {"MustIn", e.mustIn},
            {"MustOut", e.mustOut},
            {"IsFreeTime", e.floating},
            {"IsOverTime", e.overtime}};
}

namespace {
// SlotValues splits this at a comma followed by one blank, so keep exactly that separator, also
// where the two literals meet. A new column needs an entry here and in columnValues.
const char *const SlotColumns = "Timename, Intime, Outtime, BIntime, EIntime, BOuttime, EOuttime, Latetime, Leavetime, "
                                "Workdays, Longtime, MustIn, MustOut, IsFreeTime, IsOverTime";

// ":Timename, :Intime, ..." for the insert, "Timename = :Timename, ..." for the update.
QString SlotValues(bool assignments)
{
    QStringList parts;
    for (QString column : QString::fromLatin1(SlotColumns).split(QStringLiteral(", ")))
        parts << (assignments ? column + QStringLiteral(" = :") + column : QLatin1Char(':') + column);
    return parts.join(QStringLiteral(", "));
}
} // namespace

TActionOutcome TTimeSlotEditor::Add(const TTimeSlotEditors &editors, TTimeSlotField *failed, int *newId)
{
    if (failed)
        *failed = TTimeSlotField::None;
    // Tested ahead of mayWrite so that a missing name gives Nothing instead of Refused.
    if (editors.name.isEmpty())
        return TActionOutcome::Nothing;
    if (!mayWrite(editors, failed))
        return TActionOutcome::Refused;
    TQuery insert(&m_dm);
    // A name over 20 characters ends as Failed before any statement runs. The insert goes through
    // OpenQuery because its returning clause yields a row with the new id.
    if (editors.name.size() > TimeSlotNameLength
        || !OpenQuery(insert,
                      QStringLiteral("insert into TimeTable (%1) values (%2) returning Timeid")
                          .arg(QLatin1String(SlotColumns), SlotValues(false)),
                      columnValues(editors)))
        return TActionOutcome::Failed;
    if (newId)
        *newId = insert.isEmpty() ? 0 : insert.fieldByName(QStringLiteral("Timeid")).asInteger();
    return TActionOutcome::Done;
}

TActionOutcome TTimeSlotEditor::Change(const QList<int> &selectedIds, const TTimeSlotEditors &editors, TTimeSlotField *failed)
{
    if (failed)
        *failed = TTimeSlotField::None;
    if (selectedIds.size() != 1 || editors.name.isEmpty())
        return TActionOutcome::Nothing;
    if (!mayWrite(editors, failed))
        return TActionOutcome::Refused;
    QVariantMap values = columnValues(editors);
    // The update's condition shares the map with the column values; no column is called id, so
    // nothing is overwritten.
    values.insert(QStringLiteral("id"), selectedIds.first());
    // An update that matches no row still succeeds as a statement. The count turns a slot deleted
    // in the meantime into Failed instead of a success message.
    int rows = 0;
    if (editors.name.size() > TimeSlotNameLength
        || !RunStatement(m_dm, QStringLiteral("update TimeTable set %1 where Timeid = :id").arg(SlotValues(true)), values,
                         nullptr, &rows)
        || rows == 0)
        return TActionOutcome::Failed;
    TellChangeSaved(m_op, m_voice.caption);
    return TActionOutcome::Done;
}

TActionOutcome TTimeSlotEditor::Delete(int timeid)
{
    if (timeid == 0)
        return TActionOutcome::Nothing;
    if (!MayRunSchedulingAction(TSchedulingTab::TimeSlots, m_user, m_op))
        return TActionOutcome::Refused;
    TQuery used(&m_dm);
    const QVariantMap id{{"id", timeid}};
    QString error;
    bool inUse = false;
    for (const char *sql :
         {"select Timeid from SchTime where Timeid = :id", "select Timeid from UserTempshift where Timeid = :id"}) {
        if (!OpenQuery(used, QString::fromLatin1(sql), id, &error)) {
            TellDatabaseFailure(m_op, error);
            return TActionOutcome::Failed;
        }
        // Accumulated over both queries, so an empty second result does not hide a use found by
        // the first.
        inUse = inUse || !used.isEmpty();
    }
    if (inUse) {
        m_op.Inform(m_voice.caption.isEmpty() ? MsgBoxCaption : m_voice.caption,
                    ResourceText("TimetableUsed", "该时段已被使用，需要先删除相关的班次！"), InfoPicture::Information);
        return TActionOutcome::Refused;
    }
    if (!RunStatement(m_dm, QStringLiteral("delete from TimeTable where Timeid = :id"), id, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}
