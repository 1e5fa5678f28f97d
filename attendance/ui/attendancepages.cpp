/*
 * Registers the statistics tab's one page, with CreateStatisticsPage as its maker.
 */
#include "attendance/ui/attendancepages.h"
#include "core/tabids.h"

void RegisterAttendancePages(TPageRegistry &pages)
{
    pages.add(PageEntry(Tab::Statistics, {}, QStringLiteral("StatisticsPage"), CreateStatisticsPage));
}
