#include "platform/appdir.h"
#include "platform/instancelock.h"
#include "updater/ui/TFrmUpdate.h"
#include "updater/updatersettings.h"

#include <QApplication>

// Update: one instance at a time; a second start ends at once, quietly. The window checks for a new
// version when it shows and ends the program when it closes.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstanceLock instance(QStringLiteral("AttUpdate_2010-07-20"));
    if (!instance.acquire())
        return 0;
    QApplication::setApplicationDisplayName(QStringLiteral("考勤管理系统在线升级"));
    TFrmUpdate window(LoadUpdaterSettings(AppDir()));
    // A replacement of the program's files that was cut short is completed before anything else, and
    // ends as an upgrade that ran through: the main program started again, the updater gone.
    if (window.FinishInterruptedUpgrade() == UpdateSession::UpgradeResult::Installed)
        return 0;
    window.show();
    return app.exec();
}
