/*
 * Picks employees by department or by shift, then swaps each chosen employee's punches in a time
 * window for one new punch. Run checks the right, asks for confirmation and turns the times into
 * text once, then hands the employees one by one to replaceRecords. That method logs and deletes
 * the old rows, stores the new one and commits, all for a single employee. The first failure ends
 * the run, so employees already done stay changed and later ones are untouched. Run takes its ids
 * from the caller and does not read the employee query.
 */
#include "attendance/maintenance/grouplateness.h"

#include "attendance/maintenance/maintenancecommon.h"
#include "core/db/datamodule.h"
#include "core/db/records.h"
#include "core/db/sqldialect.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "devicecomm/checkinstore.h"

TGroupTimes DefaultGroupTimes(const QDate &day)
{
    // The values fill TGroupTimes by position: window start, window end, new punch. Swapping two
    // date and time pairs would still compile.
    return {day, QTime(8, 0), day, QTime(10, 0), day, QTime(7, 50)};
}

TGroupLateness::TGroupLateness(TDM &dm, OperatorInterface &op, const TLoginUser &user)
    : m_dm(dm), m_op(op), m_user(user), m_employees(&dm)
{
    // uid64 is the id read as a number: "00123" gives 123, while an id such as "A12" gives null
    // rather than 0, so it cannot be taken for employee 0.
    m_employees.addCalcField({QStringLiteral("uid64"), FieldType::LargeInt, 0}, [](const TQuery::RowReader &row) {
        bool ok = false;
        const qint64 id = row.value(QStringLiteral("Userid")).toString().toLongLong(&ok);
        return ok ? QVariant(id) : QVariant();
    });
}

bool TGroupLateness::SelectDepartment(const QString &deptIds)
{
    return OpenQuery(m_employees,
                     QStringLiteral("select * from Userinfo where Deptid in (%1) order by %2")
                         .arg(SqlIdList(ParseIdList(deptIds)), NumericIdOrder(m_dm.kind(), QStringLiteral("Userid"))),
                     {});
}

bool TGroupLateness::SelectShift(const QString &shiftName, const QDate &from, const QDate &to)
{
    TQuery shift(&m_dm);
    // Stays -1 when the name is unknown or the lookup fails. The employee query still runs then,
    // so the grid is reopened for that id instead of keeping the rows of the previous choice.
    int schid = -1;
    if (OpenQuery(shift, QStringLiteral("select Schid from Schedule where Schname = :name order by Schid"),
                  {{QStringLiteral("name"), shiftName}})
        && !shift.isEmpty())
        schid = shift.fieldByName(QStringLiteral("Schid")).asInteger();
    // One assignment must cover the whole range: with assignments for days 1 to 15 and 16 to 31, a
    // range of 10 to 20 selects nobody. The "in" subquery keeps an employee with several matching
    // assignments to one row. The departments are the operator's own, not the ones chosen on the
    // page.
    return OpenQuery(m_employees,
                     QStringLiteral("select * from Userinfo where Deptid in (%1) and Userid in (select userid from "
                                    "Usershift where Schid = :schid and BeginDate <= :from and EndDate >= :to) order by %2")
                         .arg(SqlIdList(ParseIdList(m_user.DeptS)), NumericIdOrder(m_dm.kind(), QStringLiteral("Userid"))),
                     {{QStringLiteral("schid"), schid},
                      {QStringLiteral("from"), from.toString(QStringLiteral("yyyy-MM-dd"))},
                      {QStringLiteral("to"), to.toString(QStringLiteral("yyyy-MM-dd"))}});
}

QStringList TGroupLateness::ShiftNames()
{
    QStringList names;
    TQuery q(&m_dm);
    if (OpenQuery(q, QStringLiteral("select Schname from Schedule order by Schid"), {}))
        for (q.first(); !q.eof(); q.next())
            names << q.fieldByName(QStringLiteral("Schname")).asString();
    return names;
}

// Works in a fixed order: read the window, log each row as deleted, delete the rows, store the new
// punch, log it as added. Each early return skips the commit, so the log and the punches stay in
// step.
bool TGroupLateness::replaceRecords(const QString &userId, TGroupKind kind, const QString &from, const QString &to,
                                    const QString &newTime, QString *error)
{
    TSettingsTransaction transaction(m_dm);
    if (!transaction.begin()) {
        *error = QStringLiteral("no transaction could be begun");
        return false;
    }
    const QString reason = GroupLatenessReason();
    TQuery window(&m_dm);
    if (!OpenQuery(window,
                   QStringLiteral("select Logid, %1 as T, CheckType, Sensorid, WorkType, AttFlag from Checkinout "
                                  "where Userid = :u and CheckTime >= :from and CheckTime <= :to")
                       .arg(CheckTimeTextExpression(m_dm.kind())),
                   {{QStringLiteral("u"), userId}, {QStringLiteral("from"), from}, {QStringLiteral("to"), to}}, error))
        return false;
    // The rows are deleted by the ids gathered here, not by the time window again, so a punch that
    // arrives after the read is not deleted without a log line.
    QList<int> logIds;
    for (window.first(); !window.eof(); window.next()) {
        TCheckLogEntry deleted;
        deleted.Userid = userId;
        deleted.Checktime = window.fieldByName(QStringLiteral("T")).asString();
        deleted.Checktype = window.fieldByName(QStringLiteral("CheckType")).asInteger();
        deleted.OPFlag = TCheckLogEntry::Deleted;
        deleted.Whys = reason;
        deleted.OPname = m_user.Name;
        // A null column is not copied, so the log entry keeps its own default instead of a
        // converted null.
        if (!window.fieldByName(QStringLiteral("Sensorid")).isNull())
            deleted.Sensorid = window.fieldByName(QStringLiteral("Sensorid")).asLargeInt();
        if (!window.fieldByName(QStringLiteral("WorkType")).isNull())
            deleted.WorkType = window.fieldByName(QStringLiteral("WorkType")).asInteger();
        if (!window.fieldByName(QStringLiteral("AttFlag")).isNull())
            deleted.AttFlag = window.fieldByName(QStringLiteral("AttFlag")).asInteger();
        if (!AppendCheckLog(m_dm, deleted, error))
            return false;
        logIds << window.fieldByName(QStringLiteral("Logid")).asInteger();
    }
    // With no punch in the window there is nothing to delete, and "in ()" without ids would not be
    // valid SQL in general. The new punch is stored all the same.
    if (!logIds.isEmpty()
        && !RunStatement(m_dm, QStringLiteral("delete from Checkinout where Logid in (%1)").arg(SqlIdList(logIds)), {}, error))
        return false;

    CheckinRow row;
    row.Userid = userId;
    row.CheckTime = newTime;
    row.CheckType = kind == TGroupKind::Late ? 0 : 1;
    row.Mask = 0; // the column's default: nothing was measured
    // Runs after the delete, so an old punch at the same time inside the window is already gone.
    // With the default times the new punch at 07:50 lies outside 08:00 to 10:00, so an older one
    // at 07:50 survives and can keep this one from being stored.
    const CheckinStoreResult stored = StoreCheckin(row);
    if (stored == CheckinStoreResult::Failed) {
        *error = LastCheckinStoreError();
        return false;
    }
    // A result that is neither Failed nor Stored falls through to the commit: the window's
    // deletions stand, without an "added" line. Undoing such a line deletes by employee and time,
    // so it would hit the older punch.
    if (stored == CheckinStoreResult::Stored) {
        // A record the operator made: marked as handled by hand.
        if (!RunStatement(m_dm, QStringLiteral("update Checkinout set Checked = 1 where Userid = :u and CheckTime = :t"),
                          {{QStringLiteral("u"), userId}, {QStringLiteral("t"), newTime}}, error))
            return false;
        TCheckLogEntry added;
        added.Userid = userId;
        added.Checktime = newTime;
        added.Checktype = row.CheckType;
        added.OPFlag = TCheckLogEntry::Added;
        added.Whys = reason;
        added.OPname = m_user.Name;
        if (!AppendCheckLog(m_dm, added, error))
            return false;
    }
    return transaction.commit(error);
}

TActionOutcome TGroupLateness::Run(const QStringList &employeeIds, TGroupKind kind, const TGroupTimes &times,
                                   const std::function<void(int, int)> &progress)
{
    // Tested before the right, so an empty selection ends quietly without a refusal message.
    if (employeeIds.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(MaintenanceItem::GroupLateness, m_user, m_op))
        return TActionOutcome::Refused;
    const QString question = kind == TGroupKind::Late ? ResourceText("DoLate", "确实要对选中的员工进行 “集体迟到” 处理吗？")
                                                      : ResourceText("DoEarly", "确实要对选中的员工进行 “集体早退” 处理吗？");
    if (!m_op.Confirm(SureBoxCaption, question))
        return TActionOutcome::Nothing;

    const QString from = WallClockText(times.fromDate, times.fromTime);
    const QString to = WallClockText(times.toDate, times.toTime);
    const QString newTime = WallClockText(times.newDate, times.newTime);
    m_op.SetBusy(true);
    const int total = int(employeeIds.size());
    for (int done = 0; done < total; ++done) {
        ProcessMessages();
        QString error;
        // If the third of five employees fails, the first two are committed, the last two are
        // never tried, and progress was last called with 2 of 5.
        if (!replaceRecords(employeeIds[done], kind, from, to, newTime, &error)) {
            m_op.SetBusy(false);
            TellDatabaseFailure(m_op, error);
            return TActionOutcome::Failed;
        }
        // Calling an empty std::function throws, and the default argument is an empty one.
        if (progress)
            progress(done + 1, total);
    }
    m_op.SetBusy(false);
    m_op.Inform(MsgBoxCaption, ResourceText("Information5", "操作完成！"), InfoPicture::Information);
    return TActionOutcome::Done;
}
