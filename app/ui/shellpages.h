#pragma once
#include "core/ui/tabpage.h"

// The shell's own pages: the guide (the kanban overview page of the dashboard, the home page that
// tabs without a page of their own show) and the local help.
void RegisterShellPages(TPageRegistry &pages);

TTabPage *CreateGuidePage(const TPageContext &context); // guidepage.cpp
TTabPage *CreateHelpPage(const TPageContext &context);  // helppage.cpp

// The ribbon item of the home page.
inline const QString HomePageButton = QStringLiteral("S_Guide");
