/*
 * Makes the holidays tab a placeholder page under the name S_Holiday.
 */
#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// The holidays.
TTabPage *CreateHolidaysPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_Holiday"));
}
