/*
 * Gives the data-management pages their picker items, time texts and audit rows. A picker is
 * filled from Userinfo as texts, and the ids are later cut back out of those texts, so both
 * directions depend on the same item format. AppendCheckLog writes what a page changed in a single
 * insert.
 */
#include "attendance/maintenance/maintenancecommon.h"

#include "core/db/datamodule.h"
#include "core/db/records.h"
#include "core/db/sqldialect.h"
#include "core/languagechange.h"
#include "core/login/pageaction.h"

namespace {

// An unset value becomes a null that still has its integer type, so the statement stores NULL and
// not 0.
QVariant Optional(const std::optional<qint64> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::LongLong));
}
QVariant Optional(const std::optional<int> &value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Int));
}
} // namespace

QStringList DepartmentEmployeeItems(TDM &dm, const QString &deptIds, bool withAll)
{
    QStringList items;
    if (withAll)
        items << SelAllText;
    TQuery q(&dm);
    // A list of ids cannot be bound as one parameter, so it is parsed into ids and rebuilt before
    // it enters the SQL text.
    const QString sql = QStringLiteral("select Userid, Name from Userinfo where Deptid in (%1) order by %2")
                            .arg(SqlIdList(ParseIdList(deptIds)), NumericIdOrder(dm.kind(), QStringLiteral("Userid")));
    // If the query cannot be opened, the caller gets no error, just the list so far: SelAllText or
    // nothing.
    if (OpenQuery(q, sql, {}))
        for (q.first(); !q.eof(); q.next())
            items << EmployeeItemText(q.fieldByName(QStringLiteral("Userid")).asString(),
                                      q.fieldByName(QStringLiteral("Name")).asString());
    return items;
}

QStringList EmployeeIdsOfItems(const QStringList &items)
{
    QStringList ids;
    for (const QString &item : items) {
        if (item == SelAllText)
            continue;
        // Duplicate items give duplicate ids.
        const QString id = UserIdOfEmployeeItem(item).trimmed();
        if (!id.isEmpty())
            ids << id;
    }
    return ids;
}

QString WallClockText(const QDate &date, const QTime &time)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

QString DateTimeTextExpression(DbKind kind, const QString &column)
{
    // For PostgreSQL, "Checktime" becomes to_char(Checktime,'YYYY-MM-DD HH24:MI:SS'); for other
    // kinds the column name comes back as it is.
    return kind == DbKind::PostgreSQL ? QStringLiteral("to_char(%1,'YYYY-MM-DD HH24:MI:SS')").arg(column) : column;
}

bool AppendCheckLog(TDM &dm, const TCheckLogEntry &entry, QString *error)
{
    // Each bound name must match its placeholder. Sensorid, worktype and attflag stay NULL when
    // unset, so an undo can tell "not logged" from a logged zero.
    return RunStatement(dm,
                        QStringLiteral("insert into CheckLog(Userid,Checktime,Checktype,Sensorid,worktype,attflag,OPFlag,"
                                       "Whys,OPname) values(:Userid,:Checktime,:Checktype,:Sensorid,:worktype,:attflag,"
                                       ":OPFlag,:Whys,:OPname)"),
                        {{QStringLiteral("Userid"), entry.Userid},
                         {QStringLiteral("Checktime"), entry.Checktime},
                         {QStringLiteral("Checktype"), entry.Checktype},
                         {QStringLiteral("Sensorid"), Optional(entry.Sensorid)},
                         {QStringLiteral("worktype"), Optional(entry.WorkType)},
                         {QStringLiteral("attflag"), Optional(entry.AttFlag)},
                         {QStringLiteral("OPFlag"), entry.OPFlag},
                         {QStringLiteral("Whys"), entry.Whys},
                         {QStringLiteral("OPname"), entry.OPname}},
                        error);
}

QString ForgottenPunchReason()
{
    return ResourceText("RecordEditWhys1", "忘记签到/签退处理");
}

QString GroupLatenessReason()
{
    return ResourceText("RecordEditWhys2", "集体迟到/早退处理");
}
