#include "attendance/ui/attendancepages.h"
#include "core/ui/placeholderpage.h"

// Forgotten punches: check-ins added by hand.
TTabPage *CreateForgottenPunchPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_ForgetAtt"));
}
