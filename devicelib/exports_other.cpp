// Exports of the message, picture, firmware, log-record, extended (0x6C) and JSON commands (the
// image helpers are in image_helpers.cpp). Each checks its arguments and queues its command; the
// command families (cmd_*.cpp) build the frames on the manager thread.
#include "devicelib/exports_common.h"
#include "devicelib/person_commands.h"

#include <cstring>

using namespace stlx;

namespace {

// Refuses a null block with -1 before anything is queued. noMemory is handed on to QueueCommand:
// with the default of -1 a caller cannot tell that failure from a bad argument, so the message
// commands pass -2 instead.
int QueueBlock(STLX_HANDLE h, int i, int code, const void *block, std::size_t n, int noMemory = -1,
               NeedRunning need = NeedRunning::Yes)
{
    if (!block)
        return -1;
    return QueueCommand(h, i, code, block, n, noMemory, need);
}

// Extended command 0x6C: type and sub-command ahead of the data.
int QueueExtended(STLX_HANDLE h, int i, std::uint8_t type, std::uint8_t sub, const void *data, std::size_t n)
{
    // A null pointer is accepted only with n of 0, as Stlx_GetVerificationInfo uses it for a
    // command with no data. The check must stay ahead of the insert below, which reads n bytes
    // from the pointer.
    if (!CheckTarget(h, i, NeedRunning::No) || (n && !data))
        return -1;
    // The two selector bytes lead the body. For Stlx_TM_DownloadAllRecords it becomes C0 F1 and
    // the four bytes of kind, six bytes in all.
    std::vector<std::uint8_t> body{type, sub};
    if (n)
        body.insert(body.end(), static_cast<const std::uint8_t *>(data), static_cast<const std::uint8_t *>(data) + n);
    return QueueCommand(h, i, 0x6C, body.data(), body.size(), -1, NeedRunning::No);
}

} // namespace

extern "C" {

STLX_API int Stlx_UpdateDevStatus(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x11);
}
STLX_API int Stlx_ManageLogRecord(STLX_HANDLE h, int i, const uint8_t *block10)
{
    // The caller's block must hold at least 10 bytes: no length is passed, so a shorter one cannot
    // be noticed here.
    return QueueBlock(h, i, 0x13, block10, 10, -1, NeedRunning::No);
}

STLX_API int Stlx_UploadFile(STLX_HANDLE h, int i, int value, const char *fileName, const uint8_t *data, int size)
{
    // The size must be known to be positive before it is cast to size_t below, where a negative
    // value would become an enormous length.
    if (!fileName || !data || size <= 0 || !CheckTarget(h, i))
        return -1;
    // 32-byte head (value, file name of at most 12 characters, size) and a copy of the data.
    std::vector<std::uint8_t> body;
    try {
        body.assign(32 + static_cast<std::size_t>(size), 0);
    } catch (const std::bad_alloc &) {
        // -2 keeps running out of memory apart from the -1 of a bad argument, and the QueueCommand
        // call below passes on the same value.
        return -2;
    }
    // value sits at offset 0, the name at 4 and size at 16; bytes 20 to 31 keep the zeros from the
    // assign. Both integers are copied in the host's byte order, not through PutBe.
    std::memcpy(body.data(), &value, 4);
    // The limit of 12 keeps a long name out of the size field at offset 16. A name of exactly 12
    // characters fills bytes 4 to 15 with no closing zero; a shorter one is followed by zeros.
    std::memcpy(body.data() + 4, fileName, ::strnlen(fileName, 12));
    std::memcpy(body.data() + 16, &size, 4);
    std::memcpy(body.data() + 32, data, static_cast<std::size_t>(size));
    return QueueCommand(h, i, 0x10, body.data(), body.size(), -2);
}

STLX_API int Stlx_MsgGetByIdx(STLX_HANDLE h, int i, int messageNo)
{
    // The message number travels as a single byte, so the range that arrives unchanged is 0 to
    // 255.
    const std::uint8_t body = static_cast<std::uint8_t>(messageNo);
    return QueueCommand(h, i, 0x56, &body, 1, -2);
}
STLX_API int Stlx_MsgDelByIdx(STLX_HANDLE h, int i, int messageNo)
{
    const std::uint8_t body = static_cast<std::uint8_t>(messageNo);
    return QueueCommand(h, i, 0x59, &body, 1, -2);
}
STLX_API int Stlx_MsgAddNew(STLX_HANDLE h, int i, const uint8_t *message, int length)
{
    // Checked as an int before the cast to size_t, so zero and negative lengths stop here and the
    // message still fits in one frame body.
    if (length <= 0 || length > static_cast<int>(frame::kMaxBody))
        return -1;
    return QueueBlock(h, i, 0x57, message, static_cast<std::size_t>(length), -2);
}
STLX_API int Stlx_MsgGetAllHead(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x58, -2);
}

STLX_API int Stlx_GetPictureNumber(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x2A);
}
STLX_API int Stlx_GetPictureAllHeadInfo(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x2B);
}
STLX_API int Stlx_GetTRecordNumberByType(STLX_HANDLE h, int i, const uint8_t *block4)
{
    // Uses the same code 0x2A as Stlx_GetPictureNumber; here a 4-byte block goes with it.
    // Stlx_GetTRecordByType and Stlx_GetPictureAllHeadInfo share 0x2B in the same way.
    return QueueBlock(h, i, 0x2A, block4, 4);
}
STLX_API int Stlx_GetTRecordByType(STLX_HANDLE h, int i, const uint8_t *block4)
{
    return QueueBlock(h, i, 0x2B, block4, 4);
}
STLX_API int Stlx_GetPictureByEmployeeIdAndTime(STLX_HANDLE h, int i, const STLX_PICTURE_KEY_STRU *key)
{
    // sizeof does not read through the pointer, so a null key reaches QueueBlock and is refused
    // there.
    return QueueBlock(h, i, 0x2C, key, sizeof *key);
}
STLX_API int Stlx_GetPictureByTRecordIdType(STLX_HANDLE h, int i, const STLX_PICTURE_KEY_STRU *key)
{
    return Stlx_GetPictureByEmployeeIdAndTime(h, i, key);
}
STLX_API int Stlx_GetPictureByEmployeeIdAndTime_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *key32)
{
    // Same code as the STLX_PICTURE_KEY_STRU form; the two differ in the key that makes up the
    // body, here 32 bytes.
    return QueueBlock(h, i, 0x2C, key32, 32);
}
STLX_API int Stlx_DelPictureByEmployeeIdAndTime(STLX_HANDLE h, int i, const STLX_PICTURE_KEY_STRU *key)
{
    return QueueBlock(h, i, 0x2D, key, sizeof *key);
}
STLX_API int Stlx_DelPictureByTRecordIdType(STLX_HANDLE h, int i, const STLX_PICTURE_KEY_STRU *key)
{
    return Stlx_DelPictureByEmployeeIdAndTime(h, i, key);
}
STLX_API int Stlx_DelPictureByEmployeeIdAndTime_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *key32)
{
    return QueueBlock(h, i, 0x2D, key32, 32);
}

STLX_API int Stlx_TM_DownloadAllRecords(STLX_HANDLE h, int i)
{
    // kind 1 asks for all records and 2 for the new ones only, the same values that
    // Stlx_DownloadAllRecords and Stlx_DownloadAllNewRecords send under code 0x40.
    const std::int32_t kind = 1;
    return QueueExtended(h, i, 0xC0, 0xF1, &kind, 4);
}
STLX_API int Stlx_TM_DownloadAllNewRecords(STLX_HANDLE h, int i)
{
    const std::int32_t kind = 2;
    return QueueExtended(h, i, 0xC0, 0xF1, &kind, 4);
}
STLX_API int Stlx_TM_UploadRecord(STLX_HANDLE h, int i, const STLX_T_RECORD *record)
{
    return record ? QueueExtended(h, i, 0xC0, 0xF2, record, sizeof *record) : -1;
}
STLX_API int Stlx_TM_DownloadRecordByEmployeeIdAndTime(STLX_HANDLE h, int i, const STLX_RECORD_QUERY_STRU *query)
{
    return query ? QueueExtended(h, i, 0xC0, 0xF6, query, sizeof *query) : -1;
}
STLX_API int Stlx_DownloadFacePictureModule(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key)
{
    return key ? QueueExtended(h, i, 0xC1, 0xF1, key, sizeof *key) : -1;
}
STLX_API int Stlx_UploadFacePictureModule(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key, const uint8_t *data,
                                          int length)
{
    // The template goes out in packets of 32,768 bytes: any length that a download can deliver.
    if (!key || !data || length <= 0 || length > STLX_MAX_FACE_TEMPLATE)
        return -1;
    // The first six bytes of the key go ahead of the template with no length field between them. A
    // template of 1,000 bytes gives a block of 1,006, and QueueExtended adds its two selector
    // bytes for 1,008.
    std::vector<std::uint8_t> block(reinterpret_cast<const std::uint8_t *>(key), reinterpret_cast<const std::uint8_t *>(key) + 6);
    block.insert(block.end(), data, data + length);
    return QueueExtended(h, i, 0xC1, 0xF2, block.data(), block.size());
}
STLX_API int Stlx_ThroughPhoto_list_REQ(STLX_HANDLE h, int i, const uint8_t *block13)
{
    return block13 ? QueueExtended(h, i, 0xC2, 0xF1, block13, 13) : -1;
}
STLX_API int Stlx_ThroughPhoto_delete_by_recid_REQ(STLX_HANDLE h, int i, const uint8_t *recordId8)
{
    return recordId8 ? QueueExtended(h, i, 0xC2, 0xF3, recordId8, 8) : -1;
}
STLX_API int Stlx_ThroughPhoto_Download_by_recid_REQ(STLX_HANDLE h, int i, const uint8_t *recordId8)
{
    return recordId8 ? QueueExtended(h, i, 0xC2, 0xF6, recordId8, 8) : -1;
}
STLX_API int Stlx_GetVerificationInfo(STLX_HANDLE h, int i)
{
    return QueueExtended(h, i, 0xC4, 0xF1, nullptr, 0);
}
STLX_API int Stlx_SetVerificationInfo(STLX_HANDLE h, int i, int verificationType, int value)
{
    char text[32];
    // The longest int takes 11 characters, which makes the text 19 long, so it cannot be cut at 32
    // and n is the true length.
    const int n = std::snprintf(text, sizeof text, "{\"DVT\":%d}", verificationType);
    // The low byte of value comes first, then the text without its closing zero. Type 3 gives
    // {"DVT":3}, 9 characters, so the block is 10 bytes.
    std::vector<std::uint8_t> block{static_cast<std::uint8_t>(value)};
    block.insert(block.end(), text, text + n);
    return QueueExtended(h, i, 0xC4, 0xF2, block.data(), block.size());
}
STLX_API int Stlx_KVX_Download_Common(STLX_HANDLE h, int i, int table)
{
    // The table number takes the place of the type byte in the table commands, and the sub-command
    // picks the action: 1 download, 2 upload, 3 delete, 4 init. Download and init carry two zero
    // bytes as data.
    const std::uint8_t zero[2] = {};
    return QueueExtended(h, i, static_cast<std::uint8_t>(table), 1, zero, 2);
}
// Upload (2) and delete (3) of table records: length (data + 2) and count, both big-endian, then the
// data. Success returns how many records the caller may send per packet for that table.
static int QueueKvxRecords(STLX_HANDLE h, int i, int table, std::uint8_t sub, int count, const uint8_t *data, int length)
{
    // The length field is two bytes and must hold the data and the count.
    if (count <= 0 || count > 0xFFFF || !data || length <= 0 || length > 0xFFFF - 2)
        return -1;
    std::vector<std::uint8_t> block(4 + static_cast<std::size_t>(length));
    // The length field counts the two count bytes and the data but not itself. Ten bytes of data
    // for 3 records give 00 0C 00 03 and then the data, 14 bytes in all.
    frame::PutBe(block.data(), static_cast<std::uint32_t>(length + 2), 2);
    frame::PutBe(block.data() + 2, static_cast<std::uint32_t>(count), 2);
    std::memcpy(block.data() + 4, data, static_cast<std::size_t>(length));
    const int queued = QueueExtended(h, i, static_cast<std::uint8_t>(table), sub, block.data(), block.size());
    // Only a result of 1 is replaced by the packet limit; any other result is returned as it came,
    // so callers must not compare success with 1.
    return queued == 1 ? KvxRecordsPerPacket(table) : queued;
}
STLX_API int Stlx_KVX_Upload_Common(STLX_HANDLE h, int i, int table, int count, const uint8_t *data, int length)
{
    return QueueKvxRecords(h, i, table, 2, count, data, length);
}
STLX_API int Stlx_KVX_Delete_Common(STLX_HANDLE h, int i, int table, int count, const uint8_t *data, int length)
{
    return QueueKvxRecords(h, i, table, 3, count, data, length);
}
STLX_API int Stlx_KVX_Init_Common(STLX_HANDLE h, int i, int table)
{
    const std::uint8_t zero[2] = {};
    return QueueExtended(h, i, static_cast<std::uint8_t>(table), 4, zero, 2);
}
STLX_API int Stlx_cmd_json(STLX_HANDLE h, int i, const char *text, int length)
{
    // The limit is two bytes below the largest frame body. The text is taken by length and needs
    // no closing zero; a null text is refused in QueueBlock.
    if (length <= 0 || length > static_cast<int>(frame::kMaxBody) - 2)
        return -1;
    return QueueBlock(h, i, 0x60, text, static_cast<std::size_t>(length));
}

} // extern "C"
