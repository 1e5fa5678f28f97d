#pragma once
// A small company for the records tests: two departments and one outside the operator's list,
// terminals of each use, and the rights of an operator who may query and export records.
#include "core/operatorrights.h"
#include "dbtest.h"

#include <QFile>

class RecordsDbTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(1,'Works',0)");
        Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(2,'Office',0)");
        Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(3,'Elsewhere',0)");
        const struct
        {
            const char *id, *code, *name;
            int dept;
        } users[] = {{"5", "E5", "Ann", 1}, {"10", "", "Bo", 1}, {"9", "E9", "张三", 2}, {"77", "E77", "Cy", 3}};
        for (const auto &u : users)
            Exec("insert into Userinfo(Userid,UserCode,Name,Deptid) values(:u,:c,:n,:d)",
                 {{"u", u.id}, {"c", u.code}, {"n", QString::fromUtf8(u.name)}, {"d", u.dept}});
        // Terminal 3 for attendance, 5 for doors, 7 for both; terminal 9 is not known.
        const struct
        {
            int number, use;
            const char *name;
        } terminals[] = {{3, 0, "Gate, north"}, {5, 1, "Door"}, {7, 2, "Hall"}};
        for (const auto &t : terminals)
            Exec("insert into FingerClient(Clientid,ClientNumber,ClientName,deviceflag) values(:n,:n,:c,:f)",
                 {{"n", t.number}, {"c", t.name}, {"f", t.use}});
        Exec("insert into Status(Statusid,StatusChar,StatusText) values(0,'I',:t)", {{"t", QString::fromUtf8("上班")}});
        Exec("insert into Status(Statusid,StatusChar,StatusText) values(1,'O',:t)", {{"t", QString::fromUtf8("下班")}});
        user.Name = "CLERK";
        user.Power[6] = 1 | 2 | 4;  // records: query and export
        user.Power[13] = 1 | 2 | 4; // data: export and import records
    }

    // A check-in stored as a test's fixture; returns its Logid.
    int AddRecord(const QString &userId, const QString &time, int sensor, int attFlag = 1, int type = 0, int work = 0)
    {
        Exec("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,Checked,Exported,OpenDoorFlag,"
             "temperature,whynoopen,mask) values(:u,:t,:c,:s,:w,:a,0,0,1,36.5,0,1)",
             {{"u", userId}, {"t", time}, {"c", type}, {"s", sensor}, {"w", work}, {"a", attFlag}});
        return Scalar("select max(Logid) from Checkinout").toInt();
    }

    QByteArray ReadBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    TLoginUser user;
};
