// The wizard's departments step (the tree in memory, Next replacing Dept and the default operator's
// grants) and employees step (the template copy and the sheet import), on both databases.
#include "wizard_fixture.h"

#include "core/language.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

namespace {

// The path starts from the source directory given at build time, so the fixtures are found
// whatever the working directory is.
QString Fixture(const char *name)
{
    return QStringLiteral(STLX_SOURCE_DIR "/tests/settings/fixtures/wizard/") + QLatin1String(name);
}

class WizardStepsTest : public DbTest
{
protected:
    // The rows below need an open database, so they follow OpenFreshDatabase. The company name set
    // here becomes the name of the tree's root.
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        Exec("update BasePara set Company = 'Head Co'");
        // The default operator with an id other than 1.
        Exec("delete from OPInfo");
        // Takes the first id, so that Admin gets a later one, and is then deleted. A step that
        // assumed operator 1 for the grants would fail the tests that count them.
        Exec("insert into OPInfo(OPName, OPGroupID) values('Other', 1)");
        Exec("insert into OPInfo(OPName, OPGroupID) values('Admin', 1)");
        Exec("delete from OPInfo where OPName = 'Other'");
        m_operator = Scalar("select OPID from OPInfo").toInt();
        ASSERT_NE(m_operator, 1);
        m_departments = std::make_unique<TFrmBMset>(*DM, m_op, m_context);
        m_departments->csh(&m_result);
    }
    // Dept as "name<parent name" lines, in name order.
    QStringList Tree()
    {
        QStringList lines;
        QSqlQuery q(DM->database());
        // The left join keeps departments without a parent row, shown as '-'. The "(0)" added for
        // a SupDeptid of 0 tells the head company, "Head Co<-(0)", from a department whose parent
        // id points to no row, which would read "name<-".
        q.exec("select d.DeptName, coalesce(p.DeptName, '-'), d.SupDeptid from Dept d left join Dept p on p.Deptid = d.SupDeptid "
               "order by d.DeptName");
        while (q.next())
            lines << q.value(0).toString() + '<' + q.value(1).toString()
                         + (q.value(2).toInt() == 0 ? QStringLiteral("(0)") : QString());
        return lines;
    }
    // The three calls depend on each other: BeginAdd opens an edit below the selected node, and
    // Save closes it and returns the new node. When the name is refused the result is null and the
    // edit stays open.
    const TDeptNode *Add(const TDeptNode *parent, const QString &name)
    {
        m_departments->Select(parent);
        m_departments->BeginAdd();
        return m_departments->Save(name);
    }

    ScriptedOperator m_op;
    TWizardContext m_context;
    TStepResult m_result;
    // Declared after the operator, the context and the result, so the step is destroyed before the
    // objects it was given.
    std::unique_ptr<TFrmBMset> m_departments;
    int m_operator = 0;
};

TEST_P(WizardStepsTest, DepartmentsTreeRefusesRepeatedNames)
{
    m_departments->inReturn();
    const TDeptNode *root = m_departments->root();
    EXPECT_EQ(root->name, QStringLiteral("Head Co"));
    const TDeptNode *sales = Add(root, "Sales");
    ASSERT_TRUE(sales);
    const TDeptNode *east = Add(sales, "East");
    ASSERT_TRUE(east);
    const QString msg225 = m_context.WizardCaption + '|' + MessageSectionText("Msg225", "输入的部门名称与已有部门重复！");
    EXPECT_FALSE(Add(root, "East")) << "a name of the tree is refused wherever it goes";
    EXPECT_TRUE(m_departments->editing()) << "the edit stays open";
    // Placed below East and thus three levels under the root, which also gives the later deletion
    // of Sales something deep to remove.
    EXPECT_TRUE(Add(east, "sales")) << "another letter case is another name";
    // One message for three names: just the second East was refused, and "sales" passed without a
    // word.
    EXPECT_EQ(m_op.informed, QStringList{msg225});

    // Renaming: to its own name is a repeat; the head company keeps its name.
    m_departments->Select(sales);
    m_departments->BeginRename();
    EXPECT_FALSE(m_departments->Save("Sales"));
    EXPECT_EQ(m_op.informed.size(), 2);
    // A refused Save leaves the edit open, so it is cancelled before another node is selected.
    m_departments->Cancel();
    m_departments->Select(root);
    EXPECT_EQ(m_departments->BeginRename(), QStringLiteral("Head Co"));
    // "Other" is not used anywhere in the tree, so the refusal comes from the node being the root
    // and not from a repeated name.
    EXPECT_FALSE(m_departments->Save("Other"));
    m_departments->Cancel();

    // Delete takes the whole sub-tree; the head company stays.
    EXPECT_FALSE(m_departments->Delete());
    m_departments->Select(sales);
    EXPECT_TRUE(m_departments->Delete());
    // Sales took East and the lower-case sales with it: of four nodes just the root is left.
    EXPECT_EQ(m_departments->PreOrder().size(), 1u);
    // The selection has to move to a node that still exists, because the selected one was just
    // deleted.
    EXPECT_EQ(m_departments->selected(), root);
}

TEST_P(WizardStepsTest, DepartmentsNextWritesExactlyTheTreeAgainAfterBack)
{
    m_departments->inReturn();
    const TDeptNode *root = m_departments->root();
    const TDeptNode *sales = Add(root, "Sales");
    Add(sales, "East");
    // Both kinds of quote in one name: it must reach the database unchanged and not break the
    // statement that stores it.
    Add(root, "O'Brien \"Works\"");
    m_departments->outReturn();
    ASSERT_TRUE(m_result.canNext) << m_result.errStr.toStdString();
    EXPECT_EQ(Tree(), QStringList({"East<Sales", "Head Co<-(0)", "O'Brien \"Works\"<Head Co", "Sales<Head Co"}));
    // One grant for each of the four departments, the head company included.
    EXPECT_EQ(Scalar("select count(*) from OpDept where OPid = :op", {{"op", m_operator}}).toInt(), 4);
    // The join counts just the grants whose department exists. Comparing it with the plain count
    // above shows that no grant points to a deleted department, which matters most after the
    // second pass below.
    EXPECT_EQ(Scalar("select count(*) from OpDept o join Dept d on d.Deptid = o.Deptid where o.OPid = :op", {{"op", m_operator}})
                  .toInt(),
              4);
    EXPECT_EQ(Scalar("select count(*) from OpDept where OPid <> :op", {{"op", m_operator}}).toInt(), 0);

    // An employee of a department the next pass no longer has.
    const int east = Scalar("select Deptid from Dept where DeptName = 'East'").toInt();
    Exec("insert into Userinfo(Userid, Name, Deptid) values('5', 'E', :d)", {{"d", east}});

    // Back from step 4 and Next again: the tree starts from the head company alone.
    m_departments->csh(&m_result);
    m_departments->inReturn();
    EXPECT_EQ(m_departments->PreOrder().size(), 1u);
    Add(m_departments->root(), "Plant");
    m_departments->outReturn();
    ASSERT_TRUE(m_result.canNext);
    EXPECT_EQ(Tree(), QStringList({"Head Co<-(0)", "Plant<Head Co"}));
    EXPECT_EQ(Scalar("select count(*) from OpDept where OPid = :op", {{"op", m_operator}}).toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from OpDept o join Dept d on d.Deptid = o.Deptid where o.OPid = :op", {{"op", m_operator}})
                  .toInt(),
              2);
    // East no longer exists, so its employee must have been moved to the head company and not left
    // with an id that has no row.
    EXPECT_EQ(Scalar("select d.DeptName from Userinfo u join Dept d on d.Deptid = u.Deptid where u.Userid = '5'").toString(),
              QStringLiteral("Head Co"));
}

class WizardEmployeesTest : public WizardStepsTest
{
protected:
    void SetUp() override
    {
        WizardStepsTest::SetUp();
        m_departments->inReturn();
        Add(m_departments->root(), "Sales");
        // Two passes (Next, Back, Next): the head company's id is not 1.
        m_departments->outReturn();
        m_departments->outReturn();
        ASSERT_TRUE(m_result.canNext);
        m_head = Scalar("select Deptid from Dept where SupDeptid = 0").toInt();
        ASSERT_NE(m_head, 1);
        m_sales = Scalar("select Deptid from Dept where DeptName = 'Sales'").toInt();
        // The flags 0, 0, 1 differ from the 1, 1, 1 that the import gives a new employee, so an
        // import that overwrote them would be noticed.
        Exec("insert into Userinfo(Userid, UserCode, Name, Deptid, IsAtt, Isovertime, Isrest, Cardnum) "
             "values('A7', 'X', 'Old', :d, 0, 0, 1, 'K')",
             {{"d", m_sales}});
        m_employees = std::make_unique<TFrmYGset>(*DM, m_op, m_context);
        m_employees->csh(&m_result);
        // Entered last, when the departments and the existing employee are in the database.
        m_employees->inReturn();
    }
    QString Employee(const QString &id)
    {
        // Gives one line such as "1001|1001|C1|5|111|M" for a department with id 5: code, name,
        // card, department, the three flags and sex. The coalesce calls are needed because joining
        // a null with || makes the whole line null.
        return Scalar("select UserCode || '|' || Name || '|' || coalesce(Cardnum, '') || '|' || cast(Deptid as varchar(10)) || "
                      "'|' || "
                      "cast(IsAtt as varchar(2)) || cast(Isovertime as varchar(2)) || cast(Isrest as varchar(2)) || '|' || "
                      "coalesce(Sex, '') from Userinfo where Userid = :id",
                      {{"id", id}})
            .toString();
    }
    int Employees() { return Scalar("select count(*) from Userinfo").toInt(); }

    std::unique_ptr<TFrmYGset> m_employees;
    int m_head = 0, m_sales = 0;
};

TEST_P(WizardEmployeesTest, ImportStopsAtTheFirstEmptyIdAndKeepsFlags)
{
    EXPECT_TRUE(m_result.canNext);
    // The scripted operator answers the file dialog with this path.
    m_op.files = {Fixture("employees.xlsx")};
    EXPECT_EQ(m_employees->Import(), TFrmYGset::ImportEnd::Imported);
    EXPECT_EQ(m_op.asked.size(), 1) << "the reminder that the departments come first";
    EXPECT_TRUE(m_op.informed.isEmpty()) << m_op.informed.join('\n').toStdString();
    // Both the new employee 1001 and the updated A7 count as stored, although the table grows by
    // just one row.
    EXPECT_EQ(m_employees->stored(), 2);
    EXPECT_EQ(m_employees->wrong(), 0);
    // Empty code and name take the id; the birthday is a date.
    EXPECT_EQ(Employee("1001"), QStringLiteral("1001|1001|C1|%1|111|M").arg(m_sales));
    EXPECT_EQ(Scalar("select Birthday from Userinfo where Userid = '1001'").toString().left(10), QStringLiteral("2001-02-03"));
    // The existing employee in another letter case: updated, his flags kept, an unknown department
    // gives the head company.
    EXPECT_EQ(Employee("A7"), QStringLiteral("E2|Ann|C2|%1|001|F").arg(m_head));
    // The sheet's id in another letter case must find A7; a second row here would mean that it was
    // taken for a new employee.
    EXPECT_EQ(Scalar("select count(*) from Userinfo where Userid = 'a7'").toInt(), 0);
    // Row 3 has no id: nothing after it is read (row 4's oversized name included).
    EXPECT_EQ(Employees(), 2);
    EXPECT_EQ(m_employees->resultLine, MessageSectionText("Msg242", "导入结果:") + "2"
                                           + MessageSectionText("Msg236", "个员工成功导入,") + "0"
                                           + MessageSectionText("Msg237", "个员工信息有误!"));
    EXPECT_TRUE(m_result.canNext);
}

TEST_P(WizardEmployeesTest, ImportReadsExcel97Sheets)
{
    const int before = Employees();
    EXPECT_EQ(m_employees->ImportSheet(QStringLiteral(STLX_SOURCE_DIR "/tests/management/fixtures/personnel/employees.xls")),
              TFrmYGset::ImportEnd::Imported);
    // Needed besides the next check, which would also hold if nothing were imported. That one
    // shows that each stored row was a new employee and none an update.
    EXPECT_GT(m_employees->stored(), 0);
    EXPECT_EQ(Employees(), before + m_employees->stored());
}

// The sheet written by another program with its dates as date cells in display formats of its own.
TEST_P(WizardEmployeesTest, ImportReadsDateCellsWhateverTheirFormat)
{
    EXPECT_EQ(m_employees->ImportSheet(QStringLiteral(STLX_SOURCE_DIR "/tests/management/fixtures/personnel/dates.xlsx")),
              TFrmYGset::ImportEnd::Imported);
    EXPECT_EQ(m_employees->stored(), 5);
    // Cut to ten characters to compare just the date, whether or not the database returns a time
    // after it.
    EXPECT_EQ(Scalar("select Birthday from Userinfo where Userid = '21'").toString().left(10), QStringLiteral("1990-05-17"));
    EXPECT_EQ(Scalar("select EmployDate from Userinfo where Userid = '22'").toString().left(10), QStringLiteral("2019-07-04"));
}

TEST_P(WizardEmployeesTest, BadSheetsStoreNothing)
{
    const QString notWorkbook = m_dir.filePath("text.xlsx");
    {
        // The inner block closes the file at its end, so the text is on disk before the import
        // opens it.
        QFile f(notWorkbook);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Employee ID\n1001\n");
    }
    const QString truncated = m_dir.filePath("truncated.xlsx");
    {
        // Half of a good workbook: it begins like a real one, so it fails at a later point than
        // the plain text does.
        QFile in(Fixture("employees.xlsx")), out(truncated);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.readAll().left(int(in.size() / 2)));
    }
    const QString errorExcel = m_context.WizardCaption + '|'
                               + ResourceText("ErrorExcel", "不能正确操作Excel文件。可能是该文件已被其他程序打开,或系统错误！");
    // Plain text, a cut workbook and an oversized one must end alike: one message, Next barred
    // with its text in errStr, and no employee stored. Msg235 is the text that speaks of an import
    // in progress.
    for (const QString &sheet : {notWorkbook, truncated, Fixture("oversized.xlsx")}) {
        m_op.informed.clear();
        // Entering the step again gives each sheet a new start, so a barred Next was caused by
        // this sheet and not by the one before.
        m_employees->csh(&m_result);
        m_employees->inReturn();
        EXPECT_EQ(m_employees->ImportSheet(sheet), TFrmYGset::ImportEnd::Unreadable) << sheet.toStdString();
        EXPECT_EQ(m_op.informed, QStringList{errorExcel});
        EXPECT_FALSE(m_result.canNext);
        EXPECT_EQ(m_result.errStr, MessageSectionText("Msg235", "正在导入员工数据"));
        EXPECT_EQ(Employees(), 1);
    }
    // Cancelling the file choice, or the reminder, allows Next again.
    m_op.files = {QString()};
    EXPECT_EQ(m_employees->Import(), TFrmYGset::ImportEnd::Cancelled);
    EXPECT_TRUE(m_result.canNext);
    m_op.files = {Fixture("employees.xlsx")};
    // Here a file is chosen but the reminder is declined, so the import must stop before it stores
    // anything.
    m_op.answers = {SureAnswer{false, false, false}};
    EXPECT_EQ(m_employees->Import(), TFrmYGset::ImportEnd::Cancelled);
    EXPECT_TRUE(m_result.canNext);
    EXPECT_EQ(Employees(), 1);
}

TEST_P(WizardEmployeesTest, TemplateCopyNeverReplacesAFile)
{
    // Changed after the step was built: the step has to read the language from the shared context
    // when the template is saved, and "English" leads it to ACMode/English.xlsx.
    m_context.WizardLanguage = QStringLiteral("English");
    ASSERT_TRUE(QDir().mkpath(AppDir() + "ACMode"));
    ASSERT_TRUE(QFile::copy(Fixture("employees.xlsx"), AppDir() + "ACMode/English.xlsx"));
    // The message names the file apart from its words, in either language.
    ASSERT_TRUE(QDir().mkpath(AppDir() + "Languages"));
    // QFile::copy does not overwrite, so a file already there would make the copy below fail.
    QFile::remove(AppDir() + "Languages/English.lng");
    ASSERT_TRUE(QFile::copy(STLX_SOURCE_DIR "/data/delivered/Languages/English.lng", AppDir() + "Languages/English.lng"));
    // The current language is shared by the whole process. It is put back right after the call, so
    // the second save and later tests run in the language they expect.
    const QString before = CurrentLanguage();
    SetCurrentLanguage("English");
    // The operator picks an .xls name, but the template is an .xlsx workbook: the extension is
    // replaced, and both downpath and the message must show the real name.
    m_op.files = {m_dir.filePath("mine.xls")};
    EXPECT_TRUE(m_employees->SaveTemplate());
    SetCurrentLanguage(before);
    EXPECT_EQ(m_employees->downpath, m_dir.filePath("mine.xlsx"));
    EXPECT_EQ(m_op.informed.last(), m_context.WizardCaption + "|Saved as: " + m_dir.filePath("mine.xlsx"));
    // Removed because the next save goes to the same name, and an existing file makes SaveTemplate
    // fail.
    QFile::remove(m_dir.filePath("mine.xlsx"));
    m_op.files = {m_dir.filePath("mine.xlsx")};
    EXPECT_TRUE(m_employees->SaveTemplate());
    EXPECT_EQ(m_op.informed.last(),
              m_context.WizardCaption + '|' + QString::fromUtf8("成功保存到 ") + m_dir.filePath("mine.xlsx"));
    EXPECT_EQ(QFileInfo(m_dir.filePath("mine.xlsx")).size(), QFileInfo(Fixture("employees.xlsx")).size());

    {
        QFile f(m_dir.filePath("kept.xlsx"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    m_op.files = {m_dir.filePath("kept.xlsx")};
    EXPECT_FALSE(m_employees->SaveTemplate());
    EXPECT_EQ(m_op.informed.last(), m_context.WizardCaption + '|' + MessageSectionText("Msg241", "保存失败"));
    // The four bytes are the "mine" written above; any other size would mean that the operator's
    // file was touched.
    EXPECT_EQ(QFileInfo(m_dir.filePath("kept.xlsx")).size(), 4);
}

STLX_BOTH_KINDS(WizardStepsTest);
// The derived fixture is a suite of its own to GoogleTest, so its tests need their own
// instantiation beside that of WizardStepsTest.
STLX_BOTH_KINDS(WizardEmployeesTest);

} // namespace
