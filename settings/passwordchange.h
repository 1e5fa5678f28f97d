#pragma once
// The password page's logic: the logged-in operator changes his own password. The old password is
// checked against the stored hash (no copy is kept after the login); the new one is stored as a hash.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QString>

// Which box the page gives the focus after a refusal.
enum class TPasswordField { None, Old, New };

struct TPasswordChangeResult
{
    TActionOutcome outcome = TActionOutcome::Nothing;
    TPasswordField focus = TPasswordField::None;
};

// "确定": a wrong old password ("OldPwdError"), a repetition that differs ("NosamePwd") or a new
// password with leading or trailing blanks, which the login could never match ("PwdBlank"), changes
// nothing. Without a logged-in operator nothing happens.
TPasswordChangeResult ChangeOwnPassword(OperatorInterface &op, const TLoginUser &user, const QString &oldPassword,
                                        const QString &newPassword, const QString &repeated);
