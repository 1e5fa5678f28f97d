#pragma once
// The departments page's logic: the department tree of Dept edited row by row. The operator adds a
// sub-department under the selected department, renames one, or deletes a leaf department; every
// change is written at once, marks the department pickers for rebuilding (EditedDeptFlag) and, for
// adding and deleting, leaves a line in the operator log. The rules that decide the buttons (own
// department, leaf, not a root) are checked again by each action against the database.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QString>

class TDM;

// The longest name the name editor takes.
inline constexpr int DeptNameLength = 50;

// What the rules need to know of one department, as the database holds it.
struct TDeptFacts
{
    bool exists = false;
    QString name;
    int parentId = 0;
    bool assigned = false;    // the operator's own department: his in OpDept, under the head company
    bool root = false;        // SupDeptid 0
    bool headCompany = false; // the first root, by Deptid: the root the tree shows first
    bool hasChildren = false;
};

// The command buttons U_Add, U_Edit and U_Del.
struct TDeptCommands
{
    bool add = false, edit = false, del = false;
    bool operator==(const TDeptCommands &) const = default;
};

// The selection rules: a department that is not the operator's gets nothing; the head company may get
// sub-departments and be renamed, never deleted; a further root gets nothing; a department with
// sub-departments cannot be deleted; the operator's own leaf department gets all three.
TDeptCommands DeptCommandsFor(const TDeptFacts &facts);

// The page's controls apart from the tree.
struct TDeptPageState
{
    int selectedId = 0;     // the selected node's Deptid; 0 while none is selected
    QString selectedName;   // E_SelDept
    QString newName;        // E_NewDept
    bool editing = false;   // E_NewDept, "保存" and "取消" enabled; the command buttons disabled
    bool adding = false;    // the open edit adds a sub-department (else it renames)
    TDeptCommands commands; // while browsing: the selection rules of the selected department
};

// What a save changed, for the page's tree.
struct TDeptSaveResult
{
    TActionOutcome outcome = TActionOutcome::Nothing;
    bool added = false; // a sub-department `newId` named `name` under the selected department
    int newId = 0;
    QString name; // the name stored (added or renamed)
};

class TDepartmentEditor
{
public:
    // editedDeptFlag is the main window's EditedDeptFlag; user the logged-in operator, whose
    // department list (DeptS) takes every department he adds.
    TDepartmentEditor(TDM &dm, OperatorInterface &op, bool &editedDeptFlag, TLoginUser &user = LoginUser);

    TDeptFacts Facts(int deptId);

    const TDeptPageState &State() const { return m_state; }

    // A node selected (or clicked): its name, an empty new name, the buttons by the selection rules.
    const TDeptPageState &Select(int deptId);
    // "增加" and "修改" open an edit: adding starts with an empty name, renaming with the current one.
    const TDeptPageState &BeginAdd();
    const TDeptPageState &BeginRename();
    // "取消": back to browsing; the buttons follow the selection rules again.
    const TDeptPageState &Cancel();

    // "保存": an empty name does nothing (the edit stays open); a name that any department already
    // has, its own included, is refused with "SameDept" (the edit stays open). Adding grants the new
    // department to the operator (OpDept and DeptS) and logs "增加部门<name>"; renaming tells "修改成功！".
    // Afterwards the edit is closed.
    TDeptSaveResult Save(const QString &typedName);

    // "删除" after the question " 确定要删除当前选择的部门吗？": the department, its grants and the move of
    // its employees to the head company (the root with the lowest id) are one transaction; logs
    // "删除部门<name>". Done leaves no department selected; the page selects the tree's next node.
    TActionOutcome Delete();

private:
    bool mayChange(bool TDeptCommands::*command, const TDeptFacts &facts);
    void browse();

    TDM &m_dm;
    OperatorInterface &m_op;
    bool &m_editedDeptFlag;
    TLoginUser &m_user;
    TDeptPageState m_state;
};
