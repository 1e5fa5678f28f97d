#include "attendance/ui/attendancepages.h"
#include "core/ui/placeholderpage.h"

// Old data removed from the database.
TTabPage *CreateDataCleanupPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_DeleteDB"));
}
