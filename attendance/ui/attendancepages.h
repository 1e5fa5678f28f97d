#pragma once
#include "core/ui/tabpage.h"

// The work area of the statistics tab (the records tab's pages and the data tab's are registered by
// recordspages.h and maintenancepages.h).
void RegisterAttendancePages(TPageRegistry &pages);
TTabPage *CreateStatisticsPage(const TPageContext &context); // statisticspage.cpp
