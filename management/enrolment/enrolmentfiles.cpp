#include "management/enrolment/enrolmentfiles.h"

#include "platform/appdir.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {
QString overrideFolder;

QString RunFolder()
{
    // QTemporaryDir creates the folder with owner-only permissions.
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir || !dir->isValid())
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/stellanox-enrolment-XXXXXX"));
    return dir->isValid() ? dir->path() + QLatin1Char('/') : QString();
}
} // namespace

QString EnrolmentTempFolder()
{
    if (!overrideFolder.isEmpty())
        return overrideFolder;
    return RunFolder();
}

void SetEnrolmentTempFolder(const QString &folder)
{
    overrideFolder = folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString PhotoFaceTemplatePath()
{
    return EnrolmentTempFolder() + QStringLiteral("template.fac");
}
QString DialogPicturePath()
{
    return EnrolmentTempFolder() + QStringLiteral("Temp.jpg");
}
QString EditorPhotoPath()
{
    return EnrolmentTempFolder() + QStringLiteral("tempPic.jpg");
}
QString PhotoPlaceholderPath()
{
    return AppDir() + QStringLiteral("Images/Temp.png");
}
