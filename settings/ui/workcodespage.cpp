#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// The work codes employees key in at a terminal.
TTabPage *CreateWorkCodesPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_WorkCode"));
}
