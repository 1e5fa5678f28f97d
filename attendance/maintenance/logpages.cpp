/*
 * Lists two logs, the operators' actions and the changes made to punches, and undoes entries of
 * the second. Both searches check the right, turn the two days into one time range through
 * LogPeriod and reopen a query of the data module: QryOlog for operators, QryRlog for changes.
 * Undo runs undoEntry for each selected entry in its own transaction, so one failure does not hold
 * back the others. An undone entry leaves CheckLog together with the reversal of its change.
 */
#include "attendance/maintenance/logpages.h"

#include "attendance/maintenance/maintenancecommon.h"
#include "core/db/datamodule.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/languagechange.h"
#include "devicecomm/checkinstore.h"

namespace {

// The period of both searches: from the start of the first day to the start of the day after the last.
bool LogPeriod(const QDate &from, const QDate &to, QString *start, QString *end)
{
    // The last day counts in full: days 1 to 3 give day 1 00:00:00 to day 4 00:00:00. On false the
    // two texts are not set, so callers must stop there.
    if (!from.isValid() || !to.isValid() || to.addDays(1) < from)
        return false;
    *start = from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    *end = to.addDays(1).toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    return true;
}

} // namespace

// The references, including the user, are kept for the page's lifetime, so the objects behind them
// must live at least as long.
TOperatorLogPage::TOperatorLogPage(TDM &dm, OperatorInterface &op, const TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

QStringList TOperatorLogPage::OperatorItems()
{
    QStringList items{SelAllText};
    TQuery q(&m_dm);
    // A failed query leaves just the "<全部>" item, so the box can still be used.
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
    // The operator's name comes along for the list ("管理员姓名").
    QString sql = QStringLiteral("select l.Logid, l.OPid, o.OPName as OPname, %1 as Optime, l.OPlog from OPLog l "
                                 "left join OPInfo o on o.OPID = l.OPid where l.Optime >= :s and l.Optime <= :e")
                      .arg(DateTimeTextExpression(m_dm.kind(), QStringLiteral("l.Optime")));
    QVariantMap values{{QStringLiteral("s"), start}, {QStringLiteral("e"), end}};
    if (!operatorItem.isEmpty() && operatorItem != SelAllText) {
        // The box holds names while the log holds ids. The subquery matches every id with that
        // name, and a line whose operator row is gone is found only by a search over all
        // operators.
        sql += QStringLiteral(" and l.OPid in (select OPID from OPInfo where OPName = :name)");
        values.insert(QStringLiteral("name"), operatorItem);
    }
    // Logid is the only sort key, so lines with the same time keep a fixed order.
    sql += QStringLiteral(" order by l.Logid");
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

// An empty employee item acts like "<全部>": both list the employees of the given departments. The
// two other filters, the period and one named employee, go in as bound values.
TActionOutcome TModificationLogPage::Search(const QString &deptIds, const QString &employeeItem, const QDate &from,
                                            const QDate &to)
{
    if (!MayRunPageAction(MaintenanceItem::ModificationLog, m_user, m_op))
        return TActionOutcome::Refused;
    QString start, end;
    if (!LogPeriod(from, to, &start, &end))
        return TActionOutcome::Nothing;
    const DbKind kind = m_dm.kind();
    // The employee's name and department come along for the list ("姓名", "部门").
    QString sql = QStringLiteral("select l.Logid, l.userid, %1 as Checktime, l.Checktype, l.Sensorid, l.worktype, "
                                 "l.attflag, l.OPFlag, l.Whys, l.OPname, %2 as DTime, u.Name as Username, "
                                 "d.DeptName as Deptname from (CheckLog l left join Userinfo u on u.Userid = l.userid) "
                                 "left join Dept d on d.Deptid = u.Deptid where l.Checktime >= :s and l.Checktime <= :e")
                      .arg(DateTimeTextExpression(kind, QStringLiteral("l.Checktime")),
                           DateTimeTextExpression(kind, QStringLiteral("l.DTime")));
    QVariantMap values{{QStringLiteral("s"), start}, {QStringLiteral("e"), end}};
    if (!employeeItem.isEmpty() && employeeItem != SelAllText) {
        sql += QStringLiteral(" and l.userid = :u");
        values.insert(QStringLiteral("u"), UserIdOfEmployeeItem(employeeItem));
    } else {
        // The ids come from Userinfo as it is now, so an entry follows its employee to the present
        // department. For a single named employee the departments are not looked at.
        sql += QStringLiteral(" and l.userid in (select Userid from Userinfo where Deptid in (%1))")
                   .arg(SqlIdList(ParseIdList(deptIds)));
    }
    // Several changes can concern one punch time; the Logid as second key keeps their order fixed.
    sql += QStringLiteral(" order by l.Checktime, l.Logid");
    QString error;
    if (!OpenQuery(m_dm.QryRlog, sql, values, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}

// Works through the entries in selection order and collects those that fail, so the operator gets
// one message at the end instead of one for each. Failed means that at least one entry was not
// undone; the others may well have been.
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
    // Read again once, after the last entry, so that the undone lines disappear from the list even
    // when some others failed.
    if (m_dm.QryRlog.isOpen())
        m_dm.QryRlog.refresh();
    if (notUndone.isEmpty())
        return TActionOutcome::Done;
    m_op.Inform(MsgBoxCaption,
                ResourceText("RestoreRecordFailed", "以下记录未能恢复：") + QLatin1Char('\n') + notUndone.join(QLatin1Char('\n')),
                InfoPicture::Failure);
    return TActionOutcome::Failed;
}

// Reverses one log entry and removes it, or leaves both as they were. The description starts as
// the entry's number, so a failure before the entry is read still names something; afterwards it
// is the employee id and the punch time.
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
    // Counts as success, so an entry that is already gone is not reported to the operator. Nothing
    // has been written, so no commit is needed.
    if (entry.isEmpty())
        return true; // undone already (by another selection or another operator)
    const auto field = [&entry](const char *name) { return entry.fieldByName(QString::fromLatin1(name)); };
    const QString userId = field("userid").asString();
    const QString time = field("T").asString();
    *described = userId + QLatin1Char(' ') + time;
    // A punch is found by employee and time, as the entry read here carries no id of the punch
    // row. The time text must therefore match the stored CheckTime.
    const QVariantMap record{{QStringLiteral("u"), userId}, {QStringLiteral("t"), time}};

    bool changed = false;
    switch (field("OPFlag").asInteger()) {
    case TCheckLogEntry::Added:
        // The opposite of adding is deleting. This is why an "added" line may be written only for
        // a punch that was really inserted.
        changed = RunStatement(m_dm, QStringLiteral("delete from Checkinout where Userid = :u and CheckTime = :t"), record);
        break;
    case TCheckLogEntry::Modified: {
        QVariantMap values = record;
        values.insert(QStringLiteral("c"), field("Checktype").asInteger());
        // The state kept in the log entry is written back into the punch, and the mark for
        // handling by hand is cleared.
        changed = RunStatement(
            m_dm, QStringLiteral("update Checkinout set CheckType = :c, Checked = 0 where Userid = :u and CheckTime = :t"),
            values);
        break;
    }
    case TCheckLogEntry::Deleted: {
        // The deleted punch is rebuilt from the fields kept in the log entry and stored as a new
        // row, so it need not get its old Logid back.
        CheckinRow row;
        row.Userid = userId;
        row.CheckTime = time;
        row.CheckType = field("Checktype").asInteger();
        row.Sensorid = field("Sensorid").asLargeInt();
        row.WorkType = field("worktype").asInteger();
        row.AttFlag = field("attflag").asInteger();
        row.OpenDoorFlag = false;
        row.Mask = 2;
        // Only a real insert counts. If another punch already holds this time, the entry stays in
        // the log and is listed as not undone.
        changed = StoreCheckin(row) == CheckinStoreResult::Stored;
        break;
    }
    // An unknown flag leaves `changed` false, so the entry is kept and reported.
    default: break;
    }
    // The order matters: the log line is deleted only once the punch was changed, and the commit
    // runs only when both worked. If any step fails, the method returns without a commit and the
    // entry can be tried again.
    return changed
           && RunStatement(m_dm, QStringLiteral("delete from CheckLog where Logid = :id"), {{QStringLiteral("id"), logId}})
           && transaction.commit();
}
