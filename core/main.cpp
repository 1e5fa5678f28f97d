#include "core/db/datamodule.h"
#include "core/programpages.h"
#include "core/shell/startup.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmProcess.h"
#include "core/ui/TFrmSplash.h"
#include "settings/ui/guidewindow.h"
#include "devicecomm/devicestate.h"
#include "platform/exitdeadline.h"
#include "platform/filelimit.h"
#include "platform/instancelock.h"

#include <QApplication>
#include <QMessageBox>
#include <unistd.h>

// Tallyra: one instance, the splash, the data module, the main window (whose creation runs the
// start-up and the login), the progress window, then the message loop.
int main(int argc, char *argv[])
{
    // Before any thread starts: room for every terminal the library may accept besides our own files.
    const OpenFileLimit fileLimit = RaiseOpenFileLimit();
    // The web engine's sandbox cannot run as root; an operator working as root still gets the
    // dashboard pages, which are the program's own local files.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The web pages share the window's graphics context; off screen there is none to share.
    if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    qCInfo(lcStartup) << "program started";
    qCInfo(lcStartup) << "open-file limit" << fileLimit.soft << (fileLimit.raised ? "(raised to the hard limit)" : "");
    if (const QString note = OpenFileLimitNote(fileLimit); !note.isEmpty())
        qCWarning(lcStartup).noquote() << note;
    InstanceLock instance;
    if (!instance.acquire()) {
        qCInfo(lcStartup) << "already running";
        QMessageBox::information(nullptr, QStringLiteral("Tallyra"), QStringLiteral("Already running"));
        return 0;
    }
    QApplication::setApplicationName(QStringLiteral("Stellanox Standard"));
    QApplication::setQuitOnLastWindowClosed(false);

    auto *splash = new TFrmSplash;
    splash->show();
    splash->Step(1);
    TDM dataModule;
    DM = &dataModule;
    splash->Step(5);

    // The work area: the shell's own pages and those of each subsystem.
    TPageRegistry pages;
    RegisterProgramPages(pages);
    // The first start's set-up, run by the start-up before the database is opened.
    RegisterSetupWizard();
    TFrmMain window(pages);
    FrmMain = &window;
    QObject::connect(&instance, &InstanceLock::quitRequested, &window, &TFrmMain::QuitRequested);
    window.FormCreate(splash);
    delete splash;
    TFrmProcess process;
    FrmProcess = &process;
    if (window.exitRequested())
        return 0;
    window.show();
    const int result = app.exec();
    // The state is saved and the services stopped: the windows' and the web engine's teardown may
    // not keep the process (and the updater waiting for it) any longer than this.
    EndProcessAfter(10, result);
    FrmProcess = nullptr;
    FrmMain = nullptr;
    DM = nullptr;
    return result;
}
