#pragma once
// The operators page's logic: operator groups with their fourteen rights words, the operators of each
// group with their initial password, and each operator's departments and terminals. Every change is
// written at once; each action first checks the operator's right to the page (rights word 1 item 10,
// or the operator "ADMIN") where it runs. Nobody deletes himself or resets his own password here.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QList>
#include <QString>
#include <QStringList>

class TDM;

// The longest group and operator names the editors take.
inline constexpr int OperatorNameLength = 20;

// A group as the page shows it.
struct TOperatorGroup
{
    int id = 0; // 0: no such group
    QString name;
    TRightsWords words{};
    QStringList operators; // non-empty names in OPID order
};

// An action that may have changed the logged-in operator himself: the window then re-applies his
// rights (or his departments) at once.
struct TOperatorsResult
{
    TActionOutcome outcome = TActionOutcome::Nothing;
    bool self = false;
    int newId = 0; // the added group's OPGroupID or operator's OPID
};

class TOperatorsEditor
{
public:
    TOperatorsEditor(TDM &dm, OperatorInterface &op, TLoginUser &user = LoginUser);

    // The group names in OPGroupID order.
    QStringList Groups();
    TOperatorGroup Group(const QString &name);

    // "应用": the words as the check boxes give them (an area ticked without items is 0). The group
    // named "admin" (any case) always keeps area 1 and its item 10, so the page can never be taken
    // away from it. When the logged-in operator is in the group his rights words follow at once.
    TOperatorsResult ApplyRights(int groupId, TRightsWords words);
    // "增加": a new group with the words shown; an existing name is refused with "Information1".
    TOperatorsResult AddGroup(const QString &name, const TRightsWords &words);
    // "删除": a group with operators is refused ("Information2"); otherwise after the question.
    TOperatorsResult DeleteGroup(const QString &name);

    // "增加": a new operator of the group with the initial operator password (stored as a hash) and the
    // ticked departments. A name that an operator has in any group, in any letter case, is refused
    // ("Information3"): logins compare names without regard to case.
    TOperatorsResult AddOperator(const QString &name, int groupId, const QList<int> &deptIds);
    // "删除": the operator with his departments and terminals, after the question. Not oneself.
    TOperatorsResult DeleteOperator(const QString &name);
    // "修改为初始密码": the initial operator password again, after the question. Not oneself.
    TOperatorsResult ResetPassword(const QString &name);

    // The operator's departments and terminals.
    QList<int> OperatorDepts(const QString &name);
    QList<int> OperatorTerminals(const QString &name);
    // "应用" of the scope: at least one department ("Information17"); departments and terminals are
    // replaced as one step. For oneself, the department list of the login follows.
    TOperatorsResult ApplyScope(const QString &name, const QList<int> &deptIds, const QList<int> &clientNumbers);

private:
    bool allowed();
    int operatorId(const QString &name);
    bool isSelf(const QString &name) const;
    // Before a change to another operator: a name, not oneself, the right (else Refused) and the operator's yes.
    bool mayChangeOther(const QString &name, const QString &question, TOperatorsResult &result);

    TDM &m_dm;
    OperatorInterface &m_op;
    TLoginUser &m_user;
};
