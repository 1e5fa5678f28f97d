#pragma once
#include "core/ui/tabpage.h"

// The work areas of the records, statistics and data tabs.
void RegisterAttendancePages(TPageRegistry &pages);

TTabPage *CreateRecordsPage(const TPageContext &context);    // recordspage.cpp
TTabPage *CreateStatisticsPage(const TPageContext &context); // statisticspage.cpp
// The data tab's pages, each brought to the front by its ribbon item.
TTabPage *CreateLeavePage(const TPageContext &context); // leavepage.cpp
TTabPage *CreateForgottenPunchPage(const TPageContext &context); // forgottenpunchpage.cpp
TTabPage *CreateGroupAttendancePage(const TPageContext &context); // groupattendancepage.cpp
TTabPage *CreateRecordExportPage(const TPageContext &context); // recordexportpage.cpp
TTabPage *CreateDataCleanupPage(const TPageContext &context); // datacleanuppage.cpp
TTabPage *CreateOperatorLogPage(const TPageContext &context); // operatorlogpage.cpp
TTabPage *CreateModificationLogPage(const TPageContext &context); // modificationlogpage.cpp
