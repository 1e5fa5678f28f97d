// The attendance-parameter page: both sub-pages stored in BasePara and copied into BasePar, the
// statistics items switched and stored, their report symbols, and the right checked by each action.
#include "attendance/store.h"
#include "settings/attendancerules.h"
#include "settings_fixture.h"

namespace {

// The tests compare three places that must agree after a save: the editor's page, the rows in
// BasePara and Statitems, and the program-wide BasePar and StatRules.
class AttendanceRulesPage : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // BasePar and StatRules outlive a single test, so they are loaded again from this test's
        // fresh database; otherwise values saved by the previous test would still be in them.
        LoadAttendanceParameters(DM->database());
    }

    // BasePar against the stored row, field by field (CustomField aside).
    void ExpectBaseParStored()
    {
        // The overload with three arguments loads into these locals. Loading into BasePar itself
        // would overwrite the very values under comparison, and the check could not fail.
        TBasePar stored;
        std::array<TRULE, StatItemCount> rules;
        LoadAttendanceParameters(DM->database(), stored, rules);
        EXPECT_EQ(BasePar.Cpname, stored.Cpname);
        EXPECT_EQ(BasePar.TwoDay, stored.TwoDay);
        EXPECT_EQ(BasePar.NoIn, stored.NoIn);
        EXPECT_EQ(BasePar.NoOut, stored.NoOut);
        EXPECT_EQ(BasePar.AutoAdd, stored.AutoAdd);
        EXPECT_EQ(BasePar.LateTime, stored.LateTime);
        EXPECT_EQ(BasePar.EarlyTime, stored.EarlyTime);
        EXPECT_EQ(BasePar.AddTime, stored.AddTime);
        EXPECT_EQ(BasePar.DayLong, stored.DayLong);
        EXPECT_EQ(double(BasePar.WOvertime), double(stored.WOvertime));
        EXPECT_EQ(double(BasePar.HOvertime), double(stored.HOvertime));
        EXPECT_EQ(double(BasePar.FOvertime), double(stored.FOvertime));
        EXPECT_EQ(BasePar.AutoAddIn, stored.AutoAddIn);
        EXPECT_EQ(BasePar.AddTimeIn, stored.AddTimeIn);
        EXPECT_EQ(BasePar.DeductIn, stored.DeductIn);
        EXPECT_EQ(BasePar.DeductOut, stored.DeductOut);
        EXPECT_EQ(BasePar.MinWorkLong, stored.MinWorkLong);
        EXPECT_EQ(BasePar.MaxWorkLong, stored.MaxWorkLong);
        EXPECT_EQ(BasePar.RestDays, stored.RestDays);
        // Both arrays list the nine bounds in the same order, so one comparison covers them. The
        // values are compared exactly, without a tolerance.
        const std::array<double, 9> mine{BasePar.gw_leave1, BasePar.gw_leave2, BasePar.gw_leave3,
                                         BasePar.gr_leave1, BasePar.gr_leave2, BasePar.gr_leave3,
                                         BasePar.gh_leave1, BasePar.gh_leave2, BasePar.gh_leave3};
        const std::array<double, 9> theirs{stored.gw_leave1, stored.gw_leave2, stored.gw_leave3,
                                           stored.gr_leave1, stored.gr_leave2, stored.gr_leave3,
                                           stored.gh_leave1, stored.gh_leave2, stored.gh_leave3};
        EXPECT_EQ(mine, theirs);
    }

    // StatRules against the stored items.
    void ExpectStatRulesStored()
    {
        // Only the rules are of interest here; par is needed because the load fills both.
        TBasePar par;
        std::array<TRULE, StatItemCount> stored;
        LoadAttendanceParameters(DM->database(), par, stored);
        for (int i = 0; i < StatItemCount; ++i) {
            // The item's key is added to each failure message, since the loop repeats the same
            // seven checks for every item.
            SCOPED_TRACE(StatItemKeys[size_t(i)]);
            const TRULE &a = StatRules[size_t(i)], &b = stored[size_t(i)];
            EXPECT_EQ(a.Name, b.Name);
            EXPECT_EQ(a.Dname, b.Dname);
            EXPECT_EQ(double(a.Dcount), double(b.Dcount));
            EXPECT_EQ(a.Scontrol, b.Scontrol);
            EXPECT_EQ(a.AddAll, b.AddAll);
            EXPECT_EQ(a.Times, b.Times);
            EXPECT_EQ(a.Showas, b.Showas);
        }
    }
};

TEST_P(AttendanceRulesPage, RestDaysAreTheBitsOfTheTickedWeekdays)
{
    // Box k contributes 2 to the power k, starting with Monday at bit 0. Saturday and Sunday are
    // boxes 5 and 6, so 32 + 64 = 96; Monday and Wednesday are boxes 0 and 2, so 1 + 4 = 5; all
    // seven give 127.
    const struct
    {
        std::array<bool, RestDayBoxes> boxes;
        int stored;
    } cases[] = {
        {{false, false, false, false, false, true, true}, 96}, // Saturday and Sunday
        {{false, false, false, false, false, false, false}, 0},
        {{true, true, true, true, true, true, true}, 127},
        {{true, false, true, false, false, false, false}, 5}, // Monday and Wednesday
    };
    TAttendanceRulesEditor editor(*DM, op);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // A page is taken from Show for each case, so the fields not set below carry the values
        // stored at that moment.
        TAttendanceParameterEditors page = editor.Show().parameters;
        page.restDays = c.boxes;
        // The second-day box follows the parity of the expected number, which exercises both
        // states without another column: off for 96 and 0, on for 127 and 5. The stored Twoday
        // must then equal the same remainder, 0 or 1.
        page.secondDay = c.stored % 2 == 1;
        ASSERT_EQ(editor.SaveParameters(page), TActionOutcome::Done);
        EXPECT_EQ(Scalar("select RestDays from BasePara").toInt(), c.stored);
        EXPECT_EQ(Scalar("select Twoday from BasePara").toInt(), c.stored % 2);
        EXPECT_EQ(BasePar.RestDays, c.stored);
        // The number is taken apart again when the page is shown, so the boxes must come back
        // exactly as ticked.
        EXPECT_EQ(editor.Show().parameters.restDays, c.boxes);
    }
}

TEST_P(AttendanceRulesPage, ZeroWeightsBecomeOneAndBoundsThatAreNoNumberZero)
{
    // The row and BasePar get different custom fields on purpose. If saving reloaded the whole row
    // into BasePar, the "Locker" entry would be lost from memory, which the check on CustomField
    // below would catch.
    Exec("update BasePara set CustomField = 'Badge,'");
    BasePar.CustomField = "Badge,Locker,"; // as the system parameters page keeps it
    TAttendanceRulesEditor editor(*DM, op);
    TAttendanceParameterEditors page = editor.Show().parameters;
    page.dayLong = 450;
    page.noIn = true;
    page.lateTime = 35;
    page.autoAddIn = true;
    page.addTimeIn = 25;
    page.deductOut = true;
    page.maxWorkLong = 5000; // beyond the spin's range: its maximum
    // Both spellings of zero are replaced by 1, while 0.5 is kept as a valid weight.
    page.weights = {"0", "0.00", "0.5"};
    // The bounds are more lenient than the weights: empty, "abc", "." and "1.2.3" are no numbers
    // and become 0, "0" stays 0, and " 3 " is read as 3 despite its spaces.
    page.levelBounds = {"", "8", "abc", ".", "2.5", "1.2.3", "24", "0", " 3 "};
    ASSERT_EQ(editor.SaveParameters(page), TActionOutcome::Done);

    // SaveParameters writes the corrected weights back to the page it was given, as "1" and not
    // yet with two decimals.
    EXPECT_EQ(page.weights, (std::array<QString, 3>{"1", "1", "0.5"}));
    EXPECT_EQ(Scalar("select WOvertime from BasePara").toDouble(), 1.0);
    EXPECT_EQ(Scalar("select HOvertime from BasePara").toDouble(), 1.0);
    EXPECT_EQ(Scalar("select FOvertime from BasePara").toDouble(), 0.5);
    // These are the nine texts above after reading, in the order of the column names below:
    // positions 0 to 2 are the gw columns, 3 to 5 the gr columns, 6 to 8 the gh columns.
    const std::array<double, 9> bounds{0, 8, 0, 0, 2.5, 0, 24, 0, 3};
    const char *columns[] = {"gw_leave1", "gw_leave2", "gw_leave3", "gr_leave1", "gr_leave2",
                             "gr_leave3", "gh_leave1", "gh_leave2", "gh_leave3"};
    for (size_t k = 0; k < bounds.size(); ++k)
        EXPECT_EQ(Scalar(QStringLiteral("select %1 from BasePara").arg(columns[k])).toDouble(), bounds[k]) << columns[k];
    EXPECT_EQ(Scalar("select Workdaylong from BasePara").toInt(), 450);
    // The 5000 entered above is limited to the spin's maximum and stored, not refused.
    EXPECT_EQ(Scalar("select MaxWorkLong from BasePara").toInt(), MaxWorkLongSpin.maximum);
    // Saving changes the existing row; a second row would make the other single-value queries
    // ambiguous.
    EXPECT_EQ(Scalar("select count(*) from BasePara").toInt(), 1);

    ExpectBaseParStored();
    EXPECT_EQ(BasePar.CustomField, "Badge,Locker,");
    // One save gives one log line and one message, although two of the sub-page's weights and
    // several bounds were corrected on the way.
    EXPECT_EQ(LogLines(), QStringList{QString::fromUtf8("参数设定")});
    EXPECT_EQ(op.informed, QStringList{Box("设置成功！")});
    EXPECT_EQ(op.pictures, QList<InfoPicture>{InfoPicture::Information});

    // Shown again: weights with two decimals, bounds as their shortest text.
    const TAttendanceParameterEditors shown = editor.Show().parameters;
    EXPECT_EQ(shown.weights, (std::array<QString, 3>{"1.00", "1.00", "0.50"}));
    EXPECT_EQ(shown.levelBounds[1], "8");
    EXPECT_EQ(shown.levelBounds[4], "2.5");
    EXPECT_TRUE(shown.noIn);
    EXPECT_TRUE(shown.deductOut);
}

TEST_P(AttendanceRulesPage, AWeightThatIsNoNumberStoresNothing)
{
    TAttendanceRulesEditor editor(*DM, op);
    // A copy of the parameters is taken before the attempts, because BasePar itself is what must
    // stay unchanged.
    const TBasePar before = BasePar;
    // An empty weight is refused here, whereas an empty bound counts as 0.
    for (const char *weight : {"", ".", "1.2.3", "x"}) {
        SCOPED_TRACE(weight);
        TAttendanceParameterEditors page = editor.Show().parameters;
        // A valid change accompanies each bad weight. It must not be stored either, since a
        // refused save is refused as a whole.
        page.dayLong = 300;
        page.weights[1] = QString::fromLatin1(weight);
        EXPECT_EQ(editor.SaveParameters(page), TActionOutcome::Refused);
    }
    EXPECT_EQ(Scalar("select Workdaylong from BasePara").toInt(), before.DayLong);
    EXPECT_EQ(BasePar.DayLong, before.DayLong);
    EXPECT_TRUE(LogLines().isEmpty());
    // Four bad weights give four messages, and the last one quotes the text that was typed.
    EXPECT_EQ(op.informed.size(), 4);
    EXPECT_EQ(op.informed.last(), Box("'x' 不是有效的数字"));
    EXPECT_EQ(op.pictures.last(), InfoPicture::Failure);
}

TEST_P(AttendanceRulesPage, PickingLateAfterEditingNormalStoresNormalSilentlyThenShowsLate)
{
    // The values for Late are chosen to be recognisable on the page: unit 2, count 1.25, rounding
    // up, added up, symbol LT. When Late is shown later, each editor can be traced back to its
    // column.
    Exec("update Statitems set Units = 2, MinUnit = 1.25, SRControl = 1, Isaddup = 1, Istimes = 0, Showas = 'LT' "
         "where Itemname = 'Late'");
    // The fixture loaded StatRules before the update above, so without this reload the editor
    // would show the former Late.
    LoadAttendanceParameters(DM->database());
    TAttendanceRulesEditor editor(*DM, op);
    TStatItemEditors item = editor.Show().item;
    // SwitchItem uses its second argument both ways: it stores the item being left from these
    // editors, then fills them with the item being picked.
    ASSERT_EQ(editor.SwitchItem(ItemLeave, item), TActionOutcome::Done);
    EXPECT_EQ(editor.editedItem(), ItemLeave);
    item = editor.Show().item;
    EXPECT_EQ(editor.editedItem(), 0); // opening starts again at "正常"

    item.unitIndex = 1;
    item.count = "0.5";
    // With neither rounding box set, 2 goes to SRControl. The stored 1 of Late comes back below as
    // the round-up box.
    item.roundDown = false;
    item.roundUp = false; // to the nearest
    item.symbol = "NM";
    ASSERT_EQ(editor.SwitchItem(ItemLate, item), TActionOutcome::Done);
    // Switching stores without a message or log line; only the item's own button gives those.
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_EQ(Scalar("select Units from Statitems where Itemname = 'Normal'").toInt(), 1);
    EXPECT_EQ(Scalar("select MinUnit from Statitems where Itemname = 'Normal'").toDouble(), 0.5);
    EXPECT_EQ(Scalar("select SRControl from Statitems where Itemname = 'Normal'").toInt(), 2);
    EXPECT_EQ(Scalar("select Showas from Statitems where Itemname = 'Normal'").toString(), "NM");
    EXPECT_EQ(editor.editedItem(), ItemLate);
    // From here on the editors hold Late as it was updated at the start, no longer the values
    // typed for Normal.
    EXPECT_EQ(item.unitIndex, 2);
    EXPECT_EQ(item.count, "1.25");
    EXPECT_FALSE(item.roundDown);
    EXPECT_TRUE(item.roundUp);
    EXPECT_TRUE(item.addAll);
    EXPECT_EQ(item.symbol, "LT");

    // A minimum unit that is no number keeps everything on the item shown.
    item.count = "1..5";
    // The unit is changed along with the bad count, so that a partial store would show as unit 0
    // instead of 2.
    item.unitIndex = 0;
    EXPECT_EQ(editor.SwitchItem(ItemAbsent, item), TActionOutcome::Refused);
    EXPECT_EQ(editor.editedItem(), ItemLate);
    // The typed text is left in the editor so that the operator can correct it.
    EXPECT_EQ(item.count, "1..5");
    EXPECT_EQ(Scalar("select Units from Statitems where Itemname = 'Late'").toInt(), 2);
    // The rules in memory must stay in step with the row, so both are checked for the former unit.
    EXPECT_EQ(StatRules[ItemLate].Dname, 2);

    // The item's own button: a minimum unit of 0 becomes 1; log and message.
    op.informed.clear();
    item.count = "0";
    ASSERT_EQ(editor.SaveItem(item), TActionOutcome::Done);
    EXPECT_EQ(item.count, "1");
    EXPECT_EQ(Scalar("select MinUnit from Statitems where Itemname = 'Late'").toDouble(), 1.0);
    // The single line comes from this save, which also confirms that the earlier switches added
    // none.
    EXPECT_EQ(LogLines(), QStringList{QString::fromUtf8("参数设定-考勤统计项目")});
    EXPECT_EQ(op.informed, QStringList{Box("设置成功！")});
    ExpectStatRulesStored();
}

TEST_P(AttendanceRulesPage, ReportSymbolsAreCutOnACharacterBoundary)
{
    // In code page 936 a Latin letter takes one byte and a Chinese character two, and a symbol may
    // fill two bytes. "A迟" needs 1 + 2 = 3, and cutting it at two bytes would split the second
    // character, so only "A" remains.
    FontSet.CodePage = 936;
    const struct
    {
        const char *typed, *stored;
    } cases[] = {
        {"AB", "AB"},   // two Latin letters
        {"迟", "迟"},   // one double-byte character
        {"A迟", "A"},   // a letter and a double-byte character: the letter
        {"迟到", "迟"}, // two double-byte characters: the first
        {"ABC", "AB"},  {"", ""},
    };
    TAttendanceRulesEditor editor(*DM, op);
    TStatItemEditors item = editor.Show().item;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        item.symbol = QString::fromUtf8(c.typed);
        ASSERT_EQ(editor.SaveItem(item), TActionOutcome::Done);
        EXPECT_EQ(Scalar("select Showas from Statitems where Itemname = 'Normal'").toString(), QString::fromUtf8(c.stored));
        EXPECT_EQ(StatRules[ItemNormal].Symbol(), QString::fromUtf8(c.stored));

        // A symbol stored longer (by an older program) is cut the same way when it is loaded.
        Exec("update Statitems set Showas = :s where Itemname = 'Early'", {{"s", QString::fromUtf8(c.typed)}});
        // This covers the other way in: Normal was cut when saved, Early is cut when loaded, and
        // both must end at the same character.
        LoadStatItem(DM->database(), ItemEarly, "Early");
        EXPECT_EQ(StatRules[ItemEarly].Symbol(), QString::fromUtf8(c.stored));
    }
}

TEST_P(AttendanceRulesPage, AnOperatorWithoutTheRightIsRefusedByTheActions)
{
    LoginUser.Power[1] = SystemWord({4, 5, 6, 7, 8}); // every settings item but the attendance parameters
    TAttendanceRulesEditor editor(*DM, op);
    // The page can still be shown without the right; the check sits in the three actions that
    // store.
    TAttendanceRulesEditor::TPage page = editor.Show();
    page.parameters.dayLong = 600;
    // Unit 2 and the day length of 600 are markers: finding either in the database would mean that
    // a refused action had stored it.
    page.item.unitIndex = 2;
    EXPECT_EQ(editor.SaveParameters(page.parameters), TActionOutcome::Refused);
    EXPECT_EQ(editor.SwitchItem(ItemLate, page.item), TActionOutcome::Refused);
    EXPECT_EQ(editor.SaveItem(page.item), TActionOutcome::Refused);
    // A refused switch must not move on to Late, or a later save would write these editors to the
    // wrong item.
    EXPECT_EQ(editor.editedItem(), 0);
    EXPECT_NE(Scalar("select Workdaylong from BasePara").toInt(), 600);
    EXPECT_NE(Scalar("select Units from Statitems where Itemname = 'Normal'").toInt(), 2);
    EXPECT_TRUE(LogLines().isEmpty());
    // One message per action, three in total, with the failure picture each time.
    EXPECT_EQ(op.informed, QStringList(3, Box("没有操作权限！")));
    EXPECT_EQ(op.pictures, QList<InfoPicture>(3, InfoPicture::Failure));
}

STLX_BOTH_KINDS(AttendanceRulesPage);

} // namespace
