#include "attendance/ui/attendancepages.h"
#include "core/ui/placeholderpage.h"

// Leave taken: the registered leave of the employees.
TTabPage *CreateLeavePage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_Leave"));
}
