// Employee sheets: import of .xlsx and .xls sheets, the overwrite question, refused rows, sheets that
// cannot be read, and the export and import round trip.
#include "management/personnel/employeesheet.h"
#include "personnel_fixture.h"
#include "platform/workbookreader.h"
#include "platform/workbookwriter.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// The path comes from the source directory compiled in, so the fixtures are found from whatever
// folder the tests are run in.
QString Fixture(const char *name)
{
    return QStringLiteral(STLX_SOURCE_DIR "/tests/management/fixtures/personnel/") + QLatin1String(name);
}

// The column order is the contract of these tests: a row's texts are matched by position, with the
// id at index 1 and the terminals at index 11. The last two titles are the custom fields that
// SetUp defines. A row may be shorter than the header; the cells it leaves out count as empty.
const QStringList Header{"人员编号", "考勤号",   "卡号",     "姓名",     "部门", "性别",  "职务",
                         "出生日期", "聘用日期", "联系电话", "联系地址", "机器", "Blood", "Shoe"};

// Runs each test on the database kind given by kind(). Sheets are built from plain texts, imported
// through the real import code, and the stored rows are then read back as one string per employee,
// so that a single comparison covers many columns.
class EmployeeSheetTest : public PersonnelTest
{
protected:
    // The base set-up must come first, because the statements here need its database.
    void SetUp() override
    {
        PersonnelTest::SetUp();
        // Custom field names are kept as a list in which each name is followed by a comma. The
        // values in OtherInfo have the same shape: "O" and "42" become "O,42,".
        Exec("update BasePara set CustomField = 'Blood,Shoe,'");
        // Terminals 1 to 3 are the ones that exist here; a sheet can name another number, such as
        // 9, to test an unknown terminal.
        for (int n : {1, 2, 3})
            Exec("insert into FingerClient(Clientid, ClientNumber, ClientName) values(:n, :n, 'T')", {{"n", n}});
    }
    // A sheet written by our own workbook writer: text cells, the id as a number where it is one.
    QString Sheet(const QList<QStringList> &rows, const char *name = "employees.xlsx")
    {
        // A second call with the same name in one test writes to the same path, so a test that
        // needs two sheets at once must name them apart. The default name also appears in the
        // operator log line that the first test expects.
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        WorkbookWriter writer;
        // The writer answers with an error text, empty on success. These are EXPECT and not ASSERT
        // because a fatal assertion returns without a value, which does not compile in a function
        // returning a QString.
        EXPECT_EQ(writer.Open(path), QString());
        EXPECT_EQ(writer.WriteRow(TextRow(Header)), QString());
        for (const QStringList &row : rows)
            EXPECT_EQ(writer.WriteRow(TextRow(row)), QString());
        EXPECT_EQ(writer.Close(), QString());
        return path;
    }
    // Turns texts into cells, treating the id column apart from the others so that both number and
    // text ids reach the import.
    static QList<WorkbookCell> TextRow(const QStringList &texts)
    {
        QList<WorkbookCell> cells;
        for (int c = 0; c < texts.size(); ++c) {
            bool number = false;
            const qint64 v = texts[c].toLongLong(&number);
            // Only column 1 can become a number: "1234" does, while "12a" does not parse and stays
            // text. "0123" is kept as text too, since a number cell would lose its leading zero
            // and the import could no longer refuse it. A telephone such as "138" in another
            // column stays text, and an empty text becomes an empty cell.
            cells << (c == 1 && number && !texts[c].startsWith('0') ? WorkbookCell::Number(double(v))
                      : texts[c].isEmpty()                          ? WorkbookCell()
                                                                    : WorkbookCell::Text(texts[c]));
        }
        return cells;
    }
    // Joins eight columns with bars in a fixed order. The coalesce calls matter because joining a
    // null makes the whole result null. UserCode and Name have none, so a null there would lose
    // the entire line instead of showing as an empty part.
    QString Row(const QString &id)
    {
        return Text(
            "select UserCode || '|' || coalesce(Cardnum, '') || '|' || Name || '|' || cast(Deptid as varchar(10)) || '|' || "
            "coalesce(Sex, '') || '|' || coalesce(Duty, '') || '|' || coalesce(Telephone, '') || '|' || coalesce(Address, '') "
            "from Userinfo where Userid = :id",
            {{"id", id}});
    }
    QString Date(const char *column, const QString &id)
    {
        // The column name is put into the statement because a name cannot be bound as a parameter;
        // the id is bound. Cutting to ten characters keeps yyyy-MM-dd and drops a time of day if
        // the database returns one.
        return Text(QString("select %1 from Userinfo where Userid = :id").arg(column), {{"id", id}}).left(10);
    }
    QString Terminals(const QString &id)
    {
        TQuery q(DM);
        // Sorting makes the result independent of the order in the sheet: a cell of "3,1" is read
        // back as "1,3". An employee without rights gives an empty string.
        q.setSql("select ClientNumber from UserPower where Userid = :id order by ClientNumber");
        q.setParam("id", id);
        EXPECT_TRUE(q.open());
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.value(0).toString();
        return out.join(',');
    }
};

} // namespace

TEST_P(EmployeeSheetTest, ImportsRowsWithCustomFieldsAndTerminals)
{
    // Three cases in one sheet: a full row that also names a terminal that does not exist, a row
    // with little but an id, and a row with only its second custom field filled.
    const QString path = Sheet({
        {"A7", "7", "5550007", "Wang", "Sales", "男", "Clerk", "1990-05-17", "2020-01-02", "138", "Road 1", "1,3,9", "O", "42"},
        {"", "8", "", "", "Nowhere", "", "", "", "", "", "", "", "", ""},
        {"C9", "9", "", "Li", "Works", "", "", "", "", "", "", "2", "", "39"},
    });
    const TImportOutcome outcome = ImportEmployeeSheet(*DM, path, op, LoginUser);
    EXPECT_EQ(outcome.result, TImportOutcome::Result::Imported);
    EXPECT_EQ(outcome.total, 3);
    EXPECT_EQ(outcome.succeeded, 3);
    EXPECT_EQ(Row("7"), QString("A7|5550007|Wang|%1|男|Clerk|138|Road 1").arg(sales));
    EXPECT_EQ(Row("8"), "8||8|1||||"); // empty number and name take the id; an unknown department is 1
    EXPECT_EQ(Date("Birthday", "7"), "1990-05-17");
    EXPECT_EQ(Date("EmployDate", "7"), "2020-01-02");
    EXPECT_EQ(Text("select OtherInfo from Userinfo where Userid = '7'"), "O,42,");
    // An empty custom value keeps its comma, so the position of a value tells which field it
    // belongs to: ",39," is no Blood and a Shoe of 39.
    EXPECT_EQ(Text("select OtherInfo from Userinfo where Userid = '9'"), ",39,");
    EXPECT_TRUE(Scalar("select OtherInfo from Userinfo where Userid = '8'").isNull()); // all empty: not written
    // With flags of 0 or 1 a sum of 3 needs all three set. A null in one of them would make the
    // sum null, which reads as 0.
    EXPECT_EQ(Scalar("select IsAtt + Isovertime + Isrest from Userinfo where Userid = '8'").toInt(), 3);
    EXPECT_EQ(Terminals("7"), "1,3"); // terminal 9 does not exist
    EXPECT_EQ(Terminals("9"), "2");
    EXPECT_EQ(op.finished, QStringList({QString::fromUtf8("人员资料总数：3 ；导入成功：3")}));
    // Lines are matched by their ending, and a count of 1 also shows that the line was not written
    // twice.
    EXPECT_EQ(op.linesEndingWith(QString::fromUtf8("导入人员资料...")), 1);
    EXPECT_EQ(op.linesEndingWith(op.finished.last()), 1);
    // The log names the file without its folder.
    EXPECT_EQ(LogLines(), QStringList({QString::fromUtf8("由文件“ employees.xlsx ”导入员工")}));
}

TEST_P(EmployeeSheetTest, ReadsAnExcel97SheetAsDisplayed)
{
    const TImportOutcome outcome = ImportEmployeeSheet(*DM, Fixture("employees.xls"), op, LoginUser);
    EXPECT_EQ(outcome.succeeded, 2);
    EXPECT_EQ(Row("1234"), QString("A1|5550001|Wang|%1|男|Clerk|13800138000|Road 1").arg(sales));
    EXPECT_EQ(Date("Birthday", "1234"), "1990-05-17");
    EXPECT_EQ(Terminals("1234"), "1,2");
    // The second custom field is empty, but its comma is still stored.
    EXPECT_EQ(Text("select OtherInfo from Userinfo where Userid = '1234'"), "O,,");
    EXPECT_EQ(Row("1235"), "1235||Zhao|1||||");
}

TEST_P(EmployeeSheetTest, AnEmptyIdEndsTheSheet)
{
    // The second row has a name but no id, and reading ends there. The total of 1 shows that this
    // row is not counted as refused and that id 6 below it is never reached.
    const QString path = Sheet({{"", "5", "", "E"}, {"", "", "", "F"}, {"", "6", "", "G"}});
    EXPECT_EQ(ImportEmployeeSheet(*DM, path, op, LoginUser).total, 1);
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 1);
}

TEST_P(EmployeeSheetTest, CancelAtTheOverwriteQuestionSkipsEveryExistingId)
{
    Person("5", "Old5", works);
    Person("6", "Old6", works);
    // The first flag is the OK button, so this answer is Cancel. Just one answer is queued
    // although two ids exist already, because the question must not come up again for id 6.
    op.answers.push_back(SureAnswer{false, false, false});
    const QString path = Sheet({{"", "5", "", "New5"}, {"", "7", "", "New7"}, {"", "6", "", "New6"}});
    const TImportOutcome outcome = ImportEmployeeSheet(*DM, path, op, LoginUser);
    EXPECT_EQ(op.asked.size(), 1); // the answer holds for the file
    EXPECT_EQ(outcome.succeeded, 1);
    EXPECT_TRUE(op.lines.contains(QString::fromUtf8("人员已存在:5")));
    EXPECT_TRUE(op.lines.contains(QString::fromUtf8("人员已存在:6")));
    EXPECT_EQ(Text("select Name from Userinfo where Userid = '5'"), "Old5");
    EXPECT_EQ(Text("select Name from Userinfo where Userid = '7'"), "New7");

    // OK overwrites, keeping the id.
    op.answers.push_back(SureAnswer{true, false, false});
    // By now id 7 exists as well, from the first import, so all three rows of this run are
    // overwrites under the one answer.
    ImportEmployeeSheet(*DM, path, op, LoginUser);
    EXPECT_EQ(Text("select Name from Userinfo where Userid = '5'"), "New5");
    // Overwriting replaces the department too. The sheet leaves it empty, which gives department
    // 1, and the employee does not stay in the one he had.
    EXPECT_EQ(Scalar("select Deptid from Userinfo where Userid = '5'").toInt(), 1);
}

TEST_P(EmployeeSheetTest, RefusedRowsLeaveNoRights)
{
    // One reason for refusal per row: a leading zero, a letter, thirteen digits, and a comma
    // inside a custom value, which would read as two values in the comma-separated OtherInfo. Each
    // row also asks for terminal 1, so a right stored for a refused row would show in the count
    // below.
    const QString path = Sheet({
        {"", "0123", "", "Lead", "", "", "", "", "", "", "", "1"},
        {"", "12a", "", "Letter", "", "", "", "", "", "", "", "1"},
        {"", "1234567890123", "", "Long", "", "", "", "", "", "", "", "1"},
        {"", "44", "", "Comma", "", "", "", "", "", "", "", "1", "a,b"},
        {"", "45", "", "Fine", "", "", "", "", "", "", "", "1"},
    });
    const TImportOutcome outcome = ImportEmployeeSheet(*DM, path, op, LoginUser);
    // Refused rows count in the total: five read, four refused, one stored.
    EXPECT_EQ(outcome.total, 5);
    EXPECT_EQ(outcome.succeeded, 1);
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from UserPower").toInt(), 1);
    EXPECT_EQ(Terminals("45"), "1");
    for (const char *line : {"考勤号无效:0123", "考勤号无效:12a", "考勤号无效:1234567890123", "自定义字段不能包含逗号:44"})
        EXPECT_TRUE(op.lines.contains(QString::fromUtf8(line))) << line;
}

// The file goes in as one transaction: a row the database refuses and a right the employee holds
// already must leave every other row and right of the file stored (on the server a refused statement
// would end the whole transaction).
TEST_P(EmployeeSheetTest, ARefusedRowAndRightsHeldAlreadyLeaveTheRestOfTheFileStored)
{
    Person("5", "Old5", works);
    // Terminal 1 is held before the import and named again in the sheet, so storing "1,2" meets
    // one right that is there already and one that is new.
    Exec("insert into UserPower(Userid, ClientNumber, PowerFlag) values('5', 1, 0)");
    // PostgreSQL triggers call a function, which has to return new or the insert would be skipped
    // silently. SQLite takes the body inline, and its raise(abort) undoes the refused statement
    // but leaves the transaction open.
    if (kind() == DbKind::PostgreSQL) {
        Exec("create function refuse_six() returns trigger as $$ begin if new.Userid = '6' then "
             "raise exception 'refused'; end if; return new; end $$ language plpgsql");
        Exec("create trigger refuse_six before insert on Userinfo for each row execute function refuse_six()");
    } else {
        Exec("create trigger refuse_six before insert on Userinfo when new.Userid = '6' begin select raise(abort, 'refused'); "
             "end");
    }
    op.answers.push_back(SureAnswer{true, false, false});
    const QString path = Sheet({{"", "5", "", "New5", "", "", "", "", "", "", "", "1,2"},
                                {"", "6", "", "Six", "", "", "", "", "", "", "", "1"},
                                {"", "7", "", "Seven", "", "", "", "", "", "", "", "3,1"}});
    const TImportOutcome outcome = ImportEmployeeSheet(*DM, path, op, LoginUser);
    EXPECT_EQ(outcome.total, 3);
    EXPECT_EQ(outcome.succeeded, 2);
    EXPECT_EQ(Text("select Name from Userinfo where Userid = '5'"), "New5");
    EXPECT_EQ(Text("select Name from Userinfo where Userid = '7'"), "Seven");
    // The refused row asked for terminal 1, so both counts must be 0: no employee, and no right
    // left without one.
    EXPECT_EQ(Count("Userinfo", "6") + Count("UserPower", "6"), 0);
    EXPECT_EQ(Terminals("5"), "1,2");
    EXPECT_EQ(Terminals("7"), "1,3");
    EXPECT_TRUE(op.lines.contains(QString::fromUtf8("增加失败:6\tSix")));
    EXPECT_EQ(op.finished, QStringList({QString::fromUtf8("人员资料总数：3 ；导入成功：2")}));
}

// Files longer than the batches the rows are stored in: a row and a right the database refuses in the
// middle of a batch leave every other row and right stored; an id seen twice finds its first row stored.
TEST_P(EmployeeSheetTest, RefusalsInsideLongFilesLeaveTheOtherRowsStored)
{
    // Two employees and one single right are refused, far apart in the sheet, so that rows stored
    // before and after each refusal can be checked.
    if (kind() == DbKind::PostgreSQL) {
        Exec("create function refuse_some() returns trigger as $$ begin if new.Userid in ('130', '230') then "
             "raise exception 'refused'; end if; return new; end $$ language plpgsql");
        Exec("create trigger refuse_some before insert on Userinfo for each row execute function refuse_some()");
        Exec("create function refuse_right() returns trigger as $$ begin if new.Userid = '77' and new.ClientNumber = 2 "
             "then raise exception 'refused'; end if; return new; end $$ language plpgsql");
        Exec("create trigger refuse_right before insert on UserPower for each row execute function refuse_right()");
    } else {
        Exec("create trigger refuse_some before insert on Userinfo when new.Userid in ('130', '230') begin "
             "select raise(abort, 'refused'); end");
        Exec("create trigger refuse_right before insert on UserPower when new.Userid = '77' and new.ClientNumber = 2 "
             "begin select raise(abort, 'refused'); end");
    }
    QList<QStringList> rows;
    for (int id = 1; id <= 260; ++id)
        rows << QStringList{"", QString::number(id), "", QString("E%1").arg(id), "", "", "", "", "", "", "", "1,2"};
    // Index 45 is directly after id 45, so id 40 comes again six rows after its first appearance,
    // while that first row may still be waiting to be stored.
    rows.insert(45, QStringList{"", "40", "", "Forty again", "", "", "", "", "", "", "", "3"});
    op.answers.push_back(SureAnswer{true, false, false}); // overwrite
    const TImportOutcome outcome = ImportEmployeeSheet(*DM, Sheet(rows), op, LoginUser);
    EXPECT_EQ(outcome.result, TImportOutcome::Result::Imported);
    EXPECT_EQ(outcome.total, 261);
    EXPECT_EQ(outcome.succeeded, 259);
    // The table starts empty, so the question can only come from the second row with id 40.
    EXPECT_EQ(op.asked.size(), 1);
    EXPECT_EQ(op.steps, 261);
    // There are 260 different ids, less the two refused, which makes 258. The import counts 259
    // successes because id 40 succeeds twice, once added and once overwritten.
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 258);
    for (const char *line : {"增加失败:130\tE130", "增加失败:230\tE230"})
        EXPECT_TRUE(op.lines.contains(QString::fromUtf8(line))) << line;
    EXPECT_EQ(Count("Userinfo", "130") + Count("UserPower", "130") + Count("Userinfo", "230"), 0);
    EXPECT_EQ(Text("select Name from Userinfo where Userid = '40'"), "Forty again");
    // Overwriting adds rights and removes none: terminal 3 joins the 1 and 2 of the first row.
    EXPECT_EQ(Terminals("40"), "1,2,3");
    EXPECT_EQ(Terminals("77"), ""); // his rights go together; he stays stored
    EXPECT_EQ(Text("select Name from Userinfo where Userid = '77'"), "E77");
    EXPECT_EQ(Terminals("76") + "|" + Terminals("78") + "|" + Terminals("260"), "1,2|1,2|1,2");
    // Of the 258 stored employees, 77 has no rights and the other 257 have two each, which is 514;
    // terminal 3 of id 40 makes 515.
    EXPECT_EQ(Scalar("select count(*) from UserPower").toInt(), 2 * 257 + 1);
    EXPECT_EQ(op.finished, QStringList({QString::fromUtf8("人员资料总数：261 ；导入成功：259")}));
}

// The database ends the file's transaction itself partway (SQLite rolls it back when its file is full
// while rows are overwritten) or refuses to commit it (a deferred check on the server): the import ends
// there with the database's own reason, nothing of the file stays, not even the rows after the refusal,
// and the count says so. No operator log line claims an import.
TEST_P(EmployeeSheetTest, TheDatabaseEndingTheFilesTransactionEndsTheImportWithItsReason)
{
    QList<QStringList> rows;
    // Each employee exists beforehand, so the import only updates Userinfo. The address of 120
    // characters makes the rows grow, and that growth is what uses up the few spare pages on
    // SQLite.
    for (int id = 1; id <= 300; ++id) {
        Person(QString::number(id), "Old", works);
        rows << QStringList{"", QString::number(id), "", QString("E%1").arg(id), "", "", "", "", "", "", QString(120, 'a'), "1"};
    }
    const QString path = Sheet(rows);
    QString reason;
    if (kind() == DbKind::SQLite) {
        // A few pages more than the file has: the file is full partway through the sheet.
        Exec(QString("pragma max_page_count = %1").arg(Scalar("pragma page_count").toInt() + 4));
        reason = "database or disk is full";
    } else {
        Exec("create function refuse_at_commit() returns trigger as $$ begin raise exception 'no room for %', new.Userid; "
             "end $$ language plpgsql");
        // A deferred constraint trigger runs at commit, so each update succeeds at first and the
        // refusal comes after the last row has been read. The message takes the id from the row,
        // giving "no room for 250".
        Exec("create constraint trigger refuse_at_commit after update on Userinfo deferrable initially deferred for each row "
             "when (new.Userid = '250') execute function refuse_at_commit()");
        reason = "no room for 250";
    }
    op.answers.push_back(SureAnswer{true, false, false}); // overwrite
    const TImportOutcome outcome = ImportEmployeeSheet(*DM, path, op, LoginUser);
    // The page limit is lifted again, or later writes on this connection could still be refused.
    if (kind() == DbKind::SQLite)
        Exec("pragma max_page_count = 1073741823");
    // The old rows are all named "Old", so any other name is a row of the sheet that stayed in the
    // database. The reported count is then compared with what is really there.
    const int stored = Scalar("select count(*) from Userinfo where Name <> 'Old'").toInt();
    EXPECT_EQ(outcome.result, TImportOutcome::Result::Failed);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(outcome.succeeded, stored);
    EXPECT_EQ(Scalar("select count(*) from UserPower").toInt(), 0);
    // ASSERT, because the lines below read the first element.
    ASSERT_EQ(op.finished.size(), 1);
    EXPECT_TRUE(op.finished[0].startsWith(QString::fromUtf8("数据库未能保存人员资料："))) << op.finished[0].toStdString();
    EXPECT_TRUE(op.finished[0].contains(reason)) << op.finished[0].toStdString();
    // The total is taken from the outcome because the number of rows read before SQLite runs full
    // is not fixed. The count of successes is, at 0.
    const QString counts = QString::fromUtf8("人员资料总数：%1 ；导入成功：0").arg(outcome.total);
    EXPECT_TRUE(std::any_of(op.lines.begin(), op.lines.end(), [&](const QString &l) { return l.endsWith(counts); }))
        << op.lines.join('\n').toStdString();
    // A failure of the database must not be reported as trouble with the Excel file.
    EXPECT_FALSE(op.lines.join('\n').contains(QString::fromUtf8("不能正确操作Excel文件")));
    EXPECT_TRUE(LogLines().isEmpty());
}

// Stop keeps the rows read before it, however many of them wait to be stored.
TEST_P(EmployeeSheetTest, StopKeepsTheRowsReadBeforeIt)
{
    QList<QStringList> rows;
    for (int id = 1; id <= 120; ++id)
        rows << QStringList{"", QString::number(id), "", "", "", "", "", "", "", "", "", "1"};
    // 73 of the 120 rows are read before the stop, and total, successes, steps, employees and
    // rights must all agree on that number.
    op.stopAfter = 73;
    const TImportOutcome outcome = ImportEmployeeSheet(*DM, Sheet(rows), op, LoginUser);
    EXPECT_EQ(outcome.result, TImportOutcome::Result::Stopped);
    EXPECT_EQ(outcome.total, 73);
    EXPECT_EQ(outcome.succeeded, 73);
    EXPECT_EQ(op.steps, 73);
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 73);
    EXPECT_EQ(Scalar("select count(*) from UserPower").toInt(), 73);
    // Id 73 is the last one stored and 74 the first one not: 1 + 0.
    EXPECT_EQ(Count("Userinfo", "73") + Count("Userinfo", "74"), 1);
}

TEST_P(EmployeeSheetTest, UnreadableSheetsStoreNothing)
{
    // Plain text under an .xlsx name, so the extension promises a workbook that the content is
    // not.
    QFile text(m_dir.filePath("text.xlsx"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("1\tWang\n");
    text.close();
    const QString good = Sheet({{"", "5", "", "E"}, {"", "6", "", "F"}});
    QFile whole(good);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    QFile cut(m_dir.filePath("cut.xlsx"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // An .xlsx file is a zip archive with its directory at the end, so half of a good one starts
    // correctly but has lost the list of its parts.
    cut.write(bytes.left(bytes.size() / 2));
    cut.close();
    // The box names the file and the reader's reason. (A row whose cell does not fit is logged and
    // skipped: see the next test.)
    const struct
    {
        QString path;
        QString why;
    } cases[] = {
        {text.fileName(), ReadWorkbookSheet(text.fileName(), 0).error},
        {cut.fileName(), ReadWorkbookSheet(cut.fileName(), 0).error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Cleared for each case, because the whole list is compared and must hold exactly one
        // message.
        op.informed.clear();
        const TImportOutcome outcome = ImportEmployeeSheet(*DM, c.path, op, LoginUser);
        EXPECT_EQ(outcome.result, TImportOutcome::Result::Unreadable);
        EXPECT_FALSE(c.why.isEmpty());
        EXPECT_EQ(
            op.informed,
            QStringList({MsgBoxCaption + QString::fromUtf8("|文件“%1”不能导入：%2").arg(QFileInfo(c.path).fileName(), c.why)}));
        EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 0);
    }
    EXPECT_TRUE(op.titles.isEmpty());
}

// A row the database could not take (a cell longer than its column, a date that is no date) is
// logged with its id and name; the rows before and after it are stored.
TEST_P(EmployeeSheetTest, ARowThatCannotBeStoredIsLoggedAndTheImportGoesOn)
{
    // Id 8 exists so that a bad row also goes through the overwrite path; the refused change must
    // leave the name "Old8" as it was.
    Person("8", "Old8", works);
    op.answers.push_back(SureAnswer{true, false, false}); // overwrite
    QStringList longCustom = {"", "16", "", "Custom", "", "", "", "", "", "", "", "", QString(201, 'c')};
    // The long cells hold 51, 21, 151 and 21 characters, and longCustom has a custom value of 201.
    // "2020-13-45" and "1990-02-30" have the form of a date but name no day of the calendar, so
    // checking the form alone would let them through.
    const QList<QStringList> bad = {
        {"", "10", "", QString(51, 'n')},
        {"", "11", QString(21, '1'), "Card"},
        {"", "12", "", "Address", "", "", "", "", "", "", QString(151, 'a')},
        {"", "13", "", "Birth", "", "", "", "yesterday"},
        {"", "14", "", "Employ", "", "", "", "", "2020-13-45"},
        {QString(21, 'u'), "15", "", "Code"},
        longCustom,
        {"", "8", "", "Eight", "", "", "", "1990-02-30"},
    };
    // Each line holds the id, a tab and the name. A refused new employee is logged as a failed
    // addition, while id 8, which exists, is logged as a failed change.
    const QStringList lines = {"增加失败:10\t" + QString(51, 'n'),
                               "增加失败:11\tCard",
                               "增加失败:12\tAddress",
                               "增加失败:13\tBirth",
                               "增加失败:14\tEmploy",
                               "增加失败:15\tCode",
                               "增加失败:16\tCustom",
                               "修改失败:8\tEight"};
    QList<QStringList> rows = {{"", "5", "", "Five", "", "", "", "1990-05-17"}};
    // A good row stands before and after the eight bad ones, giving a total of 10 with 2 stored.
    rows << bad << QStringList{"", "9", "", "Nine", "", "", "", "", "2020-01-02"};
    const TImportOutcome outcome = ImportEmployeeSheet(*DM, Sheet(rows), op, LoginUser);
    EXPECT_EQ(outcome.result, TImportOutcome::Result::Imported);
    EXPECT_EQ(outcome.total, 10);
    EXPECT_EQ(outcome.succeeded, 2);
    EXPECT_TRUE(op.informed.isEmpty()) << op.informed.join('\n').toStdString();
    for (const QString &line : lines)
        EXPECT_TRUE(op.lines.contains(line)) << line.toStdString();
    EXPECT_EQ(Date("Birthday", "5"), "1990-05-17");
    EXPECT_EQ(Date("EmployDate", "9"), "2020-01-02");
    // Ids 5 and 9 from the sheet, and the old 8.
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 3);
    EXPECT_EQ(Text("select Name from Userinfo where Userid = '8'"), "Old8");
    EXPECT_EQ(op.finished, QStringList({QString::fromUtf8("人员资料总数：10 ；导入成功：2")}));
}

// Date cells written by another program under display formats of their own (the Chinese long date,
// LibreOffice's "MM/DD/YY", "d-mmm-yy", a date with its time) are read as their days.
TEST_P(EmployeeSheetTest, DateCellsAreDatesWhateverTheirFormat)
{
    const WorkbookSheet sheet = ReadWorkbookSheet(Fixture("dates.xlsx"), 0);
    ASSERT_EQ(sheet.error, QString());
    // Row 0 is the header, so row 1 is the first employee. A date cell answers in two ways: its
    // text as displayed and its day as a date. A cell that holds no date, such as the name, gives
    // an invalid date.
    EXPECT_EQ(sheet.Cell(1, ColBirthday), QString::fromUtf8("1990年5月17日")) << "the text stays as shown";
    EXPECT_EQ(sheet.CellDate(1, ColBirthday), QDate(1990, 5, 17));
    EXPECT_FALSE(sheet.CellDate(1, ColName).isValid());

    const TImportOutcome outcome = ImportEmployeeSheet(*DM, Fixture("dates.xlsx"), op, LoginUser);
    EXPECT_EQ(outcome.result, TImportOutcome::Result::Imported);
    EXPECT_EQ(outcome.succeeded, 5);
    const struct
    {
        // The expected days include a leap day in 2000 and 1970-01-01, which a day count from that
        // date would hold as zero.
        const char *id, *birthday, *employed;
    } cases[] = {
        {"21", "1990-05-17", "2020-01-02"}, {"22", "1985-12-31", "2019-07-04"}, {"23", "2000-02-29", "2021-11-30"},
        {"24", "1970-01-01", "2022-03-15"}, {"25", "1999-09-09", "2023-08-01"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Date("Birthday", c.id), c.birthday) << c.id;
        EXPECT_EQ(Date("EmployDate", c.id), c.employed) << c.id;
    }
}

TEST_P(EmployeeSheetTest, TheImportCommandAsksForTheFileAndTheReminder)
{
    const QString path = Sheet({{"", "5", "", "E"}});
    op.files.push_back(path);
    // Cancels the reminder after a file has been chosen: the run counts as not started and nothing
    // is stored.
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(RunEmployeeImport(*DM, op, LoginUser).result, TImportOutcome::Result::NotStarted);
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 0);
    // The file is queued again because the first run used it up. No answer is queued, so the test
    // relies on the scripted operator agreeing by itself; id 5 is not stored yet, so no overwrite
    // question comes.
    op.files.push_back(path);
    EXPECT_EQ(RunEmployeeImport(*DM, op, LoginUser).succeeded, 1);

    // Sets bits 0 and 3, a value of 9. The bit for importing is missing, so the command must end
    // with the message about rights and no other.
    LoginUser.Power[13] = 1 | (1 << 3); // export only
    op.informed.clear();
    EXPECT_EQ(RunEmployeeImport(*DM, op, LoginUser).result, TImportOutcome::Result::NotStarted);
    EXPECT_EQ(op.informed, QStringList({NoRight()}));
}

#ifdef STLX_EMPLOYEE_EXPORT
TEST_P(EmployeeSheetTest, ExportAndImportRoundTrip)
{
    const QString path = Sheet({
        {"A7", "7", "5550007", "Wang", "Sales", "男", "Clerk", "1990-05-17", "2020-01-02", "138", "Road 1", "1,3", "O", "42"},
        {"B8", "8", "", "Zhao", "Works", "", "", "", "", "", "", "2", "", ""},
        {"C1234", "1234", "", "Li", "Sales", "", "", "", "", "", "", "", "AB", ""},
    });
    ASSERT_EQ(ImportEmployeeSheet(*DM, path, op, LoginUser).succeeded, 3);
    // A snapshot in one string of what the first import stored, to be compared with the result of
    // the second.
    const QString before = Row("7") + Row("8") + Row("1234") + Terminals("7") + Terminals("8")
                           + Text("select OtherInfo from Userinfo where Userid = '7'")
                           + Text("select OtherInfo from Userinfo where Userid = '1234'");

    const QString exported = m_dir.filePath("out.xlsx");
    // The query is handed over closed here and already open in the next test; the export has to
    // cope with both.
    DM->QryUser.close();
    // Only the twelve fixed titles are passed. The custom values still survive the round trip, so
    // the export has to add their columns itself.
    EXPECT_EQ(ExportEmployeeSheet(*DM, DM->QryUser, Header.mid(0, 12), exported, op), TExportResult::Written);
    EXPECT_EQ(op.linesEndingWith(op.finished.last()), 1);
    const WorkbookSheet sheet = ReadWorkbookSheet(exported, 0);
    ASSERT_EQ(sheet.error, QString());
    EXPECT_EQ(sheet.Cell(1, 1), "7");
    EXPECT_EQ(sheet.Cell(3, 1), "1234"); // an id cell shows as written

    // With both tables empty the second import adds the employees without an overwrite question,
    // and the rights and values found afterwards can only come from the exported sheet.
    Exec("delete from UserPower");
    Exec("delete from Userinfo");
    ASSERT_EQ(ImportEmployeeSheet(*DM, exported, op, LoginUser).succeeded, 3);
    EXPECT_EQ(Row("7") + Row("8") + Row("1234") + Terminals("7") + Terminals("8")
                  + Text("select OtherInfo from Userinfo where Userid = '7'")
                  + Text("select OtherInfo from Userinfo where Userid = '1234'"),
              before);
}

TEST_P(EmployeeSheetTest, ExportWithNoEmployeesWritesNoFile)
{
    const QString exported = m_dir.filePath("none.xlsx");
    TQuery users(DM);
    // No department has a negative number here, so the query opens properly but holds no rows.
    users.setSql("select * from Userinfo where Deptid = -5");
    ASSERT_TRUE(users.open());
    EXPECT_EQ(ExportEmployeeSheet(*DM, users, Header.mid(0, 12), exported, op), TExportResult::NoEmployees);
    // The refusal must also leave no empty workbook behind.
    EXPECT_FALSE(QFile::exists(exported));
    EXPECT_EQ(op.informed, QStringList({MsgBoxCaption + QString::fromUtf8("|没有人员资料，无法导出。")}));
}
#endif

// A TEST_P suite runs only when it is instantiated; this supplies the database kinds that kind()
// returns.
STLX_BOTH_KINDS(EmployeeSheetTest);
