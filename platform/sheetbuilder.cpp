#include "platform/sheetbuilder.h"

bool SheetBuilder::Put(qint64 row, qint64 column, const QString &text, bool countText)
{
    if (!m_error.isEmpty())
        return false;
    if (row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        return Fail(QStringLiteral("a cell lies outside the sheet (row %1, column %2)").arg(row + 1).arg(column + 1));
    if (text.isEmpty())
        return true;
    if (countText && !SpendText(text.size()))
        return false;
    if (m_rows.size() <= row)
        m_rows.resize(row + 1);
    QStringList &cells = m_rows[row];
    if (cells.size() <= column) {
        m_cells += column + 1 - cells.size();
        if (m_cells > m_limits.maxCells)
            return Fail(QStringLiteral("the sheet has more than %1 cells").arg(m_limits.maxCells));
        cells.resize(column + 1);
    }
    cells[column] = text;
    return true;
}

void SheetBuilder::PutDate(qint64 row, qint64 column, QDate date)
{
    // Within the bounds Put checks; a cell outside them fails there.
    if (row >= 0 && row < MaxRows && column >= 0 && column < MaxColumns)
        m_dates.insert({int(row), int(column)}, date);
}

bool SheetBuilder::SpendText(qint64 characters)
{
    m_text += characters;
    if (m_text > m_limits.maxTextChars)
        return Fail(QStringLiteral("the workbook holds more than %1 characters of text").arg(m_limits.maxTextChars));
    return true;
}

bool SheetBuilder::Fail(const QString &error)
{
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

WorkbookSheet SheetBuilder::Take()
{
    WorkbookSheet sheet;
    if (m_error.isEmpty()) {
        sheet.rows = std::move(m_rows);
        sheet.dates = std::move(m_dates);
    } else {
        sheet.error = m_error;
    }
    m_rows.clear();
    m_dates.clear();
    return sheet;
}
