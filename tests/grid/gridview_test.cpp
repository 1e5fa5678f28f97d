#include "../support/gridtext.h"
#include "../support/test_application.h"
#include "checkingrid.h"
#include "core/language.h"
#include "core/ui/TFrmSelColumns.h"
#include "core/ui/formtranslation.h"
#include "core/ui/gridview.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QDir>
#include <array>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int Rows = CheckinGrid::Rows;

// The rows a grid shows whole or in part.
int VisibleRows(const TGridView &grid)
{
    const int top = grid.rowAt(0);
    const int bottom = grid.rowAt(grid.viewport()->height() - 1);
    return (bottom < 0 ? grid.model()->rowCount() - 1 : bottom) - top + 1;
}

void Show(TGridView &grid, QSize size)
{
    grid.resize(size);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    QCoreApplication::processEvents();
}

// The check-in grid of the records page, on 100,000 check-ins read on demand.
class GridViewQuery : public CheckinGrid
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
        DbTest::SetUpTestSuite();
    }
    void TearDown() override
    {
        m_grid.reset();
        CheckinGrid::TearDown();
    }

    std::unique_ptr<TGridView> m_grid;
};

TEST_P(GridViewQuery, OpeningAndScrollingReadAndFormatOnlyWhatIsShown)
{
    m_grid = std::make_unique<TGridView>();
    m_grid->setGridModel(m_model.get());
    Show(*m_grid, QSize(700, 400));
    const int visible = VisibleRows(*m_grid);
    const int columns = m_model->columnCount();
    ASSERT_GT(visible, 5);
    ASSERT_LT(visible, 40);

    EXPECT_EQ(m_model->rowsRead(), Page);
    EXPECT_EQ(m_model->firstRowFormatted(), 0);
    EXPECT_LT(m_model->lastRowFormatted(), visible);
    EXPECT_LE(m_model->cellsFormatted(), 2 * visible * columns) << "each visible cell formatted once per paint";

    // Each scroll to the bottom reads one more page and formats only the rows then on the screen.
    for (int pages = 2; pages <= 4; ++pages) {
        m_model->resetCounters();
        m_grid->verticalScrollBar()->setValue(m_grid->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        EXPECT_EQ(m_model->rowsRead(), pages * Page);
        EXPECT_EQ(m_model->rowCount(), pages * Page);
        EXPECT_GE(m_model->firstRowFormatted(), (pages - 1) * Page - visible);
        EXPECT_LT(m_model->lastRowFormatted(), (pages - 1) * Page + visible);
        EXPECT_LE(m_model->cellsFormatted(), 2 * visible * columns);
    }

    // Selecting rows in the grid selects their keys; the current row is the query's record.
    m_grid->scrollToTop();
    QCoreApplication::processEvents();
    const auto click = [&](int row, Qt::KeyboardModifiers keys) {
        QTest::mouseClick(m_grid->viewport(), Qt::LeftButton, keys, m_grid->visualRect(m_model->index(row, 1)).center());
    };
    click(10, Qt::NoModifier);
    click(12, Qt::ControlModifier);
    EXPECT_EQ(m_model->selectedKeys(), QVariantList({11, 13}));
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("Logid")).asInteger(), 13);
}

STLX_BOTH_KINDS(GridViewQuery);

// The picture of the check-in grid on 100,000 rows, kept in tests/artefacts/ for a person to look at.
class GridScreenshot : public GridViewQuery
{
};

TEST_P(GridScreenshot, CheckinGrid)
{
    const char *captions[] = {"No.", "考勤号", "考勤时间", "状态", "机器号", "审核"};
    std::vector<TGridColumn> columns;
    for (const char *field : {"Logid", "Userid", "CheckTime", "CheckType", "Sensorid", "Checked"})
        columns.emplace_back(QString(), QString::fromUtf8(captions[columns.size()]), QString::fromLatin1(field));
    columns[2].width = 150;
    columns[3].colour = [](const TGridRow &row) -> std::optional<TColor> {
        return row.value(QStringLiteral("CheckType")).toInt() > 1 ? std::optional<TColor>(clYellow) : std::nullopt;
    };
    m_model->setColumns(std::move(columns));
    m_grid = std::make_unique<TGridView>();
    m_grid->setGridModel(m_model.get());
    Show(*m_grid, QSize(640, 420));
    m_model->selectKeys({3, 4});
    m_model->setCurrentKey(4);
    QCoreApplication::processEvents();

    const QImage picture = m_grid->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(m_model->rowsRead(), Page);
    const QString folder = QStringLiteral(STLX_BINARY_DIR "/tests/artefacts");
    QDir().mkpath(folder);
    const QByteArray suffix = qgetenv("STLX_ARTEFACT_SUFFIX");
    ASSERT_TRUE(picture.save(
        folder
        + QStringLiteral("/grid-%1.png").arg(suffix.isEmpty() ? QApplication::platformName() : QString::fromLatin1(suffix))));
    // The state column's own yellow behind the states above 1 (the 2nd row: state 2).
    const QRect cell = m_grid->visualRect(m_model->index(1, 3)).translated(m_grid->viewport()->pos());
    EXPECT_EQ(picture.pixelColor(cell.right() - 3, cell.center().y()).name(), QColor(Qt::yellow).name());
}

INSTANTIATE_TEST_SUITE_P(SQLite, GridScreenshot, ::testing::Values(DbKind::SQLite), KindName());

// An in-memory table of the statistics tab: rows Lsh 1..rows, every third one "normal" (aqua).
struct MemRecords
{
    explicit MemRecords(int rows)
    {
        table.defineFields(QStringLiteral("Lsh auto; Uid i; Uname w20; Errorshow w20; Checked b"));
        table.open();
        for (int i = 0; i < rows; ++i) {
            table.append();
            table.setValue(1, 100 + i % 50);
            table.setValue(2, QStringLiteral("Employee %1").arg(i % 50));
            table.setValue(3, i % 3 == 0 ? QStringLiteral("normal") : QString());
            table.setValue(4, i % 2 == 0);
            table.post();
        }
        model.setKeyField(QStringLiteral("Lsh"));
        model.addColumn({QStringLiteral("ColLsh"), QStringLiteral("流水号"), QStringLiteral("Lsh")});
        model.addColumn({QStringLiteral("ColUid"), QStringLiteral("考勤号"), QStringLiteral("Uid")});
        model.addColumn({QStringLiteral("ColName"), QStringLiteral("姓名"), QStringLiteral("Uname")});
        model.addColumn({QString(), QStringLiteral("错误描述"), QStringLiteral("Errorshow")}).colour =
            [](const TGridRow &row) -> std::optional<TColor> {
            if (row.text(QStringLiteral("Errorshow")) == QLatin1String("normal"))
                return clAqua;
            return std::nullopt;
        };
        model.addColumn({QString(), QStringLiteral("审核"), QStringLiteral("Checked")});
        model.refresh();
    }
    TMemTable table;
    TGridModel model{&table};
};

TEST(GridView, AnInMemoryTableOfAHundredThousandRowsFormatsOnlyTheVisibleCellsAndPaintsTheirColours)
{
    TestApplication();
    MemRecords records(Rows);
    TGridView grid;
    grid.setGridModel(&records.model);
    Show(grid, QSize(700, 400));
    const int visible = VisibleRows(grid);
    EXPECT_EQ(records.model.rowCount(), Rows);
    EXPECT_LT(records.model.lastRowFormatted(), visible);
    EXPECT_LE(records.model.cellsFormatted(), 2 * visible * records.model.columnCount());

    records.model.resetCounters();
    grid.scrollTo(records.model.index(Rows / 2, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    EXPECT_GE(records.model.firstRowFormatted(), Rows / 2);
    EXPECT_LT(records.model.lastRowFormatted(), Rows / 2 + visible);

    // Row Rows/2 + 1 is the 50,001st: "normal", so aqua behind its text; the next one keeps the grid's white.
    const QImage picture = grid.viewport()->grab().toImage();
    const auto background = [&](int row) {
        const QRect cell = grid.visualRect(records.model.index(row, 3));
        return picture.pixelColor(cell.right() - 3, cell.center().y()).name();
    };
    EXPECT_EQ(background(Rows / 2 + 1), QColor(0, 255, 255).name());
    EXPECT_EQ(background(Rows / 2 + 2), QColor(Qt::white).name());
}

TEST(GridView, CellsArePartedBySilverLines)
{
    TestApplication();
    MemRecords records(10);
    TGridView grid;
    grid.setGridModel(&records.model);
    Show(grid, QSize(500, 300));
    const QImage picture = grid.viewport()->grab().toImage();
    const QColor silver(0xc0, 0xc0, 0xc0);
    // The lines under and to the right of cells of a plain row and of an aqua one.
    for (const int row : {0, 1, 3}) {
        const QRect cell = grid.visualRect(records.model.index(row, 2));
        EXPECT_EQ(picture.pixelColor(cell.center().x(), cell.bottom() + 1).name(), silver.name()) << row;
        EXPECT_EQ(picture.pixelColor(cell.right() + 1, cell.center().y()).name(), silver.name()) << row;
    }
}

// The folder becomes the program's, with an English language file holding the given texts (section,
// key, value); English is chosen.
bool UseEnglishTexts(const QTemporaryDir &dir, std::initializer_list<std::array<const char *, 3>> texts)
{
    SetAppDir(dir.path());
    if (!QDir().mkpath(dir.filePath(QStringLiteral("Languages"))))
        return false;
    IniFile language(dir.filePath(QStringLiteral("Languages/English.lng")));
    for (const auto &[section, key, value] : texts)
        if (!language.writeString(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(value)))
            return false;
    SetCurrentLanguage(QStringLiteral("English"));
    return true;
}

TEST(GridView, TheColumnChooserHeaderMenuTranslationAndLayoutWorkThroughTheModel)
{
    TestApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(UseEnglishTexts(dir, {{"FrmGrid", "ColName.Caption", "Name"}, {"Resource", "SelectColumns", "Columns..."}}));
    IniFile att(dir.filePath(QStringLiteral("Att.ini")));
    ASSERT_TRUE(att.writeString(QStringLiteral("FormSetting"), QStringLiteral("RecordTableView"), QStringLiteral("10111")));

    MemRecords records(20);
    TGridModel &model = records.model;
    model.setLayoutKey(QStringLiteral("RecordTableView"));
    model.loadLayout();
    QWidget form;
    form.setObjectName(QStringLiteral("FrmGrid"));
    auto *grid = new TGridView(&form);
    grid->setGridModel(&model);
    TranslateForm(&form);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "流水号") << "no text in the language file: the caption stays";
    EXPECT_TRUE(grid->isColumnHidden(1));
    form.resize(600, 300);
    grid->resize(600, 300);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    // The header's menu, translated as it opens.
    emit grid->horizontalHeader()->customContextMenuRequested(QPoint(5, 5));
    QCoreApplication::processEvents();
    ASSERT_EQ(grid->headerMenu()->actions().size(), 2);
    EXPECT_EQ(grid->headerMenu()->actions()[0]->text(), "Columns...");
    EXPECT_EQ(grid->headerMenu()->actions()[1]->text(), "显示全部数据列");
    grid->headerMenu()->close();

    // The chooser lists the captions with the visible ones ticked; saving applies and keeps the ticks.
    QStringList listed;
    QTimer::singleShot(0, [&] {
        auto *chooser = qobject_cast<TFrmSelColumns *>(QApplication::activeModalWidget());
        ASSERT_NE(chooser, nullptr);
        for (int i = 0; i < chooser->CB_List->count(); ++i)
            listed << chooser->CB_List->item(i)->text() + (chooser->CB_List->item(i)->checkState() == Qt::Checked ? "+" : "-");
        chooser->CB_List->item(1)->setCheckState(Qt::Checked);
        chooser->CB_List->item(3)->setCheckState(Qt::Unchecked);
        chooser->S_OK->click();
    });
    grid->headerMenu()->actions()[0]->trigger();
    EXPECT_EQ(listed, QStringList({"流水号+", "考勤号-", "Name+", "错误描述+", "审核+"}));
    EXPECT_EQ(model.visibilityText(), "11101");
    EXPECT_FALSE(grid->isColumnHidden(1));
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_EQ(att.readString(QStringLiteral("FormSetting"), QStringLiteral("RecordTableView")), "11101");

    // Showing every column saves nothing; the operator's widths reach the model; a refresh keeps the layout.
    grid->headerMenu()->actions()[1]->trigger();
    EXPECT_EQ(model.visibilityText(), "11111");
    EXPECT_FALSE(grid->isColumnHidden(3));
    EXPECT_EQ(att.readString(QStringLiteral("FormSetting"), QStringLiteral("RecordTableView")), "11101");
    grid->horizontalHeader()->resizeSection(2, 150);
    EXPECT_EQ(model.column(2).width, 150);
    model.setColumnVisible(4, false);
    EXPECT_TRUE(grid->isColumnHidden(4));
    model.refresh();
    EXPECT_TRUE(grid->isColumnHidden(4));
    EXPECT_FALSE(grid->isColumnHidden(2));
    EXPECT_EQ(grid->columnWidth(2), 150);
    EXPECT_EQ(model.visibilityText(), "11110");
}

} // namespace

namespace {

// A translated caption longer than the column's designed width widens the column to it; a short one
// leaves the designed width.
TEST(GridView, AColumnIsNeverNarrowerThanItsCaption)
{
    TestApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(UseEnglishTexts(dir, {{"FrmGrid", "ColName.Caption", "Name of the employee as entered"}}));
    MemRecords records(3);
    QWidget form;
    form.setObjectName(QStringLiteral("FrmGrid"));
    auto *grid = new TGridView(&form);
    grid->setGridModel(&records.model);
    TranslateForm(&form);
    const QHeaderView *header = grid->horizontalHeader();
    const QString caption = records.model.headerData(2, Qt::Horizontal).toString();
    const int needed = header->fontMetrics().horizontalAdvance(caption)
                       + 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    EXPECT_GE(grid->columnWidth(2), needed);
    EXPECT_GT(grid->columnWidth(2), records.model.column(2).width) << "the long caption widened its column";
    EXPECT_EQ(grid->columnWidth(0), records.model.column(0).width) << "a short caption keeps the designed width";
}

} // namespace

namespace {

// Clicking a header orders the rows on its column and a second click turns the order round; the
// other columns keep their widths throughout, and the sorted one has room for its arrow.
TEST(GridView, SortingOnAHeaderLeavesTheOtherColumnsWidths)
{
    TestApplication();
    MemRecords records(5);
    std::vector<TGridColumn> columns = records.model.columns();
    for (TGridColumn &column : columns) {
        column.sortable = true;
        column.width = 10; // each column as wide as its caption
    }
    records.model.setColumns(columns);
    TGridView grid;
    grid.setGridModel(&records.model);
    Show(grid, QSize(700, 300));
    QHeaderView *header = grid.horizontalHeader();
    const auto widths = [&] {
        std::vector<int> all;
        for (int c = 0; c < records.model.columnCount(); ++c)
            all.push_back(grid.columnWidth(c));
        return all;
    };
    const auto click = [&](int column) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
        QCoreApplication::processEvents();
    };
    const std::vector<int> before = widths();
    const int sorted = 2;
    const int arrow = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        click(sorted);
        EXPECT_EQ(records.model.sortColumn(), sorted);
        EXPECT_EQ(records.model.sortOrder(), order);
        const std::vector<int> now = widths();
        for (int c = 0; c < records.model.columnCount(); ++c) {
            if (c != sorted)
                EXPECT_EQ(now[size_t(c)], before[size_t(c)]) << "column " << c << ", order " << order;
        }
        const QString caption = records.model.headerData(sorted, Qt::Horizontal).toString();
        EXPECT_GE(now[size_t(sorted)], header->fontMetrics().horizontalAdvance(caption) + arrow) << order;
    }
}

} // namespace

namespace {

// A column widens to the longest text it shows (a date and time, a verdict, a long name) rather than
// cut it with "…", also for rows that arrive later; a width the operator gives it stays his.
TEST(GridView, AColumnShowsItsLongestTextWholeUnlessTheOperatorSizedIt)
{
    TestApplication();
    MemRecords records(3);
    TGridView grid;
    grid.setGridModel(&records.model);
    Show(grid, QSize(900, 300));
    const int designed = records.model.column(3).width;
    EXPECT_EQ(grid.columnWidth(3), designed) << "short texts keep the designed width";

    const auto verdict = [&](int row, const char *text) {
        records.table.moveTo(row + 1);
        records.table.setValue(3, QString::fromLatin1(text));
        ASSERT_TRUE(records.table.post());
    };
    const auto whole = [&] { return QTest::qWaitFor([&] { return CellsCutShort(grid).isEmpty(); }, 2000); };
    verdict(1, "Clock-in missing before the first slot");
    EXPECT_TRUE(whole()) << CellsCutShort(grid).join(' ').toStdString();
    EXPECT_GT(grid.columnWidth(3), designed);
    EXPECT_EQ(records.model.column(3).width, grid.columnWidth(3)) << "the model keeps the width for its layout";

    records.table.append();
    records.table.setValue(1, 7);
    records.table.setValue(2, QStringLiteral("An employee whose name is very long indeed"));
    ASSERT_TRUE(records.table.post());
    EXPECT_TRUE(whole()) << CellsCutShort(grid).join(' ').toStdString();

    // The operator narrows the column: the text is cut as he chose, also after the rows change and
    // the grid has painted them.
    grid.horizontalHeader()->resizeSection(3, designed);
    verdict(2, "Clock-out missing after the last slot");
    EXPECT_TRUE(QTest::qWaitFor([&] { return CellsCutShort(grid).size() == 2; }, 2000));
    QTest::qWait(100);
    EXPECT_EQ(grid.columnWidth(3), designed);
    EXPECT_EQ(CellsCutShort(grid), QStringList({"1,3", "2,3"}));
}

} // namespace
