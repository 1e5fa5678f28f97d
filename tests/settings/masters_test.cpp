// Leave classes, work codes and holidays: what the add, change and delete buttons store and refuse.
#include "core/db/upgrade.h"
#include "settings/holidays.h"
#include "settings/leaveclasses.h"
#include "settings/workcodes.h"
#include "settings_fixture.h"

#include <QDate>
#include <cstdlib>
#include <ctime>

namespace {

// Drives the leave class, work code and holiday editors directly and then reads the tables back
// with plain SQL, so an editor's own Show is not the only witness of what it stored. Each action
// answers Done, Refused or Nothing, and the tests hold that answer against the rows and the
// messages gathered in op. Those messages pile up within a test, so op.informed is cleared before
// a part that compares the whole list. Ids handed back by Add are the keys for the later Change,
// Delete and Show calls.
class MasterTables : public SettingsTest
{
protected:
    int ClassId(const QString &name)
    {
        return Scalar("select Classid from LeaveClass where Classname = :n", {{"n", name}}).toInt();
    }
};

// Gives the input of a leave class as typed text, so a test can pass a count such as "" or "x"
// that is no number. Fields not named here keep the defaults of TLeaveClassEditors. The name is
// read as UTF-8 because the tests use Chinese names.
TLeaveClassEditors LeaveClass(const char *name, const char *count = "1")
{
    TLeaveClassEditors e;
    e.name = QString::fromUtf8(name);
    e.rule.count = QString::fromLatin1(count);
    return e;
}

TEST_P(MasterTables, TheBusinessTripNameIsRefusedOnAddButARenameToItIsStored)
{
    TLeaveClassEditor editor(*DM, op);
    // The blanks around the name must not get it past the check: it is refused just as the bare
    // name would be.
    EXPECT_EQ(editor.Add(LeaveClass(" 公出 ")), TActionOutcome::Refused);
    EXPECT_EQ(Scalar("select count(*) from LeaveClass").toInt(), 0);
    // Comparing the whole list also proves that the refusal is told once and not twice.
    EXPECT_EQ(op.informed, QStringList{Box("保存失败，请检查假类名称！")});
    EXPECT_EQ(op.pictures, QList<InfoPicture>{InfoPicture::Failure});

    op.informed.clear();
    int id = 0;
    TLeaveClassEditors annual = LeaveClass("年假");
    annual.color = 0x0000FF00;
    annual.isLeave = true;
    ASSERT_EQ(editor.Add(annual, &id), TActionOutcome::Done);
    EXPECT_TRUE(op.informed.isEmpty()); // an add tells nothing
    // The id handed out by Add must be the key of the stored row, since Change below finds the row
    // by it.
    EXPECT_EQ(ClassId(QString::fromUtf8("年假")), id);

    TLeaveClassEditors renamed = annual;
    renamed.name = QString::fromUtf8("公出");
    ASSERT_EQ(editor.Change(id, renamed), TActionOutcome::Done);
    EXPECT_EQ(Scalar("select Classname from LeaveClass where Classid = :id", {{"id", id}}).toString(), QString::fromUtf8("公出"));
    EXPECT_EQ(op.informed, QStringList{Box("修改成功！")});
    EXPECT_EQ(editor.Change(0, renamed), TActionOutcome::Nothing); // no row selected
}

TEST_P(MasterTables, AClassThatALeaveEntryUsesIsNotDeleted)
{
    TLeaveClassEditor editor(*DM, op);
    int sick = 0, spare = 0;
    ASSERT_EQ(editor.Add(LeaveClass("Sick"), &sick), TActionOutcome::Done);
    ASSERT_EQ(editor.Add(LeaveClass("Spare"), &spare), TActionOutcome::Done);
    // Only Sick gets an entry. Spare must stay deletable while UserLeave has rows, which shows
    // that the check looks at the class id and not at whether the table is empty.
    Exec("insert into UserLeave (userid, BeginTime, EndTime, LeaveClassid) values ('1', '2024-05-02 08:00:00', "
         "'2024-05-02 12:00:00', :c)",
         {{"c", sick}});

    EXPECT_EQ(editor.Delete(sick), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("假类已使用，无法删除")});
    EXPECT_EQ(op.pictures, QList<InfoPicture>{InfoPicture::Failure});
    EXPECT_EQ(ClassId("Sick"), sick);

    EXPECT_EQ(editor.Delete(spare), TActionOutcome::Done);
    EXPECT_EQ(Scalar("select count(*) from LeaveClass where Classid = :c", {{"c", spare}}).toInt(), 0);

    // The same editor now deletes the class it refused before, so the use of a class has to be
    // looked up at every Delete and not remembered.
    Exec("delete from UserLeave");
    EXPECT_EQ(editor.Delete(sick), TActionOutcome::Done);
    EXPECT_EQ(Scalar("select count(*) from LeaveClass").toInt(), 0);
}

TEST_P(MasterTables, LeaveClassColumnsAndTheirDisplay)
{
    FontSet.CodePage = 936;
    TLeaveClassEditor editor(*DM, op);
    // Under code page 936 a Chinese character takes two bytes, and the symbol is cut to two bytes
    // without splitting a character: "AB" fits, "A迟" needs three and becomes "A", "迟到" needs four
    // and becomes "迟". An empty or unreadable count is stored as 1, while a typed "0" stays 0.
    const struct
    {
        const char *name, *count;
        int rounding;
        const char *symbol;
        double storedCount;
        int storedRounding;
        const char *storedSymbol, *shownCount;
    } cases[] = {
        {"Empty", "", 0, "AB", 1, 0, "AB", "1.00"},
        {"Zero", "0", 1, "迟", 0, 1, "迟", "0.00"},
        {"Half", "0.5", 2, "A迟", 0.5, 2, "A", "0.50"},
        {"Text", "x", 2, "迟到", 1, 2, "迟", "1.00"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TLeaveClassEditors e = LeaveClass(c.name, c.count);
        e.rule.unitIndex = 2;
        e.rule.rounding = c.rounding;
        e.rule.times = true;
        e.symbol = QString::fromUtf8(c.symbol);
        int id = 0;
        ASSERT_EQ(editor.Add(e, &id), TActionOutcome::Done);
        // Comparing doubles for equality works here because 0, 0.5 and 1 have exact binary forms.
        EXPECT_EQ(Scalar("select MinUnit from LeaveClass where Classid = :id", {{"id", id}}).toDouble(), c.storedCount);
        EXPECT_EQ(Scalar("select Showas from LeaveClass where Classid = :id", {{"id", id}}).toString(),
                  QString::fromUtf8(c.storedSymbol));

        TLeaveClassEditors shown;
        ASSERT_TRUE(editor.Show(id, shown));
        EXPECT_EQ(shown.name, QString::fromUtf8(c.name));
        // No case sets a colour, so this is what a class shows when the colour was left alone.
        EXPECT_EQ(shown.color, BuiltInLeaveColor);
        EXPECT_EQ(shown.rule.unitIndex, 2);
        EXPECT_EQ(shown.rule.count, c.shownCount);
        EXPECT_EQ(shown.rule.rounding, c.storedRounding);
        EXPECT_TRUE(shown.rule.times);
        EXPECT_FALSE(shown.rule.addAll);
    }
    // A rounding value other than 0 and 1 shows as "to the nearest".
    Exec("update LeaveClass set SRControl = 7");
    TLeaveClassEditors shown;
    ASSERT_TRUE(editor.Show(ClassId("Zero"), shown));
    EXPECT_EQ(shown.rule.rounding, 2);
    // An id without a row makes Show return false, so callers must test the result before they use
    // the fields.
    EXPECT_FALSE(editor.Show(9999, shown));

    // Colours: the stored Windows value 0x00BBGGRR against the grid's 0xRRGGBB.
    EXPECT_EQ(RgbFromViewColor(0x0000FFFF), 0xFFFF00u); // yellow
    EXPECT_EQ(RgbFromViewColor(0x00FF0000), 0x0000FFu); // blue
    // Three different bytes catch a conversion that swaps the wrong pair: red 12 moves to the low
    // byte, green 34 stays in the middle and blue 56 moves to the top.
    EXPECT_EQ(ViewColorFromRgb(0x123456u), 0x00563412);
}

// A work code is typed by the user and is itself the key of the row, so a change can move a row to
// another key. Change and Delete therefore take the selected codes apart from the typed fields.
TEST_P(MasterTables, WorkCodesAddChangeAndDeleteBySelection)
{
    TWorkCodeEditor editor(*DM, op);
    for (const char *id : {"1", "22", "333", "4444"}) {
        TWorkCodeEditors e;
        e.id = QString::fromLatin1(id);
        e.name = QStringLiteral("Code ") + e.id;
        // Only code "1" gets no unit. It must be stored as null, unlike the leave class, where an
        // empty count becomes 1.
        e.rule.count = id[0] == '1' ? QString() : QStringLiteral("0.25");
        e.rule.rounding = 1;
        ASSERT_EQ(editor.Add(e), TActionOutcome::Done) << id;
    }
    EXPECT_TRUE(Scalar("select MinUnit from WorkCode where Workid = 1").isNull()); // an empty unit stays empty
    EXPECT_EQ(Scalar("select MinUnit from WorkCode where Workid = 22").toDouble(), 0.25);

    // Input the page does not take: no code or name does nothing; a code of letters or eight digits and
    // a unit that is no number are refused; nothing is stored.
    const struct
    {
        const char *id, *name, *count;
        TActionOutcome outcome;
    } refused[] = {
        {"", "Night", "1", TActionOutcome::Nothing},    {"5", "", "1", TActionOutcome::Nothing},
        {"5x", "Night", "1", TActionOutcome::Refused},  {"12345678", "Night", "1", TActionOutcome::Refused},
        {"5", "Night", "1.x", TActionOutcome::Refused},
    };
    for (const auto &r : refused) {
        TWorkCodeEditors e;
        e.id = r.id;
        e.name = r.name;
        e.rule.count = r.count;
        EXPECT_EQ(editor.Add(e), r.outcome) << r.id << " " << r.name << " " << r.count;
    }
    EXPECT_EQ(Scalar("select count(*) from WorkCode").toInt(), 4);
    // The three refused rows inform once each. The two incomplete rows and the four successful
    // adds before them say nothing.
    EXPECT_EQ(op.informed.size(), 3);

    TWorkCodeEditors shown;
    ASSERT_TRUE(editor.Show(22, shown));
    EXPECT_EQ(shown.name, "Code 22");
    EXPECT_EQ(shown.rule.count, "0.25");
    EXPECT_EQ(shown.rule.rounding, 1);

    op.informed.clear();
    // The fields just shown serve as the new input, so the rule of code 22 is passed on and only
    // the code and name differ.
    shown.id = "23";
    shown.name = "Day shift";
    // A change needs exactly one selected row. With two, both would have to take the code 23, so
    // nothing is done and nothing is told.
    EXPECT_EQ(editor.Change({22, 333}, shown), TActionOutcome::Nothing); // two selected
    EXPECT_EQ(editor.Change({}, shown), TActionOutcome::Nothing);
    EXPECT_TRUE(op.informed.isEmpty());
    // The selection names the old key 22 and the fields carry the new key 23. The two checks below
    // prove that the row was moved and not copied.
    ASSERT_EQ(editor.Change({22}, shown), TActionOutcome::Done);
    EXPECT_EQ(Scalar("select Workname from WorkCode where Workid = 23").toString(), "Day shift");
    EXPECT_EQ(Scalar("select count(*) from WorkCode where Workid = 22").toInt(), 0);
    EXPECT_EQ(op.informed, QStringList{Box("修改成功！")});

    // Code 23 is the former 22, so of the four rows only 333 is left.
    ASSERT_EQ(editor.Delete({1, 23, 4444}), TActionOutcome::Done);
    EXPECT_EQ(Scalar("select count(*) from WorkCode").toInt(), 1);
    EXPECT_EQ(Scalar("select Workid from WorkCode").toInt(), 333);
    EXPECT_EQ(editor.Delete({}), TActionOutcome::Nothing);
}

TEST_P(MasterTables, HolidaysKeepTheirDateInEveryZone)
{
    // Santiago moves its clocks at midnight: 2024-09-08 00:00 does not exist there.
    const QByteArray oldZone = qgetenv("TZ");
    for (const char *zone : {"UTC", "America/Santiago", "Asia/Tokyo"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, and tzset() makes it read the changed TZ.
        tzset();
        // Every zone starts with an empty table, so the rows read back were written under that
        // zone.
        Exec("delete from Holiday");
        THolidayEditor editor(*DM, op);
        int mayDay = 0, spring = 0;
        ASSERT_EQ(editor.Add({QStringLiteral("May Day"), QDate(2024, 5, 1), 5}, &mayDay), TActionOutcome::Done);
        // A length of 200 days is over the limit. The add still succeeds, and HolidayDaysMax is
        // stored in its place.
        ASSERT_EQ(editor.Add({QStringLiteral("Spring"), QDate(2024, 9, 8), 200}, &spring), TActionOutcome::Done);
        EXPECT_EQ(Scalar("select Days from Holiday where Holidayid = :id", {{"id", mayDay}}).toInt(), 5);
        EXPECT_EQ(Scalar("select Days from Holiday where Holidayid = :id", {{"id", spring}}).toInt(), HolidayDaysMax);
        // The starting date differs from both holidays, so a Show that leaves the fields untouched
        // would fail the checks below.
        THolidayEditors shown{QString(), QDate(2000, 1, 1), 1};
        ASSERT_TRUE(editor.Show(spring, shown));
        EXPECT_EQ(shown.date, QDate(2024, 9, 8));
        ASSERT_TRUE(editor.Show(mayDay, shown));
        EXPECT_EQ(shown.name, "May Day");
        EXPECT_EQ(shown.date, QDate(2024, 5, 1));
        EXPECT_EQ(shown.days, 5);
    }
    // A null array means that TZ was not set at all. It is removed again then, because an empty TZ
    // is not the same as none.
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
}

TEST_P(MasterTables, HolidaysChangeAndDeleteBySelection)
{
    THolidayEditor editor(*DM, op);
    int a = 0, b = 0, c = 0;
    ASSERT_EQ(editor.Add({QStringLiteral("Same"), QDate(2024, 1, 1), 1}, &a), TActionOutcome::Done);
    // This row equals the first in name, date and length, and is still accepted. Only Holidayid
    // tells the two apart, so a change or delete that matched on the values would hit both.
    ASSERT_EQ(editor.Add({QStringLiteral("Same"), QDate(2024, 1, 1), 1}, &b), TActionOutcome::Done);
    ASSERT_EQ(editor.Add({QStringLiteral("Other"), QDate(2024, 2, 1), 2}, &c), TActionOutcome::Done);
    EXPECT_EQ(editor.Add({QString(), QDate(2024, 3, 1), 1}), TActionOutcome::Nothing);
    EXPECT_TRUE(op.informed.isEmpty());

    // Of two equal rows only the selected one changes.
    EXPECT_EQ(editor.Change({a, b}, {QStringLiteral("New Year"), QDate(2024, 1, 1), 2}), TActionOutcome::Nothing);
    EXPECT_EQ(editor.Change({b}, {QString(), QDate(2024, 1, 1), 2}), TActionOutcome::Nothing);
    ASSERT_EQ(editor.Change({b}, {QStringLiteral("New Year"), QDate(2024, 1, 1), 2}), TActionOutcome::Done);
    EXPECT_EQ(Scalar("select Name from Holiday where Holidayid = :id", {{"id", a}}).toString(), "Same");
    EXPECT_EQ(Scalar("select Name from Holiday where Holidayid = :id", {{"id", b}}).toString(), "New Year");
    EXPECT_EQ(op.informed, QStringList{Box("修改成功！")});

    // Several rows may be deleted at once, unlike a change, which takes one. Row b, once the twin
    // of a, must survive.
    ASSERT_EQ(editor.Delete({a, c}), TActionOutcome::Done);
    EXPECT_EQ(Scalar("select count(*) from Holiday").toInt(), 1);
    EXPECT_EQ(Scalar("select Holidayid from Holiday").toInt(), b);
}

TEST_P(MasterTables, AnOlderHolidayTableGetsItsKeyAndKeepsItsRows)
{
    // Builds the table without Holidayid, so that the upgrade has to add the key to rows already
    // there.
    Exec("drop table Holiday");
    Exec(kind() == DbKind::PostgreSQL ? "create table Holiday (Name varchar(50), BDate timestamp(0), Days integer)"
                                      : "create table Holiday (Name varchar(50), BDate text, Days integer)");
    Exec("insert into Holiday (Name, BDate, Days) values ('A', '2024-01-01 00:00:00', 1)");
    // A second, identical row: the upgrade cannot tell them apart by their values and must still
    // give each its own key.
    Exec("insert into Holiday (Name, BDate, Days) values ('A', '2024-01-01 00:00:00', 1)");
    QString error;
    ASSERT_TRUE(UpgradeDatabase({}, &error)) << error.toStdString();
    // count(distinct) skips nulls, so 2 means that both old rows got a key and that the keys
    // differ.
    EXPECT_EQ(Scalar("select count(distinct Holidayid) from Holiday").toInt(), 2);
    THolidayEditor editor(*DM, op);
    int added = 0;
    ASSERT_EQ(editor.Add({QStringLiteral("B"), QDate(2024, 6, 1), 3}, &added), TActionOutcome::Done);
    // The key of a new row must not collide with those given to the old rows; a collision would
    // leave 2 here.
    EXPECT_EQ(Scalar("select count(distinct Holidayid) from Holiday").toInt(), 3);
    ASSERT_EQ(editor.Delete({added}), TActionOutcome::Done);
    EXPECT_EQ(Scalar("select count(*) from Holiday where Name = 'A'").toInt(), 2);
}

TEST_P(MasterTables, AnOperatorWithoutTheRightIsRefusedByTheActions)
{
    // The rows are put in by SQL so that every Change and Delete below has a real target, and a
    // refusal cannot be mistaken for a missing row.
    Exec("insert into LeaveClass (Classname) values ('Sick')");
    Exec("insert into WorkCode (Workid, WorkName) values (5, 'Night')");
    Exec("insert into Holiday (Name, Days) values ('Spring', 1)");
    const int classId = ClassId("Sick");
    const int holidayId = Scalar("select Holidayid from Holiday").toInt();
    LoginUser.Power[1] = SystemWord({3, 4, 5}); // no leave classes, work codes or holidays
    TLeaveClassEditor leave(*DM, op);
    TWorkCodeEditor work(*DM, op);
    THolidayEditor holiday(*DM, op);
    // A braced list is evaluated from left to right, so the nine actions run in this order, each
    // one asking for the right itself.
    const TActionOutcome outcomes[] = {
        leave.Add(LeaveClass("Annual")),
        leave.Change(classId, LeaveClass("Other")),
        leave.Delete(classId),
        work.Add({"6", "Day", {}}),
        work.Change({5}, {"5", "Day", {}}),
        work.Delete({5}),
        holiday.Add({"May", QDate(2024, 5, 1), 1}),
        holiday.Change({holidayId}, {"May", QDate(2024, 5, 1), 1}),
        holiday.Delete({holidayId}),
    };
    for (TActionOutcome o : outcomes)
        EXPECT_EQ(o, TActionOutcome::Refused);
    // Nine equal messages for nine calls: each refusal is told exactly once.
    EXPECT_EQ(op.informed, QStringList(9, Box("没有操作权限！")));
    EXPECT_EQ(Scalar("select count(*) from LeaveClass where Classname = 'Sick'").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from LeaveClass").toInt(), 1);
    EXPECT_EQ(Scalar("select WorkName from WorkCode").toString(), "Night");
    EXPECT_EQ(Scalar("select Name from Holiday").toString(), "Spring");
}

// Tests written with TEST_P run only for the parameters given when the suite is instantiated; here
// these are the database kinds that kind() returns.
STLX_BOTH_KINDS(MasterTables);

} // namespace
