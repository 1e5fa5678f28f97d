#include "checkingrid.h"
#include "tests/support/core_application.h"

namespace {

class GridQuery : public CheckinGrid
{
};

TEST_P(GridQuery, OpeningReadsOnePageAndEachFetchOneMore)
{
    EXPECT_EQ(m_model->rowsRead(), Page);
    EXPECT_EQ(m_model->rowCount(), Page);
    EXPECT_EQ(m_model->cellsFormatted(), 0);
    EXPECT_TRUE(m_model->canFetchMore({}));
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(Cell(0, 2), "2024-01-01 00:01:00");
    EXPECT_TRUE(ReaderHoldsSnapshot());

    // Statements on the module's own connection meanwhile do not cut the result short.
    Exec(QStringLiteral("update Checkinout set Checked=0 where Logid=1"));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from Checkinout")).toInt(), Rows);

    m_model->fetchMore({});
    EXPECT_EQ(m_model->rowsRead(), 2 * Page);
    ASSERT_EQ(m_model->rowCount(), 2 * Page);
    EXPECT_EQ(Cell(2 * Page - 1, 0), QString::number(2 * Page));
    EXPECT_EQ(Cell(2 * Page - 1, 1), QString::number(2 * Page % 1000));

    while (m_model->canFetchMore({}))
        m_model->fetchMore({});
    EXPECT_EQ(m_model->rowCount(), Rows);
    EXPECT_EQ(m_model->rowsRead(), Rows);
    EXPECT_EQ(Cell(Rows - 1, 0), QString::number(Rows));
    EXPECT_FALSE(ReaderHoldsSnapshot()) << "a result read to its end lets go of its snapshot";

    // Opening again reads one page again, on the same reader; closing lets go; a whole open reads every row.
    ASSERT_TRUE(m_query.refresh());
    m_model->refresh();
    EXPECT_EQ(m_model->rowsRead(), Page);
    EXPECT_EQ(m_model->rowCount(), Page);
    EXPECT_TRUE(ReaderHoldsSnapshot());
    EXPECT_EQ(ReaderConnections().size(), 1);
    m_query.close();
    EXPECT_FALSE(ReaderHoldsSnapshot());
    ASSERT_TRUE(m_query.open());
    m_model->refresh();
    EXPECT_EQ(m_model->rowsRead(), Rows);
    EXPECT_FALSE(m_model->canFetchMore({}));
}

TEST_P(GridQuery, ParametersAreBoundWhileTheResultIsReadOnDemand)
{
    m_query.setSql(QStringLiteral("select Logid, Userid, CheckTime from Checkinout"
                                  " where CheckTime >= :From and Userid <> :Skip and Sensorid > :Terminal order by Logid"));
    m_query.setParam(QStringLiteral("From"), QDateTime(QDate(2024, 1, 1), QTime(1, 0)));
    m_query.setParam(QStringLiteral("Skip"), QStringLiteral("61"));
    m_query.setParam(QStringLiteral("Terminal"), 1);
    ASSERT_TRUE(m_query.openOnDemand(Page)) << m_query.lastError().toStdString();
    m_model->refresh();
    // From 01:00 (row 60), without employee 61, on terminals 2 to 4 (rows not divisible by 4).
    EXPECT_EQ(m_model->rowsRead(), Page);
    EXPECT_EQ(Cell(0, 0), "62");
    EXPECT_EQ(Cell(1, 0), "63");
    EXPECT_EQ(Cell(2, 0), "65");
    m_model->fetchMore({});
    EXPECT_EQ(m_model->rowsRead(), 2 * Page);

    m_query.setSql(QStringLiteral("select Logid from Checkinout where Userid = :Missing"));
    m_query.setParam(QStringLiteral("Missing"), QStringLiteral("x' or '1'='1"));
    ASSERT_TRUE(m_query.openOnDemand(Page)) << m_query.lastError().toStdString();
    EXPECT_EQ(m_query.recordCount(), 0);
    EXPECT_FALSE(m_query.canFetchMore());

    m_query.setSql(QStringLiteral("select Logid from NoSuchTable"));
    EXPECT_FALSE(m_query.openOnDemand(Page));
    EXPECT_FALSE(m_query.lastError().isEmpty());
}

TEST_P(GridQuery, AReaderCutOffMeanwhileIsReplacedAtTheNextOpen)
{
    // PostgreSQL: the server ends the reader's session; SQLite: its connection closes behind the query's back.
    const auto cutOff = [&] {
        if (kind() == DbKind::PostgreSQL) {
            EXPECT_EQ(Scalar(QStringLiteral("select count(pg_terminate_backend(pid)) from pg_stat_activity"
                                            " where datname = current_database() and pid <> pg_backend_pid()"))
                          .toInt(),
                      1);
            return;
        }
        for (const QString &name : ReaderConnections())
            QSqlDatabase::database(name, false).close();
    };
    // In the middle of a result: reading stops there.
    cutOff();
    m_model->fetchMore({});
    EXPECT_FALSE(m_model->canFetchMore({}));
    EXPECT_EQ(m_model->rowCount(), Page);
    ASSERT_TRUE(m_query.openOnDemand(Page)) << m_query.lastError().toStdString();
    m_model->refresh();
    EXPECT_EQ(m_model->rowsRead(), Page);

    // Between two results, unnoticed until the next open uses the reader.
    m_query.close();
    cutOff();
    ASSERT_TRUE(m_query.openOnDemand(Page)) << m_query.lastError().toStdString();
    m_model->refresh();
    EXPECT_EQ(Cell(0, 0), "1");
    EXPECT_EQ(ReaderConnections().size(), 1);
    m_model->fetchMore({});
    EXPECT_EQ(m_model->rowCount(), 2 * Page);

    // The module's connection opened anew (on a database file since replaced, say): the reader follows it.
    const QStringList before = ReaderConnections();
    DM->closeConnection();
    ASSERT_TRUE(DM->openConnection(connectionString()));
    ASSERT_TRUE(m_query.openOnDemand(Page)) << m_query.lastError().toStdString();
    EXPECT_EQ(ReaderConnections().size(), 1);
    EXPECT_NE(ReaderConnections(), before);
}

TEST_P(GridQuery, AFilterReadsOnUntilARowShows)
{
    // Employee "999" first checks in with the 999th row, in the fourth page.
    m_model->setFilter([](const DataRow &row) { return row[1].toString() == QLatin1String("999"); });
    EXPECT_EQ(m_model->rowCount(), 0);
    m_model->fetchMore({});
    EXPECT_EQ(m_model->rowsRead(), 4 * Page);
    ASSERT_EQ(m_model->rowCount(), 1);
    EXPECT_EQ(Cell(0, 0), "999");
    m_model->fetchMore({});
    ASSERT_EQ(m_model->rowCount(), 2);
    EXPECT_EQ(Cell(1, 0), "1999");
}

TEST_P(GridQuery, AnOrderCoversEveryRowAndKeepsTheSelection)
{
    m_model->selectKeys({5, 300});
    m_model->setCurrentKey(5);
    EXPECT_EQ(m_model->selectedKeys(), QVariantList({5})) << "row 300 is not read yet";

    m_model->setOrder(QStringLiteral("Userid;CheckTime"));
    EXPECT_EQ(m_model->rowsRead(), Rows);
    ASSERT_EQ(m_model->rowCount(), Rows);
    // Text order of the employee numbers: "0", "1", "10", ...; employee "0" checks in with every thousandth row.
    EXPECT_EQ(Cell(0, 0), "1000");
    EXPECT_EQ(Cell(100, 0), "1");
    EXPECT_EQ(Cell(100, 1), "1");
    EXPECT_EQ(m_model->selectedKeys(), QVariantList({5}));
    EXPECT_EQ(m_model->currentKey().toInt(), 5);
    EXPECT_EQ(m_query.fieldByName(QStringLiteral("Logid")).asInteger(), 5) << "the current row is the dataset's record";
}

STLX_BOTH_KINDS(GridQuery);

// ---- an in-memory table ----

struct MemGrid
{
    MemGrid()
    {
        table.defineFields(QStringLiteral("Lsh auto; Uid i; Uname w20; Errorshow w20; Checked b; Checktime d"));
        table.open();
        const char *names[] = {"Wang", "Li", "Zhang", "Zhao", "Chen"};
        const char *errors[] = {"normal", "", "repeated", "normal", "manual"};
        for (int i = 0; i < 5; ++i) {
            table.append();
            table.setValue(QStringLiteral("Uid"), 100 + i);
            table.setValue(QStringLiteral("Uname"), QString::fromLatin1(names[i]));
            table.setValue(QStringLiteral("Errorshow"), QString::fromLatin1(errors[i]));
            table.setValue(QStringLiteral("Checked"), i % 2 == 1);
            table.setValue(QStringLiteral("Checktime"), QStringLiteral("2024-03-0%1 08:30:00").arg(i + 1));
            table.post();
        }
        model.setKeyField(QStringLiteral("Lsh"));
        model.addColumn({QStringLiteral("ColLsh"), QStringLiteral("流水号"), QStringLiteral("Lsh")});
        TGridColumn &name = model.addColumn({QStringLiteral("ColName"), QStringLiteral("姓名"), QStringLiteral("Uname")});
        name.text = [](const TGridRow &row) {
            return row.text(QStringLiteral("Uname")) + " #" + row.text(QStringLiteral("Uid"));
        };
        TGridColumn &error = model.addColumn({QString(), QStringLiteral("错误描述"), QStringLiteral("Errorshow")});
        error.colour = [](const TGridRow &row) -> std::optional<TColor> {
            const QString text = row.text(QStringLiteral("Errorshow"));
            if (text == QLatin1String("normal"))
                return clAqua;
            if (text == QLatin1String("repeated"))
                return clRed;
            return std::nullopt;
        };
        model.addColumn({QString(), QStringLiteral("审核"), QStringLiteral("Checked")});
        model.addColumn({QString(), QStringLiteral("考勤时间"), QStringLiteral("Checktime")});
        model.refresh();
    }
    QVariant Data(int row, int column, int role = Qt::DisplayRole) const { return model.data(model.index(row, column), role); }

    TMemTable table;
    TGridModel model{&table};
};

TEST(GridModel, CellsShowTheirTextColourAndTick)
{
    MemGrid grid;
    ASSERT_EQ(grid.model.rowCount(), 5);
    ASSERT_EQ(grid.model.columnCount(), 5);
    EXPECT_EQ(grid.model.headerData(1, Qt::Horizontal).toString(), "姓名");
    struct Case
    {
        int row, column, role;
        QVariant expected;
    };
    const Case cases[] = {
        {0, 0, Qt::DisplayRole, "1"},
        {2, 1, Qt::DisplayRole, "Zhang #102"},
        {0, 2, TGridModel::ColourRole, clAqua},
        {2, 2, TGridModel::ColourRole, clRed},
        {1, 2, TGridModel::ColourRole, QVariant()}, // no colour of its own
        {4, 2, TGridModel::ColourRole, QVariant()},
        {1, 3, Qt::CheckStateRole, Qt::Checked},
        {0, 3, Qt::CheckStateRole, Qt::Unchecked},
        {0, 3, Qt::DisplayRole, QVariant()}, // a tick, no text
        {1, 0, Qt::CheckStateRole, QVariant()},
        {3, 4, Qt::DisplayRole, "2024-03-04 08:30:00"},
        {3, 0, TGridModel::KeyRole, 4},
    };
    for (const Case &c : cases) {
        const QVariant have = grid.Data(c.row, c.column, c.role);
        EXPECT_EQ(have.isValid(), c.expected.isValid()) << c.row << "," << c.column << " role " << c.role;
        if (c.expected.isValid()) {
            EXPECT_EQ(have.toString(), c.expected.toString()) << c.row << "," << c.column << " role " << c.role;
        }
    }
    EXPECT_EQ(grid.model.cellsFormatted(), 4);
    EXPECT_EQ(grid.model.firstRowFormatted(), 0);
    EXPECT_EQ(grid.model.lastRowFormatted(), 3);
    EXPECT_FALSE(grid.model.flags(grid.model.index(0, 0)) & Qt::ItemIsEditable);
}

TEST(GridModel, SelectionAndCurrentRowFollowTheirKeysThroughOrderFilterAndChanges)
{
    MemGrid grid;
    grid.model.selectKeys({2, 4});
    EXPECT_TRUE(grid.model.setCurrentKey(4));
    EXPECT_EQ(grid.table.fieldByName(QStringLiteral("Uname")).asString(), "Zhao");
    EXPECT_EQ(grid.model.headerData(3, Qt::Vertical).toString(), QStringLiteral("\u25B6")) << "the row indicator";
    EXPECT_TRUE(grid.model.headerData(2, Qt::Vertical).toString().isEmpty());

    // By name: Chen(5) Li(2) Wang(1) Zhang(3) Zhao(4).
    grid.model.setOrder(QStringLiteral("Uname"));
    EXPECT_EQ(grid.Data(0, 0).toString(), "5");
    EXPECT_EQ(grid.model.selectedKeys(), QVariantList({2, 4}));
    EXPECT_EQ(grid.model.selectedCount(), 2);
    EXPECT_EQ(grid.model.currentKey().toInt(), 4);
    EXPECT_EQ(grid.model.rowOfKey(4), 4);
    EXPECT_EQ(grid.table.recNo(), 5);

    grid.model.setFilter([](const DataRow &row) { return row[1].toInt() != 101; }); // hides Li (2)
    EXPECT_EQ(grid.model.rowCount(), 4);
    EXPECT_EQ(grid.model.selectedKeys(), QVariantList({4}));
    EXPECT_EQ(grid.model.rowOfKey(2), -1);

    grid.model.setFilter(nullptr);
    ASSERT_TRUE(grid.table.locate(QStringLiteral("Lsh"), {4}));
    ASSERT_TRUE(grid.table.deleteRecord());
    grid.model.refresh();
    EXPECT_EQ(grid.model.rowCount(), 4);
    EXPECT_TRUE(grid.model.selectedKeys().isEmpty());
    EXPECT_FALSE(grid.model.currentKey().isValid());
}

// A grid follows every change of its table, whoever makes it: at the next turn of the event loop it
// shows the table's rows in the table's order, and the selected rows that are left stay selected.
TEST(GridModel, FollowsEveryChangeOfItsTable)
{
    EnsureCoreApplication();
    MemGrid grid;
    grid.model.selectKeys({3});
    TMemTable &t = grid.table;
    const auto add = [&t](int uid, const char *name) {
        t.append();
        t.setValue(QStringLiteral("Uid"), uid);
        t.setValue(QStringLiteral("Uname"), QString::fromLatin1(name));
        t.post();
    };
    struct Case
    {
        const char *change;
        std::function<void()> make;
    } cases[] = {
        {"filter", [&] { t.setFilter(QStringLiteral("Uid>=102")); }},
        {"row added inside the filter", [&] { add(105, "Sun"); }},
        {"row added outside it", [&] { add(99, "Qian"); }},
        {"filter off", [&] { t.clearFilter(); }},
        {"order", [&] { t.setIndexFieldNames(QStringLiteral("Uname")); }},
        {"row edited to another place",
         [&] {
             t.locate(QStringLiteral("Lsh"), {1});
             t.setValue(QStringLiteral("Uname"), QStringLiteral("Bai"));
             t.post();
         }},
        {"row deleted",
         [&] {
             t.locate(QStringLiteral("Lsh"), {3});
             t.deleteRecord();
         }},
        {"two changes at once",
         [&] {
             t.setIndexFieldNames(QString());
             t.setFilter(QStringLiteral("Uid<104"));
         }},
        {"emptied", [&] { t.emptyTable(); }},
        {"closed", [&] { t.close(); }},
        {"opened with rows",
         [&] {
             t.open();
             add(7, "Zhou");
         }},
    };
    for (const Case &c : cases) {
        c.make();
        QCoreApplication::processEvents();
        QStringList shown, rows;
        for (int r = 0; r < grid.model.rowCount(); ++r)
            shown << grid.Data(r, 0).toString();
        for (t.first(); !t.eof(); t.next())
            rows << t.fieldByName(QStringLiteral("Lsh")).asString();
        EXPECT_EQ(shown, rows) << c.change;
        EXPECT_EQ(grid.model.selectedKeys().contains(3), rows.contains(QStringLiteral("3"))) << c.change;
    }
}

// Following its table never moves the table's cursor: a loop over the rows that lets the event loop
// run after each one (as the exports do) visits every row once while the grid keeps its current row.
TEST(GridModel, FollowingItsTableLeavesTheTablesCursorAlone)
{
    EnsureCoreApplication();
    MemGrid grid;
    ASSERT_TRUE(grid.model.setCurrentKey(1));
    QStringList visited;
    for (grid.table.first(); !grid.table.eof() && visited.size() < 10; grid.table.next()) {
        visited << grid.table.fieldByName(QStringLiteral("Lsh")).asString();
        grid.table.edit();
        grid.table.setValue(QStringLiteral("Checked"), true);
        grid.table.post();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(visited, QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(grid.model.currentKey().toInt(), 1);
    EXPECT_EQ(grid.Data(4, 3, Qt::CheckStateRole).toInt(), Qt::Checked);
}

// A grid orders its rows on a sortable column by the type of the column's field (numbers as numbers,
// texts as texts, times as times), either way round, equal values in the table's order; a column that
// may not sort leaves the order; the table keeps its own order; selection and current row keep their keys.
TEST(GridModel, SortsOnAColumnByTheTypeOfItsField)
{
    EnsureCoreApplication();
    MemGrid grid;
    grid.model.addColumn({QString(), QStringLiteral("考勤号"), QStringLiteral("Uid")});
    for (int c : {0, 1, 3, 4, 5})
        grid.model.setColumns([&] {
            std::vector<TGridColumn> columns = grid.model.columns();
            columns[size_t(c)].sortable = true;
            return columns;
        }());
    ASSERT_TRUE(grid.table.locate(QStringLiteral("Lsh"), {5}));
    grid.table.setValue(QStringLiteral("Uid"), 99); // Chen: first as a number, last as a text
    grid.table.post();
    QCoreApplication::processEvents();
    grid.model.selectKeys({2});
    ASSERT_TRUE(grid.model.setCurrentKey(2));
    struct Case
    {
        int column;
        Qt::SortOrder order;
        QStringList lsh;
    } cases[] = {
        {5, Qt::AscendingOrder, {"5", "1", "2", "3", "4"}}, // Uid 99, 100 ... 103
        {1, Qt::AscendingOrder, {"5", "2", "1", "3", "4"}}, // Chen Li Wang Zhang Zhao
        {1, Qt::DescendingOrder, {"4", "3", "1", "2", "5"}},
        {2, Qt::AscendingOrder, {"4", "3", "1", "2", "5"}},  // not sortable: as it was
        {3, Qt::AscendingOrder, {"1", "3", "5", "2", "4"}},  // unticked ones first, each in the table's order
        {3, Qt::DescendingOrder, {"2", "4", "1", "3", "5"}}, // ticked first, still in the table's order
        {4, Qt::DescendingOrder, {"5", "4", "3", "2", "1"}},
    };
    for (const Case &c : cases) {
        grid.model.sort(c.column, c.order);
        QStringList shown;
        for (int r = 0; r < grid.model.rowCount(); ++r)
            shown << grid.Data(r, 0).toString();
        EXPECT_EQ(shown, c.lsh) << c.column << " " << c.order;
        EXPECT_EQ(grid.model.selectedKeys(), QVariantList({2})) << c.column;
        EXPECT_EQ(grid.model.currentKey().toInt(), 2) << c.column;
        EXPECT_EQ(grid.model.keyOf(grid.model.rowOfKey(2)).toInt(), 2) << c.column;
    }
    EXPECT_EQ(grid.model.sortColumn(), 4);
    // The current row is the table's current record; the table's own order is untouched.
    EXPECT_EQ(grid.table.fieldByName(QStringLiteral("Lsh")).asInteger(), 2);
    QStringList table;
    for (grid.table.first(); !grid.table.eof(); grid.table.next())
        table << grid.table.fieldByName(QStringLiteral("Lsh")).asString();
    EXPECT_EQ(table, QStringList({"1", "2", "3", "4", "5"}));
    // A row added later takes its place in the grid's order; the order can be given up.
    grid.table.append();
    grid.table.setValue(QStringLiteral("Checktime"), QStringLiteral("2024-03-03 12:00:00"));
    grid.table.post();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.Data(2, 0).toString(), "6");
    grid.model.clearSort();
    EXPECT_EQ(grid.Data(5, 0).toString(), "6");
    EXPECT_EQ(grid.model.sortColumn(), -1);
}

} // namespace
