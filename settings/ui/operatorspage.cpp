#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// The operators, their groups and rights.
TTabPage *CreateOperatorsPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_ManagerUser"));
}
