#include "attendance/ui/recordspages.h"

#include "attendance/ui/recordspage.h"
#include "core/tabids.h"

void RegisterRecordsPages(TPageRegistry &registry)
{
    registry.add({Tab::Records, QString(), QStringLiteral("RecordsPage"),
                  [](const TPageContext &context) -> TTabPage * { return new TRecordsPage(context); }});
    registry.add({Tab::Data, QStringLiteral("S_ExportRecord"), QStringLiteral("TabSheetExportRecord"),
                  [](const TPageContext &context) -> TTabPage * { return new TRecordExchangePage(context); }});
}
