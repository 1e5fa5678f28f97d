// The employee export through the records tab's employee export table.
#include "attendance/records/userexport.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/sqldialect.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/progress.h"
#include "management/personnel/employeelist.h"
#include "management/personnel/employeesheet.h"
#include "management/personnel/personneltexts.h"
#include "platform/workbookfiles.h"

#include <QFileInfo>

// Writes the employee rows of a query to a workbook the operator picks. RunEmployeeExport is the
// asking half: the right, the file name and the overwrite question can each end the run as
// NotStarted before anything is read or written. It then passes the final path to
// ExportEmployeeSheet, which asks nothing itself. That half opens the query if it is closed, reads
// it to the end, fills dm.MemUser_export and turns the outcome into the result and the closing
// text of the progress window.
TExportResult RunEmployeeExport(TDM &dm, TQuery &users, const QStringList &gridCaptions, OperatorInterface &op,
                                const TLoginUser &user)
{
    if (!MayRunPersonnelCommand(QStringLiteral("S_ExportUser"), op, user))
        return TExportResult::NotStarted;
    const QString filter =
        WorkbookDialogFilter(PersonnelResource("Savedialog1.Filter3", "Excel文件 (*.xls)|*.xls"), WorkbookDialog::Save);
    const QString chosen = op.ChooseSaveFile(PersonnelResource("ExportUser", "导出人员资料"), filter);
    if (chosen.isEmpty())
        return TExportResult::NotStarted;
    // The overwrite question has to test the name WorkbookSaveName returns, since that is the path
    // the export gets, not the name as it was chosen.
    const QString path = WorkbookSaveName(chosen);
    if (QFileInfo::exists(path)
        && !op.Confirm(SureBoxCaption,
                       FormatText(PersonnelResource("FileExist", "此文件夹中已包含一个名为“ %s ”的文件,\r\n是否替换现有文件？"),
                                  {QFileInfo(path).fileName()})))
        return TExportResult::NotStarted;
    return ExportEmployeeSheet(dm, users, gridCaptions, path, op);
}

TExportResult ExportEmployeeSheet(TDM &dm, TQuery &users, const QStringList &gridCaptions, const QString &path,
                                  OperatorInterface &op)
{
    if (BusyFlag)
        return TExportResult::NotStarted;
    // A query that is already open is exported as it stands, with its filter and order. A closed
    // one falls back to the employees with Deptid above 0, which leaves out the departed staff at
    // -1. Old parameters are cleared first because the new statement has no placeholders for them.
    if (!users.isOpen()) {
        users.clearParams();
        users.setSql(QStringLiteral("select * from Userinfo where Deptid > 0 order by ")
                     + NumericIdOrder(dm.kind(), QStringLiteral("Userid")) + QStringLiteral(", Userid"));
        if (!users.open()) {
            op.Inform(MsgBoxCaption, users.lastError(), InfoPicture::Failure);
            return TExportResult::Failed;
        }
    }
    // The grid reads its query on demand; the sheet takes every row of it.
    while (users.canFetchMore())
        users.fetchMore(4096);
    // Tested before BeginProgress, so an empty list ends with a message and leaves no progress
    // window to close.
    if (users.isEmpty()) {
        op.Inform(MsgBoxCaption, PersonnelResource("NoUser", "没有人员资料，无法导出。"));
        return TExportResult::NoEmployees;
    }

    TMemTable &table = dm.MemUser_export;
    const QList<UserExportColumn> columns = BuildUserExportTable(table, CustomFieldNames(dm), gridCaptions);
    table.open();
    table.setIndexName(QStringLiteral("PrimaryKey"));
    const QString title = PersonnelResource("ExportUser", "导出人员资料");
    op.BeginProgress(title, users.recordCount());
    op.ProgressLine(StampedLine(title + QStringLiteral("...")));
    const ExportOutcome outcome = FillUserExportTable(table, users, columns, path, op);
    table.close();

    // Written is the starting value, so its case sets only the text; the other two replace both.
    TExportResult result = TExportResult::Written;
    QString endText;
    switch (outcome.result) {
    case ExportOutcome::Result::Written: endText = PersonnelResource("ExportUserDone", "导出人员资料完成"); break;
    case ExportOutcome::Result::Stopped:
        result = TExportResult::Stopped;
        endText = PersonnelResource("ExportUserStopped", "导出人员资料被终止");
        break;
    case ExportOutcome::Result::Failed:
        result = TExportResult::Failed;
        endText = FormatText(PersonnelResource("ExportUserFailed", "导出人员资料失败：%s"), {outcome.error});
        break;
    }
    op.EndProgress(endText);
    return result;
}
