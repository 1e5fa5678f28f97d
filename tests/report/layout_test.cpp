/*
 * Lays out small JSON templates over in-memory tables and checks where the texts land, then
 * follows the prepared pages into a painted image and a PDF file. Layout turns a template and its
 * rows into pages of items with their final text and a rectangle in millimetres, measured from the
 * paper's corner. Painting and export work from those pages alone, without the template or the
 * data. The page is kept small so that page breaks, columns and positions can be worked out by
 * hand.
 */
#include "reportfixture.h"

#include "attendance/report/reportpainter.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// A template on a small custom page: 100 x 60 mm with 5 mm margins leaves 90 x 50 mm.
QByteArray Template(const QByteArray &pageExtra, const QByteArray &bands)
{
    // The extra page settings are pasted in right after the margins, so they must be empty or
    // begin with a comma. The bands are pasted in as members of the outer object.
    return R"({"format": "stellanox-report", "version": 1, "name": "t",
               "page": {"size": "Custom", "width": 100, "height": 60, "margins": [5, 5, 5, 5])"
           + pageExtra + "}, " + bands + "}";
}

QByteArray Band(double height, const QByteArray &text, const QByteArray &extra = {})
{
    // One object at the band's left edge, 30 mm wide and as high as the band. The text goes into
    // the JSON unescaped, so it must not contain quotes or backslashes, and the extra members
    // begin with a comma.
    return "{\"height\": " + QByteArray::number(height)
           + ", \"objects\": [{\"name\": \"o\", \"x\": 0, \"y\": 0, \"width\": 30, \"height\": " + QByteArray::number(height)
           + ", \"text\": \"" + text + "\"" + extra + "}]}";
}

struct LayoutCase
{
    // Also becomes part of the test's name, so it must be unique and made of letters and digits.
    const char *name;
    QByteArray json;
    TTableData data;
    // One entry per expected page, with the texts of its items joined by "|" in the order they
    // were laid out.
    QStringList pages;
    QString probes; // "text@x,y" of the items named, ";"-joined
};

class ReportLayout : public ::testing::TestWithParam<int>
{
protected:
    // Measuring text needs fonts, and Qt needs an application object for those.
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

// The table is first read for its size and names when the tests are registered, before the suite's
// setup creates the application, so it holds plain data and nothing that needs a GUI.
const std::vector<LayoutCase> &Cases()
{
    // Positions follow from the 5 mm margins. In the second case title, page header and group
    // header take 20 mm, so r1 starts at 25 and r2 ends at 45; the footer occupies 50 to 55, a
    // third 10 mm row no longer fits, and r3 moves to page 2. With three columns and a 6 mm gap a
    // column is (90 - 12) / 3 = 26 mm wide, so they start at 5, 37 and 69. In the nested case nine
    // 3 mm bands precede D:D2, giving 5 + 27 = 32.
    static const std::vector<LayoutCase> cases = {
        {"GroupsStartNewPagesWithTheirSums",
         Template("", "\"pageHeader\": " + Band(10, "H[Page]")
                          + ", \"groups\": [{\"condition\": \"g\", \"newPage\": true, \"header\": " + Band(5, "G[g]")
                          + ", \"footer\": " + Band(5, "S[SUM(v)] C[COUNT()]") + "}], \"data\": " + Band(5, "[name]")
                          + ", \"pageFooter\": " + Band(5, "P[Page]/[TotalPages]")),
         TTableData({"g", "name", "#v"}, {{"a", "r1", "1"}, {"a", "r2", "2"}, {"b", "r3", "0"}, {"b", "r4", "4.5"}}),
         {"H1|Ga|r1|r2|S3 C2|P1/2", "H2|Gb|r3|r4|S4.5 C2|P2/2"},
         "Gb@5,15;P2/2@5,50"},
        {"FullPageBreaksAndRepeatsTheGroupHeader",
         Template("", "\"title\": " + Band(5, "T") + ", \"pageHeader\": " + Band(10, "H[Page]")
                          + ", \"groups\": [{\"condition\": \"g\", \"repeatHeader\": true, \"header\": " + Band(5, "G[g]")
                          + "}], \"data\": " + Band(10, "[name]") + ", \"pageFooter\": " + Band(5, "F[Page]/[TotalPages]")),
         TTableData({"g", "name"}, {{"x", "r1"}, {"x", "r2"}, {"x", "r3"}, {"x", "r4"}, {"x", "r5"}}),
         {"T|H1|Gx|r1|r2|F1/2", "H2|Gx|r3|r4|r5|F2/2"},
         "r3@5,20;r5@5,40"},
        {"ThreeColumnsFillDownThenAcross",
         Template(", \"columns\": 3", "\"data\": " + Band(10, "[name]")),
         TTableData({"name"},
                    {{"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}, {"r6"}, {"r7"}, {"r8"}, {"r9"}, {"r10"}, {"r11"}, {"r12"}}),
         {"r1|r2|r3|r4|r5|r6|r7|r8|r9|r10|r11|r12"},
         "r1@5,5;r5@5,45;r6@35,5;r11@65,5;r12@65,15"},
        {"ThreeColumnsWithAGapThenANewPage",
         Template(", \"columns\": 3, \"columnGap\": 6",
                  "\"pageHeader\": " + Band(10, "H[Page]") + ", \"data\": " + Band(20, "[name]")),
         TTableData({"name"}, {{"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}, {"r6"}, {"r7"}, {"r8"}}),
         {"H1|r1|r2|r3|r4|r5|r6", "H2|r7|r8"},
         "r3@37,15;r5@69,15;r7@5,15"},
        {"ZerosHiddenAndNumbersFormatted",
         Template("", "\"data\": " + Band(5, "[v]", ", \"format\": \"%2.2f\", \"hideZero\": true, \"frame\": \"all\"")
                          + ", \"summary\": "
                          + Band(5, "[SUM(v)] [ROUND(SUM(v) / COUNT(), 1)] [SUM(v) - SUM(v)]", ", \"format\": \"%2.1f\"")),
         TTableData({"#v"}, {{"0"}, {"1.5"}, {"2"}}),
         {"1.50|2.00|3.5 1.2 0.0"},
         "1.50@5,10;3.5 1.2 0.0@5,20"},
        {"NestedGroupsCloseInnermostFirst",
         Template("", "\"groups\": [{\"condition\": \"dept\", \"header\": " + Band(3, "D:[dept]") + ", \"footer\": "
                          + Band(3, "DS[SUM(v)]") + "}, {\"condition\": \"user\", \"header\": " + Band(3, "U:[user]")
                          + ", \"footer\": " + Band(3, "US[SUM(v)]/[COUNT()]") + "}], \"data\": " + Band(3, "[Line].[v]")),
         TTableData({"dept", "user", "#v"}, {{"D1", "u1", "1"}, {"D1", "u1", "2"}, {"D1", "u2", "3"}, {"D2", "u3", "4"}}),
         {"D:D1|U:u1|1.1|2.2|US3/2|U:u2|1.3|US3/1|DS6|D:D2|U:u3|1.4|US4/1|DS4"},
         "D:D2@5,32"},
        {"NoRowsStillPrintsTitleAndSummary",
         Template("", "\"title\": " + Band(5, "Title") + ", \"data\": " + Band(5, "[name]")
                          + ", \"summary\": " + Band(5, "n=[COUNT()] s=[SUM(v)]")),
         TTableData({"name", "#v"}, {}),
         {"Title|n=0 s=0"},
         "n=0 s=0@5,10"},
    };
    return cases;
}

TEST_P(ReportLayout, PagesAsLaidOut)
{
    const LayoutCase &c = Cases()[size_t(GetParam())];
    SCOPED_TRACE(c.name);
    const std::shared_ptr<TReportTemplate> t = TemplateFromJson(c.json);
    TPreparedReport prepared;
    QString error;
    ASSERT_TRUE(LayOutReport(t, &c.data, nullptr, nullptr, prepared, &error)) << error.toStdString();
    EXPECT_EQ(PageTexts(prepared), c.pages);
    QStringList probes;
    // The expected texts are looked up in the result and written back in the same form with their
    // real positions. A missing text shortens the list and a repeated one lengthens it, so either
    // makes the comparison fail; a probe must therefore name a text that occurs once.
    for (const QString &probe : c.probes.split(';')) {
        const QString text = probe.section('@', 0, 0);
        for (const TPreparedPage &p : prepared.Pages)
            for (const TLayoutItem &item : p.Items)
                if (item.Text == text)
                    probes << QStringLiteral("%1@%2,%3").arg(text).arg(item.Rect.x()).arg(item.Rect.y());
    }
    EXPECT_EQ(probes.join(';'), c.probes);
    EXPECT_EQ(prepared.PageSize, QSizeF(100, 60));
}

// The parameter is an index into the table, so a new case is picked up without touching this line.
INSTANTIATE_TEST_SUITE_P(Cases, ReportLayout, ::testing::Range(0, int(Cases().size())),
                         [](const ::testing::TestParamInfo<int> &info) { return std::string(Cases()[size_t(info.param)].name); });

class ReportLayoutDetail : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

TEST_F(ReportLayoutDetail, StretchedCellsGrowTheirBandAndPushTheNextRowDown)
{
    // The first cell is only 12 mm wide, so its eight words have to wrap and the cell grows beyond
    // its 5 mm.
    const auto t = TemplateFromJson(Template("", R"("data": {"height": 5, "objects": [
            {"name": "a", "x": 0, "y": 0, "width": 12, "height": 5, "text": "[s]", "stretch": true, "frame": "all"},
            {"name": "b", "x": 12, "y": 0, "width": 20, "height": 5, "text": "[n]"}]})"));
    const TTableData data({"s", "n"}, {{"one two three four five six seven eight", "r1"}, {"x", "r2"}});
    TPreparedReport prepared;
    ASSERT_TRUE(LayOutReport(t, &data, nullptr, nullptr, prepared, nullptr));
    ASSERT_EQ(prepared.Pages.size(), 1u);
    const std::vector<TLayoutItem> &items = prepared.Pages[0].Items;
    // Two rows of two cells, stored row by row: items 0 and 1 are the first row, 2 and 3 the
    // second.
    ASSERT_EQ(items.size(), 4u);
    EXPECT_GT(items[0].Rect.height(), 10);       // several lines
    EXPECT_DOUBLE_EQ(items[1].Rect.height(), 5); // a cell that does not stretch keeps its height
    // The second row starts at the top margin plus the grown height, not at the 10 mm the
    // template's band height would give.
    EXPECT_DOUBLE_EQ(items[2].Rect.y(), 5 + items[0].Rect.height());
    EXPECT_DOUBLE_EQ(items[2].Rect.height(), 5); // a short text keeps the band's own height
}

TEST_F(ReportLayoutDetail, PainterDrawsFillsFramesAndTextWhereTheItemsAre)
{
    // At ten pixels per millimetre the object covers x from 50 to 450 and y from 50 to 150,
    // because the margins shift it by 5 mm each way.
    const auto t = TemplateFromJson(Template("", R"("data": {"height": 10, "objects": [
            {"name": "a", "x": 0, "y": 0, "width": 40, "height": 10, "text": "[n]", "fill": "#c0c0c0", "frame": "all",
             "font": {"size": 20}}]})"));
    const TTableData data({"n"}, {{"MMMM"}});
    TPreparedReport prepared;
    ASSERT_TRUE(LayOutReport(t, &data, nullptr, nullptr, prepared, nullptr));
    QImage image(1000, 600, QImage::Format_RGB32); // 10 pixels per mm
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintReportPage(painter, prepared, 0, 10);
    painter.end();
    EXPECT_EQ(image.pixelColor(60, 52).name(), "#c0c0c0"); // inside the fill, off the text
    EXPECT_EQ(image.pixelColor(50, 80).name(), "#000000"); // the frame's left line at x = 5 mm
    // Right of and below the object, where the paper must stay untouched.
    EXPECT_EQ(image.pixelColor(500, 300).name(), "#ffffff");
    int dark = 0; // the text itself
    // The scanned area lies 10 pixels inside the frame, so the frame's lines are not counted. The
    // grey fill has a lightness of 192, well above the limit of 80, which leaves the strokes of
    // the letters.
    for (int x = 60; x < 440; ++x)
        for (int y = 60; y < 140; ++y)
            dark += image.pixelColor(x, y).lightness() < 80;
    EXPECT_GT(dark, 300);
}

TEST_F(ReportLayoutDetail, PdfExportWritesTheAuthorAndNeverLeavesAHalfFile)
{
    const auto t = TemplateFromJson(Template("", "\"data\": " + Band(10, "[n]")));
    const TTableData data({"n"}, {{"a"}, {"b"}});
    TPreparedReport prepared;
    ASSERT_TRUE(LayOutReport(t, &data, nullptr, nullptr, prepared, nullptr));
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    QString error;
    // The title contains a character outside Latin, so the export has to cope with Unicode
    // document data.
    ASSERT_TRUE(ExportReportPdf(prepared, path, QString::fromUtf8("表 t"), &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF-"));
    EXPECT_TRUE(pdf.contains("/Author <FEFF005300740065006C006C0061006E006F0078>")); // "Stellanox"
    // The end marker shows that the file was written to its end; trimming allows for a line break
    // after it.
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));

    // A folder that does not exist: an error, no file.
    EXPECT_FALSE(ExportReportPdf(prepared, dir.filePath("missing/out.pdf"), "t", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/out.pdf")));
    // Nothing to write: an error, and the earlier file is left as it was.
    EXPECT_FALSE(ExportReportPdf(TPreparedReport(), path, "t", &error));
    // The size is compared with the bytes read after the successful export, so a file emptied or
    // cut short by the failed call would be noticed.
    EXPECT_EQ(QFileInfo(path).size(), pdf.size());
}

} // namespace
