// The wizard's rules step: the built-in parameters stored on Next without the level bounds, the items
// reloaded at every entry and stored one at a time, and the conversion error that keeps the wizard on
// the step; on both databases, with nobody logged in.
#include "attendance/store.h"
#include "settings/wizard/rulesstep.h"
#include "settings_fixture.h"

#include <functional>

namespace {

class WizardRulesTest : public SettingsTest
{
protected:
    // The base SetUp comes first because the step is built from *DM. LoginUser is replaced by an
    // empty one to stand for nobody logged in, and the rules are reset so that a name found in
    // them later was loaded by the step.
    void SetUp() override
    {
        SettingsTest::SetUp();
        LoginUser = TLoginUser();
        for (auto &rule : m_rules)
            rule = TRULE();
        m_step = std::make_unique<TFrmKQset>(*DM, op, m_context, m_rules);
        m_step->csh(&m_result);
    }

    TWizardContext m_context;
    TStepResult m_result;
    std::array<TRULE, StatItemCount> m_rules;
    // Declared last and so destroyed first: the step writes its outcome into m_result and loads
    // the items into m_rules, so both have to outlive it.
    std::unique_ptr<TFrmKQset> m_step;
};

TEST_P(WizardRulesTest, NextUntouchedStoresTheBuiltInValuesAndLeavesTheLevelBounds)
{
    // The first eighteen values all differ from the built-in ones (300 against 480 for
    // Workdaylong, 7 against 60 for Latetime), so a column that Next fails to write shows up. The
    // nine gw_, gr_ and gh_ columns get values that must still be there afterwards.
    Exec("update BasePara set Workdaylong = 300, Twoday = 1, Noclockin = 1, Noclockout = 1, Latetime = 7, Leavetime = 8, "
         "MinWorkLong = 20, MaxWorkLong = 900, OvertimeIn = 9, Overtime = 11, Isovertime = 1, IsovertimeIn = 1, "
         "DeductIn = 1, DeductOut = 1, RestDays = 3, WOvertime = 5, HOvertime = 6, FOvertime = 7, gw_leave1 = 2.5, "
         "gw_leave2 = 3, gw_leave3 = 4, gr_leave1 = 5, gr_leave2 = 6, gr_leave3 = 7, gh_leave1 = 8, gh_leave2 = 9, "
         "gh_leave3 = 10");
    // A copy taken before the step runs, to show that storing the parameters does not change the
    // day length held in memory.
    const TBasePar before = BasePar;
    m_step->inReturn();
    EXPECT_TRUE(m_result.canNext);
    m_step->outReturn();
    EXPECT_TRUE(m_result.canNext);
    EXPECT_TRUE(m_result.errStr.isEmpty());

    const QStringList columns = {"Workdaylong", "Twoday",    "Latetime",  "Leavetime",  "MinWorkLong", "MaxWorkLong",
                                 "OvertimeIn",  "Overtime",  "Noclockin", "Noclockout", "Isovertime",  "IsovertimeIn",
                                 "DeductIn",    "DeductOut", "RestDays",  "WOvertime",  "HOvertime",   "FOvertime",
                                 "gw_leave1",   "gw_leave2", "gw_leave3", "gr_leave1",  "gr_leave2",   "gr_leave3",
                                 "gh_leave1",   "gh_leave2", "gh_leave3"};
    // Matched to columns by position: eighteen built-in values, then the nine level bounds as set
    // by the update above. The loop runs over columns, so a column added there needs its value at
    // the same place here.
    const QList<double> expected = {480, 0, 60, 60, 10, 720, 60, 60, 0, 0, 0, 0, 0, 0, 96, 1, 2, 3, 2.5, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int i = 0; i < columns.size(); ++i)
        EXPECT_DOUBLE_EQ(Scalar("select " + columns[i] + " from BasePara").toDouble(), expected[i]) << columns[i].toStdString();
    // Next must update the existing row; inserting a second one would leave two sets of
    // parameters.
    EXPECT_EQ(Scalar("select count(*) from BasePara").toInt(), 1);
    EXPECT_EQ(BasePar.DayLong, before.DayLong) << "the parameters in memory wait for the main program";
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_TRUE(LogLines().isEmpty());
}

TEST_P(WizardRulesTest, ItemsAreStoredWhenAnotherIsPickedAndOnNext)
{
    m_step->inReturn(); // creates the missing item rows
    // The row is changed behind the step's back, so the 15 seen further down can come only from
    // the reload at the second entry.
    Exec("update Statitems set MinUnit = 15, Units = 1 where Itemname = 'Late'");
    m_step->inReturn();
    EXPECT_EQ(m_rules[ItemLate].Name, QStringLiteral("Late")) << "every item is loaded at entry";
    m_step->item.count = QStringLiteral("30");
    m_step->item.roundDown = false;
    m_step->item.roundUp = true;
    // The click first stores the item being shown, Normal, with 30 and rounding up (SRControl 1),
    // and then fills the editors from Late. In the reverse order Normal's edits would be
    // overwritten before they were saved.
    ASSERT_TRUE(m_step->T_xmClick(ItemLate));
    EXPECT_EQ(Scalar("select MinUnit from Statitems where Itemname = 'Normal'").toDouble(), 30);
    EXPECT_EQ(Scalar("select SRControl from Statitems where Itemname = 'Normal'").toInt(), 1);
    EXPECT_EQ(m_step->item.count, QStringLiteral("15")) << "the editors show Late";
    EXPECT_EQ(m_step->item.unitIndex, 1);
    EXPECT_EQ(m_step->editedItem(), int(ItemLate));

    // An edit not yet stored is gone after the step is entered again.
    m_step->item.count = QStringLiteral("45");
    m_step->inReturn();
    // Entry reads the editors again from the database, so 45 gives way to the stored 15. Late
    // stays the item being edited, which is why the 5 typed next ends up in Late's row.
    EXPECT_EQ(m_step->item.count, QStringLiteral("15"));

    m_step->item.count = QStringLiteral("5");
    m_step->outReturn();
    EXPECT_TRUE(m_result.canNext);
    EXPECT_EQ(Scalar("select MinUnit from Statitems where Itemname = 'Late'").toDouble(), 5);
}

TEST_P(WizardRulesTest, NumbersThatAreNoNumbersKeepTheWizardOnTheStep)
{
    m_step->inReturn();
    // A bad minimum unit stops the item switch and Next before anything is stored.
    m_step->item.count = QStringLiteral("x");
    // The failed conversion leaves the switch undone: the edited item is still 0, and the operator
    // sees the message at once. Next instead hands the same text over in errStr.
    EXPECT_FALSE(m_step->T_xmClick(ItemLate));
    EXPECT_EQ(m_step->editedItem(), 0);
    EXPECT_EQ(op.informed, QStringList{m_context.WizardCaption + "|'x' 不是有效的数字"});
    m_step->outReturn();
    EXPECT_FALSE(m_result.canNext);
    EXPECT_EQ(m_result.errStr, QStringLiteral("'x' 不是有效的数字"));

    // A bad weight stops the parameters after the shown item was stored; a zero weight is stored as 1.
    m_step->inReturn();
    m_step->item.count = QStringLiteral("20");
    m_step->parameters.dayLong = 600;
    // The weights are converted in order: "0" becomes 1, then "abc" fails. The shown item was
    // stored before that, so its 20 is in the database, while the day length of 600 is not,
    // because the parameters are written after all of them are converted.
    m_step->parameters.weights = {"0", "abc", "3"};
    m_step->outReturn();
    EXPECT_FALSE(m_result.canNext);
    EXPECT_EQ(m_result.errStr, QStringLiteral("'abc' 不是有效的数字"));
    EXPECT_EQ(Scalar("select MinUnit from Statitems where Itemname = 'Normal'").toDouble(), 20);
    EXPECT_NE(Scalar("select Workdaylong from BasePara").toInt(), 600);

    m_step->inReturn();
    // Just the weights are typed again. The 600 for the day length is left from the refused
    // attempt, so finding it stored shows that entering the step does not reset the parameters.
    m_step->parameters.weights = {"0", "2.5", "3"};
    m_step->outReturn();
    EXPECT_TRUE(m_result.canNext);
    EXPECT_EQ(Scalar("select Workdaylong from BasePara").toInt(), 600) << "typed parameters stay across entries";
    EXPECT_DOUBLE_EQ(Scalar("select WOvertime from BasePara").toDouble(), 1);
    EXPECT_DOUBLE_EQ(Scalar("select HOvertime from BasePara").toDouble(), 2.5);
    // The replacement of 0 by 1 reaches the editor as well as the database, so the operator sees
    // the weight that was stored.
    EXPECT_EQ(m_step->parameters.weights[0], QStringLiteral("1"));
}

TEST_P(WizardRulesTest, ACorrectedValueGetsPastTheStepWithoutLeavingIt)
{
    // One refused Next, then the value corrected on the same entry: the second Next must pass and carry
    // no message from the first.
    struct Case
    {
        const char *what;
        // spoil types the value that makes Next fail, mend the one that must pass; both change
        // just the step's editors.
        std::function<void(TFrmKQset &)> spoil, mend;
        // Holds a complete select statement, not a bare column name; it is given to Scalar as it
        // stands.
        const char *column;
        double stored;
    };
    const Case cases[] = {
        {"minimum unit", [](TFrmKQset &s) { s.item.count = QStringLiteral("x"); },
         [](TFrmKQset &s) { s.item.count = QStringLiteral("25"); }, "select MinUnit from Statitems where Itemname = 'Normal'",
         25},
        {"overtime weight",
         [](TFrmKQset &s) {
             // Just the middle weight is bad. It is the one stored as HOvertime, the column read
             // at the end of the case.
             s.parameters.weights = {"1", "abc", "3"};
         },
         [](TFrmKQset &s) {
             s.parameters.weights = {"1", "4", "3"};
         },
         "select HOvertime from BasePara", 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both calls belong to the start of a case. Neither is repeated between the two outReturn
        // calls below, so outReturn itself has to set canNext again and empty errStr; otherwise
        // the first refusal would hold the wizard on the step.
        m_step->csh(&m_result);
        m_step->inReturn();
        c.spoil(*m_step);
        m_step->outReturn();
        // ASSERT and not EXPECT: if the spoiled value were accepted, the second Next would prove
        // nothing.
        ASSERT_FALSE(m_result.canNext);
        ASSERT_FALSE(m_result.errStr.isEmpty());
        c.mend(*m_step);
        m_step->outReturn();
        EXPECT_TRUE(m_result.canNext);
        EXPECT_TRUE(m_result.errStr.isEmpty()) << m_result.errStr.toStdString();
        EXPECT_DOUBLE_EQ(Scalar(c.column).toDouble(), c.stored);
    }
}

STLX_BOTH_KINDS(WizardRulesTest);

} // namespace
