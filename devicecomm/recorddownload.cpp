#include "devicecomm/recorddownload.h"

#include "core/db/maintenance.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/operatorrights.h"
#include "core/progress.h"
#include "devicecomm/checkinstore.h"
#include "devicecomm/commwait.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/dispatcher.h"
#include "devicecomm/terminaltime.h"

#include <cstring>

namespace {

void LogTotals(const QString &label)
{
    LogProgressLine(label,
                    FormatText(MessageText("Msg16", "读取考勤记录完成，记录总数：%d ，读取成功：%d "),
                               {QString::number(DeviceSession().expectedCount), QString::number(DeviceSession().receivedCount)}));
}

void ResetGauge(int maximum)
{
    SetProgressGauge(0, maximum);
}

bool TRecordTerminal()
{
    return (DeviceSession().terminal.devFlag & DEV_TYPE_FLAG_T_RECORD) != 0;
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
// duplicates. A record the database refuses ends the download at once and none of its rows stays.
// The T-record terminals answer with their own result type; a wait takes only the one it asked for.
DownloadEnd RunDownload(int expected, bool tRecords, int resultType, int tResultType, const std::function<int()> &call)
{
    DeviceSession().expectedCount = expected;
    DeviceSession().receivedCount = 0;
    CheckinDownload download;
    DownloadEnd end;
    end.answered = !download.failed() && RunRequest({tRecords ? tResultType : resultType}, call);
    ShowPendingProgress();
    end.stored = download.commit();
    if (!end.stored) {
        end.answered = false;
        end.error = download.error();
        DeviceSession().receivedCount = 0; // none of them is in the database
    }
    return end;
}

// The download of all records or of the new ones, in the terminal's record form.
DownloadEnd DownloadRecords(int expected, bool newOnly)
{
    const bool tRecords = TRecordTerminal();
    if (newOnly)
        return RunDownload(expected, tRecords, STLX_RES_DLRECORD_NEW, STLX_RES_TM_DLRECORD_NEW, [tRecords] {
            return tRecords ? Stlx_TM_DownloadAllNewRecords(DeviceSession().library, DeviceSession().terminal.devIndex)
                            : Stlx_DownloadAllNewRecords(DeviceSession().library, DeviceSession().terminal.devIndex);
        });
    return RunDownload(expected, tRecords, STLX_RES_DLRECORD, STLX_RES_TM_DLRECORD, [tRecords] {
        return tRecords ? Stlx_TM_DownloadAllRecords(DeviceSession().library, DeviceSession().terminal.devIndex)
                        : Stlx_DownloadAllRecords(DeviceSession().library, DeviceSession().terminal.devIndex);
    });
}

// A download that failed: its line (also while the monitor runs, since nothing else tells of it), and
// for a refused write the database's reason in the progress window, the operator log and err.log.
void LogDownloadFailure(const QString &label, const DownloadEnd &end, bool quiet)
{
    if (!quiet || !end.stored)
        LogMessageLine(label, "Msg15", "读取考勤记录失败");
    if (end.stored)
        return;
    const QString text = FormatText(MessageText("RecordStoreFailed", "数据库未能保存考勤记录：%s"), {end.error})
                         + QLatin1Char(' ')
                         + MessageText("RecordDownloadUndone", "本次读取已撤销，终端仍把这些记录作为新记录保留。");
    LogProgressLine(label, text);
    WriteOperatorLog(LoginUser.ID, (label + QLatin1Char(' ') + text).left(250));
    WriteErrorLog(QStringLiteral("Checkinout"), label + QStringLiteral(": ") + end.error);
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

bool DownloadNewRecords(const QString &label)
{
    const auto counts = ReadDeviceCounts(label);
    if (!counts)
        return false;
    if (counts->NewRecCount == 0) {
        if (!DeviceSession().realTimeStarted)
            LogMessageLine(label, "Msg47", "没有新记录");
        return true;
    }
    if (!DeviceSession().realTimeStarted)
        ResetGauge(counts->NewRecCount);
    const DownloadEnd end = DownloadRecords(counts->NewRecCount, true);
    if (!end.answered) {
        LogDownloadFailure(label, end, DeviceSession().realTimeStarted);
        return false;
    }
    if (!DeviceSession().realTimeStarted)
        LogTotals(label);
    // Only a complete download, committed, clears the mark; otherwise the terminal offers the same
    // records again.
    if (DeviceSession().receivedCount == DeviceSession().expectedCount)
        MarkRecordsDownloaded(label, DeviceSession().expectedCount);
    return true;
}

bool DownloadAllRecords(const QString &label)
{
    const auto counts = ReadDeviceCounts(label);
    if (!counts)
        return false;
    if (counts->RecCount == 0) {
        LogMessageLine(label, "Msg48", "没有记录");
        return true;
    }
    ResetGauge(counts->RecCount);
    const DownloadEnd end = DownloadRecords(counts->RecCount, false);
    if (!end.answered) {
        LogDownloadFailure(label, end, false);
        return false;
    }
    LogTotals(label);
    if (DeviceSession().receivedCount == DeviceSession().expectedCount && counts->NewRecCount != 0)
        MarkRecordsDownloaded(label, counts->NewRecCount);
    return true;
}

std::optional<int> CountRecordsByUserAndTime(const QString &label)
{
    const STLX_RECORD_QUERY_STRU query = BuildRecordQuery(DeviceSession().recordQuery);
    if (RunRequest({STLX_RES_GET_RECORD_NUMBER}, [&] {
            return Stlx_GetRecordNumByEmployeeIdAndTime(DeviceSession().library, DeviceSession().terminal.devIndex, &query);
        }))
        return DeviceSession().answers.recordCount;
    LogMessageLine(label, "Msg119", "读取考勤机上的记录数信息失败");
    return std::nullopt;
}

bool DownloadRecordsByUserAndTime(const QString &label)
{
    const std::optional<int> count = CountRecordsByUserAndTime(label);
    if (!count)
        return false;
    if (*count == 0) {
        LogMessageLine(label, "Msg48", "没有记录");
        return true;
    }
    const STLX_RECORD_QUERY_STRU query = BuildRecordQuery(DeviceSession().recordQuery);
    ResetGauge(*count);
    const bool tRecords = TRecordTerminal();
    const DownloadEnd end = RunDownload(*count, tRecords, STLX_RES_GET_RECORD_BY_TIME, STLX_RES_TM_DLRECORD_BY_TIME, [&] {
        return tRecords
                   ? Stlx_TM_DownloadRecordByEmployeeIdAndTime(DeviceSession().library, DeviceSession().terminal.devIndex, &query)
                   : Stlx_DownloadRecordByEmployeeIdAndTime(DeviceSession().library, DeviceSession().terminal.devIndex, &query);
    });
    if (!end.answered) {
        LogDownloadFailure(label, end, false);
        return false;
    }
    LogTotals(label);
    return true;
}

bool MarkRecordsDownloaded(const QString &, int count)
{
    STLX_DEL_RECORD_STRU del{};
    del.DelType = count == 0 ? 1 : 2;
    del.Count = count;
    return RunRequest({STLX_RES_DEL_RECORD_OR_FLAG},
                      [&] { return Stlx_DeleteRecordInfo(DeviceSession().library, DeviceSession().terminal.devIndex, &del); });
}

bool ClearDeviceRecords(const QString &)
{
    STLX_DEL_RECORD_STRU del{};
    const bool ok = RunRequest({STLX_RES_DEL_RECORD_OR_FLAG}, [&] {
        return Stlx_DeleteRecordInfo(DeviceSession().library, DeviceSession().terminal.devIndex, &del);
    });
    ShowDeviceInfo(ok ? MessageText("Msg116", "清除考勤记录成功") : MessageText("Msg117", "清除考勤记录失败"), ok ? 1 : 2);
    return ok;
}

bool UsbTerminalExchange(const QByteArray &, int, int, QByteArray &)
{
    return false;
}
