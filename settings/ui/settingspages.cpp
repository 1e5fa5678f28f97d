/*
 * Ties each page of the system tab to its ribbon item and sheet name by passing the registry a
 * create function, so registering builds no page by itself.
 */
#include "settings/ui/settingspages.h"
#include "core/tabids.h"

// A further page needs its create function declared in settingspages.h and an entry here under
// Tab::Settings, with a sheet name no other entry uses.
void RegisterSettingsPages(TPageRegistry &pages)
{
    // The object names number the system tab's sheets; the rules and master tables between them are
    // settings/ui/rulespages.h.
    pages.add(PageEntry(Tab::Settings, QStringLiteral("S_SystemPara"), QStringLiteral("PageControl2Page0"),
                        CreateSystemParametersPage));
    pages.add(PageEntry(Tab::Settings, QStringLiteral("S_ClassSet"), QStringLiteral("PageControl2Page7"), CreateSchedulingPage));
    pages.add(
        PageEntry(Tab::Settings, QStringLiteral("S_AccessSet"), QStringLiteral("PageControl2Page8"), CreateDoorSettingsPage));
    pages.add(
        PageEntry(Tab::Settings, QStringLiteral("S_ManagerUser"), QStringLiteral("PageControl2Page9"), CreateOperatorsPage));
    pages.add(PageEntry(Tab::Settings, QStringLiteral("S_DB"), QStringLiteral("PageControl2Page10"), CreateDatabasePage));
    pages.add(PageEntry(Tab::Settings, QStringLiteral("S_ModifyPWD"), QStringLiteral("PageControl2Page11"), CreatePasswordPage));
}
