#pragma once
// Rights on terminals: device groups, access groups, terminal rows with or without a simulated
// terminal behind them, and what a terminal and the rights grid hold.
#include "access_fixture.h"
#include "core/db/query.h"
#include "management/access/accessgroups.h"
#include "management/access/setpower.h"

using namespace stlx;

class SetPowerTest : public AccessTest
{
protected:
    void SetUp() override
    {
        AccessTest::SetUp();
        Exec("insert into DeviceGroup(devicegroupname, supdevicegroupid) values('Hall', 1)");
        Exec("insert into DeviceGroup(devicegroupname, supdevicegroupid) values('Gate', 1)");
        hall = Scalar("select devicegroupid from DeviceGroup where devicegroupname = 'Hall'").toInt();
        gate = Scalar("select devicegroupid from DeviceGroup where devicegroupname = 'Gate'").toInt();
        AccessGroup(2, "Day");
        AccessGroup(5, "Night");
    }

    // A terminal row without a simulated terminal behind it.
    void TerminalRow(int number, int group)
    {
        Exec("insert into FingerClient(Clientid, ClientNumber, ClientName, FloorID, LinkMode, DeviceType) values(:n, :n, :name, "
             ":g, 1, 0)",
             {{"n", number}, {"name", QString("T%1").arg(number)}, {"g", group}});
    }

    // A simulated terminal (the library dials it) holding persons (id -> access group), in a device
    // group, one of the clerk's terminals.
    sim::Terminal &Door(int number, int group, const std::map<std::uint64_t, std::uint8_t> &persons)
    {
        sim::TerminalState st;
        st.machineId = 9700 + std::uint32_t(number);
        for (const auto &[id, accessGroup] : persons) {
            sim::Bytes person(st.people.recordSize, 0);
            sim::PutId(person.data(), id);
            person[st.people.recordSize - GroupFromEnd] = accessGroup;
            st.people.persons.push_back(person);
        }
        sim::Terminal &t = DialledTerminal(number, st);
        Exec("update FingerClient set FloorID = :g where ClientNumber = :n", {{"g", group}, {"n", number}});
        Exec("insert into OpClient(OPid, ClientNumber) values(7, :n)", {{"n", number}});
        return t;
    }
    // What a terminal holds: person id -> access group.
    std::map<std::uint64_t, int> Held(sim::Terminal &t)
    {
        return sim.Locked([&] {
            std::map<std::uint64_t, int> out;
            for (const auto &p : t.state.people.persons)
                out[sim::IdOf(p.data())] = p[p.size() - GroupFromEnd];
            return out;
        });
    }
    std::size_t Frames(sim::Terminal &t)
    {
        return sim.Locked([&] { return t.received.size(); });
    }
    // The grid's rows in their order: "number:yesno:group id:group text".
    QStringList Grid()
    {
        QStringList rows;
        TMemTable &power = DM->Mempower;
        for (power.first(); !power.eof(); power.next())
            rows << QString("%1:%2:%3:%4")
                        .arg(power.fieldByName("clientnumber").asString(), power.fieldByName("yesno").asBoolean() ? "1" : "0",
                             power.fieldByName("accessgroupid").asString(), power.fieldByName("accessgroupname").asString());
        return rows;
    }

    // The access group sits seventh from the end of the terminal's 40-byte person record (then the
    // mode, the finger bits, two reserved bytes and the special byte).
    static constexpr std::size_t GroupFromEnd = 7;
    int hall = 0, gate = 0;
    const QString closed = QString::fromUtf8("0-常闭组");
    const QString open = QString::fromUtf8("1-常开组");
};
