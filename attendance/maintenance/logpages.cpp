#include "attendance/maintenance/logpages.h"

#include "attendance/maintenance/maintenancecommon.h"
#include "core/db/datamodule.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/shell/languagechange.h"
#include "devicecomm/checkinstore.h"

namespace {

// The period of both searches: from the start of the first day to the start of the day after the last.
bool LogPeriod(const QDate &from, const QDate &to, QString *start, QString *end)
{
    if (!from.isValid() || !to.isValid() || to.addDays(1) < from)
        return false;
    *start = from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    *end = to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    return true;
}

} // namespace

TOperatorLogPage::TOperatorLogPage(TDM &dm, OperatorInterface &op, const TLoginUser &user)
    : m_dm(dm), m_op(op), m_user(user)
{
}

QStringList TOperatorLogPage::OperatorItems()
{
    QStringList items{SelAllText};
    TQuery q(&m_dm);
    if (OpenQuery(q, QStringLiteral("select OPName from OPInfo order by OPName"), {}))
        for (q.first(); !q.eof(); q.next())
            items << q.fieldByName(QStringLiteral("OPName")).asString();
    return items;
}

TActionOutcome TOperatorLogPage::Search(const QString &operatorItem, const QDate &from, const QDate &to)
{
    if (!MayRunPageAction(MaintenanceItem::OperatorLog, m_user, m_op))
        return TActionOutcome::Refused;
    QString start, end;
    if (!LogPeriod(from, to, &start, &end))
        return TActionOutcome::Nothing;
    QString sql = QStringLiteral("select Logid, OPid, %1 as Optime, OPlog from OPLog where Optime >= :s and Optime <= :e")
                      .arg(DateTimeTextExpression(m_dm.kind(), QStringLiteral("Optime")));
    QVariantMap values{{QStringLiteral("s"), start}, {QStringLiteral("e"), end}};
    if (!operatorItem.isEmpty() && operatorItem != SelAllText) {
        sql += QStringLiteral(" and OPid in (select OPID from OPInfo where OPName = :name)");
        values.insert(QStringLiteral("name"), operatorItem);
    }
    sql += QStringLiteral(" order by Logid");
    QString error;
    if (!OpenQuery(m_dm.QryOlog, sql, values, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}

TModificationLogPage::TModificationLogPage(TDM &dm, OperatorInterface &op, const TLoginUser &user)
    : m_dm(dm), m_op(op), m_user(user)
{
}

QStringList TModificationLogPage::EmployeeItems(const QString &deptIds)
{
    return DepartmentEmployeeItems(m_dm, deptIds, true);
}

TActionOutcome TModificationLogPage::Search(const QString &deptIds, const QString &employeeItem, const QDate &from,
                                            const QDate &to)
{
    if (!MayRunPageAction(MaintenanceItem::ModificationLog, m_user, m_op))
        return TActionOutcome::Refused;
    QString start, end;
    if (!LogPeriod(from, to, &start, &end))
        return TActionOutcome::Nothing;
    const DbKind kind = m_dm.kind();
    QString sql = QStringLiteral("select Logid, userid, %1 as Checktime, Checktype, Sensorid, worktype, attflag, OPFlag, "
                                 "Whys, OPname, %2 as DTime from CheckLog where Checktime >= :s and Checktime <= :e")
                      .arg(DateTimeTextExpression(kind, QStringLiteral("Checktime")),
                           DateTimeTextExpression(kind, QStringLiteral("DTime")));
    QVariantMap values{{QStringLiteral("s"), start}, {QStringLiteral("e"), end}};
    if (!employeeItem.isEmpty() && employeeItem != SelAllText) {
        sql += QStringLiteral(" and userid = :u");
        values.insert(QStringLiteral("u"), EmployeeIdOfItem(employeeItem));
    } else {
        sql += QStringLiteral(" and userid in (select Userid from Userinfo where Deptid in (%1))")
                   .arg(SqlIdList(ParseIdList(deptIds)));
    }
    sql += QStringLiteral(" order by CheckLog.Checktime, Logid");
    QString error;
    if (!OpenQuery(m_dm.QryRlog, sql, values, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}

TActionOutcome TModificationLogPage::Undo(const QList<int> &selectedEntries)
{
    if (selectedEntries.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(MaintenanceItem::ModificationLog, m_user, m_op))
        return TActionOutcome::Refused;
    if (!m_op.Confirm(SureBoxCaption, ResourceText("RestoreRecord", "确定要恢复选中的记录吗？")))
        return TActionOutcome::Nothing;
    m_op.SetBusy(true);
    QStringList notUndone;
    for (int logId : selectedEntries) {
        QString described;
        if (!undoEntry(logId, &described))
            notUndone << described;
    }
    m_op.SetBusy(false);
    if (m_dm.QryRlog.isOpen())
        m_dm.QryRlog.refresh();
    if (notUndone.isEmpty())
        return TActionOutcome::Done;
    m_op.Inform(MsgBoxCaption,
                ResourceText("RestoreRecordFailed", "以下记录未能恢复：") + QLatin1Char('\n') + notUndone.join(QLatin1Char('\n')),
                InfoPicture::Failure);
    return TActionOutcome::Failed;
}

bool TModificationLogPage::undoEntry(int logId, QString *described)
{
    *described = QString::number(logId);
    TSettingsTransaction transaction(m_dm);
    if (!transaction.begin())
        return false;
    TQuery entry(&m_dm);
    if (!OpenQuery(entry,
                   QStringLiteral("select userid, %1 as T, Checktype, Sensorid, worktype, attflag, OPFlag from CheckLog "
                                  "where Logid = :id")
                       .arg(DateTimeTextExpression(m_dm.kind(), QStringLiteral("Checktime"))),
                   {{QStringLiteral("id"), logId}}))
        return false;
    if (entry.isEmpty())
        return true; // undone already (by another selection or another operator)
    const auto field = [&entry](const char *name) { return entry.fieldByName(QString::fromLatin1(name)); };
    const QString userId = field("userid").asString();
    const QString time = field("T").asString();
    *described = userId + QLatin1Char(' ') + time;
    const QVariantMap record{{QStringLiteral("u"), userId}, {QStringLiteral("t"), time}};

    bool changed = false;
    switch (field("OPFlag").asInteger()) {
    case TCheckLogEntry::Added:
        changed = RunStatement(m_dm, QStringLiteral("delete from Checkinout where Userid = :u and CheckTime = :t"), record);
        break;
    case TCheckLogEntry::Modified: {
        QVariantMap values = record;
        values.insert(QStringLiteral("c"), field("Checktype").asInteger());
        changed = RunStatement(
            m_dm, QStringLiteral("update Checkinout set CheckType = :c, Checked = 0 where Userid = :u and CheckTime = :t"),
            values);
        break;
    }
    case TCheckLogEntry::Deleted: {
        CheckinRow row;
        row.Userid = userId;
        row.CheckTime = time;
        row.CheckType = field("Checktype").asInteger();
        row.Sensorid = field("Sensorid").asLargeInt();
        row.WorkType = field("worktype").asInteger();
        row.AttFlag = field("attflag").asInteger();
        row.OpenDoorFlag = false;
        row.Mask = 2;
        changed = StoreCheckin(row) == CheckinStoreResult::Stored;
        break;
    }
    default:
        break;
    }
    return changed
           && RunStatement(m_dm, QStringLiteral("delete from CheckLog where Logid = :id"), {{QStringLiteral("id"), logId}})
           && transaction.commit();
}
