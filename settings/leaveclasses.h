#pragma once
// The leave-class page's logic: the classes of LeaveClass with their statistics rule, report symbol,
// colour and leave flag. The business trip is no row of its own (leave entries refer to it as class 0),
// so a class may not be added under its name.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"
#include "settings/ruleeditors.h"

#include <QString>

class TDM;

// Colours are stored as the Windows value 0x00BBGGRR; the page's colour box and grid take 0xRRGGBB.
inline constexpr int BuiltInLeaveColor = 0x0000FFFF; // yellow
quint32 RgbFromViewColor(int viewColor);
int ViewColorFromRgb(quint32 rgb);

// The longest name the name edit takes.
inline constexpr int LeaveClassNameLength = 20;

struct TLeaveClassEditors
{
    QString name;                  // L_Name
    int color = BuiltInLeaveColor; // L_Color, as stored
    TRuleEditors rule;             // T_Name2, T_count2, T_sr12 / T_sr22 / T_sr32, T_lj2, T_ac2
    QString symbol;                // T_zf2
    bool isLeave = false;          // T_qj2 "计为请假"
};

// The report symbol as stored: at most two bytes of the language file's code page, never half a
// character.
QString StoredSymbol(const QString &typed);

class TLeaveClassEditor
{
public:
    TLeaveClassEditor(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    // A click on a row: the class into the editors; false (editors unchanged) when there is no such class.
    bool Show(int classId, TLeaveClassEditors &editors);

    // "增加": a name that, without its outer blanks, is the business trip's ("公出"), an empty name or one
    // longer than the edit takes is refused with "保存失败，请检查假类名称！"; so is a row the database
    // refuses. The name is stored as typed; a minimum unit that is no number is stored as 1. No message
    // on success. newId receives the class's id.
    TActionOutcome Add(const TLeaveClassEditors &editors, int *newId = nullptr);
    // "修改" of the selected class (classId 0: none selected, nothing happens): the same columns, without
    // the business-trip test; "修改成功！" on success.
    TActionOutcome Change(int classId, const TLeaveClassEditors &editors);
    // "删除" of the selected class, without a question: refused with "假类已使用，无法删除" while a leave
    // entry uses a class of its name.
    TActionOutcome Delete(int classId);

private:
    bool nameRefused(const QString &name);
    void tellSaveError();
    QVariantMap columnValues(const TLeaveClassEditors &editors) const;

    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
};
