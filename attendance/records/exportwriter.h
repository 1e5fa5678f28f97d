#pragma once
// The one way the record and employee exports write their files: rows of cells go to a text file
// (fields joined by a separator, CSV fields quoted, lines ended by CR LF, in the language's code page
// and without a byte-order mark) or to a workbook (platform/workbookwriter.h). A file appears whole
// when the export ends or is stopped, with the rows written up to then; after a write error nothing
// is put in place of an older file.
#include "core/db/dataset.h"
#include "core/operatorinterface.h"
#include "platform/workbookwriter.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class RowFileWriter
{
public:
    virtual ~RowFileWriter() = default;
    // Each returns "" or the error.
    virtual QString open(const QString &path) = 0;
    virtual QString writeRow(const QList<WorkbookCell> &cells) = 0;
    // Puts the file in place; a writer that is destroyed unclosed leaves nothing behind.
    virtual QString close() = 0;
};

// Text rows: the cells' texts joined by separator; csv quotes fields that need it.
std::unique_ptr<RowFileWriter> MakeTextRowWriter(const QString &separator, bool csv, int codePage);
// Workbook rows on one sheet; columnWidths (in characters) for the first columns.
std::unique_ptr<RowFileWriter> MakeWorkbookRowWriter(const QList<double> &columnWidths = {});

struct ExportOutcome
{
    enum class Result { Written, Stopped, Failed };
    Result result = Result::Written;
    int rows = 0;  // rows written after the header
    QString error; // Failed: why
};

// How the rows of an export meet the progress window: Stop asked (RowStopCheck) and the gauge
// stepped after each row; or only events handled (the rows of a table that is already complete).
enum class RowProgress { StopAndStep, Uninterrupted };

// How a long run of rows meets the progress window: handling the window's events costs more than
// writing a row, so Stop is looked at (and events handled) before the first row and then every
// EveryRows rows, a few milliseconds of writing at most.
class RowStopCheck
{
public:
    static constexpr int EveryRows = 256;

    explicit RowStopCheck(OperatorInterface &op) : m_op(op) {}
    // False once the operator has pressed Stop.
    bool KeepGoing();

private:
    OperatorInterface &m_op;
    int m_rows = 0;
    bool m_goOn = true;
};

// Writes the header (when not empty) and then every row nextRow gives (false at the end). A stopped
// export keeps the rows written so far.
ExportOutcome WriteExportRows(RowFileWriter &writer, const QString &path, const QList<WorkbookCell> &header,
                              const std::function<bool(QList<WorkbookCell> &row)> &nextRow, OperatorInterface &op,
                              RowProgress progress = RowProgress::StopAndStep);

// Text cells from texts.
QList<WorkbookCell> TextCells(const QStringList &texts);
// The same into cells (of text cells only), whose storage a run of rows keeps from row to row.
void SetTextCells(QList<WorkbookCell> &cells, const QStringList &texts);

// An export walks a dataset a grid shows: its current row is put back when the export ends.
class KeptCursor
{
public:
    explicit KeptCursor(TDataSet &dataSet) : m_dataSet(dataSet), m_at(dataSet.recNo()) {}
    ~KeptCursor()
    {
        if (m_at > 0)
            m_dataSet.moveTo(m_at);
    }
    KeptCursor(const KeptCursor &) = delete;
    KeptCursor &operator=(const KeptCursor &) = delete;

private:
    TDataSet &m_dataSet;
    int m_at;
};
