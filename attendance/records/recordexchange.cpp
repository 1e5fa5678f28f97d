/*
 * Moves check-ins between the database and a tab-separated text file, in both directions. On
 * import, BoundedLineReader hands out raw lines, which are decoded and checked by
 * RecordImport::AddLine; Store then writes the run while a CheckinDownload is open, and its rows
 * count only after that commit. On export, pages of rows in Logid order become lines through
 * RecordExchangeLine, and their Logids are collected so that just the rows in the finished file
 * get marked. The two Run functions check the operator's right and ask for a path, then hand over
 * to ImportRecordFile and WriteExchangeFile.
 */
#include "attendance/records/recordexchange.h"

#include "attendance/records/exportwriter.h"
#include "attendance/records/filechoice.h"
#include "attendance/records/recordtexts.h"
#include "core/db/datamodule.h"
#include "core/db/records.h"
#include "core/operatorrights.h"
#include "core/progress.h"
#include "devicecomm/terminaltime.h"
#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <deque>
#include <vector>

namespace {

const QChar Tab = QLatin1Char('\t');

// The text between from and the next tab (or the end); from moves past that tab, or to -1 when
// there was none.
QString TakeField(const QString &line, qsizetype &from)
{
    // A position of -1 means an earlier call used up the line, so further calls give empty fields
    // and a short line needs no special handling by the caller.
    if (from < 0)
        return {};
    const qsizetype tab = line.indexOf(Tab, from);
    // A length of -1 makes mid() take everything up to the end, which is the case for the last
    // field.
    const QString field = line.mid(from, tab < 0 ? -1 : tab - from);
    from = tab < 0 ? -1 : tab + 1;
    return field;
}

// Spaces around the number are allowed; empty text, other characters and values outside int give
// false. *value is written even then (with 0), so it may be used only after true.
bool WholeNumber(const QString &text, int *value)
{
    bool ok = false;
    *value = text.trimmed().toInt(&ok);
    return ok;
}

// Control characters of a refused line are shown as "?" in the log.
QString Printable(const QString &line)
{
    // Works on a copy; tabs stay, since they separate the fields the operator has to recognise.
    QString out = line;
    for (QChar &c : out)
        if (c.unicode() < 0x20 && c != Tab)
            c = QLatin1Char('?');
    return out;
}

// Reads the lines of a file without ever holding more than one block and one line: a line longer
// than MaxImportLineBytes is skipped to its end and reported as too long.
class BoundedLineReader
{
public:
    // The line passed to next() may be used only after Line; after TooLong it can hold old or
    // partial bytes.
    enum class Result { Line, TooLong, End, Error };
    explicit BoundedLineReader(QFile &file) : m_file(file) {}

    // Looks for a line end in the buffered bytes first and reads another block only when there is
    // none. At most one unfinished line of 4096 bytes plus a block of 65536 is held, 69632 bytes
    // in all.
    Result next(QByteArray &line)
    {
        // Remembers across blocks that the start of this line was already dropped, so the piece
        // before its line end is not taken for a line of its own and the line is reported once.
        bool tooLong = false;
        for (;;) {
            const qsizetype newline = m_buffer.indexOf('\n', m_pos);
            if (newline >= 0) {
                // The length still includes a trailing CR, so a line of 4096 bytes ended by CR LF
                // measures 4097 and is too long.
                const qsizetype length = newline - m_pos;
                if (!tooLong && length <= MaxImportLineBytes)
                    line = m_buffer.mid(m_pos, length);
                tooLong = tooLong || length > MaxImportLineBytes;
                // The position moves past the line end for refused lines too, so the next call
                // starts at the following line.
                m_pos = newline + 1;
                return tooLong ? Result::TooLong : Trimmed(line);
            }
            if (m_buffer.size() - m_pos > MaxImportLineBytes) {
                // Past the bound without a line end: the line is dropped, its rest skipped.
                tooLong = true;
                m_buffer.clear();
                m_pos = 0;
            }
            // The last line may lack a line end: what is left is returned as a line, and the
            // emptied buffer makes the call after it return End.
            if (m_atEnd) {
                if (m_pos >= m_buffer.size())
                    return tooLong ? Result::TooLong : Result::End;
                line = m_buffer.mid(m_pos);
                m_buffer.clear();
                m_pos = 0;
                return tooLong ? Result::TooLong : Trimmed(line);
            }
            // Drops the bytes already handed out before appending, which keeps the buffer from
            // growing with the file.
            m_buffer.remove(0, m_pos);
            m_pos = 0;
            const QByteArray block = m_file.read(BlockBytes);
            // An empty read means either the end of the file or a failure; only the file's error
            // state tells them apart.
            if (block.isEmpty()) {
                if (m_file.error() != QFileDevice::NoError)
                    return Result::Error;
                m_atEnd = true;
            }
            m_buffer += block;
        }
    }

private:
    static constexpr qint64 BlockBytes = 65536;

    // Removes one CR, so files with CR LF and with LF alone give the same lines.
    static Result Trimmed(QByteArray &line)
    {
        if (line.endsWith('\r'))
            line.chop(1);
        return Result::Line;
    }

    // Held by reference: the file must stay open and outlive the reader, and nothing else should
    // read from it meanwhile.
    QFile &m_file;
    QByteArray m_buffer;
    // Start of the bytes not yet handed out; everything in m_buffer before it is used up.
    qsizetype m_pos = 0;
    bool m_atEnd = false;
};

// Stores and commits the check-ins every so many lines, so that a large file neither holds one long
// transaction nor pays a commit, or on the server a round trip, per line. Each commit writes again the
// index pages the run of lines touched (about one per employee): runs of a few thousand lines wrote
// most pages several times over.
constexpr int LinesPerCommit = 20000;

QString ExportTitle()
{
    return RecordResourceText("ExportRecord", "导出考勤记录");
}

} // namespace

QString RecordExchangeLine(const CheckinRow &row)
{
    // All six fields are written, zeros included, so the line splits back into the same fields.
    // CheckTime goes out as given; the caller supplies it in the file's format.
    return row.Userid + Tab + row.CheckTime + Tab + QString::number(row.Sensorid) + Tab + QString::number(row.CheckType) + Tab
           + QString::number(row.WorkType) + Tab + QString::number(row.AttFlag);
}

// The result has six entries whatever the line holds, which lets ParseRecordExchangeLine index
// them unchecked. "7<tab>2024-01-02 08:00<tab><tab>1" gives "7", "2024-01-02 08:00", "0", "1",
// "0", "0".
QStringList SplitRecordExchangeLine(const QString &line)
{
    qsizetype at = 0;
    QStringList fields;
    fields << TakeField(line, at) << TakeField(line, at);
    QString terminal = TakeField(line, at);
    fields << (terminal.isEmpty() ? QStringLiteral("0") : terminal);
    const QString rest = at < 0 ? QString() : line.mid(at);
    // With a single tab in the rest, as in "0<tab>3", the state is "0", the work code empty and
    // the flags "3"; the empty work code then makes the parser refuse the line. Further tabs stay
    // inside the flags and are refused there as no number.
    if (rest.contains(Tab)) {
        qsizetype r = 0;
        fields << TakeField(rest, r);
        const qsizetype tab = r < 0 ? -1 : rest.indexOf(Tab, r);
        fields << (tab < 0 ? QString() : rest.mid(r, tab - r));
        fields << (tab < 0 ? rest.mid(r) : rest.mid(tab + 1));
    } else {
        fields << rest << QStringLiteral("0") << QStringLiteral("0");
    }
    return fields;
}

// *row is assigned only after all checks have passed, so a refused line leaves it unchanged.
bool ParseRecordExchangeLine(const QString &line, CheckinRow *row)
{
    const QStringList f = SplitRecordExchangeLine(line);
    const QString timeText = f[1].trimmed();
    const QDateTime time = WallClockFromText(timeText);
    // The sizes 10, 16 and 19 are those of a date alone, a time to the minute and a time to the
    // second; a valid time written at another length is refused.
    if (!time.isValid() || (timeText.size() != 10 && timeText.size() != 16 && timeText.size() != 19))
        return false;
    int sensor = 0, type = 0, work = 0, flags = 0;
    if (!WholeNumber(f[2], &sensor) || !WholeNumber(f[3], &type) || !WholeNumber(f[4], &work) || !WholeNumber(f[5], &flags))
        return false;
    row->Userid = f[0].trimmed();
    // Written anew from the parsed time, so shorter forms gain their missing parts: "2024-01-02
    // 08:00" becomes "2024-01-02 08:00:00" and a date alone gets "00:00:00".
    row->CheckTime = time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    row->Sensorid = sensor;
    row->CheckType = type;
    row->WorkType = work;
    row->AttFlag = flags;
    return true;
}

RecordImport::RecordImport(TDM &dm, OperatorInterface &op) : m_op(op)
{
    QSqlQuery q(dm.database());
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("select Userid from Userinfo")))
        while (q.next())
            m_users.insert(q.value(0).toString());
    // The log texts are looked up once here, since an import may need them for thousands of lines.
    m_unknownUser = RecordResourceText("Information10", "该记录中员工编号不存在：");
    m_unreadable = RecordResourceText("ImportLineUnreadable", "该记录的时间或数字无法识别：");
    m_duplicate = RecordResourceText("Information11", "重复记录：");
    m_storeFailed = RecordMessageText("RecordStoreFailed", "数据库未能保存考勤记录：%s");
}

void RecordImport::AddLine(const QString &line)
{
    const qsizetype tab = line.indexOf(Tab);
    // The employee is checked before the rest is parsed, so a line with both an unknown number and
    // a bad time is reported as unknown employee. The comparison is exact apart from surrounding
    // spaces: "007" does not match "7".
    if (!m_users.contains((tab < 0 ? line : line.left(tab)).trimmed())) {
        m_entries.push_back({line, ImportLineResult::UnknownUser});
        return;
    }
    CheckinRow row;
    if (!ParseRecordExchangeLine(line, &row)) {
        m_entries.push_back({line, ImportLineResult::Unreadable});
        return;
    }
    m_rows.push_back(std::move(row));
    // Stored is provisional here: it says that a row was queued, and Store replaces it when the
    // database reports a duplicate or a failure. Each such entry needs exactly one row in m_rows,
    // in the same order.
    m_entries.push_back({line, ImportLineResult::Stored});
}

void RecordImport::AddNote(const QString &text)
{
    // The Failed result of a note is a filler; Store tests the note flag first and never reads it.
    m_entries.push_back({text, ImportLineResult::Failed, true});
}

// Does not commit: the caller keeps a CheckinDownload open around the call and may count the
// results only once its commit has succeeded.
std::vector<ImportLineResult> RecordImport::Store()
{
    const std::vector<CheckinStoreResult> stored = StoreCheckins(m_rows);
    std::vector<ImportLineResult> results;
    results.reserve(m_entries.size());
    // Index of the next store result, advanced only for entries that queued a row. For unknown,
    // stored, note, stored, the two queued entries take stored[0] and stored[1], and three results
    // are returned.
    std::size_t row = 0;
    for (const Entry &e : m_entries) {
        if (e.note) {
            m_op.ProgressLine(e.line);
            continue;
        }
        ImportLineResult result = e.result;
        if (result == ImportLineResult::Stored) {
            switch (stored[row++]) {
            case CheckinStoreResult::Stored: break;
            case CheckinStoreResult::Duplicate: result = ImportLineResult::Duplicate; break;
            case CheckinStoreResult::Failed: result = ImportLineResult::Failed; break;
            }
        }
        switch (result) {
        case ImportLineResult::Stored: break;
        case ImportLineResult::UnknownUser: m_op.ProgressLine(m_unknownUser + Printable(e.line)); break;
        case ImportLineResult::Unreadable: m_op.ProgressLine(m_unreadable + Printable(e.line)); break;
        case ImportLineResult::Duplicate: m_op.ProgressLine(m_duplicate + Printable(e.line)); break;
        case ImportLineResult::Failed:
            m_op.ProgressLine(FormatText(m_storeFailed, {LastCheckinStoreError()}) + QLatin1Char(' ') + Printable(e.line));
            break;
        }
        results.push_back(result);
    }
    // Both lists are emptied together; leftovers in one would pair entries with the wrong rows in
    // the next run.
    m_entries.clear();
    m_rows.clear();
    return results;
}

RecordImportResult RunRecordImport(TDM &dm, OperatorInterface &op, const TLoginUser &user, int codePage)
{
    RecordImportResult r;
    // The right is checked before the dialog opens, so a refused operator is not asked for a file.
    // ImportRecordFile does not check it again.
    if (!OperatorMay(QStringLiteral("S_ImportRecord"), user)) {
        op.Inform(MsgBoxCaption, RecordResourceText("Information14", "没有操作权限！"), InfoPicture::Failure);
        r.result = RecordImportResult::Result::Refused;
        return r;
    }
    const QString path = op.ChooseOpenFile(RecordResourceText("ImportRecord", "导入考勤记录"),
                                           QtFileFilter(RecordResourceText("Opendialog1.Filter1", "文本文档 (*.txt)|*.txt")));
    if (path.isEmpty()) {
        r.result = RecordImportResult::Result::Cancelled;
        return r;
    }
    return ImportRecordFile(dm, path, op, user, codePage);
}

RecordImportResult ImportRecordFile(TDM &dm, const QString &path, OperatorInterface &op, const TLoginUser &user, int codePage)
{
    RecordImportResult r;
    const QString title = RecordResourceText("ImportRecord", "导入考勤记录");
    op.BeginProgress(title, 100);
    op.ProgressLabel(title);
    op.ProgressLine(StampedLine(title + QStringLiteral("...")));

    // The shared ending of the paths below: it sets result and text, fills the bar and ends the
    // progress, while the counts gathered in r so far are kept.
    const auto finish = [&](RecordImportResult::Result result, const QString &text) {
        r.result = result;
        r.text = text;
        op.ProgressLabel(text);
        op.SetProgress(100, 100);
        op.EndProgress(text);
        return r;
    };
    const auto fileError = [&](const QString &reason) {
        return finish(RecordImportResult::Result::Failed,
                      FormatText(RecordResourceText("ImportFileError", "读取文件“ %s ”失败：%s"), {path, reason}));
    };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileError(file.errorString());
    // A file saved as UTF-8 with its byte-order mark is read as UTF-8 whatever the language's code page.
    if (file.peek(3) == QByteArray("\xEF\xBB\xBF", 3)) {
        // Skips the mark itself; left in, it would become part of the first employee number and
        // that line would be refused as unknown.
        file.read(3);
        codePage = 65001;
    }

    RecordImport importer(dm, op);
    const QString tooLong = RecordResourceText("ImportLineTooLong", "第 %d 行太长，未导入");
    BoundedLineReader reader(file);
    int lineNumber = 0;
    // Opened before the first Store, so that the check-ins of a run fall under one commit.
    auto chunk = std::make_unique<CheckinDownload>();
    // The lines read so far are stored in one go; their rows count once their commit went through, and
    // a refused commit ends the import.
    const auto storeChunk = [&](bool more) -> bool {
        const std::vector<ImportLineResult> results = importer.Store();
        // On a refused commit the chunk is left in place, because storeFailed reads its error text
        // from it; the rows of this run are not added to succeeded.
        if (!chunk->commit())
            return false;
        r.succeeded += static_cast<int>(std::count(results.begin(), results.end(), ImportLineResult::Stored));
        chunk.reset(); // ended before the next one begins, or the next would join it
        // After the last run no new chunk is opened, as nothing would commit it.
        if (more)
            chunk = std::make_unique<CheckinDownload>();
        return true;
    };
    const auto storeFailed = [&] {
        return finish(RecordImportResult::Result::Failed,
                      FormatText(RecordMessageText("RecordStoreFailed", "数据库未能保存考勤记录：%s"), {chunk->error()}));
    };
    // Stop is looked at (and the window's events handled) once per stretch of lines, not per line.
    RowStopCheck stop(op);
    bool stopped = false;
    QByteArray bytes;
    for (;;) {
        if (!stop.KeepGoing()) {
            // Stopping only leaves the loop: the lines read so far are still stored below before
            // the import reports Stopped.
            stopped = true;
            break;
        }
        const BoundedLineReader::Result read = reader.next(bytes);
        if (read == BoundedLineReader::Result::End)
            break;
        if (read == BoundedLineReader::Result::Error) {
            const QString reason = file.errorString();
            // The lines read before the failure are stored as well; the import then ends with the
            // read error.
            storeChunk(false);
            return fileError(reason);
        }
        // Blank lines are counted here but not in r.total, so the number in a too-long note is the
        // line's real place in the file.
        ++lineNumber;
        if (read == BoundedLineReader::Result::TooLong) {
            ++r.total;
            importer.AddNote(FormatText(tooLong, {QString::number(lineNumber)}));
        } else {
            const QString line = CodePageDecode(bytes, codePage);
            if (line.trimmed().isEmpty())
                continue; // blank lines are skipped; the lines after them are read all the same
            ++r.total;
            importer.AddLine(line);
        }
        // The number of lines is not known in advance, so the bar runs from 0 to 99 and starts
        // over instead of showing a share of the file.
        op.SetProgress(r.total % 100, 100);
        // pending() counts refused lines and notes too, so a file full of bad lines is also
        // flushed, and logged, in bounded runs.
        if (importer.pending() >= LinesPerCommit && !storeChunk(true))
            return storeFailed();
    }
    if (!storeChunk(false))
        return storeFailed();
    if (stopped)
        return finish(RecordImportResult::Result::Stopped, RecordResourceText("CommProcess3", "导入考勤记录被终止"));
    // Reached only when the whole file was read and its last run committed; stopped and failed
    // imports return earlier.
    WriteOperatorLog(user.ID, FormatText(RecordResourceText("WriteOpLog9", "由文件“ %s ”导入考勤记录"), {path}));
    return finish(RecordImportResult::Result::Done,
                  FormatText(RecordResourceText("ImportRecordProcess2", "考勤记录总数：%d ；导入成功：%d"),
                             {QString::number(r.total), QString::number(r.succeeded)}));
}

ExchangeExportResult RunExchangeExport(TDM &dm, const ExchangeSelection &selection, OperatorInterface &op, const TLoginUser &user,
                                       int codePage)
{
    ExchangeExportResult r;
    if (!OperatorMay(QStringLiteral("S_ExportRecord"), user)) {
        op.Inform(MsgBoxCaption, RecordResourceText("Information14", "没有操作权限！"), InfoPicture::Failure);
        r.result = ExchangeExportResult::Result::Refused;
        return r;
    }
    const QString path = ChooseExportFile(op, ExportTitle(), SaveKind::Text);
    if (path.isEmpty()) {
        r.result = ExchangeExportResult::Result::Cancelled;
        return r;
    }
    return WriteExchangeFile(dm, selection, path, op, codePage);
}

// Works in a fixed order: count, write the file, mark the records. Marking comes last so that a
// failed file leaves its records unmarked and they can be exported again.
ExchangeExportResult WriteExchangeFile(TDM &dm, const ExchangeSelection &selection, const QString &path, OperatorInterface &op,
                                       int codePage)
{
    ExchangeExportResult r;
    r.path = path;
    // The records are read a page at a time, in between the lines written: the program keeps handling
    // events meanwhile and other work may use the connection, so no result stays open across a line.
    QSqlDatabase db = dm.database();
    // A null Exported counts as not exported. The date form is strict: a check-in at exactly
    // 00:00:00 of the chosen day is left out.
    const QString condition =
        selection.notExportedOnly ? QStringLiteral("coalesce(Exported,0) = 0") : QStringLiteral("CheckTime > :After");
    const QString after = selection.after.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    QString readError;
    // Used for the progress display and the empty case only; the rows written are decided by the
    // pages, so records added meanwhile can make the two differ.
    int total = 0;
    {
        QSqlQuery count(db);
        count.prepare(QStringLiteral("select count(*) from Checkinout where ") + condition);
        if (!selection.notExportedOnly)
            count.bindValue(QStringLiteral(":After"), after);
        if (count.exec() && count.next())
            total = count.value(0).toInt();
        else
            readError = count.lastError().text();
    }
    if (!readError.isEmpty()) {
        r.result = ExchangeExportResult::Result::Failed;
        r.text = readError;
        op.Inform(MsgBoxCaption, r.text, InfoPicture::Failure);
        return r;
    }
    // Returns before the writer is created, so an empty selection does not touch the chosen file.
    if (total == 0) {
        r.result = ExchangeExportResult::Result::NoRecords;
        r.text = RecordResourceText("NoRecord", "没有找到适合的考勤记录");
        op.Inform(MsgBoxCaption, r.text);
        return r;
    }

    constexpr int PageRows = 5000;
    std::deque<std::pair<qint64, QString>> page;
    std::vector<qint64> writtenIds;
    qint64 lastLogid = 0;
    bool exhausted = false;
    // Each page starts after the last Logid read instead of at an offset, so rows added or changed
    // between pages neither shift nor repeat the others. With 12000 records the pages hold 5000,
    // 5000 and 2000 rows.
    const auto readPage = [&] {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select Logid, Userid, %1, Sensorid, CheckType, WorkType, AttFlag from Checkinout "
                                 "where %2 and Logid > :Last order by Logid limit %3")
                      .arg(CheckTimeTextExpression(dm.kind()), condition)
                      .arg(PageRows));
        if (!selection.notExportedOnly)
            q.bindValue(QStringLiteral(":After"), after);
        q.bindValue(QStringLiteral(":Last"), lastLogid);
        if (!q.exec()) {
            readError = q.lastError().text();
            // Ends the row supply as if the records had run out; the error is kept in readError
            // and reported after the rows already written have been marked.
            exhausted = true;
            return;
        }
        int rows = 0;
        while (q.next()) {
            CheckinRow row;
            row.Userid = q.value(1).toString();
            row.CheckTime = q.value(2).toString();
            row.Sensorid = q.value(3).toLongLong();
            row.CheckType = q.value(4).toInt();
            row.WorkType = q.value(5).toInt();
            row.AttFlag = q.value(6).toInt();
            lastLogid = q.value(0).toLongLong();
            page.emplace_back(lastLogid, RecordExchangeLine(row));
            ++rows;
        }
        // A short page is the last one. With exactly 5000 records the first page is full, and a
        // second, empty one ends the reading.
        exhausted = rows < PageRows;
    };

    op.BeginProgress(ExportTitle(), total);
    op.ProgressLine(StampedLine(ExportTitle()));
    auto writer = MakeTextRowWriter(QString(), false, codePage);
    const ExportOutcome outcome = WriteExportRows(
        *writer, path, {},
        [&](QList<WorkbookCell> &cells) {
            // The next page is read only once the previous one is used up, so at most one page of
            // lines is in memory.
            if (page.empty() && !exhausted)
                readPage();
            if (page.empty())
                return false;
            const int done = static_cast<int>(writtenIds.size());
            if (done > 0 && done % 100 == 0)
                op.ProgressLabel(QStringLiteral("%1/%2").arg(done).arg(total));
            // Noted before the writer has taken the row, so this list can run ahead of
            // outcome.rows; the marking below therefore goes by r.written.
            writtenIds.push_back(page.front().first);
            cells = {WorkbookCell::Text(page.front().second)};
            page.pop_front();
            return true;
        },
        op);
    // A row is counted once the writer took it; a stop before it leaves it unwritten.
    if (outcome.result == ExportOutcome::Result::Stopped && writtenIds.size() > static_cast<size_t>(outcome.rows))
        writtenIds.resize(static_cast<size_t>(outcome.rows));
    r.written = outcome.rows;
    op.ProgressLabel(QStringLiteral("%1/%2").arg(r.written).arg(total));

    // Returns before the marking, so the records of a failed file stay as they were.
    if (outcome.result == ExportOutcome::Result::Failed) {
        r.result = ExchangeExportResult::Result::Failed;
        r.text = FormatText(RecordResourceText("ExportFileError", "写入文件“ %s ”失败：%s"), {path, outcome.error});
        op.EndProgress(r.text);
        op.Inform(MsgBoxCaption, r.text, InfoPicture::Failure);
        return r;
    }
    // The file is complete and closed: now its records are marked, all of them or none.
    QString markError;
    if (!db.transaction()) {
        markError = db.lastError().text();
    } else {
        QSqlQuery mark(db);
        constexpr int IdsPerStatement = 5000;
        // The ids are split to limit the length of one statement, all within the same transaction:
        // 12000 rows take updates of 5000, 5000 and 2000 ids. The first error ends the loop.
        for (int from = 0; from < r.written && markError.isEmpty(); from += IdsPerStatement) {
            QStringList idTexts;
            for (int i = from; i < std::min(r.written, from + IdsPerStatement); ++i)
                idTexts << QString::number(writtenIds[static_cast<size_t>(i)]);
            if (!mark.exec(
                    QStringLiteral("update Checkinout set Exported = 1 where Logid in (%1)").arg(idTexts.join(QLatin1Char(',')))))
                markError = mark.lastError().text();
        }
        // The commit is tried only when all updates succeeded; a failed update or a failed commit
        // both lead to the rollback below.
        if (markError.isEmpty() && !db.commit())
            markError = db.lastError().text();
        if (!markError.isEmpty())
            db.rollback();
    }
    if (!markError.isEmpty()) {
        r.result = ExchangeExportResult::Result::Failed;
        r.text =
            FormatText(RecordResourceText("ExportMarkFailed", "记录已导出到“ %s ”，但未能标记为已导出：%s"), {path, markError});
        op.EndProgress(r.text);
        op.Inform(MsgBoxCaption, r.text, InfoPicture::Failure);
        return r;
    }
    // Checked after the marking on purpose of order: the rows before the read error are in the
    // file and marked, so a later export of unexported records continues with the rest.
    if (!readError.isEmpty()) {
        r.result = ExchangeExportResult::Result::Failed;
        r.text = readError;
        op.EndProgress(r.text);
        op.Inform(MsgBoxCaption, r.text, InfoPicture::Failure);
        return r;
    }
    // The rows written before the stop are already marked here; the operator gets the closing text
    // in the progress window without a further message box.
    if (outcome.result == ExportOutcome::Result::Stopped) {
        r.result = ExchangeExportResult::Result::Stopped;
        r.text = RecordResourceText("CommProcess3", "导出考勤记录被终止！");
        op.EndProgress(r.text);
        return r;
    }
    r.result = ExchangeExportResult::Result::Done;
    r.text = FormatText(RecordResourceText("OutFile", "记录已成功导出到“ %s ”"), {path});
    op.EndProgress(r.text);
    op.Inform(MsgBoxCaption, r.text);
    return r;
}
