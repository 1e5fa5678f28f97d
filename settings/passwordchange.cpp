/*
 * Tests the input step by step, from the old password to the new one. The first test that fails
 * tells the operator, names the box for the focus and ends the call, so the stored password is
 * touched only after the others have passed.
 */
#include "settings/passwordchange.h"

#include "core/db/operatorpassword.h"
#include "core/language.h"
#include "core/login/operatorlogin.h"

TPasswordChangeResult ChangeOwnPassword(OperatorInterface &op, const TLoginUser &user, const QString &oldPassword,
                                        const QString &newPassword, const QString &repeated)
{
    TPasswordChangeResult result;
    // No message here: the result goes back as it was made, Nothing with focus None.
    if (user.ID <= 0)
        return result;
    const auto refuse = [&](const char *key, const char *text, TPasswordField focus) {
        op.Inform(MsgBoxCaption, ResourceText(key, text), InfoPicture::Information);
        result.outcome = TActionOutcome::Refused;
        result.focus = focus;
        return result;
    };
    if (!OperatorPasswordMatches(user.ID, oldPassword))
        return refuse("OldPwdError", "旧密码输入不正确，请重新输入！", TPasswordField::Old);
    if (newPassword != repeated)
        return refuse("NosamePwd", "输入的新密码和确认密码不一致，请重新输入！", TPasswordField::New);
    // Only the ends count: "ab " is refused, "a b" passes.
    if (newPassword.trimmed() != newPassword)
        return refuse("PwdBlank", "新密码的开头和结尾不能有空格！", TPasswordField::New);
    if (!SetOperatorPassword(user.ID, newPassword)) {
        TellDatabaseFailure(op, QStringLiteral("OPInfo"));
        result.outcome = TActionOutcome::Failed;
        return result;
    }
    op.Inform(MsgBoxCaption, ResourceText("EditPwdOK", "管理员密码修改成功！"), InfoPicture::Information);
    result.outcome = TActionOutcome::Done;
    return result;
}
