#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// The attendance states a terminal's keys stand for.
TTabPage *CreateAttendanceStatusPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_Status"));
}
