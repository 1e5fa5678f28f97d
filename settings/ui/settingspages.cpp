#include "settings/ui/settingspages.h"
#include "core/tabids.h"

void RegisterSettingsPages(TPageRegistry &pages)
{
    // In the order of their sheets: the object names number them.
    const struct
    {
        const char *button;
        TTabPage *(*create)(const TPageContext &);
    } sheets[] = {
        {"S_SystemPara", CreateSystemParametersPage},
        {"S_AttPara", CreateAttendanceParametersPage},
        {"S_Dept", CreateDepartmentsPage},
        {"S_Status", CreateAttendanceStatusPage},
        {"S_LeaveClass", CreateLeaveClassesPage},
        {"S_WorkCode", CreateWorkCodesPage},
        {"S_Holiday", CreateHolidaysPage},
        {"S_ClassSet", CreateSchedulingPage},
        {"S_AccessSet", CreateDoorSettingsPage},
        {"S_ManagerUser", CreateOperatorsPage},
        {"S_DB", CreateDatabasePage},
        {"S_ModifyPWD", CreatePasswordPage},
    };
    int sheet = 0;
    for (const auto &[button, create] : sheets)
        pages.add({Tab::Settings, QString::fromLatin1(button), QStringLiteral("PageControl2Page%1").arg(sheet++), create});
}
