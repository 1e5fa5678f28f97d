#include "app/programstart.h"
#include "app/startup.h"
#include "platform/exitdeadline.h"
#include "platform/filelimit.h"
#include "platform/instancelock.h"

#include <QApplication>
#include <QMessageBox>
#include <unistd.h>

// Tallyra: one instance, the program's start (splash, data module, main window with the start-up and
// the login, progress window), then the message loop.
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

    TProgramStart program;
    if (!program.Start(&instance)) {
        // What was started before the end (the first show's services) gets the same deadline.
        EndProcessAfter(10, 0);
        return 0;
    }
    const int result = app.exec();
    // The state is saved and the services stopped: the windows' and the web engine's teardown may
    // not keep the process (and the updater waiting for it) any longer than this.
    EndProcessAfter(10, result);
    return result;
}
