/*
 * Searches, adds, changes and deletes leave periods, and turns a stored row back into editor
 * values. Search fills the shared QryFree, which is the list on the page; Add searches again after
 * its commit, while Change and Delete refresh the open query. Add and Change build the period as
 * text, open a transaction, ask overlaps and only then write, so the check and the write belong
 * together. Class id 0 stands for a business trip: LeaveClassId produces it and RowEditors turns
 * it back into text.
 */
#include "attendance/maintenance/leavepage.h"

#include "attendance/maintenance/maintenancecommon.h"
#include "core/db/datamodule.h"
#include "core/db/records.h"
#include "core/db/sqldialect.h"
#include "core/language.h"
#include "core/languagechange.h"

namespace {

QString BeginText(const TLeaveEditors &e)
{
    return WallClockText(e.beginDate, e.beginTime);
}
QString EndText(const TLeaveEditors &e)
{
    return WallClockText(e.endDate, e.endTime);
}

QString BusinessTripText()
{
    return ResourceText("Beaway", "公出");
}

} // namespace

// Keeps references to the data module, the operator interface and the user, so all three must
// outlive the page. A later change to the user object is seen by the next command.
TLeavePage::TLeavePage(TDM &dm, OperatorInterface &op, const TLoginUser &user) : m_dm(dm), m_op(op), m_user(user)
{
}

QStringList TLeavePage::EmployeeItems(const QString &deptIds)
{
    return DepartmentEmployeeItems(m_dm, deptIds, true);
}

QStringList TLeavePage::LeaveTypeItems()
{
    return LeaveClassListItems();
}

// Zero is also the answer when the query fails, so callers cannot tell that from a business trip.
// If two classes share a name, the order by picks the one with the lowest id.
int TLeavePage::LeaveClassId(const QString &leaveType)
{
    if (leaveType.isEmpty())
        return 0;
    TQuery q(&m_dm);
    if (!OpenQuery(q, QStringLiteral("select Classid from LeaveClass where Classname = :name order by Classid"),
                   {{QStringLiteral("name"), leaveType}})
        || q.isEmpty())
        return 0;
    return q.fieldByName(QStringLiteral("Classid")).asInteger();
}

void TLeavePage::tell(const char *key, const char *defaultText)
{
    m_op.Inform(MsgBoxCaption, ResourceText(key, defaultText), InfoPicture::Information);
}

// An open query is left alone, so coming back to the page keeps the last search result. A search
// refused for lack of the right does not open it, so the next showing tries again.
void TLeavePage::Shown(const TLeaveEditors &editors)
{
    if (!m_dm.QryFree.isOpen())
        Search(editors);
}

TActionOutcome TLeavePage::Search(const TLeaveEditors &editors)
{
    if (!MayRunPageAction(MaintenanceItem::Leave, m_user, m_op))
        return TActionOutcome::Refused;
    const QString begin = BeginText(editors), end = EndText(editors);
    // This compares texts, so it relies on WallClockText giving texts that sort in time order. A
    // period whose begin and end are equal passes.
    if (end < begin)
        return TActionOutcome::Nothing;
    const DbKind kind = m_dm.kind();
    // The bounds are inclusive, unlike those in overlaps: leave ending at 12:00 is listed for a
    // search that starts at 12:00. The left joins keep a period in the list even when its
    // employee, department or class row is missing, as with class id 0 when no such class exists.
    QString sql = QStringLiteral("SELECT a.Lsh, a.Userid, %1 as BeginTime, %2 as EndTime, a.LeaveClassid, a.Whys, a.Checked, "
                                 "b.usercode, b.Name, b.Deptid, c.DeptName, d.Classname as LeaveClassName "
                                 "FROM ((UserLeave a LEFT JOIN Userinfo b ON a.Userid=b.Userid) "
                                 "LEFT JOIN Dept c ON b.Deptid=c.Deptid) "
                                 "LEFT JOIN LeaveClass d ON d.Classid=a.LeaveClassid "
                                 "where a.BeginTime <= :E and a.EndTime >= :B")
                      .arg(DateTimeTextExpression(kind, QStringLiteral("a.BeginTime")),
                           DateTimeTextExpression(kind, QStringLiteral("a.EndTime")));
    QVariantMap values{{QStringLiteral("B"), begin}, {QStringLiteral("E"), end}};
    // With "<全部>" the department filter reads the joined employee row, so a period without one
    // drops out. With no employee chosen neither filter is added, and the department list is not
    // used.
    if (editors.employee == SelAllText) {
        sql += QStringLiteral(" and b.Deptid in (%1)").arg(SqlIdList(ParseIdList(editors.deptIds)));
    } else if (!editors.employee.isEmpty()) {
        sql += QStringLiteral(" and a.Userid = :Userid");
        values.insert(QStringLiteral("Userid"), UserIdOfEmployeeItem(editors.employee));
    }
    // The business trip's text is not empty, so it filters on class id 0; only the empty item
    // lists every type.
    if (!editors.leaveType.isEmpty()) {
        sql += QStringLiteral(" and a.LeaveClassid = :Classid");
        values.insert(QStringLiteral("Classid"), LeaveClassId(editors.leaveType));
    }
    sql += QStringLiteral(" order by %1, a.BeginTime").arg(NumericIdOrder(kind, QStringLiteral("a.Userid")));
    QString error;
    if (!OpenQuery(m_dm.QryFree, sql, values, &error)) {
        TellDatabaseFailure(m_op, error);
        return TActionOutcome::Failed;
    }
    return TActionOutcome::Done;
}

// One chosen employee gives a list of one id. "<全部>" takes the ids from the items shown in the
// box, not from a new query, so the command works on what the operator sees. An empty choice
// returns nothing and tells nothing, as Add has already refused it by then.
QStringList TLeavePage::chosenEmployees(const TLeaveEditors &editors, bool *told)
{
    *told = false;
    if (editors.employee != SelAllText)
        return editors.employee.isEmpty() ? QStringList() : QStringList{UserIdOfEmployeeItem(editors.employee)};
    const QStringList ids = EmployeeIdsOfItems(editors.employeeItems);
    if (ids.isEmpty()) {
        tell("NoUser", "选择的部门没有员工，请重新选择！");
        *told = true;
    }
    return ids;
}

// A failed query counts as an overlap, so nothing is written on an unchecked period; callers look
// at the error text to tell the two apart. Change passes the row's own Lsh as `except`, otherwise
// a period would collide with itself. Add passes 0, as it has no row yet.
bool TLeavePage::overlaps(const QString &userId, const QString &begin, const QString &end, int except, QString *error)
{
    // [b, e] overlaps [B, E] when b <= B < e, or b < E <= e, or B < b and e < E: periods that only
    // touch do not overlap.
    TQuery q(&m_dm);
    // The three conditions in turn: the new begin lies in an old period, the new end lies in one,
    // or the new period encloses one. Against an old 08:00 to 12:00, 11:00 to 13:00 meets the
    // first, 07:00 to 09:00 the second and 07:00 to 13:00 the third, while 12:00 to 18:00 meets
    // none.
    const bool ok = OpenQuery(q,
                              QStringLiteral("select count(*) from UserLeave where userid = :u and Lsh <> :self and "
                                             "((BeginTime <= :B and :B < EndTime) or (BeginTime < :E and :E <= EndTime) "
                                             "or (:B < BeginTime and EndTime < :E))"),
                              {{QStringLiteral("u"), userId},
                               {QStringLiteral("self"), except},
                               {QStringLiteral("B"), begin},
                               {QStringLiteral("E"), end}},
                              error);
    return !ok || q.value(0).toInt() > 0;
}

// Either checks all employees before the first insert or writes nothing: one overlap refuses the
// whole group. After the commit the list is searched with the same editors, so the new periods
// show up there.
TActionOutcome TLeavePage::Add(const TLeaveEditors &editors)
{
    if (!MayRunPageAction(MaintenanceItem::Leave, m_user, m_op))
        return TActionOutcome::Refused;
    if (editors.endDate < editors.beginDate)
        return TActionOutcome::Nothing;
    if (editors.deptIds.isEmpty() || editors.leaveType.isEmpty() || editors.employee.isEmpty()) {
        tell("Nodept", "请先选择部门和人员各请假类型！");
        return TActionOutcome::Refused;
    }
    bool told = false;
    const QStringList employees = chosenEmployees(editors, &told);
    if (employees.isEmpty())
        return TActionOutcome::Refused;
    const QString begin = BeginText(editors), end = EndText(editors);

    // The check and the rows in one transaction, so that a period stored meanwhile cannot slip in
    // between them.
    TSettingsTransaction transaction(m_dm);
    if (!transaction.begin()) {
        tell("LeaveError", "选择的请假时间范围与已有的请假记录重复！");
        return TActionOutcome::Failed;
    }
    for (const QString &id : employees) {
        QString error;
        if (overlaps(id, begin, end, 0, &error)) {
            tell("LeaveError", "选择的请假时间范围与已有的请假记录重复！");
            // An empty error means a real overlap, which is a refusal; a filled one means that the
            // check itself failed.
            return error.isEmpty() ? TActionOutcome::Refused : TActionOutcome::Failed;
        }
    }
    const int classId = LeaveClassId(editors.leaveType);
    // Decides what a refused insert means. For one named employee it fails the command; with
    // "<全部>" the row is skipped, even when the list holds just one employee, and the command still
    // ends as Done.
    const bool single = employees.size() == 1 && editors.employee != SelAllText;
    for (const QString &id : employees) {
        // A row the database refuses is left out on its own: the savepoint keeps the others.
        RunStatement(m_dm, QStringLiteral("savepoint leave_row"), {});
        const bool stored = RunStatement(
            m_dm, QStringLiteral("insert into UserLeave(userid,Whys,BeginTime,EndTime,LeaveClassid) values(:u,:w,:b,:e,:c)"),
            {{QStringLiteral("u"), id},
             {QStringLiteral("w"), editors.reason},
             {QStringLiteral("b"), begin},
             {QStringLiteral("e"), end},
             {QStringLiteral("c"), classId}});
        if (stored) {
            // Releasing the savepoint keeps the row in the transaction and frees the name for the
            // next employee.
            RunStatement(m_dm, QStringLiteral("release savepoint leave_row"), {});
            continue;
        }
        // Leaves without a commit, so the open savepoint needs no clearing of its own.
        if (single) {
            tell("LeaveError", "选择的请假时间范围与已有的请假记录重复！");
            return TActionOutcome::Failed;
        }
        // Rolling back to a savepoint undoes the failed insert but leaves the savepoint in place,
        // so it is released as well before the next round sets it again.
        RunStatement(m_dm, QStringLiteral("rollback to savepoint leave_row"), {});
        RunStatement(m_dm, QStringLiteral("release savepoint leave_row"), {});
    }
    if (!transaction.commit()) {
        tell("LeaveError", "选择的请假时间范围与已有的请假记录重复！");
        return TActionOutcome::Failed;
    }
    Search(editors);
    return TActionOutcome::Done;
}

// Unlike Add, an empty leave type is accepted and stored as class id 0. The employee may differ
// from the row's old one, so the overlap check runs against the employee now chosen.
TActionOutcome TLeavePage::Change(const QList<int> &selectedRows, const TLeaveEditors &editors)
{
    if (selectedRows.size() != 1)
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(MaintenanceItem::Leave, m_user, m_op))
        return TActionOutcome::Refused;
    if (editors.deptIds.isEmpty() || editors.employee.isEmpty()) {
        tell("Nodept", "请先选择部门和人员！");
        return TActionOutcome::Refused;
    }
    // One row belongs to one employee, so "<全部>" cannot be applied to it.
    if (editors.employee == SelAllText || editors.endDate < editors.beginDate)
        return TActionOutcome::Nothing;
    const int lsh = selectedRows.first();
    const QString userId = UserIdOfEmployeeItem(editors.employee);
    const QString begin = BeginText(editors), end = EndText(editors);

    TSettingsTransaction transaction(m_dm);
    QString error;
    if (!transaction.begin() || overlaps(userId, begin, end, lsh, &error)) {
        tell("LeaveError", "选择的请假时间范围与已有的请假记录重复！");
        return error.isEmpty() ? TActionOutcome::Refused : TActionOutcome::Failed;
    }
    int rows = 0;
    const bool stored = RunStatement(m_dm,
                                     QStringLiteral("update UserLeave set userid=:u, Whys=:w, BeginTime=:b, EndTime=:e, "
                                                    "LeaveClassid=:c where Lsh=:lsh"),
                                     {{QStringLiteral("u"), userId},
                                      {QStringLiteral("w"), editors.reason},
                                      {QStringLiteral("b"), begin},
                                      {QStringLiteral("e"), end},
                                      {QStringLiteral("c"), LeaveClassId(editors.leaveType)},
                                      {QStringLiteral("lsh"), lsh}},
                                     nullptr, &rows);
    // The row count catches a row deleted in the meantime: the update then runs without error but
    // changes 0 rows, and "saved" must not be reported. The commit comes last, so it is tried only
    // after exactly one row was changed.
    if (!stored || rows != 1 || !transaction.commit()) {
        tell("LeaveError", "选择的请假时间范围与已有的请假记录重复！");
        return TActionOutcome::Failed;
    }
    // The list is a snapshot: it shows the change once it is read again.
    if (m_dm.QryFree.isOpen())
        m_dm.QryFree.refresh();
    TellChangeSaved(m_op);
    return TActionOutcome::Done;
}

TActionOutcome TLeavePage::Delete(const QList<int> &selectedRows)
{
    if (selectedRows.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunPageAction(MaintenanceItem::Leave, m_user, m_op))
        return TActionOutcome::Refused;
    if (!m_op.Confirm(SureBoxCaption, MessageSectionText("Msg0", "确定要继续吗？")))
        return TActionOutcome::Nothing;
    const TActionOutcome outcome =
        DeleteSelectedRows(m_dm, m_op, m_user, MaintenanceItem::Leave, "UserLeave", "Lsh", selectedRows);
    // Refreshes whatever the outcome was, so the list shows what is stored even if the deletion
    // stopped early.
    if (m_dm.QryFree.isOpen())
        m_dm.QryFree.refresh();
    return outcome;
}

// Reads the row from the database instead of the list, so the editors get the stored values even
// when the list is out of date. False leaves the editors as they were.
bool TLeavePage::RowEditors(int lsh, TLeaveRowEditors &editors)
{
    const DbKind kind = m_dm.kind();
    TQuery q(&m_dm);
    if (!OpenQuery(q,
                   QStringLiteral("select a.Userid, %1 as B, %2 as E, a.Whys, a.LeaveClassid, b.Name, c.Classname "
                                  "from (UserLeave a left join Userinfo b on a.Userid=b.Userid) "
                                  "left join LeaveClass c on a.LeaveClassid=c.Classid where a.Lsh = :lsh")
                       .arg(DateTimeTextExpression(kind, QStringLiteral("a.BeginTime")),
                            DateTimeTextExpression(kind, QStringLiteral("a.EndTime"))),
                   {{QStringLiteral("lsh"), lsh}})
        || q.isEmpty())
        return false;
    const auto text = [&q](const char *field) { return q.fieldByName(QString::fromLatin1(field)).asString(); };
    const QString begin = text("B"), end = text("E");
    // In "2024-03-05 08:30:00" the first 10 characters are the date, position 10 is the separator
    // and the 8 characters from position 11 are the time.
    editors.beginDate = QDate::fromString(begin.left(10), QStringLiteral("yyyy-MM-dd"));
    editors.beginTime = QTime::fromString(begin.mid(11, 8), QStringLiteral("HH:mm:ss"));
    editors.endDate = QDate::fromString(end.left(10), QStringLiteral("yyyy-MM-dd"));
    editors.endTime = QTime::fromString(end.mid(11, 8), QStringLiteral("HH:mm:ss"));
    editors.reason = text("Whys");
    const QVariant classId = q.value(QStringLiteral("LeaveClassid"));
    // A null class id also converts to 0, so null is ruled out first. Only a stored 0 becomes the
    // business trip; otherwise the joined class name is used.
    editors.leaveType = !classId.isNull() && classId.toInt() == 0 ? BusinessTripText() : text("Classname");
    editors.employeeItem = EmployeeItemText(text("Userid"), text("Name"));
    return true;
}

std::optional<TReportRequest> TLeavePage::Report(const QDate &statisticsFrom, const QDate &statisticsTo)
{
    if (!MayRunPageAction(MaintenanceItem::Leave, m_user, m_op))
        return std::nullopt;
    return TReportRequest{BuiltinReport::Leave, statisticsFrom, statisticsTo};
}

// Never moves the end date back: begin 10 with end 8 gives 10, begin 5 with end 8 stays 8.
QDate TLeavePage::EndDateAfterBeginChange(const QDate &beginDate, const QDate &endDate)
{
    return beginDate > endDate ? beginDate : endDate;
}

// With 09:30 to 09:00 on one day the begin becomes 08:59:59.136. On different days the begin time
// is returned unchanged, since an earlier clock time is then valid for the end.
QTime TLeavePage::BeginTimeAfterTimeChange(const QDate &beginDate, const QTime &beginTime, const QDate &endDate,
                                           const QTime &endTime)
{
    // 0.00001 of a day before the end.
    if (beginDate == endDate && endTime <= beginTime)
        return endTime.addMSecs(-864);
    return beginTime;
}
