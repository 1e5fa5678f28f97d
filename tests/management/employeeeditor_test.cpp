// The employee editor's rules: numbers, duplicates, custom values, remembered values, the default
// shift, "new employee", exit, and the upload offer after an enrolment (operation 4 to a simulated
// terminal over the real device library).
#include "management/enrolment/enrolledtemplates.h"
#include "management/personnel/employeeeditor.h"
#include "personnel_fixture.h"

#include <QDate>

namespace {

class EmployeeEditorTest : public PersonnelTest
{
protected:
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // Each name is closed by a comma, the same form JoinCustomValues gives the values. The
        // three names become value rows 6, 7 and 8.
        Exec("update BasePara set CustomField = 'Blood,Shoe,Car,'");
    }
    // Builds a message the way op.informed records it: the caption, a bar, then the text. The
    // Chinese literals are UTF-8, hence fromUtf8.
    QString Message(const char *text) { return MsgBoxCaption + QLatin1Char('|') + QString::fromUtf8(text); }
};

} // namespace

// A comma closes each value instead of standing between two, so an empty value still holds its
// place and the values stay in line with the field names.
TEST(EmployeeEditorValues, CustomValuesJoinAndSplit)
{
    EXPECT_EQ(JoinCustomValues({"a", "", "c"}), "a,,c,");
    // Spaces around a value are dropped before joining.
    EXPECT_EQ(JoinCustomValues({" a ", "b"}), "a,b,");
    EXPECT_EQ(SplitCustomValues("a,,c,", 3), QStringList({"a", "", "c"}));
    EXPECT_EQ(SplitCustomValues("a,,c", 3), QStringList({"a", "", ""})); // no comma after c: no value
    // The caller's count decides the length of the result: surplus values are cut off here, and
    // the next case fills missing ones with empty strings.
    EXPECT_EQ(SplitCustomValues("a,b,c,d,", 2), QStringList({"a", "b"}));
    EXPECT_EQ(SplitCustomValues("", 2), QStringList({"", ""}));
}

// The same rules are checked at two moments: when a field is left (IdLeft, CardLeft and CodeLeft
// return false) and again in Save, because a record can reach Save without its field ever having
// been left.
TEST_P(EmployeeEditorTest, NumbersAreCheckedOnLeavingAndOnSaving)
{
    TEmployeeEditor editor(*DM, op, LoginUser);
    editor.StartAdd(sales);
    EXPECT_EQ(editor.record().userId, "1"); // an empty table starts at 1
    EXPECT_FALSE(editor.IdLeft("0123"));
    EXPECT_EQ(op.informed, QStringList({Message("人员编号首位不能是0，请重新输入！")}));
    // Setting the record directly bypasses IdLeft, so the refusal below has to come from Save
    // itself.
    editor.record().userId = "0123";
    editor.record().name = "Ann";
    EXPECT_EQ(editor.Save(), TEmployeeEditor::SaveResult::Refused);
    EXPECT_EQ(op.informed.last(), Message("人员编号首位不能是0，请重新输入！"));
    editor.record().userId = "";
    EXPECT_EQ(editor.Save(), TEmployeeEditor::SaveResult::Refused);
    EXPECT_EQ(op.informed.last(), Message("人员编号不能为空，请输入！"));
    editor.record().userId = "5";
    // A name made only of spaces counts as empty.
    editor.record().name = " ";
    EXPECT_EQ(editor.Save(), TEmployeeEditor::SaveResult::Refused);
    EXPECT_EQ(op.informed.last(), Message("人员姓名不能为空，请输入！"));
    // None of the three refused saves may leave a row behind.
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 0);

    Person("5", "Old", sales);
    Person("99", "Other", sales, "C99");
    Exec("update Userinfo set Cardnum = '777' where Userid = '99'");
    editor.StartAdd(sales);
    // Ids are text, and as text "5" sorts after "99", so a text maximum would propose 6. Compared
    // as numbers, 99 is the highest and 100 is proposed.
    EXPECT_EQ(editor.record().userId, "100"); // the highest id as a number, plus one
    EXPECT_FALSE(editor.IdLeft("5"));
    EXPECT_EQ(op.informed.last(), Message("输入的人员编号已经存在，请重新输入！"));
    editor.record().userId = "5";
    editor.record().name = "New";
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(editor.Save(), TEmployeeEditor::SaveResult::Refused);
    EXPECT_EQ(op.informed.last(), Message("输入的人员编号已经存在，请重新输入")); // without its "！"
    // A refused add stays in Add mode, so the number can be corrected and saved again. It must not
    // turn into a change of employee 5, whose name is checked next.
    EXPECT_EQ(editor.mode(), TEmployeeEditor::Mode::Add);
    EXPECT_EQ(Text("select Name from Userinfo where Userid = '5'"), "Old");

    // The record still has id 5 while card 777 belongs to 99, so the card is someone else's.
    EXPECT_FALSE(editor.CardLeft("777"));
    EXPECT_EQ(op.informed.last(), Message("输入的卡号已经存在，请重新输入！"));
    EXPECT_FALSE(editor.CodeLeft("C99"));
    // The owner is recognised by the id in the record: once that is 99, the same card is accepted.
    editor.record().userId = "99";
    EXPECT_TRUE(editor.CardLeft("777")); // his own card
}

// Saves with one editor and reads back with a second one, so the values compared come from the
// database and not from the first editor's memory.
TEST_P(EmployeeEditorTest, SavesAndReadsBackCustomValuesAndDates)
{
    TEmployeeEditor editor(*DM, op, LoginUser);
    editor.StartAdd(works);
    editor.record().userId = "42";
    editor.record().name = "Ann";
    editor.record().duty = "Clerk";
    // The length is given because this is binary data; 0xFF is not valid UTF-8, so a picture
    // handled as text would come back changed.
    editor.record().picture = QByteArray("\xFF\xD8jpeg", 6);
    // Nine rows are six fixed ones plus the three custom fields. The list is a copy: edits to it
    // reach the record only through ApplyValueRows.
    QList<TValueRow> rows = editor.ValueRows();
    ASSERT_EQ(rows.size(), 9);
    EXPECT_EQ(rows[6].caption, "Blood");
    rows[0].value = QString::fromUtf8("女");
    rows[3].value = "1990-05-17";
    // An unreadable date does not stop the save: EmployDate is stored as null and reads back as an
    // empty row.
    rows[4].value = "not a date";
    rows[6].value = "a";
    rows[7].value = "";
    rows[8].value = "c";
    editor.ApplyValueRows(rows);
    op.answers.push_back(SureAnswer{false, false, false}); // no next employee
    // Starts as true, so the false expected below proves that Save wrote the answer into it.
    bool more = true;
    EXPECT_EQ(editor.Save(&more), TEmployeeEditor::SaveResult::Added);
    EXPECT_FALSE(more);
    EXPECT_EQ(op.asked.last(), SureBoxCaption + QString::fromUtf8("|保存人员成功，是否继续添加人员！"));
    // After a "no" the editor stays on the employee just added, now in Modify mode.
    EXPECT_EQ(editor.mode(), TEmployeeEditor::Mode::Modify);
    // The empty Shoe value keeps its comma, so "c" is still the third value when it is split
    // again.
    EXPECT_EQ(Text("select OtherInfo from Userinfo where Userid = '42'"), "a,,c,");
    // Only the first ten characters are compared, so a time part after the date would not matter.
    EXPECT_EQ(Text("select Birthday from Userinfo where Userid = '42'").left(10), "1990-05-17");
    EXPECT_TRUE(Scalar("select EmployDate from Userinfo where Userid = '42'").isNull());
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '42'").toInt(), works);
    EXPECT_EQ(Scalar("select Picture from Userinfo where Userid = '42'").toByteArray(), QByteArray("\xFF\xD8jpeg", 6));
    EXPECT_EQ(LogLines(), QStringList({QString::fromUtf8("增加员工42")}));

    TEmployeeEditor again(*DM, op, LoginUser);
    ASSERT_TRUE(again.StartModify("42"));
    const QList<TValueRow> read = again.ValueRows();
    EXPECT_EQ(read[0].value, QString::fromUtf8("女"));
    EXPECT_EQ(read[3].value, "1990-05-17");
    EXPECT_EQ(read[4].value, "");
    EXPECT_EQ(read[6].value, "a");
    EXPECT_EQ(read[7].value, "");
    EXPECT_EQ(read[8].value, "c");
    // The list opens with an empty entry, followed by the duty saved with employee 42.
    EXPECT_EQ(again.RememberedValues(TRememberedField::Duty), QStringList({"", "Clerk"}));

    // A comma inside a value would move every later one: refused.
    QList<TValueRow> comma = again.ValueRows();
    // Stored as it is, this would give "a,b,,c,", which splits into a, b and an empty value: Shoe
    // would become "b" and Car would lose its "c".
    comma[6].value = "a,b";
    again.ApplyValueRows(comma);
    op.informed.clear();
    EXPECT_EQ(again.Save(), TEmployeeEditor::SaveResult::Refused);
    EXPECT_EQ(op.informed, QStringList({Message("自定义字段的值不能包含逗号！")}));
    EXPECT_EQ(Text("select OtherInfo from Userinfo where Userid = '42'"), "a,,c,");
}

// The default shift starts on the new employee's employment date, else on the day he is added: the
// days before it are no working days of his, so reports of earlier months do not count him absent.
TEST_P(EmployeeEditorTest, TheDefaultShiftStartsWhenTheEmployeeStarts)
{
    TEmployeeEditor editor(*DM, op, LoginUser);
    editor.StartAdd(sales);
    editor.record().userId = "7";
    editor.record().name = "NoShift";
    op.answers.push_back(SureAnswer{true, false, false}); // next employee
    bool more = false;
    EXPECT_EQ(editor.Save(&more), TEmployeeEditor::SaveResult::Added); // no default shift: no row, still saved
    EXPECT_TRUE(more);
    EXPECT_EQ(Count("Usershift", "7"), 0);

    // From here on a default shift exists, so the adds below can get a Usershift row, unlike
    // employee 7.
    Exec("insert into Schedule(Schname, Cycles, Units, IsDefault) values('Day', 1, 1, 1)");
    const struct
    {
        const char *id;
        const char *employed; // the value list's row, as typed
        QString begins;
    } cases[] = {
        {"8", "", QDate::currentDate().toString("yyyy-MM-dd")},
        {"9", "2024-03-15", "2024-03-15"},
        {"10", "not a date", QDate::currentDate().toString("yyyy-MM-dd")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // The same editor is used for the next person. Whatever mode the last save left,
        // PrepareNew returns to Add and keeps the department given to StartAdd.
        editor.PrepareNew();
        EXPECT_EQ(editor.mode(), TEmployeeEditor::Mode::Add);
        EXPECT_EQ(editor.record().deptId, sales);
        editor.record().userId = c.id;
        editor.record().name = "Shift";
        QList<TValueRow> rows = editor.ValueRows();
        rows[4].value = c.employed;
        editor.ApplyValueRows(rows);
        EXPECT_EQ(editor.Save(), TEmployeeEditor::SaveResult::Added);
        // Both dates are read as one text, so employee 9 must give "2024-03-15 2099-12-31".
        EXPECT_EQ(Text("select BeginDate || ' ' || EndDate from Usershift where userid = :id", {{"id", c.id}}),
                  c.begins + " 2099-12-31");
    }

    editor.PrepareNew();
    editor.record().userId = "11";
    editor.record().name = "None";
    // A classFlag of 0 keeps the default shift away even though one exists, and the 0 itself is
    // stored.
    editor.record().classFlag = 0;
    editor.Save();
    EXPECT_EQ(Count("Usershift", "11"), 0);
    EXPECT_EQ(Scalar("select ClassFlag from Userinfo where Userid = '11'").toInt(), 0);
}

// An employee's number (UserCode) is his alone: the save refuses one another employee has, typed or
// taken from the id when left empty, in both modes; his own number is no obstacle.
TEST_P(EmployeeEditorTest, TheSaveRefusesANumberAnotherEmployeeHas)
{
    Person("5", "Old", sales);
    Person("99", "Other", sales, "C99");
    // 61 is in use as a number but not as an id, so adding id 61 passes the id check and can clash
    // only through the number taken from it.
    Person("98", "Coded", sales, "61");
    op.answerWhenEmpty = false; // no next employee after an add
    const struct
    {
        const char *what;
        TEmployeeEditor::Mode mode;
        const char *id, *code;
        bool refused;
    } cases[] = {
        {"new, a number in use", TEmployeeEditor::Mode::Add, "60", "C99", true},
        {"new, no number: the id is in use as a number", TEmployeeEditor::Mode::Add, "61", "", true},
        {"changed to a number in use", TEmployeeEditor::Mode::Modify, "5", "C99", true},
        {"his own number", TEmployeeEditor::Mode::Modify, "99", "C99", false},
        {"new, a free number", TEmployeeEditor::Mode::Add, "62", "C62", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        op.informed.clear();
        // A new editor for each case, so no record or mode is carried over from the case before.
        TEmployeeEditor editor(*DM, op, LoginUser);
        if (c.mode == TEmployeeEditor::Mode::Add)
            editor.StartAdd(sales);
        else
            ASSERT_TRUE(editor.StartModify(c.id));
        editor.record().userId = c.id;
        editor.record().userCode = c.code;
        // The name serves as a marker: it may be found in the table only after an accepted save.
        editor.record().name = "Saved";
        const TEmployeeEditor::SaveResult result = editor.Save();
        if (c.refused) {
            EXPECT_EQ(result, TEmployeeEditor::SaveResult::Refused);
            // Code is named even where the number was left empty and the clash came from the id.
            EXPECT_EQ(editor.refusedField(), TEmployeeEditor::Field::Code);
            EXPECT_EQ(op.informed, QStringList({Message("输入的人员编号已经存在，请重新输入")}));
            EXPECT_EQ(editor.mode(), c.mode);
            // max() returns a row even when no employee matches, and coalesce turns its null into
            // "". The check thus works for a refused add, which has no row, and for a refused
            // change, where the old name stays.
            EXPECT_NE(Text("select coalesce(max(Name), '') from Userinfo where Userid = :id", {{"id", c.id}}), "Saved");
        } else {
            EXPECT_NE(result, TEmployeeEditor::SaveResult::Refused);
            EXPECT_EQ(Text("select Name from Userinfo where Userid = :id", {{"id", c.id}}), "Saved");
        }
    }
    EXPECT_EQ(Scalar("select count(*) from Userinfo where UserCode = 'C99'").toInt(), 1);
}

// Templates can be stored under a number before its employee is saved. Exit in Add mode removes
// them, but only when no employee with that number exists.
TEST_P(EmployeeEditorTest, ExitInAddModeLeavesAnExistingEmployeesTemplates)
{
    Records("5");
    Person("5", "Old", sales);
    Exec("insert into UserFinger(Userid, Fingerid, FPTemplate) values('6', 0, :t)", {{"t", QByteArray(8, 'x')}});
    TEmployeeEditor editor(*DM, op, LoginUser);
    editor.StartAdd(sales);
    // StartAdd proposes 6 here, the highest id plus one; the record is set to 5 as if an existing
    // number had been typed.
    editor.record().userId = "5";
    editor.Exit();
    EXPECT_EQ(Count("UserFinger", "5"), 1);
    // Number 6 has a template but no Userinfo row, so this time Exit clears it.
    editor.record().userId = "6";
    editor.Exit();
    EXPECT_EQ(Count("UserFinger", "6"), 0);
}

TEST_P(EmployeeEditorTest, AModifyAfterEnrolmentAsksOnceAndUploads)
{
    StartLibrary();
    stlx::sim::Terminal &t = Door(1, {});
    Person("101", "Ann", sales);
    // The right at terminal 1 gives an upload its target; the terminal itself starts without
    // persons.
    Right("101", 1, 0);

    TEmployeeEditor editor(*DM, op, LoginUser);
    ASSERT_TRUE(editor.StartModify("101"));
    editor.record().telephone = "555";
    EXPECT_EQ(editor.Save(), TEmployeeEditor::SaveResult::Modified);
    EXPECT_TRUE(op.asked.isEmpty()); // text only: nothing to upload
    EXPECT_TRUE(Held(t).empty());

    ASSERT_TRUE(editor.StartModify("101"));
    // Fills two presses of finger 0 with different non-zero bytes, 0x21 and 0x22, in place of a
    // real enrolment.
    for (int n = 0; n < 2; ++n)
        std::fill_n(editor.flags.templates.press(0, n), TEnrolledTemplates::PressBytes, std::uint8_t(0x21 + n));
    editor.flags.enro = editor.flags.enro1 = true;
    EXPECT_EQ(editor.Save(), TEmployeeEditor::SaveResult::Modified);
    // op.asked covers both saves, so one entry means that only the save after the enrolment asked.
    EXPECT_EQ(op.asked, QStringList({SureBoxCaption + QString::fromUtf8("|上传指纹")}));
    EXPECT_EQ(Count("UserFinger", "101"), 1);
    EXPECT_EQ(Held(t), (std::set<std::uint64_t>{101}));
    // The second StartModify read the telephone back from the database, so saving again does not
    // lose it.
    EXPECT_EQ(Text("select Telephone from Userinfo where Userid = '101'"), "555");
}

// TEST_P bodies run only when their fixture is instantiated with parameters, which this line does;
// the plain TEST above does not need it.
STLX_BOTH_KINDS(EmployeeEditorTest);
