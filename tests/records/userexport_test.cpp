// The employee export table that the personnel tab's export fills and writes.
#include "attendance/records/userexport.h"
#include "core/db/query.h"
#include "platform/workbookreader.h"
#include "records_fixture.h"
#include "tests/support/scriptedoperator.h"

namespace {

// SetUp completes two employees and opens the query; Build then prepares the export table that the
// fill writes to a workbook. Employee 10 has a value in nearly every column, employee 5 has no
// card but four custom values, so both full and empty cells occur, and so does a custom value too
// many.
class UserExportTest : public RecordsDbTest
{
protected:
    void SetUp() override
    {
        RecordsDbTest::SetUp();
        users.setModule(DM);
        Exec("update Userinfo set Cardnum='123456', Sex='F', Duty='Lead', Birthday='1990-05-06 00:00:00', "
             "Telephone='555', Address='1 Road', OtherInfo=:o where Userid='10'",
             {{"o", QByteArray("a,b")}});
        Exec("update Userinfo set OtherInfo=:o, EmployDate='2020-01-02 00:00:00' where Userid='5'",
             {{"o", QByteArray("x,y,z,w")}});
        for (int terminal : {3, 7})
            Exec("insert into UserPower(Userid,ClientNumber,PowerFlag) values('10',:c,0)", {{"c", terminal}});
        users.setSql("select * from Userinfo where Deptid in (1,2)");
        ASSERT_TRUE(users.open());
    }

    // BuildUserExportTable defines the fields, so it has to run before the table is opened and
    // indexed. The returned columns describe this same table and go to the fill together with it.
    // A test that exports a second time calls Build again first.
    QList<UserExportColumn> Build()
    {
        const QList<UserExportColumn> columns = BuildUserExportTable(table, {"c1", "c2", "c3"}, captions);
        table.open();
        table.setIndexName("PrimaryKey");
        return columns;
    }

    const QStringList captions = {"Code", "Id",   "Card",  "Name",  "Dept",    "Sex",
                                  "Duty", "Born", "Hired", "Phone", "Address", "Terminals"};
    TMemTable table;
    TQuery users{nullptr};
    ScriptedOperator op;
};

TEST_P(UserExportTest, TableAndWorkbook)
{
    const QList<UserExportColumn> columns = Build();
    // Twelve fixed captions plus three custom ones. The table itself has 16 fields, one more than
    // the columns that reach the sheet.
    ASSERT_EQ(columns.size(), 15);
    EXPECT_EQ(columns[0].name, "Ucode");
    EXPECT_EQ(columns[0].width, 90);
    EXPECT_EQ(columns[1].width, 110);
    EXPECT_EQ(columns[11].caption, "Terminals");
    EXPECT_EQ(columns[12].caption, "c1");
    EXPECT_EQ(table.fieldCount(), 16);

    op.BeginProgress("export", users.recordCount());
    const QString path = m_dir.filePath("employees.xlsx");
    const ExportOutcome outcome = FillUserExportTable(table, users, columns, path, op);
    ASSERT_EQ(outcome.result, ExportOutcome::Result::Written) << outcome.error.toStdString();
    EXPECT_EQ(outcome.rows, 3);
    EXPECT_EQ(op.steps, 3);

    const WorkbookSheet sheet = ReadWorkbookSheet(path, 0);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    ASSERT_EQ(sheet.rows.size(), 4);
    EXPECT_EQ(sheet.rows[0], captions + QStringList({"c1", "c2", "c3"}));
    // In the order of the employee id as a number; "a,b" fills two of three custom fields.
    EXPECT_EQ(sheet.rows[1], QStringList({"E5", "5", "", "Ann", "Works", "", "", "", "2020-01-02", "", "", "", "x", "y", "z"}));
    EXPECT_EQ(sheet.rows[2].mid(0, 5), QStringList({"E9", "9", "", QString::fromUtf8("张三"), "Office"}));
    // The birthday loses its time part, and terminals 3 and 7 share one cell. Only 14 cells come
    // back, since the third custom value is empty and nothing follows it.
    EXPECT_EQ(sheet.rows[3],
              QStringList({"", "10", "123456", "Bo", "Works", "F", "Lead", "1990-05-06", "", "555", "1 Road", "3,7", "a", "b"}));
}

TEST_P(UserExportTest, FailuresAndStop)
{
    // An id that is not a number fails the whole export: the error names the id, and no workbook
    // is left, not even one with the good rows.
    Exec("insert into Userinfo(Userid,Name,Deptid) values('A7','Odd',1)");
    // Opened again so that the result holds the row just inserted.
    ASSERT_TRUE(users.open());
    QList<UserExportColumn> columns = Build();
    const QString path = m_dir.filePath("employees.xlsx");
    op.BeginProgress("export", users.recordCount());
    const ExportOutcome failed = FillUserExportTable(table, users, columns, path, op);
    EXPECT_EQ(failed.result, ExportOutcome::Result::Failed);
    EXPECT_TRUE(failed.error.contains("A7"));
    EXPECT_FALSE(QFile::exists(path));

    Exec("delete from Userinfo where Userid='A7'");
    ASSERT_TRUE(users.open());
    columns = Build();
    op.BeginProgress("export", users.recordCount());
    // Stopping after the first of three employees leaves no workbook either.
    op.stopAfter = 1;
    EXPECT_EQ(FillUserExportTable(table, users, columns, path, op).result, ExportOutcome::Result::Stopped);
    EXPECT_FALSE(QFile::exists(path));
}

STLX_BOTH_KINDS(UserExportTest);

} // namespace
