#pragma once
// The application object of a test program without windows; made once, by the first test that needs it,
// and left to the end of the process.
#include <QCoreApplication>

inline void EnsureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "stlx-test";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}
