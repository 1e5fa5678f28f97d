#pragma once
// A database of each kind with a clerk logged in who holds the rights of the data-management tab
// (word 7 items 1 to 3, word 13 items 5 to 9), two departments under the company with employees, and
// helpers to put check-ins in and read them back as wall-clock texts.
#include "attendance/maintenance/maintenancecommon.h"
#include "core/languagechange.h"
#include "devicecomm/checkinstore.h"
#include "settings_fixture.h"

#include <ctime>

inline std::int32_t RightsWord(std::initializer_list<int> items)
{
    return SystemWord(items);
}

class MaintenanceTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SelAllText = QStringLiteral("<全部>");
        LoginUser.Power[7] = RightsWord({1, 2, 3});
        LoginUser.Power[13] = RightsWord({5, 6, 7, 8, 9});
        LoginUser.DeptS = QStringLiteral("0,2,3,4");
        // Company 1 > Sales 2 > North 3; Works 4 beside Sales.
        Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(2,'Sales',1)");
        Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(3,'North',2)");
        Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(4,'Works',1)");
        for (const auto &[id, name, dept] : std::initializer_list<std::tuple<const char *, const char *, int>>{
                 {"12", "Ann", 2}, {"3", "Bob", 3}, {"100", "Cid", 3}, {"7", "Dee", 4}})
            AddEmployee(id, name, dept);
    }
    void TearDown() override
    {
        RestoreZone();
        SettingsTest::TearDown();
    }

    void AddEmployee(const char *id, const char *name, int dept)
    {
        Exec("insert into Userinfo(Userid,Name,Deptid) values(:u,:n,:d)",
             {{"u", QString::fromLatin1(id)}, {"n", QString::fromLatin1(name)}, {"d", dept}});
    }

    // A check-in as a terminal stores it.
    void AddCheckin(const QString &user, const QString &time, int type = 0, qint64 sensor = 1, int workType = 0, int attFlag = 1)
    {
        CheckinRow row;
        row.Userid = user;
        row.CheckTime = time;
        row.CheckType = type;
        row.Sensorid = sensor;
        row.WorkType = workType;
        row.AttFlag = attFlag;
        ASSERT_EQ(StoreCheckin(row), CheckinStoreResult::Stored) << LastCheckinStoreError().toStdString();
    }

    // The employee's check-ins as "time type checked mask", by time.
    QStringList Checkins(const QString &user)
    {
        QStringList rows;
        TQuery q(DM);
        q.setSql(QStringLiteral("select %1 as T, CheckType, Checked, mask from Checkinout where Userid = :u order by CheckTime")
                     .arg(CheckTimeTextExpression(kind())));
        q.setParam(QStringLiteral("u"), user);
        if (q.open())
            for (q.first(); !q.eof(); q.next())
                rows << QStringLiteral("%1 %2 %3 %4")
                            .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString());
        return rows;
    }

    // The log entries as "user time type flag why operator", by Logid.
    QStringList LogEntries()
    {
        QStringList rows;
        TQuery q(DM);
        q.setSql(QStringLiteral("select userid, %1 as T, Checktype, OPFlag, Whys, OPname from CheckLog order by Logid")
                     .arg(DateTimeTextExpression(kind(), QStringLiteral("Checktime"))));
        if (q.open())
            for (q.first(); !q.eof(); q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString(), q.value(4).toString(), q.value(5).toString()}
                            .join(QLatin1Char(' '));
        return rows;
    }

    // Makes the database refuse one kind of statement on a table (optionally only for one employee),
    // as a full disk or a broken constraint would.
    void RefuseStatement(const char *table, const char *event, const char *onlyUser = nullptr)
    {
        const QString when =
            onlyUser ? QStringLiteral(" when (new.userid = '%1')").arg(QString::fromLatin1(onlyUser)) : QString();
        if (kind() == DbKind::SQLite) {
            Exec(QStringLiteral(
                     "create trigger refuse_%1_%2 before %2 on %1 for each row%3 begin select raise(abort, 'refused'); end")
                     .arg(QString::fromLatin1(table), QString::fromLatin1(event), when));
        } else {
            Exec(QStringLiteral("create or replace function refuse_statement() returns trigger language plpgsql as "
                                "$f$ begin raise exception 'refused'; end $f$"));
            Exec(QStringLiteral("create trigger refuse_%1_%2 before %2 on %1 for each row%3 execute function refuse_statement()")
                     .arg(QString::fromLatin1(table), QString::fromLatin1(event), when));
        }
    }

    // Runs the body under several time zones, among them zones whose clocks jump at the times used.
    void InZones(const std::function<void(const char *zone)> &body)
    {
        for (const char *zone : {"UTC", "Europe/Berlin", "America/Santiago", "Asia/Kolkata"}) {
            SCOPED_TRACE(zone);
            qputenv("TZ", zone);
            tzset();
            body(zone);
        }
    }
    void RestoreZone()
    {
        if (m_zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_zone);
        tzset();
    }

    static QString Sure(const char *text) { return SureBoxCaption + QLatin1Char('|') + QString::fromUtf8(text); }

    QByteArray m_zone = qgetenv("TZ");
};
