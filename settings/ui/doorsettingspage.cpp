#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// Door access: time zones, groups and unlock combinations.
TTabPage *CreateDoorSettingsPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_AccessSet"));
}
