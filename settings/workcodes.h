#pragma once
// The work-code page's logic: the codes of WorkCode (a number of up to seven digits, a name and the
// statistics rule). Several codes can be selected; "修改" works on exactly one.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"
#include "settings/ruleeditors.h"

#include <QList>
#include <QString>

class TDM;

inline constexpr int WorkCodeDigits = 7;      // W_ID takes the digits 0 to 9 only
inline constexpr int WorkCodeNameLength = 20; // W_Name

struct TWorkCodeEditors
{
    QString id;        // W_ID
    QString name;      // W_Name
    TRuleEditors rule; // T_Name3, T_count3, T_sr13 / T_sr23 / T_sr33, T_lj3, T_ac3
};

class TWorkCodeEditor
{
public:
    TWorkCodeEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    // A click on a row: the code into the editors; false (editors unchanged) when there is none.
    bool Show(int workId, TWorkCodeEditors &editors);

    // "增加": nothing happens without a code and a name. A code that is not 1 to 7 digits, or a minimum
    // unit that is no number, is refused with the conversion message; an empty minimum unit leaves the
    // column empty. A row the database refuses is dropped without a message; success shows none.
    TActionOutcome Add(const TWorkCodeEditors &editors);
    // "修改": only with exactly one code selected and a code and a name typed; the row takes the editors'
    // values, its code included. "修改成功！" on success, nothing on a refusal.
    TActionOutcome Change(const QList<int> &selectedIds, const TWorkCodeEditors &editors);
    // "删除": every selected code at once, without a question.
    TActionOutcome Delete(const QList<int> &selectedIds);

private:
    // The values of a row after the check of the right; false (after telling the operator) without the
    // right or when the code or unit is no number.
    bool columnValues(const TWorkCodeEditors &editors, QVariantMap &values);

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
};
