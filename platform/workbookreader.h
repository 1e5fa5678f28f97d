#pragma once
#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Reading one sheet of a workbook as the texts its cells show: .xlsx through our own reader (libzip
// and a streaming XML reader), .xls (Excel 97) through freexl. The kind is told by the file's first
// bytes, not by its name.
//
//   WorkbookSheet sheet = ReadWorkbookSheet(path, 0);
//   if (!sheet.error.isEmpty()) ... refuse the file, show sheet.error
//   for (int row = 1; row < sheet.rows.size(); ++row) ... sheet.Cell(row, 1) ...
//
// Displayed texts: numbers by their number format ("1234", not "1234.0"; "0.50" under "0.00"),
// dates and times by their format (see platform/cellformat.h), booleans "TRUE" and "FALSE", error
// values as written ("#DIV/0!"), shared and inline strings with rich-text runs joined, formulas by
// their last computed value. .xls files give numbers in General and dates as "yyyy-MM-dd",
// "yyyy-MM-dd HH:mm:ss" or "HH:mm:ss", which is what freexl reports of them.
//
// Workbooks come from outside: every size is bounded (WorkbookLimits), and a file that is not a
// well-formed workbook within those bounds is refused with a reason, never half read.

struct WorkbookLimits
{
    qint64 maxFileBytes = qint64(256) << 20;  // the workbook file
    qint64 maxEntryBytes = qint64(512) << 20; // one part of an .xlsx after inflating
    int maxEntries = 10000;                   // parts of an .xlsx archive
    qint64 maxCells = 4000000;                // cell slots of the sheet, empty ones inside rows included
    qint64 maxTextChars = qint64(64) << 20;   // characters of all shared strings and cell texts
    qint64 maxTokenBytes = qint64(4) << 20;   // one XML tag or text run
    int maxStyles = 65536;                    // cell formats and number formats
    // .xls: freexl holds a slot for every cell of every sheet's declared range at once, so the
    // declared ranges of all sheets together are bounded (one full Excel 97 sheet by default).
    qint64 maxXlsGridCells = qint64(65536) * 256;
};

struct WorkbookSheet
{
    // rows[r][c] is the text of the cell in row r, column c (both from 0). A row holds its cells up
    // to its last one that has a value; empty rows inside the sheet are empty lists.
    QList<QStringList> rows;
    QString error; // why the sheet could not be read; rows are empty then
    // The day each date cell of an .xlsx holds, whatever its format shows: a long Chinese date or a
    // "MM/DD/YY" reads as the same day. (.xls dates come as "yyyy-MM-dd" texts.) In the order of the
    // cells (by row, then column), one entry a cell.
    struct DatedCell
    {
        int row = 0, column = 0;
        QDate date;
    };
    QList<DatedCell> dates;

    // The text at (row, column), "" outside the cells that hold one.
    QString Cell(int row, int column) const;
    // The day of a date cell; invalid for any other cell.
    QDate CellDate(int row, int column) const;
};

// Reads the sheet at sheetIndex (0 is the first sheet in the workbook's order).
WorkbookSheet ReadWorkbookSheet(const QString &path, int sheetIndex, const WorkbookLimits &limits = {});
