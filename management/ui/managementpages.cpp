/*
 * Enters the creators of the personnel and device pages in the page registry.
 */
#include "management/ui/managementpages.h"
#include "core/tabids.h"

void RegisterManagementPages(TPageRegistry &pages)
{
    pages.add({Tab::Personnel, {}, QStringLiteral("Panel2"), CreatePersonnelPage});
    pages.add({Tab::Devices, {}, QStringLiteral("Panel15"), CreateDevicePage});
}
