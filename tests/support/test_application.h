#pragma once
// One QApplication for a whole test program: windows need it, and Qt allows only one per process.
// The test macro runs every test on the offscreen platform. The application is left to the end of the
// process on purpose: destroying it among the static destructors crashes the platform plugin.
#include <QApplication>

inline QApplication &TestApplication()
{
    static int argc = 1;
    static char name[] = "stlx-test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}
