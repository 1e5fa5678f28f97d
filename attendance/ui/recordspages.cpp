/*
 * Registers two pages, the records tab's work area and the exchange page that a factory builds
 * under the data tab's S_ExportRecord command.
 */
#include "attendance/ui/recordspages.h"

#include "attendance/ui/recordspage.h"
#include "core/tabids.h"

void RegisterRecordsPages(TPageRegistry &registry)
{
    registry.add(PageEntry<TRecordsPage>(Tab::Records, QString(), QStringLiteral("RecordsPage")));
    registry.add({Tab::Data, QStringLiteral("S_ExportRecord"), QStringLiteral("TabSheetExportRecord"),
                  [](const TPageContext &context) -> TTabPage * { return new TRecordExchangePage(context); }});
}
