/*
 * Returns a placeholder page, built with S_ManagerLog, for the operator log.
 */
#include "attendance/ui/attendancepages.h"
#include "core/ui/placeholderpage.h"

// What the operators did.
TTabPage *CreateOperatorLogPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_ManagerLog"));
}
