#include "attendance/ui/attendancepages.h"
#include "core/ui/placeholderpage.h"

// Check-ins exported to and imported from files.
TTabPage *CreateRecordExportPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_ExportRecord"));
}
