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

QString WithSlash(const QString &folder)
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
        if (QCoreApplication::instance())
            dir = WithSlash(QCoreApplication::applicationDirPath());
        else
            dir = WithSlash(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().section('/', 0, -2));
    }
    return dir;
}

void SetAppDir(const QString &folder)
{
    StoredAppDir() = WithSlash(folder);
}
