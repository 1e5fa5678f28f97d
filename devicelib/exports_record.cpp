// Exports of the record commands: check the arguments, build the command body, queue it.
#include "devicelib/exports_common.h"

#include <cstring>

using namespace stlx;

namespace {

// Carries the kind as four bytes in host order: 1 for all records, 2 for the new ones.
int QueueKind(STLX_HANDLE h, int i, std::int32_t kind)
{
    return QueueCommand(h, i, 0x40, &kind, 4, -2);
}

// The query node: tick, total, requested so far, mode, the query, padding.
template <std::size_t QuerySize> int QueueQuery(STLX_HANDLE h, int i, const void *query, std::uint8_t mode)
{
    if (!query)
        return -1;
    // Thirteen bytes stand ahead of the query, and the sum is rounded up to a multiple of 4. A
    // 13-byte query gives 26, rounded to 28; a 36-byte one gives 49, rounded to 52.
    constexpr std::size_t kNode = (13 + QuerySize + 3) / 4 * 4;
    std::uint8_t node[kNode] = {};
    // Bytes 0 to 11 are the three counters and start at zero. Mode 0 asks for the number of
    // matching records and 1 for the records themselves.
    node[12] = mode;
    // The query starts at the odd offset 13, so it is copied as bytes and not assigned through a
    // structure pointer.
    std::memcpy(node + 13, query, QuerySize);
    return QueueCommand(h, i, 0x0D, node, kNode);
}

} // namespace

extern "C" {

STLX_API int Stlx_DownloadAllRecords(STLX_HANDLE h, int i)
{
    return QueueKind(h, i, 1);
}
STLX_API int Stlx_DownloadAllNewRecords(STLX_HANDLE h, int i)
{
    return QueueKind(h, i, 2);
}

STLX_API int Stlx_GetRecordInfoStatus(STLX_HANDLE h, int i)
{
    const std::int32_t argument = 8; // asks for the counters result whatever changed
    return QueueCommand(h, i, 0x3C, &argument, 4);
}

STLX_API int Stlx_DeleteRecordInfo(STLX_HANDLE h, int i, const STLX_DEL_RECORD_STRU *del)
{
    if (!del)
        return -1;
    // The type takes one byte and the count three, big-endian, so counts up to 16,777,215 fit. A
    // count of 300 gives 00 01 2C after the type.
    std::uint8_t body[4] = {del->DelType};
    frame::PutBe(body + 1, static_cast<std::uint32_t>(del->Count), 3);
    return QueueCommand(h, i, 0x4E, body, 4);
}

STLX_API int Stlx_GetRecordNumByEmployeeIdAndTime(STLX_HANDLE h, int i, const STLX_RECORD_QUERY_STRU *query)
{
    return QueueQuery<13>(h, i, query, 0);
}

STLX_API int Stlx_DownloadRecordByEmployeeIdAndTime(STLX_HANDLE h, int i, const STLX_RECORD_QUERY_STRU *query)
{
    return QueueQuery<13>(h, i, query, 1);
}

STLX_API int Stlx_GetRecordNumByEmployeeIdAndTime_VER_4_NEWID(STLX_HANDLE h, int i, const STLX_RECORD_QUERY_VER4_STRU *query)
{
    return QueueQuery<36>(h, i, query, 0);
}

STLX_API int Stlx_DownloadRecordByEmployeeIdAndTime_VER_4_NEWID(STLX_HANDLE h, int i, const STLX_RECORD_QUERY_VER4_STRU *query)
{
    return QueueQuery<36>(h, i, query, 1);
}

STLX_API int Stlx_UploadRecord(STLX_HANDLE h, int i, const STLX_ATT_RECORD *record)
{
    if (!record)
        return -1;
    return QueueCommand(h, i, 0x41, record, sizeof *record);
}

STLX_API int Stlx_UploadRecord_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *record37)
{
    // The buffer must hold 37 bytes, as no length comes with it.
    if (!record37)
        return -1;
    return QueueCommand(h, i, 0x41, record37, 37);
}

} // extern "C"
