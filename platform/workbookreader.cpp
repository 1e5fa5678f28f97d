/*
 * Checks a workbook file and hands it to the reader for its format, and looks up cells in the
 * sheet that comes back. File size and a negative index are checked before either reader runs, and
 * a refusal here is a sheet with only its error set.
 */
#include "platform/workbookreader.h"

#include <algorithm>

#include "platform/sheetbuilder.h"

#include <QFile>

QString WorkbookSheet::Cell(int row, int column) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows.at(row).size())
        return {};
    return rows.at(row).at(column);
}

QDate WorkbookSheet::CellDate(int row, int column) const
{
    // Needs dates sorted by row, then column. The search stops at the first entry not before the
    // key, which may be another cell's, hence the comparison below.
    const auto at = std::lower_bound(dates.cbegin(), dates.cend(), std::pair(row, column),
                                     [](const DatedCell &d, auto key) { return std::pair(d.row, d.column) < key; });
    return at != dates.cend() && at->row == row && at->column == column ? at->date : QDate();
}

WorkbookSheet ReadWorkbookSheet(const QString &path, int sheetIndex, const WorkbookLimits &limits)
{
    WorkbookSheet refused;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refused.error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return refused;
    }
    if (file.size() > limits.maxFileBytes) {
        refused.error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limits.maxFileBytes);
        return refused;
    }
    if (sheetIndex < 0) {
        refused.error = QStringLiteral("no sheet %1").arg(sheetIndex);
        return refused;
    }
    const QByteArray head = file.read(8);
    file.close();
    // An .xlsx is a zip archive, which starts with these four bytes.
    if (head.startsWith("PK\x03\x04"))
        return ReadXlsxSheet(path, sheetIndex, limits);
    if (head == QByteArray::fromHex("D0CF11E0A1B11AE1"))
        return ReadXlsSheet(path, sheetIndex, limits);
    refused.error = QStringLiteral("%1 is not an Excel workbook (.xlsx or .xls)").arg(path);
    return refused;
}
