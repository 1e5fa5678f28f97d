/*
 * Checks how an operator's rights words decide what the ribbon offers, how those words are made
 * from tick boxes and shown back, and that captions and icons agree with the ribbon's declaration.
 * Operator builds a user in memory from pairs of word number and value, and B gives the bits, so
 * no database is needed. The rights tests pass that user to ApplyOperatorRights on a standard
 * model, or ask OperatorMay, HasItemRight or HasPower directly. In a word, bit 0 stands for the
 * area and bits 1 to 10 for its items; an item counts only while bit 0 is set too.
 */
#include "core/operatorrights.h"
#include "core/barids.h"
#include "core/tabids.h"
#include "core/ribbondeclaration.h"
#include "core/ribbonmodel.h"
#include "core/ui/ribboncaptions.h"
#include "core/ui/standardicons.h"
#include "core/ui/rightscheckboxes.h"
#include "../support/test_application.h"

#include <QCheckBox>
#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Words that are not listed keep the value of a default TLoginUser, and the tests count on that
// granting nothing: the "no group" row passes an empty list. If a word is listed twice, the last
// value wins.
TLoginUser Operator(const QString &name, std::initializer_list<std::pair<int, std::int32_t>> words)
{
    TLoginUser user;
    user.Name = name;
    for (const auto &[word, value] : words)
        user.Power[word] = value;
    return user;
}

// B(3) is 8, so 1 | B(3) is 9: an area together with its item 3. Keep the bit within 0 to 30,
// since bit 31 is the sign and a shift by 32 or more is undefined.
constexpr std::int32_t B(int bit)
{
    return std::int32_t{1} << bit;
}

// One row of the rights table. The two lists need not be complete: an item named in neither is not
// checked for that row, so a new button has to be added to a list before a row covers it.
struct RightsCase
{
    const char *what;
    TLoginUser user;
    QStringList shown;
    QStringList notShown;
};
} // namespace

TEST(OperatorRights, WordsDecideTheReachableRibbonItems)
{
    // Each value is the area bit plus item bits: 1 | B(6) in word 13 is 65 and shows S_BackupToDB.
    // S_ManagerUser depends on the name as well: the same value 3 in word 1 shows it to ADMIN but
    // not to CLERK. The value 2047 in the last row sets bits 0 to 10, and S_Set, S_Restore and
    // S_DownUser still stay hidden.
    const RightsCase cases[] = {
        {"read-records bit shows both read buttons; S_Set and S_Restore never",
         Operator("CLERK", {{10, 1 | B(3) | B(5) | B(7)}}),
         {"S_ReadNewRec", "S_ReadRec"},
         {"S_Set", "S_Restore", "S_SyncTime", "S_Backup", "S_Start", "C_U", "S_Setlan", "S_AddC"}},
        {"ADMIN typed in any case sees the operators button with area 1",
         Operator("ADMIN", {{1, 1 | B(1)}}),
         {"S_DB", "S_ManagerUser"},
         {"S_SystemPara", "S_ClassSet"}},
        {"another operator does not", Operator("CLERK", {{1, 1 | B(1)}}), {"S_DB"}, {"S_ManagerUser"}},
        {"no group: everything governed is hidden, also for ADMIN",
         Operator("ADMIN", {}),
         {},
         {"s_cloud", "S_ManagerUser", "S_DB", "S_AddU", "S_SearchU", "S_Search", "S_Check", "S_SearchC", "S_Leave",
          "S_BackupToDB", "S_About"}},
        {"data management by meaning: backup box shows the backup button only",
         Operator("CLERK", {{13, 1 | B(6)}}),
         {"S_BackupToDB", "s_cloud"},
         {"S_ManagerLog", "S_RestoreFromDB", "S_DeleteDB", "S_ExportRecord", "S_ModifyLog"}},
        {"data management items 1 2 5 7 8 9",
         Operator("CLERK", {{13, 1 | B(1) | B(2) | B(5) | B(7) | B(8) | B(9)}}),
         {"S_ExportRecord", "S_ImportRecord", "S_DeleteDB", "S_RestoreFromDB", "S_ManagerLog", "S_ModifyLog"},
         {"S_BackupToDB"}},
        {"employee export and import follow word 13 items 3 and 4",
         Operator("CLERK", {{4, 1 | B(1)}, {13, 1 | B(3)}}),
         {"S_AddU", "S_ExportUser"},
         {"S_ImportUser", "S_ModifyU"}},
        {"employee export needs its area granted",
         Operator("CLERK", {{4, 1 | B(1)}, {13, B(3) | B(4)}}),
         {"S_AddU"},
         {"S_ExportUser", "S_ImportUser"}},
        {"personnel bar by meaning; query bar from item 7",
         Operator("CLERK", {{4, 1 | B(4) | B(5) | B(6) | B(7) | B(8)}}),
         {"S_Move", "S_SetPower", "S_Copypower", "S_SearchU", "S_Leaving"},
         {"S_AddU", "S_DelU"}},
        {"terminal transfer bar; the download buttons are never offered",
         Operator("CLERK", {{5, 1 | B(1) | B(2) | B(3) | B(4) | B(5)}}),
         {"S_UpFP", "S_DelU2"},
         {"S_DownUser", "S_DownFP", "S_UPUser"}},
        {"records: query bar only", Operator("CLERK", {{6, 1 | B(1)}}), {"S_Search"}, {"S_Export", "S_ClearInvalid"}},
        {"statistics items from bits 1 to 5",
         Operator("CLERK", {{8, 1 | B(1) | B(5)}}),
         {"S_Check", "S_SaveResult", "E_From2"},
         {"S_Select", "S_Report", "S_ExportData"}},
        {"devices: search always on a shown bar; extended commands from bit 8",
         Operator("CLERK", {{9, 1 | B(2)}, {10, 1 | B(8) | B(9) | B(10)}}),
         {"S_ModifyC", "S_SearchC", "S_Setlan", "S_ClearMG", "S_Start", "U_Refresh"},
         {"S_AddC", "S_SyncTime", "S_ReadRec"}},
        {"items without their area grant nothing, as the operators page shows them",
         Operator("CLERK", {{1, B(1)}, {2, 1 | B(1)}, {4, B(7)}, {10, B(1) | B(8) | B(9) | B(10)}}),
         {"S_ClassSet"},
         {"S_DB", "S_SearchU", "S_SyncTime", "S_Setlan", "S_Start", "U_Refresh"}},
        {"scheduling area shows its button and tab sheets",
         Operator("CLERK", {{2, 1 | B(2)}}),
         {"S_ClassSet", "TabSheet28"},
         {"S_DB", "TabSheet27", "TabSheet29", "S_ManagerUser"}},
        {"help items by position", Operator("CLERK", {{14, 1 | B(4)}}), {"S_About"}, {"S_UpdateProg", "S_Help"}},
        {"the default Admin group",
         Operator("ADMIN", {{1, 2047},
                            {2, 2047},
                            {4, 2047},
                            {5, 2047},
                            {6, 2047},
                            {7, 2047},
                            {8, 2047},
                            {9, 2047},
                            {10, 2047},
                            {13, 2047},
                            {14, 2047}}),
         {"S_ManagerUser", "S_AddU", "S_ExportUser", "S_Leaving", "S_ReadRec", "S_BackupToDB", "S_ModifyLog", "S_Help"},
         {"S_Set", "S_Restore", "S_DownUser"}},
    };
    for (const RightsCase &c : cases) {
        // A new model for each row keeps the visibility set by one row from leaking into the next.
        TRibbonModel ribbon = TRibbonModel::Standard();
        ApplyOperatorRights(ribbon, c.user);
        for (const QString &item : c.shown) {
            // The model and OperatorMay are both asked, so the test fails if the ribbon offers an
            // item that the direct check refuses, or the other way round.
            EXPECT_TRUE(ribbon.itemShown(item)) << c.what << ": " << item.toStdString();
            EXPECT_TRUE(OperatorMay(item, c.user)) << c.what << ": " << item.toStdString();
        }
        for (const QString &item : c.notShown) {
            // This also holds for items that no word brings onto the ribbon: OperatorMay refuses
            // S_Set although bit 3 of word 10 is set in the first row, while HasItemRight grants
            // it for that bit in ItemRightsAreTheDeclaredOnes.
            EXPECT_FALSE(ribbon.itemShown(item)) << c.what << ": " << item.toStdString();
            EXPECT_FALSE(OperatorMay(item, c.user)) << c.what << ": " << item.toStdString();
        }
    }
}

TEST(OperatorRights, TabsFollowTheirBars)
{
    TRibbonModel ribbon = TRibbonModel::Standard();
    // Word 7 is 3, the area with item 1, which is enough to keep the Data tab although the
    // DataMaintenance bar is hidden. Word 14 is given as 0 and hides its tab just as the words
    // left out do.
    ApplyOperatorRights(ribbon, Operator("CLERK", {{7, 1 | B(1)}, {14, 0}}));
    EXPECT_TRUE(ribbon.tabVisible(Tab::Data));
    EXPECT_FALSE(ribbon.barVisible(Bar::DataMaintenance));
    EXPECT_FALSE(ribbon.tabVisible(Tab::Help));
    EXPECT_FALSE(ribbon.tabVisible(Tab::Personnel));
    EXPECT_FALSE(ribbon.tabVisible(Tab::Statistics));
    EXPECT_FALSE(ribbon.tabVisible(Tab::Devices));
    // The system-management tab keeps what the main window gave it.
    EXPECT_TRUE(ribbon.tabVisible(Tab::Settings));

    // Items the words do not govern keep their state.
    ribbon.setItemVisible("S_Init", false);
    // The second call works on the same model, so it shows that rights can be applied again for
    // another operator: word 10 is now 7 and brings S_SyncTime into view, while S_Init, hidden by
    // hand just before, is not switched back on.
    ApplyOperatorRights(ribbon, Operator("CLERK", {{10, 1 | B(1) | B(2)}}));
    EXPECT_FALSE(ribbon.itemVisible("S_Init"));
    EXPECT_TRUE(ribbon.itemShown("S_SyncTime"));
}

// The ribbon's model, captions and icons are read from its one declaration: every declared item sits
// on its bar in the declared order with its caption and icon; the frame's own bar is left to the frame.
TEST(OperatorRights, TheRibbonIsReadFromItsDeclaration)
{
    const TRibbonModel ribbon = TRibbonModel::Standard();
    const TRibbonDeclaration &declared = RibbonDeclaration();
    QStringList tabs;
    for (const TRibbonTabDeclaration &tab : declared.tabs) {
        tabs << tab.tab;
        EXPECT_EQ(RibbonCaptions().value(tab.tab), QString::fromUtf8(tab.caption));
    }
    // Comparing whole lists checks the order of the tabs as well as their names.
    EXPECT_EQ(ribbon.tabNames(), tabs);
    for (const TRibbonBarDeclaration &bar : declared.bars) {
        SCOPED_TRACE(bar.bar.toStdString());
        // A bar marked frameOwn must be absent from the model, yet its captions and icons are
        // still checked below like those of the other bars.
        EXPECT_EQ(ribbon.hasBar(bar.bar), !bar.frameOwn);
        EXPECT_EQ(RibbonCaptions().value(bar.bar), QString::fromUtf8(bar.caption));
        QStringList items;
        for (const TRibbonItemDeclaration &item : bar.items) {
            items << item.name;
            EXPECT_EQ(RibbonCaptions().value(item.name), QString::fromUtf8(item.caption)) << item.name.toStdString();
            // An item without an icon has a null pointer in the declaration and must give an empty
            // icon name.
            EXPECT_EQ(RibbonIconName(item.name), item.icon ? QString::fromLatin1(item.icon) : QString())
                << item.name.toStdString();
        }
        // Tab and items are asked only for bars the model holds; the list comparison also fixes
        // the order of the buttons.
        if (!bar.frameOwn) {
            EXPECT_EQ(ribbon.barTab(bar.bar), bar.tab);
            EXPECT_EQ(ribbon.barItems(bar.bar), items);
        }
    }
    EXPECT_EQ(ribbon.barNames(Tab::Settings), QStringList{Bar::Settings});
    // Loose items must be known to the model although they are declared outside the bars. Quick
    // access items must not be, so the rights code cannot reach them through the model.
    for (const TRibbonItemDeclaration &item : declared.loose)
        EXPECT_TRUE(ribbon.hasItem(item.name)) << item.name.toStdString();
    for (const TRibbonItemDeclaration &item : declared.quickAccess)
        EXPECT_FALSE(ribbon.hasItem(item.name)) << item.name.toStdString();
}

// The program's icons give a picture of the size asked for at each pixel ratio and in each mode,
// from the resource pictures of 24 and 48 pixels, also through a copy of the icon.
TEST(StandardIcons, GiveTheirPicturesAtEachSizeRatioAndMode)
{
    // Pixmaps need a GUI application object, so this comes before the first icon is made.
    TestApplication();
    const QIcon icon = StandardIcon(QStringLiteral("document-save"));
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(24, 24), QSize(48, 48)}));
    const QIcon copy = icon;
    struct Case
    {
        int size;
        qreal ratio;
        QIcon::Mode mode;
        // Expected size in device pixels, whereas size above is in logical units.
        QSize pixels;
    };
    // The picture has size times ratio pixels, but no more than the largest resource picture: 24
    // at ratio 2.0 gives 48, 32 is scaled to 32, and 64 stays at 48 because nothing is enlarged.
    for (const Case &c : {Case{24, 1.0, QIcon::Normal, {24, 24}}, Case{48, 1.0, QIcon::Normal, {48, 48}},
                          Case{32, 1.0, QIcon::Normal, {32, 32}}, Case{24, 2.0, QIcon::Normal, {48, 48}},
                          Case{16, 1.0, QIcon::Disabled, {16, 16}}, Case{64, 1.0, QIcon::Normal, {48, 48}}}) {
        for (const QIcon &which : {icon, copy}) {
            const QPixmap pixmap = which.pixmap(QSize(c.size, c.size), c.ratio, c.mode);
            EXPECT_EQ(pixmap.size(), c.pixels) << c.size << " at " << c.ratio;
            // actualSize answers in logical units, so the expected pixels are cut to the size
            // asked for: 24 at ratio 2.0 has 48 pixels but an actual size of 24, while 64 gives
            // 48.
            EXPECT_EQ(which.actualSize(QSize(c.size, c.size), c.mode), c.pixels.boundedTo(QSize(c.size, c.size))) << c.size;
        }
    }
    // A disabled picture is not the normal one.
    EXPECT_NE(icon.pixmap(24, QIcon::Disabled).toImage(), icon.pixmap(24, QIcon::Normal).toImage());
    // An unknown name gives a null icon, not a placeholder picture.
    EXPECT_TRUE(StandardIcon(QStringLiteral("no-such-icon")).isNull());
}

// A declared right is held by its word and bit, also where the ribbon does not offer the button.
TEST(OperatorRights, ItemRightsAreTheDeclaredOnes)
{
    const struct
    {
        const char *item;
        int word, bit;
    } cases[] = {{"S_Set", 10, 3}, {"S_Restore", 10, 7}, {"S_Setlan", 10, 8}, {"S_ExportUser", 13, 3}, {"TabSheet28", 2, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        // Three words are tried for each item. The area with the item's own bit grants it. All of
        // bits 0 to 10 except its own refuse it, which for bit 3 is 0x7f7, so a wrongly declared
        // bit is noticed. Its own bit without the area refuses it.
        EXPECT_TRUE(HasItemRight(c.item, Operator("CLERK", {{c.word, 1 | B(c.bit)}})));
        EXPECT_FALSE(HasItemRight(c.item, Operator("CLERK", {{c.word, 0x7ff & ~B(c.bit)}})));
        EXPECT_FALSE(HasItemRight(c.item, Operator("CLERK", {{c.word, B(c.bit)}})));
    }
    // An item that has no declared right is not held, even with a full word 10. That differs from
    // the ribbon, where ApplyOperatorRights leaves S_Init as it was.
    EXPECT_FALSE(HasItemRight("S_Init", Operator("CLERK", {{10, 0x7ff}})));
    EXPECT_FALSE(HasItemRight("NoSuchItem", Operator("CLERK", {{10, 0x7ff}})));
}

TEST(OperatorRights, HasPowerNeedsTheArea)
{
    // The words are 513 for word 4, 4 for word 10 and 1 for word 1: an area with an item, an item
    // without its area, and an area without items.
    const TLoginUser user = Operator("CLERK", {{4, 1 | B(9)}, {10, B(2)}, {1, 1}});
    EXPECT_TRUE(HasPower(4, 9, user));
    // Item 0 asks for the area itself. It is granted here because word 4 also holds an item; word
    // 1 below has the area bit alone and is refused.
    EXPECT_TRUE(HasPower(4, 0, user));
    EXPECT_FALSE(HasPower(4, 8, user));
    EXPECT_FALSE(HasPower(10, 2, user)) << "item without its area";
    EXPECT_FALSE(HasPower(1, 0, user)) << "a word of 1 grants nothing";
    // A word this user was not given must answer false.
    EXPECT_FALSE(HasPower(15, 0, user));
    EXPECT_FALSE(OperatorMay("NoSuchItem", user));
}

TEST(RightsWords, FromBoxes)
{
    // The area bit is stored only together with an item: a ticked area alone gives 0, and with
    // item 2 it gives 5. Items without the area keep their bits, so item 2 alone gives 4.
    struct
    {
        bool area;
        std::uint32_t items;
        std::int32_t word;
    } const cases[] = {
        {true, 0, 0}, {true, B(2), 1 | B(2)}, {false, B(2), B(2)}, {false, 0, 0}, {true, B(1) | B(10), 1 | B(1) | B(10)}};
    for (const auto &c : cases)
        EXPECT_EQ(RightsWordFromBoxes(c.area, c.items), c.word) << c.area << " " << c.items;
    // A granted area needs bit 0 and at least one item bit: 1 has only the area, 6 has only items
    // 1 and 2, and 3 has the area with item 1.
    EXPECT_FALSE(RightsAreaGranted(1));
    EXPECT_FALSE(RightsAreaGranted(6));
    EXPECT_TRUE(RightsAreaGranted(3));
}

// Follows the words from the boxes and back again. Boxes are found by object name, C_Power plus
// the word for an area and a further underscore and item number for an item, so renaming them
// breaks these lookups.
TEST(RightsCheckboxes, AreaWithoutItemsIsStoredAsZeroAndShownEmpty)
{
    TestApplication();
    QWidget page;
    CreateRightsCheckboxes(&page);
    ASSERT_NE(page.findChild<QCheckBox *>("C_Power14_5"), nullptr);
    EXPECT_EQ(page.findChild<QCheckBox *>("C_Power13_6")->text(), QString::fromUtf8("备份数据库"));
    // Word 3 has no area box; reading the page must still give 0 for it, as checked below.
    EXPECT_EQ(page.findChild<QCheckBox *>("C_Power3"), nullptr);

    page.findChild<QCheckBox *>("C_Power1")->setChecked(true);
    page.findChild<QCheckBox *>("C_Power4")->setChecked(true);
    page.findChild<QCheckBox *>("C_Power4_8")->setChecked(true);
    page.findChild<QCheckBox *>("C_Power6_2")->setChecked(true);
    TRightsWords words = ReadRightsCheckboxes(&page);
    EXPECT_EQ(words[1], 0);
    EXPECT_EQ(words[4], 1 | B(8));
    EXPECT_EQ(words[6], B(2)) << "items of an unticked area are stored";
    EXPECT_EQ(words[3], 0);

    // Shown back: the word 1 and the items without their area show nothing ticked.
    words[1] = 1;
    // This is 1029, the area with items 2 and 10. Word 6 still holds 4 from the read above, an
    // item without its area, which is why both of its boxes must come back empty.
    words[10] = 1 | B(2) | B(10);
    ShowRightsCheckboxes(&page, words);
    EXPECT_FALSE(page.findChild<QCheckBox *>("C_Power1")->isChecked());
    EXPECT_FALSE(page.findChild<QCheckBox *>("C_Power6")->isChecked());
    EXPECT_FALSE(page.findChild<QCheckBox *>("C_Power6_2")->isChecked());
    EXPECT_TRUE(page.findChild<QCheckBox *>("C_Power4_8")->isChecked());
    EXPECT_FALSE(page.findChild<QCheckBox *>("C_Power4_7")->isChecked());
    EXPECT_TRUE(page.findChild<QCheckBox *>("C_Power10_10")->isChecked());
    EXPECT_FALSE(page.findChild<QCheckBox *>("C_Power10_1")->isChecked());
    // Reading after showing settles the values: 1029 survives unchanged, while the 1 put into word
    // 1 comes back as 0.
    const TRightsWords again = ReadRightsCheckboxes(&page);
    EXPECT_EQ(again[10], words[10]);
    EXPECT_EQ(again[1], 0);
}
