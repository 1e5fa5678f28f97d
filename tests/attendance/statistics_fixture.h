#pragma once
// A small company for the statistics tab's tests on each kind of database: one day slot 08:00-17:00
// worked daily by three employees of one department, and a few days of check-ins of the first of them
// (Li, 41): late by 15 minutes on Monday, a duplicate punch and a punch of another state on Tuesday, an
// out-state punch at the start of work on Wednesday. The operator may do everything on the tab.
#include "attendance/rules.h"
#include "attendance/timetext.h"
#include "core/operatorrights.h"
#include "dbtest.h"

#include <QDate>

class StatisticsDbTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        UseMinuteRules();
        Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(1,'Works',0)");
        Exec("insert into TimeTable(Timeid,Timename,Intime,Outtime,BIntime,EIntime,BOuttime,EOuttime,Latetime,Leavetime,"
             "Workdays,Longtime,MustIn,MustOut,IsFreeTime,IsOverTime) "
             "values(1,'Day','08:00','17:00','07:00','09:00','16:30','19:00',0,0,1,480,1,1,0,0)");
        Exec("insert into Schedule(Schid,Schname,Cycles,Units) values(1,'Daily',1,0)");
        Exec("insert into SchTime(Schid,BeginDay,Timeid) values(1,0,1)");
        for (const char *id : {"41", "42", "43"}) {
            Exec("insert into Userinfo(Userid,Name,Deptid,IsAtt,Isrest,Isovertime,ClassFlag) values(:u,:n,1,1,0,1,1)",
                 {{"u", id}, {"n", QStringLiteral("E%1").arg(QLatin1String(id))}});
            Exec("insert into Usershift(userid,Schid,BeginDate,EndDate) values(:u,1,'2024-01-01','2024-12-31')", {{"u", id}});
        }
        AddCheck("41", "2024-03-04 08:15:00", 0);
        AddCheck("41", "2024-03-04 17:00:00", 1);
        AddCheck("41", "2024-03-05 07:55:00", 0);
        AddCheck("41", "2024-03-05 07:55:30", 0);
        AddCheck("41", "2024-03-05 12:00:00", 2);
        AddCheck("41", "2024-03-05 17:05:00", 1);
        AddCheck("41", "2024-03-06 08:00:00", 1);
        AddCheck("41", "2024-03-06 17:00:00", 1);
        AddCheck("42", "2024-03-04 08:00:00", 0);
        AddCheck("42", "2024-03-04 17:00:00", 1);

        operatorUser.ID = 1;
        operatorUser.Name = "CLERK";
        operatorUser.DeptS = "0,1";
        operatorUser.Power[8] = 1 | 2 | 4 | 8 | 16 | 32;
        LoginUser = operatorUser;
    }
    void TearDown() override
    {
        LoginUser = {};
        DbTest::TearDown();
    }

    // A check-in; returns its Logid.
    int AddCheck(const QString &id, const QString &time, int type)
    {
        Exec("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,Checked) values(:u,:t,:c,1,0,1,0)",
             {{"u", id}, {"t", time}, {"c", type}});
        return Scalar("select max(Logid) from Checkinout").toInt();
    }
    int Count(const QString &sql) { return Scalar(sql).toInt(); }

    // Every item in minutes, rounded to the nearest minute.
    static void UseMinuteRules()
    {
        BasePar = TBasePar();
        BasePar.DayLong = 480;
        BasePar.MinWorkLong = 10;
        BasePar.MaxWorkLong = 720;
        BasePar.WOvertime = 1;
        BasePar.gw_leave1 = 24;
        for (int i = 0; i < StatItemCount; ++i)
            StatRules[size_t(i)] = {StatItemKeys[size_t(i)], 0, 1, 2, false, false, QByteArray(1, "NLEBQAOJF"[i])};
    }

    static QDate Monday() { return QDate(2024, 3, 4); }

    TLoginUser operatorUser;
};
