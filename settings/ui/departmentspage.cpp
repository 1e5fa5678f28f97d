#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// The department tree.
TTabPage *CreateDepartmentsPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_Dept"));
}
