#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// The attendance parameters: the rules the calculation applies.
TTabPage *CreateAttendanceParametersPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_AttPara"));
}
