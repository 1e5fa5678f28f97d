#include "app/ui/shellpages.h"
#include "core/tabids.h"

void RegisterShellPages(TPageRegistry &pages)
{
    // The guide is the last of the system tab's pages (the settings pages come before it).
    pages.add(PageEntry(Tab::Settings, HomePageButton, QStringLiteral("PageControl2Page12"), CreateGuidePage));
    pages.add(PageEntry(Tab::Help, QStringLiteral("S_Help"), QStringLiteral("HelpPage"), CreateHelpPage));
}
