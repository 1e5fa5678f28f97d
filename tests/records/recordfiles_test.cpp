// The export command of the records tab: every format written and read back, stops, refusals and
// write errors.
#include "attendance/records/exportwriter.h"
#include "attendance/records/recordstab.h"
#include "core/db/query.h"
#include "platform/codepage.h"
#include "platform/workbookreader.h"
#include "records_fixture.h"
#include "tests/support/scriptedoperator.h"

#include <QDir>

namespace {

// Exports three seeded check-ins through the records tab and reads the written files back,
// comparing bytes, cells and messages. SetUp seeds the rows, builds the tab over the shared
// records query and runs Search, because Export writes what that query lists. The Export helper
// sets format and field mask, gives the scripted operator one file name to choose and runs the
// command. What the operator was shown stays in op, so a test that exports repeatedly clears
// op.finished before checking the next message.
class RecordFilesTest : public RecordsDbTest
{
protected:
    // The records member is built without a module, so it gets DM here, once the base SetUp has
    // run and before Search opens it.
    void SetUp() override
    {
        RecordsDbTest::SetUp();
        records.setModule(DM);
        AddRecord("9", "2024-03-05 08:07:09", 3, 1, 0, 0);
        AddRecord("10", "2024-03-05 17:30:00", 3, 8, 1, 4);
        AddRecord("5", "2024-03-31 02:30:00", 7, 16, 1, 0); // in Europe's daylight-saving gap
        tab = std::make_unique<RecordsTab>(*DM, records, op, IniFile(m_dir.filePath("Att.ini")));
        tab->filter.from = QDate(2024, 3, 1);
        tab->filter.to = QDate(2024, 3, 31);
        tab->filter.recordKind = 0;
        tab->filter.deptIds = "0,1,2";
        tab->codePage = 936;
        ASSERT_EQ(tab->Search(user), RecordCommandResult::Done);
        ASSERT_EQ(records.recordCount(), 3);
    }

    // Format 0 is text, 1 CSV and 2 a workbook; fields is a bit mask with one bit per column.
    // Assigning op.files drops a name left over from an earlier call, and an empty name plays a
    // cancelled file dialog. Other options set on the tab stay in force between calls.
    RecordCommandResult Export(int format, int fields, const QString &chosen)
    {
        tab->exportOptions.formatIndex = format;
        tab->exportOptions.fields = fields;
        op.files = {chosen};
        return tab->Export(user);
    }

    ScriptedOperator op;
    TQuery records{nullptr};
    std::unique_ptr<RecordsTab> tab;
};

TEST_P(RecordFilesTest, TextFileInTheCodePageWithCrLf)
{
    tab->exportOptions.separatorIndex = 5; // Tab
    // Pads ids with leading zeros to six digits, so 5 becomes 000005.
    tab->exportOptions.userIdLength = "6";
    records.moveTo(2); // the grid's current row
    ASSERT_EQ(Export(0, 89 | 4, m_dir.filePath("records.dat")), RecordCommandResult::Done);
    // The file holds all three rows, yet the grid must stay on the row the user had selected.
    EXPECT_EQ(records.recNo(), 2);
    const QString path = m_dir.filePath("records.txt"); // the extension of the format
    const QByteArray bytes = ReadBytes(path);
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains(QByteArray("\xD5\xC5\xC8\xFD"))); // 张三 in code page 936
    // Rows follow the ids as numbers, 5, 9, 10; as text, 10 would come first. The mask 89 | 4
    // gives id (1), name (4), time (8), terminal (16) and I/O state (64), in that order.
    EXPECT_EQ(CodePageDecode(bytes, 936), QString::fromUtf8("000005\tAnn\t2024-03-31 02:30:00\t7\tO\r\n"
                                                            "000009\t张三\t2024-03-05 08:07:09\t3\tI\r\n"
                                                            "000010\tBo\t2024-03-05 17:30:00\t3\tO\r\n"));
    EXPECT_EQ(op.finished, QStringList({QString::fromUtf8("记录已成功导出到“ %1 ”").arg(path)}));
    EXPECT_EQ(op.steps, 3);
    EXPECT_EQ(op.titles, QStringList({QString::fromUtf8("导出考勤记录")}));
    EXPECT_EQ(tab->LastExportFile(), path);
    // The options are kept for the next start.
    IniFile ini(m_dir.filePath("Att.ini"));
    // 89 | 4 is 93. A new IniFile on the same path shows that the options reached the disk and not
    // just the tab's memory.
    EXPECT_EQ(ini.readInteger("ExportSetting", "FieldsValue", 0), 93);
    EXPECT_EQ(ini.readString("ExportSetting", "LengthUid"), "6");
}

TEST_P(RecordFilesTest, CsvFileWithHeaderAndQuotedFields)
{
    ASSERT_EQ(Export(1, 1 | 32 | 1024, m_dir.filePath("records")), RecordCommandResult::Done);
    // Only the terminal name containing a comma is quoted; Hall stays bare. Ids are unpadded
    // because this test sets no length.
    EXPECT_EQ(CodePageDecode(ReadBytes(m_dir.filePath("records.csv")), 936), QString::fromUtf8("考勤号,机器名称,工作码\r\n"
                                                                                               "5,Hall,0\r\n"
                                                                                               "9,\"Gate, north\",0\r\n"
                                                                                               "10,\"Gate, north\",4\r\n"));
}

TEST_P(RecordFilesTest, WorkbooksReadBack)
{
    // Text cells: with the mask field ticked; the employee code is never padded in a workbook.
    tab->exportOptions.userIdLength = "6";
    // The chosen .xls name is written as .xlsx, the name read on the next line.
    ASSERT_EQ(Export(2, 2 | 8 | 16384, m_dir.filePath("texts.xls")), RecordCommandResult::Done);
    const WorkbookSheet texts = ReadWorkbookSheet(m_dir.filePath("texts.xlsx"), 0);
    ASSERT_TRUE(texts.error.isEmpty()) << texts.error.toStdString();
    const QList<QStringList> expectedTexts = {
        {QString::fromUtf8("人员编号"), QString::fromUtf8("日期/时间"), QString::fromUtf8("口罩")},
        {"E5", "2024-03-31 02:30:00", QString::fromUtf8("戴了")},
        {"E9", "2024-03-05 08:07:09", QString::fromUtf8("戴了")},
        {"10", "2024-03-05 17:30:00", QString::fromUtf8("戴了")}, // no code: the id, unpadded
    };
    EXPECT_EQ(texts.rows, expectedTexts);

    // The grid's columns: values in their own types, shown as the sheet shows them.
    ASSERT_EQ(Export(2, 1 | 8 | 16 | 2048 | 8192, m_dir.filePath("grid.xlsx")), RecordCommandResult::Done);
    const WorkbookSheet grid = ReadWorkbookSheet(m_dir.filePath("grid.xlsx"), 0);
    ASSERT_TRUE(grid.error.isEmpty()) << grid.error.toStdString();
    // Bit 2048 adds the AttFlag column, whose header is empty: 16, 1 and 8 are the flags seeded in
    // SetUp.
    const QList<QStringList> expectedGrid = {
        {QString::fromUtf8("考勤号"), QString::fromUtf8("日期/时间"), QString::fromUtf8("机器号"), "", "Temperature"},
        {"5", "2024-03-31 02:30:00", "7", "16", "36.5"},
        {"9", "2024-03-05 08:07:09", "3", "1", "36.5"},
        {"10", "2024-03-05 17:30:00", "3", "8", "36.5"},
    };
    EXPECT_EQ(grid.rows, expectedGrid);

    // In Fahrenheit mode the text cells carry the converted temperature.
    tab->fahrenheit = true;
    ASSERT_EQ(Export(2, 8192, m_dir.filePath("fahrenheit.xlsx")), RecordCommandResult::Done);
    const WorkbookSheet f = ReadWorkbookSheet(m_dir.filePath("fahrenheit.xlsx"), 0);
    // Row 0 is the header, so row 1 is the first record: 36.5 * 9 / 5 + 32 = 97.7.
    EXPECT_EQ(f.Cell(1, 0), "97.7");
    EXPECT_EQ(f.rows.size(), 4);
}

TEST_P(RecordFilesTest, StoppedExportKeepsTheRowsWritten)
{
    // Stop is looked at once before the first row and then every RowStopCheck::EveryRows rows: pressed
    // at the third look, the file holds the rows of the first two stretches.
    Exec("with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
         "insert into Checkinout(Userid,CheckTime,Sensorid,CheckType,WorkType,AttFlag,Exported) "
         "select '9', '2024-03-06 08:00:00', i, 0, 0, 1, 0 from n");
    // The query was opened before the 600 rows were inserted, so it must run again to list them.
    // Together with the three seeded rows they reach past two stretches, which the third look at
    // Stop needs.
    ASSERT_EQ(tab->Search(user), RecordCommandResult::Done);
    // A complete export comes first as the reference. The inserted rows share id and time, so the
    // terminal column is what tells them apart.
    ASSERT_EQ(Export(0, 1 | 16, m_dir.filePath("all.txt")), RecordCommandResult::Done);
    const QList<QByteArray> all = ReadBytes(m_dir.filePath("all.txt")).split('\n');
    ASSERT_EQ(all.size(), 604); // 603 lines and the empty rest after the last
    op.finished.clear();
    // The first two looks at Stop go on and the third one stops.
    op.stopAfter = 2;
    ASSERT_EQ(Export(0, 1 | 16, m_dir.filePath("part.txt")), RecordCommandResult::Stopped);
    // Splitting at LF leaves the CR on each piece, so joining with LF and adding a last one
    // rebuilds the exact bytes. The partial file must end on a whole line.
    EXPECT_EQ(ReadBytes(m_dir.filePath("part.txt")), all.mid(0, 2 * RowStopCheck::EveryRows).join('\n') + '\n');
    EXPECT_EQ(op.finished, QStringList({QString::fromUtf8("导出考勤记录被终止！")}));
    EXPECT_TRUE(IniFile(m_dir.filePath("Att.ini")).hasKey("ExportSetting", "FieldsValue")); // stored all the same
}

TEST_P(RecordFilesTest, WriteErrorsAreNeverReportedAsSuccess)
{
    for (int format : {0, 1, 2}) {
        op.finished.clear();
        const QString path = m_dir.filePath("missing/folder/records");
        EXPECT_EQ(Export(format, 89, path), RecordCommandResult::Failed) << format;
        ASSERT_EQ(op.finished.size(), 1);
        // The path is compared without an extension, since each format adds its own.
        EXPECT_TRUE(op.finished[0].contains(m_dir.filePath("missing/folder/records"))) << op.finished[0].toStdString();
        EXPECT_FALSE(op.finished[0].contains(QString::fromUtf8("成功"))) << op.finished[0].toStdString();
        // Progress must be closed on the failure path too.
        EXPECT_FALSE(op.inProgress);
    }
    // Export reports the missing folder and does not create it.
    EXPECT_FALSE(QDir(m_dir.filePath("missing")).exists());
}

TEST_P(RecordFilesTest, NoFieldsOrCancelledWritesNothing)
{
    EXPECT_EQ(Export(0, 0, m_dir.filePath("none.txt")), RecordCommandResult::NoFields);
    EXPECT_EQ(op.informed, QStringList({QString::fromUtf8("系统提示|请选择导出的字段！")}));
    EXPECT_FALSE(QFile::exists(m_dir.filePath("none.txt")));
    // An empty mask ends the command before it starts work under a title, unlike the completed
    // export, which records one.
    EXPECT_TRUE(op.titles.isEmpty());

    EXPECT_EQ(Export(0, 89, QString()), RecordCommandResult::Cancelled);

    // An existing file is replaced only when the operator agrees.
    WriteBytes(m_dir.filePath("kept.txt"), "old");
    // Queues a single refusal. The later export to the same file finds no queued answer and goes
    // ahead.
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(Export(0, 89, m_dir.filePath("kept.txt")), RecordCommandResult::Cancelled);
    EXPECT_EQ(ReadBytes(m_dir.filePath("kept.txt")), "old");
    ASSERT_EQ(op.asked.size(), 1);
    EXPECT_TRUE(op.asked[0].contains(QString::fromUtf8("名为\" kept.txt \"的文件")));
    EXPECT_EQ(Export(0, 1, m_dir.filePath("kept.txt")), RecordCommandResult::Done);
    // The new rows replace the old content instead of being appended to it.
    EXPECT_EQ(ReadBytes(m_dir.filePath("kept.txt")), "5\r\n9\r\n10\r\n");
}

// TEST_P bodies run only when instantiated; this runs them for both database kinds.
STLX_BOTH_KINDS(RecordFilesTest);

} // namespace
