// The wizard's host: the opening run, Next and Back with their runs, the schema upgrade on every entry
// of the departments step, the end of the wizard below and on step 7, and a page asking to end it.
#include "wizard_fixture.h"

#include "platform/appdir.h"

#include <QTemporaryDir>

namespace {

// GoogleTest builds a new fixture object for each test, so each one works in a temporary
// application directory of its own. The tests build their harness themselves, because some need a
// new wizard for each round.
class WizardHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The directory has to exist before SetAppDir is given its path, hence the ASSERT between
        // the two.
        EnsureApplication();
        ASSERT_TRUE(m_dir.isValid());
        SetAppDir(m_dir.path());
        // No database: the upgrade hook finds no connection and does nothing.
        DM = nullptr;
    }
    // The tests read an empty value as "the end of the wizard was not recorded"; after FormClose
    // they expect some text here and do not check which.
    QString FirstTime() { return AttIni().readString(QStringLiteral("System"), QStringLiteral("firstTime")); }
    // From the opening run to step n (every page after step 1 allows Next).
    void AdvanceTo(WizardHarness &w, int n)
    {
        // The order matters: Start plays the opening run, and step 1 refuses Next until
        // FillCompany has typed the company fields. The loop also stops when the wizard asks to
        // close, since stepnum would then not reach n and the loop might not end; the ASSERT
        // reports that case.
        w.Start();
        w.FillCompany();
        while (w.host.stepnum() < n && !w.host.closeRequested())
            w.Next();
        ASSERT_EQ(w.host.stepnum(), n);
    }

    // QTemporaryDir deletes the directory when the fixture is destroyed, so nothing written there
    // outlives the test.
    QTemporaryDir m_dir;
};

using Look = TGuideHost::MarkerLook;

TEST_F(WizardHostTest, OpeningRunEndsAtMarkerOne)
{
    WizardHarness w(nullptr, 1);
    w.host.FormShow();
    EXPECT_EQ(w.host.currentStep(), 1) << "step 1's page is shown at once";
    EXPECT_EQ(w.host.stepnum(), 0);
    EXPECT_FALSE(w.host.nextEnabled());
    EXPECT_EQ(w.host.markerLook(5), Look::Empty);
    // Next waits for the opening run.
    w.host.Next();
    EXPECT_TRUE(w.op.informed.isEmpty());
    ASSERT_TRUE(w.Run());
    EXPECT_EQ(w.host.stepnum(), 1);
    EXPECT_EQ(w.ticks, 45);
    // The bar's right edge is its fixed left plus its current width. Two neighbouring pixels are
    // accepted as the resting place under marker 1.
    const int right = TGuideHost::BarLeft + w.host.barWidth();
    EXPECT_TRUE(right == 108 || right == 109) << right;
    EXPECT_EQ(w.host.contentHeight(), TGuideHost::ContentHeight);
    EXPECT_TRUE(w.host.nextEnabled());
    EXPECT_FALSE(w.host.backEnabled());
    EXPECT_EQ(w.host.markerLook(1), Look::Current);
    for (int i = 2; i <= 7; ++i)
        EXPECT_EQ(w.host.markerLook(i), Look::NotReached) << i;
}

TEST_F(WizardHostTest, CompanyStepNeedsItsFourFieldsAndCarriesTheProfile)
{
    WizardHarness w(nullptr, 1);
    w.Start();
    const QString refused = w.context.WizardCaption + '|' + MessageSectionText("Msg214", "*号信息必填");
    w.Next();
    // The list holds one entry per refusal: one after the empty form, two after the form that
    // lacks just the country.
    EXPECT_EQ(w.op.informed, QStringList{refused});
    w.FillCompany();
    w.PageOf<TFrmGSset>(1)->typed.country.clear();
    w.Next();
    EXPECT_EQ(w.op.informed, QStringList({refused, refused}));
    EXPECT_EQ(w.host.currentStep(), 1);

    w.PageOf<TFrmGSset>(1)->typed.country = QStringLiteral("  "); // blanks count as filled
    w.PageOf<TFrmGSset>(1)->typed.telephone = QStringLiteral("555");
    // Here the host's own Next is called without playing the run, so the state between the click
    // and the end of the run can be checked: currentStep is already 2 while stepnum is still 1.
    w.host.Next();
    EXPECT_EQ(w.host.currentStep(), 2) << "the target page is entered when the run starts";
    EXPECT_EQ(w.host.stepnum(), 1);
    EXPECT_EQ(w.host.steppnl(), 23);
    EXPECT_EQ(w.host.contentHeight(), 0);
    EXPECT_FALSE(w.host.nextEnabled());
    w.host.Tick();
    // One tick adds steppnl to the content height, 0 + 23 = 23. As 17 such steps give 391 and 18
    // give 414, the 400 expected after the run is not a sum of whole steps: the height has to stop
    // at its limit.
    EXPECT_EQ(w.host.contentHeight(), 23);
    ASSERT_TRUE(w.Run());
    EXPECT_EQ(w.host.stepnum(), 2);
    EXPECT_EQ(w.host.contentHeight(), 400);
    // The step result carries what was typed, without trimming: the two blanks come through as
    // they are.
    EXPECT_EQ(w.host.StepResult().regResult.country, QStringLiteral("  "));
    EXPECT_EQ(w.host.StepResult().regResult.telephone, QStringLiteral("555"));
    EXPECT_EQ(w.host.StepResult().regResult.Company, QStringLiteral("Acme"));
}

TEST_F(WizardHostTest, BackUnmarksTheStepAtOnceAndKeepsThePage)
{
    WizardHarness w(nullptr, 1);
    AdvanceTo(w, 2);
    // The pointer is kept to compare after Back: the same object must be shown again, which is why
    // the typed company name is still there.
    TFrmGuideMode *first = w.host.page(1);
    w.host.Back();
    EXPECT_EQ(w.host.markerLook(2), Look::NotReached);
    EXPECT_EQ(w.host.markerLook(1), Look::Reached);
    EXPECT_EQ(w.host.currentStep(), 1);
    ASSERT_TRUE(w.Run());
    EXPECT_EQ(w.host.stepnum(), 1);
    EXPECT_EQ(w.host.page(1), first);
    EXPECT_EQ(w.PageOf<TFrmGSset>(1)->typed.Company, QStringLiteral("Acme"));
    EXPECT_FALSE(w.host.backEnabled());
    w.host.Back(); // nothing before step 1
    // A stepdir of 0 means that no run was started, so this Back had no effect on the wizard's
    // movement.
    EXPECT_EQ(w.host.stepdir(), 0);
}

TEST_F(WizardHostTest, DepartmentsStepUpgradesOnEveryEntry)
{
    WizardHarness w(nullptr, 1);
    AdvanceTo(w, 3);
    // The count follows entries of step 3: 1 on arrival from step 2, still 1 while going on to
    // step 4, 2 after coming back, and still 2 after leaving towards step 2.
    EXPECT_EQ(w.upgrades, 1);
    w.Next();
    EXPECT_EQ(w.host.stepnum(), 4);
    w.Back();
    EXPECT_EQ(w.host.stepnum(), 3);
    EXPECT_EQ(w.upgrades, 2);
    w.Back();
    EXPECT_EQ(w.upgrades, 2);
}

TEST_F(WizardHostTest, ClosingBelowStepSevenEndsTheProgram)
{
    for (int step : {1, 4, 6}) {
        WizardHarness w(nullptr, 1);
        AdvanceTo(w, step);
        EXPECT_FALSE(w.host.FormClose()) << step;
        EXPECT_FALSE(FirstTime().isEmpty()) << step;
        // The rounds share one application directory. Without the removal, the firstTime entry of
        // the step 1 round would satisfy the check for steps 4 and 6.
        QFile::remove(AttIniPath());
    }
    // During the run from step 6 to step 7 the step is still 6.
    WizardHarness w(nullptr, 1);
    AdvanceTo(w, 6);
    // The run is left unplayed on purpose. FormClose must decide by stepnum, which is still 6, and
    // not by currentStep, which is already 7.
    w.host.Next();
    EXPECT_EQ(w.host.currentStep(), 7);
    EXPECT_FALSE(w.host.FormClose());
}

TEST_F(WizardHostTest, StepSevenLetsTheStartUpGoOn)
{
    WizardHarness w(nullptr, 1);
    AdvanceTo(w, 7);
    EXPECT_TRUE(w.host.FormClose());
    EXPECT_FALSE(FirstTime().isEmpty());

    // Next on step 7: no further page, the bar runs to the track's end and the wizard closes.
    WizardHarness last(nullptr, 1);
    AdvanceTo(last, 7);
    // There is no page to bring in, so steppnl and the content height are 0 and just the bar
    // moves. The close request comes with the end of this run.
    last.host.Next();
    EXPECT_EQ(last.host.currentStep(), 7);
    EXPECT_EQ(last.host.steppnl(), 0);
    EXPECT_EQ(last.host.contentHeight(), 0);
    ASSERT_TRUE(last.Run());
    EXPECT_EQ(last.host.barWidth(), TGuideHost::TrackWidth);
    EXPECT_TRUE(last.host.closeRequested());
    EXPECT_TRUE(last.host.FormClose());
}

TEST_F(WizardHostTest, APageAskingToEndShowsMsg220AndEndsTheProgram)
{
    WizardHarness w(nullptr, 1);
    AdvanceTo(w, 2);
    auto *page = w.PageOf<PlainPage>(2);
    page->exit = true;
    w.host.Next();
    // The message must be the last one, not the sole one; earlier messages are not looked at here.
    EXPECT_EQ(w.op.informed.last(), w.context.WizardCaption + '|' + MessageSectionText("Msg220", "检测到数据库有数据,向导退出"));
    EXPECT_TRUE(w.host.closeRequested());
    EXPECT_EQ(w.host.currentStep(), 3) << "the same Next still enters the following step";
    EXPECT_EQ(w.upgrades, 1);
    EXPECT_FALSE(w.host.FormClose());
    EXPECT_FALSE(FirstTime().isEmpty());
}

TEST_F(WizardHostTest, RefusedNextShowsThePagesText)
{
    WizardHarness w(nullptr, 1);
    AdvanceTo(w, 2);
    // The page's refusal must leave the wizard where it was: the page's text is shown, currentStep
    // stays 2 and stepdir 0 shows that no run began.
    w.PageOf<PlainPage>(2)->allow = false;
    w.host.Next();
    EXPECT_EQ(w.op.informed.last(), w.context.WizardCaption + QStringLiteral("|refused"));
    EXPECT_EQ(w.host.currentStep(), 2);
    EXPECT_EQ(w.host.stepdir(), 0);
}

} // namespace
