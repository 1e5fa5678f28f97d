/*
 * Writes the rows of the record query to a text file, a CSV file or a workbook. ExportRecords
 * picks the kind of file; each export then makes a writer and hands WriteExportRows the function
 * that EachRow returns, which fills one list of cells per call. That function moves the cursor of
 * the caller's dataset and borrows the formatter or lists of the export that made it, so it must
 * not be used once that export has returned.
 */
#include "attendance/records/recordexports.h"

#include "attendance/records/recorddisplay.h"
#include "core/db/dataset.h"
#include "core/db/dbvalues.h"
#include "devicecomm/terminaltime.h"

namespace {

// Walks the rows of the dataset from the first, one per call.
std::function<bool(QList<WorkbookCell> &)> EachRow(TDataSet &records,
                                                   std::function<void(const DataRow &, QList<WorkbookCell> &)> fill)
{
    // Held by pointer because a std::function can be copied: all copies share the flag, so none
    // jumps back to the first row halfway.
    auto started = std::make_shared<bool>(false);
    return [&records, fill = std::move(fill), started](QList<WorkbookCell> &cells) {
        if (!*started) {
            records.first();
            *started = true;
        } else {
            records.next();
        }
        // At the end, which for an empty dataset is the first call, the function returns false and
        // leaves cells untouched.
        const DataRow *row = records.eof() ? nullptr : records.currentRow();
        if (!row)
            return false;
        fill(*row, cells);
        return true;
    };
}

ExportOutcome WriteTextLines(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op,
                             RecordFileFormat format)
{
    const RecordLineFormatter formatter(records, job.options, format, job.fahrenheit);
    // Each line is made whole by the formatter (separators and quotes included) and reaches the
    // writer as one cell: the fields are never held apart.
    auto writer = MakeTextRowWriter(QString(), false, job.codePage);
    const QList<WorkbookCell> header =
        format == RecordFileFormat::Csv ? QList<WorkbookCell>{WorkbookCell::Text(formatter.headerLine())} : QList<WorkbookCell>();
    return WriteExportRows(*writer, fileName, header,
                           EachRow(records,
                                   [&formatter](const DataRow &row, QList<WorkbookCell> &cells) {
                                       if (cells.size() != 1)
                                           cells = {WorkbookCell::Text(QString())};
                                       QString &line = cells.first().text;
                                       // Empties the text but keeps its memory, so the line of the
                                       // next row need not grow from nothing again.
                                       line.truncate(0);
                                       formatter.appendLine(row, line);
                                   }),
                           op);
}

QList<double> WidthsFor(const QStringList &headers, const QList<int> &bits)
{
    // Headers and bits are matched by position, so both must list the ticked fields in the same
    // order. TickedBits and the formatter both go from bit 0 upwards.
    QList<double> widths;
    for (int i = 0; i < headers.size(); ++i) {
        double width = ColumnWidthFor(headers[i]);
        // A date and time needs its 19 characters, or the sheet shows "####".
        if (bits.value(i) == 3)
            width = std::max(width, 20.0);
        widths << width;
    }
    return widths;
}

QList<int> TickedBits(int fields)
{
    QList<int> bits;
    for (int bit = 0; bit < RecordExportFieldCount; ++bit)
        if (fields & (1 << bit))
            bits << bit;
    return bits;
}

// A grid value in its own type: numbers as numbers, the time as a date, texts as texts.
WorkbookCell GridCell(int gridColumn, const QVariant &value)
{
    if (value.isNull())
        return {};
    const QString text = DbText(value);
    switch (gridColumn) {
    case ColCheckTime: {
        const QDateTime time = WallClockFromText(text);
        return time.isValid() ? WorkbookCell::DateTime(time) : WorkbookCell::Text(text);
    }
    case ColSensorid:
    case ColWorkType:
    case ColAttFlag:
    case ColOpenDoorFlag:
    case ColTemperature: {
        // The value itself decides: "36.5" becomes a number, while text that is no number stays
        // text instead of being dropped.
        bool ok = false;
        const double number = text.toDouble(&ok);
        return ok ? WorkbookCell::Number(number) : WorkbookCell::Text(text);
    }
    // User id and employee code come through here and stay text, so leading zeros as in "007"
    // survive.
    default: return text.isEmpty() ? WorkbookCell() : WorkbookCell::Text(text);
    }
}

} // namespace

double ColumnWidthFor(const QString &header)
{
    // Starts with two characters of spare room. "考勤号" gives 2 + 3 * 2 = 8 and "Temperature" 2 + 11
    // = 13, while a header as short as "ID" is raised to 8.
    double width = 2;
    for (const QChar c : header)
        width += c.unicode() >= 0x1100 ? 2 : 1; // wide characters take two
    return std::max(width, 8.0);
}

bool ExcelExportNeedsTextCells(const RecordExportJob &job)
{
    // Bits 14 and 15 are the highest of the mask, so a value of 16384 or more has one of them set.
    // Fahrenheit matters because GridCell works from the stored temperature and is told no unit,
    // while the formatter passes the unit on to TemperatureText.
    return job.fahrenheit || job.options.fields >= (1 << MaskFieldBit);
}

ExportOutcome ExportRecordsText(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op)
{
    return WriteTextLines(records, job, fileName, op, RecordFileFormat::Text);
}

ExportOutcome ExportRecordsCsv(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op)
{
    return WriteTextLines(records, job, fileName, op, RecordFileFormat::Csv);
}

ExportOutcome ExportRecordsXls(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op)
{
    const RecordLineFormatter formatter(records, job.options, RecordFileFormat::Excel, job.fahrenheit);
    const QStringList headers = formatter.headers();
    auto writer = MakeWorkbookRowWriter(WidthsFor(headers, TickedBits(job.options.fields)));
    return WriteExportRows(*writer, fileName, TextCells(headers),
                           EachRow(records,
                                   [&formatter, texts = QStringList()](const DataRow &row, QList<WorkbookCell> &cells) mutable {
                                       // texts belongs to the function object, hence mutable, and
                                       // is filled anew for every row.
                                       formatter.fields(row, texts);
                                       SetTextCells(cells, texts);
                                   }),
                           op);
}

ExportOutcome ExportRecordGrid(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op)
{
    // bits, captions, gridColumns and fields run in step: index i is the same ticked field in
    // each. Column positions are looked up once, before the rows are walked.
    const QList<int> bits = TickedBits(job.options.fields);
    QStringList captions;
    QList<int> gridColumns, fields;
    for (const int bit : bits) {
        const RecordExportField &f = RecordExportFields()[static_cast<size_t>(bit)];
        captions << RecordGridCaption(f.gridColumn);
        gridColumns << f.gridColumn;
        fields << records.fieldIndex(QString::fromLatin1(f.column));
    }
    auto writer = MakeWorkbookRowWriter(WidthsFor(captions, bits));
    return WriteExportRows(*writer, fileName, TextCells(captions),
                           EachRow(records,
                                   [&gridColumns, &fields](const DataRow &row, QList<WorkbookCell> &cells) {
                                       cells.clear();
                                       for (int i = 0; i < fields.size(); ++i) {
                                           // A negative position, or one beyond the row, gives a
                                           // null value and so an empty cell, which keeps the
                                           // cells after it under their own captions.
                                           const int f = fields[i];
                                           cells << GridCell(gridColumns[i], f >= 0 && static_cast<size_t>(f) < row.size()
                                                                                 ? row[static_cast<size_t>(f)]
                                                                                 : QVariant());
                                       }
                                   }),
                           op);
}

ExportOutcome ExportRecords(TDataSet &records, const RecordExportJob &job, const QString &fileName, OperatorInterface &op)
{
    // formatIndex is a plain int, so a number outside the enum can arrive here; it is exported as
    // text.
    switch (static_cast<RecordFileFormat>(job.options.formatIndex)) {
    case RecordFileFormat::Csv: return ExportRecordsCsv(records, job, fileName, op);
    case RecordFileFormat::Excel:
        return ExcelExportNeedsTextCells(job) ? ExportRecordsXls(records, job, fileName, op)
                                              : ExportRecordGrid(records, job, fileName, op);
    case RecordFileFormat::Text:
    default: return ExportRecordsText(records, job, fileName, op);
    }
}
