#pragma once
#include "core/ui/tabpage.h"

// The pages of the system tab, each brought to the front by its ribbon item. The guide page that
// follows them is the shell's (core/ui/shellpages.h).
void RegisterSettingsPages(TPageRegistry &pages);

TTabPage *CreateSystemParametersPage(const TPageContext &context); // systemparameterspage.cpp
TTabPage *CreateAttendanceParametersPage(const TPageContext &context); // attendanceparameterspage.cpp
TTabPage *CreateDepartmentsPage(const TPageContext &context); // departmentspage.cpp
TTabPage *CreateAttendanceStatusPage(const TPageContext &context); // attendancestatuspage.cpp
TTabPage *CreateLeaveClassesPage(const TPageContext &context); // leaveclassespage.cpp
TTabPage *CreateWorkCodesPage(const TPageContext &context); // workcodespage.cpp
TTabPage *CreateHolidaysPage(const TPageContext &context); // holidayspage.cpp
TTabPage *CreateSchedulingPage(const TPageContext &context); // schedulingpage.cpp
TTabPage *CreateDoorSettingsPage(const TPageContext &context); // doorsettingspage.cpp
TTabPage *CreateOperatorsPage(const TPageContext &context); // operatorspage.cpp
TTabPage *CreateDatabasePage(const TPageContext &context); // databasepage.cpp
TTabPage *CreatePasswordPage(const TPageContext &context); // passwordpage.cpp
