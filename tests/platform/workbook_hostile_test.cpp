// Hostile workbooks: every one is refused with a reason (or read within its bounds), never a crash.
// Built with AddressSanitizer and UBSan, so a stray read or write fails the test.

#include "platform/workbookreader.h"
#include "ziptestfiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Gives an empty array when the file cannot be opened. Callers assert that it is not empty,
// because a loop over the cuts of an empty array would run zero times and pass without testing
// anything.
QByteArray FixtureBytes(const char *name)
{
    QFile file(QStringLiteral(STLX_SOURCE_DIR "/tests/platform/fixtures/workbook/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets a fresh temporary directory that goes away with it. The two writers use fixed
// file names, so a new file replaces the one before, and a path has to be read before the same
// writer is called again.
class HostileWorkbook : public ::testing::Test
{
protected:
    // The name has no suffix and serves for .xlsx and .xls bytes alike, so the reader has to tell
    // the format from the content. Truncating matters because a shorter file would otherwise keep
    // the tail of a longer one written before. The QFile closes on return, which flushes the bytes
    // before the caller reads them.
    QString Write(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("hostile"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
        return path;
    }
    QString Package(const QList<ZipPart> &parts)
    {
        const QString path = m_dir.filePath(QStringLiteral("hostile.xlsx"));
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. If writing fails, the path is still returned and the test goes on.
        EXPECT_TRUE(WriteZip(path, parts));
        return path;
    }
    // A refusal has two halves: the error holds the given words, and no rows come with it, so a
    // caller cannot take a partly read sheet for a whole one. The words are matched as a part of
    // the message, leaving the rest of it free to change.
    static void ExpectRefused(const WorkbookSheet &sheet, const char *reason, const char *what)
    {
        EXPECT_TRUE(sheet.error.contains(QLatin1String(reason))) << what << ": \"" << sheet.error.toStdString() << "\"";
        EXPECT_TRUE(sheet.rows.isEmpty()) << what;
    }
    QTemporaryDir m_dir;
};

TEST_F(HostileWorkbook, TruncatedFilesAreRefused)
{
    for (const char *name : {"employees.xlsx", "employees.xls"}) {
        const QByteArray whole = FixtureBytes(name);
        ASSERT_FALSE(whole.isEmpty());
        // The cuts start with an empty file and stay below the full size, so no copy is whole. A
        // file of 300 bytes would be cut at 0, 97, 194 and 291. The message depends on where the
        // cut falls, so any error will do here.
        for (qsizetype cut = 0; cut < whole.size(); cut += 97) {
            const WorkbookSheet sheet = ReadWorkbookSheet(Write(whole.left(cut)), 0);
            EXPECT_FALSE(sheet.error.isEmpty()) << name << " cut at " << cut;
            EXPECT_TRUE(sheet.rows.isEmpty());
        }
    }
}

// Random bytes overwritten in a good file. The .xls rounds are fewer: each one starts the reader's
// own process, which is slow under AddressSanitizer.
void ReadDamagedCopies(const char *name, int rounds, const std::function<QString(const QByteArray &)> &write)
{
    // The fixed seed gives the same damage on each run, so a round named in a failure can be
    // repeated.
    QRandomGenerator random(20240305);
    const QByteArray whole = FixtureBytes(name);
    ASSERT_FALSE(whole.isEmpty());
    for (int round = 0; round < rounds; ++round) {
        QByteArray damaged = whole;
        // One to eight bytes are overwritten, as bounded(8) gives 0 to 7. A byte may be replaced
        // by its own value, or one position hit twice, so a copy can have fewer changes than this
        // or none.
        const int flips = 1 + int(random.bounded(8));
        for (int i = 0; i < flips; ++i)
            damaged[qsizetype(random.bounded(int(damaged.size())))] = char(random.bounded(256));
        // Both fixtures have two sheets, so index 0 or 1 is valid in the undamaged file.
        const WorkbookSheet sheet = ReadWorkbookSheet(write(damaged), int(random.bounded(2)));
        // Damage may fall where it does no harm, so a successful read is accepted. What must not
        // happen is an error together with rows.
        EXPECT_TRUE(sheet.error.isEmpty() || sheet.rows.isEmpty()) << name << " round " << round;
    }
}

TEST_F(HostileWorkbook, DamagedXlsxNeverCrashes)
{
    ReadDamagedCopies("employees.xlsx", 400, [this](const QByteArray &bytes) { return Write(bytes); });
}

TEST_F(HostileWorkbook, DamagedXlsNeverCrashes)
{
    ReadDamagedCopies("employees.xls", 120, [this](const QByteArray &bytes) { return Write(bytes); });
}

TEST_F(HostileWorkbook, OddArchivesAreRefused)
{
    XlsxParts plain;
    plain.sheet = SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    // A package that reads well on its own. Each case appends one part to it, which leaves that
    // part's name as the one reason for a refusal.
    const QList<ZipPart> good = XlsxPackage(plain);
    struct Case
    {
        const char *what;
        QList<ZipPart> extra;
        const char *reason;
    };
    // The last case differs from the package's own workbook part in letter case alone, so names
    // have to be compared without regard to case to find it.
    const Case cases[] = {
        {"a name leaving the archive", {{"../evil.xml", "x"}}, "odd name"},
        {"an absolute name", {{"/etc/evil.xml", "x"}}, "odd name"},
        {"a backslash", {{"xl\\evil.xml", "x"}}, "odd name"},
        {"a dot segment", {{"xl/./evil.xml", "x"}}, "odd name"},
        {"an empty segment", {{"xl//evil.xml", "x"}}, "odd name"},
        {"a control character", {{"xl/ev\x01il.xml", "x"}}, "odd name"},
        {"bytes outside ASCII", {{"xl/\xe5\x90\x8d.xml", "x"}}, "odd name"},
        {"a part twice, by case", {{"XL/workbook.xml", "x"}}, "twice"},
    };
    for (const Case &c : cases)
        ExpectRefused(ReadWorkbookSheet(Package(good + c.extra), 0), c.reason, c.what);
    // Shows that the base package is readable; without this the refusals above could come from a
    // fault in the package itself.
    ASSERT_EQ(ReadWorkbookSheet(Package(good), 0).Cell(0, 0), QStringLiteral("1"));

    WorkbookLimits few;
    few.maxEntries = 3;
    ExpectRefused(ReadWorkbookSheet(Package(good), 0, few), "more than 3 parts", "too many parts");
    // The first four bytes are those of a zip entry, which takes the file past the choice of
    // format, and the 300 bytes after them form no archive.
    ExpectRefused(ReadWorkbookSheet(Write(QByteArray("PK\x03\x04", 4) + QByteArray(300, '\xAA')), 0), "not a readable .xlsx",
                  "garbage after the zip signature");
}

TEST_F(HostileWorkbook, RelationshipsNeverLeaveThePackage)
{
    XlsxParts parts;
    parts.sheet = SheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    QList<ZipPart> package = XlsxPackage(parts);
    // Changes a copy, so each call starts from the good package. The mode goes in after the
    // closing quote of the target, which lets it add a further attribute; an empty one adds
    // nothing. If the text to replace were not found, the copy would stay readable and the
    // refusals below would fail.
    const auto withSheetTarget = [&package](const QByteArray &target, const QByteArray &mode) {
        QList<ZipPart> changed = package;
        for (ZipPart &part : changed) {
            if (part.name == "xl/_rels/workbook.xml.rels")
                part.data.replace("Target=\"worksheets/sheet1.xml\"", "Target=\"" + target + "\"" + mode);
        }
        return changed;
    };
    // Targets count from the folder of the workbook part, xl. The first step up reaches the root
    // of the package and the next two would leave it.
    ExpectRefused(ReadWorkbookSheet(Package(withSheetTarget("../../../etc/passwd", "")), 0), "does not say where sheet 1 is",
                  "a target above the package");
    ExpectRefused(ReadWorkbookSheet(Package(withSheetTarget("file:///etc/passwd", " TargetMode=\"External\"")), 0),
                  "does not say where sheet 1 is", "an external target");
    ExpectRefused(ReadWorkbookSheet(Package(withSheetTarget("worksheets/missing.xml", "")), 0), "missing",
                  "a target that is not in the archive");
    // Targets from the package root and with dot segments inside it are ordinary.
    EXPECT_EQ(ReadWorkbookSheet(Package(withSheetTarget("/xl/worksheets/sheet1.xml", "")), 0).Cell(0, 0), QStringLiteral("1"));
    // From xl this goes up to the root, back into xl, and drops the single dot, which ends at
    // xl/worksheets/sheet1.xml. The refusals above must therefore look at where a target ends and
    // not at the dots in it.
    EXPECT_EQ(ReadWorkbookSheet(Package(withSheetTarget("../xl/./worksheets/sheet1.xml", "")), 0).Cell(0, 0),
              QStringLiteral("1"));
}

TEST_F(HostileWorkbook, OversizedPartsAreRefusedWhileStreaming)
{
    // Twelve megabytes of rows that deflate to a few kilobytes.
    QByteArray rows;
    // 12 << 20 is 12,582,912 bytes, or 2,097,152 elements of six bytes each. The limit set below
    // is 1,048,576, so the part is about twelve times too large.
    rows.reserve(12 << 20);
    while (rows.size() < (12 << 20))
        rows += "<row/>";
    XlsxParts parts;
    parts.sheet = SheetXml(rows);
    const QString path = Package(XlsxPackage(parts));
    WorkbookLimits small;
    small.maxEntryBytes = 1 << 20;
    ExpectRefused(ReadWorkbookSheet(path, 0, small), "larger than 1048576 bytes", "an entry that says it is large");

    // The same entry with its sizes in the archive made small: the inflated bytes are counted.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    const QByteArray name = "xl/worksheets/sheet1.xml";
    int patched = 0;
    // A zip archive states the size of an entry twice, in the local header before its data and in
    // the central directory. Both are patched so that they agree and neither one gives the real
    // size away.
    for (const QByteArray &header : {QByteArray("PK\x03\x04", 4), QByteArray("PK\x01\x02", 4)}) {
        // Offsets of the uncompressed size and of the name within each header. The third signature
        // byte is 3 for a local header and 1 for a central one.
        const int sizeAt = header.at(2) == 3 ? 22 : 24;
        const int nameAt = header.at(2) == 3 ? 30 : 46;
        for (qsizetype at = bytes.indexOf(header); at >= 0; at = bytes.indexOf(header, at + 1)) {
            // The other parts have headers too, and the four signature bytes could turn up in
            // compressed data, so a match counts only when the sheet's name stands where the
            // header would hold it.
            if (bytes.mid(at + nameAt, name.size()) != name)
                continue;
            // The size is four bytes, lowest first: 200, 0, 0, 0 reads as 200 bytes. That is far
            // below the limit, so a check of the stated size lets the entry through.
            for (int i = 0; i < 4; ++i)
                bytes[at + sizeAt + i] = char(i == 0 ? 200 : 0);
            ++patched;
        }
    }
    // One local and one central header. Any other count means the archive is not laid out as
    // assumed and the check below would prove little.
    ASSERT_EQ(patched, 2);
    // No wording is asked for, since the reader may stop at the limit or at the mismatch with the
    // stated size.
    const WorkbookSheet lying = ReadWorkbookSheet(Write(bytes), 0, small);
    EXPECT_FALSE(lying.error.isEmpty());
    EXPECT_TRUE(lying.rows.isEmpty());
}

TEST_F(HostileWorkbook, HostileXmlIsRefused)
{
    // 5,242,880 characters in a single attribute value, which the parser would have to hold as one
    // token.
    const QByteArray longAttribute(5 << 20, 'a');
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<x>";
    for (int i = 0; i < 100000; ++i)
        deep += "</x>";
    struct Case
    {
        const char *what;
        QByteArray sheet;
        QByteArray sharedStrings;
        const char *reason;
    };
    // Both entity cases expect the document type itself to be refused, before anything is
    // expanded; the first would grow to just 4 x 8 x 8 x 10 = 2,560 characters, so its size is not
    // what stops it. Where the reason is "sheet1.xml", the parser's own wording is left open and
    // the message need only name the part. Several cases sit one step past an edge: column XFE
    // after XFD, row 1048577 after 1048576, string index 1 in a table of one. The index of twenty
    // digits does not fit in 64 bits.
    const Case cases[] = {
        {"entity expansion",
         XmlPart("<!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                 "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><worksheet><sheetData><row><c t=\"inlineStr\">"
                 "<is><t>&c;&c;&c;&c;</t></is></c></row></sheetData></worksheet>"),
         {},
         "document type"},
        {"an external entity",
         XmlPart("<!DOCTYPE worksheet [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                 "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&e;</t></is></c></row></sheetData></worksheet>"),
         {},
         "document type"},
        {"an undeclared entity", SheetXml("<row><c t=\"inlineStr\"><is><t>&e;</t></is></c></row>"), {}, "sheet1.xml"},
        {"a token of five megabytes", SheetXml("<row r=\"1\" x=\"" + longAttribute + "\"/>"), {}, "token longer"},
        {"mismatched tags", SheetXml("<row><c><v>1</c></v></row>"), {}, "sheet1.xml"},
        {"bytes that are not UTF-8", SheetXml("<row><c t=\"inlineStr\"><is><t>\xff\xfe</t></is></c></row>"), {}, "sheet1.xml"},
        {"a control character", SheetXml("<row><c t=\"inlineStr\"><is><t>a\x01</t></is></c></row>"), {}, "sheet1.xml"},
        {"a part that ends early", XmlPart("<worksheet><sheetData><row><c><v>1</v></c>"), {}, "ends early"},
        {"a shared string index past the table", SheetXml("<row><c t=\"s\"><v>1</v></c></row>"),
         SharedStringsXml("<si><t>only</t></si>"), "shared string index"},
        {"a negative shared string index", SheetXml("<row><c t=\"s\"><v>-1</v></c></row>"),
         SharedStringsXml("<si><t>only</t></si>"), "shared string index"},
        {"a shared string index that is no number", SheetXml("<row><c t=\"s\"><v>one</v></c></row>"),
         SharedStringsXml("<si><t>only</t></si>"), "shared string index"},
        {"a huge shared string index", SheetXml("<row><c t=\"s\"><v>99999999999999999999</v></c></row>"),
         SharedStringsXml("<si><t>only</t></si>"), "shared string index"},
        {"a shared string without a table", SheetXml("<row><c t=\"s\"><v>0</v></c></row>"), {}, "shared string index"},
        {"a number that is none", SheetXml("<row><c><v>12abc</v></c></row>"), {}, "bad number"},
        {"a bad boolean", SheetXml("<row><c t=\"b\"><v>2</v></c></row>"), {}, "bad boolean"},
        {"a bad date", SheetXml("<row><c t=\"d\"><v>yesterday</v></c></row>"), {}, "bad date"},
        {"a column past the sheet", SheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>"), {}, "outside the sheet"},
        {"a reference of four letters", SheetXml("<row><c r=\"AAAA1\"><v>1</v></c></row>"), {}, "bad cell reference"},
        {"a row past the sheet", SheetXml("<row><c r=\"A1048577\"><v>1</v></c></row>"), {}, "outside the sheet"},
        {"a row number past the sheet", SheetXml("<row r=\"1048577\"><c><v>1</v></c></row>"), {}, "row number outside"},
        {"row zero", SheetXml("<row><c r=\"A0\"><v>1</v></c></row>"), {}, "bad cell reference"},
    };
    for (const Case &c : cases) {
        XlsxParts parts;
        parts.sheet = c.sheet;
        parts.sharedStrings = c.sharedStrings;
        ExpectRefused(ReadWorkbookSheet(Package(XlsxPackage(parts)), 0), c.reason, c.what);
    }
    // Deep nesting is no problem for a reader that does not recurse.
    XlsxParts nested;
    // The 100,000 nested elements are closed again before the row starts, so the reader has to
    // find its way back to the right level. B2 then lands at row 1, column 1, counted from zero.
    nested.sheet = SheetXml(deep + "<row r=\"2\"><c r=\"B2\"><v>5</v></c></row>");
    const WorkbookSheet sheet = ReadWorkbookSheet(Package(XlsxPackage(nested)), 0);
    EXPECT_EQ(sheet.error, QString());
    EXPECT_EQ(sheet.Cell(1, 1), QStringLiteral("5"));
}

TEST_F(HostileWorkbook, CellsTextsAndStylesAreBounded)
{
    // Small limits let each case go just past one of them with little data.
    WorkbookLimits limits;
    limits.maxCells = 1000;
    limits.maxTextChars = 5000;
    limits.maxStyles = 10;
    QByteArray manyRows;
    // 1001 rows of one cell, one more than maxCells. The loops below likewise make 1001 strings
    // and 11 formats.
    for (int row = 1; row <= 1001; ++row)
        manyRows += "<row r=\"" + QByteArray::number(row) + "\"><c><v>1</v></c></row>";
    QByteArray manyStrings;
    for (int i = 0; i < 1001; ++i)
        manyStrings += "<si><t>s</t></si>";
    QByteArray manyFormats;
    for (int i = 0; i < 11; ++i)
        manyFormats += "<numFmt numFmtId=\"" + QByteArray::number(164 + i) + "\" formatCode=\"0.0\"/>";
    const QByteArray longText(6000, 'x');
    struct Case
    {
        const char *what;
        XlsxParts parts;
        const char *reason;
    };
    // The first case stores a single cell, yet a row reaching column XFD has 16,384 places, so the
    // bound must count the places in a row and not the cells written. Shared strings are held to
    // maxCells as well. The text limit applies to shared and inline strings alike: 6000 characters
    // against 5000. The last case has eleven cell formats that all use number format 0, so the
    // cell formats are counted apart from the number formats.
    const Case cases[] = {
        {"one cell in the last column", Parts(SheetXml("<row><c r=\"XFD1\"><v>1</v></c></row>")), "more than 1000 cells"},
        {"more rows than the bound", Parts(SheetXml(manyRows)), "more than 1000 cells"},
        {"more shared strings than cells", Parts(SheetXml(""), SharedStringsXml(manyStrings)), "more than 1000 shared strings"},
        {"a long shared string", Parts(SheetXml(""), SharedStringsXml("<si><t>" + longText + "</t></si>")), "characters of text"},
        {"a long inline string", Parts(SheetXml("<row><c t=\"inlineStr\"><is><t>" + longText + "</t></is></c></row>")),
         "characters of text"},
        {"many number formats", Parts(SheetXml(""), {}, StylesXml(manyFormats, {0})), "more than 10 number formats"},
        {"many cell formats", Parts(SheetXml(""), {}, StylesXml("", QList<int>(11, 0))), "more than 10 cell formats"},
    };
    for (const Case &c : cases)
        ExpectRefused(ReadWorkbookSheet(Package(XlsxPackage(c.parts)), 0, limits), c.reason, c.what);
    // A sheet just within the bounds is read whole.
    manyRows.chop(manyRows.size() - manyRows.lastIndexOf("<row"));
    const WorkbookSheet sheet = ReadWorkbookSheet(Package(XlsxPackage(Parts(SheetXml(manyRows)))), 0, limits);
    EXPECT_EQ(sheet.error, QString());
    EXPECT_EQ(sheet.rows.size(), 1000);
}

TEST_F(HostileWorkbook, XlsDeclaringMoreThanItHoldsIsRefused)
{
    const QByteArray whole = FixtureBytes("employees.xls");
    ASSERT_FALSE(whole.isEmpty());
    // The first sheet's DIMENSIONS record declares the whole Excel 97 grid, the second one too.
    QByteArray grid = whole;
    // The length is given because the pattern begins with a zero byte, which would end a plain C
    // string at once. The bytes are the record's type and its length of 14, each lowest byte
    // first.
    const QByteArray dimensions("\x00\x02\x0e\x00", 4);
    int patched = 0;
    for (qsizetype at = grid.indexOf(dimensions); at >= 0; at = grid.indexOf(dimensions, at + 1)) {
        const char full[] = {0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // rows 0..65536, columns 0..256
        // Skips the four bytes of record header and replaces as many bytes as it puts in, so
        // nothing after it moves. One grid is 65,536 x 256 = 16,777,216 cells, which is the limit
        // and not yet more than it; the second sheet's grid takes the sum over, although only the
        // first sheet is asked for.
        grid.replace(at + 4, 12, QByteArray(full, 12));
        ++patched;
    }
    // One record for each of the two sheets. A different count would mean the pattern matched
    // other data or missed a sheet.
    ASSERT_EQ(patched, 2);
    ExpectRefused(ReadWorkbookSheet(Write(grid), 0), "declares more than 16777216 cells", "two full grids");

    // The string table declares four thousand million strings.
    QByteArray strings = whole;
    // The second pair of bytes is the record's length in this fixture, 182, so a fixture with
    // other texts would need another pattern. The assertion below catches that, as indexOf gives
    // -1 when nothing matches.
    const qsizetype sst = strings.indexOf(QByteArray("\xfc\x00\xb6\x00", 4));
    ASSERT_GT(sst, 0);
    // Past the four bytes of header and the four of the total count lies the number of distinct
    // strings. It becomes 4,294,967,295, far more than a record of 182 bytes can hold.
    strings.replace(sst + 8, 4, QByteArray("\xff\xff\xff\xff", 4));
    ExpectRefused(ReadWorkbookSheet(Write(strings), 0), "declares more than", "a huge string table");

    // A sector chain that loops on itself.
    QByteArray loop = whole;
    // The compound file header keeps the number of the directory's first sector at 0x30. Its low
    // byte is enough as long as the fixture is small.
    const quint32 directorySector = quint32(quint8(loop.at(0x30)));
    // Relies on the fixture's allocation table starting right after the 512-byte header, with four
    // bytes for each sector. The entry for sector 5, say, would be at 512 + 20 = 532.
    const qsizetype fatEntry = 512 + 4 * qsizetype(directorySector);
    // An entry names the sector that follows. Naming itself, it makes the directory's chain return
    // to the same sector without end, so the reader needs a bound or a check for repeats to stop.
    loop[fatEntry] = char(directorySector);
    loop[fatEntry + 1] = loop[fatEntry + 2] = loop[fatEntry + 3] = 0;
    ExpectRefused(ReadWorkbookSheet(Write(loop), 0), "broken sector chain", "a looping chain");
}

} // namespace
