#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>

// Writing .xlsx workbooks (libxlsxwriter, rows streamed to disk so that a sheet of a million rows
// costs no more memory than one row). Every call returns "" on success or the error text.
//
//   WorkbookWriter writer;
//   QString error = writer.Open(path);                      // nothing is written to path yet
//   if (error.isEmpty()) error = writer.AddSheet("Records");
//   if (error.isEmpty()) error = writer.WriteRow({WorkbookCell::Text("0001"), WorkbookCell::Number(36.5)});
//   if (error.isEmpty()) error = writer.Close();            // path appears whole, or not at all
//
// The file is assembled under a temporary name beside path and renamed over it by Close, so a
// failed or abandoned export never leaves half a workbook where an old one stood.

struct WorkbookCell
{
    enum class Kind { Empty, Text, Number, DateTime, Boolean };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;
    QDateTime dateTime; // its date and clock time are written as they stand: no zone conversion
    bool boolean = false;
    QString numberFormat; // of Number and DateTime cells; "" is General for numbers

    // A text cell with the text number format "@": the sheet keeps it as written (leading zeros,
    // long ids) and a program reading it back gets the same text.
    static WorkbookCell Text(const QString &text);
    static WorkbookCell Number(double value, const QString &numberFormat = {});
    // A typed date cell; a null date-time gives an empty cell.
    static WorkbookCell DateTime(const QDateTime &value, const QString &numberFormat = QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    static WorkbookCell Boolean(bool value);
};

class WorkbookWriter
{
public:
    static constexpr int MaxRows = 1048576; // rows of one sheet
    static constexpr int MaxColumns = 16384;
    static constexpr int MaxTextLength = 32767; // characters of one cell

    WorkbookWriter();
    ~WorkbookWriter(); // a workbook that was not closed is discarded
    WorkbookWriter(const WorkbookWriter &) = delete;
    WorkbookWriter &operator=(const WorkbookWriter &) = delete;

    // Starts a workbook that Close writes to path; fails at once when path cannot be written.
    QString Open(const QString &path);
    // Adds a sheet; later rows go to it. Names follow the spreadsheet rules (at most 31
    // characters, none of []:*?/\). WriteRow adds "Sheet1" itself when no sheet was added.
    QString AddSheet(const QString &name);
    // Width of a column of the current sheet, in characters of the default font.
    QString SetColumnWidth(int column, double width);
    // Writes the next row of the current sheet from column 0. A row past MaxRows, a cell past
    // MaxColumns, a text longer than MaxTextLength, a number that is not finite or a date outside
    // the years 1900 to 9999 is refused and nothing of that row is kept.
    QString WriteRow(const QList<WorkbookCell> &cells);
    // Rows written to the current sheet so far.
    int RowCount() const;
    // Writes the file and puts it in place.
    QString Close();

private:
    QString EnsureSheet(); // an open workbook with a sheet to write to

    struct State;
    std::unique_ptr<State> d;
};
