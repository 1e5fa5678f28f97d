/*
 * Carries out the start-up steps that the main window's FormCreate calls in turn: the first start,
 * the program folder, the code tables, then the database. A step returns false when the start
 * cannot go on as usual. Lesser troubles are logged and added as translated texts to lists the
 * window shows together before the login. The order counts: files are repaired before the database
 * is touched, and the schema is upgraded before data is loaded from it.
 */
#include "app/startup.h"

#include "attendance/store.h"
#include "codetables/codeconversion.h"
#include "core/db/connectionstring.h"
#include "core/db/datamodule.h"
#include "core/db/restore.h"
#include "core/db/upgrade.h"
#include "core/setupwizard.h"
#include "core/language.h"
#include "core/selfupdate.h"
#include "core/settings.h"
#include "platform/codepage.h"
#include "platform/inifile.h"
#include "settings/programdatabase.h"

#include <QDateTime>
#include <QDir>

Q_LOGGING_CATEGORY(lcStartup, "stlx.startup", QtInfoMsg)

bool RunFirstStart(const QString &language, TSetupWizard *wizard)
{
    if (wizard)
        return wizard->run(language);
    // The wizard itself marks the first start as done at its end; without it we do so here, or every
    // start would count as the first.
    AttIni().writeString(QStringLiteral("System"), QStringLiteral("firstTime"),
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    qCInfo(lcStartup) << "first start recorded";
    return true;
}

bool PrepareProgramFolder(const QString &appDir, QString *error, QStringList *problems)
{
    // The log gets the text even when the caller passed no list.
    const auto report = [problems](const QString &text) {
        qCWarning(lcStartup) << text;
        if (problems)
            *problems << text;
    };
    const auto resource = [](const char *key, const char *defaultText) {
        return TranslateText(QStringLiteral("Resource"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
    };
    // An upgrade that broke off earlier is finished before a new upgrade.zip is unpacked into the
    // same folder. Three results are possible: nothing found and no report, all files replaced, or
    // a report naming those that still are not.
    const ResumedUpgrade resumed = FinishInterruptedUpgrade(appDir);
    if (resumed.found && resumed.failures.isEmpty())
        report(resource("UpgradeResumed", "上次升级在替换文件时中断，已在本次启动时完成。"));
    else if (resumed.found)
        report(FormatText(resource("UpgradeResumeFailed", "上次升级在替换文件时中断，以下文件仍未替换：%s"),
                          {resumed.failures.join(QStringLiteral("; "))}));
    const UpdaterSwap swap = SwapInUpdater(appDir);
    if (swap.outcome == UpdaterSwap::Refused)
        report(FormatText(resource("UpdaterRefused", "更新程序文件 Update.tmp 不是普通文件，没有使用：%s"), {swap.detail}));
    else if (swap.outcome == UpdaterSwap::Failed)
        report(FormatText(resource("UpdaterNotReplaced", "无法用 Update.tmp 替换更新程序：%s"), {swap.detail}));
    // Refused is tested first because a refused archive carries an error text too and would
    // otherwise be reported as incomplete. The difference matters to the operator: a refused
    // archive has been moved away, an incomplete one is tried again at the next start.
    const UnpackResult upgrade = UnpackUpgradeArchive(appDir);
    if (upgrade.refused)
        report(FormatText(resource("UpgradeRefused", "升级包 upgrade.zip 无法使用（%s），已移至 %s。"),
                          {upgrade.error, QDir::toNativeSeparators(upgrade.movedTo)}));
    else if (!upgrade.error.isEmpty())
        report(FormatText(resource("UpgradeIncomplete", "升级包 upgrade.zip 没有完整解压（%s），下次启动时再试。"),
                          {upgrade.error}));
    // The one step here whose failure returns false; the troubles above are reported and the start
    // goes on.
    if (!CreateDataFolders(appDir)) {
        if (error)
            *error = QStringLiteral("Cannot create the folders Log, DB and Text in %1").arg(QDir::toNativeSeparators(appDir));
        return false;
    }
    return true;
}

void FillCodeTables()
{
    SystemCodePage = EffectiveCodePage(0);
    FillCodeConversionTable();
}

namespace {
// What the start did with the pieces of an interrupted restore goes to the log and to the operator: a
// completed restore as news (notices), a backup that could not be used or put in place as a problem.
void ReportInterruptedRestore(const RestoreRecovery &recovery, QStringList *problems, QStringList *notices)
{
    const QString file = QDir::toNativeSeparators(recovery.database);
    QString text;
    switch (recovery.outcome) {
    case RestoreRecovery::Nothing: return;
    case RestoreRecovery::Completed:
        text = FormatText(TranslateText(QStringLiteral("Resource"), QStringLiteral("RestoreSwapCompleted"),
                                        QStringLiteral("上次恢复数据库被中断，现已完成：%s 是恢复的数据库。")),
                          {file});
        break;
    case RestoreRecovery::OldPutBack:
        text = FormatText(TranslateText(QStringLiteral("Resource"), QStringLiteral("RestoreSwapUndone"),
                                        QStringLiteral("上次恢复数据库被中断，备份无法使用：%s 仍是原来的数据库。")),
                          {file});
        break;
    case RestoreRecovery::Failed:
        text = FormatText(TranslateText(QStringLiteral("Resource"), QStringLiteral("RestoreSwapFailed"),
                                        QStringLiteral("上次恢复数据库被中断，无法把数据库放回 %s（%s）。")),
                          {file, recovery.detail});
        break;
    }
    qCWarning(lcStartup).noquote() << "interrupted restore:" << text;
    // The && binds before the ?:, so a completed restore without a notices list falls through to
    // problems, as the other outcomes do. With neither list the text is only logged.
    QStringList *told = recovery.outcome == RestoreRecovery::Completed && notices ? notices : problems;
    if (told)
        *told << text;
}
} // namespace

bool OpenProgramDatabase(TDM &dm, const QString &connectionString, QString *error, QStringList *problems, QStringList *notices)
{
    // Closed first, because the recovery may have to put another database file in place. A blank
    // connection string is replaced by the default one for the recovery, while openConnection gets
    // the string as it came.
    dm.closeConnection();
    ReportInterruptedRestore(
        RecoverInterruptedRestore(connectionString.trimmed().isEmpty() ? DefaultConnectionString() : connectionString), problems,
        notices);
    if (!dm.openConnection(connectionString, error))
        return false;
    qCInfo(lcStartup) << "database open";
    // The loads below read the database these two calls bring up to date, so they must stay behind
    // them. Neither call hands back a result here: a true return means the database is open, not
    // that each upgrade step worked.
    UpgradeProgramDatabase(dm);
    RunUpgradeScripts();
    // The attendance states and the calculation's parameters and rules, each repaired when missing.
    LoadStatusTable(dm.database());
    LoadAttendanceParameters(dm.database());
    // A view that does not open is logged and does not fail the start.
    if (!dm.QryFingerView.open())
        qCWarning(lcStartup) << "fingerprint view:" << dm.QryFingerView.lastError();
    qCInfo(lcStartup) << "database upgraded";
    return true;
}
