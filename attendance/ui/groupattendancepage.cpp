#include "attendance/ui/attendancepages.h"
#include "core/ui/placeholderpage.h"

// Check-ins added for a whole group at once (late or early together).
TTabPage *CreateGroupAttendancePage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_GroupAtt"));
}
