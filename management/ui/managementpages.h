#pragma once
#include "core/ui/tabpage.h"

// The work areas of the personnel and device tabs.
void RegisterManagementPages(TPageRegistry &pages);

TTabPage *CreatePersonnelPage(const TPageContext &context); // personnelpage.cpp
TTabPage *CreateDevicePage(const TPageContext &context);    // devicepage.cpp
