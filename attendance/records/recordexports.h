#pragma once
// The record exports of the records tab: the rows of the record query (V_Record rows, as
// BuildRecordQuery selects them) written as a text file, a CSV file or a workbook, all through the one
// writer path of exportwriter.h. Each asks the operator's Stop before every row and steps the
// progress after it; the caller shows the progress window and reports the outcome.
#include "attendance/records/exportwriter.h"
#include "attendance/records/recordexportformat.h"

class TDataSet;

struct RecordExportJob
{
    RecordExportOptions options;
    bool fahrenheit = false; // BaseSet.IsFahrenheit
    int codePage = 0;        // of text files: the system's ANSI code page (SystemAnsiCodePage)
};

// One line per row, no header.
ExportOutcome ExportRecordsText(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op);
// The header line, then one line per row; fields separated by "," and quoted where they need it.
ExportOutcome ExportRecordsCsv(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op);
// A workbook of text cells: the headers in row 0, then the texts of the text export (the employee
// code never padded).
ExportOutcome ExportRecordsXls(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op);
// A workbook of the ticked fields as the records grid shows them: its column captions as headers and
// every value in its own type (numbers as numbers, the time as a date).
ExportOutcome ExportRecordGrid(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op);

// Which of the workbook exports the Excel format uses: text cells in Fahrenheit mode or with the mask
// or remark field ticked, else the grid export.
bool ExcelExportNeedsTextCells(const RecordExportJob &job);

// The export of the chosen format (text, CSV or Excel as above).
ExportOutcome ExportRecords(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op);

// A column width (in characters) that fits a header.
double ColumnWidthFor(const QString &header);
