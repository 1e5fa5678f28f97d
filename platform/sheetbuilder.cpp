/*
 * Collects the cells of one sheet into rows of texts while counting cell slots and characters
 * against the limits. The first failure is kept in m_error and makes later Put calls return false,
 * and Take then hands over that reason in place of the rows. Dates gather in a list of their own,
 * which Take sorts and reduces to one entry a cell, because WorkbookSheet::CellDate finds them by
 * binary search.
 */
#include "platform/sheetbuilder.h"

#include <algorithm>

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
        // Slots left empty by a gap count too: a row of 2 cells that gets a text in column 4 grows
        // to 5 and adds 3.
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
        m_dates.append({int(row), int(column), date});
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
        // Sheets list their cells in order, but nothing forces them to: put the dates in the cells'
        // order, and a cell given twice keeps its last one, as its text does.
        const auto before = [](const WorkbookSheet::DatedCell &a, const WorkbookSheet::DatedCell &b) {
            return a.row < b.row || (a.row == b.row && a.column < b.column);
        };
        // Stable, so that two dates of one cell stay in the order read and the later one can be
        // picked below.
        if (!std::is_sorted(m_dates.cbegin(), m_dates.cend(), before))
            std::stable_sort(m_dates.begin(), m_dates.end(), before);
        const auto same = [](const WorkbookSheet::DatedCell &a, const WorkbookSheet::DatedCell &b) {
            return a.row == b.row && a.column == b.column;
        };
        if (std::adjacent_find(m_dates.cbegin(), m_dates.cend(), same) != m_dates.cend()) {
            QList<WorkbookSheet::DatedCell> last;
            // An entry stays only if the next one belongs to another cell, so the last of a run of
            // equal cells survives.
            for (qsizetype i = 0; i < m_dates.size(); ++i)
                if (i + 1 == m_dates.size() || !same(m_dates[i], m_dates[i + 1]))
                    last << m_dates[i];
            m_dates = std::move(last);
        }
        sheet.dates = std::move(m_dates);
    } else {
        sheet.error = m_error;
    }
    m_rows.clear();
    m_dates.clear();
    return sheet;
}
