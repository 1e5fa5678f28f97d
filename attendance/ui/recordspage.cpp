#include "attendance/ui/attendancepages.h"
#include "core/tabids.h"
#include "core/ui/placeholderpage.h"

// The check-ins of the chosen period, departments and terminals.
TTabPage *CreateRecordsPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, Tab::Records);
}
