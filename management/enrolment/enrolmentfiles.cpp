#include "management/enrolment/enrolmentfiles.h"

#include "platform/appdir.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace {
// The run's folder: made at the first use, removed with its files when the program ends.
std::unique_ptr<QTemporaryDir> &RunFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}
} // namespace

QString EnrolmentTempFolder()
{
    // QTemporaryDir creates the folder with owner-only permissions.
    std::unique_ptr<QTemporaryDir> &dir = RunFolder();
    if (!dir || !dir->isValid())
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/stellanox-enrolment-XXXXXX"));
    return dir->isValid() ? dir->path() + QLatin1Char('/') : QString();
}

void ResetEnrolmentTempFolder()
{
    RunFolder().reset();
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
