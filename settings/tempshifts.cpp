/*
 * Stores and removes dated shift rows in UserTempshift and guards those writes with an editing
 * state. Begin checks the selection, the operator's right and the range, then asks; only its
 * confirmation lets Save run, while Revoke runs only outside editing. Both writers go through
 * DeleteTempShifts, Save by way of SaveTempShifts, which clears the range before inserting the
 * grid's rows. The range and selection are passed anew to each call, so the caller has to keep
 * them unchanged from Begin to Save; Controls reports them as locked for that time.
 */
#include "settings/tempshifts.h"

#include "core/db/datamodule.h"
#include "core/language.h"

namespace {
// Year, month, day with leading zeros sorts as text in date order, so the range comparison on
// Workdate holds even where dates are compared as text.
const QString DayFormat = QStringLiteral("yyyy-MM-dd");

// Both ends belong to the range: from 2024-03-01 to 2024-03-03 clears three dates.
bool DeleteTempShifts(TDM &dm, const QString &userid, const QDate &from, const QDate &to, QString *error)
{
    return RunStatement(dm, QStringLiteral("delete from UserTempshift where Userid = :id and Workdate >= :b and Workdate <= :e"),
                        {{"id", userid}, {"b", from.toString(DayFormat)}, {"e", to.toString(DayFormat)}}, error);
}
} // namespace

bool SaveTempShifts(TDM &dm, const QString &userid, const QDate &from, const QDate &to, const TSlotGrid &grid,
                    TTimeSlotNames &names, QStringList *unknownCells, QString *error)
{
    // Clearing first makes the save a replacement. A failure further down returns with the old
    // rows already deleted, so the caller must not commit after false.
    if (!DeleteTempShifts(dm, userid, from, to, error))
        return false;
    const auto insert = [&](int timeid, const QString &day) {
        return RunStatement(dm,
                            QStringLiteral("insert into UserTempshift (Userid, Timeid, Workdate, Isovertime) "
                                           "values (:id, :timeid, :day, :overtime)"),
                            {{"id", userid}, {"timeid", timeid}, {"day", day}, {"overtime", false}}, error);
    };
    QDate date = from;
    QList<int> timeids;
    // Row and date advance together and the shorter one ends the loop: with 31 day rows and a
    // range of three dates, only rows 1 to 3 are read.
    for (int row = 1; row <= grid.DayRows() && date <= to; ++row, date = date.addDays(1)) {
        const QString day = date.toString(DayFormat);
        // An empty row is still written, because a date without any row would count as having no
        // temporary shift and fall back to the regular schedule.
        if (grid.RowEmpty(row)) {
            if (!insert(NoTimeSlot, day))
                return false;
            continue;
        }
        if (!names.RowSlots(grid, row, day, timeids, unknownCells, error))
            return false;
        // One date can name several slots, which gives several rows with the same Workdate.
        for (int timeid : timeids)
            if (!insert(timeid, day))
                return false;
    }
    return true;
}

TTempShiftEditor::TTempShiftEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

TTempShiftControls TTempShiftEditor::Controls() const
{
    TTempShiftControls c;
    c.revoke = c.set = c.rangeAndSelection = !m_editing;
    c.save = c.cancel = c.add = c.del = c.clear = m_editing;
    return c;
}

bool TTempShiftEditor::rangeRefused(const QDate &from, const QDate &to)
{
    // An invalid date is refused with the same message as a reversed range; a single day, with
    // both dates equal, passes.
    if (from.isValid() && to.isValid() && from <= to)
        return false;
    m_op.Inform(MsgBoxCaption, ResourceText("DateRangeReversed", "开始日期不能晚于结束日期！"), InfoPicture::Failure);
    return true;
}

QString TTempShiftEditor::rangeQuestion(const char *key, const char *defaultText, const QDate &from, const QDate &to) const
{
    return FormatText(ResourceText(key, defaultText), {from.toString(DayFormat), to.toString(DayFormat)});
}

TActionOutcome TTempShiftEditor::Begin(const QStringList &selectedUserids, const QDate &from, const QDate &to)
{
    if (m_editing)
        return TActionOutcome::Nothing;
    if (selectedUserids.isEmpty()) {
        m_op.Inform(MsgBoxCaption, ResourceText("NoSelected", "尚未选择员工，请首先选择要进行临时排班的员工！"),
                    InfoPicture::Information);
        return TActionOutcome::Refused;
    }
    if (!MayRunSchedulingAction(TSchedulingTab::Employees, m_user, m_op) || rangeRefused(from, to))
        return TActionOutcome::Refused;
    if (!m_op.Confirm(SureBoxCaption,
                      rangeQuestion("TempSchedule", "确定对选择的员工从 %s 到 %s  \r\n期间进行临时排班吗？", from, to)))
        return TActionOutcome::Nothing;
    m_editing = true;
    return TActionOutcome::Done;
}

TActionOutcome TTempShiftEditor::Save(const QStringList &selectedUserids, const QDate &from, const QDate &to,
                                      const TSlotGrid &grid)
{
    if (!m_editing || selectedUserids.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunSchedulingAction(TSchedulingTab::Employees, m_user, m_op) || rangeRefused(from, to))
        return TActionOutcome::Refused;
    TTimeSlotNames names(m_dm);
    // Only the first employee's pass receives this list. Otherwise one unknown name saved for
    // three employees would be reported three times.
    QStringList unknownCells; // the same cells for everyone: named once
    for (const QString &userid : selectedUserids) {
        QString error;
        // Declared inside the loop, so each employee's transaction ends before the next one
        // begins.
        TSettingsTransaction transaction(m_dm);
        if (!transaction.begin()
            || !SaveTempShifts(m_dm, userid, from, to, grid, names, userid == selectedUserids.first() ? &unknownCells : nullptr,
                               &error)
            || !transaction.commit(&error)) {
            TellDatabaseFailure(m_op, error);
            return TActionOutcome::Failed;
        }
    }
    // Reached only when every employee is committed. After a failure, saving again is harmless for
    // those already stored, since their range is simply replaced.
    m_editing = false;
    TellSlotsNotStored(m_op, unknownCells);
    return TActionOutcome::Done;
}

TActionOutcome TTempShiftEditor::Revoke(const QStringList &selectedUserids, const QDate &from, const QDate &to)
{
    if (m_editing || selectedUserids.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunSchedulingAction(TSchedulingTab::Employees, m_user, m_op) || rangeRefused(from, to))
        return TActionOutcome::Refused;
    if (!m_op.Confirm(SureBoxCaption,
                      rangeQuestion("DeleteTempSchedule", "确定要取消选择的员工从 %s 到 %s  \r\n期间的临时排班吗？", from, to)))
        return TActionOutcome::Nothing;
    QString error;
    TSettingsTransaction transaction(m_dm);
    // Unlike Save, one transaction covers everyone: the first failure skips the remaining deletes
    // and the commit.
    bool ok = transaction.begin();
    for (const QString &userid : selectedUserids)
        ok = ok && DeleteTempShifts(m_dm, userid, from, to, &error);
    if (!ok || !transaction.commit(&error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}
