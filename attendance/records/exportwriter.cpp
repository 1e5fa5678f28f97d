/*
 * Writes export rows either to a text file or to a one-sheet workbook, both behind the same open,
 * writeRow and close calls. WriteExportRows drives a writer through these in that order, pulling
 * each row from a callback until it returns false. A non-empty string from a writer is an error
 * and ends the export at once. The text writer gathers lines in memory and encodes them in blocks,
 * so an error may show up many rows after the row it concerns, or only at close.
 */
#include "attendance/records/exportwriter.h"

#include "attendance/records/recordexportformat.h"
#include "platform/cellformat.h"
#include "platform/codepage.h"

#include <QSaveFile>

namespace {

// The text of a cell in a text file.
QString CellText(const WorkbookCell &cell)
{
    switch (cell.kind) {
    case WorkbookCell::Kind::Empty: return {};
    case WorkbookCell::Kind::Text: return cell.text;
    case WorkbookCell::Kind::Number: return GeneralNumberText(cell.number);
    // An invalid date and time comes out as an empty text, which is what toString gives for it.
    case WorkbookCell::Kind::DateTime: return cell.dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case WorkbookCell::Kind::Boolean: return cell.boolean ? QStringLiteral("1") : QStringLiteral("0");
    }
    return {};
}

// Code pages in which a character below 128 is that one byte (the national code pages of the
// languages and UTF-8): ASCII text needs no converter there.
bool AsciiIsItself(int codePage)
{
    const int page = EffectiveCodePage(codePage);
    // A page left out of this list still gets correct bytes, only through the slower converter. A
    // page that does not keep ASCII as single bytes must stay out: in UTF-16 the letter A takes
    // two.
    return page == 874 || page == 932 || page == 936 || page == 949 || page == 950 || (page >= 1250 && page <= 1258)
           || page == 20127 || page == 28591 || page == 65001;
}

// Empty text counts as ASCII. Both halves of a surrogate pair are above 0x80, so such characters
// go to the converter.
bool IsAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

class TextRowWriter : public RowFileWriter
{
public:
    TextRowWriter(QString separator, bool csv, int codePage)
        : m_separator(std::move(separator)), m_csv(csv), m_codePage(codePage), m_asciiIsItself(AsciiIsItself(codePage))
    {
    }

    QString open(const QString &path) override
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly))
            return m_file.errorString();
        return {};
    }

    QString writeRow(const QList<WorkbookCell> &cells) override
    {
        for (int i = 0; i < cells.size(); ++i) {
            if (i > 0)
                m_pending += m_separator;
            m_pending += m_csv ? CsvField(CellText(cells[i])) : CellText(cells[i]);
        }
        // The line end is added before the size is tested, so a block holds whole lines and may
        // run past BlockChars by part of a row. With lines of 100 characters, the 328th brings the
        // text to 32800 and causes the flush.
        m_pending += QStringLiteral("\r\n");
        // Lines are converted to the code page in blocks: one conversion per line would cost more than
        // the line itself.
        return m_pending.size() >= BlockChars ? flush() : QString();
    }

    QString close() override
    {
        // The last partial block has to be written before commit, which puts the temporary file in
        // place of the target. If that write fails, commit is not reached and an older file stays
        // as it was.
        if (QString error = flush(); !error.isEmpty())
            return error;
        if (!m_file.commit())
            return m_file.errorString();
        return {};
    }

private:
    static constexpr qsizetype BlockChars = 32768;

    QString flush()
    {
        if (m_pending.isEmpty())
            return {};
        // A block of ASCII, most blocks of most exports, skips the converter, which costs more than
        // everything else the block took.
        const QByteArray bytes =
            m_asciiIsItself && IsAscii(m_pending) ? m_pending.toLatin1() : CodePageEncode(m_pending, m_codePage);
        // The block is dropped before the write is checked, so a failed block is not tried again.
        // A short write counts as a failure too.
        m_pending.clear();
        if (m_file.write(bytes) != bytes.size())
            return m_file.errorString();
        return {};
    }

    QSaveFile m_file;
    QString m_separator;
    bool m_csv;
    int m_codePage;
    bool m_asciiIsItself;
    QString m_pending;
};

class WorkbookRowWriter : public RowFileWriter
{
public:
    explicit WorkbookRowWriter(QList<double> widths) : m_widths(std::move(widths)) {}

    QString open(const QString &path) override
    {
        QString error = m_writer.Open(path);
        if (error.isEmpty())
            error = m_writer.AddSheet(QStringLiteral("Sheet1"));
        // Widths are set once the sheet exists and before the first row is written; the first
        // error ends the loop and is returned.
        for (int c = 0; error.isEmpty() && c < m_widths.size(); ++c)
            error = m_writer.SetColumnWidth(c, m_widths[c]);
        return error;
    }
    QString writeRow(const QList<WorkbookCell> &cells) override { return m_writer.WriteRow(cells); }
    QString close() override { return m_writer.Close(); }

private:
    WorkbookWriter m_writer;
    QList<double> m_widths;
};

} // namespace

std::unique_ptr<RowFileWriter> MakeTextRowWriter(const QString &separator, bool csv, int codePage)
{
    return std::make_unique<TextRowWriter>(separator, csv, codePage);
}

std::unique_ptr<RowFileWriter> MakeWorkbookRowWriter(const QList<double> &columnWidths)
{
    return std::make_unique<WorkbookRowWriter>(columnWidths);
}

void SetTextCells(QList<WorkbookCell> &cells, const QStringList &texts)
{
    // Cells left from the previous row are reused and only their kind and text are set. Other
    // members may keep old values, which CellText does not read for a text cell.
    cells.resize(texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        cells[i].kind = WorkbookCell::Kind::Text;
        cells[i].text = texts[i];
    }
}

QList<WorkbookCell> TextCells(const QStringList &texts)
{
    QList<WorkbookCell> cells;
    cells.reserve(texts.size());
    for (const QString &t : texts)
        cells << WorkbookCell::Text(t);
    return cells;
}

bool RowStopCheck::KeepGoing()
{
    // The count is tested before it is raised, so the operator is asked on calls 1, 257, 513 and
    // so on. Once the answer is false it stays false, and the operator is not asked again.
    if (m_goOn && m_rows++ % EveryRows == 0)
        m_goOn = m_op.KeepGoing();
    return m_goOn;
}

ExportOutcome WriteExportRows(RowFileWriter &writer, const QString &path, const QList<WorkbookCell> &header,
                              const std::function<bool(QList<WorkbookCell> &row)> &nextRow, OperatorInterface &op,
                              RowProgress progress)
{
    ExportOutcome outcome;
    // The outcome keeps the number of rows accepted before the error.
    const auto fail = [&outcome](const QString &error) {
        outcome.result = ExportOutcome::Result::Failed;
        outcome.error = error;
        return outcome;
    };
    if (QString error = writer.open(path); !error.isEmpty())
        return fail(error);
    if (!header.isEmpty()) {
        if (QString error = writer.writeRow(header); !error.isEmpty())
            return fail(error);
    }
    // One list serves the whole run, so nextRow receives the previous row's cells and has to
    // replace them.
    QList<WorkbookCell> row;
    RowStopCheck stop(op);
    while (nextRow(row)) {
        // Asked in both modes, because this call also lets the window handle its events;
        // Uninterrupted ignores the answer. On a stop, the row just fetched is not written.
        const bool goOn = stop.KeepGoing();
        if (!goOn && progress == RowProgress::StopAndStep) {
            outcome.result = ExportOutcome::Result::Stopped;
            break;
        }
        if (QString error = writer.writeRow(row); !error.isEmpty())
            return fail(error);
        ++outcome.rows;
        if (progress == RowProgress::StopAndStep)
            op.StepProgress();
    }
    // A stopped export comes through here as well, so its rows are put in place; a failure now
    // turns Stopped into Failed.
    if (QString error = writer.close(); !error.isEmpty())
        return fail(error);
    return outcome;
}
