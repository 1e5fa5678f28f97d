/*
 * Edits the Dept table one department at a time, driven by a small page state that is either
 * browsing or editing. Select loads a department and its permitted commands, BeginAdd or
 * BeginRename opens an edit, and Save or Cancel leads back to browsing. The buttons come from
 * facts cached at the last browse, while Save and Delete read fresh facts and test the same rules
 * again before they write. Deleting asks the operator first and then runs its statements in one
 * transaction.
 */
#include "settings/departments.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"

#include <QHash>
#include <QSet>

TDeptCommands DeptCommandsFor(const TDeptFacts &facts)
{
    if (!facts.exists || !facts.assigned)
        return {};
    // Tested before the children rule, so a head company without sub-departments still gets {true,
    // true, false} and no delete.
    if (facts.root)
        return facts.headCompany ? TDeptCommands{true, true, false} : TDeptCommands{};
    return {true, true, !facts.hasChildren};
}

TDepartmentEditor::TDepartmentEditor(TDM &dm, OperatorInterface &op, bool &editedDeptFlag, TLoginUser &user)
    : m_dm(dm), m_op(op), m_editedDeptFlag(editedDeptFlag), m_user(user)
{
}

// Reads the whole table in one pass, because the head company, the children and the chain of
// parents all depend on other rows. When the query fails or the id is unknown, exists stays false,
// which DeptCommandsFor turns into no commands.
TDeptFacts TDepartmentEditor::Facts(int deptId)
{
    TDeptFacts facts;
    struct Row
    {
        QString name;
        int parent;
    };
    QHash<int, Row> rows;
    int headCompany = 0;
    bool hasChildren = false;
    TQuery dept(&m_dm);
    if (!OpenQuery(dept, QStringLiteral("select Deptid, DeptName, SupDeptid from Dept order by Deptid"), {}))
        return facts;
    for (dept.first(); !dept.eof(); dept.next()) {
        const int id = dept.fieldByName(QStringLiteral("Deptid")).asInteger();
        const int parent = dept.fieldByName(QStringLiteral("SupDeptid")).asInteger();
        rows.insert(id, {dept.fieldByName(QStringLiteral("DeptName")).asString(), parent});
        // The rows arrive in Deptid order, so the first one with parent 0 is the root with the
        // lowest id; with roots 1 and 8 it is 1.
        if (parent == 0 && headCompany == 0)
            headCompany = id;
        if (parent == deptId)
            hasChildren = true;
    }
    const auto it = rows.constFind(deptId);
    if (it == rows.constEnd())
        return facts;
    facts.exists = true;
    facts.name = it->name;
    facts.parentId = it->parent;
    facts.root = it->parent == 0;
    facts.headCompany = deptId == headCompany;
    facts.hasChildren = hasChildren;

    // The tree marks the operator's departments in the head company's subtree only.
    int top = deptId;
    // Stops the climb when parents form a ring: from 5 with 5 under 7 and 7 under 5, the walk
    // returns to 5 and ends. Its parent is not 0, so the department does not count as under the
    // head company.
    QSet<int> seen;
    while (rows.contains(top) && rows.value(top).parent != 0 && !seen.contains(top)) {
        seen.insert(top);
        top = rows.value(top).parent;
    }
    // The climb may also end at a parent id that has no row. With 12 under 4 and 4 under root 1,
    // top becomes 1 and the test holds if 1 is the head company.
    const bool underHeadCompany = top == headCompany && rows.contains(top) && rows.value(top).parent == 0;
    TQuery granted(&m_dm);
    // Outside the head company's subtree the grant query is not run at all, and a query that fails
    // leaves the department unassigned.
    facts.assigned = underHeadCompany
                     && OpenQuery(granted, QStringLiteral("select count(*) as n from OpDept where OPid = :op and Deptid = :dept"),
                                  {{"op", m_user.ID}, {"dept", deptId}})
                     && granted.fieldByName(QStringLiteral("n")).asInteger() > 0;
    return facts;
}

// The common way back from an edit: drops the typed name and works out the buttons from the
// database again, so they reflect what was just written. Without a selection no query runs and the
// commands are empty.
void TDepartmentEditor::browse()
{
    m_state.editing = false;
    m_state.adding = false;
    m_state.newName.clear();
    m_state.commands = m_state.selectedId > 0 ? DeptCommandsFor(Facts(m_state.selectedId)) : TDeptCommands{};
}

const TDeptPageState &TDepartmentEditor::Select(int deptId)
{
    m_state.selectedId = deptId;
    // The id has to be stored before browse(), which reads the commands for m_state.selectedId.
    m_state.selectedName = Facts(deptId).name;
    browse();
    return m_state;
}

const TDeptPageState &TDepartmentEditor::BeginAdd()
{
    // Goes by the commands cached by browse(); when they do not allow it, or an edit is already
    // open, the state comes back unchanged.
    if (m_state.selectedId > 0 && !m_state.editing && m_state.commands.add) {
        m_state.editing = true;
        m_state.adding = true;
        m_state.newName.clear();
        m_state.commands = {};
    }
    return m_state;
}

const TDeptPageState &TDepartmentEditor::BeginRename()
{
    if (m_state.selectedId > 0 && !m_state.editing && m_state.commands.edit) {
        m_state.editing = true;
        m_state.adding = false;
        m_state.newName = m_state.selectedName;
        m_state.commands = {};
    }
    return m_state;
}

const TDeptPageState &TDepartmentEditor::Cancel()
{
    browse();
    return m_state;
}

// The member pointer picks the command to test, so adding, renaming and deleting share one check.
// The right to the page comes first, then the selection rules on the facts the caller has just
// read.
bool TDepartmentEditor::mayChange(bool TDeptCommands::*command, const TDeptFacts &facts)
{
    if (!MayRunPageAction(QStringLiteral("S_Dept"), m_user, m_op))
        return false;
    if (DeptCommandsFor(facts).*command)
        return true;
    m_op.Inform(MsgBoxCaption, ResourceText("DeptNotAllowed", "当前选择的部门不能进行此操作！"), InfoPicture::Failure);
    return false;
}

TDeptSaveResult TDepartmentEditor::Save(const QString &typedName)
{
    TDeptSaveResult result;
    // Trimmed and cut before the duplicate check, so the comparison uses the text that would be
    // stored. A name of blanks becomes empty, and one of 53 characters keeps its first 50.
    const QString name = typedName.trimmed().left(DeptNameLength);
    // The text is kept as typed, so the box does not change when the save is turned down and the
    // edit stays open.
    m_state.newName = typedName;
    if (!m_state.editing || name.isEmpty() || m_state.selectedId <= 0)
        return result;
    const TDeptFacts selected = Facts(m_state.selectedId);
    if (!mayChange(m_state.adding ? &TDeptCommands::add : &TDeptCommands::edit, selected)) {
        result.outcome = TActionOutcome::Refused;
        // A refusal here closes the edit, unlike a duplicate name below, which the operator can
        // correct and save again.
        browse();
        return result;
    }

    // Names are unique over the whole table, whatever the parent.
    TQuery same(&m_dm);
    QString error;
    if (!OpenQuery(same, QStringLiteral("select count(*) as n from Dept where DeptName = :name"), {{"name", name}}, &error)) {
        TellDatabaseFailure(m_op, error);
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    if (same.fieldByName(QStringLiteral("n")).asInteger() > 0) {
        m_op.Inform(MsgBoxCaption, ResourceText("SameDept", "输入的部门名称与已有部门重复！"), InfoPicture::Information);
        result.outcome = TActionOutcome::Refused;
        return result;
    }

    result.name = name;
    TQuery insert(&m_dm);
    int rows = 0;
    // The insert returns the new Deptid itself, so no second query has to look it up. The rename
    // counts the changed rows, because an update that matches no department also runs without an
    // error.
    const bool stored =
        m_state.adding
            ? OpenQuery(insert, QStringLiteral("insert into Dept (DeptName, SupDeptid) values (:name, :parent) returning Deptid"),
                        {{"name", name}, {"parent", m_state.selectedId}}, &error)
                  && !insert.isEmpty()
            : RunStatement(m_dm, QStringLiteral("update Dept set DeptName = :name where Deptid = :id"),
                           {{"name", name}, {"id", m_state.selectedId}}, &error, &rows)
                  && rows > 0;
    if (!stored) {
        TellDatabaseFailure(m_op, error);
        result.outcome = TActionOutcome::Failed;
        browse();
        return result;
    }
    m_editedDeptFlag = true;
    if (m_state.adding) {
        result.added = true;
        result.newId = insert.fieldByName(QStringLiteral("Deptid")).asInteger();
        // The operator who adds a department may see it at once.
        m_user.DeptS += QLatin1Char(',') + QString::number(result.newId);
        if (RunStatement(m_dm, QStringLiteral("insert into OpDept (OPid, Deptid) values (:op, :dept)"),
                         {{"op", m_user.ID}, {"dept", result.newId}}))
            WriteOperatorLog(m_user.ID, ResourceText("WriteOPLog14", "增加部门") + name);
    } else {
        m_state.selectedName = name;
        TellChangeSaved(m_op);
    }
    result.outcome = TActionOutcome::Done;
    // The selection stays on the same department, but its commands may change: a leaf that has
    // just received a sub-department goes from {true, true, true} to {true, true, false}.
    browse();
    return result;
}

TActionOutcome TDepartmentEditor::Delete()
{
    if (m_state.selectedId <= 0 || m_state.editing)
        return TActionOutcome::Nothing;
    const int deptId = m_state.selectedId;
    // Read before the deletion, which also keeps the name for the log line once the row is gone.
    const TDeptFacts facts = Facts(deptId);
    if (!mayChange(&TDeptCommands::del, facts))
        return TActionOutcome::Refused;
    if (!m_op.Confirm(SureBoxCaption, ResourceText("DeleteDept", " 确定要删除当前选择的部门吗？")))
        return TActionOutcome::Nothing;

    QString error;
    TQuery head(&m_dm);
    // An aggregate over no rows still gives one row, holding null, so the missing root is found
    // with isNull and not by an empty result.
    if (!OpenQuery(head, QStringLiteral("select min(Deptid) as id from Dept where SupDeptid = 0"), {}, &error)
        || head.fieldByName(QStringLiteral("id")).isNull()) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    const int headCompany = head.fieldByName(QStringLiteral("id")).asInteger();
    // The department, the move of its employees and the removal of its grants: all or nothing.
    TSettingsTransaction transaction(m_dm);
    // The chain stops at the first failure, so the commit is reached only after the three
    // statements have run. The head company is never the department deleted here, as mayChange
    // refuses roots, so the employees move to a department that remains.
    const bool done = transaction.begin()
                      && RunStatement(m_dm, QStringLiteral("delete from Dept where Deptid = :id"), {{"id", deptId}}, &error)
                      && RunStatement(m_dm, QStringLiteral("update Userinfo set Deptid = :head where Deptid = :id"),
                                      {{"head", headCompany}, {"id", deptId}}, &error)
                      && RunStatement(m_dm, QStringLiteral("delete from OpDept where Deptid = :id"), {{"id", deptId}}, &error)
                      && transaction.commit(&error);
    if (!done) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    m_editedDeptFlag = true;
    WriteOperatorLog(m_user.ID, ResourceText("WriteOPLog5", "删除部门") + facts.name);
    // A fresh state has selectedId 0, so a further Delete does nothing until Select is called.
    m_state = TDeptPageState();
    return TActionOutcome::Done;
}
