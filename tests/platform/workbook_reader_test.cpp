// The workbook reader on files made by another program (see fixtures/workbook/README.md) and on
// small .xlsx packages made here for the cases that program does not write.

#include "platform/workbookreader.h"
#include "ziptestfiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString Fixture(const char *name)
{
    return QStringLiteral(STLX_SOURCE_DIR "/tests/platform/fixtures/workbook/") + QLatin1String(name);
}

// One position with the text expected from each of the two fixtures, which hold the same table.
// Rows and columns count from zero.
struct FixtureCell
{
    int row;
    int column;
    const char *xlsx; // as the .xlsx shows it
    const char *xls;  // as freexl gives it: numbers in General, dates in ISO form, booleans 1/0
};

TEST(WorkbookReader, FixturesGiveTheDisplayedTexts)
{
    // The two columns differ where a cell has a number format. A value of 0.125 is shown as 12.5%
    // from the .xlsx, which applies the format, and stays 0.125 from the .xls. Texts such as 0001
    // are the same in both and keep their leading zeros.
    const FixtureCell cells[] = {
        {0, 0, "人员编号", "人员编号"},
        {0, 6, "备注", "备注"},
        {1, 0, "0001", "0001"},
        {1, 1, "1234", "1234"},
        {1, 2, "张三", "张三"},
        {1, 3, "1990-05-17", "1990-05-17"},
        {1, 4, "1,234.50", "1234.5"},
        {1, 5, "TRUE", "1"},
        {1, 6, "Night shift A", "Night shift A"},
        {2, 1, "13800138000", "13800138000"},
        {2, 2, "Li & <Wu> \"Jr\"", "Li & <Wu> \"Jr\""},
        {2, 3, "2024/03/05 08:30", "2024-03-05 08:30:00"},
        {2, 4, "12.5%", "0.125"},
        {2, 5, "FALSE", "0"},
        {2, 6, "first line\nsecond line", "first line\nsecond line"},
        {3, 0, "", ""},
        {4, 0, "0003", "0003"},
        {4, 1, "2468", ""}, // freexl gives no values of formulas
        {4, 2, "", ""},
        {4, 3, "08:30:15", "08:30:15"},
        {4, 4, "-0.75", "-0.75"},
    };
    const WorkbookSheet xlsx = ReadWorkbookSheet(Fixture("employees.xlsx"), 0);
    const WorkbookSheet xls = ReadWorkbookSheet(Fixture("employees.xls"), 0);
    // Fatal, because rows.at() below must not be reached with an empty list.
    ASSERT_EQ(xlsx.error, QString());
    ASSERT_EQ(xls.error, QString());
    EXPECT_EQ(xlsx.rows.size(), 5);
    EXPECT_EQ(xls.rows.size(), 5);
    // An empty row between filled ones is kept as an empty list, so that an index into rows
    // remains the row's position in the sheet.
    EXPECT_TRUE(xlsx.rows.at(3).isEmpty());
    for (const FixtureCell &c : cells) {
        // The expected texts are UTF-8 bytes in this source and have to be decoded as such; a
        // Latin-1 conversion would spoil the Chinese ones.
        EXPECT_EQ(xlsx.Cell(c.row, c.column), QString::fromUtf8(c.xlsx)) << "xlsx " << c.row << "," << c.column;
        EXPECT_EQ(xls.Cell(c.row, c.column), QString::fromUtf8(c.xls)) << "xls " << c.row << "," << c.column;
    }
    // Cell takes positions outside the sheet, negative ones too, and gives an empty text, so
    // callers can ask for a column that a short row does not have.
    EXPECT_EQ(xlsx.Cell(99, 0), QString());
    EXPECT_EQ(xlsx.Cell(1, 99), QString());
    EXPECT_EQ(xlsx.Cell(-1, 0), QString());
}

TEST(WorkbookReader, ReadsTheSheetAskedFor)
{
    for (const char *name : {"employees.xlsx", "employees.xls"}) {
        const WorkbookSheet second = ReadWorkbookSheet(Fixture(name), 1);
        ASSERT_EQ(second.error, QString()) << name;
        ASSERT_EQ(second.rows.size(), 1) << name;
        EXPECT_EQ(second.rows.at(0), QStringList({QStringLiteral("second sheet"), QStringLiteral("7")})) << name;
        // The index counts from zero while the message counts from one, so asking for 2 is
        // answered with "no sheet 3".
        const WorkbookSheet missing = ReadWorkbookSheet(Fixture(name), 2);
        EXPECT_TRUE(missing.error.contains(QStringLiteral("no sheet 3"))) << name << ": " << missing.error.toStdString();
        EXPECT_TRUE(missing.rows.isEmpty());
    }
}

// Covers a text file under a workbook's name, an empty file and a path where nothing exists. All
// three must give an error and no rows.
TEST(WorkbookReader, RefusesWhatIsNoWorkbook)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("records.xlsx"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\t2024-03-05 08:30:00\n");
    file.close();
    const QString empty = dir.filePath(QStringLiteral("empty.xls"));
    // Opening the temporary QFile for writing creates the file, and it is closed at the end of the
    // statement with nothing in it.
    QFile(empty).open(QIODevice::WriteOnly);
    for (const QString &path : {text, empty, dir.filePath(QStringLiteral("missing.xlsx"))}) {
        const WorkbookSheet sheet = ReadWorkbookSheet(path, 0);
        EXPECT_FALSE(sheet.error.isEmpty()) << path.toStdString();
        EXPECT_TRUE(sheet.rows.isEmpty());
    }
    // The fixture itself is good, so the error can come only from the negative index.
    EXPECT_FALSE(ReadWorkbookSheet(Fixture("employees.xlsx"), -1).error.isEmpty());
}

// Cases that LibreOffice does not write but other programs do.
struct PackageCase
{
    const char *what;
    XlsxParts parts;
    // The whole sheet as it should be read. A column skipped before a filled one is an empty text,
    // and a skipped row is an empty list.
    QList<QStringList> rows;
};

// Each case is written as a package, read back and compared as a whole. For number formats, a
// cell's s is an index into the list given to StylesXml: with {0, 164, 9, 165}, s="1" leads to
// format 164, which shows 45356.5 as 2024/03/05 12:00, and s="3" to 165, which shows 7 as 007. The
// index 9 is past the end of that list, and the cell is then shown without a format.
TEST(WorkbookReader, XlsxCellKindsAndFormats)
{
    // Texts the XML reader hands over in pieces: entities, character references and line ends,
    // in cells that cross the boundaries of the chunks read from the archive.
    QByteArray manyRows;
    QList<QStringList> manyTexts;
    // Each text carries its row number, so a piece that is lost, doubled or joined to the wrong
    // cell shows up in the comparison. The entity and the character reference split each text into
    // several pieces.
    for (int row = 1; row <= 4000; ++row) {
        manyRows += "<row r=\"" + QByteArray::number(row) + "\"><c r=\"A" + QByteArray::number(row)
                    + "\" t=\"inlineStr\"><is><t>行&amp;" + QByteArray::number(row) + "&#10;末</t></is></c></row>";
        manyTexts << QStringList{QStringLiteral("行&%1\n末").arg(row)};
    }
    // Escapes are decoded once: in a_x000D_b_x005F_x0041_ the _x005F_ becomes an underscore, and
    // the _x0041_ this forms stays as it is. A formula without a stored value, as in E1, adds no
    // text, so that row ends after four. In the column that repeats 0.5, the results are 0.5, 50%,
    // 0.5 and 50%; a text reused from an earlier cell on the strength of its raw value alone would
    // be wrong there. With date1904 set, day 0 is 1904-01-01.
    const QList<PackageCase> cases = {
        {"entities, character references, line ends and characters beyond the basic plane",
         Parts(SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t xml:space=\"preserve\"> a&lt;b&gt;&quot;c&apos;\r\nd"
                        "&#x1F600;&#xD;</t></is></c><c r=\"B1\" t=\"str\"><v>x&amp;y</v></c></row>")),
         {{QStringLiteral(" a<b>\"c'\nd\U0001F600\r"), QStringLiteral("x&y")}}},
        {"elements with a namespace prefix",
         Parts(SheetXml("<x:row r=\"1\"><x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>p</x:t>"
                        "</x:is></x:c><x:c r=\"C1\"><x:v>2</x:v></x:c></x:row>")),
         {{QString(), QStringLiteral("p"), QStringLiteral("2")}}},
        {"texts across the chunks read from the archive", Parts(SheetXml(manyRows)), manyTexts},
        {"inline strings with runs, leaving out phonetic guides",
         Parts(SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>山</t></r><r><rPr><b/></rPr><t>田</t></r>"
                        "<rPh sb=\"0\" eb=\"1\"><t>ヤマ</t></rPh></is></c>"
                        "<c r=\"B1\" t=\"inlineStr\"><is><t>plain</t></is></c></row>")),
         {{QStringLiteral("山田"), QStringLiteral("plain")}}},
        {"shared strings with phonetic guides and escaped characters",
         Parts(SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>0</v></c></row>"),
               SharedStringsXml(
                   "<si><t>a_x000D_b_x005F_x0041_</t></si><si><t>東京</t><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh></si>")),
         {{QStringLiteral("東京"), QString(), QStringLiteral("a\rb_x0041_")}}},
        {"formula results, errors and booleans",
         Parts(
             SheetXml("<row r=\"1\"><c r=\"A1\" t=\"str\"><f>A2&amp;\"x\"</f><v>yx</v></c><c r=\"B1\" t=\"e\"><v>#DIV/0!</v></c>"
                      "<c r=\"C1\" t=\"b\"><v>1</v></c><c r=\"D1\" t=\"b\"><v>0</v></c><c r=\"E1\"><f>1/0</f></c></row>")),
         {{QStringLiteral("yx"), QStringLiteral("#DIV/0!"), QStringLiteral("TRUE"), QStringLiteral("FALSE")}}},
        {"cells and rows without references follow the one before",
         Parts(SheetXml("<row><c><v>1</v></c><c><v>2</v></c></row><row r=\"3\"><c "
                        "r=\"B3\"><v>3</v></c><c><v>4</v></c></row><row><c><v>5</v></c></row>")),
         {{QStringLiteral("1"), QStringLiteral("2")},
          {},
          {QString(), QStringLiteral("3"), QStringLiteral("4")},
          {QStringLiteral("5")}}},
        {"number formats by cell format, not by the cell style formats",
         Parts(
             SheetXml(
                 "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45356.5</v></c><c r=\"B1\" s=\"2\"><v>0.25</v></c>"
                 "<c r=\"C1\" s=\"0\"><v>45356</v></c><c r=\"D1\" s=\"3\"><v>7</v></c><c r=\"E1\" s=\"9\"><v>8</v></c></row>"),
             {},
             StylesXml("<numFmt numFmtId=\"164\" formatCode=\"yyyy/mm/dd hh:mm\"/><numFmt numFmtId=\"165\" formatCode=\"000\"/>",
                       {0, 164, 9, 165})),
         {{QStringLiteral("2024/03/05 12:00"), QStringLiteral("25%"), QStringLiteral("45356"), QStringLiteral("007"),
           QStringLiteral("8")}}},
        {"a column repeating a value under other kinds and formats",
         Parts(SheetXml("<row r=\"1\"><c r=\"A1\"><v>0.5</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>x_x0041_</t></is></c></row>"
                        "<row r=\"2\"><c r=\"A2\" s=\"1\"><v>0.5</v></c><c r=\"B2\" t=\"str\"><v>x_x0041_</v></c></row>"
                        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>0.5</t></is></c><c r=\"B3\" t=\"s\"><v>0</v></c></row>"
                        "<row r=\"4\"><c r=\"A4\" s=\"1\"><v>0.5</v></c><c r=\"B4\" t=\"inlineStr\"><is><t>x_x0041_</t></is></c>"
                        "</row><row r=\"5\"><c r=\"A5\" s=\"1\"><v>0.25</v></c><c r=\"B5\" t=\"inlineStr\"><is><t>x</t></is></c>"
                        "</row>"),
               SharedStringsXml("<si><t>x_x0041_</t></si>"), StylesXml("", {0, 9})),
         {{QStringLiteral("0.5"), QStringLiteral("xA")},
          {QStringLiteral("50%"), QStringLiteral("xA")},
          {QStringLiteral("0.5"), QStringLiteral("xA")},
          {QStringLiteral("50%"), QStringLiteral("xA")},
          {QStringLiteral("25%"), QStringLiteral("x")}}},
        {"the 1904 date system and dates stored as text",
         Parts(
             SheetXml(
                 "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\" t=\"d\"><v>2024-03-05T08:30:00</v></c></row>"),
             {}, StylesXml("", {0, 14}), "<workbookPr date1904=\"1\"/>"),
         {{QStringLiteral("1904-01-01"), QStringLiteral("2024-03-05")}}},
    };
    QTemporaryDir dir;
    for (const PackageCase &c : cases) {
        // The cases share one path, so each package has to be written and read before the next
        // replaces it.
        const QString path = dir.filePath(QStringLiteral("case.xlsx"));
        ASSERT_TRUE(WriteZip(path, XlsxPackage(c.parts))) << c.what;
        const WorkbookSheet sheet = ReadWorkbookSheet(path, 0);
        // Not fatal, so that one failing case does not hide the results of those after it.
        EXPECT_EQ(sheet.error, QString()) << c.what;
        EXPECT_EQ(sheet.rows, c.rows) << c.what;
    }
}

TEST(WorkbookReader, DateCellsAreFoundInWhateverOrderTheSheetGivesThem)
{
    // Rows and cells out of order, a date cell given twice (the last counts), and cells that hold no date.
    const XlsxParts parts = Parts(SheetXml("<row r=\"3\"><c r=\"B3\" s=\"1\"><v>45356</v></c><c r=\"A3\" s=\"1\"><v>45357</v></c>"
                                           "<c r=\"C3\"><v>45358</v></c></row>"
                                           "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45359</v></c><c r=\"A1\" s=\"1\"><v>45360</v></c>"
                                           "<c r=\"B1\" t=\"inlineStr\"><is><t>2024-03-05</t></is></c></row>"),
                                  {}, StylesXml("", {0, 14}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dates.xlsx"));
    ASSERT_TRUE(WriteZip(path, XlsxPackage(parts)));
    const WorkbookSheet sheet = ReadWorkbookSheet(path, 0);
    ASSERT_EQ(sheet.error, QString());
    // Positions count from zero, so B3 is {2, 1}. Day 45356 is 2024-03-05 and each later number is
    // one day on, which makes the second A1, 45360, the 9th. An invalid QDate is expected from C3,
    // a number without a date format, from B1, a text that merely looks like a date, from row 2,
    // which the sheet leaves out, and from a place past the end.
    const struct
    {
        int row, column;
        QDate date;
    } cases[] = {
        {2, 1, QDate(2024, 3, 5)}, {2, 0, QDate(2024, 3, 6)}, {0, 0, QDate(2024, 3, 9)}, {2, 2, QDate()},
        {0, 1, QDate()},           {1, 0, QDate()},           {5, 5, QDate()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sheet.CellDate(c.row, c.column), c.date) << c.row << "," << c.column;
    // The shown text must come from the same one of the two A1 cells as the date does, or Cell and
    // CellDate would disagree.
    EXPECT_EQ(sheet.Cell(0, 0), QStringLiteral("2024-03-09"));
}

} // namespace
