#include "attendance/ui/attendancepages.h"
#include "core/tabids.h"

void RegisterAttendancePages(TPageRegistry &pages)
{
    pages.add({Tab::Records, {}, QStringLiteral("cxGrid3"), CreateRecordsPage});
    pages.add({Tab::Statistics, {}, QStringLiteral("StatisticsPage"), CreateStatisticsPage});
    // The data tab's pages in the order of their sheets: the object names number them.
    const struct
    {
        const char *button;
        TTabPage *(*create)(const TPageContext &);
    } sheets[] = {
        {"S_Leave", CreateLeavePage},
        {"S_ForgetAtt", CreateForgottenPunchPage},
        {"S_GroupAtt", CreateGroupAttendancePage},
        {"S_ExportRecord", CreateRecordExportPage},
        {"S_DeleteDB", CreateDataCleanupPage},
        {"S_ManagerLog", CreateOperatorLogPage},
        {"S_ModifyLog", CreateModificationLogPage},
    };
    int sheet = 0;
    for (const auto &[button, create] : sheets)
        pages.add({Tab::Data, QString::fromLatin1(button), QStringLiteral("PageControl3Page%1").arg(sheet++), create});
}
