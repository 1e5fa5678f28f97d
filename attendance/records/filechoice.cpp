/*
 * Settles the path an export will be written to, with all questions going through the operator
 * interface. The chosen name gets its final extension before the check for an existing file, so
 * the question concerns the file that would really be replaced. An empty path tells the caller not
 * to export.
 */
#include "attendance/records/filechoice.h"

#include "attendance/records/recordtexts.h"
#include "platform/workbookfiles.h"

#include <QFileInfo>
#include <QStringList>

QString WithExtension(const QString &path, const QString &extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the first character of the file name. "/a.b/log" and "/x/.log"
    // therefore keep their whole name and get the extension added, while "a.b.csv" becomes
    // "a.b.txt".
    const QString stem = dot > slash + 1 ? path.left(dot) : path;
    // An extension that differs only in case stays as typed: "A.TXT" is not changed.
    if (dot > slash + 1 && path.mid(dot).compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    return stem + extension;
}

bool ConfirmReplaceFile(const QString &path, OperatorInterface &op)
{
    if (!QFileInfo::exists(path))
        return true;
    const QString text =
        FormatText(RecordResourceText("FileExist", "此文件夹中已包含一个名为\" %s \"的文件,\r\n是否替换现有文件?"),
                   {QFileInfo(path).fileName()});
    return op.Confirm(SureBoxCaption, text);
}

QString ChooseExportFile(OperatorInterface &op, const QString &caption, SaveKind kind)
{
    QString filter;
    switch (kind) {
    case SaveKind::Text: filter = RecordResourceText("Savedialog1.Filter1", "文本文件 (*.txt)|*.txt"); break;
    case SaveKind::Csv: filter = RecordResourceText("Savedialog1.Filter2", "CSV文件 (*.csv)|*.csv"); break;
    case SaveKind::Workbook:
        filter = WorkbookDialogFilter(RecordResourceText("Savedialog1.Filter3", "Excel文件 (*.xls)|*.xls"), WorkbookDialog::Save);
        break;
    }
    const QString chosen = op.ChooseSaveFile(caption, QtFileFilter(filter));
    if (chosen.isEmpty())
        return {};
    QString path;
    switch (kind) {
    case SaveKind::Text: path = WithExtension(chosen, QStringLiteral(".txt")); break;
    case SaveKind::Csv: path = WithExtension(chosen, QStringLiteral(".csv")); break;
    case SaveKind::Workbook: path = WorkbookSaveName(chosen); break;
    }
    return ConfirmReplaceFile(path, op) ? path : QString();
}
