#include "core/tabids.h"
#include "core/ui/placeholderpage.h"
#include "management/ui/managementpages.h"

// The employees of the operator's departments and their terminals.
TTabPage *CreatePersonnelPage(const TPageContext &context)
{
    return new TPlaceholderPage(context, Tab::Personnel);
}
