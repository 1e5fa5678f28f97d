/*
 * Ends an update check on the operator's side: the question box when a newer version was offered,
 * then the operator's rights.
 */
#include "core/ui/updateprompt.h"

#include "core/language.h"
#include "core/ui/TFrmSure.h"
#include "core/updatecheck.h"

void UpdateCheckEnded(bool upbl, const std::function<void()> &startUpdater, const std::function<void()> &applyRights,
                      const QString &programDir, QDate today)
{
    if (upbl) {
        const SureAnswer answer = ShowSure(
            SureBoxCaption, TranslateText(QStringLiteral("Message"), QStringLiteral("Msg244"), QStringLiteral("是否现在升级?")),
            true, TranslateText(QStringLiteral("Message"), QStringLiteral("Msg245"), QStringLiteral("不再提醒")));
        // A missing startUpdater skips only the start; the answer is still written, and that
        // happens after the updater was started.
        if (answer.confirmed && startUpdater)
            startUpdater();
        // Written whatever the answer: the box's state as it closed.
        RecordUpdatePromptAnswer(programDir, answer.checkState ? 1 : 2, today);
    }
    if (applyRights)
        applyRights();
}
