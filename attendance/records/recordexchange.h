#pragma once
// The record exchange file: check-ins written by the data page "导出考勤记录" and read back by the
// record import, one per line, six fields joined by one tab each:
//
//   Userid <TAB> CheckTime "yyyy-MM-dd HH:mm:ss" <TAB> Sensorid <TAB> CheckType <TAB> WorkType <TAB> AttFlag
//
// Lines end with CR LF and are in the language's code page, without a byte-order mark. A line of four
// fields stands for work code 0 and verification flags 0; an empty terminal number for 0.
#include "core/operatorinterface.h"
#include "devicecomm/checkinstore.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <vector>

class TDM;
struct TLoginUser;

// The exchange line of one check-in, without its line end.
QString RecordExchangeLine(const CheckinRow &row);

// The six fields of a line as the import reads them: the first three end at the first three tabs;
// when the rest holds another tab, the state, work code and flags are cut at the next two tabs (the
// flags take all that is left), else the rest is the state and work code and flags are "0".
QStringList SplitRecordExchangeLine(const QString &line);

// A line read into a check-in: the time must be "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm" or a date
// alone (midnight), the numbers whole numbers. False when any of them is not.
bool ParseRecordExchangeLine(const QString &line, CheckinRow *row);

// Lines longer than this are refused unread: a real line is under a hundred bytes.
inline constexpr int MaxImportLineBytes = 4096;

// What the import made of one line.
enum class ImportLineResult { Stored, UnknownUser, Unreadable, Duplicate, Failed };

// The record import's work on the lines of one file: the employees are read once, every line is
// checked before anything is stored, and the check-ins of a run of lines are stored together through
// the one store (StoreCheckins), so a punch already stored for that employee and second, or met earlier
// in the file, is never stored twice. Log lines go to the operator's progress window in the order of
// the file's lines, each run's once it is stored.
class RecordImport
{
public:
    RecordImport(TDM &dm, OperatorInterface &op);
    // Checks one line and keeps its check-in for the next Store: unknown employee
    // "该记录中员工编号不存在：", unreadable time or number, each followed by the line.
    void AddLine(const QString &line);
    // A log line of its own among the lines' ones (a line that was not read).
    void AddNote(const QString &text);
    // Lines and notes added since the last Store.
    int pending() const { return static_cast<int>(m_entries.size()); }
    // Stores the check-ins of the lines added since the last call in one go and logs what became of
    // every line in their order: already stored "重复记录：" followed by the line, refused by the database.
    // Returns the result of each line added (notes left out).
    std::vector<ImportLineResult> Store();

private:
    struct Entry
    {
        QString line;            // the line, or the text of a note
        ImportLineResult result; // Stored: its check-in is in m_rows
        bool note = false;
    };
    OperatorInterface &m_op;
    QSet<QString> m_users;
    QString m_unknownUser, m_unreadable, m_duplicate, m_storeFailed;
    std::vector<Entry> m_entries;
    std::vector<CheckinRow> m_rows;
};

struct RecordImportResult
{
    enum class Result { Done, Refused, Cancelled, Stopped, Failed };
    Result result = Result::Done;
    int total = 0;     // lines read (blank lines skipped)
    int succeeded = 0; // check-ins stored
    QString text;      // the closing text shown to the operator
};

// "导入记录" of the data-management tab: the operator's right to import records, the open dialog, then
// every line of the file (blank lines skipped, lines too long refused) with the progress window; the
// operator log names the file when the import ran to its end.
RecordImportResult RunRecordImport(TDM &dm, OperatorInterface &op, const TLoginUser &user, int codePage);
// The same for a file already chosen (no right checked, no dialog).
RecordImportResult ImportRecordFile(TDM &dm, const QString &path, OperatorInterface &op, const TLoginUser &user, int codePage);

// Which records the exchange file takes.
struct ExchangeSelection
{
    bool notExportedOnly = true; // "未导出过的记录"; else every record after midnight at the start of `after`
    QDate after;
};

struct ExchangeExportResult
{
    enum class Result { Done, Refused, Cancelled, NoRecords, Stopped, Failed };
    Result result = Result::Done;
    int written = 0;
    QString path;
    QString text;
};

// "导出" of the data page "导出考勤记录": the operator's right to export records, the save dialog, the
// selected records written to the file, and only once the file is complete and closed, those records
// marked exported in one transaction. A stopped export keeps the lines written so far and marks just
// those records.
ExchangeExportResult RunExchangeExport(TDM &dm, const ExchangeSelection &selection, OperatorInterface &op, const TLoginUser &user,
                                       int codePage);
// The same into a file already chosen (no right checked, no dialog).
ExchangeExportResult WriteExchangeFile(TDM &dm, const ExchangeSelection &selection, const QString &path, OperatorInterface &op,
                                       int codePage);
