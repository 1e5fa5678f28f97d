/*
 * Collects the pages of the subsystems in one registry; the order of the calls matters, since a
 * ribbon tab opens the first page registered for it that has no show button.
 */
#include "app/programpages.h"
#include "attendance/ui/attendancepages.h"
#include "attendance/ui/maintenancepages.h"
#include "attendance/ui/recordspages.h"
#include "app/ui/shellpages.h"
#include "core/ui/tabpage.h"
#include "management/ui/devicepage.h"
#include "management/ui/personnelpage.h"
#include "settings/ui/rulespages.h"
#include "settings/ui/settingspages.h"

void RegisterProgramPages(TPageRegistry &pages)
{
    RegisterShellPages(pages);
    RegisterSettingsPages(pages);
    RegisterRulePages(pages);
    RegisterPersonnelPages(pages);
    RegisterDevicePages(pages);
    RegisterAttendancePages(pages);
    RegisterRecordsPages(pages);
    RegisterMaintenancePages(pages);
}
