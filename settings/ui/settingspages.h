#pragma once
#include "core/ui/tabpage.h"

// The pages of the system tab, each brought to the front by its ribbon item. The guide page that
// follows them is the shell's (core/ui/shellpages.h).
void RegisterSettingsPages(TPageRegistry &pages);

TTabPage *CreateSystemParametersPage(const TPageContext &context); // systemparameterspage.cpp
TTabPage *CreateSchedulingPage(const TPageContext &context);       // schedulingpage.cpp
TTabPage *CreateDoorSettingsPage(const TPageContext &context);     // doorsettingspage.cpp
TTabPage *CreateOperatorsPage(const TPageContext &context);        // operatorspage.cpp
TTabPage *CreateDatabasePage(const TPageContext &context);         // databasepage.cpp
TTabPage *CreatePasswordPage(const TPageContext &context);         // passwordpage.cpp
