/*
 * Writes .xlsx workbooks row by row through libxlsxwriter. Open tests the folder and starts the
 * workbook under a temporary name, AddSheet sets the sheet that later rows go to, WriteRow checks
 * a whole row before it writes the first cell, and Close has the library assemble the file and
 * renames it over the target. The calls share one State with the library's workbook, the current
 * sheet and its row count; without it they report that no workbook is open.
 */
#include "platform/workbookwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <xlsxwriter.h>

#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>

WorkbookCell WorkbookCell::Text(const QString &text)
{
    WorkbookCell cell;
    cell.kind = Kind::Text;
    cell.text = text;
    return cell;
}

WorkbookCell WorkbookCell::Number(double value, const QString &numberFormat)
{
    WorkbookCell cell;
    cell.kind = Kind::Number;
    cell.number = value;
    cell.numberFormat = numberFormat;
    return cell;
}

WorkbookCell WorkbookCell::DateTime(const QDateTime &value, const QString &numberFormat)
{
    WorkbookCell cell;
    // An invalid date-time becomes an Empty cell, which WriteRow skips, leaving its column blank.
    cell.kind = value.isValid() ? Kind::DateTime : Kind::Empty;
    cell.dateTime = value;
    cell.numberFormat = numberFormat;
    return cell;
}

WorkbookCell WorkbookCell::Boolean(bool value)
{
    WorkbookCell cell;
    cell.kind = Kind::Boolean;
    cell.boolean = value;
    return cell;
}

namespace {
constexpr uint8_t TextFormatId = 49; // built-in number format "@"
}

// The sheet and format pointers in here belong to the workbook and are valid only as long as it
// is, so they are dropped together with it.
struct WorkbookWriter::State
{
    lxw_workbook *workbook = nullptr;
    lxw_worksheet *sheet = nullptr;
    QString path;
    QString partPath;    // where libxlsxwriter assembles the file
    QByteArray partName; // kept alive: libxlsxwriter holds on to the pointer
    QHash<QString, lxw_format *> formats;
    lxw_format *textFormat = nullptr; // "@", taken by every text cell
    int rows = 0;

    lxw_format *Format(const QString &code)
    {
        if (code.isEmpty())
            return nullptr;
        // One format per code for the whole workbook: without the lookup every formatted cell
        // would add another format object, and the workbook keeps them until it is freed.
        auto it = formats.constFind(code);
        if (it != formats.constEnd())
            return it.value();
        lxw_format *format = workbook_add_format(workbook);
        if (code == u"@")
            format_set_num_format_index(format, TextFormatId); // the built-in "Text" of the format list
        else
            format_set_num_format(format, code.toUtf8().constData());
        formats.insert(code, format);
        return format;
    }

    lxw_format *TextFormat()
    {
        // Keeps the pointer, so that text cells after the first skip the hash lookup.
        if (!textFormat)
            textFormat = Format(QStringLiteral("@"));
        return textFormat;
    }
};

namespace {

QString LxwError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

QString CellName(int row, int column)
{
    QString letters;
    // Column letters count in base 26 without a zero, hence the minus 1: column 27 starts with c =
    // 28, which gives B, then c = 1, which gives A, together "AB".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

// The reason a cell cannot be written, before anything of its row is.
QString CheckCell(const WorkbookCell &cell)
{
    switch (cell.kind) {
    case WorkbookCell::Kind::Text: {
        // Characters are counted only where UTF-16 units could exceed the limit: a count that
        // allocates costs more than the cell's writing.
        if (cell.text.size() <= WorkbookWriter::MaxTextLength)
            return {};
        // A character outside the Basic Multilingual Plane takes two UTF-16 units: 40000 units may
        // be 20000 characters and still fit.
        const qsizetype characters = cell.text.toUcs4().size();
        if (characters > WorkbookWriter::MaxTextLength)
            return QStringLiteral("text of %1 characters, a cell holds at most %2")
                .arg(characters)
                .arg(WorkbookWriter::MaxTextLength);
        return {};
    }
    case WorkbookCell::Kind::Number: return std::isfinite(cell.number) ? QString() : QStringLiteral("not a finite number");
    case WorkbookCell::Kind::DateTime: {
        // An invalid date has the year 0 and is refused here too.
        const int year = cell.dateTime.date().year();
        if (year < 1900 || year > 9999)
            return QStringLiteral("date outside the years 1900 to 9999");
        return {};
    }
    default: return {};
    }
}

} // namespace

WorkbookWriter::WorkbookWriter() = default;

WorkbookWriter::~WorkbookWriter()
{
    // Runs before State is destroyed, so the name the library points to is still there. The target
    // path has not been touched.
    if (d && d->workbook)
        lxw_workbook_free(d->workbook);
}

QString WorkbookWriter::Open(const QString &path)
{
    if (d && d->workbook)
        return QStringLiteral("a workbook is already open");
    d = std::make_unique<State>();
    d->path = path;
    // The random number is padded to eight hex digits: 0x1a2b gives ".00001a2b.part". Staying in
    // the target's folder lets Close rename the file instead of copying it.
    d->partPath = path + QStringLiteral(".%1.part").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    // The workbook is assembled only at Close: find out now whether the folder takes a file.
    QFile probe(d->partPath);
    // NewOnly makes the open fail if the name is taken, so the probe neither empties nor removes
    // an existing file.
    if (!probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        const QString error = QStringLiteral("cannot write %1: %2").arg(path, probe.errorString());
        d.reset();
        return error;
    }
    probe.close();
    probe.remove();
    d->partName = QFile::encodeName(d->partPath);
    lxw_workbook_options options = {};
    // The library then flushes each row once a later one begins, so rows must be written in order
    // and an earlier one cannot be changed any more.
    options.constant_memory = LXW_TRUE;
    d->workbook = workbook_new_opt(d->partName.constData(), &options);
    if (!d->workbook) {
        d.reset();
        return QStringLiteral("cannot start a workbook for %1").arg(path);
    }
    return {};
}

QString WorkbookWriter::AddSheet(const QString &name)
{
    if (!d || !d->workbook)
        return QStringLiteral("no workbook is open");
    const QByteArray utf8 = name.toUtf8();
    // Checked first, so that a refused name leaves the current sheet and its row count as they
    // were.
    const lxw_error valid = workbook_validate_sheet_name(d->workbook, utf8.constData());
    if (valid != LXW_NO_ERROR)
        return QStringLiteral("sheet name \"%1\": %2").arg(name, LxwError(valid));
    lxw_worksheet *sheet = workbook_add_worksheet(d->workbook, utf8.constData());
    if (!sheet)
        return QStringLiteral("cannot add the sheet \"%1\"").arg(name);
    d->sheet = sheet;
    d->rows = 0;
    return {};
}

QString WorkbookWriter::SetColumnWidth(int column, double width)
{
    if (!d || !d->workbook)
        return QStringLiteral("no workbook is open");
    if (!d->sheet)
        return QStringLiteral("no sheet was added");
    if (column < 0 || column >= MaxColumns)
        return QStringLiteral("column %1 is outside the sheet").arg(column + 1);
    const lxw_error error = worksheet_set_column(d->sheet, lxw_col_t(column), lxw_col_t(column), width, nullptr);
    return error == LXW_NO_ERROR ? QString() : LxwError(error);
}

QString WorkbookWriter::WriteRow(const QList<WorkbookCell> &cells)
{
    if (const QString error = EnsureSheet(); !error.isEmpty())
        return error;
    if (d->rows >= MaxRows)
        return QStringLiteral("the sheet is full: a sheet holds at most %1 rows").arg(MaxRows);
    if (cells.size() > MaxColumns)
        return QStringLiteral("a row of %1 cells, a sheet holds at most %2 columns").arg(cells.size()).arg(MaxColumns);
    const int row = d->rows;
    // The whole row is checked before any cell is written: otherwise a bad third cell would leave
    // the first two in the sheet.
    for (int column = 0; column < cells.size(); ++column) {
        const QString problem = CheckCell(cells.at(column));
        if (!problem.isEmpty())
            return CellName(row, column) + QStringLiteral(": ") + problem;
    }
    for (int column = 0; column < cells.size(); ++column) {
        const WorkbookCell &cell = cells.at(column);
        lxw_error error = LXW_NO_ERROR;
        switch (cell.kind) {
        case WorkbookCell::Kind::Empty: break;
        case WorkbookCell::Kind::Text:
            error = worksheet_write_string(d->sheet, lxw_row_t(row), lxw_col_t(column), cell.text.toUtf8().constData(),
                                           d->TextFormat());
            break;
        case WorkbookCell::Kind::Number:
            error =
                worksheet_write_number(d->sheet, lxw_row_t(row), lxw_col_t(column), cell.number, d->Format(cell.numberFormat));
            break;
        case WorkbookCell::Kind::DateTime: {
            const QDate date = cell.dateTime.date();
            const QTime time = cell.dateTime.time();
            // The seconds carry the milliseconds as a fraction: 15 s and 250 ms give 15.25.
            lxw_datetime value = {date.year(), date.month(),  date.day(),
                                  time.hour(), time.minute(), time.second() + time.msec() / 1000.0};
            error = worksheet_write_datetime(d->sheet, lxw_row_t(row), lxw_col_t(column), &value, d->Format(cell.numberFormat));
            break;
        }
        case WorkbookCell::Kind::Boolean:
            error = worksheet_write_boolean(d->sheet, lxw_row_t(row), lxw_col_t(column), cell.boolean ? 1 : 0, nullptr);
            break;
        }
        if (error != LXW_NO_ERROR)
            return CellName(row, column) + QStringLiteral(": ") + LxwError(error);
    }
    // Counted only once all cells are in, so after a row refused by the checks the next one takes
    // the same row number.
    ++d->rows;
    return {};
}

QString WorkbookWriter::EnsureSheet()
{
    if (!d || !d->workbook)
        return QStringLiteral("no workbook is open");
    return d->sheet ? QString() : AddSheet(QStringLiteral("Sheet1"));
}

int WorkbookWriter::RowCount() const
{
    return d ? d->rows : 0;
}

QString WorkbookWriter::Close()
{
    // A workbook closed without any sheet still gets an empty "Sheet1".
    if (const QString error = EnsureSheet(); !error.isEmpty())
        return error;
    const lxw_error error = workbook_close(d->workbook); // frees the workbook whatever the outcome
    d->workbook = nullptr;
    // Copied out because the reset destroys them. The reset itself has to follow workbook_close,
    // which still uses partName.
    const QString path = d->path;
    const QString partPath = d->partPath;
    d.reset();
    if (error != LXW_NO_ERROR) {
        QFile::remove(partPath);
        return QStringLiteral("cannot write %1: %2").arg(path, LxwError(error));
    }
    // rename replaces an existing target in one step, so path holds either the old file or the
    // complete new one.
    if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(path).constData()) != 0) {
        // Read before the removal, which may change errno.
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partPath);
        return QStringLiteral("cannot write %1: %2").arg(path, reason);
    }
    return {};
}
