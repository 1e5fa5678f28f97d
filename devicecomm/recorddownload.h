#pragma once
// Downloads of the current terminal's check-in records, and the commands that clear its records or
// its new-record mark. Each works on the session's connected terminal and logs with the caller's label.
#include "devicecomm/devicesession.h"
#include "devicelib/vantrel_sdk.h"

#include <QDate>
#include <QString>
#include <optional>

// The 13-byte query: the id in five bytes (every employee: FF FF FF FF FF; a text that is not a number
// counts as 0), the start at midnight of the first day and the end at midnight after the last day, in
// terminal seconds (no bound: FF FF FF FF).
STLX_RECORD_QUERY_STRU BuildRecordQuery(const TRecordQueryInput &input);

bool DownloadNewRecords(TDeviceSession &session, const QString &label);
bool DownloadAllRecords(TDeviceSession &session, const QString &label);
// The number of records the ribbon's query (the session's recordQuery) matches.
std::optional<int> CountRecordsByUserAndTime(TDeviceSession &session, const QString &label);
bool DownloadRecordsByUserAndTime(TDeviceSession &session, const QString &label);
// Tells the terminal that count records have been taken (its new-record mark); no message.
bool MarkRecordsDownloaded(TDeviceSession &session, const QString &label, int count);
// Deletes every record of the terminal; tells the operator how it went.
bool ClearDeviceRecords(TDeviceSession &session, const QString &label);
// Frames to a terminal on the USB tunnel: not available, always false.
bool UsbTerminalExchange(const QByteArray &frame, int frameLength, int replyBufferSize, QByteArray &reply);
