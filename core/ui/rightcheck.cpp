/*
 * Asks OperatorMay first and shows the translated refusal only on a no, so a permitted command
 * proceeds without a message.
 */
#include "core/ui/rightcheck.h"

#include "core/language.h"
#include "core/operatorrights.h"
#include "core/ui/TFrmInfo.h"

bool CheckOperatorRight(const QString &item)
{
    if (OperatorMay(item))
        return true;
    ShowInfo(MsgBoxCaption,
             TranslateText(QStringLiteral("Resource"), QStringLiteral("Information14"), QStringLiteral("没有操作权限！")), 2);
    return false;
}
