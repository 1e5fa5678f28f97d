#include "app/programstart.h"
#include "core/db/datamodule.h"
#include "app/programpages.h"
#include "app/ui/TFrmMain.h"
#include "app/startup.h"
#include "core/setupwizard.h"
#include "core/ui/TFrmProcess.h"
#include "app/ui/TFrmSplash.h"
#include "core/ui/tabpage.h"
#include "platform/instancelock.h"
#include "settings/ui/guidewindow.h"

TProgramStart::TProgramStart() = default;

TProgramStart::~TProgramStart()
{
    FrmProcess = nullptr;
    FrmMain = nullptr;
    DM = nullptr;
    m_process.reset();
    m_window.reset();
    m_pages.reset();
    m_dataModule.reset();
}

bool TProgramStart::Start(InstanceLock *instance)
{
    auto splash = std::make_unique<TFrmSplash>();
    splash->show();
    // The program's own steps only show their percentage; the pauses belong to the main window's
    // creation steps below.
    splash->ShowProgress(1);
    m_dataModule = std::make_unique<TDM>();
    DM = m_dataModule.get();
    splash->ShowProgress(5);

    // The work area: the shell's own pages and those of each subsystem.
    m_pages = std::make_unique<TPageRegistry>();
    RegisterProgramPages(*m_pages);
    // The first start's set-up, run by the start-up before the database is opened.
    m_setupWizard = MakeSetupWizard();
    m_window = std::make_unique<TFrmMain>(*m_pages);
    FrmMain = m_window.get();
    if (instance)
        QObject::connect(instance, &InstanceLock::quitRequested, m_window.get(), &TFrmMain::QuitRequested);
    m_window->FormCreate(splash.get(), m_setupWizard.get());
    splash.reset();
    m_process = std::make_unique<TFrmProcess>();
    FrmProcess = m_process.get();
    if (m_window->exitRequested())
        return false;
    // The first show starts the services; one that cannot start ends the program there, before
    // any message loop runs that its end could leave.
    m_window->show();
    return !m_window->exitRequested();
}
