/*
 * Builds the SQL that lists, counts and deletes attendance records, and the lists from which an
 * operator picks. A builder returns a RecordStatement: the text in sql, the values for its named
 * placeholders in values, and a message in error when the terminal numbers cannot be read. In that
 * case sql stays empty, so error has to be looked at before the statement is run. Listing,
 * counting and deleting share the same period condition and the same two bounds.
 */
#include "attendance/records/recordquery.h"

#include "attendance/records/recordtexts.h"
#include "core/db/datamodule.h"
#include "core/db/records.h"
#include "core/db/sqldialect.h"
#include "devicecomm/checkinstore.h"

#include <QSqlQuery>

namespace {

const QString FourBlanks = QStringLiteral("    ");

// Every column of V_Record; the time as text so that it never passes through a time zone.
QString RecordColumns(DbKind kind)
{
    return QStringLiteral("Logid, Userid, UserCode, Name, %1 as CheckTime, CheckType, Statusid, StatusChar, StatusText, "
                          "Sensorid, Clientid, ClientName, DeptName, Deptid, Duty, WorkType, AttFlag, Checked, Exported, "
                          "OpenDoorFlag, temperature, mask, whynoopen, deviceflag")
        .arg(CheckTimeTextExpression(kind));
}

// A record that carries no flags at all is not an invalid one.
const QString NotInvalid = QStringLiteral("coalesce(AttFlag,0) <> 128");
// Needs no coalesce: in SQL a null compared with 128 is not true, so a record without flags does
// not match.
const QString IsInvalid = QStringLiteral("AttFlag = 128");
const QString InPeriod = QStringLiteral("CheckTime >= :PeriodStart and CheckTime <= :PeriodEnd");

// The period and the terminal numbers of the filter added to a condition; false (s.error says why)
// when a terminal number is not one.
bool AddPeriodAndTerminals(const RecordQueryFilter &filter, QString &where, RecordStatement &s)
{
    where += QStringLiteral(" and ") + InPeriod;
    s.values.insert(QStringLiteral("PeriodStart"), PeriodStartText(filter.from));
    s.values.insert(QStringLiteral("PeriodEnd"), PeriodEndText(filter.to));
    // Blank text means every terminal. where must already hold a condition when it comes in,
    // because each part added here starts with "and".
    if (filter.terminalNumbers.trimmed().isEmpty())
        return true;
    bool ok = false;
    QString bad;
    const QList<int> numbers = ParseTerminalNumbers(filter.terminalNumbers, &ok, &bad);
    if (!ok) {
        s.error = FormatText(RecordResourceText("NotANumber", "'%s' 不是有效的数字"), {bad});
        s.values.clear();
        return false;
    }
    // The comma in the text decides, not the count: "5," gives in (5), while "5" is bound as a
    // value. numbers has a first entry by now, since text without any number was refused above.
    if (filter.terminalNumbers.contains(QLatin1Char(','))) {
        where += QStringLiteral(" and Sensorid in (%1)").arg(SqlIdList(numbers));
    } else {
        where += QStringLiteral(" and Sensorid = :Sensorid");
        s.values.insert(QStringLiteral("Sensorid"), numbers.first());
    }
    return true;
}

} // namespace

QStringList RecordKindItems()
{
    QStringList items = {QStringLiteral("全部"), QStringLiteral("考勤"), QStringLiteral("门禁"), QStringLiteral("考勤和门禁")};
    const QStringList translated = TranslateText(QStringLiteral("FrmMain"), QStringLiteral("E_RecordFlag.Items.Text"), QString())
                                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                       .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Names are replaced by position. A translation with fewer lines leaves the remaining built-in
    // names, and surplus lines are ignored. The invalid kind is added afterwards because its text
    // comes from another resource.
    for (int i = 0; i < std::min<int>(items.size(), translated.size()); ++i)
        items[i] = translated.at(i);
    items << RecordResourceText("Attflag9", "Invalid record");
    return items;
}

QString PeriodStartText(const QDate &from)
{
    return from.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

QString PeriodEndText(const QDate &to)
{
    // Midnight after the last day, so that the whole of that day counts: 2024-02-29 gives
    // "2024-03-01 00:00:00".
    return to.addDays(1).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

QList<int> ParseTerminalNumbers(const QString &text, bool *ok, QString *badItem)
{
    QList<int> numbers;
    *ok = true;
    // "3, 5,,7" gives 3, 5 and 7. "3,x" gives an empty list and the bad item "x", although 3 was
    // read. ok must point to a bool, while badItem may be null.
    for (const QString &item : text.split(QLatin1Char(','))) {
        const QString trimmed = item.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool isNumber = false;
        const int number = trimmed.toInt(&isNumber);
        if (!isNumber) {
            *ok = false;
            if (badItem)
                *badItem = trimmed;
            return {};
        }
        numbers << number;
    }
    // Blank text or commas alone count as an error too, with the whole trimmed text as the bad
    // item.
    if (numbers.isEmpty()) {
        *ok = false;
        if (badItem)
            *badItem = text.trimmed();
    }
    return numbers;
}

RecordStatement BuildRecordQuery(DbKind kind, const RecordQueryFilter &filter)
{
    RecordStatement s;
    QString where;
    const auto kindIs = [&filter](RecordKind k) { return filter.recordKind == static_cast<int>(k); };
    if (kindIs(RecordKind::Invalid)) {
        // Invalid records belong to no listed employee: the whole period's, whatever was chosen.
        where = IsInvalid;
    } else {
        if (!filter.userId.isEmpty()) {
            where = QStringLiteral("Userid = :Userid");
            s.values.insert(QStringLiteral("Userid"), filter.userId);
        } else {
            // The brackets around the "or" are needed because the conditions added later are
            // joined with "and", which binds tighter: without them the period would not limit the
            // invalid records.
            const QString depts = QStringLiteral("Deptid in (%1)").arg(SqlIdList(ParseIdList(filter.deptIds)));
            // With every kind, the invalid records of the period are listed with the departments.
            where = filter.recordKind <= static_cast<int>(RecordKind::All) ? QStringLiteral("(%1 or %2)").arg(IsInvalid, depts)
                                                                           : depts;
        }
        // A missing deviceflag counts as 0 and so as attendance; the other two kinds ask for
        // exactly 1 or 2, which a null does not match.
        if (kindIs(RecordKind::Attendance))
            where += QStringLiteral(" and ") + NotInvalid + QStringLiteral(" and coalesce(deviceflag,0) = 0");
        else if (kindIs(RecordKind::DoorAccess))
            where += QStringLiteral(" and ") + NotInvalid + QStringLiteral(" and deviceflag = 1");
        else if (kindIs(RecordKind::AttendanceAndDoor))
            where += QStringLiteral(" and ") + NotInvalid + QStringLiteral(" and deviceflag = 2");
    }
    if (!AddPeriodAndTerminals(filter, where, s))
        return s;
    // Logid settles the order of records with the same user and time, so repeated queries list
    // them alike.
    s.sql = QStringLiteral("select %1 from V_Record where %2 order by %3, CheckTime, Logid")
                .arg(RecordColumns(kind), where, NumericIdOrder(kind, QStringLiteral("Userid")));
    return s;
}

RecordStatement BuildUnenteredEmployeeRecords(DbKind kind, const RecordQueryFilter &filter)
{
    RecordStatement s;
    // Of the filter, only the period and the terminals count here. The unqualified names in the
    // shared conditions belong to Checkinout, the only table of the outer select.
    QString where = QStringLiteral("not exists (select 1 from Userinfo u where u.Userid = c.Userid) and ") + NotInvalid;
    if (!AddPeriodAndTerminals(filter, where, s))
        return s;
    s.sql = QStringLiteral("select c.Userid, count(*) as n from Checkinout c where %1 group by c.Userid order by %2")
                .arg(where, NumericIdOrder(kind, QStringLiteral("c.Userid")));
    return s;
}

RecordStatement BuildDeleteInvalidRecords(const RecordQueryFilter &filter)
{
    // Only the period limits what is deleted: the user, departments, kind and terminal numbers of
    // the filter are not used.
    RecordStatement s;
    s.sql = QStringLiteral("delete from Checkinout where AttFlag = 128 and ") + InPeriod;
    s.values.insert(QStringLiteral("PeriodStart"), PeriodStartText(filter.from));
    s.values.insert(QStringLiteral("PeriodEnd"), PeriodEndText(filter.to));
    return s;
}

QString EmployeeItemText(const QString &userId, const QString &name)
{
    return userId + FourBlanks + name;
}

QString UserIdOfEmployeeItem(const QString &item)
{
    // The first run of four blanks ends the id, so a name may hold such a run but an id may not.
    // An item without one is taken whole as the id.
    const qsizetype at = item.indexOf(FourBlanks);
    return at < 0 ? item : item.left(at);
}

QStringList RecordEmployeeItems(TDM &dm, const QString &deptIds)
{
    QStringList items;
    QSqlQuery q(dm.database());
    q.setForwardOnly(true);
    // A failed query gives the same empty list as departments without employees.
    if (!q.exec(QStringLiteral("select Userid, Name from Userinfo where Deptid in (%1) order by %2, Userid")
                    .arg(SqlIdList(ParseIdList(deptIds)), NumericIdOrder(dm.kind(), QStringLiteral("Userid")))))
        return items;
    while (q.next())
        items << EmployeeItemText(q.value(0).toString(), q.value(1).toString());
    return items;
}
