// The statistics tab's page driven through its own editors and buttons on a database of each kind: the
// run fills the four pages, a long period disables the monthly reports, Stop keeps the finished
// employees, the save needs its right, the slot page's button follows the selection, and the column
// layouts kept in Att.ini are applied whatever they hold.
#include "attendance/report/listreport.h"
#include "attendance/report/reportopening.h"
#include "attendance/statistics/analysisoutput.h"
#include "attendance/ui/TFrmReportPreview.h"
#include "attendance/ui/statisticspage.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/settings.h"
#include "core/ui/gridview.h"
#include "platform/inifile.h"
#include "platform/workbookreader.h"
#include "statistics_fixture.h"
#include "tests/support/artefacts.h"
#include "tests/support/captionkeys.h"
#include "tests/support/scriptedoperator.h"
#include "tests/support/test_application.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Drives one statistics page through its own editors and buttons on a database freshly prepared
// for the test, with a scripted operator standing in for the person at the screen. The set-up
// shows the page and picks three days, a click on the check button runs the analysis, and the
// tests then read the page's grid models, the texts told to the operator and the table
// Z_MemUClass. The run leaves its results in the page and the data module; only the save writes
// them to that table. The operator's rights and the busy flag are global, so a test that changes
// rights puts them back before it needs them again. The suite runs once for both database kinds,
// while the screenshot suite derived from it runs on SQLite alone.
class StatisticsPageTest : public StatisticsDbTest
{
protected:
    static void SetUpTestSuite()
    {
        // Widgets need the application object first. This static function hides the base's one of
        // the same name, so the base has to be called by hand.
        TestApplication();
        DbTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        // The base goes first, because m_dm is read on the next line.
        StatisticsDbTest::SetUp();
        context.dm = m_dm.get();
        context.op = &op;
        page = std::make_unique<TStatisticsPage>(context);
        page->resize(1366, 640);
        page->show();
        page->pageShown();
        ed = page->editors();
        // Three days with both ends counted; with three employees the tests expect 3 x 3 = 9 slot
        // rows.
        ed.from->setDate(Monday());
        ed.to->setDate(Monday().addDays(2));
    }
    void TearDown() override
    {
        // The page was given bare pointers to the data module and the operator, so it goes before
        // the base tears down.
        page.reset();
        StatisticsDbTest::TearDown();
    }

    // True only when the save button and the eight named buttons are enabled together. A false
    // result therefore tells that at least one is disabled, not that they are all disabled.
    bool ResultButtonsEnabled()
    {
        bool all = ed.save->isEnabled();
        for (const char *name : {"Button19", "Button20", "Button29", "Button41", "Button44", "Button45", "Button48", "Button49"})
            all = all && page->commandButton(name)->isEnabled();
        return all;
    }
    // True when no monthly report action is disabled, which would also hold for an empty list; the
    // test that expects false after a long period shows that the list is not empty.
    bool MonthlyReportsEnabled()
    {
        bool all = true;
        for (QAction *a : page->monthlyReports())
            all = all && a->isEnabled();
        return all;
    }
    void SelectRow(AnalysisView view, int row) { page->grid(view)->selectRow(row); }

    TPageContext context;
    // The page's context points to this object. It is declared before the page, so that it also
    // outlives the page when members are destroyed.
    ScriptedOperator op;
    std::unique_ptr<TStatisticsPage> page;
    // Pointers to the page's own widgets, usable only until TearDown destroys the page.
    TStatisticsEditors ed;
};

TEST_P(StatisticsPageTest, TheRunFillsThePagesAndLongPeriodsDisableTheMonthlyReports)
{
    EXPECT_FALSE(ResultButtonsEnabled());
    EXPECT_EQ(ed.user->count(), 4); // SelAllText and the three employees
    ed.check->click();
    EXPECT_EQ(op.finished.size(), 1);
    EXPECT_TRUE(ResultButtonsEnabled());
    EXPECT_TRUE(MonthlyReportsEnabled());
    // Three employees on three days give nine slots, and the totals below have one row per
    // employee.
    EXPECT_EQ(page->model(AnalysisView::Slots).rowCount(), 9);
    EXPECT_EQ(page->model(AnalysisView::Totals).rowCount(), 3);
    EXPECT_EQ(page->model(AnalysisView::Records).columnCount(), 15);
    EXPECT_EQ(page->model(AnalysisView::Slots).columnCount(), 28);
    EXPECT_EQ(page->model(AnalysisView::Absences).columnCount(), 11);
    EXPECT_GE(page->model(AnalysisView::Totals).columnCount(), 22);

    // 31 days still fill the monthly tables; 32 do not.
    ed.from->setDate(QDate(2024, 3, 1));
    ed.to->setDate(QDate(2024, 3, 31));
    ed.check->click();
    EXPECT_TRUE(MonthlyReportsEnabled());
    // Both ends count: 1 to 31 March is 31 days, and moving the end to 1 April makes 32, one too
    // many.
    ed.to->setDate(QDate(2024, 4, 1));
    ed.check->click();
    EXPECT_FALSE(MonthlyReportsEnabled());
    // A long period takes away only the monthly reports; the results can still be saved, printed
    // and exported.
    EXPECT_TRUE(ResultButtonsEnabled());

    // One employee chosen in the list is taken alone.
    ed.user->setCurrentIndex(1);
    ed.to->setDate(Monday());
    ed.from->setDate(Monday());
    ed.check->click();
    EXPECT_EQ(page->model(AnalysisView::Totals).rowCount(), 1);
}

TEST_P(StatisticsPageTest, StopKeepsTheFinishedEmployeesAndEnablesTheButtons)
{
    op.stopAfter = 2; // Stop pressed while the third employee is about to begin
    ed.check->click();
    // The blank at the end belongs to the text and is compared too.
    EXPECT_EQ(op.finished, QStringList{QString::fromUtf8("考勤统计分析被终止！ ")});
    // The two finished employees keep their totals; the third adds no row.
    EXPECT_EQ(page->model(AnalysisView::Totals).rowCount(), 2);
    EXPECT_TRUE(ResultButtonsEnabled());
    // A stopped run has to release the busy state as a completed one does. BusyFlag is global and
    // would otherwise stay set for whatever runs next.
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.busy);
}

TEST_P(StatisticsPageTest, AnOperatorWithoutTheSaveRightCannotSave)
{
    ed.check->click();
    ASSERT_TRUE(ed.save->isEnabled());
    // Item n is bit n of the word: 1+2+4+8+16 = 31 lacks 32, which is bit 5.
    LoginUser.Power[8] = 1 | 2 | 4 | 8 | 16; // everything but item 5
    op.informed.clear();
    // Called directly and not through the button, which the run has enabled, so the refusal has to
    // come from saveResult itself.
    EXPECT_EQ(page->saveResult(), StatisticsResult::Refused);
    EXPECT_EQ(op.informed.size(), 1);
    // Neither the run nor the refused save has written to the table.
    EXPECT_EQ(Count("select count(*) from Z_MemUClass"), 0);
    LoginUser = operatorUser;
    EXPECT_EQ(page->saveResult(), StatisticsResult::Done);
    // One stored row per slot, the same nine the slot page shows.
    EXPECT_EQ(Count("select count(*) from Z_MemUClass"), 9);
}

TEST_P(StatisticsPageTest, BoxesFilterThePagesAndKeepOneTicked)
{
    ed.check->click();
    // A reference to the live model, so the row counts below are read afresh after the clicks.
    TGridModel &records = page->model(AnalysisView::Records);
    const int all = records.rowCount();
    ASSERT_GT(all, 0);
    // Unticking the three state boxes in turn: the last one ticks the other two back.
    page->recordBox(RecordBox::In)->click();
    page->recordBox(RecordBox::Out)->click();
    // Only the records of the third state are left here, fewer than the whole.
    EXPECT_LT(records.rowCount(), all);
    page->recordBox(RecordBox::Other)->click();
    EXPECT_TRUE(page->recordBox(RecordBox::In)->isChecked());
    EXPECT_TRUE(page->recordBox(RecordBox::Out)->isChecked());
    EXPECT_FALSE(page->recordBox(RecordBox::Other)->isChecked());
    // Every slot box unticked: no slot shown.
    for (int i = 0; i < 8; ++i)
        page->slotBox(i)->click();
    // The slot boxes, unlike the state boxes, may all be off at once; none is ticked back.
    EXPECT_EQ(page->model(AnalysisView::Slots).rowCount(), 0);
    page->slotBox(1)->click();
    EXPECT_EQ(page->model(AnalysisView::Slots).rowCount(), 1);
}

// Report 8 filters the slots while it is laid out and switches the filter off afterwards: the slot page
// then shows every slot of the table, in its order, until a box is clicked again.
TEST_P(StatisticsPageTest, AfterTheExceptionReportTheSlotPageShowsEverySlot)
{
    ed.check->click();
    TGridModel &slotView = page->model(AnalysisView::Slots);
    for (int i = 0; i < 8; ++i)
        page->slotBox(i)->click();
    page->slotBox(1)->click();
    // Shows that the box filter is in force before the report is opened; without this the later
    // check of nine rows would prove nothing.
    ASSERT_EQ(slotView.rowCount(), 1);
    // The report works on the same data module as the page, which is how its filter reaches the
    // slot page.
    const TReportOpening report = OpenBuiltinReport(BuiltinReport::OtherReport2, *m_dm, Monday(), Monday().addDays(2));
    ASSERT_EQ(report.Result, TReportOpening::Outcome::Ready) << report.Error.toStdString();
    // Gives anything posted while the report was opened the chance to arrive before the view is
    // read.
    QCoreApplication::processEvents();
    TDataSet &table = m_dm->MemUClass;
    ASSERT_FALSE(table.filtered());
    ASSERT_EQ(table.recordCount(), 9);
    // Comparing the two lists of keys checks the number of rows and their order together. The
    // table is walked from its first row with the filter off, so it yields all nine.
    QVariantList shown, rows;
    for (int r = 0; r < slotView.rowCount(); ++r)
        shown << slotView.keyOf(r);
    for (table.first(); !table.eof(); table.next())
        rows << table.fieldByName(QStringLiteral("Lsh")).value();
    EXPECT_EQ(shown, rows);
    // A click builds the filter from the boxes again, so the view is narrower than the table once
    // more.
    page->slotBox(2)->click();
    EXPECT_LT(slotView.rowCount(), 9);
}

TEST_P(StatisticsPageTest, SetNormalFollowsTheSelection)
{
    ed.check->click();
    page->pages()->setCurrentIndex(1);
    QPushButton *setNormal = page->commandButton("Button21");
    // Nothing is selected yet, so there is no slot to set normal.
    EXPECT_FALSE(setNormal->isEnabled());
    // Li's late Monday slot only; then also another row: two rows disable it.
    page->slotBox(0)->click(); // "正常记录" off
    TGridModel &slotRows = page->model(AnalysisView::Slots);
    // Stays -1 when no row shows a quarter of an hour late; the assertion below then ends the test
    // before a row is selected.
    int lateRow = -1;
    for (int row = 0; row < slotRows.rowCount(); ++row)
        if (slotRows.index(row, slotRows.columnOfField("TLate")).data().toString() == "00:15:00")
            lateRow = row;
    ASSERT_GE(lateRow, 0);
    SelectRow(AnalysisView::Slots, lateRow);
    EXPECT_TRUE(setNormal->isEnabled());
    page->grid(AnalysisView::Slots)->selectAll();
    EXPECT_FALSE(setNormal->isEnabled());
    SelectRow(AnalysisView::Slots, lateRow);
    // The key is taken before the click, because the row number is worthless once the slot leaves
    // the filtered view.
    const QVariant key = slotRows.keyOf(lateRow);
    setNormal->click();
    EXPECT_EQ(Count("select count(*) from Z_MemUClass"), 0); // only the results change
    // The slot is normal now and left the view of abnormal slotRows.
    EXPECT_EQ(slotRows.rowOfKey(key), -1);
    // The selected row is gone from the view, and the button goes with it.
    EXPECT_FALSE(setNormal->isEnabled());
}

// A layout value of any length or characters is applied without failing; only "1" shows a column.
TEST_P(StatisticsPageTest, SavedLayoutsOfAnyTextAreApplied)
{
    struct Case
    {
        QString value;
        QString visible; // the slot grid's columns afterwards, "1"/"0" each
    };
    const QString all(28, '1');
    // Position n of the text belongs to column n. A short text leaves the remaining columns shown,
    // so "1101" hides only the third; characters past the 28th are ignored, such as the closing 0
    // of the last case. In the fourth case the eight characters x 1 é " = ; 0 1 become 01000001,
    // since anything but "1" hides.
    const Case cases[] = {
        {"1101", "1101" + all.mid(4)},
        {"", all},
        {QString(300, '0'), QString(28, '0')},
        {QString::fromUtf8("x1é\"=;01"), "01000001" + all.mid(8)},
        {"11111111111111111111111111111111111111110", all},
    };
    for (const Case &c : cases) {
        // Starts from a full grid, so that columns hidden by the previous case cannot pass for the
        // effect of this one.
        page->showAllColumns(AnalysisView::Slots);
        IniFile ini = AttIni();
        ini.writeString("FormSetting", "ClassTableView", c.value);
        page->loadGridViews(0);
        EXPECT_EQ(page->model(AnalysisView::Slots).visibilityText(), c.visible) << c.value.toStdString();
        // The model's text and the view's hidden sections are separate things, so both are
        // compared.
        for (int column = 0; column < 28; ++column)
            EXPECT_EQ(page->grid(AnalysisView::Slots)->isColumnHidden(column), c.visible[column] != '1');
    }
    // "显示全部数据列" shows every column again, without saving.
    page->commandButton("Button24")->click();
    EXPECT_EQ(page->model(AnalysisView::Slots).visibilityText(), all);
    // The file still holds the last case's value, which proves that showing the columns did not
    // write it.
    EXPECT_EQ(AttIni().readString("FormSetting", "ClassTableView"), "11111111111111111111111111111111111111110");
}

// The state menu offers the named states only; its items mark the selected records.
TEST_P(StatisticsPageTest, TheStateMenuOffersTheNamedStates)
{
    ed.check->click();
    TGridModel &records = page->model(AnalysisView::Records);
    ASSERT_GT(records.rowCount(), 0);
    page->openStateMenu(); // nothing selected: no menu
    EXPECT_FALSE(page->stateMenu()->isVisible());
    page->grid(AnalysisView::Records)->selectRow(0);
    // Marking a record may move its row, so it is found again by key afterwards.
    const QVariant key = records.keyOf(0);
    page->openStateMenu();
    const QList<QAction *> items = page->stateMenu()->actions();
    // The count includes the items that are not visible; a state without a name keeps its place in
    // the list, so index and state number stay in step.
    ASSERT_EQ(items.size(), 8);
    EXPECT_TRUE(items[0]->isVisible());
    EXPECT_EQ(items[1]->text(), StatusTexts[1].Text);
    EXPECT_FALSE(items[2]->isVisible()); // state 2 still reads "2"
    page->stateMenu()->hide();
    // The action is triggered directly and needs no open menu.
    items[1]->trigger();
    const int row = records.rowOfKey(key);
    ASSERT_GE(row, 0);
    EXPECT_EQ(records.index(row, records.columnOfField("Disposeplan")).data().toString(), StatusTexts[1].Text);
    // A planned record's plan is shown silver.
    EXPECT_EQ(records.index(row, records.columnOfField("Disposeplan")).data(TGridModel::ColourRole).toInt(), clSilver);
}

// A slot whose exception names a leave class shows the class's colour, read once for the run.
TEST_P(StatisticsPageTest, ExceptionCellsShowTheirLeaveClassColour)
{
    Exec("insert into LeaveClass(Classname,ViewColor,Units,MinUnit,SRControl,ISaddup,IsTimes,Showas,IsLeave) "
         "values('Sick',255,0,1,2,1,0,'S',1)");
    // The highest id belongs to the class just inserted; asking for it this way works on both
    // database kinds.
    const int classId = Scalar("select max(Classid) from LeaveClass").toInt();
    // The leave covers one working day of one employee inside the chosen period, so exactly one
    // slot is expected to carry the class name.
    Exec("insert into UserLeave(userid,BeginTime,EndTime,LeaveClassid,Whys,Checked) "
         "values('43','2024-03-05 08:00:00','2024-03-05 17:00:00',:c,'flu',1)",
         {{"c", classId}});
    ed.check->click();
    TGridModel &slotRows = page->model(AnalysisView::Slots);
    const int memo = slotRows.columnOfField("Memo");
    int coloured = 0;
    for (int row = 0; row < slotRows.rowCount(); ++row) {
        const QModelIndex cell = slotRows.index(row, memo);
        // Checks the other cells as well: a row without the class name has to stay white.
        EXPECT_EQ(cell.data(TGridModel::ColourRole).toInt(), cell.data().toString() == "Sick" ? 255 : int(clWhite));
        coloured += cell.data().toString() == "Sick";
    }
    EXPECT_EQ(coloured, 1);
    TGridModel &absences = page->model(AnalysisView::Absences);
    ASSERT_GT(absences.rowCount(), 0);
    EXPECT_EQ(absences.index(0, absences.columnOfField("Abnorshow")).data(TGridModel::ColourRole).toInt(), 255);
    // The colour is the run's: a change of the class shows with the next run.
    Exec("update LeaveClass set ViewColor = 65280");
    // Without a new run the cell keeps 255, although the table now holds 65280.
    EXPECT_EQ(absences.index(0, absences.columnOfField("Abnorshow")).data(TGridModel::ColourRole).toInt(), 255);
    ed.check->click();
    EXPECT_EQ(absences.index(0, absences.columnOfField("Abnorshow")).data(TGridModel::ColourRole).toInt(), 65280);
}

// The first texts page 1 shows through the objects of a band, one per object, in the order laid out.
QStringList FirstTexts(const TPreparedReport &report, const TReportBand &band)
{
    QStringList texts;
    // An item belongs to the band when its Style points into the band's object array, so the band
    // must come from this report's own template, not from a copy, and must not be empty. Taking no
    // more texts than there are objects stops after the first row: three objects give three texts,
    // however many rows the page holds.
    for (const TLayoutItem &item : report.Pages.at(0).Items)
        if (item.Style >= &band.Objects.front() && item.Style <= &band.Objects.back() && texts.size() < int(band.Objects.size()))
            texts << item.Text;
    return texts;
}

TEST_P(StatisticsPageTest, TheListReportShowsTheVisibleColumnsInTheirOrderAndWidths)
{
    ed.check->click();
    TGridModel &slotGrid = page->model(AnalysisView::Slots);
    const int dept = slotGrid.columnOfField("Udept"), name = slotGrid.columnOfField("Uname"),
              date = slotGrid.columnOfField("Udate"), hidden = slotGrid.columnOfField("Uid");
    // Leaves four columns on, then takes the id away again, so that department, name and date
    // remain.
    for (int c = 0; c < slotGrid.columnCount(); ++c)
        slotGrid.setColumnVisible(c, c == dept || c == hidden || c == name || c == date);
    slotGrid.setColumnVisible(hidden, false);
    slotGrid.setColumnWidth(dept, 120);
    slotGrid.setColumnWidth(name, 200);
    slotGrid.setColumnWidth(date, 90);

    TReportOpening list = OpenAnalysisList(AnalysisView::Slots, slotGrid);
    ASSERT_EQ(list.Result, TReportOpening::Outcome::Ready) << list.Error.toStdString();
    EXPECT_EQ(list.Caption, QString::fromUtf8("排班记录分析"));
    // Refers into the template held by list, so it must not be used once list is assigned again
    // below.
    const TReportTemplate &t = *list.Prepared.Template;
    EXPECT_EQ(t.Page.Orientation, PageOrientation::Portrait);
    ASSERT_EQ(t.Data->Objects.size(), 3u);
    const int order[] = {dept, name, date};
    const int widths[] = {120, 200, 90};
    double x = 0;
    for (int i = 0; i < 3; ++i) {
        const TReportObject &cell = t.Data->Objects[size_t(i)];
        EXPECT_NEAR(cell.X, x, 1e-9);
        // Widths are pixels at 96 to the inch, turned into millimetres: 120 x 25.4 / 96 = 31.75.
        // The second cell therefore starts at 31.75, and the third at about 84.67 after the 52.92
        // of the second. Together they take about 108.5 mm, which still fits the upright page.
        EXPECT_NEAR(cell.Width, widths[i] * 25.4 / 96, 1e-9) << i;
        x += cell.Width;
        // Object 0 of the page header is the title, so the heading of column i is object i + 1.
        EXPECT_EQ(t.PageHeader->Objects[size_t(i) + 1].Text, slotGrid.column(order[i]).caption);
    }
    // The rows as the grid shows them; the hidden id is nowhere.
    const QStringList firstRow = FirstTexts(list.Prepared, *t.Data);
    ASSERT_EQ(firstRow.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(firstRow[i], slotGrid.data(slotGrid.index(0, order[i])).toString());
    EXPECT_EQ(FirstTexts(list.Prepared, *t.PageHeader), (QStringList{QString::fromUtf8("排班记录分析"), QString::fromUtf8("部门"),
                                                                     QString::fromUtf8("姓名"), QString::fromUtf8("日期")}));
    int dataRows = 0;
    for (const TPreparedPage &p : list.Prepared.Pages)
        for (const TLayoutItem &item : p.Items) {
            EXPECT_NE(item.Text, QString::fromUtf8("考勤号"));
            // Counts only the items of the first data object, one per printed row, over all pages.
            dataRows += item.Style == &t.Data->Objects[0];
        }
    EXPECT_EQ(dataRows, slotGrid.rowCount());

    // Wider than the paper across: landscape, every column narrowed alike.
    slotGrid.showAllColumns();
    list = OpenAnalysisList(AnalysisView::Slots, slotGrid);
    ASSERT_EQ(list.Result, TReportOpening::Outcome::Ready);
    const TReportTemplate &wide = *list.Prepared.Template;
    EXPECT_EQ(wide.Page.Orientation, PageOrientation::Landscape);
    ASSERT_EQ(int(wide.Data->Objects.size()), slotGrid.columnCount());
    const TReportObject &last = wide.Data->Objects.back();
    // The paper is 297 mm across in landscape; the last column has to end exactly at the right
    // margin.
    EXPECT_NEAR(last.X + last.Width, 297 - 2 * ListMarginMm, 0.01);
    // Narrowing keeps the proportions: 120 to 200 pixels is still 0.6.
    EXPECT_NEAR(wide.Data->Objects[size_t(dept)].Width / wide.Data->Objects[size_t(name)].Width, 120.0 / 200.0, 1e-9);
}

TEST_P(StatisticsPageTest, ThePrintButtonsOpenThePreviewOnlyWithTheRight)
{
    ed.check->click();
    page->pages()->setCurrentIndex(2);
    QString caption;
    int pages = 0;
    QTimer closer;
    // The preview is modal, so the click on the print button does not return until it is closed.
    // This timer fires inside the preview's own event loop, notes the title and the number of
    // pages and closes it; without it the test would hang.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto *preview = qobject_cast<TFrmReportPreview *>(QApplication::activeModalWidget())) {
            caption = preview->windowTitle();
            pages = int(preview->Report().Pages.size());
            preview->reject();
        }
    });
    closer.start(20);
    page->commandButton("Button45")->click();
    EXPECT_EQ(caption, QString::fromUtf8("外出/请假分析"));
    EXPECT_EQ(pages, 1);

    // Without item 3 of word 8 the operator is told and no preview opens.
    caption.clear();
    // The sum lacks 8, which is bit 3.
    LoginUser.Power[8] = 1 | 2 | 4 | 16 | 32;
    op.informed.clear();
    page->printCurrent();
    EXPECT_EQ(op.informed, QStringList{MsgBoxCaption + QString::fromUtf8("|没有操作权限！")});
    // The timer is still running and would have filled the caption, so an empty one means that no
    // preview was opened.
    EXPECT_TRUE(caption.isEmpty());
    // The right is checked where the list is opened too, not only in the page's print command.
    EXPECT_EQ(OpenAnalysisList(AnalysisView::Absences, page->model(AnalysisView::Absences)).Result,
              TReportOpening::Outcome::NoRight);
}

TEST_P(StatisticsPageTest, TheSlotExportWritesTheAbsentTextsAndTheIdText)
{
    // The text for an absent slot comes from the settings, and is written before the run and the
    // export.
    AttIni().writeString("Customization", "AbbsentTrue", QString::fromUtf8("缺勤"));
    ed.check->click();
    page->pages()->setCurrentIndex(1);
    TGridModel &slotGrid = page->model(AnalysisView::Slots);
    const int hidden = slotGrid.columnOfField("Ucode");
    slotGrid.setColumnVisible(hidden, false);
    QTemporaryDir dir;
    // The operator's answer to the file question. Its ending .XLS is replaced, so the file is
    // looked for under .xlsx below.
    op.files = {dir.filePath("slotGrid.XLS")};
    op.informed.clear();
    page->commandButton("Button29")->click();
    const QString path = dir.filePath("slotGrid.xlsx");
    ASSERT_EQ(op.informed.size(), 1);
    EXPECT_EQ(op.informed[0], MsgBoxCaption + QString::fromUtf8("|记录已成功导出到“ %1 ”").arg(path));

    const WorkbookSheet sheet = ReadWorkbookSheet(path, 0);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    // One row more than the grid, for the captions in row 0; grid row r is therefore sheet row r +
    // 1.
    ASSERT_EQ(sheet.rows.size(), slotGrid.rowCount() + 1);
    // The one hidden column is missing from the sheet.
    EXPECT_EQ(sheet.rows[0].size(), slotGrid.columnCount() - 1);
    EXPECT_FALSE(sheet.rows[0].contains(slotGrid.column(hidden).caption));
    const int absentColumn = int(sheet.rows[0].indexOf(QString::fromUtf8("旷工")));
    const int idColumn = int(sheet.rows[0].indexOf(QString::fromUtf8("考勤号")));
    ASSERT_GE(absentColumn, 0);
    ASSERT_GE(idColumn, 0);
    TDataSet &rows = *slotGrid.dataSet();
    int absent = 0;
    for (int r = 0; r < slotGrid.rowCount(); ++r) {
        const DataRow &row = *rows.rowAt(r);
        const bool isAbsent = row[size_t(rows.fieldIndex("IsNowork"))].toBool();
        absent += isAbsent;
        // Only a set flag is replaced by the text from the settings; a cleared one is written as
        // False.
        EXPECT_EQ(sheet.Cell(r + 1, absentColumn), isAbsent ? QString::fromUtf8("缺勤") : QString("False")) << r;
        EXPECT_EQ(sheet.Cell(r + 1, idColumn), row[size_t(rows.fieldIndex("UidS"))].toString()) << r;
    }
    // At least one slot of either sort has to occur, or one branch of the comparison above would
    // go untested.
    EXPECT_GT(absent, 0);
    EXPECT_LT(absent, slotGrid.rowCount());
    // The grid itself still shows the flag.
    EXPECT_EQ(slotGrid.column(slotGrid.columnOfField("IsNowork")).field, "IsNowork");
}

TEST_P(StatisticsPageTest, TheExportNeedsItsRightAndTellsAFailure)
{
    ed.check->click();
    page->pages()->setCurrentIndex(3);
    QTemporaryDir dir;
    // Without item 4 of word 8: told, no file chosen or written.
    LoginUser.Power[8] = 1 | 2 | 4 | 8 | 32;
    op.files = {dir.filePath("totals.xlsx")};
    op.informed.clear();
    EXPECT_EQ(page->exportCurrent(), StatisticsResult::Refused);
    EXPECT_EQ(op.informed, QStringList{MsgBoxCaption + QString::fromUtf8("|没有操作权限！")});
    // The prepared answer is still there, so the operator was not even asked for a file.
    EXPECT_EQ(op.files.size(), 1u);
    EXPECT_FALSE(QFile::exists(dir.filePath("totals.xlsx")));

    // A folder that is not there: the failure is told, never the success text.
    LoginUser = operatorUser;
    // The folder is never created, so writing the workbook has to fail.
    op.files = {dir.filePath("missing/totals.xlsx")};
    op.informed.clear();
    EXPECT_EQ(page->exportCurrent(), StatisticsResult::Failed);
    ASSERT_EQ(op.informed.size(), 1);
    EXPECT_TRUE(op.informed[0].contains(QString::fromUtf8("失败"))) << op.informed[0].toStdString();
    EXPECT_FALSE(op.informed[0].contains(QString::fromUtf8("成功")));

    // The totals page writes the id's text form in its first id column.
    op.files = {dir.filePath("totals")};
    EXPECT_EQ(page->exportCurrent(), StatisticsResult::Done);
    const WorkbookSheet sheet = ReadWorkbookSheet(dir.filePath("totals.xlsx"), 0);
    ASSERT_TRUE(sheet.error.isEmpty()) << sheet.error.toStdString();
    TGridModel &totals = page->model(AnalysisView::Totals);
    ASSERT_EQ(sheet.rows.size(), totals.rowCount() + 1);
    const int id = totals.columnOfField("Uid");
    ASSERT_GE(id, 0);
    // The column is found by its caption, and indexOf takes the first match. The cell is compared
    // with the field UidS, although the grid column itself is bound to Uid.
    EXPECT_EQ(sheet.Cell(1, int(sheet.rows[0].indexOf(totals.column(id).caption))),
              totals.dataSet()->rowAt(0)->at(size_t(totals.dataSet()->fieldIndex("UidS"))).toString());
}

TEST_P(StatisticsPageTest, EveryCaptionIsInBothLanguageFiles)
{
    for (const char *file : {"English.lng", "Chinese.lng"}) {
        const IniFile language(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/") + QString::fromLatin1(file));
        // MissingCaptionKeys always lists the window's own name among those to look up. The page
        // has no caption key of its own, so its name is the single one expected to be missing.
        EXPECT_EQ(MissingCaptionKeys(page.get(), language, "FrmMain"), QStringList{page->objectName()}) << file;
    }
}

STLX_BOTH_KINDS(StatisticsPageTest);

// The slot page after a run on a real X server, kept in tests/artefacts/.
class StatisticsPageScreenshot : public StatisticsPageTest
{
};

TEST_P(StatisticsPageScreenshot, SlotPageAfterARun)
{
    ed.check->click();
    page->pages()->setCurrentIndex(1);
    // The picture is taken only once the window system has really shown the window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    // Makes the first slot the current one, and the events below are handled before the grab, so
    // that the picture shows it.
    page->model(AnalysisView::Slots).setCurrentKey(page->model(AnalysisView::Slots).keyOf(0));
    QCoreApplication::processEvents();
    const QImage picture = page->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(SaveArtefact(picture, "statistics-slotpage"));
    EXPECT_EQ(page->model(AnalysisView::Slots).rowCount(), 9);
}

// A derived suite does not take over the instantiation of its base, and the tests of the base are
// not repeated in it. One database kind is enough for a picture.
INSTANTIATE_TEST_SUITE_P(SQLite, StatisticsPageScreenshot, ::testing::Values(DbKind::SQLite), KindName());

} // namespace
