#pragma once
// The set-up wizard's host with the real company, database, departments and employees steps on the
// test's data module, and plain pages for steps 5 to 7 that allow Next; a scripted operator keeps
// every box the wizard shows.
#include "dbtest.h"
#include "core/login/pageaction.h"
#include "settings/wizard/companystep.h"
#include "settings/wizard/databasestep.h"
#include "settings/wizard/departmentsstep.h"
#include "settings/wizard/employeesstep.h"
#include "settings/wizard/guidehost.h"
#include "tests/support/scriptedoperator.h"

#include "core/db/upgrade.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/inifile.h"

// A page that answers as told and counts how often it was entered and left.
class PlainPage : public TFrmGuideMode
{
public:
    bool allow = true;
    bool exit = false;
    int entries = 0, leaves = 0;
    void inReturn() override
    {
        ++entries;
        psr->canNext = allow;
        psr->errStr = QStringLiteral("refused");
    }
    void outReturn() override
    {
        ++leaves;
        psr->canNext = allow;
        psr->canExit = exit;
    }
};

// The host over the given data module. realSteps: how many of the first steps are the real pages
// (the rest are PlainPage).
class WizardHarness
{
public:
    WizardHarness(TDM *dm, int realSteps)
        : host(op, context,
               TGuideHost::Hooks{[this, dm, realSteps](int step) -> std::unique_ptr<TFrmGuideMode> {
                                     if (step == 1 && realSteps >= 1)
                                         return std::make_unique<TFrmGSset>();
                                     if (step == 2 && realSteps >= 2)
                                         return std::make_unique<TFrmDataSet>(*dm, op, context);
                                     if (step == 3 && realSteps >= 3)
                                         return std::make_unique<TFrmBMset>(*dm, op, context);
                                     if (step == 4 && realSteps >= 4)
                                         return std::make_unique<TFrmYGset>(*dm, op, context);
                                     return std::make_unique<PlainPage>();
                                 },
                                 [this] {
                                     ++upgrades;
                                     UpgradeDatabase();
                                 },
                                 {}})
    {
        host.csh(QStringLiteral("English"));
    }

    // Ticks until the run is over; false when it does not end within the bar's whole length.
    bool Run()
    {
        for (int i = 0; i < 1000 && host.timerOn(); ++i) {
            host.Tick();
            ++ticks;
        }
        return !host.timerOn();
    }
    void Start()
    {
        host.FormShow();
        Run();
    }
    // Next and the run it starts.
    void Next()
    {
        host.Next();
        Run();
    }
    void Back()
    {
        host.Back();
        Run();
    }
    template <typename Page> Page *PageOf(int step) { return dynamic_cast<Page *>(host.page(step)); }
    void FillCompany(const QString &company = QStringLiteral("Acme"))
    {
        auto *page = PageOf<TFrmGSset>(1);
        page->typed.Company = company;
        page->typed.contacts = QStringLiteral("Ann");
        page->typed.country = QStringLiteral("NZ");
        page->typed.email = QStringLiteral("a@acme.test");
    }

    ScriptedOperator op;
    TWizardContext context;
    int upgrades = 0;
    int ticks = 0;
    TGuideHost host;
};

inline QString StoredConnection()
{
    return UnscrambleText(AttIni().readString(QStringLiteral("System"), QStringLiteral("DBConnection")), ConnectionStringKey);
}
