/*
 * Edits leave classes: Show loads a row into the editors, Add and Change check the name and write
 * the same set of columns through columnValues, and Delete removes a class that no leave entry
 * needs. Each writing method asks for the page right before it tests a name or reads usage, so an
 * operator without the right learns nothing more. Name errors and failed writes of Add and Change
 * share one message from tellSaveError. The colour and symbol functions convert between what the
 * page shows and what the table holds.
 */
#include "settings/leaveclasses.h"

#include "attendance/rules.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"

// Swaps the first and third bytes, keeps the middle one and drops the top one. The built-in
// 0x0000FFFF becomes 0xFFFF00: the low FF moves up to red, the middle FF stays green and the 00
// comes down as blue.
quint32 RgbFromViewColor(int viewColor)
{
    const quint32 c = quint32(viewColor);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The same swap in the other direction, so a colour converted there and back keeps its low 24
// bits; 0xFF0000 becomes 0x0000FF.
int ViewColorFromRgb(quint32 rgb)
{
    return int(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
}

QString StoredSymbol(const QString &typed)
{
    return SymbolText(SymbolBytes(typed));
}

TLeaveClassEditor::TLeaveClassEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

bool TLeaveClassEditor::Show(int classId, TLeaveClassEditors &editors)
{
    TQuery row(&m_dm);
    // The whole row is selected because RuleEditorsFrom takes the rule's columns from this same
    // query.
    if (!OpenQuery(row, QStringLiteral("select * from LeaveClass where Classid = :id"), {{"id", classId}}) || row.isEmpty())
        return false;
    editors.name = row.fieldByName(QStringLiteral("Classname")).asString();
    editors.color = row.fieldByName(QStringLiteral("ViewColor")).asInteger();
    editors.rule = RuleEditorsFrom(row);
    editors.symbol = row.fieldByName(QStringLiteral("Showas")).asString();
    editors.isLeave = row.fieldByName(QStringLiteral("IsLeave")).asBoolean();
    return true;
}

// Emptiness is tested on the trimmed name but length on the typed one, since the typed one is
// stored. Three blanks are refused, and so are 19 letters with a blank on either side, which count
// as 21. The message is shown here, so the callers only have to return.
bool TLeaveClassEditor::nameRefused(const QString &name)
{
    if (!name.trimmed().isEmpty() && name.size() <= LeaveClassNameLength)
        return false;
    tellSaveError();
    return true;
}

void TLeaveClassEditor::tellSaveError()
{
    m_op.Inform(MsgBoxCaption, ResourceText("SaveLeaveClassErr", "保存失败，请检查假类名称！"), InfoPicture::Failure);
}

QVariantMap TLeaveClassEditor::columnValues(const TLeaveClassEditors &e) const
{
    bool ok = false;
    const double count = NumberFromText(e.rule.count, &ok);
    return {{"Classname", e.name},
            {"ViewColor", e.color},
            {"Units", e.rule.unitIndex},
            {"MinUnit", ok ? count : 1.0},
            {"SRControl", StoredRounding(e.rule.rounding)},
            {"Isaddup", e.rule.addAll},
            {"Istimes", e.rule.times},
            {"Showas", StoredSymbol(e.symbol)},
            {"IsLeave", e.isLeave}};
}

TActionOutcome TLeaveClassEditor::Add(const TLeaveClassEditors &editors, int *newId)
{
    if (!MayRunPageAction(QStringLiteral("S_LeaveClass"), m_user, m_op))
        return TActionOutcome::Refused;
    // The name is compared with the language text of the business trip, so the refused word
    // follows the program's language.
    if (editors.name.trimmed() == ResourceText("Beaway", "公出")) {
        tellSaveError();
        return TActionOutcome::Refused;
    }
    if (nameRefused(editors.name))
        return TActionOutcome::Refused;
    TQuery insert(&m_dm);
    if (!OpenQuery(insert,
                   QStringLiteral("insert into LeaveClass (Classname, ViewColor, Units, MinUnit, SRControl, Isaddup, Istimes, "
                                  "Showas, IsLeave) values (:Classname, :ViewColor, :Units, :MinUnit, :SRControl, :Isaddup, "
                                  ":Istimes, :Showas, :IsLeave) returning Classid"),
                   columnValues(editors))) {
        tellSaveError();
        return TActionOutcome::Failed;
    }
    if (newId)
        *newId = insert.isEmpty() ? 0 : insert.fieldByName(QStringLiteral("Classid")).asInteger();
    return TActionOutcome::Done;
}

TActionOutcome TLeaveClassEditor::Change(int classId, const TLeaveClassEditors &editors)
{
    // Leave entries use class 0 for the business trip, which has no row here to change.
    if (classId <= 0)
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(QStringLiteral("S_LeaveClass"), m_user, m_op))
        return TActionOutcome::Refused;
    if (nameRefused(editors.name))
        return TActionOutcome::Refused;
    QVariantMap values = columnValues(editors);
    values.insert(QStringLiteral("Classid"), classId);
    int rows = 0;
    // The id must match one row; a class deleted meanwhile gives zero rows and is reported like a
    // refused update.
    if (!RunStatement(m_dm,
                      QStringLiteral("update LeaveClass set Classname = :Classname, ViewColor = :ViewColor, Units = :Units, "
                                     "MinUnit = :MinUnit, SRControl = :SRControl, Isaddup = :Isaddup, Istimes = :Istimes, "
                                     "Showas = :Showas, IsLeave = :IsLeave where Classid = :Classid"),
                      values, nullptr, &rows)
        || rows != 1) {
        tellSaveError();
        return TActionOutcome::Failed;
    }
    TellChangeSaved(m_op);
    return TActionOutcome::Done;
}

TActionOutcome TLeaveClassEditor::Delete(int classId)
{
    if (classId <= 0)
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(QStringLiteral("S_LeaveClass"), m_user, m_op))
        return TActionOutcome::Refused;
    // A leave entry of any class of that name keeps the class.
    TQuery used(&m_dm);
    QString error;
    // Usage is counted by name, not by id: if classes 5 and 8 have the same name, an entry of
    // class 8 also keeps class 5. An id that no longer exists yields a null name, which equals
    // nothing, so the count is 0.
    if (!OpenQuery(used,
                   QStringLiteral("select count(*) as n from UserLeave where LeaveClassid in (select Classid from LeaveClass "
                                  "where Classname = (select Classname from LeaveClass where Classid = :id))"),
                   {{"id", classId}}, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    if (used.fieldByName(QStringLiteral("n")).asInteger() > 0) {
        m_op.Inform(MsgBoxCaption, MessageSectionText("Msg250", "假类已使用，无法删除"), InfoPicture::Failure);
        return TActionOutcome::Refused;
    }
    // A delete that matches no row is no error, so a class already gone still ends as Done.
    if (!RunStatement(m_dm, QStringLiteral("delete from LeaveClass where Classid = :id"), {{"id", classId}}, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}
