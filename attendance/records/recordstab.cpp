/*
 * Runs the records tab's three commands against one shared query, m_records. Search builds a
 * statement from filter, opens it and sets which of the other two commands may run; Export and
 * ClearInvalid then work on the rows that Search listed. A Search must therefore have succeeded
 * first, since both flags start out false and the other commands return Refused without them.
 * m_listed keeps the filter of those rows, so that a later change of the public filter cannot
 * shift what ClearInvalid deletes.
 */
#include "attendance/records/recordstab.h"

#include "attendance/records/filechoice.h"
#include "attendance/records/recordtexts.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/operatorrights.h"
#include "core/progress.h"

#include <QSqlQuery>

RecordsTab::RecordsTab(TDM &dm, TQuery &records, OperatorInterface &op, IniFile settings)
    : m_dm(dm), m_records(records), m_op(op), m_settings(std::move(settings))
{
    // Reads through the member, because the settings parameter has already been moved from in the
    // initialiser list.
    exportOptions = LoadExportSettings(m_settings);
}

// Returns true when the command must stop, so callers use it as a guard; the operator has seen the
// message by then.
bool RecordsTab::Refuse(const QString &item, const TLoginUser &user)
{
    if (OperatorMay(item, user))
        return false;
    m_op.Inform(MsgBoxCaption, RecordResourceText("Information14", "没有操作权限！"), InfoPicture::Failure);
    return true;
}

bool RecordsTab::Reopen(const RecordStatement &statement)
{
    m_records.close();
    m_records.setSql(statement.sql);
    // setParam is given the bare key, whereas the two loops that use QSqlQuery directly put the
    // colon of the placeholder in front themselves.
    for (auto it = statement.values.cbegin(); it != statement.values.cend(); ++it)
        m_records.setParam(it.key(), it.value());
    if (m_records.open())
        return true;
    m_op.Inform(MsgBoxCaption, m_records.lastError(), InfoPicture::Failure);
    return false;
}

RecordCommandResult RecordsTab::Search(const TLoginUser &user)
{
    if (Refuse(QStringLiteral("S_Search"), user))
        return RecordCommandResult::Refused;
    const RecordStatement statement = BuildRecordQuery(m_dm.kind(), filter);
    // Both flags and the hint are reset before anything can fail, so an unusable filter or a
    // failed query leaves no command enabled for rows that are no longer listed.
    m_exportEnabled = false;
    m_clearInvalidEnabled = false;
    m_unenteredHint.clear();
    if (!statement.error.isEmpty()) {
        m_records.close();
        m_op.Inform(MsgBoxCaption, statement.error, InfoPicture::Failure);
        return RecordCommandResult::Refused;
    }
    if (!Reopen(statement))
        return RecordCommandResult::Failed;
    m_listed = filter;
    const bool rows = !m_records.isEmpty();
    m_exportEnabled = rows;
    m_clearInvalidEnabled = rows && filter.recordKind == static_cast<int>(RecordKind::Invalid);
    // A query for one employee or for invalid records skips this count, which concerns the valid
    // records of all employees.
    if (filter.userId.isEmpty() && filter.recordKind != static_cast<int>(RecordKind::Invalid))
        FindUnenteredEmployees();
    return RecordCommandResult::Done;
}

void RecordsTab::FindUnenteredEmployees()
{
    const RecordStatement statement = BuildUnenteredEmployeeRecords(m_dm.kind(), filter);
    QSqlQuery q(m_dm.database());
    if (!statement.error.isEmpty() || !q.prepare(statement.sql))
        return;
    for (auto it = statement.values.cbegin(); it != statement.values.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    // Only a hint: a failure leaves the status line empty, the listed records stand.
    if (!q.exec())
        return;
    constexpr int ShownIds = 10;
    QStringList ids;
    qint64 records = 0;
    int employees = 0;
    while (q.next()) {
        // Ids are collected up to ten while both counts run on: with 12 employees the hint names
        // ten ids, then "...", and still totals the records of all 12.
        if (++employees <= ShownIds)
            ids << q.value(0).toString();
        records += q.value(1).toLongLong();
    }
    if (employees == 0)
        return;
    if (employees > ShownIds)
        ids << QStringLiteral("...");
    m_unenteredHint =
        FormatText(RecordResourceText("UnenteredEmployees",
                                      "本期间有 %s 条记录属于尚未录入的员工（考勤号 %s），请在人员管理中增加这些员工。"),
                   {QString::number(records), ids.join(QStringLiteral(", "))});
}

RecordCommandResult RecordsTab::Export(const TLoginUser &user)
{
    if (Refuse(QStringLiteral("S_Export"), user))
        return RecordCommandResult::Refused;
    if (!m_exportEnabled || !m_records.isOpen())
        return RecordCommandResult::Refused;
    // Only the low 16 bits of fields are tested; a bit set above them does not count as a chosen
    // field.
    if ((exportOptions.fields & 0xFFFF) == 0) {
        m_op.Inform(MsgBoxCaption, RecordMessageText("Msg82", "请选择导出的字段！"));
        return RecordCommandResult::NoFields;
    }
    const QString title = RecordResourceText("ExportRecord", "导出考勤记录");
    const auto format = static_cast<RecordFileFormat>(exportOptions.formatIndex);
    const QString path = ChooseExportFile(m_op, title,
                                          format == RecordFileFormat::Csv     ? SaveKind::Csv
                                          : format == RecordFileFormat::Excel ? SaveKind::Workbook
                                                                              : SaveKind::Text);
    if (path.isEmpty())
        return RecordCommandResult::Cancelled;

    const int rows = m_records.recordCount();
    m_op.BeginProgress(title, rows);
    m_op.ProgressLabel(title);
    m_op.ProgressLine(StampedLine(title + QStringLiteral("...")));
    RecordExportJob job;
    job.options = exportOptions;
    job.fahrenheit = fahrenheit;
    job.codePage = codePage;
    ExportOutcome outcome;
    {
        // The surrounding braces end the lifetime of kept straight after the export, before the
        // outcome is reported.
        const KeptCursor kept(m_records);
        outcome = ExportRecords(m_records, job, path, m_op);
    }

    QString text;
    RecordCommandResult result = RecordCommandResult::Done;
    switch (outcome.result) {
    case ExportOutcome::Result::Written:
        text = FormatText(RecordResourceText("OutFile", "记录已成功导出到“ %s ”"), {path});
        m_lastExportFile = path;
        break;
    // A stopped export still becomes the last export file, whereas a failed one leaves the
    // previous name in place.
    case ExportOutcome::Result::Stopped:
        text = RecordResourceText("CommProcess3", "导出考勤记录被终止！");
        m_lastExportFile = path;
        result = RecordCommandResult::Stopped;
        break;
    case ExportOutcome::Result::Failed:
        text = FormatText(RecordResourceText("ExportFileError", "写入文件“ %s ”失败：%s"), {path, outcome.error});
        result = RecordCommandResult::Failed;
        break;
    }
    m_op.ProgressLabel(text);
    m_op.SetProgress(rows, rows);
    m_op.EndProgress(text);
    // Reached after a written, stopped or failed export alike; a cancelled file choice or an empty
    // field set returns earlier and stores nothing.
    SaveExportSettings(m_settings, exportOptions);
    return result;
}

RecordCommandResult RecordsTab::ClearInvalid(const TLoginUser &user)
{
    if (Refuse(QStringLiteral("S_ClearInvalid"), user))
        return RecordCommandResult::Refused;
    // The flag is set only by a Search for the invalid kind that found rows, and PeriodChanged
    // drops it again, so a deletion is possible only while the listed period is still the chosen
    // one.
    if (!m_clearInvalidEnabled)
        return RecordCommandResult::Refused;
    if (!m_op.Confirm(SureBoxCaption, RecordMessageText("Msg268", "Are you sure to delete the invalid records?")))
        return RecordCommandResult::Cancelled;
    const RecordStatement statement = BuildDeleteInvalidRecords(m_listed);
    QSqlQuery q(m_dm.database());
    q.prepare(statement.sql);
    for (auto it = statement.values.cbegin(); it != statement.values.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    // A failed deletion is not reported: the list that follows shows what is left.
    q.exec();
    // The statement's error needs no check here: Search stores m_listed only after a statement
    // from the same filter was built and opened without one.
    const bool listed = Reopen(BuildRecordQuery(m_dm.kind(), m_listed));
    m_exportEnabled = listed && !m_records.isEmpty();
    m_clearInvalidEnabled = false;
    return listed ? RecordCommandResult::Done : RecordCommandResult::Failed;
}
