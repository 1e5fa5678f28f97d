/*
 * Moves one holiday between its table row and the editors' values, and inserts, updates or deletes
 * rows for the operator. Show fills the editors; Add and Change both build their parameters
 * through columnValues, so they store a holiday in the same form. These two first drop calls with
 * nothing to do, then ask for the page right, and reach the database only after that. Delete
 * leaves the whole sequence to DeleteSelectedRows.
 */
#include "settings/holidays.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"

#include <algorithm>

THolidayEditor::THolidayEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

bool THolidayEditor::Show(int holidayId, THolidayEditors &editors)
{
    // The first day read as text: a stored midnight that the computer's zone skips is still that day.
    TQuery row(&m_dm);
    if (!OpenQuery(row,
                   QStringLiteral("select Name, Days, cast(BDate as varchar(10)) as FirstDay from Holiday where Holidayid = :id"),
                   {{"id", holidayId}})
        || row.isEmpty())
        return false;
    editors.name = row.fieldByName(QStringLiteral("Name")).asString();
    const QDate first =
        QDate::fromString(row.fieldByName(QStringLiteral("FirstDay")).asString().left(10), QStringLiteral("yyyy-MM-dd"));
    if (first.isValid())
        editors.date = first;
    editors.days = row.fieldByName(QStringLiteral("Days")).asInteger();
    return true;
}

QVariantMap THolidayEditor::columnValues(const THolidayEditors &e) const
{
    // Days is forced into the allowed range, so 0 is stored as 1 and 250 as 100. An invalid date
    // goes in as null instead of an empty text, which the date column could not take.
    return {{"Name", e.name},
            {"BDate", e.date.isValid() ? QVariant(e.date.toString(QStringLiteral("yyyy-MM-dd"))) : QVariant()},
            {"Days", std::clamp(e.days, HolidayDaysMin, HolidayDaysMax)}};
}

TActionOutcome THolidayEditor::Add(const THolidayEditors &editors, int *newId)
{
    if (editors.name.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(QStringLiteral("S_Holiday"), m_user, m_op))
        return TActionOutcome::Refused;
    TQuery insert(&m_dm);
    // The length is tested before the query runs, so a name of 21 characters fails without a
    // database call.
    if (editors.name.size() > HolidayNameLength
        || !OpenQuery(insert,
                      QStringLiteral("insert into Holiday (Name, BDate, Days) values (:Name, :BDate, :Days) returning Holidayid"),
                      columnValues(editors)))
        return TActionOutcome::Failed;
    if (newId)
        *newId = insert.isEmpty() ? 0 : insert.fieldByName(QStringLiteral("Holidayid")).asInteger();
    return TActionOutcome::Done;
}

TActionOutcome THolidayEditor::Change(const QList<int> &selectedIds, const THolidayEditors &editors)
{
    if (selectedIds.size() != 1 || editors.name.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(QStringLiteral("S_Holiday"), m_user, m_op))
        return TActionOutcome::Refused;
    QVariantMap values = columnValues(editors);
    values.insert(QStringLiteral("id"), selectedIds.first());
    int rows = 0;
    // An update that matches no row is no SQL error, so the row count is what reveals a holiday
    // that has gone in the meantime.
    if (editors.name.size() > HolidayNameLength
        || !RunStatement(m_dm,
                         QStringLiteral("update Holiday set Name = :Name, BDate = :BDate, Days = :Days where Holidayid = :id"),
                         values, nullptr, &rows)
        || rows == 0)
        return TActionOutcome::Failed;
    TellChangeSaved(m_op);
    return TActionOutcome::Done;
}

TActionOutcome THolidayEditor::Delete(const QList<int> &selectedIds)
{
    return DeleteSelectedRows(m_dm, m_op, m_user, QStringLiteral("S_Holiday"), "Holiday", "Holidayid", selectedIds);
}
