/*
 * Deletes old data table by table up to a cutoff day and logs that in OPLog, all inside one
 * transaction. The right, the age of the cutoff and the operator's consent are checked in this
 * order before the database is touched. The first failing statement stops the rest, and the commit
 * is reached only when all of them succeeded.
 */
#include "attendance/maintenance/purge.h"

#include "attendance/maintenance/maintenancecommon.h"
#include "core/db/datamodule.h"
#include "core/language.h"

#include <QDateTime>

TPurge::TPurge(TDM &dm, OperatorInterface &op, const TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

TActionOutcome TPurge::Run(const QDate &cutoff, const std::function<void(const QString &)> &showStep, const QDate &today)
{
    if (!MayRunPageAction(MaintenanceItem::Purge, m_user, m_op))
        return TActionOutcome::Refused;
    // daysTo counts forward to today: a cutoff 30 days back gives 30 and passes, 29 days back is
    // refused, and a future day gives a negative number and is refused too.
    if (!cutoff.isValid() || cutoff.daysTo(today) < PurgeMinimumAgeDays) {
        m_op.Inform(MsgBoxCaption, ResourceText("ClearData", "只能清除一个月以前的数据，请重新选择截止日期！"),
                    InfoPicture::Information);
        return TActionOutcome::Refused;
    }
    if (!m_op.Confirm(SureBoxCaption,
                      ResourceText("ClearHint", "清除过期数据将删除指定日期以前的考勤记录，排班信息以及管理员操作日志，\n"
                                                "确定要清除吗？")))
        return TActionOutcome::Nothing;

    // The callback may be empty, and calling an empty std::function throws.
    const auto show = [&showStep](const QString &text) {
        if (showStep)
            showStep(text);
    };
    const QString day = cutoff.toString(QStringLiteral("yyyy-MM-dd"));
    const QString midnight = day + QStringLiteral(" 00:00:00");
    struct Step
    {
        const char *key;
        const char *text;
        QStringList statements;
        QString bound; // the cutoff as the columns compare it
    };
    // The comparisons are strict, so the cutoff day itself stays: a check-in at 23:59:59 the day
    // before goes, one at 00:00:00 stays. Shift assignments go by their end, so one that ends on
    // the cutoff day or later is kept whole.
    const std::vector<Step> steps{
        {"ClearRecProcess1",
         "正在清除过期的考勤记录……",
         {QStringLiteral("delete from Checkinout where CheckTime < :c")},
         midnight},
        {"ClearRecProcess2",
         "正在清除过期的考勤记录修改日志……",
         {QStringLiteral("delete from CheckLog where Checktime < :c")},
         midnight},
        {"ClearRecProcess3",
         "正在清除过期的员工排班记录……",
         {QStringLiteral("delete from Usershift where EndDate < :c"),
          QStringLiteral("delete from UserTempshift where Workdate < :c")},
         day},
        {"ClearRecProcess4", "正在清除过期的管理员操作日志……", {QStringLiteral("delete from OPLog where Optime < :c")}, midnight},
    };

    TSettingsTransaction transaction(m_dm);
    // This text is what the operator sees when begin() fails, since that call returns no error
    // text.
    QString error = QStringLiteral("no transaction could be begun");
    bool ok = transaction.begin();
    for (const Step &step : steps) {
        if (!ok)
            break;
        show(ResourceText(step.key, step.text));
        // After a failure the && skips the remaining statements, so error keeps the message of the
        // one that failed.
        for (const QString &sql : step.statements)
            ok = ok && RunStatement(m_dm, sql, {{QStringLiteral("c"), step.bound}}, &error);
    }
    // The operator-log line belongs to the purge: it is stored with it or not at all.
    ok = ok
         && RunStatement(m_dm, QStringLiteral("insert into OPLog(OPid,OPlog,Optime) values(:op,:text,:at)"),
                         {{QStringLiteral("op"), m_user.ID},
                          {QStringLiteral("text"), FormatText(ResourceText("WriteOPLog12", "清除 “ %s ” 之前的数据"), {day})},
                          {QStringLiteral("at"), QDateTime::currentDateTime()}},
                         &error)
         && transaction.commit(&error);
    if (!ok) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    // Shown after the commit, so the page never reports a purge that was not stored.
    show(ResourceText("ClearRecProcess5", "清除过期数据完成！"));
    return TActionOutcome::Done;
}
