#include "settings/ui/settingspages.h"
#include "core/tabids.h"

#include <iterator>

void RegisterSettingsPages(TPageRegistry &pages)
{
    // In the order of their sheets: the object names number them.
    const struct
    {
        const char *button;
        TTabPage *(*create)(const TPageContext &);
    } sheets[] = {
        {"S_SystemPara", CreateSystemParametersPage},
        {"S_AttPara", nullptr},
        {"S_Dept", nullptr},
        {"S_Status", nullptr},
        {"S_LeaveClass", nullptr},
        {"S_WorkCode", nullptr},
        {"S_Holiday", nullptr},
        {"S_ClassSet", CreateSchedulingPage},
        {"S_AccessSet", CreateDoorSettingsPage},
        {"S_ManagerUser", CreateOperatorsPage},
        {"S_DB", CreateDatabasePage},
        {"S_ModifyPWD", CreatePasswordPage},
    };
    // The sheets without a page here are the rules and master tables (settings/ui/rulespages.h).
    for (int sheet = 0; sheet < int(std::size(sheets)); ++sheet)
        if (sheets[sheet].create)
            pages.add({Tab::Settings, QString::fromLatin1(sheets[sheet].button), QStringLiteral("PageControl2Page%1").arg(sheet),
                       sheets[sheet].create});
}
