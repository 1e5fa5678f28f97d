#pragma once
// The scheduling tabs on a database of each kind: an operator holding the three items of rights word 2,
// small helpers that store slots, shifts and employees directly, and a switch that makes the database
// refuse the inserts into one table (for one employee), to show what a failed save leaves behind.
#include "settings/scheduling.h"
#include "settings_fixture.h"

// The names of one grid row, joined with "|".
inline QString RowNames(const TSlotGrid &grid, int row)
{
    QStringList names;
    for (int column = 1; column <= SlotsPerDay; ++column)
        names << grid.Cell(row, column);
    return names.join(QLatin1Char('|'));
}

class SchedulingTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        LoginUser.Power[2] = SystemWord({1, 2, 3});
        LoginUser.DeptS = QStringLiteral("0,1,2");
    }

    int AddSlot(const QString &name, const QString &on = QStringLiteral("08:00"), const QString &off = QStringLiteral("17:00"))
    {
        Exec("insert into TimeTable (Timename, Intime, Outtime, BIntime, EIntime, BOuttime, EOuttime, Latetime, Leavetime, "
             "Workdays, Longtime, MustIn, MustOut, IsFreeTime, IsOverTime) "
             "values (:n, :on, :off, :on, :on, :off, :off, 5, 5, 1, 480, 1, 1, 0, 0)",
             {{"n", name}, {"on", on}, {"off", off}});
        return Scalar("select max(Timeid) from TimeTable").toInt();
    }

    int AddShift(const QString &name, int cycles = 1, int units = 1, bool isDefault = false)
    {
        Exec("insert into Schedule (Schname, Cycles, Units, IsDefault) values (:n, :c, :u, :d)",
             {{"n", name}, {"c", cycles}, {"u", units}, {"d", isDefault ? 1 : 0}});
        return Scalar("select max(Schid) from Schedule").toInt();
    }

    void AddEmployee(const QString &userid, int deptId = 1, int classFlag = 0, const QString &code = {}, const QString &name = {})
    {
        Exec("insert into Userinfo (Userid, UserCode, Name, Deptid, ClassFlag, Isrest) values (:u, :c, :n, :d, :f, 0)",
             {{"u", userid},
              {"c", code.isEmpty() ? userid : code},
              {"n", name.isEmpty() ? "E" + userid : name},
              {"d", deptId},
              {"f", classFlag}});
    }

    int Count(const QString &sql, const QVariantMap &params = {}) { return Scalar(sql, params).toInt(); }

    // The rows of a table for one employee as "a|b|c" texts in the given order.
    QStringList Rows(const QString &sql, const QVariantMap &params = {})
    {
        QStringList rows;
        TQuery q(DM);
        q.setSql(sql);
        for (auto it = params.begin(); it != params.end(); ++it)
            q.setParam(it.key(), it.value());
        EXPECT_TRUE(q.open()) << q.lastError().toStdString();
        for (q.first(); !q.eof(); q.next()) {
            QStringList fields;
            for (int i = 0; i < q.fieldCount(); ++i)
                fields << q.field(i).asString();
            rows << fields.join(QLatin1Char('|'));
        }
        return rows;
    }

    // From now on the database refuses every insert into `table` whose `column` equals `literal` (SQL).
    void RefuseInserts(const QString &table, const QString &column, const QString &literal)
    {
        if (kind() == DbKind::PostgreSQL) {
            Exec(QStringLiteral("create function refuse_rows() returns trigger as $$ begin if new.%1 = %2 then "
                                "raise exception 'refused'; end if; return new; end $$ language plpgsql")
                     .arg(column.toLower(), literal));
            Exec(QStringLiteral("create trigger refuse_rows before insert on %1 for each row execute function refuse_rows()")
                     .arg(table));
        } else {
            Exec(QStringLiteral("create trigger refuse_rows before insert on %1 when new.%2 = %3 "
                                "begin select raise(abort, 'refused'); end")
                     .arg(table, column, literal));
        }
    }
};
