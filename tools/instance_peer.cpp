// A stand-in for the main program in the updater's tests.
//   hold: takes the single-instance lock and socket (in the temporary folder, as the main program does),
//         acknowledges the quit request but ignores it, prints "ready" and runs until it is ended.
//   mark: appends a line naming its folder and arguments to started.log in its current folder and ends;
//         it stands for a main program that the updater starts.
// The mode is the first argument, or STLX_PEER_MODE when started without arguments.
#include "platform/instancelock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.isEmpty() ? qEnvironmentVariable("STLX_PEER_MODE", QStringLiteral("hold")) : args.first();
    if (mode == QLatin1String("mark")) {
        QFile log(QDir::current().filePath(QStringLiteral("started.log")));
        if (!log.open(QIODevice::Append))
            return 1;
        log.write(QStringLiteral("cwd=%1 args=%2\n").arg(QDir::currentPath(), args.join(' ')).toUtf8());
        return 0;
    }
    InstanceLock lock;
    if (!lock.acquire()) {
        std::fputs("lock held by another process\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
