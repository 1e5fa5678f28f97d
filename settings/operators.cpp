/*
 * Maintains operator groups with their rights words, the operators in them, and each operator's
 * departments and terminals. Every changing method passes the page right before it writes,
 * directly or through mayChangeOther, while the reading methods ask for no right. Rights words go
 * through Normalised before they are stored. The logged-in operator's record is shared with the
 * rest of the program, so ApplyRights and ApplyScope also update it when the change concerns that
 * operator, and set self to tell the caller. Additions, deletions and password resets leave an
 * entry in the operator log.
 */
#include "settings/operators.h"

#include "core/db/datamodule.h"
#include "core/db/operatorpassword.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/login/operatorlogin.h"

#include <QSqlError>

namespace {
const QString PageItem = QStringLiteral("S_ManagerUser");

// Only the loop numbers 1 to 14 reach this function, so the column names joined into SQL text are
// fixed; the values themselves travel as parameters.
QString WordColumn(int n)
{
    return QStringLiteral("OPGroupPower%1").arg(n);
}

void TellSaved(OperatorInterface &op)
{
    op.Inform(MsgBoxCaption, ResourceText("SaveUserPower", "保存用户权限完成！"), InfoPicture::Information);
}

// Words 3, 11 and 12 carry no rights; a word of exactly 1 (the area without items) grants nothing.
TRightsWords Normalised(TRightsWords words)
{
    // Word 0 has no column, as the stored words are numbered from 1, and is cleared so that it
    // carries nothing into the session's copy.
    words[0] = 0;
    for (int n : {3, 11, 12})
        words[n] = 0;
    // Only the exact value 1 is cleared: 1 becomes 0, while 1025, which has bit 10 set as well,
    // stays as it is.
    for (int n = 1; n <= 14; ++n)
        if (words[n] == 1)
            words[n] = 0;
    return words;
}

// The keys w1 to w14 must match the placeholders that ApplyRights and AddGroup write into their
// statements.
QVariantMap WordValues(const TRightsWords &words)
{
    QVariantMap values;
    for (int n = 1; n <= 14; ++n)
        values.insert(QStringLiteral("w%1").arg(n), words[n]);
    return values;
}
} // namespace

TOperatorsEditor::TOperatorsEditor(TDM &dm, OperatorInterface &op, TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

bool TOperatorsEditor::allowed()
{
    return MayRunPageAction(PageItem, m_user, m_op);
}

// Only the given name is upper-cased, so the comparison relies on m_user.Name being in upper case
// already.
bool TOperatorsEditor::isSelf(const QString &name) const
{
    return name.toUpper() == m_user.Name;
}

// Gives 0 both when no operator has the name and when the query fails, so callers can treat an id
// of 0 or less as not found. If several rows have the name, the lowest OPID wins.
int TOperatorsEditor::operatorId(const QString &name)
{
    TQuery q(&m_dm);
    if (!OpenQuery(q, QStringLiteral("select OPID from OPInfo where OPName = :name order by OPID"),
                   {{QStringLiteral("name"), name}})
        || q.isEmpty())
        return 0;
    q.first();
    return q.fieldByName(QStringLiteral("OPID")).asInteger();
}

QStringList TOperatorsEditor::Groups()
{
    QStringList names;
    TQuery q(&m_dm);
    if (OpenQuery(q, QStringLiteral("select OPGroupName from OPGroup order by OPGroupID"), {}))
        for (q.first(); !q.eof(); q.next())
            names << q.fieldByName(QStringLiteral("OPGroupName")).asString();
    return names;
}

// Reads the group and its operators with one query. The left join returns one row per operator,
// each repeating the group's own columns, and still returns a single row for a group without
// operators. An unknown name or a failed query gives a default group.
TOperatorGroup TOperatorsEditor::Group(const QString &name)
{
    TOperatorGroup group;
    TQuery q(&m_dm);
    if (!OpenQuery(q,
                   QStringLiteral("select OPGroup.*, OPInfo.OPID, OPInfo.OPName from OPGroup"
                                  " left join OPInfo on OPGroup.OPGroupID = OPInfo.OPGroupID"
                                  " where OPGroup.OPGroupName = :name order by OPInfo.OPID"),
                   {{QStringLiteral("name"), name}})
        || q.isEmpty())
        return group;
    q.first();
    group.id = q.fieldByName(QStringLiteral("OPGroupID")).asInteger();
    group.name = name;
    // The words are taken while the query stands on its first row; the loop below moves it to the
    // end.
    group.words = GroupRightsWords(q);
    for (; !q.eof(); q.next()) {
        const QString op = q.fieldByName(QStringLiteral("OPName")).asString();
        // A group without operators arrives as one row with a null OPName, which reads as empty
        // and must not be listed as an operator.
        if (!op.isEmpty())
            group.operators << op;
    }
    return group;
}

// Stores a group's rights and, if the logged-in operator belongs to it, applies them to the
// running session. The words are taken by value because they are altered before storing, and the
// session gets the altered copy, equal to what the table holds.
TOperatorsResult TOperatorsEditor::ApplyRights(int groupId, TRightsWords words)
{
    TOperatorsResult result;
    if (groupId <= 0)
        return result;
    if (!allowed()) {
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    TQuery q(&m_dm);
    if (!OpenQuery(q, QStringLiteral("select OPGroupName from OPGroup where OPGroupID = :id"), {{QStringLiteral("id"), groupId}})
        || q.isEmpty())
        return result;
    q.first();
    // The group named admin, in any letter case, keeps bits 0 and 10 of word 1 whatever was
    // chosen, so its members cannot lose them here. A word of 0 becomes 1 + 1024 = 1025, which
    // Normalised leaves alone because it is not exactly 1.
    if (q.fieldByName(QStringLiteral("OPGroupName")).asString().toLower() == QLatin1String("admin"))
        words[1] |= 1 | (1 << 10);
    words = Normalised(words);

    // Builds "OPGroupPower1 = :w1" to "OPGroupPower14 = :w14"; WordValues supplies the matching
    // parameters.
    QStringList sets;
    for (int n = 1; n <= 14; ++n)
        sets << QStringLiteral("%1 = :w%2").arg(WordColumn(n)).arg(n);
    QVariantMap values = WordValues(words);
    values.insert(QStringLiteral("id"), groupId);
    QString error;
    if (!RunStatement(m_dm,
                      QStringLiteral("update OPGroup set ") + sets.join(QStringLiteral(", "))
                          + QStringLiteral(" where OPGroupID = :id"),
                      values, &error)) {
        TellDatabaseFailure(m_op, error);
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    // Membership is read from the database after the update has succeeded, so a failed update
    // leaves the session's rights as they were. Without a logged-in operator (ID 0) the question
    // is skipped.
    TQuery member(&m_dm);
    if (m_user.ID > 0
        && OpenQuery(member, QStringLiteral("select OPGroupID from OPInfo where OPID = :id"), {{QStringLiteral("id"), m_user.ID}})
        && !member.isEmpty()) {
        member.first();
        if (member.fieldByName(QStringLiteral("OPGroupID")).asInteger() == groupId) {
            m_user.Power = words;
            result.self = true;
        }
    }
    TellSaved(m_op);
    result.outcome = TActionOutcome::Done;
    return result;
}

TOperatorsResult TOperatorsEditor::AddGroup(const QString &name, const TRightsWords &words)
{
    TOperatorsResult result;
    if (name.isEmpty())
        return result;
    if (!allowed()) {
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    TQuery q(&m_dm);
    if (OpenQuery(q, QStringLiteral("select OPGroupID from OPGroup where OPGroupName = :name"), {{QStringLiteral("name"), name}})
        && !q.isEmpty()) {
        m_op.Inform(MsgBoxCaption, ResourceText("Information1", "输入的用户组名已存在！"), InfoPicture::Information);
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    QStringList columns, params;
    // Columns and placeholders grow in the same loop, so the two lists keep the same order in the
    // insert.
    for (int n = 1; n <= 14; ++n) {
        columns << WordColumn(n);
        params << QStringLiteral(":w%1").arg(n);
    }
    QVariantMap values = WordValues(Normalised(words));
    values.insert(QStringLiteral("name"), name);
    QString error;
    if (!RunStatement(m_dm,
                      QStringLiteral("insert into OPGroup (OPGroupName, %1) values (:name, %2)")
                          .arg(columns.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                      values, &error)) {
        TellDatabaseFailure(m_op, error);
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    // The insert returns no id, so the new group is looked up again by its name, which was tested
    // as unused above.
    result.newId = Group(name).id;
    WriteOperatorLog(m_user.ID, ResourceText("WriteOPLog18", "增加用户组") + QLatin1Char(' ') + name);
    result.outcome = TActionOutcome::Done;
    return result;
}

TOperatorsResult TOperatorsEditor::DeleteGroup(const QString &name)
{
    TOperatorsResult result;
    if (name.isEmpty())
        return result;
    if (!allowed()) {
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    // The members are checked before the question, so nobody is asked to confirm a deletion that
    // would then be refused.
    const TOperatorGroup group = Group(name);
    if (!group.operators.isEmpty()) {
        m_op.Inform(MsgBoxCaption, ResourceText("Information2", "该用户组下面有用户，不能删除！"), InfoPicture::Failure);
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    if (!m_op.Confirm(SureBoxCaption, ResourceText("DeleteSelectedRecord", "确定要删除选中的记录吗？")))
        return result;
    QString error;
    // Only a group without operators goes, even when one was added since the check above.
    if (!RunStatement(m_dm,
                      QStringLiteral("delete from OPGroup where OPGroupName = :name and not exists"
                                     " (select 1 from OPInfo where OPInfo.OPGroupID = OPGroup.OPGroupID)"),
                      {{QStringLiteral("name"), name}}, &error)) {
        TellDatabaseFailure(m_op, error);
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    WriteOperatorLog(m_user.ID, ResourceText("WriteOPLog19", "删除用户组") + QLatin1Char(' ') + name);
    result.outcome = TActionOutcome::Done;
    return result;
}

// Creates an operator with the initial password and gives it the listed departments. The order
// matters: the department rows need the new OPID, which exists only after the insert into OPInfo.
TOperatorsResult TOperatorsEditor::AddOperator(const QString &name, int groupId, const QList<int> &deptIds)
{
    TOperatorsResult result;
    if (name.isEmpty() || groupId <= 0)
        return result;
    if (!allowed()) {
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    TQuery q(&m_dm);
    // Letter case is ignored on both sides, so "anna" is refused when "Anna" exists. isSelf
    // ignores the case of the given name too and could not tell two such operators apart.
    if (OpenQuery(q, QStringLiteral("select OPID from OPInfo where upper(OPName) = upper(:name)"),
                  {{QStringLiteral("name"), name}})
        && !q.isEmpty()) {
        m_op.Inform(MsgBoxCaption, ResourceText("Information3", "输入的用户名已存在！"), InfoPicture::Information);
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    const QString hash = HashOperatorPassword(InitialOperatorPassword());
    QString error;
    // An empty hash counts as a failure and stops before the insert, so no operator is stored
    // without a password hash.
    if (hash.isEmpty()
        || !RunStatement(m_dm, QStringLiteral("insert into OPInfo (OPName, OPGroupID, OPPwd) values (:name, :grp, :pwd)"),
                         {{QStringLiteral("name"), name}, {QStringLiteral("grp"), groupId}, {QStringLiteral("pwd"), hash}},
                         &error)) {
        TellDatabaseFailure(m_op, error);
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    result.newId = operatorId(name);
    WriteOperatorLog(m_user.ID, ResourceText("WriteOPLog4", "增加管理员") + name);
    for (int dept : deptIds)
        RunStatement(m_dm, QStringLiteral("insert into OpDept (OPid, Deptid) values (:op, :dept)"),
                     {{QStringLiteral("op"), result.newId}, {QStringLiteral("dept"), dept}});
    result.outcome = TActionOutcome::Done;
    return result;
}

// The common gate of DeleteOperator and ResetPassword. An empty name or the operator's own name
// ends quietly, so neither action can be used on oneself; a missing right sets Refused; the
// question comes last. When it returns false, the caller returns the result as it stands.
bool TOperatorsEditor::mayChangeOther(const QString &name, const QString &question, TOperatorsResult &result)
{
    if (name.isEmpty() || isSelf(name))
        return false;
    if (!allowed()) {
        result.outcome = TActionOutcome::Refused;
        return false;
    }
    return m_op.Confirm(SureBoxCaption, question);
}

TOperatorsResult TOperatorsEditor::DeleteOperator(const QString &name)
{
    TOperatorsResult result;
    if (!mayChangeOther(name, ResourceText("DeleteSelectedRecord", "确定要删除选中的记录吗？"), result))
        return result;
    const int id = operatorId(name);
    TSettingsTransaction transaction(m_dm);
    QString error;
    const QVariantMap values{{QStringLiteral("id"), id}};
    // The rows that refer to the operator go before the operator's own row. The chain stops at the
    // first failure, so commit is reached only after all three deletes have succeeded, and error
    // holds the text of the statement that failed.
    const bool ok = transaction.begin()
                    && RunStatement(m_dm, QStringLiteral("delete from OpDept where OPid = :id"), values, &error)
                    && RunStatement(m_dm, QStringLiteral("delete from OpClient where OPid = :id"), values, &error)
                    && RunStatement(m_dm, QStringLiteral("delete from OPInfo where OPID = :id"), values, &error)
                    && transaction.commit(&error);
    if (!ok) {
        TellDatabaseFailure(m_op, error);
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    WriteOperatorLog(m_user.ID, ResourceText("WriteOPLog3", "删除管理员") + name);
    result.outcome = TActionOutcome::Done;
    return result;
}

TOperatorsResult TOperatorsEditor::ResetPassword(const QString &name)
{
    TOperatorsResult result;
    if (!mayChangeOther(name, ResourceText("Information4", "确定要修改选中的用户的密码么？"), result))
        return result;
    const int id = operatorId(name);
    // The id is tested first, so a name that no longer exists is reported as a failure without an
    // attempt to set a password.
    if (id <= 0 || !SetOperatorPassword(id, InitialOperatorPassword())) {
        TellDatabaseFailure(m_op, m_dm.database().lastError().text());
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    m_op.Inform(MsgBoxCaption, ResourceText("Information5", "操作完成！"), InfoPicture::Information);
    WriteOperatorLog(m_user.ID, ResourceText("WriteOPLog13", "恢复管理员密码") + name);
    result.outcome = TActionOutcome::Done;
    return result;
}

QList<int> TOperatorsEditor::OperatorDepts(const QString &name)
{
    return OperatorDeptIds(name).toList();
}

QList<int> TOperatorsEditor::OperatorTerminals(const QString &name)
{
    return OperatorClientNumbers(name).toList();
}

// Replaces an operator's departments and terminals as a whole: the old rows are deleted and the
// given lists inserted in one transaction, so an entry missing from the lists is withdrawn.
TOperatorsResult TOperatorsEditor::ApplyScope(const QString &name, const QList<int> &deptIds, const QList<int> &clientNumbers)
{
    TOperatorsResult result;
    if (!allowed()) {
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    // At least one department is required, but an empty terminal list is accepted and leaves the
    // operator without terminal rows.
    if (deptIds.isEmpty()) {
        m_op.Inform(MsgBoxCaption, ResourceText("Information17", "请至少选择一个部门！"), InfoPicture::Information);
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    const int id = name.isEmpty() ? 0 : operatorId(name);
    if (id <= 0)
        return result;
    TSettingsTransaction transaction(m_dm);
    QString error;
    const QVariantMap values{{QStringLiteral("id"), id}};
    bool ok = transaction.begin() && RunStatement(m_dm, QStringLiteral("delete from OpDept where OPid = :id"), values, &error)
              && RunStatement(m_dm, QStringLiteral("delete from OpClient where OPid = :id"), values, &error);
    // Doubles in the lists add nothing; the rows are the sets.
    QList<int> depts, clients;
    // The first occurrence keeps its place: 3, 7, 3 becomes 3, 7.
    for (int dept : deptIds)
        if (!depts.contains(dept))
            depts << dept;
    for (int client : clientNumbers)
        if (!clients.contains(client))
            clients << client;
    // Once a statement has failed, ok stays false and the remaining inserts of both loops are
    // skipped, so error still describes the first failure.
    for (int dept : depts)
        ok = ok
             && RunStatement(m_dm, QStringLiteral("insert into OpDept (OPid, Deptid) values (:id, :dept)"),
                             {{QStringLiteral("id"), id}, {QStringLiteral("dept"), dept}}, &error);
    for (int client : clients)
        ok = ok
             && RunStatement(m_dm, QStringLiteral("insert into OpClient (OPid, ClientNumber) values (:id, :client)"),
                             {{QStringLiteral("id"), id}, {QStringLiteral("client"), client}}, &error);
    ok = ok && transaction.commit(&error);
    if (!ok) {
        TellDatabaseFailure(m_op, error);
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    // The session's department list is read again only after the commit, so it reflects the stored
    // rows. Another operator's change leaves the session alone.
    if (isSelf(name)) {
        m_user.DeptS = OperatorDeptList(m_user.ID);
        result.self = true;
    }
    TellSaved(m_op);
    result.outcome = TActionOutcome::Done;
    return result;
}
