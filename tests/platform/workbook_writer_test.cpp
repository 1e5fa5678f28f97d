/*
 * Workbooks are written into temporary folders through WorkbookWriter and read back with
 * ReadWorkbookSheet; where the reader's texts cannot show a detail, the raw XML is fetched with
 * ReadZipEntry. A writer goes through Open, AddSheet, WriteRow and Close, and these calls return
 * an error text that is empty on success. The tests cover the kinds of cell, the refusals, the row
 * limit, and what is left on disk when a workbook is finished, abandoned or fails.
 */
#include "platform/workbookreader.h"
#include "platform/workbookwriter.h"
#include "ziptestfiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Hidden files are listed too, so a temporary file left behind with a leading dot would show up in
// the comparison.
QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

TEST(WorkbookWriter, WrittenCellsReadBackAsTheirTexts)
{
    // Declared before the writer and so destroyed after it: the folder outlives whatever the
    // writer still holds open.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("records.xlsx"));
    WorkbookWriter writer;
    ASSERT_EQ(writer.Open(path), QString());
    ASSERT_EQ(writer.AddSheet(QStringLiteral("考勤记录")), QString());
    ASSERT_EQ(writer.SetColumnWidth(0, 12), QString());
    const QDateTime punch(QDate(2024, 3, 5), QTime(8, 30, 15));
    ASSERT_EQ(writer.WriteRow({WorkbookCell::Text(QStringLiteral("人员编号")), WorkbookCell::Text(QStringLiteral("时间"))}),
              QString());
    // The codes are texts because a number would lose the leading zeros of 000123 and the last
    // digits of the twenty-digit one. The empty cell in the middle has to keep its place, or the
    // cells after it would move one column to the left.
    ASSERT_EQ(writer.WriteRow({WorkbookCell::Text(QStringLiteral("000123")), WorkbookCell::DateTime(punch),
                               WorkbookCell::Number(1234), WorkbookCell::Number(36.5, QStringLiteral("0.0")),
                               WorkbookCell::Boolean(true), WorkbookCell(), WorkbookCell::Text(QStringLiteral("a & <b>\nline 2")),
                               WorkbookCell::DateTime(punch, QStringLiteral("yyyy/mm/dd hh:mm")),
                               WorkbookCell::Text(QStringLiteral("12345678901234567890"))}),
              QString());
    // An empty row still takes a row of the sheet and reads back as an empty list between its
    // neighbours.
    ASSERT_EQ(writer.WriteRow({}), QString());
    // An invalid time is no error: it reads back as an empty text and -0.5 stays in the second
    // column.
    ASSERT_EQ(writer.WriteRow({WorkbookCell::DateTime(QDateTime()), WorkbookCell::Number(-0.5)}), QString());
    EXPECT_EQ(writer.RowCount(), 4);
    ASSERT_EQ(writer.AddSheet(QStringLiteral("Second")), QString());
    ASSERT_EQ(writer.WriteRow({WorkbookCell::Text(QStringLiteral("x"))}), QString());
    ASSERT_EQ(writer.Close(), QString());
    // Close leaves the finished workbook alone in the folder, with no working file beside it.
    EXPECT_EQ(FilesIn(dir.path()), QStringList({QStringLiteral("records.xlsx")}));

    const WorkbookSheet sheet = ReadWorkbookSheet(path, 0);
    ASSERT_EQ(sheet.error, QString());
    const QList<QStringList> expected = {
        {QStringLiteral("人员编号"), QStringLiteral("时间")},
        {QStringLiteral("000123"), QStringLiteral("2024-03-05 08:30:15"), QStringLiteral("1234"), QStringLiteral("36.5"),
         QStringLiteral("TRUE"), QString(), QStringLiteral("a & <b>\nline 2"), QStringLiteral("2024/03/05 08:30"),
         QStringLiteral("12345678901234567890")},
        {},
        {QString(), QStringLiteral("-0.5")},
    };
    EXPECT_EQ(sheet.rows, expected);
    EXPECT_EQ(ReadWorkbookSheet(path, 1).rows, QList<QStringList>({{QStringLiteral("x")}}));

    // Text cells carry the text format (built-in 49, "@"), so a spreadsheet keeps them as written.
    const QByteArray styles = ReadZipEntry(path, "xl/styles.xml");
    const QByteArray sheetXml = ReadZipEntry(path, "xl/worksheets/sheet1.xml");
    // A2 is the text 000123: cell names count rows from 1, and the heading is row 1.
    const qsizetype textCell = sheetXml.indexOf("<c r=\"A2\" s=\"");
    ASSERT_GE(textCell, 0);
    // The searched text is 13 characters long, so the style index starts right after it. Two
    // characters are taken and cut at the quote, which holds for indexes below 100.
    const int style = sheetXml.mid(textCell + 13, 2).split('"').first().toInt();
    // The s attribute counts the entries of cellXfs from 0. The search starts there because
    // cellStyleXfs can hold xf entries of its own.
    const qsizetype cellXfs = styles.indexOf("<cellXfs");
    qsizetype xf = cellXfs;
    // Takes style + 1 steps, as the first one lands on entry 0: style 2 needs three.
    for (int i = 0; i <= style; ++i)
        xf = styles.indexOf("<xf ", xf + 1);
    EXPECT_TRUE(styles.mid(xf, 40).contains("numFmtId=\"49\"")) << styles.mid(xf, 80).constData();
    // Column 0 of the writer is column 1 in the file. The stored width is 12 and a fraction, of
    // which just the start is compared.
    EXPECT_TRUE(sheetXml.contains("<col min=\"1\" max=\"1\" width=\"12."));
}

TEST(WorkbookWriter, RefusesWhatASheetCannotHold)
{
    QTemporaryDir dir;
    WorkbookWriter writer;
    EXPECT_FALSE(writer.WriteRow({WorkbookCell::Text(QStringLiteral("x"))}).isEmpty()); // not open
    ASSERT_EQ(writer.Open(dir.filePath(QStringLiteral("bad.xlsx"))), QString());
    // A refused second Open does not disturb the workbook already begun: the rows below still land
    // in bad.xlsx.
    EXPECT_FALSE(writer.Open(dir.filePath(QStringLiteral("other.xlsx"))).isEmpty());
    EXPECT_FALSE(writer.AddSheet(QStringLiteral("a[1]")).isEmpty());
    // Sheet names may have 31 characters, so this is one too many.
    EXPECT_FALSE(writer.AddSheet(QString(32, u'x')).isEmpty());
    ASSERT_EQ(writer.AddSheet(QStringLiteral("Records")), QString());
    EXPECT_FALSE(writer.AddSheet(QStringLiteral("Records")).isEmpty());
    // Columns count from 0, which makes MaxColumns the first index past the end.
    EXPECT_FALSE(writer.SetColumnWidth(WorkbookWriter::MaxColumns, 10).isEmpty());

    // A row is refused whole: in the first one, the good cell before the overlong text must not be
    // written either.
    const QList<QList<WorkbookCell>> refusedRows = {
        {WorkbookCell::Text(QStringLiteral("kept?")), WorkbookCell::Text(QString(WorkbookWriter::MaxTextLength + 1, u'x'))},
        {WorkbookCell::Number(std::numeric_limits<double>::quiet_NaN())},
        {WorkbookCell::Number(std::numeric_limits<double>::infinity())},
        {WorkbookCell::DateTime(QDateTime(QDate(1899, 12, 31), QTime(0, 0)))},
        QList<WorkbookCell>(WorkbookWriter::MaxColumns + 1, WorkbookCell::Number(1)),
    };
    for (const QList<WorkbookCell> &row : refusedRows)
        EXPECT_FALSE(writer.WriteRow(row).isEmpty());
    // Refused rows do not count, so the next row written becomes the first of the sheet.
    EXPECT_EQ(writer.RowCount(), 0);
    EXPECT_EQ(writer.WriteRow({WorkbookCell::Text(QString(WorkbookWriter::MaxTextLength, u'x'))}), QString());
    ASSERT_EQ(writer.Close(), QString());
    const WorkbookSheet sheet = ReadWorkbookSheet(dir.filePath(QStringLiteral("bad.xlsx")), 0);
    ASSERT_EQ(sheet.rows.size(), 1);
    EXPECT_EQ(sheet.rows.at(0).size(), 1);
    EXPECT_EQ(sheet.Cell(0, 0).size(), WorkbookWriter::MaxTextLength);
}

TEST(WorkbookWriter, RefusesMoreRowsThanASheetHolds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.xlsx"));
    WorkbookWriter writer;
    ASSERT_EQ(writer.Open(path), QString());
    // No AddSheet comes before, so the rows go to a sheet the writer supplies itself. Empty rows
    // count towards the limit; the loop stops one short to leave the last place for a row with
    // text.
    for (int row = 0; row + 1 < WorkbookWriter::MaxRows; ++row)
        ASSERT_EQ(writer.WriteRow({}), QString());
    EXPECT_EQ(writer.WriteRow({WorkbookCell::Text(QStringLiteral("last"))}), QString());
    const QString full = writer.WriteRow({WorkbookCell::Text(QStringLiteral("one too many"))});
    EXPECT_TRUE(full.contains(QStringLiteral("1048576"))) << full.toStdString();
    EXPECT_EQ(writer.RowCount(), WorkbookWriter::MaxRows);
    // A new sheet starts from its first row again.
    ASSERT_EQ(writer.AddSheet(QStringLiteral("More")), QString());
    EXPECT_EQ(writer.WriteRow({WorkbookCell::Text(QStringLiteral("first"))}), QString());
    ASSERT_EQ(writer.Close(), QString());
    const WorkbookSheet sheet = ReadWorkbookSheet(path, 0);
    ASSERT_EQ(sheet.error, QString());
    EXPECT_EQ(sheet.rows.size(), WorkbookWriter::MaxRows);
    EXPECT_EQ(sheet.Cell(WorkbookWriter::MaxRows - 1, 0), QStringLiteral("last"));
}

TEST(WorkbookWriter, AFailedOrAbandonedWorkbookLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("export.xlsx"));
    {
        WorkbookWriter first;
        ASSERT_EQ(first.Open(path), QString());
        ASSERT_EQ(first.WriteRow({WorkbookCell::Text(QStringLiteral("old"))}), QString());
        ASSERT_EQ(first.Close(), QString());
    }
    {
        // There is no Close here: the destructor at the end of the block has to drop the new rows
        // and leave the old workbook untouched.
        WorkbookWriter abandoned;
        ASSERT_EQ(abandoned.Open(path), QString());
        ASSERT_EQ(abandoned.WriteRow({WorkbookCell::Text(QStringLiteral("new"))}), QString());
    }
    EXPECT_EQ(FilesIn(dir.path()), QStringList({QStringLiteral("export.xlsx")}));
    EXPECT_EQ(ReadWorkbookSheet(path, 0).Cell(0, 0), QStringLiteral("old"));

    // Closing replaces the old file whole.
    WorkbookWriter second;
    ASSERT_EQ(second.Open(path), QString());
    ASSERT_EQ(second.WriteRow({WorkbookCell::Text(QStringLiteral("new"))}), QString());
    ASSERT_EQ(second.Close(), QString());
    EXPECT_EQ(ReadWorkbookSheet(path, 0).Cell(0, 0), QStringLiteral("new"));

    // A folder that does not exist fails at Open, before any row is written.
    WorkbookWriter nowhere;
    const QString error = nowhere.Open(dir.filePath(QStringLiteral("missing/export.xlsx")));
    EXPECT_TRUE(error.contains(QStringLiteral("missing/export.xlsx"))) << error.toStdString();
    // After a failed Open there is nothing to finish, and Close reports that instead of passing
    // for a success.
    EXPECT_FALSE(nowhere.Close().isEmpty());
}

TEST(WorkbookWriter, AWriteErrorAtCloseNamesTheFile)
{
    QTemporaryDir dir;
    // A folder of its own can be removed while the temporary folder around it stays.
    const QString folder = dir.filePath(QStringLiteral("usb"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/export.xlsx");
    WorkbookWriter writer;
    ASSERT_EQ(writer.Open(path), QString());
    ASSERT_EQ(writer.WriteRow({WorkbookCell::Text(QStringLiteral("row"))}), QString());
    ASSERT_TRUE(QDir(folder).removeRecursively()); // the drive went away
    // Open and WriteRow have already succeeded, so Close is the last call that can report the
    // loss.
    const QString error = writer.Close();
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
