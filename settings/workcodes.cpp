/*
 * Reads, adds, changes and deletes rows of WorkCode for an editor page. Add and Change share one
 * path: a test for empty fields, then columnValues, which checks the right and turns the editors'
 * text into named SQL parameters, then a single statement. The outcome tells how far an action
 * came: Nothing before the checks, Refused by them, Failed for a name that is too long or a
 * statement that did not work.
 */
#include "settings/workcodes.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"

#include <QRegularExpression>

// The user is held by reference, so the right is judged by what that object holds at the moment of
// the action.
TWorkCodeEditor::TWorkCodeEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

bool TWorkCodeEditor::Show(int workId, TWorkCodeEditors &editors)
{
    TQuery row(&m_dm);
    if (!OpenQuery(row, QStringLiteral("select * from WorkCode where Workid = :id"), {{"id", workId}}) || row.isEmpty())
        return false;
    editors.id = row.fieldByName(QStringLiteral("Workid")).asString();
    editors.name = row.fieldByName(QStringLiteral("Workname")).asString();
    editors.rule = RuleEditorsFrom(row);
    return true;
}

bool TWorkCodeEditor::columnValues(const TWorkCodeEditors &e, QVariantMap &values)
{
    if (!MayRunPageAction(QStringLiteral("S_WorkCode"), m_user, m_op))
        return false;
    // At most seven digits fit an int, so the toInt below cannot overflow. A sign is refused, and
    // leading zeros vanish: " 0012 " is stored as 12.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,%1}$").arg(WorkCodeDigits));
    const QString id = e.id.trimmed();
    if (!digits.match(id).hasMatch()) {
        TellNotANumber(m_op, e.id);
        return false;
    }
    QVariant count; // an empty minimum unit leaves the column empty
    if (!e.rule.count.trimmed().isEmpty()) {
        bool ok = false;
        count = NumberFromText(e.rule.count, &ok);
        if (!ok) {
            TellNotANumber(m_op, e.rule.count);
            return false;
        }
    }
    // Filled last, so a refusal leaves the caller's map untouched.
    values = {{"Workid", id.toInt()},
              {"Workname", e.name},
              {"Units", e.rule.unitIndex},
              {"MinUnit", count},
              {"SRControl", StoredRounding(e.rule.rounding)},
              {"Isaddup", e.rule.addAll},
              {"Istimes", e.rule.times}};
    return true;
}

TActionOutcome TWorkCodeEditor::Add(const TWorkCodeEditors &editors)
{
    if (editors.id.isEmpty() || editors.name.isEmpty())
        return TActionOutcome::Nothing;
    QVariantMap values;
    if (!columnValues(editors, values))
        return TActionOutcome::Refused;
    // The length is tested first, so a name of 21 characters is not sent to the database and ends
    // as Failed, like a row the database rejects.
    if (editors.name.size() > WorkCodeNameLength
        || !RunStatement(m_dm,
                         QStringLiteral("insert into WorkCode (Workid, Workname, Units, MinUnit, SRControl, Isaddup, Istimes) "
                                        "values (:Workid, :Workname, :Units, :MinUnit, :SRControl, :Isaddup, :Istimes)"),
                         values))
        return TActionOutcome::Failed;
    return TActionOutcome::Done;
}

TActionOutcome TWorkCodeEditor::Change(const QList<int> &selectedIds, const TWorkCodeEditors &editors)
{
    if (selectedIds.size() != 1 || editors.id.isEmpty() || editors.name.isEmpty())
        return TActionOutcome::Nothing;
    QVariantMap values;
    if (!columnValues(editors, values))
        return TActionOutcome::Refused;
    // The old code needs a parameter of its own because Workid itself may change: renumbering 12
    // to 15 binds Workid to 15 and selected to 12.
    values.insert(QStringLiteral("selected"), selectedIds.first());
    // An update that matches no row is no SQL error; the count shows that the selected code is
    // gone.
    int rows = 0;
    if (editors.name.size() > WorkCodeNameLength
        || !RunStatement(
            m_dm,
            QStringLiteral("update WorkCode set Workid = :Workid, Workname = :Workname, Units = :Units, MinUnit = :MinUnit, "
                           "SRControl = :SRControl, Isaddup = :Isaddup, Istimes = :Istimes where Workid = :selected"),
            values, nullptr, &rows)
        || rows == 0)
        return TActionOutcome::Failed;
    TellChangeSaved(m_op);
    return TActionOutcome::Done;
}

TActionOutcome TWorkCodeEditor::Delete(const QList<int> &selectedIds)
{
    return DeleteSelectedRows(m_dm, m_op, m_user, QStringLiteral("S_WorkCode"), "WorkCode", "Workid", selectedIds);
}
