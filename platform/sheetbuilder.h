#pragma once
#include "platform/workbookreader.h"

// Shared by the .xls and .xlsx readers: collects the cell texts of one sheet and holds every
// reader to the same bounds.

class SheetBuilder
{
public:
    static constexpr qint64 MaxRows = 1048576;
    static constexpr qint64 MaxColumns = 16384;

    explicit SheetBuilder(const WorkbookLimits &limits) : m_limits(limits) {}

    // Puts a cell's text; an empty text leaves the cell empty. False (and Error says why) when
    // the cell lies outside the sheet or a bound is passed. countText false: the text was counted
    // already (a shared string, held once however many cells show it).
    bool Put(qint64 row, qint64 column, const QString &text, bool countText = true);
    // Marks the cell at (row, column) as holding that day (a date cell); its text is put as well.
    void PutDate(qint64 row, qint64 column, QDate date);
    // Counts characters read into memory (cell texts, shared strings) against the text bound.
    bool SpendText(qint64 characters);
    bool Fail(const QString &error);

    const QString &Error() const { return m_error; }
    WorkbookSheet Take();

private:
    const WorkbookLimits &m_limits;
    QList<QStringList> m_rows;
    QList<WorkbookSheet::DatedCell> m_dates; // in the order read
    qint64 m_cells = 0;
    qint64 m_text = 0;
    QString m_error;
};

// Entry points of the two formats, chosen by ReadWorkbookSheet.
WorkbookSheet ReadXlsxSheet(const QString &path, int sheetIndex, const WorkbookLimits &limits);
WorkbookSheet ReadXlsSheet(const QString &path, int sheetIndex, const WorkbookLimits &limits);
