// The preview window driven as an operator would: pages, zoom, search, outline, PDF export and the
// right that guards printing.
#include "../support/test_application.h"
#include "reportfixture.h"

#include "attendance/report/reportopening.h"
#include "attendance/report/reportsources.h"
#include "attendance/report/reportfiles.h"
#include "attendance/ui/TFrmReportPreview.h"
#include "core/ui/TFrmInfo.h"
#include "platform/workbookreader.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Closes the next information box after reading its message.
void CloseNextInfo(QString *message)
{
    // The box under test is modal and blocks its caller, so this helper must be called before the
    // action that opens it. The timer then fires inside the box's own event loop. The pointer is
    // written at that later moment, so the string has to outlive the timer.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, message] {
        // A tick that finds no information box in front does nothing and the timer tries again 20
        // ms later, so the box may take as long as it likes to appear.
        auto *box = qobject_cast<TFrmInfo *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // One call answers one box: the timer stops itself here, so a test that expects a second
        // box has to call the helper again.
        timer->stop();
        timer->deleteLater();
        *message = box->Label1->text();
        // Rejecting ends the modal loop and lets the blocked caller go on, so the label is read
        // before it, while the box surely still exists.
        box->reject();
    });
    timer->start(20);
}

// Three departments of rows, each starting a page: three pages and an outline of three entries.
TPreparedReport ThreePages()
{
    // The group breaks on dept with newPage, which gives one page per department. The title is
    // printed once, the footer on each page, and "%2.2f" turns the hours 8 into "8.00". The tests
    // below search and compare these exact texts.
    const auto t = TemplateFromJson(R"({"format": "stellanox-report", "version": 1, "name": "Demo",
      "page": {"size": "A4", "orientation": "landscape"},
      "title": {"height": 12, "objects": [{"name": "Memo1", "x": 0, "y": 0, "width": 277, "height": 12, "text": "Demo report",
                "align": "center", "font": {"size": 16, "bold": true}}]},
      "groups": [{"condition": "dept", "newPage": true,
                  "header": {"height": 8, "objects": [{"name": "Memo2", "x": 0, "y": 1, "width": 120, "height": 7, "text": "[dept]",
                             "font": {"bold": true}, "fill": "#e8e8e8"}]}}],
      "data": {"height": 6, "objects": [
          {"name": "Memo3", "x": 0, "y": 0, "width": 60, "height": 6, "text": "[name]", "frame": "all"},
          {"name": "Memo4", "x": 60, "y": 0, "width": 30, "height": 6, "text": "[hours]", "frame": "all", "align": "right",
           "format": "%2.2f"}]},
      "pageFooter": {"height": 6, "objects": [{"name": "Memo5", "x": 0, "y": 0, "width": 277, "height": 6,
                     "text": "[Page] / [TotalPages]", "align": "right"}]}})");
    // Rows of one department stand together, because the group follows changes from row to row.
    // Page 1 gets two rows, pages 2 and 3 one each. "8.00" therefore appears on pages 1 and 2 and
    // not on page 3, which the search test depends on.
    const TTableData data({"dept", "name", "#hours"}, {{QString::fromUtf8("生产部"), QString::fromUtf8("张三"), "8"},
                                                       {QString::fromUtf8("生产部"), "Li", "7.5"},
                                                       {QString::fromUtf8("办公室"), QString::fromUtf8("王五"), "8"},
                                                       {"Sales", "Zhao", "6.25"}});
    TPreparedReport prepared;
    // EXPECT and not ASSERT, since an ASSERT returns without a value and cannot stand in a
    // function that returns a report.
    EXPECT_TRUE(LayOutReport(t, &data, nullptr, nullptr, prepared, nullptr));
    return prepared;
}

// The monthly symbol table of two employees for a month that starts on a Saturday, as the built-in
// definition lays it out.
TPreparedReport SymbolTable()
{
    // A template object of its own, because the day headers for the month are put into it before
    // the layout reads it.
    auto t = std::make_shared<TReportTemplate>(BuiltinTemplate(BuiltinReport::DayReport));
    const QDate from(2024, 6, 1);
    SetDayHeaders(*t, BuiltinReport::DayReport, from);
    QStringList columns = {"Udept", "Ucode", "Uname", "#ActualDays", "#AbsentDays", "#LateTimes", "#EarlyTimes"};
    // The table has 31 day columns whatever the month, so every row below needs 31 day values too,
    // even though June has 30 days.
    for (int d = 1; d <= 31; ++d)
        columns << QStringLiteral("Day%1").arg(d);
    std::vector<QStringList> rows;
    // The last symbol holds a line break, so the layout also meets a cell of two lines.
    const char *const symbols[] = {"√", "迟", "√", "早", "√", "旷", "√\r\n加"};
    for (int e = 0; e < 2; ++e) {
        QStringList row = {QString::fromUtf8("生产部"),
                           QString::number(21 + e),
                           e ? QString::fromUtf8("李四") : QString::fromUtf8("张三"),
                           "20",
                           "1",
                           "1",
                           "1"};
        for (int d = 1; d <= 31; ++d) {
            const int weekday = from.addDays(d - 1).dayOfWeek();
            // Weekends (6 and 7 in Qt's count from Monday) stay empty. Day 31 would be Monday, 1
            // July, so the weekday alone would not blank it and d > 30 is needed. Adding e shifts
            // the symbols between the employees: on day 3 the first has index 3, "早", and the
            // second index 4, "√".
            row << (weekday >= 6 || d > 30 ? QString() : QString::fromUtf8(symbols[(d + e) % 7]));
        }
        rows.push_back(row);
    }
    const TTableData data(columns, rows);
    // The period includes both ends: 1 June plus 29 days is 30 June.
    const TBuiltinVariables variables(BuiltinReport::DayReport, {from, from.addDays(29), "ADMIN", {}}, StatRules);
    TPreparedReport prepared;
    EXPECT_TRUE(LayOutReport(t, &data, &variables, nullptr, prepared, nullptr));
    return prepared;
}

// Gives each test a logged-in user who holds the report right. The login is a global the preview
// consults, so it is built anew before each test and cleared after it; a test may take the right
// away without disturbing the next one.
class ReportPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        LoginUser = TLoginUser();
        LoginUser.Name = "ADMIN";
        // Rights are bits of a word: bit 0 and the bit of the report item are set here. The
        // refusal tests overwrite the word with values that lack the item's bit.
        LoginUser.Power[ReportRightsWord] = 1 | (1 << ReportRightsItem);
    }
    void TearDown() override { LoginUser = TLoginUser(); }
};

TEST_F(ReportPreview, PagesZoomOutlineAndSearch)
{
    TFrmReportPreview preview(ThreePages(), "Demo");
    preview.show();
    // The checks below go to the third page and outline entry, so the test ends here if the layout
    // gave another count.
    ASSERT_EQ(preview.Report().Pages.size(), 3u);
    EXPECT_EQ(preview.windowTitle(), "Demo");
    EXPECT_EQ(preview.C_Zoom->currentIndex(), 2); // opens at 100 %
    EXPECT_DOUBLE_EQ(preview.PageView->Zoom(), 1.0);
    // No notice was passed to the constructor, so its label stays hidden; the export test passes
    // one and expects it shown.
    EXPECT_FALSE(preview.L_Notice->isVisible());
    EXPECT_EQ(preview.L_PageCount->text(), QString::fromUtf8("/ 3"));

    // CurrentPage counts from 0 while the page box shows numbers from 1, so after one step forward
    // they read 1 and 2. The buttons are disabled at the end they lead to.
    EXPECT_FALSE(preview.B_Prior->isEnabled());
    preview.B_Next->click();
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_EQ(preview.E_Page->value(), 2);
    preview.B_Last->click();
    EXPECT_EQ(preview.CurrentPage(), 2);
    EXPECT_FALSE(preview.B_Next->isEnabled());
    // Setting the value from code emits the same change signal as typing, so this drives the page
    // change through the box.
    preview.E_Page->setValue(1);
    EXPECT_EQ(preview.CurrentPage(), 0);

    const int width100 = preview.PageView->width();
    preview.C_Zoom->setCurrentIndex(4); // 200 %
    EXPECT_DOUBLE_EQ(preview.PageView->Zoom(), 2.0);
    // The 20 pixels are the surround, which does not grow with the zoom, so they are taken off
    // before comparing: a view 1020 wide at 100 % must be 2020 at 200 %. Two pixels are left for
    // rounding.
    EXPECT_NEAR(preview.PageView->width() - 20, 2 * (width100 - 20), 2);
    preview.C_Zoom->setCurrentIndex(6); // the whole page fits the view
    EXPECT_LE(preview.PageView->height(), preview.ScrollBox->viewport()->height());

    // The outline lists the groups with their pages.
    ASSERT_EQ(preview.T_Outline->topLevelItemCount(), 3);
    EXPECT_EQ(preview.T_Outline->topLevelItem(2)->text(0), "Sales");
    preview.B_Outline->click();
    EXPECT_TRUE(preview.T_Outline->isVisible());
    // The signal is emitted directly, which spares the test from finding the entry's position on
    // the screen. Entry 1 is the second department, so page index 1 is expected.
    emit preview.T_Outline->itemClicked(preview.T_Outline->topLevelItem(1), 0);
    EXPECT_EQ(preview.CurrentPage(), 1);

    // Search: without regard to case, across pages, round again at the end.
    preview.ShowPage(0);
    // The row holds "Zhao", so this only matches when case is ignored, and it lies on the last
    // page, so the search has to leave the page shown.
    preview.E_Search->setText("zhao");
    ASSERT_TRUE(preview.FindNext());
    EXPECT_EQ(preview.CurrentPage(), 2);
    // Part of a text is enough: "8.0" is found within "8.00" but not in "7.50" or "6.25". The
    // search starts from page index 2, where "zhao" left it.
    preview.E_Search->setText("8.0"); // on pages 1 and 2 only
    ASSERT_TRUE(preview.FindNext());
    EXPECT_EQ(preview.CurrentPage(), 0); // from the page shown, round past the end
    ASSERT_TRUE(preview.FindNext());
    EXPECT_EQ(preview.CurrentPage(), 1);
    // Page index 2 has no match, so the search passes over it and comes round to page index 0.
    ASSERT_TRUE(preview.FindNext());
    EXPECT_EQ(preview.CurrentPage(), 0);
    QString message;
    CloseNextInfo(&message);
    preview.E_Search->setText("nobody");
    EXPECT_FALSE(preview.FindNext());
    EXPECT_TRUE(message.contains("nobody")) << message.toStdString();
}

TEST_F(ReportPreview, ExportSaysHowItWentAndChecksTheRight)
{
    QTemporaryDir dir;
    // The third argument is a notice for the operator, shown above all else in the window while
    // the report itself stays usable for export.
    TFrmReportPreview preview(ThreePages(), "Demo", QString::fromUtf8("模板无法使用"));
    preview.show();
    EXPECT_TRUE(preview.L_Notice->isVisible());
    EXPECT_EQ(preview.L_Notice->text(), QString::fromUtf8("模板无法使用"));

    QString message;
    CloseNextInfo(&message);
    const QString path = dir.filePath("demo.pdf");
    EXPECT_TRUE(preview.ExportPdfTo(path));
    EXPECT_TRUE(QFile::exists(path));
    // The message shows the path with the separators of the platform, so the test converts its own
    // path before comparing.
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(path))) << message.toStdString();

    // A folder that does not exist: the failure is told, never the success text.
    CloseNextInfo(&message);
    // The message variable still holds the success text from the export before. If no box came up,
    // the two checks below would therefore fail as well.
    EXPECT_FALSE(preview.ExportPdfTo(dir.filePath("no/such/folder/demo.pdf")));
    EXPECT_TRUE(message.startsWith(QString::fromUtf8("报表导出失败："))) << message.toStdString();
    EXPECT_FALSE(message.contains(QString::fromUtf8("成功")));

    // Without word 8 item 3 nothing is written.
    LoginUser.Power[ReportRightsWord] = 1 | (1 << 2);
    CloseNextInfo(&message);
    EXPECT_FALSE(preview.ExportPdfTo(dir.filePath("refused.pdf")));
    EXPECT_EQ(message, QString::fromUtf8("没有操作权限！"));
    EXPECT_FALSE(QFile::exists(dir.filePath("refused.pdf")));
    CloseNextInfo(&message);
    preview.B_Print->click(); // printing asks the same right before any dialog opens
    EXPECT_EQ(message, QString::fromUtf8("没有操作权限！"));
}

TEST_F(ReportPreview, WorkbookAndHtmlExportsHoldThePagesTexts)
{
    QTemporaryDir dir;
    // The angle brackets in the title are there for the HTML export, which has to escape them.
    TFrmReportPreview preview(ThreePages(), "Demo <3>");
    QString message;
    CloseNextInfo(&message);
    const QString xlsx = dir.filePath("demo.xlsx");
    ASSERT_TRUE(preview.ExportTo(TFrmReportPreview::Output::Xlsx, xlsx));
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(xlsx))) << message.toStdString();

    // Read back: the pages one below the other, a text's column its left edge, numbers as shown.
    const WorkbookSheet sheet = ReadWorkbookSheet(xlsx, 0);
    // With a read error the rows would mean nothing, so the test stops and prints the reader's own
    // message.
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    QStringList lines;
    for (const QStringList &row : sheet.rows)
        lines << row.join('|');
    // Memo4 is the one object that starts at x = 60, so the hours form a second column and all
    // other texts share the first. The title comes once, and each page ends with its footer, such
    // as "1 / 3".
    EXPECT_EQ(lines,
              (QStringList{"Demo report", QString::fromUtf8("生产部"), QString::fromUtf8("张三|8.00"), "Li|7.50", "1 / 3",
                           QString::fromUtf8("办公室"), QString::fromUtf8("王五|8.00"), "2 / 3", "Sales", "Zhao|6.25", "3 / 3"}));

    CloseNextInfo(&message);
    const QString html = dir.filePath("demo.html");
    ASSERT_TRUE(preview.ExportTo(TFrmReportPreview::Output::Html, html));
    QFile file(html);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    // The closing bracket is left out of the pattern, since the page element carries its size in
    // further attributes.
    EXPECT_EQ(page.count("<div class=\"page\""), 3);
    EXPECT_TRUE(page.contains("<title>Demo &lt;3&gt;</title>"));
    EXPECT_TRUE(page.contains(QString::fromUtf8(">王五</div>")));
    // A4 in landscape is 297 mm wide and 210 mm high.
    EXPECT_TRUE(page.contains("width: 297.00mm; height: 210.00mm;"));
    EXPECT_TRUE(page.contains("font-weight: bold;"));
}

TEST_F(ReportPreview, APreparedReportIsSavedAndOpenedAgain)
{
    QTemporaryDir dir;
    // The same report is laid out twice, once to compare with and once for the window, so the
    // comparison relies on equal input giving equal pages.
    const TPreparedReport original = ThreePages();
    TFrmReportPreview preview(ThreePages(), "Demo");
    QString message;
    CloseNextInfo(&message);
    const QString path = dir.filePath("demo.fp3");
    ASSERT_TRUE(preview.ExportTo(TFrmReportPreview::Output::Prepared, path));

    // This window starts with a different report, so the matches below can only come from the
    // opened file.
    TFrmReportPreview other(SymbolTable(), "Other");
    ASSERT_TRUE(other.OpenPrepared(path));
    const TPreparedReport &opened = other.Report();
    EXPECT_EQ(PageTexts(opened), PageTexts(original));
    EXPECT_EQ(opened.PageSize, original.PageSize);
    // The loop indexes both lists by the same number, so their sizes have to agree before it runs.
    ASSERT_EQ(opened.Pages[1].Items.size(), original.Pages[1].Items.size());
    for (size_t i = 0; i < opened.Pages[1].Items.size(); ++i) {
        EXPECT_EQ(opened.Pages[1].Items[i].Rect, original.Pages[1].Items[i].Rect);
        // The opened report has styles read from the file, so they are compared by content, name
        // and frame, and not by pointer.
        EXPECT_EQ(opened.Pages[1].Items[i].Style->Name, original.Pages[1].Items[i].Style->Name);
        EXPECT_EQ(opened.Pages[1].Items[i].Style->Frame, original.Pages[1].Items[i].Style->Frame);
    }
    // The outline and the page count must follow the new report and not stay at those of the
    // symbol table.
    EXPECT_EQ(other.T_Outline->topLevelItemCount(), 3);
    EXPECT_EQ(other.L_PageCount->text(), QString::fromUtf8("/ 3"));

    // A file that is not a prepared report, or names a style its template lacks: told, the report stays.
    const QByteArray saved = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QByteArray broken[] = {"not a report", QByteArray(saved).replace("\"s\":[2,0]", "\"s\":[2,9]")};
    // Shows that the replacement really changed something. If the saved form were written
    // differently, nothing would be replaced and the second case would be an intact file. An empty
    // array from a failed read is caught here too.
    ASSERT_NE(broken[1], saved);
    for (const QByteArray &bytes : broken) {
        QFile f(dir.filePath("broken.fp3"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the bytes to the disk before the window reads the same path. Each round
        // overwrites the file, as WriteOnly truncates it.
        f.close();
        CloseNextInfo(&message);
        EXPECT_FALSE(other.OpenPrepared(f.fileName()));
        EXPECT_TRUE(message.contains(QString::fromUtf8("无法打开"))) << message.toStdString();
        // After a refusal the window must still show the report opened before, so the file has to
        // be read completely before it replaces anything.
        EXPECT_EQ(PageTexts(other.Report()), PageTexts(original));
    }
}

TEST_F(ReportPreview, AnExportToAnUnwritablePlaceIsToldAsAFailure)
{
    QTemporaryDir dir;
    TFrmReportPreview preview(ThreePages(), "Demo");
    for (const auto kind :
         {TFrmReportPreview::Output::Xlsx, TFrmReportPreview::Output::Html, TFrmReportPreview::Output::Prepared}) {
        // A fresh string for each kind of output, so a text left from the round before cannot
        // satisfy the checks.
        QString message;
        CloseNextInfo(&message);
        EXPECT_FALSE(preview.ExportTo(kind, dir.filePath("no/such/folder/demo.out")));
        EXPECT_TRUE(message.startsWith(QString::fromUtf8("报表导出失败："))) << message.toStdString();
        EXPECT_FALSE(message.contains(QString::fromUtf8("成功")));
    }
    // Without the report right nothing is written.
    LoginUser.Power[ReportRightsWord] = 1;
    QString message;
    CloseNextInfo(&message);
    EXPECT_FALSE(preview.ExportTo(TFrmReportPreview::Output::Xlsx, dir.filePath("refused.xlsx")));
    EXPECT_EQ(message, QString::fromUtf8("没有操作权限！"));
    EXPECT_FALSE(QFile::exists(dir.filePath("refused.xlsx")));
}

// Run on a real X server by CTest (xvfb-run): the picture of the window is kept as an artefact.
TEST_F(ReportPreview, Screenshot)
{
    TFrmReportPreview preview(SymbolTable(), QString::fromUtf8("月考勤符号表"));
    preview.resize(1200, 800);
    preview.show();
    preview.B_Outline->click();
    preview.C_Zoom->setCurrentIndex(1); // 75 %
    // Until the window system has exposed the window its layout may not be final. The further 200
    // ms let pending resize and paint events run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview, 5000));
    QTest::qWait(200);
    const QImage picture = preview.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const QString folder = QStringLiteral(STLX_BINARY_DIR "/tests/artefacts");
    // Saving an image does not create folders, so the path is made first; mkpath also succeeds
    // when it already exists.
    QDir().mkpath(folder);
    // The platform name is part of the file name, so a run on xcb and one offscreen do not
    // overwrite each other's picture.
    ASSERT_TRUE(picture.save(folder + QStringLiteral("/report-preview-%1.png").arg(QApplication::platformName())));
    // The paper is white inside the grey surround of the page view.
    const QPoint view = preview.ScrollBox->mapTo(&preview, QPoint(0, 0)) * picture.devicePixelRatio();
    const QPoint paper = preview.PageView->mapTo(&preview, QPoint(20, 200)) * picture.devicePixelRatio();
    EXPECT_EQ(picture.pixelColor(paper).name(), "#ffffff");
    // Four pixels from the corner lies within the surround of the page view, 20 pixels from the
    // left already on the paper.
    EXPECT_EQ(picture.pixelColor(preview.PageView->mapTo(&preview, QPoint(4, 4)) * picture.devicePixelRatio()).name(), "#808080");
    // The page view begins to the right of the outline; ten pixels are allowed for frames and the
    // splitter.
    EXPECT_GE(view.x(), preview.T_Outline->width() - 10);
}

} // namespace
