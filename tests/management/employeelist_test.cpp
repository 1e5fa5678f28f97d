// The personnel grid's query and filters, what it draws from other tables, the commands a
// selection allows and the rights each command checks.
#include "management/personnel/employeelist.h"
#include "management/personnel/employeeremoval.h"
#include "personnel_fixture.h"

namespace {

// Checks what the personnel grid shows and allows, from the query that picks its rows to the data
// drawn from other tables and the commands open to a selection. The filter tests go through Ids,
// which runs the query and returns the ids in query order, so each comparison covers the sorting
// as well as the choice of rows. A filter holds the department list, the search text and the
// terminal, in that order.
class EmployeeListTest : public PersonnelTest
{
protected:
    QStringList Ids(const TEmployeeFilter &filter)
    {
        TQuery users(DM);
        QString error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns a list.
        EXPECT_TRUE(OpenEmployeeQuery(users, filter, &error)) << error.toStdString();
        QStringList ids;
        for (users.first(); !users.eof(); users.next())
            ids << users.fieldByName("Userid").asString();
        return ids;
    }
};

} // namespace

TEST(PersonnelSelection, NoneOneOrSeveralRows)
{
    for (const QString &item : SelectionItems()) {
        EXPECT_FALSE(PersonnelSelectionStates(0).value(item)) << item.toStdString();
        EXPECT_TRUE(PersonnelSelectionStates(1).value(item)) << item.toStdString();
        // With several rows selected only S_ModifyU is off, as it needs exactly one employee.
        EXPECT_EQ(PersonnelSelectionStates(2).value(item), item != "S_ModifyU") << item.toStdString();
    }
    // Also keeps the loop above from passing on an empty list.
    EXPECT_EQ(SelectionItems().size(), 8);
}

TEST(PersonnelTexts, DetailPanel)
{
    EXPECT_EQ(UserTypeText(3), QString::fromUtf8("管理员"));
    EXPECT_EQ(UserTypeText(1), QString::fromUtf8("普通用户"));
    EXPECT_EQ(VerifyModeText(5), QString::fromUtf8("卡+密码+指纹"));
    EXPECT_EQ(VerifyModeText(9), QString::fromUtf8("独立"));
    // A group's name wins when there is one. Without a name, 0 and 1 have fixed texts and another
    // number is shown as it is.
    EXPECT_EQ(AccessGroupText("", "0"), QString::fromUtf8("常闭组"));
    EXPECT_EQ(AccessGroupText("", "1"), QString::fromUtf8("常开组"));
    EXPECT_EQ(AccessGroupText("", "7"), "7");
    EXPECT_EQ(AccessGroupText("Day", "2"), "Day");
}

// Each person is there for one rule, so an id missing from or added to a result points to the rule
// that broke.
TEST_P(EmployeeListTest, FiltersByDepartmentNameOrNumberAndTerminal)
{
    Person("10", "Mab'cy", sales);
    Person("9", "ab'c", works);
    Person("100", "abc", sales);        // no quote: not found by ab'c
    Person("11", "Zed", sales, "ab'c"); // its number equals the text
    Person("12", "Aab'c", -1);          // departed
    Person("13", "x%y", sales);
    Right("10", 5, 0);
    Right("100", 5, 0);
    Right("9", 6, 0);

    const QString both = QString("0,%1,%2").arg(sales).arg(works);
    // As text the order would be 10, 100, 11, 13, 9. Employee 12 is absent because department -1
    // is not in the list.
    EXPECT_EQ(Ids({both, "", ""}), QStringList({"9", "10", "11", "13", "100"})); // by the id as a number
    EXPECT_EQ(Ids({both, "ab'c", ""}), QStringList({"9", "10", "11"}));
    EXPECT_EQ(Ids({QString::number(sales), "ab'c", ""}), QStringList({"10", "11"}));
    // The filters narrow each other: the trimmed text finds 9, 10 and 11, terminal 5 has 10 and
    // 100, and only 10 is in both.
    EXPECT_EQ(Ids({both, " ab'c ", "5"}), QStringList({"10"}));
    EXPECT_EQ(Ids({both, "", "5"}), QStringList({"10", "100"}));
    EXPECT_EQ(Ids({"-1", "ab'c", ""}), QStringList({"12"}));
    EXPECT_EQ(Ids({both, "%", ""}), QStringList({"13"}));  // a wildcard is a character like any other
    // Text that is no number finds nobody; ignoring it would list all five employees of the two
    // departments.
    EXPECT_EQ(Ids({both, "", "5 or 1=1"}), QStringList()); // no terminal number
    EXPECT_EQ(Ids({"1) or (1=1", "", ""}), QStringList()); // the department list is built from integers
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 6);
}

TEST_P(EmployeeListTest, GridExtrasComeFromOneReadPerQuery)
{
    Person("1", "A", sales);
    Person("2", "B", sales);
    // Slot 12 is filled but 11 is not, so a hit on 11 below shows that the two are looked up
    // together.
    for (int finger : {0, 9, 12})
        Exec("insert into UserFinger(Userid, Fingerid, FPTemplate) values('1', :f, :t)",
             {{"f", finger}, {"t", QByteArray(4, 'x')}});
    Right("1", 7, 0);
    Right("1", 3, 1);
    TEmployeeGridExtras extras;
    ASSERT_TRUE(extras.Load(*DM));
    EXPECT_TRUE(extras.HasTemplate("1", 0));
    EXPECT_FALSE(extras.HasTemplate("1", 1));
    EXPECT_TRUE(extras.HasTemplate("1", 9));
    EXPECT_TRUE(extras.HasTemplate("1", 11)); // the iris column shows 11 or 12
    EXPECT_FALSE(extras.HasTemplate("1", 13));
    EXPECT_FALSE(extras.HasTemplate("2", 0));
    // Sorted by number although 7 was entered first, and both rights count despite their different
    // last argument.
    EXPECT_EQ(extras.Terminals("1"), "3,7");
    EXPECT_EQ(extras.Terminals("2"), "");
}

TEST_P(EmployeeListTest, CommandsCheckTheirRightWhereTheyRun)
{
    Person("1", "A", sales);
    // Takes away the right that RemoveEmployees checks. The check comes before the confirmation,
    // so nothing is asked, one message is shown and the row stays.
    LoginUser.Power[4] = 0;
    const TRemovalOutcome removed = RemoveEmployees(*DM, TRemoval::Delete, {"1"}, op, LoginUser);
    EXPECT_FALSE(removed.started);
    EXPECT_TRUE(op.asked.isEmpty());
    EXPECT_EQ(op.informed, QStringList({NoRight()}));
    EXPECT_EQ(Count("Userinfo", "1"), 1);
}

STLX_BOTH_KINDS(EmployeeListTest);
