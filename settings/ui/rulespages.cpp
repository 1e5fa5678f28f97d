/*
 * Adds the rule and master-table pages to a page registry, each as an entry that ties a page class
 * to a button name and an object name under the settings tab.
 */
#include "settings/ui/rulespages.h"

#include "core/tabids.h"
#include "settings/ui/attendanceparameterspage.h"
#include "settings/ui/departmentspage.h"
#include "settings/ui/masterpages.h"

namespace {

// Page does not appear among the parameters, so each call has to name it explicitly.
template <class Page> TTabPageEntry Entry(const char *button, const char *objectName)
{
    return PageEntry<Page>(Tab::Settings, QString::fromLatin1(button), QString::fromLatin1(objectName));
}

} // namespace

void RegisterRulePages(TPageRegistry &registry)
{
    registry.add(Entry<TAttendanceParametersPage>("S_AttPara", "TabSheet7"));
    registry.add(Entry<TDepartmentsPage>("S_Dept", "TabSheet8"));
    registry.add(Entry<TStatusPage>("S_Status", "TabSheet9"));
    registry.add(Entry<TLeaveClassPage>("S_LeaveClass", "TabSheet10"));
    registry.add(Entry<TWorkCodePage>("S_WorkCode", "TabSheet11"));
    registry.add(Entry<THolidayPage>("S_Holiday", "TabSheet12"));
}
