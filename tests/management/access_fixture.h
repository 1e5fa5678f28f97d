#pragma once
// A database of each kind with an operator who holds the door-access rights (word 1 item 9, word 4
// items 5 and 6) and a scripted operator; the device library and simulated terminals when a test
// starts them.
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorrights.h"
#include "devicecomm/persontransfer.h"
#include "devicecomm_fixture.h"
#include "settings_fixture.h"

#include <map>

class AccessTest : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        DeviceCommTest::SetUp();
        BusyFlag = false;
        LoginUser = TLoginUser();
        LoginUser.ID = 7;
        LoginUser.Name = QStringLiteral("CLERK");
        LoginUser.Power[1] = SystemWord({9});
        LoginUser.Power[4] = SystemWord({5, 6}); // the rights word of its area, as for word 1
    }
    void TearDown() override
    {
        BusyFlag = false;
        LoginUser = TLoginUser();
        DeviceCommTest::TearDown();
    }

    static QString Box(const char *text) { return MsgBoxCaption + QLatin1Char('|') + QString::fromUtf8(text); }
    static QString NoRight() { return Box("没有操作权限！"); }

    // An employee as the personnel grid hands him over, with his Userinfo row.
    TSelectedEmployee Employee(const QString &id, const QString &name)
    {
        Exec("insert into Userinfo(Userid, UserCode, Name, MgFlag, UserFlag, Groupid) values(:id, :id, :n, 1, 0, 0)",
             {{"id", id}, {"n", name}});
        return {id, "", name, "", "1", "0", "0", "", ""};
    }
    void Right(const QString &id, int terminal, int group)
    {
        Exec("insert into UserPower(Userid, ClientNumber, PowerFlag) values(:u, :c, :p)",
             {{"u", id}, {"c", terminal}, {"p", group}});
    }
    // The rights of an employee: terminal -> group.
    std::map<int, int> Rights(const QString &id)
    {
        std::map<int, int> out;
        TQuery q(DM);
        q.setSql("select ClientNumber, PowerFlag from UserPower where Userid = :u");
        q.setParam("u", id);
        EXPECT_TRUE(q.open());
        for (q.first(); !q.eof(); q.next())
            out[q.value(0).toInt()] = q.value(1).toInt();
        return out;
    }
    void AccessGroup(int id, const QString &name)
    {
        Exec("insert into AccessGroup(AccessGroupid, AccessGroupName, AccessTimeid1, AccessTimeid2, AccessTimeid3, AccessTimeid4)"
             " values(:id, :n, 0, 0, 0, 0)",
             {{"id", id}, {"n", name}});
    }
};
