/*
 * Works out the program folder on first use and keeps it in one shared string, which SetAppDir can
 * replace before or after that.
 */
#include "platform/appdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString &StoredAppDir()
{
    static QString dir;
    return dir;
}

QString AbsoluteWithSlash(const QString &folder)
{
    QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    if (!dir.endsWith('/'))
        dir += '/';
    return dir;
}
} // namespace

QString AppDir()
{
    QString &dir = StoredAppDir();
    if (dir.isEmpty()) {
        // applicationDirPath() needs the application object; without one, the path comes from the
        // link to the running executable, less its last part.
        if (QCoreApplication::instance())
            dir = AbsoluteWithSlash(QCoreApplication::applicationDirPath());
        else
            dir = AbsoluteWithSlash(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section('/', 0, -2));
    }
    return dir;
}

void SetAppDir(const QString &folder)
{
    StoredAppDir() = AbsoluteWithSlash(folder);
}
