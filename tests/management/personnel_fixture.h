#pragma once
// A database of each kind with an operator who holds every personnel right (words 4, 5 and 13), a
// scripted operator, and simulated terminals over the real device library when a test starts them.
#include "access_fixture.h"
#include "core/db/query.h"

#include <map>

class PersonnelTest : public AccessTest
{
protected:
    void SetUp() override
    {
        AccessTest::SetUp();
        LoginUser.Power[4] = LoginUser.Power[5] = LoginUser.Power[13] = 0x7FFFFFFF;
        Exec("insert into Dept(DeptName, SupDeptid) values('Head', 0)");
        Exec("insert into Dept(DeptName, SupDeptid) values('Sales', 1)");
        Exec("insert into Dept(DeptName, SupDeptid) values('Works', 1)");
        sales = Scalar("select Deptid from Dept where DeptName = 'Sales'").toInt();
        works = Scalar("select Deptid from Dept where DeptName = 'Works'").toInt();
    }

    void Person(const QString &id, const QString &name, int dept, const QString &code = {})
    {
        Exec(
            "insert into Userinfo(Userid, UserCode, Name, Deptid, MgFlag, UserFlag, Groupid) values(:id, :code, :n, :d, 1, 0, 1)",
            {{"id", id}, {"code", code.isEmpty() ? id : code}, {"n", name}, {"d", dept}});
    }
    // A check-in and a template of the employee, the records a deletion removes.
    void Records(const QString &id)
    {
        Exec("insert into Checkinout(Userid, CheckTime, CheckType, Sensorid) values(:id, '2024-03-05 08:00:00', 0, 1)",
             {{"id", id}});
        Exec("insert into UserFinger(Userid, Fingerid, FPTemplate) values(:id, 0, :t)",
             {{"id", id}, {"t", QByteArray(338, '\x11')}});
    }
    int Count(const QString &table, const QString &id)
    {
        return Scalar(QString("select count(*) from %1 where Userid = :id").arg(table), {{"id", id}}).toInt();
    }
    QString Text(const QString &sql, const QVariantMap &values = {})
    {
        const QVariant v = Scalar(sql, values);
        return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }

    // A simulated terminal the library dials, holding these persons, one of the operator's terminals.
    stlx::sim::Terminal &Door(int number, const std::vector<std::uint64_t> &persons)
    {
        stlx::sim::TerminalState st;
        st.machineId = 9800 + std::uint32_t(number);
        for (std::uint64_t id : persons) {
            stlx::sim::Bytes person(st.people.recordSize, 0);
            stlx::sim::PutId(person.data(), id);
            st.people.persons.push_back(person);
        }
        stlx::sim::Terminal &t = DialledTerminal(number, st);
        Exec("insert into OpClient(OPid, ClientNumber) values(7, :n)", {{"n", number}});
        return t;
    }
    std::set<std::uint64_t> Held(stlx::sim::Terminal &t)
    {
        return sim.Locked([&] {
            std::set<std::uint64_t> out;
            for (const auto &p : t.state.people.persons)
                out.insert(stlx::sim::IdOf(p.data()));
            return out;
        });
    }

    // The operator log's texts of the logged-in operator, oldest first.
    QStringList LogLines()
    {
        QStringList lines;
        TQuery q(DM);
        q.setSql("select OPlog from OPLog where OPid = :op order by Logid");
        q.setParam("op", LoginUser.ID);
        if (q.open())
            for (q.first(); !q.eof(); q.next())
                lines << q.value(0).toString();
        return lines;
    }

    int sales = 0, works = 0;
};
