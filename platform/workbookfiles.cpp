/*
 * Turns file names and dialog filters for .xls into those for .xlsx by text alone, without
 * touching the disk.
 */
#include "platform/workbookfiles.h"

#include <QRegularExpression>

QString WorkbookSaveName(const QString &chosen)
{
    const qsizetype slash = chosen.lastIndexOf(u'/');
    const qsizetype dot = chosen.lastIndexOf(u'.');
    // A dot that begins the file name starts no extension: ".data" becomes ".data.xlsx".
    const QString stem = dot > slash + 1 ? chosen.left(dot) : chosen;
    return stem + QStringLiteral(".xlsx");
}

QString WorkbookDialogFilter(const QString &filter, WorkbookDialog dialog)
{
    // The lookahead leaves an existing "*.xlsx" alone.
    static const QRegularExpression xlsPattern(QStringLiteral("\\*\\.xls(?![a-z0-9])"),
                                               QRegularExpression::CaseInsensitiveOption);
    QString result = filter;
    return result.replace(xlsPattern, dialog == WorkbookDialog::Save ? QStringLiteral("*.xlsx") : QStringLiteral("*.xlsx;*.xls"));
}
