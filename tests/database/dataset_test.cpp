/*
 * Exercises the in-memory table and the comparison of values beneath its sorting, without a
 * database connection. MemTableTest starts with four rows; the cases then choose an index, a
 * filter or both, change rows, and read a whole column back with Column() to see which rows show
 * and in what order. Rows come in through append and post, through loadRows, or through showRows,
 * which leaves them in a source outside the table until an edit copies them in. The last tests
 * cover compareValues and the tables that a new TDM defines.
 */
#include "core/db/datamodule.h"

#include <gtest/gtest.h>

namespace {
// Walks the rows that pass the filter in the active order and leaves the cursor at the end, so a
// test that needs a current row has to position it again afterwards.
QStringList Column(TDataSet &ds, const char *field)
{
    QStringList out;
    for (ds.first(); !ds.eof(); ds.next())
        out << ds.fieldByName(QLatin1String(field)).asString();
    return out;
}

// Sets three fields only: Lsh gets its number from the table, while Uid and Note stay null. The
// posted row remains the current one.
void Add(TMemTable &t, const QString &code, const QString &date, int times)
{
    ASSERT_TRUE(t.append());
    t.fieldByName(QStringLiteral("Ucode")).setValue(code);
    t.fieldByName(QStringLiteral("Udate")).setValue(date);
    t.fieldByName(QStringLiteral("Times")).setValue(times);
    ASSERT_TRUE(t.post());
}
} // namespace

// The four rows are entered out of key order, and each has a Times value of its own. A list of
// Times therefore tells which rows show and in what order, without comparing whole rows.
class MemTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each entry is a name and a type: "auto" numbers the rows from 1, "f" is a float, "i" an
        // integer, and "s4" a text cut to 4 characters. The position in this list is also the
        // position of the value in a DataRow.
        t.defineFields(QStringLiteral("Lsh auto; Uid f; Ucode s20; Udate s10; Times i; Note s4"));
        t.addIndex(QStringLiteral("PKey"), QStringLiteral("Lsh"));
        t.addIndex(QStringLiteral("PrimaryKey"), QStringLiteral("Ucode;Udate"));
        t.open();
        Add(t, "20", "2024-05-02", 1);
        Add(t, "10", "2024-05-03", 2);
        Add(t, "20", "2024-05-01", 3);
        Add(t, "10", "2024-05-01", 4);
    }
    TMemTable t;
};

TEST_F(MemTableTest, IndexOrderFollowsAppendsAndEdits)
{
    // No index is active yet, so the rows come in the order they were appended.
    EXPECT_EQ(Column(t, "Lsh"), QStringList({"1", "2", "3", "4"}));
    ASSERT_TRUE(t.setIndexName(QStringLiteral("PrimaryKey")));
    // By Ucode, then Udate: user 10 on 1 May (4) and 3 May (2), then user 20 on 1 May (3) and 2
    // May (1).
    EXPECT_EQ(Column(t, "Times"), QStringList({"4", "2", "3", "1"}));
    // A posted row takes its place at once; the cursor stays on it.
    Add(t, "15", "2024-01-01", 5);
    EXPECT_EQ(t.fieldByName(QStringLiteral("Times")).asInteger(), 5);
    // Positions count from 1. The two rows of user 10 come before "15", which makes it the third.
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(Column(t, "Times"), QStringList({"4", "2", "5", "3", "1"}));
    // An edit of a key field moves the row.
    ASSERT_TRUE(t.findKey({QStringLiteral("10"), QStringLiteral("2024-05-03")}));
    // Setting a value on a posted row starts the edit by itself; post() then puts the row in its
    // new place, "30" behind both rows of user 20.
    t.fieldByName(QStringLiteral("Ucode")).setValue(QStringLiteral("30"));
    ASSERT_TRUE(t.post());
    EXPECT_EQ(Column(t, "Times"), QStringList({"4", "5", "3", "1", "2"}));
    ASSERT_TRUE(t.setIndexName(QStringLiteral("PKey")));
    EXPECT_EQ(Column(t, "Lsh"), QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_FALSE(t.setIndexName(QStringLiteral("NoSuchIndex")));
    // Ad hoc order on any fields; ties keep their append order.
    t.setIndexFieldNames(QStringLiteral("Udate"));
    // Rows 3 and 4 share 1 May and come in append order, although the PrimaryKey used before had 4
    // ahead of 3.
    EXPECT_EQ(Column(t, "Times"), QStringList({"5", "3", "4", "1", "2"}));
}

TEST_F(MemTableTest, FilterAndLocate)
{
    // With this order the unfiltered list is 4, 2, 3, 1, and each expected list below is a part of
    // it.
    t.setIndexName(QStringLiteral("PrimaryKey"));
    // "Note=null" passes all rows because Note was never set. A filter that names an unknown field
    // or breaks off after the operator shows no rows at all, rather than all of them.
    struct Case
    {
        const char *filter;
        QStringList times;
    } cases[] = {
        {"Ucode='20'", {"3", "1"}},
        {"Ucode='20' and Udate>'2024-05-01'", {"1"}},
        {"Times>=3 or Udate='2024-05-03'", {"4", "2", "3"}},
        {"Times<>2", {"4", "3", "1"}},
        {"Note=null", {"4", "2", "3", "1"}},
        {"Nosuchfield=1", {}},
        {"Times=", {}},
    };
    for (const Case &c : cases) {
        t.setFilter(QLatin1String(c.filter));
        EXPECT_EQ(Column(t, "Times"), c.times) << c.filter;
        EXPECT_EQ(t.recordCount(), c.times.size()) << c.filter;
    }
    // Posting inside a filter: a new or edited row that passes takes its place, one that fails leaves.
    t.setFilter(QStringLiteral("Ucode='20'"));
    Add(t, "20", "2024-04-30", 6);
    Add(t, "11", "2024-04-30", 7);
    // Row 6 has the earliest date of user 20 and comes first; row 7 belongs to user 11 and is
    // stored but hidden.
    EXPECT_EQ(Column(t, "Times"), QStringList({"6", "3", "1"}));
    ASSERT_TRUE(t.locate(QStringLiteral("Times"), {3}));
    t.fieldByName(QStringLiteral("Udate")).setValue(QStringLiteral("2024-06-01"));
    ASSERT_TRUE(t.post());
    // The later date moves row 3 behind row 1, and the cursor goes with it.
    EXPECT_EQ(t.fieldByName(QStringLiteral("Times")).asInteger(), 3);
    EXPECT_EQ(Column(t, "Times"), QStringList({"6", "1", "3"}));
    ASSERT_TRUE(t.locate(QStringLiteral("Times"), {6}));
    // User 12 no longer passes the filter, so the row disappears from view on post but stays in
    // the table.
    t.fieldByName(QStringLiteral("Ucode")).setValue(QStringLiteral("12"));
    ASSERT_TRUE(t.post());
    EXPECT_EQ(Column(t, "Times"), QStringList({"1", "3"}));
    t.clearFilter();
    EXPECT_EQ(Column(t, "Times"), QStringList({"4", "2", "7", "6", "1", "3"}));
    // From here to the last post the four rows of SetUp are restored: rows 7 and 6 are deleted,
    // and row 3 gets its old date back.
    t.locate(QStringLiteral("Times"), {7});
    t.deleteRecord();
    t.locate(QStringLiteral("Times"), {6});
    t.deleteRecord();
    t.locate(QStringLiteral("Times"), {3});
    t.fieldByName(QStringLiteral("Udate")).setValue(QStringLiteral("2024-05-01"));
    t.post();

    // Index 4 is Times, the fifth field of the definition. Rows 4 and 2 have even values.
    t.setFilterPredicate([](const DataRow &row) { return row[4].toInt() % 2 == 0; });
    EXPECT_EQ(Column(t, "Times"), QStringList({"4", "2"}));
    // Locate searches the filtered rows only.
    EXPECT_FALSE(t.locate(QStringLiteral("Ucode;Udate"), {QStringLiteral("20"), QStringLiteral("2024-05-01")}));
    t.clearFilter();
    // On the index fields (binary search) and on any others (scan), with its options.
    EXPECT_TRUE(t.locate(QStringLiteral("Ucode;Udate"), {QStringLiteral("20"), QStringLiteral("2024-05-01")}));
    EXPECT_EQ(t.fieldByName(QStringLiteral("Times")).asInteger(), 3);
    // The search value is converted to suit the field: the number 10 finds the text "10", and
    // below the text "2" finds the integer 2. Of the two rows of user 10 the first in index order
    // is taken.
    EXPECT_TRUE(t.locate(QStringLiteral("Ucode"), {10}));
    EXPECT_EQ(t.fieldByName(QStringLiteral("Times")).asInteger(), 4);
    EXPECT_TRUE(t.locate(QStringLiteral("Times"), {QStringLiteral("2")}));
    EXPECT_EQ(t.fieldByName(QStringLiteral("Udate")).asString(), "2024-05-03");
    // The beginning of a value is not enough unless PartialKey is given.
    EXPECT_FALSE(t.locate(QStringLiteral("Udate"), {QStringLiteral("2024-05")}));
    EXPECT_TRUE(t.locate(QStringLiteral("Udate"), {QStringLiteral("2024-05-02")}, TDataSet::PartialKey));
    EXPECT_EQ(t.fieldByName(QStringLiteral("Times")).asInteger(), 1);
    EXPECT_FALSE(t.locate(QStringLiteral("Ucode"), {QStringLiteral("99")}));
    // This key would lie between the two rows of user 10; findKey wants an exact match and does
    // not settle for a neighbour.
    EXPECT_FALSE(t.findKey({QStringLiteral("10"), QStringLiteral("2024-05-02")}));
}

// An equality filter on the leading fields of the active index is answered from the index; it finds the
// rows, in the order, that testing every row finds.
TEST_F(MemTableTest, EqualityFilterOnTheIndexFindsWhatAScanFinds)
{
    // A second row with the key of row 2 tests duplicates. "100" and "1" share their beginning
    // with "10", so a search of the index that compared only beginnings would return too many
    // rows.
    Add(t, "10", "2024-05-03", 5);
    Add(t, "100", "2024-05-01", 6);
    Add(t, "1", "2024-05-01", 7);
    t.setIndexName(QStringLiteral("PrimaryKey"));
    // The positions are looked up once and copied into the lambdas, which read the row by index.
    const int code = t.fieldIndex(QStringLiteral("Ucode")), date = t.fieldIndex(QStringLiteral("Udate"));
    // Besides plain matches the list has a number without quotes, the two index fields named in
    // reverse, a condition on Udate alone, which is not the leading field, and two conditions that
    // exclude each other.
    struct Case
    {
        const char *filter;
        RowPredicate scan;
    } cases[] = {
        {"Ucode='10'", [=](const DataRow &r) { return r[code].toString() == "10"; }},
        {"Ucode=10", [=](const DataRow &r) { return r[code].toString() == "10"; }},
        {"Ucode='1'", [=](const DataRow &r) { return r[code].toString() == "1"; }},
        {"Ucode='99'", [](const DataRow &) { return false; }},
        {"Udate='2024-05-01' and Ucode='10'",
         [=](const DataRow &r) { return r[code].toString() == "10" && r[date].toString() == "2024-05-01"; }},
        {"Ucode='10' and Udate='2024-05-03'",
         [=](const DataRow &r) { return r[code].toString() == "10" && r[date].toString() == "2024-05-03"; }},
        {"Udate='2024-05-01'", [=](const DataRow &r) { return r[date].toString() == "2024-05-01"; }},
        {"Ucode='10' and Ucode='20'", [](const DataRow &) { return false; }},
    };
    for (const Case &c : cases) {
        // The predicate runs first and supplies the expected list under the same index; the text
        // filter then has to give the same rows in the same order.
        t.setFilterPredicate(c.scan);
        const QStringList expected = Column(t, "Times");
        t.setFilter(QLatin1String(c.filter));
        EXPECT_EQ(Column(t, "Times"), expected) << c.filter;
        EXPECT_EQ(t.recordCount(), expected.size()) << c.filter;
    }
    t.setFilter(QStringLiteral("Ucode='10'"));
    // Rows 2 and 5 have equal keys and keep their append order.
    EXPECT_EQ(Column(t, "Times"), QStringList({"4", "2", "5"}));
    // A row posted inside the filter joins it in index order; the order on another index filters too.
    Add(t, "10", "2024-05-02", 8);
    // 2 May falls between row 4 on 1 May and rows 2 and 5 on 3 May.
    EXPECT_EQ(Column(t, "Times"), QStringList({"4", "8", "2", "5"}));
    ASSERT_TRUE(t.setIndexName(QStringLiteral("PKey")));
    // PKey sorts by Lsh, so the same four rows now come in the order they were appended.
    EXPECT_EQ(Column(t, "Times"), QStringList({"2", "4", "5", "8"}));
}

// An order that ignores letter case puts texts equal but for case next to each other, in append order,
// and finds keys without regard to case; filters and locates stay exact. Other orders keep case.
TEST_F(MemTableTest, AnOrderThatIgnoresCaseSortsAndFindsWithoutIt)
{
    // The table stays open after emptying, so rows can be added straight away.
    t.emptyTable();
    const char *codes[] = {"b", "A", "a", "B", "c"};
    for (int i = 0; i < 5; ++i)
        Add(t, QString::fromLatin1(codes[i]), "2024-05-01", i + 1);
    // Times 1 to 5 stand for b, A, a, B, c. With case the capitals come first: A, B, a, b, c, or
    // 2, 4, 3, 1, 5. Without it the order is A, a, b, B, c, or 2, 3, 1, 4, 5, where equal letters
    // keep their append order.
    struct Case
    {
        TextOrder texts;
        QStringList times;
    } cases[] = {{TextOrder::CaseSensitive, {"2", "4", "3", "1", "5"}}, {TextOrder::CaseInsensitive, {"2", "3", "1", "4", "5"}}};
    for (const Case &c : cases) {
        t.setIndexFieldNames(QStringLiteral("Ucode"), c.texts);
        EXPECT_EQ(t.indexTextOrder(), c.texts);
        EXPECT_EQ(Column(t, "Times"), c.times);
    }
    // A row posted later joins its equals at their end.
    Add(t, "A", "2024-05-02", 6);
    EXPECT_EQ(Column(t, "Times"), QStringList({"2", "3", "6", "1", "4", "5"}));
    ASSERT_TRUE(t.findKey({QStringLiteral("b")}));
    // "b" and "B" are equal under this index, and findKey stops at the first of them, row 1.
    EXPECT_EQ(t.fieldByName(QStringLiteral("Times")).asInteger(), 1);
    ASSERT_TRUE(t.findKey({QStringLiteral("C")}));
    EXPECT_EQ(t.fieldByName(QStringLiteral("Times")).asInteger(), 5);
    ASSERT_TRUE(t.locate(QStringLiteral("Ucode"), {QStringLiteral("a")}));
    // Locate passes over "A", although it comes first among its equals, and takes the row that
    // holds exactly "a".
    EXPECT_EQ(t.fieldByName(QStringLiteral("Times")).asInteger(), 3);
    EXPECT_FALSE(t.locate(QStringLiteral("Ucode"), {QStringLiteral("C")}));
    t.setFilter(QStringLiteral("Ucode='A'"));
    EXPECT_EQ(Column(t, "Times"), QStringList({"2", "6"}));
    t.clearFilter();
    // A named index keeps its way of comparing.
    t.addIndex(QStringLiteral("ByCode"), QStringLiteral("Ucode"), TextOrder::CaseInsensitive);
    // Drops the ad hoc order, so that what follows can only come from the named index.
    t.setIndexFieldNames(QString());
    ASSERT_TRUE(t.setIndexName(QStringLiteral("ByCode")));
    EXPECT_EQ(Column(t, "Times"), QStringList({"2", "3", "6", "1", "4", "5"}));
    ASSERT_TRUE(t.setIndexName(QStringLiteral("PrimaryKey")));
    EXPECT_EQ(t.indexTextOrder(), TextOrder::CaseSensitive);
}

TEST_F(MemTableTest, DeleteEmptyAndValues)
{
    t.setIndexName(QStringLiteral("PrimaryKey"));
    // The usual loop: delete some rows while walking.
    for (t.first(); !t.eof();) {
        if (t.fieldByName(QStringLiteral("Ucode")).asString() == "10")
            t.deleteRecord();
        else
            t.next();
    }
    EXPECT_EQ(Column(t, "Times"), QStringList({"3", "1"}));
    // Values take the field's type; text is cut to its size; what does not convert is refused.
    ASSERT_TRUE(t.append());
    // Cutting the text to 4 characters still counts as success, while "x1" for a float is refused
    // and leaves the field null. A refused value does not stop the row from being posted.
    EXPECT_TRUE(t.fieldByName(QStringLiteral("Note")).setValue(QStringLiteral("abcdef")));
    EXPECT_TRUE(t.fieldByName(QStringLiteral("Times")).setValue(QStringLiteral(" 12 ")));
    EXPECT_FALSE(t.fieldByName(QStringLiteral("Uid")).setValue(QStringLiteral("x1")));
    EXPECT_FALSE(t.fieldByName(QStringLiteral("NoSuchField")).setValue(1));
    ASSERT_TRUE(t.post());
    EXPECT_EQ(t.fieldByName(QStringLiteral("Note")).asString(), "abcd");
    EXPECT_EQ(t.fieldByName(QStringLiteral("Times")).asInteger(), 12);
    EXPECT_TRUE(t.fieldByName(QStringLiteral("Uid")).isNull());
    // Numbers 2 and 4 were deleted and are not given out again; the new row gets 5.
    EXPECT_EQ(t.fieldByName(QStringLiteral("Lsh")).asInteger(), 5);
    t.emptyTable();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.eof());
    Add(t, "1", "2024-01-01", 1);
    // Emptying the table starts the numbering again at 1.
    EXPECT_EQ(t.fieldByName(QStringLiteral("Lsh")).asInteger(), 1);
    t.close();
    EXPECT_FALSE(t.isOpen());
    // A closed table takes no new rows.
    EXPECT_FALSE(t.append());
}

TEST_F(MemTableTest, LoadedRowsTakeTheFieldsTypesAsAppendedOnesDo)
{
    // Fields: Lsh auto; Uid f; Ucode s20; Udate s10; Times i; Note s4.
    std::vector<DataRow> rows(3, DataRow(6));
    // Row 0 has values of the right types but a Note longer than its 4 characters.
    rows[0] = {QVariant(), 7.0, QStringLiteral("A"), QStringLiteral("2024-05-01"), 3, QStringLiteral("abcdef")};
    // Numbers arrive as text here. The null QVariant for Ucode loads as no value, while QString()
    // for Udate is an empty text and stays one, so the two must not be treated alike.
    rows[1] = {QVariant(), QStringLiteral("8"),    QVariant(QMetaType::fromType<QString>()),
               QString(),  QStringLiteral(" 12 "), QStringLiteral("ok")};
    // "x1" does not convert to a float and is loaded as no value, the number 5 becomes the text
    // "5", and 2.6 is rounded to 3.
    rows[2] = {QVariant(), QStringLiteral("x1"), 5, QStringLiteral("2024-05-03"), 2.6, QVariant()};
    // Without an index the position in the table equals the position in the vector, which the
    // checks by row number need.
    t.setIndexName(QString());
    // Loading replaces the four rows of SetUp and numbers the new ones from 1.
    t.loadRows(rows);
    ASSERT_EQ(t.recordCount(), 3);
    // Reads the stored QVariant itself and not through a field, so a missing value can be told
    // from an empty text by isValid().
    const auto cell = [&](int row, const char *field) { return t.rowAt(row)->at(size_t(t.fieldIndex(QLatin1String(field)))); };
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(cell(r, "Lsh"), QVariant(r + 1)) << r;
    EXPECT_EQ(cell(0, "Note"), QVariant(QStringLiteral("abcd")));
    EXPECT_EQ(cell(0, "Uid"), QVariant(7.0));
    EXPECT_EQ(cell(1, "Uid"), QVariant(8.0));
    EXPECT_FALSE(cell(1, "Ucode").isValid());
    EXPECT_EQ(cell(1, "Udate"), QVariant(QString()));
    EXPECT_EQ(cell(1, "Times"), QVariant(12));
    EXPECT_FALSE(cell(2, "Uid").isValid());
    EXPECT_EQ(cell(2, "Ucode"), QVariant(QStringLiteral("5")));
    EXPECT_EQ(cell(2, "Times"), QVariant(3));
}

namespace {
// Rows kept elsewhere, shown by a table without a copy; the test changes them behind the table's back.
class VectorRows : public TRowSource
{
public:
    // The vector is referred to and not copied, so it has to outlive the table that shows it.
    explicit VectorRows(const std::vector<DataRow> &rows) : m_rows(rows) {}
    size_t rowCount() const override { return m_rows.size(); }
    QVariant value(size_t row, int field) const override
    {
        // The vector may shrink while a table still holds old row numbers, so a row or field out
        // of range gives an empty value instead of an access past the end.
        return row < m_rows.size() && size_t(field) < m_rows[row].size() ? m_rows[row][size_t(field)] : QVariant();
    }

private:
    const std::vector<DataRow> &m_rows;
};
} // namespace

// Two tables get the same rows, one by loading and one by showing, and have to agree under each
// filter. After that the vector is changed, shortened and emptied to see when the showing table
// follows it and when it does not.
TEST_F(MemTableTest, ShownRowsBehaveAsLoadedOnesUntilAnEditCopiesThemIn)
{
    // Fields: Lsh auto; Uid f; Ucode s20; Udate s10; Times i; Note s4. Values of other types are made
    // the field's type as a load makes them; rows come out of their order.
    std::vector<DataRow> rows(5, DataRow(6));
    rows[0] = {QVariant(), 7.0, QStringLiteral("b"), QStringLiteral("2024-05-02"), 3, QStringLiteral("abcdef")};
    rows[1] = {QVariant(), QStringLiteral("8"), QStringLiteral("A"), QStringLiteral("2024-05-01"), QStringLiteral(" 12 "),
               QVariant()};
    rows[2] = {QVariant(), 9, QStringLiteral("b"), QStringLiteral("2024-05-01"), 2.6, QStringLiteral("ok")};
    rows[3] = {QVariant(), 1.0, QStringLiteral("a"), QStringLiteral("2024-05-03"), 1, QVariant()};
    rows[4] = {QVariant(), 2.0, QStringLiteral("C"), QStringLiteral("2024-05-01"), 5, QVariant()};
    TMemTable loaded, shown;
    // Both tables get the index before the rows, so loading and showing each have to sort what
    // comes in.
    for (TMemTable *table : {&loaded, &shown}) {
        table->defineFields(QStringLiteral("Lsh auto; Uid f; Ucode s20; Udate s10; Times i; Note s4"));
        table->addIndex(QStringLiteral("PrimaryKey"), QStringLiteral("Ucode;Udate"), TextOrder::CaseInsensitive);
        table->setIndexName(QStringLiteral("PrimaryKey"));
    }
    // The table gets a copy, so later changes to the vector reach only the table that shows it.
    loaded.loadRows(std::vector<DataRow>(rows));
    shown.showRows(std::make_unique<VectorRows>(rows));

    // Writes out each visible cell with its type name, so the number 3 and the text "3" do not
    // look alike. On the way it checks that a cell reads the same by position through rowAt and
    // valueAt, and by row id through valueOfRow.
    const auto everything = [](TMemTable &t) {
        QStringList out;
        for (int p = 0; p < t.recordCount(); ++p) {
            QStringList cells;
            for (int f = 0; f < t.fieldCount(); ++f) {
                const QVariant v = t.rowAt(p)->at(size_t(f));
                EXPECT_EQ(t.valueAt(p, f), v);
                EXPECT_EQ(t.valueOfRow(t.rowIdAt(p), f), v);
                cells << QStringLiteral("%1:%2").arg(QLatin1String(v.typeName() ? v.typeName() : "null"), v.toString());
            }
            out << cells.join(',');
        }
        return out;
    };
    struct Case
    {
        const char *filter;
        const char *locateField;
        QVariant locateValue;
    };
    // No filter, an equality on the leading index field, a condition on fields outside the index,
    // and one that no row meets.
    const Case cases[] = {{"", "Times", 12},
                          {"Ucode='b'", "Udate", "2024-05-01"},
                          {"Times>2 or Uid=1", "Uid", 7.0},
                          {"Ucode='nobody'", "Times", 3}};
    for (const Case &c : cases) {
        for (TMemTable *table : {&loaded, &shown})
            table->setFilter(QLatin1String(c.filter));
        EXPECT_EQ(everything(shown), everything(loaded)) << c.filter;
        // A search that fails has to fail in both tables and leave the cursor at the same place,
        // which recNo() compares afterwards.
        EXPECT_EQ(shown.locate(QLatin1String(c.locateField), {c.locateValue}),
                  loaded.locate(QLatin1String(c.locateField), {c.locateValue}))
            << c.filter;
        EXPECT_EQ(shown.recNo(), loaded.recNo()) << c.filter;
        // Only the first of the two index fields is given, and in another letter case than the
        // stored "b".
        EXPECT_EQ(shown.findKey({QStringLiteral("B")}), loaded.findKey({QStringLiteral("B")})) << c.filter;
        EXPECT_EQ(shown.recNo(), loaded.recNo()) << c.filter;
    }
    shown.clearFilter();
    EXPECT_EQ(Column(shown, "Ucode"), QStringList({"A", "a", "b", "b", "C"}));
    // Lsh is the place in the vector plus one. The two "b" rows are sorted by date, so the third
    // row of the vector comes before the first.
    EXPECT_EQ(Column(shown, "Lsh"), QStringList({"2", "4", "3", "1", "5"}));

    // The shown rows are read where they are: a change there is seen.
    rows[4][4] = 50;
    // The calls of Column() left the cursor at the end, so the row is looked up again. It is
    // rows[4], and index 4 within it is Times.
    ASSERT_TRUE(shown.locate(QStringLiteral("Ucode"), {QStringLiteral("C")}));
    EXPECT_EQ(shown.fieldByName(QStringLiteral("Times")).asInteger(), 50);
    // An edit copies them in: from then on the table holds its own rows.
    ASSERT_TRUE(shown.edit());
    ASSERT_TRUE(shown.setValue(QStringLiteral("Times"), 51));
    ASSERT_TRUE(shown.post());
    rows[4][4] = 60;
    rows[0][2] = QStringLiteral("zzz");
    // Neither the 60 nor "zzz" arrives. The two 3s come from 2.6, rounded, and from the 3 of the
    // first row.
    EXPECT_EQ(Column(shown, "Times"), QStringList({"12", "1", "3", "3", "51"}));
    EXPECT_EQ(Column(shown, "Ucode"), QStringList({"A", "a", "b", "b", "C"}));

    // Rows that are gone are no rows: the table shows those that remain, never reads freed memory, and
    // an edit copies in only those.
    shown.showRows(std::make_unique<VectorRows>(rows));
    ASSERT_EQ(shown.recordCount(), 5);
    rows.resize(2);
    // Taking the index away gives the order of the vector; the three rows cut off must not turn up
    // in it, although the table counted five a moment ago.
    shown.setIndexName(QString());
    EXPECT_EQ(Column(shown, "Times"), QStringList({"3", "12"}));
    EXPECT_EQ(Column(shown, "Lsh"), QStringList({"1", "2"}));
    // Appending also copies the rows in, here the two that remain, and the new one comes third.
    ASSERT_TRUE(shown.append());
    ASSERT_TRUE(shown.setValue(QStringLiteral("Times"), 7));
    ASSERT_TRUE(shown.post());
    EXPECT_EQ(Column(shown, "Times"), QStringList({"3", "12", "7"}));
    // A source with no rows left shows none, no numbered empty ones.
    shown.showRows(std::make_unique<VectorRows>(rows));
    rows.clear();
    // The count follows the vector at once, without opening or showing again.
    EXPECT_EQ(shown.recordCount(), 0);
    shown.first();
    EXPECT_TRUE(shown.eof());
    // With no current row even the automatic number is null.
    EXPECT_TRUE(shown.fieldByName(QStringLiteral("Lsh")).isNull());
}

TEST(DataSetValues, CompareByTheFieldsKind)
{
    // Three forms of null: without a type, typed as text and typed as integer. They sort before
    // any value and are equal to each other.
    const QVariant null, nullText(QMetaType::fromType<QString>()), nullInt(QMetaType::fromType<int>());
    // The type of the field decides how two values compare, not the type they arrive in: as
    // integers "10" is greater than "9", as texts 10 comes before 9. With case "a" follows "B",
    // because capitals have the lower codes; with the flag set it comes before.
    const struct
    {
        FieldType type;
        QVariant a, b;
        int expected;
        bool caseInsensitive = false;
    } cases[] = {
        {FieldType::Integer, 3, 10, -1},
        {FieldType::LargeInt, qlonglong(5), qlonglong(5), 0},
        {FieldType::Auto, 12, 4, 1},
        {FieldType::Integer, QStringLiteral("10"), QStringLiteral("9"), 1}, // texts of an integer field compare as numbers
        {FieldType::Float, 2.5, 10.0, -1},
        {FieldType::Float, 3, 2.5, 1},
        {FieldType::Float, 3, 10, -1},
        {FieldType::String, QStringLiteral("b"), QStringLiteral("a"), 1},
        {FieldType::String, QStringLiteral("a"), QStringLiteral("B"), 1},
        {FieldType::String, QStringLiteral("a"), QStringLiteral("B"), -1, true},
        {FieldType::String, 10, 9, -1}, // numbers of a text field compare as texts
        {FieldType::String, QString(), QStringLiteral("a"), -1},
        {FieldType::Integer, null, 1, -1},
        {FieldType::Integer, nullInt, nullInt, 0},
        {FieldType::String, QStringLiteral("a"), nullText, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TDataSet::compareValues(c.type, c.a, c.b, c.caseInsensitive), c.expected)
            << c.a.toString().toStdString() << " " << c.b.toString().toStdString();
        // Swapping the values has to reverse the sign, as sorting relies on a consistent order.
        EXPECT_EQ(TDataSet::compareValues(c.type, c.b, c.a, c.caseInsensitive), -c.expected);
    }
}

// Creating a TDM is enough to define these tables; no connection is opened. The field counts and
// indexes are pinned here, so a change to a table's definition has to be made in this list as
// well.
TEST(DataModule, DefinesTheInMemoryTables)
{
    TDM dm;
    struct Case
    {
        TMemTable *table;
        int fields;
        const char *index;
        const char *indexFields;
    } cases[] = {
        {&dm.MemDeviceCard, 10, "PrimaryKey", "clientnumber"},
        {&dm.Mempower, 7, "PKey", "clientnumber"},
        {&dm.MemDeviceList, 7, "PrimaryKey", "devIndex"},
        {&dm.MemRec, 9, "PrimaryKey", "Ucode;Udate"},
        {&dm.MemRec2, 10, "PrimaryKey", "Ucode;Udate"},
        {&dm.MemClass, 6, "PrimaryKey", "UDate;TimeName"},
        {&dm.MemTab, 38, "PrimaryKey", "UDate;TimeName"},
        {&dm.MemTabTemp, 36, "PrimaryKey", "UDate;TimeName"},
        {&dm.MemUClass, 45, "PrimaryKey", "UDate;TimeName"},
        {&dm.MemRecord, 18, "PKey2", "ULogid"},
        {&dm.MemRecord2, 18, "PrimaryKey", "Ucode;Checktime"},
        {&dm.MemAbnor, 13, "PrimaryKey", "Ucode;Begintime"},
        {&dm.MemDay, 39, "PrimaryKey", "Ucode"},
        {&dm.MemDayList, 37, "PrimaryKey", "UCode;UDate"},
        {&dm.MemDayHour, 66, "PrimaryKey", "Ucode"},
        {&dm.MemDayList2, 37, "PKey", "Lsh"},
        {&dm.MemUser, 15, "PrimaryKey", "Ucode"},
        {&dm.MemMessage, 10, "PrimaryKey", "Message_id"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.table->fieldCount(), c.fields) << c.index;
        // The tables are defined but closed at first. Opening one makes it ready for use, and its
        // index is then chosen by name.
        EXPECT_FALSE(c.table->isOpen());
        c.table->open();
        EXPECT_TRUE(c.table->setIndexName(QLatin1String(c.index)));
        EXPECT_EQ(c.table->indexFields().join(';').toLower(), QString::fromLatin1(c.indexFields).toLower());
    }
    // Samples of single definitions: the length of two text fields and the type of the last
    // numbered Over field.
    EXPECT_EQ(dm.MemDayList2.fieldDef(dm.MemDayList2.fieldIndex(QStringLiteral("TimeTable1"))).size, 11);
    EXPECT_EQ(dm.MemRec.fieldDef(dm.MemRec.fieldIndex(QStringLiteral("Utime"))).size, 1000);
    EXPECT_EQ(dm.MemDayHour.fieldDef(dm.MemDayHour.fieldIndex(QStringLiteral("Over31"))).type, FieldType::Float);
}
