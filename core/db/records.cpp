/*
 * Reads and writes the employee, leave-class, operator-log and parameter tables through the data
 * module DM. Several functions borrow a query object that DM shares: they close it, set its SQL
 * and parameters, then run it, so a caller must not be reading a result from DM->Qry across such a
 * call. The others build a query of their own and leave the shared ones alone. Nothing here begins
 * or commits a transaction, so a caller that needs several steps to succeed together must open one
 * around them.
 */
#include "core/db/records.h"

#include "core/db/datamodule.h"
#include "core/db/dbvalues.h"
#include "core/language.h"

#include <QSet>
#include <QSqlQuery>

// Order and duplicates are kept: "3, x,,5,3" gives 3, 5, 3.
QList<int> ParseIdList(const QString &commaList)
{
    QList<int> ids;
    for (const QString &piece : commaList.split(',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        if (ok)
            ids << id;
    }
    return ids;
}

QString SqlIdList(const QList<int> &ids)
{
    // An empty "in ()" is not standard SQL, so the list always holds at least one number.
    if (ids.isEmpty())
        return QStringLiteral("0");
    QStringList parts;
    for (int id : ids)
        parts << QString::number(id);
    return parts.join(',');
}

void WriteOperatorLog(int operatorId, const QString &text)
{
    TQuery &q = DM->QryOlog;
    q.close();
    q.setSql(QStringLiteral("Insert into Oplog(Opid,Oplog,Optime) values(:Opid,:Oplog,:Optime)"));
    q.setParam(QStringLiteral("Opid"), operatorId);
    q.setParam(QStringLiteral("Oplog"), text);
    q.setParam(QStringLiteral("Optime"), QDateTime::currentDateTime());
    q.execSql();
    q.close();
}

bool DeleteUserRecords(const QString &userId, QString *error)
{
    TQuery &q = DM->Qry;
    // Table names cannot be bound as parameters, so they come from this fixed list. The deletes
    // run one by one: if the third fails, the first two have already run, and only a rollback by
    // the caller brings their rows back.
    for (const char *table :
         {"Checkinout", "CheckLog", "Usershift", "UserTempshift", "UserLeave", "UserPower", "UserFinger", "UserAutoClass"}) {
        q.close();
        q.setSql(QStringLiteral("Delete From %1 where Userid=:Userid").arg(QLatin1String(table)));
        q.setParam(QStringLiteral("Userid"), userId);
        if (!q.execSql()) {
            if (error)
                *error = q.lastError();
            return false;
        }
    }
    q.close();
    return true;
}

bool MarkUserLeft(const QString &userId, QString *error)
{
    TQuery &q = DM->Qry;
    q.close();
    // The row itself stays, but its former department number is overwritten.
    q.setSql(QStringLiteral("Update Userinfo set Deptid=-1 where Userid=:Userid"));
    q.setParam(QStringLiteral("Userid"), userId);
    const bool ok = q.execSql();
    if (!ok && error)
        *error = q.lastError();
    q.close();
    return ok;
}

QString GetUserDeviceList(const QString &userId)
{
    TQuery &q = DM->QryMachine;
    // The query is opened only when closed and stays open afterwards, so a later call reuses it
    // without running it again here.
    if (!q.isOpen() && !q.open())
        return {};
    const int user = q.fieldIndex(QStringLiteral("Userid"));
    const int client = q.fieldIndex(QStringLiteral("clientnumber"));
    // The predicate stays set after this function returns, so it captures the column index and the
    // id by value.
    q.setFilterPredicate([user, userId](const DataRow &row) { return row[user].toString() == userId; });
    QStringList numbers;
    for (q.first(); !q.eof(); q.next())
        numbers << DbText(q.value(client));
    return numbers.join(',');
}

QHash<QString, QString> UserDeviceLists()
{
    QHash<QString, QStringList> numbers;
    QSqlQuery q(DM->database());
    q.setForwardOnly(true);
    // The order of the rights query, so that each list comes out as GetUserDeviceList joins it.
    if (q.exec(QStringLiteral("select Userid, clientnumber from UserPower order by Userid,clientnumber")))
        while (q.next())
            numbers[q.value(0).toString()] << DbText(q.value(1));
    // An employee without rights has no entry, and a failed select gives an empty hash.
    QHash<QString, QString> lists;
    lists.reserve(numbers.size());
    for (auto it = numbers.cbegin(); it != numbers.cend(); ++it)
        lists.insert(it.key(), it.value().join(QLatin1Char(',')));
    return lists;
}

bool GrantUserDevices(const QString &userId, const QString &commaList)
{
    const QList<int> wanted = ParseIdList(commaList);
    if (wanted.isEmpty())
        return true;
    TQuery terminals(DM);
    terminals.setSql(QStringLiteral("select clientnumber from fingerclient order by clientnumber"));
    if (!terminals.open())
        return false;
    terminals.setIndexFieldNames(QStringLiteral("clientnumber"));
    // The rights he has are looked up first rather than left to a refused insert, which would end the
    // caller's transaction on the server.
    TQuery held(DM);
    held.setSql(QStringLiteral("select clientnumber from userpower where userid=:userid"));
    held.setParam(QStringLiteral("userid"), userId);
    if (!held.open())
        return false;
    QSet<int> granted;
    for (held.first(); !held.eof(); held.next())
        granted.insert(held.value(0).toInt());
    TQuery insert(DM);
    insert.setSql(
        QStringLiteral("insert into userpower(userid,clientnumber,powerflag) values(:userid,:clientnumber,:powerflag)"));
    bool ok = true;
    for (int number : wanted) {
        // Unknown terminals are passed over without counting as failures: with terminals 1 to 5
        // and no rights held, "3,3,9" inserts 3 once and still returns true.
        if (granted.contains(number) || !terminals.locate(QStringLiteral("clientnumber"), {number}))
            continue;
        insert.setParam(QStringLiteral("userid"), userId);
        insert.setParam(QStringLiteral("clientnumber"), number);
        insert.setParam(QStringLiteral("powerflag"), 0);
        // The insert stands left of && so that it runs even after an earlier one failed.
        ok = insert.execSql() && ok;
        granted.insert(number);
    }
    return ok;
}

QStringList LeaveClassListItems()
{
    // These two items come first even when the query fails; class names start at index 2.
    QStringList items{QString(), TranslateText(QStringLiteral("Resource"), QStringLiteral("Beaway"), QStringLiteral("公出"))};
    TQuery q(DM);
    q.setSql(QStringLiteral("Select Classname from LeaveClass order by Classid"));
    if (q.open())
        for (q.first(); !q.eof(); q.next())
            items << q.fieldByName(QStringLiteral("Classname")).asString();
    return items;
}

int GetLeaveClassColor(const QString &className)
{
    TQuery &q = DM->Qry;
    q.close();
    q.setSql(QStringLiteral("select ViewColor from LeaveClass where Classname=:Classname"));
    q.setParam(QStringLiteral("Classname"), className);
    // White also stands for a null colour or a failed query.
    int color = 0xFFFFFF;
    if (q.open() && !q.isEmpty() && !q.fieldByName(QStringLiteral("ViewColor")).isNull())
        color = q.fieldByName(QStringLiteral("ViewColor")).asInteger();
    q.close();
    return color;
}

bool SaveCustomFieldList(const QStringList &names, QString &cachedList)
{
    QString list;
    // Each name gets a trailing comma, so a and b give "a,b,", and no names give an empty string.
    for (const QString &name : names)
        list += name + QLatin1Char(',');
    if (list == cachedList)
        return false;
    TQuery &q = DM->Qry;
    q.close();
    q.setSql(QStringLiteral("update BasePara set CustomField=:CustomField"));
    q.setParam(QStringLiteral("CustomField"), list);
    const bool ok = q.execSql();
    q.close();
    // After a failed update the cache keeps its old value, so the next call with the same names
    // tries again. False therefore means either unchanged or failed.
    if (ok)
        cachedList = list;
    return ok;
}
