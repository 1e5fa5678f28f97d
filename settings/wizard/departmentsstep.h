#pragma once
// Step 3 of the set-up wizard: the department hierarchy under the head company, built as a tree in
// memory and written whole on Next. Every entry of the step starts again from the head company alone
// (the company of BasePara).
//
// Next is one transaction: Dept replaced by the tree (each department under its parent's new id), the
// default operator's grants replaced by one grant for each department, and the employees of
// departments that no longer exist moved to the new head company. A failure keeps everything as it
// was and refuses Next with the database's reason.
#include "core/operatorinterface.h"
#include "settings/wizard/guidemode.h"

#include <QString>
#include <memory>
#include <vector>

class TDM;

struct TDeptNode
{
    QString name;
    TDeptNode *parent = nullptr;
    std::vector<std::unique_ptr<TDeptNode>> children;
};

class TFrmBMset : public TFrmGuideMode
{
public:
    TFrmBMset(TDM &dm, OperatorInterface &op, const TWizardContext &context);

    void inReturn() override;
    void outReturn() override;

    // The tree: its one root is the head company.
    const TDeptNode *root() const { return m_root.get(); }
    const TDeptNode *selected() const { return m_selected; }
    // E_SelDept: the name of the selected department.
    QString selectedName() const { return m_selected ? m_selected->name : QString(); }
    void Select(const TDeptNode *node);

    // The edit of a name: open while adding or renaming.
    bool editing() const { return m_editing; }
    bool adding() const { return m_adding; }
    // "新增" opens an empty edit; "修改" one holding the selected name. The text it starts with.
    QString BeginAdd();
    QString BeginRename();
    // "保存" with the typed name. An empty name, no selection, a name longer than a department name
    // may be, or renaming the head company does nothing (the edit stays open). A name some department
    // of the tree carries already, exactly (its own included), is refused with "Msg225". Otherwise the
    // new department (appended under the selected one) or the new name is in the tree and the edit
    // closed. Returns the added node, or the renamed one; nullptr when nothing changed.
    const TDeptNode *Save(const QString &typedName);
    // "取消": the edit closed.
    void Cancel();
    // "删除": the selected department with everything under it; the head company stays. The parent is
    // selected afterwards.
    bool Delete();

    // Every node, a node before its children and the children before the next sibling.
    std::vector<const TDeptNode *> PreOrder() const;
    bool DeptNameExists(const QString &name) const;

private:
    TDM &m_dm;
    OperatorInterface &m_op;
    const TWizardContext &m_context;
    std::unique_ptr<TDeptNode> m_root;
    TDeptNode *m_selected = nullptr;
    bool m_editing = false;
    bool m_adding = false;
};
