#include "attendance/ui/attendancepages.h"
#include "core/ui/placeholderpage.h"

// What was changed on the attendance data.
TTabPage *CreateModificationLogPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_ModifyLog"));
}
