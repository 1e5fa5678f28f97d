#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// Time slots, shifts and the employees' schedules.
TTabPage *CreateSchedulingPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_ClassSet"));
}
