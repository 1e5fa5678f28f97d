#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// The logged-in operator's own password.
TTabPage *CreatePasswordPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_ModifyPWD"));
}
