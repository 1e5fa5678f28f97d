// The records tab's page and the exchange-file page, driven through their own editors on a database of
// each kind: the query lists into the grid, the export writes the ticked fields, the invalid records are
// deleted, the exchange file is written with the page's gauge and read back by the import.
#include "attendance/records/recorddisplay.h"
#include "attendance/records/recordexchange.h"
#include "attendance/records/recordquery.h"
#include "attendance/records/recordtexts.h"
#include "attendance/ui/recordspage.h"
#include "attendance/ui/recordspages.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/operatorrights.h"
#include "core/progress.h"
#include "core/settings.h"
#include "core/tabids.h"
#include "platform/appdir.h"
#include "core/ui/gridview.h"
#include "core/ui/treehelpers.h"
#include "records_fixture.h"
#include "tests/support/artefacts.h"
#include "tests/support/captionkeys.h"
#include "tests/support/scriptedoperator.h"
#include "tests/support/test_application.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeWidget>

namespace {

class RecordsPageTest : public RecordsDbTest
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
        DbTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        RecordsDbTest::SetUp();
        // Works is the company's node, the other two departments below it.
        Exec("update Dept set SupDeptid = 1 where Deptid in (2,3)");
        AddRecord("10", "2024-03-05 08:00:00", 3, 1, 0, 7);
        AddRecord("5", "2024-03-05 09:00:00", 5, 8);
        AddRecord("9", "2024-03-05 10:30:00", 7, 35);
        AddRecord("99999", "2024-03-05 10:00:00", 3, 128);
        AddRecord("10", "2024-03-05 12:00:00", 9, 128);
        AddRecord("77", "2024-03-05 11:00:00", 3);
        AddRecord("5", "2024-03-09 07:00:00", 3);
        user.DeptS = "0,1,2";
        LoginUser = user;
        context.dm = m_dm.get();
        context.op = &op;
        page = std::make_unique<TRecordsPage>(context);
        page->resize(1280, 640);
        page->show();
        page->pageShown();
        ed = page->editors();
        ed.from->setDate(QDate(2024, 3, 5));
        ed.to->setDate(QDate(2024, 3, 5));
    }
    void TearDown() override
    {
        page.reset();
        LoginUser = {};
        BaseSet = {};
        RecordsDbTest::TearDown();
    }

    // Picks the department node of the name in the picker; the employee list follows.
    void ChooseDepartment(const QString &name)
    {
        for (QTreeWidgetItem *node : TreeNodes(ed.dept))
            if (node->text(0) == name) {
                SetNodeState(node, NodeChecked);
                ed.dept->setCurrentItem(node);
            }
    }
    void TickOnly(std::initializer_list<int> bits)
    {
        auto *model = qobject_cast<QStandardItemModel *>(ed.fields->model());
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->rowCount(), 16);
        for (int bit = 0; bit < 16; ++bit)
            model->item(bit)->setCheckState(Qt::Unchecked);
        for (int bit : bits)
            ed.fields->activated(bit); // choosing an item ticks it
    }
    // The grid's texts of a column, row by row.
    QStringList Column(int column)
    {
        QStringList texts;
        for (int row = 0; row < page->model().rowCount(); ++row)
            texts << page->model().index(row, column).data().toString();
        return texts;
    }
    int Count(const QString &where) { return Scalar("select count(*) from Checkinout where " + where).toInt(); }

    TPageContext context;
    ScriptedOperator op;
    std::unique_ptr<TRecordsPage> page;
    TRecordsEditors ed;
};

TEST_P(RecordsPageTest, TheQueryOfTheEditorsFillsTheGrid)
{
    EXPECT_EQ(ed.recordFlag->count(), 5);
    EXPECT_EQ(ed.recordFlag->itemText(4), RecordResourceText("Attflag9", "Invalid record"));
    EXPECT_EQ(ed.from->date(), QDate(2024, 3, 5));
    EXPECT_FALSE(ed.exportButton->isEnabled());
    EXPECT_FALSE(ed.clearInvalid->isEnabled());

    // Every department of the operator, all kinds: the invalid record of no employee comes too, the
    // employee of the department outside his list does not; ordered by the id as a number.
    ed.search->click();
    EXPECT_EQ(Column(ColUserid), QStringList({"5", "9", "10", "10", "99999"}));
    EXPECT_EQ(Column(ColCheckTime).first(), "2024-03-05 09:00:00");
    EXPECT_EQ(Column(ColVerifyMode).at(1), RecordResourceText("AttFlag2", "指纹2")); // 35: finger 2
    EXPECT_EQ(Column(ColVerifyMode).at(2), RecordResourceText("AttFlag1", "指纹1"));
    EXPECT_TRUE(ed.exportButton->isEnabled());
    EXPECT_FALSE(ed.clearInvalid->isEnabled());

    // A department fills the employee list; an employee of it, records of terminals for both uses.
    ChooseDepartment("Office");
    ASSERT_EQ(ed.user->count(), 2);
    EXPECT_EQ(ed.user->itemText(1), EmployeeItemText("9", QString::fromUtf8("张三")));
    ed.user->setCurrentIndex(1);
    ed.recordFlag->setCurrentIndex(static_cast<int>(RecordKind::AttendanceAndDoor));
    ed.search->click();
    EXPECT_EQ(Column(ColUserid), QStringList({"9"}));
    EXPECT_EQ(Column(ColSensorid), QStringList({"7"}));

    // Terminal numbers: typed keys other than digits are dropped; a pasted list is taken as it stands.
    // The department with every kind brings the invalid records too.
    ed.user->setCurrentIndex(0);
    ed.recordFlag->setCurrentIndex(0);
    ed.deviceNumbers->setFocus();
    QTest::keyClicks(ed.deviceNumbers, "3a;");
    EXPECT_EQ(ed.deviceNumbers->text(), "3");
    ed.deviceNumbers->setText("3,9");
    ed.search->click();
    EXPECT_EQ(Column(ColUserid), QStringList({"10", "99999"}));
    EXPECT_EQ(Column(ColSensorid), QStringList({"9", "3"}));
    ed.deviceNumbers->setText("3,x");
    ed.search->click();
    EXPECT_EQ(page->model().rowCount(), 0);
    EXPECT_FALSE(ed.exportButton->isEnabled());
    EXPECT_FALSE(op.informed.isEmpty());

    // Fahrenheit mode and the temperature column.
    BaseSet.IsTemperature = true;
    BaseSet.IsFahrenheit = true;
    page->pageShown();
    ed.deviceNumbers->clear();
    ed.search->click();
    EXPECT_FALSE(page->grid()->isColumnHidden(ColTemperature));
    EXPECT_TRUE(page->grid()->isColumnHidden(ColMask));
    EXPECT_EQ(Column(ColTemperature).first(), "97.7");
}

TEST_P(RecordsPageTest, TheStatusLineSaysWhyRecordsOfNewEmployeesAreNotListed)
{
    ed.search->click();
    EXPECT_FALSE(page->status()->isVisibleTo(page.get()));
    AddRecord("300", "2024-03-05 08:00:00", 3);
    ed.search->click();
    EXPECT_TRUE(page->status()->isVisibleTo(page.get()));
    EXPECT_EQ(page->status()->text(), page->tab().UnenteredEmployeesHint());
    EXPECT_TRUE(page->status()->text().contains("300"));
    EXPECT_FALSE(Column(ColUserid).contains("300"));
    // Once the employee is entered, his records are listed and the line goes.
    Exec("insert into Userinfo(Userid,Name,Deptid) values('300','New',1)");
    ed.search->click();
    EXPECT_TRUE(Column(ColUserid).contains("300"));
    EXPECT_FALSE(page->status()->isVisibleTo(page.get()));
}

// A click on a column's header orders the listed rows on its field, by the field's own type (the
// attendance number is text, the terminal a number, the time a time); a second click turns the order
// round; the verification mode, drawn rather than stored, does not sort. The selected record stays selected.
TEST_P(RecordsPageTest, AHeaderClickSortsOnAnyColumnButTheVerificationMode)
{
    ed.search->click();
    ASSERT_EQ(Column(ColUserid), QStringList({"5", "9", "10", "10", "99999"}));
    page->grid()->selectRow(1); // 9
    const QVariant selected = page->model().selectedKeys().value(0);
    ASSERT_TRUE(selected.isValid());
    QHeaderView *header = page->grid()->horizontalHeader();
    const auto clickHeader = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    };
    struct Case
    {
        int column;
        QStringList userIds;
    } cases[] = {
        {ColSensorid, {"10", "99999", "5", "9", "10"}},
        {ColSensorid, {"10", "9", "5", "10", "99999"}}, // turned round: the two records of terminal 3 keep their order
        {ColUserid, {"10", "10", "5", "9", "99999"}},
        {ColCheckTime, {"10", "5", "99999", "9", "10"}},
        {ColCheckTime, {"10", "9", "99999", "5", "10"}},
        {ColVerifyMode, {"10", "9", "99999", "5", "10"}},
    };
    for (const Case &c : cases) {
        clickHeader(c.column);
        EXPECT_EQ(Column(ColUserid), c.userIds) << c.column;
        EXPECT_EQ(page->model().selectedKeys(), QVariantList({selected})) << c.column;
        EXPECT_EQ(page->model().index(page->model().rowOfKey(selected), ColUserid).data().toString(), "9") << c.column;
    }
    EXPECT_EQ(header->sortIndicatorSection(), int(ColCheckTime));
    // A new query keeps the order the operator chose.
    ed.search->click();
    EXPECT_EQ(Column(ColUserid), QStringList({"10", "9", "99999", "5", "10"}));
}

TEST_P(RecordsPageTest, InvalidRecordsOfTheListedPeriodAreDeleted)
{
    ed.recordFlag->setCurrentIndex(static_cast<int>(RecordKind::Invalid));
    ed.search->click();
    EXPECT_EQ(Column(ColUserid), QStringList({"10", "99999"}));
    EXPECT_TRUE(ed.clearInvalid->isEnabled());
    // Another period disables the deletion until it is listed.
    ed.from->setDate(QDate(2024, 3, 4));
    EXPECT_FALSE(ed.clearInvalid->isEnabled());
    ed.search->click();
    ASSERT_TRUE(ed.clearInvalid->isEnabled());
    // Cancelled: nothing deleted.
    op.answers.push_back(SureAnswer{false, false, false});
    page->clearInvalid();
    EXPECT_EQ(Count("AttFlag = 128"), 2);
    ed.clearInvalid->click();
    EXPECT_EQ(Count("AttFlag = 128"), 0);
    EXPECT_EQ(Count("1 = 1"), 5);
    EXPECT_EQ(page->model().rowCount(), 0);
    EXPECT_FALSE(ed.clearInvalid->isEnabled());
}

TEST_P(RecordsPageTest, ExportWritesTheTickedFieldsAndKeepsTheOptions)
{
    ChooseDepartment("Office");
    ed.user->setCurrentIndex(1); // 9
    ed.search->click();
    ASSERT_EQ(page->model().rowCount(), 1);

    // No field ticked: told, nothing written.
    TickOnly({});
    const QString path = m_dir.path() + "/records.txt";
    op.files.push_back(path);
    ed.exportButton->click();
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|" + RecordMessageText("Msg82", "请选择导出的字段！"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(op.files.size(), 1u);

    // User id padded to 6, the time in its own pattern, the work code; three blanks between.
    TickOnly({0, 3, 10});
    ed.format->setCurrentIndex(0);
    ed.dateTimeFormat->setCurrentText("yyyy/mm/dd hh:mm");
    ed.separator->setCurrentIndex(ed.separator->findText("Space"));
    ed.separatorLength->setText("3");
    ed.userIdLength->setText("6");
    ed.exportButton->click();
    EXPECT_EQ(ReadBytes(path), QByteArray("000009   2024/03/05 10:30   0\r\n"));
    EXPECT_EQ(op.finished.last(), FormatText(RecordResourceText("OutFile", "记录已成功导出到“ %s ”"), {path}));
    // One title line and one result line in the progress window's log.
    EXPECT_EQ(op.linesEndingWith(RecordResourceText("ExportRecord", "导出考勤记录") + "..."), 1);
    EXPECT_EQ(op.linesEndingWith(op.finished.last()), 1);
    const IniFile ini = AttIni();
    EXPECT_EQ(ini.readString("ExportSetting", "FieldsValue", ""), "1033");
    EXPECT_EQ(ini.readString("ExportSetting", "FormatDateTime", ""), "yyyy/mm/dd hh:mm");
    EXPECT_EQ(ini.readString("ExportSetting", "LengthUid", ""), "6");

    // A new page reads the options back into its editors.
    page = std::make_unique<TRecordsPage>(context);
    page->show();
    page->pageShown();
    const TRecordsEditors &again = page->editors();
    EXPECT_EQ(again.dateTimeFormat->currentText(), "yyyy/mm/dd hh:mm");
    EXPECT_EQ(again.separator->currentText(), "Space");
    EXPECT_EQ(again.userIdLength->text(), "6");
    EXPECT_EQ(again.fields->lineEdit()->text(),
              RecordExportHeaders().at(0) + "," + RecordExportHeaders().at(3) + "," + RecordExportHeaders().at(10));
}

// Text and CSV exports are written in the system's ANSI code page, whatever code page the language file
// names: under a Western language (1252) the Chinese name reads back whole, by iconv from GBK.
TEST_P(RecordsPageTest, TextAndCsvExportsKeepChineseUnderAWesternLanguage)
{
    const auto restore = qScopeGuard([language = FontSet] { FontSet = language; });
    FontSet.CodePage = 1252;
    ChooseDepartment("Office");
    ed.user->setCurrentIndex(1); // 9
    ed.search->click();
    ASSERT_EQ(page->model().rowCount(), 1);
    TickOnly({0, 2});
    struct Case
    {
        int format;
        const char *file;
        QString expected;
    } cases[] = {
        {0, "records.txt", QString::fromUtf8("9 张三\r\n")},
        {1, "records.csv", RecordExportHeaders().at(0) + "," + RecordExportHeaders().at(2) + QString::fromUtf8("\r\n9,张三\r\n")},
    };
    ed.separator->setCurrentIndex(ed.separator->findText("Space"));
    ed.separatorLength->setText("1");
    for (const Case &c : cases) {
        const QString path = m_dir.path() + "/" + c.file;
        op.files.push_back(path);
        ed.format->setCurrentIndex(c.format);
        ed.exportButton->click();
        QProcess iconv;
        iconv.start("iconv", {"-f", "CP936", "-t", "UTF-8", path});
        ASSERT_TRUE(iconv.waitForFinished(10000)) << "iconv";
        EXPECT_EQ(iconv.exitCode(), 0) << iconv.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()), c.expected) << c.file;
    }
}

TEST_P(RecordsPageTest, ExchangeFileAndImportThroughTheDataPage)
{
    TPageRegistry registry;
    RegisterRecordsPages(registry);
    ASSERT_EQ(registry.pagesOfTab(Tab::Data).size(), 1);
    ASSERT_EQ(registry.pagesOfTab(Tab::Records).size(), 1);
    std::unique_ptr<TTabPage> made(registry.pagesOfTab(Tab::Data).first().create(context));
    auto *data = dynamic_cast<TRecordExchangePage *>(made.get());
    ASSERT_NE(data, nullptr);
    data->show();

    // The records never exported: the seven of the fixture, written and then marked.
    EXPECT_TRUE(data->notExported->isChecked());
    const QString path = m_dir.path() + "/exchange.txt";
    op.files.push_back(path);
    data->exportButton->click();
    EXPECT_EQ(data->gauge->value(), 7);
    EXPECT_EQ(data->written->text(), "7/7");
    EXPECT_EQ(Count("Exported = 1"), 7);
    EXPECT_TRUE(ReadBytes(path).startsWith("10\t2024-03-05 08:00:00\t3\t0\t7\t1\r\n"));

    // Choosing a date takes the records after it; none are left after the 9th.
    data->date->setDate(QDate(2024, 3, 9));
    EXPECT_TRUE(data->afterDate->isChecked());
    op.files.push_back(m_dir.path() + "/after.txt");
    data->exportButton->click();
    EXPECT_EQ(ReadBytes(m_dir.path() + "/after.txt"), QByteArray("5\t2024-03-09 07:00:00\t3\t0\t0\t1\r\n"));

    // The import of the data tab brings the deleted records back, once.
    Exec("delete from Checkinout where Userid = '10'");
    const auto handlers = data->ribbonHandlers();
    ASSERT_TRUE(handlers.contains("S_ImportRecord"));
    op.files.push_back(path);
    handlers.value("S_ImportRecord")();
    EXPECT_EQ(Count("Userid = '10'"), 2);
    EXPECT_EQ(Count("1 = 1"), 7);
    ASSERT_FALSE(op.finished.isEmpty());
    EXPECT_TRUE(op.finished.last().endsWith(QString::fromUtf8("导入成功：2"))) << op.finished.last().toStdString();
}

// The export-field and time-format boxes show their text from its start and have room for it, in each
// language, on a page as wide as the smallest screen; their bar still fits the page.
TEST_P(RecordsPageTest, ExportBoxesShowTheirTextFromItsStart)
{
    ASSERT_TRUE(QDir().mkpath(AppDir() + "Languages"));
    for (const char *language : {"English", "Chinese"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/%1.lng").arg(language),
                                AppDir() + QStringLiteral("Languages/%1.lng").arg(language)));
    const auto guard = qScopeGuard([] { SetCurrentLanguage({}); });
    for (const char *language : {"English", "Chinese"}) {
        SetCurrentLanguage(QString::fromLatin1(language));
        page.reset();
        page = std::make_unique<TRecordsPage>(context);
        page->resize(1366, 640);
        page->show();
        page->pageShown();
        ed = page->editors();
        const auto shownFromStart = [&](const char *step) {
            QCoreApplication::processEvents();
            for (QComboBox *box : {ed.fields, ed.dateTimeFormat}) {
                QLineEdit *line = box->lineEdit();
                ASSERT_NE(line, nullptr);
                const QString where = QStringLiteral("%1, %2, %3: \"%4\"").arg(language, step, box->objectName(), line->text());
                EXPECT_FALSE(line->text().isEmpty()) << where.toStdString();
                EXPECT_EQ(line->cursorPosition(), 0) << where.toStdString();
                EXPECT_GE(line->width() - 4, line->fontMetrics().horizontalAdvance(line->text())) << where.toStdString();
            }
            const auto *bar = page->findChild<QWidget *>(QStringLiteral("RecordsEditorBar"));
            ASSERT_NE(bar, nullptr);
            EXPECT_LE(bar->minimumSizeHint().width(), page->width()) << language << ", " << step;
        };
        shownFromStart("shown");
        ed.fields->activated(3); // one more field ticked
        ed.dateTimeFormat->setCurrentIndex(2);
        ed.dateTimeFormat->activated(2);
        shownFromStart("chosen");
    }
}

TEST_P(RecordsPageTest, EveryCaptionHasItsKeyInBothLanguages)
{
    TPageRegistry registry;
    RegisterRecordsPages(registry);
    const QString languages = QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/");
    for (const char *file : {"English.lng", "Chinese.lng"}) {
        const IniFile language(languages + QString::fromLatin1(file));
        QStringList missing;
        for (const TTabPageEntry &entry : registry.entries()) {
            std::unique_ptr<TTabPage> made(entry.create(context));
            EXPECT_EQ(made->objectName(), entry.objectName);
            made->pageShown(); // the records page builds its editor bar
            missing << MissingCaptionKeys(made.get(), language, QStringLiteral("FrmMain"));
        }
        missing.removeDuplicates();
        EXPECT_TRUE(missing.isEmpty()) << file << " lacks: " << missing.join(' ').toStdString();
    }
}

STLX_BOTH_KINDS(RecordsPageTest);

// The records page on a real X server, kept in tests/artefacts/.
class RecordsPageScreenshot : public RecordsPageTest
{
};

TEST_P(RecordsPageScreenshot, ListedRecords)
{
    BaseSet.IsTemperature = true;
    BaseSet.IsMask = true;
    page->pageShown();
    ed.to->setDate(QDate(2024, 3, 9));
    ed.search->click();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    page->model().setCurrentKey(page->model().keyOf(1));
    QCoreApplication::processEvents();
    const QImage picture = page->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(SaveArtefact(picture, "recordspage"));
    EXPECT_EQ(page->model().rowCount(), 6);
}

INSTANTIATE_TEST_SUITE_P(SQLite, RecordsPageScreenshot, ::testing::Values(DbKind::SQLite), KindName());

} // namespace
