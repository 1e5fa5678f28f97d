#include "core/ui/placeholderpage.h"
#include "settings/ui/settingspages.h"

// The program's database: the SQLite file or a PostgreSQL server.
TTabPage *CreateDatabasePage(const TPageContext &context)
{
    return new TPlaceholderPage(context, QStringLiteral("S_DB"));
}
