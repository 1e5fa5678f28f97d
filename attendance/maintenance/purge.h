#pragma once
// The purge page's logic: check-ins, their modification log, ended shift assignments, temporary shifts
// and the operator log from before a cutoff day at least 30 days back are deleted, together with the
// operator-log line that records it, in one transaction: a purge is done whole or not at all.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <QDate>
#include <functional>

class TDM;

// The youngest cutoff a purge accepts, in days before today.
inline constexpr int PurgeMinimumAgeDays = 30;

class TPurge
{
public:
    TPurge(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

    // "清除" with the cutoff EDate4 (everything before its midnight goes). showStep receives the text of
    // each step for the page's label Label119, the last one "清除过期数据完成！" once the purge is stored.
    // A cutoff less than 30 days before today is refused with "只能清除一个月以前的数据，请重新选择截止日期！".
    TActionOutcome Run(const QDate &cutoff, const std::function<void(const QString &)> &showStep = {},
                       const QDate &today = QDate::currentDate());

private:
    TDM &m_dm;
    OperatorInterface &m_op;
    const TLoginUser &m_user;
};
