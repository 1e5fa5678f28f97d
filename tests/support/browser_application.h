#pragma once
// The QApplication of a test program whose windows hold the embedded browser (the main window and its
// dashboard pages), made as main() makes it: the web engine's sandbox off (tests may run as root), and
// on a real X server the graphics context shared with the web pages. Left to the end of the process,
// as TestApplication is.
#include <QApplication>
#include <QByteArray>

inline QApplication &BrowserApplication()
{
    static int argc = 1;
    static char name[] = "stlx-browser-test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return new QApplication(argc, argv);
    }();
    return *app;
}
