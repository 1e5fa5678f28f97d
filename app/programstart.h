#pragma once
// The program as it starts: the splash, the data module, the work area's pages, the first start's
// set-up, the main window (whose creation runs the start-up and the login), the progress window and
// the first show. main() runs it before the message loop; the test of the assembled program starts
// the program through the same code.
#include <memory>

class InstanceLock;
class TDM;
class TFrmMain;
class TFrmProcess;
class TPageRegistry;
class TSetupWizard;

class TProgramStart
{
public:
    TProgramStart();
    // The globals are cleared before the windows and the data module go, as at the program's end.
    ~TProgramStart();
    TProgramStart(const TProgramStart &) = delete;
    TProgramStart &operator=(const TProgramStart &) = delete;

    // Runs the start up to the shown main window; false when the start-up, the login or the first
    // show (a service that cannot start) ended the program instead. The instance's quit request (the updater's) reaches the window from its
    // creation on, the login included.
    bool Start(InstanceLock *instance);
    TFrmMain &Window() const { return *m_window; }

private:
    std::unique_ptr<TDM> m_dataModule;
    std::unique_ptr<TPageRegistry> m_pages;
    std::unique_ptr<TSetupWizard> m_setupWizard;
    std::unique_ptr<TFrmMain> m_window;
    std::unique_ptr<TFrmProcess> m_process;
};
