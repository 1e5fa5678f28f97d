#include "devicecomm/recorddownload.h"

#include "core/language.h"
#include "core/progress.h"
#include "devicecomm/checkinstore.h"
#include "devicecomm/commwait.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/dispatcher.h"
#include "devicecomm/terminaltime.h"

#include <cstring>

namespace {

void LogTotals(TDeviceSession &s, const QString &label)
{
    LogProgressLine(s, label,
                    FormatText(MessageText("Msg16", "读取考勤记录完成，记录总数：%d ，读取成功：%d "),
                               {QString::number(s.expectedCount), QString::number(s.receivedCount)}));
}

void ResetGauge(TDeviceSession &s, int maximum)
{
    SetProgressGauge(s, 0, maximum);
}

bool TRecordTerminal(TDeviceSession &s)
{
    return (s.terminal.devFlag & DEV_TYPE_FLAG_T_RECORD) != 0;
}

// How one download ended: whether the terminal delivered it, and whether its rows are committed.
struct DownloadEnd
{
    bool answered = false;
    bool stored = false;
    QString error; // the database's words when it refused the rows
};

// One download: the expected count, then the request, ended by the last record or a time-out. Its
// records go into one transaction, committed once it has ended: also after a time-out, since the
// records that came are stored and the terminal, which keeps its mark, offers them again as
// duplicates. A record the database refuses ends the download (at once, or on the server when the
// batch that holds it is written) and none of its rows stays.
// The T-record terminals answer with their own result type; a wait takes only the one it asked for.
DownloadEnd RunDownload(TDeviceSession &s, int expected, bool tRecords, int resultType, int tResultType,
                        const std::function<int()> &call)
{
    s.expectedCount = expected;
    s.receivedCount = 0;
    CheckinDownload download(s.events.logError, CheckinDownload::Writing::InBatches);
    DownloadEnd end;
    end.answered = !download.failed() && RunRequest(s, {tRecords ? tResultType : resultType}, call);
    ShowPendingProgress(s);
    end.stored = download.commit();
    if (!end.stored) {
        end.answered = false;
        end.error = download.error();
        s.receivedCount = 0; // none of them is in the database
    }
    return end;
}

// The download of all records or of the new ones, in the terminal's record form.
DownloadEnd DownloadRecords(TDeviceSession &s, int expected, bool newOnly)
{
    const bool tRecords = TRecordTerminal(s);
    if (newOnly)
        return RunDownload(s, expected, tRecords, STLX_RES_DLRECORD_NEW, STLX_RES_TM_DLRECORD_NEW, [&s, tRecords] {
            return tRecords ? Stlx_TM_DownloadAllNewRecords(s.library, s.terminal.devIndex)
                            : Stlx_DownloadAllNewRecords(s.library, s.terminal.devIndex);
        });
    return RunDownload(s, expected, tRecords, STLX_RES_DLRECORD, STLX_RES_TM_DLRECORD, [&s, tRecords] {
        return tRecords ? Stlx_TM_DownloadAllRecords(s.library, s.terminal.devIndex)
                        : Stlx_DownloadAllRecords(s.library, s.terminal.devIndex);
    });
}

// A download that failed: its line (also while the monitor runs, since nothing else tells of it), and
// for a refused write the database's reason in the progress window, the operator log and err.log.
void LogDownloadFailure(TDeviceSession &s, const QString &label, const DownloadEnd &end, bool quiet)
{
    if (!quiet || !end.stored)
        LogMessageLine(s, label, "Msg15", "读取考勤记录失败");
    if (end.stored)
        return;
    const QString text = FormatText(MessageText("RecordStoreFailed", "数据库未能保存考勤记录：%s"), {end.error})
                         + QLatin1Char(' ')
                         + MessageText("RecordDownloadUndone", "本次读取已撤销，终端仍把这些记录作为新记录保留。");
    LogRefusedWrite(s, label, text, QStringLiteral("Checkinout"), end.error);
}

void PutBigEndian(std::uint8_t *out, std::uint64_t value, int width)
{
    for (int k = width - 1; k >= 0; --k, value >>= 8)
        out[k] = static_cast<std::uint8_t>(value);
}

} // namespace

STLX_RECORD_QUERY_STRU BuildRecordQuery(const TRecordQueryInput &input)
{
    STLX_RECORD_QUERY_STRU query;
    std::memset(&query, 0xFF, sizeof query);
    const QString id = input.employeeId.trimmed();
    if (!id.isEmpty())
        PutBigEndian(query.EmployeeId, std::min<qulonglong>(id.toULongLong(), 0xFFFFFFFFFFull), 5);
    if (input.from)
        PutBigEndian(query.StartTime, DateTimeToTerminalTime(QDateTime(*input.from, QTime(0, 0))), 4);
    if (input.to)
        PutBigEndian(query.EndTime, DateTimeToTerminalTime(QDateTime(input.to->addDays(1), QTime(0, 0))), 4);
    return query;
}

bool DownloadNewRecords(TDeviceSession &s, const QString &label)
{
    const auto counts = ReadDeviceCounts(s, label);
    if (!counts)
        return false;
    if (counts->NewRecCount == 0) {
        if (!s.realTimeStarted)
            LogMessageLine(s, label, "Msg47", "没有新记录");
        return true;
    }
    if (!s.realTimeStarted)
        ResetGauge(s, counts->NewRecCount);
    const DownloadEnd end = DownloadRecords(s, counts->NewRecCount, true);
    if (!end.answered) {
        LogDownloadFailure(s, label, end, s.realTimeStarted);
        return false;
    }
    if (!s.realTimeStarted)
        LogTotals(s, label);
    // Only a complete download, committed, clears the mark; otherwise the terminal offers the same
    // records again.
    if (s.receivedCount == s.expectedCount)
        MarkRecordsDownloaded(s, label, s.expectedCount);
    return true;
}

bool DownloadAllRecords(TDeviceSession &s, const QString &label)
{
    const auto counts = ReadDeviceCounts(s, label);
    if (!counts)
        return false;
    if (counts->RecCount == 0) {
        LogMessageLine(s, label, "Msg48", "没有记录");
        return true;
    }
    ResetGauge(s, counts->RecCount);
    const DownloadEnd end = DownloadRecords(s, counts->RecCount, false);
    if (!end.answered) {
        LogDownloadFailure(s, label, end, false);
        return false;
    }
    LogTotals(s, label);
    if (s.receivedCount == s.expectedCount && counts->NewRecCount != 0)
        MarkRecordsDownloaded(s, label, counts->NewRecCount);
    return true;
}

std::optional<int> CountRecordsByUserAndTime(TDeviceSession &s, const QString &label)
{
    const STLX_RECORD_QUERY_STRU query = BuildRecordQuery(s.recordQuery);
    if (RunRequest(s, {STLX_RES_GET_RECORD_NUMBER},
                   [&] { return Stlx_GetRecordNumByEmployeeIdAndTime(s.library, s.terminal.devIndex, &query); }))
        return s.answers.recordCount;
    LogMessageLine(s, label, "Msg119", "读取考勤机上的记录数信息失败");
    return std::nullopt;
}

bool DownloadRecordsByUserAndTime(TDeviceSession &s, const QString &label)
{
    const std::optional<int> count = CountRecordsByUserAndTime(s, label);
    if (!count)
        return false;
    if (*count == 0) {
        LogMessageLine(s, label, "Msg48", "没有记录");
        return true;
    }
    const STLX_RECORD_QUERY_STRU query = BuildRecordQuery(s.recordQuery);
    ResetGauge(s, *count);
    const bool tRecords = TRecordTerminal(s);
    const DownloadEnd end = RunDownload(s, *count, tRecords, STLX_RES_GET_RECORD_BY_TIME, STLX_RES_TM_DLRECORD_BY_TIME, [&] {
        return tRecords ? Stlx_TM_DownloadRecordByEmployeeIdAndTime(s.library, s.terminal.devIndex, &query)
                        : Stlx_DownloadRecordByEmployeeIdAndTime(s.library, s.terminal.devIndex, &query);
    });
    if (!end.answered) {
        LogDownloadFailure(s, label, end, false);
        return false;
    }
    LogTotals(s, label);
    return true;
}

bool MarkRecordsDownloaded(TDeviceSession &s, const QString &, int count)
{
    STLX_DEL_RECORD_STRU del{};
    del.DelType = count == 0 ? 1 : 2;
    del.Count = count;
    return RunRequest(s, {STLX_RES_DEL_RECORD_OR_FLAG},
                      [&] { return Stlx_DeleteRecordInfo(s.library, s.terminal.devIndex, &del); });
}

bool ClearDeviceRecords(TDeviceSession &s, const QString &)
{
    STLX_DEL_RECORD_STRU del{};
    const bool ok =
        RunRequest(s, {STLX_RES_DEL_RECORD_OR_FLAG}, [&] { return Stlx_DeleteRecordInfo(s.library, s.terminal.devIndex, &del); });
    ShowDeviceInfo(s, ok ? MessageText("Msg116", "清除考勤记录成功") : MessageText("Msg117", "清除考勤记录失败"), ok ? 1 : 2);
    return ok;
}

bool UsbTerminalExchange(const QByteArray &, int, int, QByteArray &)
{
    return false;
}
