/*
 * Loads, checks, stores and deletes shifts, each a Schedule row with one SchTime row per day and
 * slot. Add and Change meet in TShiftEditor::save, which tests name, right and input, asks before
 * replacing another default, and then writes everything in one transaction. There WriteScheduleRow
 * must run before SaveShiftSlots, because it supplies the id of a new shift that the slot rows
 * need. Load goes the other way and sizes the grid from units and cycles before it fills in the
 * names.
 */
#include "settings/shifts.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"

#include <algorithm>

// A month has 31 rows whatever the calendar says, so 2 months give 62. Unknown units count as
// single days, and negative cycles give 0.
int CycleDayCount(int units, int cycles)
{
    const int days = units == CycleWeeks ? 7 : units == CycleMonths ? 31 : 1;
    return std::max(0, cycles) * days;
}

QString CycleDayLabel(int units, int row)
{
    if (units == CycleWeeks) {
        static const char *const keys[] = {"ViewDate3", "ViewDate4", "ViewDate5", "ViewDate6",
                                           "ViewDate7", "ViewDate8", "ViewDate9"};
        static const char *const names[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
        // Row 1 is Sunday and row 8 is Sunday again. The second modulo is needed because % keeps
        // the sign in C++: row 0 gives -1, which becomes 6, Saturday, instead of an index before
        // the array.
        const int weekday = ((row - 1) % 7 + 7) % 7;
        return ResourceText(keys[weekday], names[weekday]);
    }
    if (units == CycleMonths) {
        // Row 31 leaves 0, which is shown as 31; row 32 starts the next month with 1.
        const int day = (row % 31 + 31) % 31;
        return QString::number(day == 0 ? 31 : day) + QLatin1Char(' ') + ResourceText("ViewDate2", "日");
    }
    return FormatText(ResourceText("ViewDate1", "第 %d 日"), {QString::number(row)});
}

QStringList CycleDayLabels(int units, int cycles)
{
    QStringList labels;
    const int days = CycleDayCount(units, cycles);
    for (int row = 1; row <= days; ++row)
        labels << CycleDayLabel(units, row);
    return labels;
}

// The grid does not follow units and cycles by itself, so this has to run after either changes.
// Names in rows that remain are kept.
void RebuildCycleDays(TShiftEditors &editors)
{
    editors.grid.SetLabels(CycleDayLabels(editors.units, editors.cycles));
}

// A failed query gives an empty list, just as a table without shifts does.
QVector<TShiftRow> ShiftRows(TDM &dm)
{
    QVector<TShiftRow> rows;
    TQuery q(&dm);
    if (OpenQuery(q, QStringLiteral("select Schid, Schname from Schedule order by Schid"), {}))
        for (q.first(); !q.eof(); q.next())
            rows.push_back(
                {q.fieldByName(QStringLiteral("Schid")).asInteger(), q.fieldByName(QStringLiteral("Schname")).asString()});
    return rows;
}

// Replaces all slot rows of the shift: the old ones are deleted first, then the grid is inserted
// row by row. Call it inside a transaction, since a failure halfway would otherwise leave the
// shift with only some of its slots.
bool SaveShiftSlots(TDM &dm, int schid, const TSlotGrid &grid, QStringList *unknownCells, QString *error)
{
    if (!RunStatement(dm, QStringLiteral("delete from SchTime where Schid = :schid"), {{"schid", schid}}, error))
        return false;
    // One look-up object serves the whole grid, so a name used on 31 days is queried once.
    TTimeSlotNames names(dm);
    QList<int> timeids;
    for (int row = 1; row <= grid.DayRows(); ++row) {
        if (!names.RowSlots(grid, row, grid.Label(row), timeids, unknownCells, error))
            return false;
        for (int timeid : timeids)
            if (!RunStatement(dm, QStringLiteral("insert into SchTime (Schid, BeginDay, Timeid) values (:schid, :day, :timeid)"),
                              {{"schid", schid}, {"day", BeginDayOfRow(row)}, {"timeid", timeid}}, error))
                return false;
    }
    return true;
}

// An empty name passes here; save() stops it earlier, and another caller has to test for it
// himself.
bool CheckShiftInput(const TShiftEditors &e, OperatorInterface &op, const QString &caption)
{
    if (e.name.size() > ShiftNameLength || e.cycles < ShiftCyclesMin || e.cycles > ShiftCyclesMax || e.units < CycleDays
        || e.units > CycleMonths) {
        op.Inform(caption.isEmpty() ? MsgBoxCaption : caption, ResourceText("Information12", "输入的信息有误！"),
                  InfoPicture::Failure);
        return false;
    }
    return true;
}

TShiftEditor::TShiftEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user, QString caption)
    : m_dm(dm), m_op(op), m_user(user), m_caption(std::move(caption))
{
}

// Both queries must succeed before the first editor is written, so after false the editors still
// hold what they held before.
bool TShiftEditor::Load(int schid, TShiftEditors &editors)
{
    TQuery shift(&m_dm), slotRows(&m_dm);
    if (!OpenQuery(shift, QStringLiteral("select * from Schedule where Schid = :id"), {{"id", schid}}) || shift.isEmpty()
        || !OpenQuery(slotRows,
                      QStringLiteral("select t.BeginDay, m.Timename from SchTime t left join TimeTable m on t.Timeid = m.Timeid "
                                     "where t.Schid = :id order by t.BeginDay, t.Timeid"),
                      {{"id", schid}}))
        return false;
    editors.name = shift.fieldByName(QStringLiteral("Schname")).asString();
    editors.units = shift.fieldByName(QStringLiteral("Units")).asInteger();
    // The clamped value sizes the grid below, so a stored count outside the limits cannot make it
    // too short or too long.
    editors.cycles = std::clamp(shift.fieldByName(QStringLiteral("Cycles")).asInteger(), ShiftCyclesMin, ShiftCyclesMax);
    editors.isDefault = shift.fieldByName(QStringLiteral("IsDefault")).asBoolean();
    // SetLabels keeps names in their rows, so the slots of the shift shown before must be cleared
    // before the new ones are filled in.
    RebuildCycleDays(editors);
    editors.grid.ClearSlots();
    for (slotRows.first(); !slotRows.eof(); slotRows.next()) {
        const QString name = slotRows.fieldByName(QStringLiteral("Timename")).asString();
        // The left join also returns SchTime rows whose slot is missing from TimeTable; they come
        // without a name and take no cell.
        if (!name.isEmpty())
            editors.grid.PutFirstEmpty(RowOfBeginDay(slotRows.fieldByName(QStringLiteral("BeginDay")).asInteger()), name);
    }
    return true;
}

// True means that the name belongs to no shift yet and the grid has been emptied for a new one. An
// empty name, a known name or a failed query leaves the grid alone.
bool TShiftEditor::NameChanged(TShiftEditors &editors)
{
    if (editors.name.isEmpty())
        return false;
    TQuery q(&m_dm);
    if (!OpenQuery(q, QStringLiteral("select Schid from Schedule where Schname = :name"), {{"name", editors.name}})
        || !q.isEmpty())
        return false;
    editors.grid.ClearSlots();
    return true;
}

TActionOutcome TShiftEditor::Add(const TShiftEditors &editors, int *newId)
{
    return save(0, editors, newId);
}

TActionOutcome TShiftEditor::Change(int schid, const TShiftEditors &editors)
{
    // save() takes id 0 as an order to add, so it must not get that far from here.
    if (schid == 0)
        return TActionOutcome::Nothing;
    return save(schid, editors, nullptr);
}

TActionOutcome TShiftEditor::save(int schid, const TShiftEditors &e, int *newId)
{
    if (e.name.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunSchedulingAction(TSchedulingTab::Shifts, m_user, m_op))
        return TActionOutcome::Refused;
    if (!CheckShiftInput(e, m_op, m_caption))
        return TActionOutcome::Refused;
    // Remembered now, because WriteScheduleRow puts the new id into schid and the test for 0 would
    // no longer work afterwards.
    const bool adding = schid == 0;
    QString error;
    // The question comes before the transaction begins, so none stays open while the operator
    // thinks, and a no leaves the database unchanged. For a new shift the id is 0, so every
    // default shift counts as another one.
    if (e.isDefault) {
        TQuery others(&m_dm);
        if (!OpenQuery(others,
                       QStringLiteral("select Schname from Schedule where IsDefault = :yes and Schid <> :id order by Schid"),
                       {{"yes", true}, {"id", schid}}, &error)) {
            TellDatabaseFailure(m_op, error);
            return TActionOutcome::Failed;
        }
        if (!others.isEmpty()
            && !m_op.Confirm(SureBoxCaption, FormatText(ResourceText("Information16", "已存在默认班次 \" %s \",\r\n是否替换？"),
                                                        {others.fieldByName(QStringLiteral("Schname")).asString()})))
            return TActionOutcome::Nothing;
    }

    QStringList unknownCells;
    TSettingsTransaction transaction(m_dm);
    bool gone = false;
    bool ok = transaction.begin() && WriteScheduleRow(m_dm, e, schid, &error, &gone);
    if (gone)
        return TActionOutcome::Failed; // the shift is gone; nothing to change
    // Each step runs only if the one before succeeded, with the commit last. By now schid is the
    // real id even for a new shift, so the update spares the row just written and clears the
    // default of the others.
    ok = ok
         && (!e.isDefault
             || RunStatement(m_dm, QStringLiteral("update Schedule set IsDefault = :no where Schid <> :id"),
                             {{"no", false}, {"id", schid}}, &error))
         && SaveShiftSlots(m_dm, schid, e.grid, &unknownCells, &error) && transaction.commit(&error);
    if (!ok) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    // Set only after the commit, so the caller never receives the id of a shift that was not
    // stored.
    if (newId)
        *newId = schid;
    // Cells without a matching slot do not stop the save: the rest is already committed and the
    // outcome is still Done.
    TellSlotsNotStored(m_op, unknownCells);
    if (!adding)
        TellChangeSaved(m_op, m_caption);
    return TActionOutcome::Done;
}

// False means that the query failed; a name no shift has gives true with schid 0. Of several
// shifts with the name, the lowest id is taken.
bool ShiftIdByName(TDM &dm, const QString &name, int &schid)
{
    TQuery found(&dm);
    if (!OpenQuery(found, QStringLiteral("select Schid from Schedule where Schname = :name order by Schid"), {{"name", name}}))
        return false;
    schid = found.isEmpty() ? 0 : found.fieldByName(QStringLiteral("Schid")).asInteger();
    return true;
}

// With schid 0 it inserts and hands back the new id through schid, or 0 on failure; otherwise it
// updates that row.
bool WriteScheduleRow(TDM &dm, const TShiftEditors &shift, int &schid, QString *error, bool *gone)
{
    QVariantMap columns{{"name", shift.name}, {"cycles", shift.cycles}, {"units", shift.units}, {"isDefault", shift.isDefault}};
    if (schid == 0) {
        TQuery insert(&dm);
        const bool ok =
            OpenQuery(insert,
                      QStringLiteral("insert into Schedule (Schname, Cycles, Units, IsDefault) values (:name, :cycles, "
                                     ":units, :isDefault) returning Schid"),
                      columns, error)
            && !insert.isEmpty();
        schid = ok ? insert.fieldByName(QStringLiteral("Schid")).asInteger() : 0;
        return ok;
    }
    columns.insert(QStringLiteral("id"), schid);
    int rows = 0;
    if (!RunStatement(dm,
                      QStringLiteral("update Schedule set Schname = :name, Cycles = :cycles, Units = :units, "
                                     "IsDefault = :isDefault where Schid = :id"),
                      columns, error, &rows))
        return false;
    // Zero rows returns false without an error text, and gone tells this from a failed statement.
    // It is not written on an insert or a failure, so the caller must set it to false first.
    if (gone)
        *gone = rows == 0;
    return rows > 0;
}

TActionOutcome TShiftEditor::Delete(int schid)
{
    if (schid == 0)
        return TActionOutcome::Nothing;
    if (!MayRunSchedulingAction(TSchedulingTab::Shifts, m_user, m_op))
        return TActionOutcome::Refused;
    QString error;
    TQuery used(&m_dm);
    // A shift that Usershift still names is not deleted, so no schedule record is left pointing to
    // a missing shift.
    if (!OpenQuery(used, QStringLiteral("select Schid from Usershift where Schid = :id"), {{"id", schid}}, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    if (!used.isEmpty()) {
        m_op.Inform(m_caption.isEmpty() ? MsgBoxCaption : m_caption,
                    ResourceText("ShiftUsed", "该班次已被使用，需要先删除相关的排班记录！"), InfoPicture::Information);
        return TActionOutcome::Refused;
    }
    TSettingsTransaction transaction(m_dm);
    const QVariantMap id{{"id", schid}};
    // The slot rows and the shift go in one transaction, so neither is removed without the other.
    // The deleted rows are not counted: a shift that is already gone also ends as Done.
    if (!transaction.begin() || !RunStatement(m_dm, QStringLiteral("delete from SchTime where Schid = :id"), id, &error)
        || !RunStatement(m_dm, QStringLiteral("delete from Schedule where Schid = :id"), id, &error)
        || !transaction.commit(&error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}
