#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// The kinds of leave and how they count.
TTabPage *CreateLeaveClassesPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_LeaveClass"));
}
