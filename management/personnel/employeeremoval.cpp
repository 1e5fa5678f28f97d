/*
 * Deletes employees or marks them as departed, first in the database and then, if asked, on the
 * terminals. RemoveEmployees checks the right, asks the operator and handles one employee after
 * another, and the list of processed ids drives what follows. For a deletion the rights are copied
 * beforehand and put back for the terminal operation, which finds its terminals through UserPower.
 * The Userinfo rows go last because that operation still reads the people from them.
 */
#include "management/personnel/employeeremoval.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/progress.h"
#include "devicecomm/deviceoperations.h"
#include "management/enrolment/templatecache.h"
#include "management/personnel/employeelist.h"
#include "management/personnel/personneltexts.h"

#include <QSet>
#include <QVariant>

namespace {

// One UserPower row held in memory, with all that is needed to insert it again.
struct TRight
{
    QString userId;
    int clientNumber = 0;
    int powerFlag = 0;
};

// The employees' rights on terminals, read before a deletion removes them.
QList<TRight> RightsOf(TDM &dm, const QStringList &userIds)
{
    // An employee whose rights cannot be read adds none to the list, and the others are still
    // read.
    QList<TRight> rights;
    TQuery q(&dm);
    q.setSql(QStringLiteral("select Userid, ClientNumber, PowerFlag from UserPower where Userid = :id order by ClientNumber"));
    for (const QString &id : userIds) {
        q.setParam(QStringLiteral("id"), id);
        if (!q.open())
            continue;
        for (q.first(); !q.eof(); q.next())
            rights.push_back({id, q.value(1).toInt(), q.value(2).toInt()});
    }
    return rights;
}

// Runs one statement with named values; the keys are the placeholder names without their colon.
// The calls below do not use the result, so a refused statement does not stop the ones after it.
bool Run(TDM &dm, const QString &sql, const QVariantMap &values)
{
    TQuery q(&dm);
    q.setSql(sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        q.setParam(it.key(), it.value());
    return q.execSql();
}

} // namespace

TRemovalOutcome RemoveEmployees(TDM &dm, TRemoval kind, const QStringList &userIds, OperatorInterface &op, const TLoginUser &user)
{
    TRemovalOutcome outcome;
    const bool deleting = kind == TRemoval::Delete;
    // Nothing is asked or shown here, and the caller sees an outcome whose started is false.
    if (userIds.isEmpty() || BusyFlag)
        return outcome;
    if (!MayRunPersonnelCommand(deleting ? QStringLiteral("S_DelU") : QStringLiteral("S_Leaving"), op, user))
        return outcome;
    const QString question = deleting ? PersonnelMessage("Msg81", "确定要删除选中的员工吗？")
                                      : PersonnelMessage("Msg80", "确定要对选择的人员做离职处理吗？");
    const SureAnswer answer =
        op.AskSure(SureBoxCaption, question, PersonnelResource("DeleteFromDevice", "同时从机器上删除人员信息"));
    if (!answer.confirmed)
        return outcome;
    outcome.started = true;

    // Operation 5 removes an employee from a terminal where he holds a right; a deletion removes the
    // rights with the records, so they are kept aside for it.
    const QList<TRight> rights = deleting && answer.checked ? RightsOf(dm, userIds) : QList<TRight>();

    const QString title = deleting ? PersonnelResource("DeleteUserFromDB", "删除数据库中的人员信息")
                                   : PersonnelResource("LeaveUserFromDB", "人员离职");
    const QString logText =
        deleting ? PersonnelResource("WriteOPLog6", "删除员工") : PersonnelResource("WriteOPLog20", "人员离职");
    op.BeginProgress(title, userIds.size());
    op.ProgressLine(StampedLine(title + QStringLiteral("...")));
    for (const QString &id : userIds) {
        // Stop is looked at between employees, so one already begun is handled to the end and the
        // rest never enter the processed list.
        if (!op.KeepGoing()) {
            outcome.stopped = true;
            break;
        }
        // A failure for one employee is passed over; the next one goes on. A deleted employee's
        // fingers leave the one-to-many check with him.
        if (!deleting)
            MarkUserLeft(id);
        else if (DeleteUserRecords(id))
            PruneTemplateCache(id);
        WriteOperatorLog(user.ID, logText + id);
        outcome.processed << id;
        op.StepProgress();
    }
    const QString endText =
        outcome.stopped ? PersonnelResource("CommProcess3", "操作被终止") : PersonnelResource("CommProcess2", "操作完成");
    op.EndProgress(endText);

    if (!outcome.stopped && answer.checked) {
        const QSet<QString> processed(outcome.processed.begin(), outcome.processed.end());
        // Example: employee 7 held rights on terminals 2 and 5. Both rows are inserted again, so
        // the call below finds these two terminals; with no rows it would find none and return
        // false. A departure has an empty list here, as its rights were not removed.
        for (const TRight &r : rights)
            if (processed.contains(r.userId))
                Run(dm, QStringLiteral("insert into UserPower(Userid, ClientNumber, PowerFlag) values(:u, :c, :p)"),
                    {{QStringLiteral("u"), r.userId}, {QStringLiteral("c"), r.clientNumber}, {QStringLiteral("p"), r.powerFlag}});
        outcome.fromTerminals = RunOnEmployeeTerminals(dm, doDeleteUsers, outcome.processed, op, user);
    }
    // This also runs after Stop and when the box was not ticked, but only for the processed
    // employees. A departure skips it and keeps its rows.
    if (deleting)
        for (const QString &id : outcome.processed) {
            // Rights the terminal operation left (a terminal that did not answer) go with the employee.
            Run(dm, QStringLiteral("delete from UserPower where Userid = :u"), {{QStringLiteral("u"), id}});
            Run(dm, QStringLiteral("delete from Userinfo where Userid = :u"), {{QStringLiteral("u"), id}});
        }
    return outcome;
}
