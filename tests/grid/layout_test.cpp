/*
 * Checks how the visibility of a grid's columns travels between the model and an ini file, as a
 * text with one character per column and "1" for shown. A small fixture builds the model over an
 * empty memory table, and both tests go through a real ini file in a temporary directory. The load
 * test starts from 101101 in each case, so the expected text shows which columns the stored value
 * touched. The save test keeps one file throughout, because it also checks that refused saves
 * leave the stored value alone.
 */
#include "core/db/gridmodel.h"
#include "core/db/query.h"
#include "platform/inifile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Six columns over an empty table, visible as `visibility` says.
struct LayoutGrid
{
    explicit LayoutGrid(const QString &visibility)
    {
        table.defineFields(QStringLiteral("Lsh auto; Uid i"));
        for (int i = 0; i < visibility.size(); ++i)
            model.addColumn({QString(), QStringLiteral("C%1").arg(i), QStringLiteral("Uid")});
        // Applied after the loop because the text addresses columns by position; its length also
        // decides how many columns exist.
        model.applyVisibilityText(visibility);
        model.setLayoutKey(QStringLiteral("ClassTableView"));
    }
    TMemTable table;
    TGridModel model{&table};
};

TEST(GridLayout, AStoredValueOfAnyLengthOrCharactersShowsOnlyColumnsMarkedOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case
    {
        std::optional<QString> stored; // none: no key at all
        QString expected;
    };
    // From 101101, "1101" sets columns 0 to 3 and keeps the last two, 0 and 1, which gives 110101.
    const Case cases[] = {
        {std::nullopt, "101101"}, {"", "101101"},
        {"1101", "110101"},       // a shorter value leaves the columns after it as they are
        {"0000000000", "000000"}, // a longer one is cut to the grid
        {"1x1 y0", "101000"},     // any character but "1" hides
        {"是1", "011101"},        {"111111", "111111"},
    };
    int n = 0;
    for (const Case &c : cases) {
        IniFile ini(dir.filePath(QStringLiteral("Att%1.ini").arg(++n)));
        if (c.stored) {
            ASSERT_TRUE(ini.writeString(QStringLiteral("FormSetting"), QStringLiteral("ClassTableView"), *c.stored));
        }
        LayoutGrid grid(QStringLiteral("101101"));
        grid.model.loadLayout(ini);
        EXPECT_EQ(grid.model.visibilityText(), c.expected) << (c.stored ? c.stored->toStdString() : "(no key)");
    }
}

TEST(GridLayout, SavingWritesOneCharacterPerColumnAndAGridWithoutColumnsKeepsTheStoredValue)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    IniFile ini(dir.filePath(QStringLiteral("Att.ini")));
    LayoutGrid grid(QStringLiteral("111111"));
    grid.model.setColumnVisible(2, false);
    ASSERT_TRUE(grid.model.saveLayout(ini));
    EXPECT_EQ(ini.readString(QStringLiteral("FormSetting"), QStringLiteral("ClassTableView")), "110111");

    grid.model.showAllColumns();
    EXPECT_EQ(grid.model.visibilityText(), "111111");
    EXPECT_EQ(ini.readString(QStringLiteral("FormSetting"), QStringLiteral("ClassTableView")), "110111")
        << "showing all saves nothing";

    // An empty text makes a grid without columns but with the same key, so only the refusal keeps
    // 110111 in the file.
    LayoutGrid empty(QString{});
    EXPECT_FALSE(empty.model.saveLayout(ini));
    EXPECT_EQ(ini.readString(QStringLiteral("FormSetting"), QStringLiteral("ClassTableView")), "110111");

    grid.model.setLayoutKey(QString());
    EXPECT_FALSE(grid.model.saveLayout(ini)) << "a grid without a key keeps no layout";
    EXPECT_EQ(ini.keys(QStringLiteral("FormSetting")), QStringList({"ClassTableView"}));
}

} // namespace
