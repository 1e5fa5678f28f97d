// Record commands that move records: download of all or new records in pages, deleting records or
// the new-record mark, uploading one record, records pushed by the terminal, and the query by
// employee and time. Every parser reads only as far as the body it received.
#include "devicelib/commands.h"

#include <cstring>

namespace stlx {
namespace {

constexpr int kPage = 25;

// Record size of downloads and pushes: 16 with 7-byte card numbers, 37 with version-4 ids, else 14.
std::size_t RecordSize(const STLX_DEV_STRU *d)
{
    return IsCardNo7(d) ? 16 : IsVer4(d) ? 37 : 14;
}
// The payload's record area ends at the next multiple of 4; CurIdx and TotalCnt follow it.
std::size_t RoundUp4(std::size_t n)
{
    return (n + 3) / 4 * 4;
}

std::int32_t NodeInt(const CmdNode &cmd, std::size_t at = 0)
{
    std::int32_t v = 0;
    if (cmd.body.size() >= at + 4)
        std::memcpy(&v, cmd.body.data() + at, 4);
    return v;
}

int SendDownloadPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, std::uint8_t kind, std::uint32_t count)
{
    const std::size_t n = stlx_build_short_req(0x40, m->sendBuf.get(), d->machineId, kind, static_cast<std::uint8_t>(count));
    return stlx_send_req(m, d->devIdx, m->sendBuf.get(), n) == static_cast<long>(n) ? static_cast<int>(n) : -1;
}

void PostRecord(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type, std::uint8_t newFlag, const std::uint8_t *record, std::size_t size,
                std::int32_t curIdx, std::int32_t total)
{
    std::vector<std::uint8_t> payload(RoundUp4(5 + size) + 8, 0);
    std::memcpy(payload.data(), &d->machineId, 4);
    payload[4] = newFlag;
    std::memcpy(payload.data() + 5, record, size);
    std::memcpy(payload.data() + payload.size() - 8, &curIdx, 4);
    std::memcpy(payload.data() + payload.size() - 4, &total, 4);
    if (!stlx_insert_result(m, d->devIdx, type, payload.data(), payload.size()))
        STLX_ERR("%d, malloc err !, record lost !", curIdx);
}

// The next page of a download (the state: value[1] total, value[2] received).
void NextDownloadPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d)
{
    const PendingState *s = d->State(Slot::DownloadRecord);
    if (s && SendDownloadPage(m, d, 0, std::min<std::uint32_t>(s->value[1] - s->value[2], kPage)) < 0)
        FreeState(d, Slot::DownloadRecord);
}

} // namespace

// ---- download of all or new records (0x40 / 0xC0) ----

int auto_start_dlrecord_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (d->State(Slot::DownloadRecord))
        return -1;
    const std::int32_t kind = NodeInt(cmd);
    PendingState *s = NewState(d, Slot::DownloadRecord, m->currentTick);
    if (!s)
        return -1;
    s->value[0] = kind;
    s->value[1] = static_cast<std::int32_t>(kind == 1 ? d->counters[4] : d->counters[5]);
    s->value[2] = 0;
    const auto count = static_cast<std::uint8_t>(std::min<std::uint32_t>(s->value[1], kPage));
    // T-record terminals download through the extended command; its answers come as 0xEC.
    const std::uint8_t extended[4] = {0xC0, 0xF1, static_cast<std::uint8_t>(kind), count};
    const int sent = IsTRecord(d) ? stlx_send_common_with_data_req(m, d->devIdx, d->machineId, 0x6C, extended, 4)
                                  : SendDownloadPage(m, d, static_cast<std::uint8_t>(kind), count);
    if (sent < 0)
        FreeState(d, Slot::DownloadRecord);
    return sent;
}

int stlx_parse_dlrecord_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, Slot::DownloadRecord, d);
    if (!s)
        return -1;
    if (f.result != 0 || f.body.empty()) {
        STLX_ALM("down  fail");
        FreeState(d, Slot::DownloadRecord);
        return 0;
    }
    const std::size_t count = f.body[0];
    const std::size_t size = RecordSize(d);
    const std::size_t len = f.body.size();
    const bool knownLength = len == count * 14 + 1 || len == count * 37 + 1 || len == count * 16 + 1;
    // The terminal's family decides the record size; a packet sized for another family ends the
    // download rather than being read past its end.
    if (!knownLength || len != count * size + 1) {
        STLX_ALM("%s, RecvLen:%zu, datalen:%zu != RecordCnt:%zu*%zu+1 = %zu", d->description, f.bytes.size(), len, count, size,
                 count * size + 1);
        FreeState(d, Slot::DownloadRecord);
        return 0;
    }
    const int kind = s->value[0];
    const int type = IsCardNo7(d) ? STLX_RES_DLRECORD_CARDNO7 : kind == 1 ? STLX_RES_DLRECORD : STLX_RES_DLRECORD_NEW;
    for (std::size_t k = 0; k < count; ++k)
        PostRecord(m, d, type, kind == 2 ? 1 : 0, f.body.data() + 1 + k * size, size,
                   s->value[2] + static_cast<std::int32_t>(k) + 1, s->value[1]);
    s->value[2] += static_cast<std::int32_t>(count);
    if (m->LogFile.load() == 1)
        m->traffic.Write(true, "MachineId = %u Update----------:CliIdx==%d  DLrecord = %d  ", d->machineId, idx, s->value[2]);
    if (s->value[2] < s->value[1] && count == kPage) {
        RequestNextPage(m, d, NextDownloadPage);
        return 0;
    }
    EndRecordDownload(m, d);
    return 0;
}

void EndRecordDownload(STLX_MNG_STRU *m, STLX_DEV_STRU *d)
{
    const PendingState *s = d->State(Slot::DownloadRecord);
    // Clear the new-record mark only for a download that brought every announced record: after an
    // incomplete one the same records must come again next time.
    const bool complete = s && s->value[2] > 0 && s->value[2] >= s->value[1];
    if (complete && s->value[0] == 2 && m->SetRecordFlag.load() == 1) {
        const std::size_t n = stlx_build_clear_mark_req(m->sendBuf.get(), d->machineId, static_cast<std::uint32_t>(s->value[2]));
        stlx_send_req(m, d->devIdx, m->sendBuf.get(), n);
    }
    FreeState(d, Slot::DownloadRecord);
}

// ---- delete records or the new-record mark (0x4E / 0xCE) ----

int stlx_start_del_record_or_flag_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (cmd.body.size() != 4)
        return kBuilderDrop;
    if (d->State(Slot::DelRecord))
        return -1;
    PendingState *s = NewState(d, Slot::DelRecord, m->currentTick);
    if (!s)
        return -1;
    s->data = cmd.body;
    return SendRequest(m, d, Slot::DelRecord, 0x4E, cmd.body.data(), 4);
}

int stlx_parse_del_record_or_flag_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    TakeAnswer(d);
    PendingState *s = d->State(Slot::DelRecord); // none for the library's own clear-mark request
    const std::uint32_t count = f.result == 0 && f.body.size() >= 3 ? frame::BeToInt(f.body.data(), 3) : 0;
    if (count != 0) {
        if (s && !s->data.empty() && s->data[0] == 0) {
            d->counters[4] = 0;
            d->counters[5] = 0;
        } else {
            d->counters[5] = d->counters[5] > count ? d->counters[5] - count : 0;
        }
        PostCounters(m, d, STLX_RES_RECORD_INFO_CHANGED);
    }
    FreeState(d, Slot::DelRecord);
    STLX_RET_COUNT_STRU result{d->machineId, ResultOf(f), static_cast<std::int32_t>(count)};
    if (!stlx_insert_result(m, idx, STLX_RES_DEL_RECORD_OR_FLAG, &result, sizeof result))
        STLX_ERR("%s insert result2 err", d->description);
    if (m->LogFile.load() == 1)
        m->traffic.Write(true, "MachineId = %u Update----------:CliIdx==%d   SetFlagRecord=%u", d->machineId, idx, count);
    return 0;
}

// ---- upload one record (0x41 / 0xC1) ----

int stlx_start_uploadrecord_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const std::size_t want = IsVer4(d) ? 37 : 14;
    if (cmd.body.size() != want) {
        STLX_ALM("%s param is err ...", d->description);
        return kBuilderDrop;
    }
    if (d->State(Slot::UploadRecord))
        return -1;
    PendingState *s = NewState(d, Slot::UploadRecord, m->currentTick);
    if (!s)
        return -1;
    s->data.assign(cmd.body.begin(), cmd.body.begin() + (IsVer4(d) ? 28 : 5));
    return SendRequest(m, d, Slot::UploadRecord, 0x41, cmd.body.data(), cmd.body.size());
}

int stlx_parse_upload_record_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, Slot::UploadRecord, d);
    if (!s)
        return -1;
    const std::vector<std::uint8_t> id = s->data;
    FreeState(d, Slot::UploadRecord);
    PostCommon(m, d, STLX_RES_UPLOAD_RECORD, ResultOf(f), id.data(), id.size(), id.size() == 28 ? 36 : 16);
    return 0;
}

// ---- records pushed by the terminal (0xDF) ----

int stlx_parse_live_send_attendance_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = Device(m, idx);
    if (!d || !d->IsOnline()) {
        my_debug_msg(f.bytes.data(), f.bytes.size());
        return -1;
    }
    if (IsTRecord(d)) {
        // A T-record shorter than its 18 bytes is posted as refused, never read past its end.
        const bool whole = f.body.size() >= 18;
        PostCommon(m, d, STLX_RES_TM_LIVE_SEND_ATTENDANCE, whole ? ResultOf(f) : -1, whole ? f.body.data() : nullptr,
                   whole ? 18 : 0, sizeof(STLX_RET_LIVE_TRECORD_STRU));
        return 0;
    }
    const std::size_t len = f.body.size();
    if (len == 37 && IsVer4(d)) {
        PostCommon(m, d, STLX_RES_LIVE_SEND_ATTENDANCE, ResultOf(f), f.body.data(), 37, sizeof(STLX_RET_LIVE_RECORD_VER4_STRU));
    } else if (len == 14) {
        PostCommon(m, d, STLX_RES_LIVE_SEND_ATTENDANCE, ResultOf(f), f.body.data(), 14, sizeof(STLX_RET_LIVE_RECORD_STRU));
    } else {
        STLX_ALM("%s insert result2 err", d->description);
        return -1;
    }
    return 0;
}

// ---- records by employee and time (0x0D / 0x8D, pages 0x0E / 0x8E) ----

namespace {

// The query state: value[0] total, value[1] requested so far, value[2] count of the last page,
// value[3] mode; data holds the query (13 or 36 bytes).
PendingState *QueryState(STLX_DEV_STRU *d, Slot *slot)
{
    for (Slot s : {Slot::QueryRecord, Slot::QueryRecordVer4})
        if (d->State(s)) {
            *slot = s;
            return d->State(s);
        }
    return nullptr;
}

// The query state for an answer (marked as taken), or null after the answer was dumped and dropped.
PendingState *TakeQueryAnswer(STLX_MNG_STRU *m, int idx, const frame::FrameView &f, STLX_DEV_STRU *&d, Slot &slot)
{
    d = AnswerDevice(m, idx, f);
    PendingState *s = d ? QueryState(d, &slot) : nullptr;
    if (!s) {
        my_debug_msg(f.bytes.data(), f.bytes.size());
        return nullptr;
    }
    TakeAnswer(d);
    return s;
}

int SendQueryPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, PendingState *s)
{
    const std::uint32_t count = std::min<std::uint32_t>(s->value[0] - s->value[1], kPage);
    std::vector<std::uint8_t> body(s->data);
    body.resize(s->data.size() + 4);
    frame::PutBe(body.data() + s->data.size(), static_cast<std::uint32_t>(s->value[1]), 3);
    body.back() = static_cast<std::uint8_t>(count);
    s->value[1] += static_cast<std::int32_t>(count);
    s->value[2] = static_cast<std::int32_t>(count);
    return stlx_send_common_with_data_req(m, d->devIdx, d->machineId, 0x0E, body.data(), body.size());
}

void NextQueryPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d)
{
    Slot slot{};
    PendingState *s = QueryState(d, &slot);
    if (s && SendQueryPage(m, d, s) < 0)
        FreeState(d, slot);
}

} // namespace

int stlx_start_get_record_number_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const bool ver4 = IsVer4(d);
    const Slot slot = ver4 ? Slot::QueryRecordVer4 : Slot::QueryRecord;
    const std::size_t querySize = ver4 ? 36 : 13;
    if (cmd.body.size() != (ver4 ? 52u : 28u))
        return kBuilderDrop; // a query of the other id form can never go to this terminal
    if (d->State(slot))
        return -1;
    PendingState *s = NewState(d, slot, m->currentTick);
    if (!s)
        return -1;
    s->value[3] = cmd.body[12];
    s->data.assign(cmd.body.begin() + 13, cmd.body.begin() + 13 + static_cast<long>(querySize));
    return SendRequest(m, d, slot, 0x0D, s->data.data(), s->data.size());
}

int stlx_parse_get_record_number_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    Slot slot{};
    PendingState *s = TakeQueryAnswer(m, idx, f, d, slot);
    if (!s)
        return -1;
    const bool accepted = f.result == 0 && f.body.size() >= 3;
    const std::int32_t total = accepted ? static_cast<std::int32_t>(frame::BeToInt(f.body.data(), 3)) : 0;
    if (s->value[3] == 0) {
        STLX_RET_COUNT_STRU result{d->machineId, accepted ? 0 : -1, total};
        if (!stlx_insert_result(m, idx, STLX_RES_GET_RECORD_NUMBER, &result, sizeof result))
            STLX_ERR("%s insert result2 err", d->description);
        FreeState(d, slot);
        return 0;
    }
    if (!accepted) {
        FreeState(d, slot);
        return 0;
    }
    s->value[0] = total;
    s->value[1] = 0;
    if (SendQueryPage(m, d, s) < 0)
        FreeState(d, slot);
    return 0;
}

int stlx_parse_get_record_by_time_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    Slot slot{};
    PendingState *s = TakeQueryAnswer(m, idx, f, d, slot);
    if (!s)
        return -1;
    const std::size_t size = slot == Slot::QueryRecordVer4 ? 37 : 14;
    const std::size_t payloadSize = slot == Slot::QueryRecordVer4 ? 56 : 32;
    const std::size_t count = f.body.empty() ? 0 : std::min<std::size_t>(f.body[0], kPage);
    if (f.result != 0 || f.body.empty() || f.body.size() < 1 + count * size) {
        PostCommon(m, d, STLX_RES_GET_RECORD_BY_TIME, -1, nullptr, 0, payloadSize);
        FreeState(d, slot);
        return 0;
    }
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<std::uint8_t> payload(payloadSize, 0);
        const std::int32_t curIdx = s->value[1] - s->value[2] + static_cast<std::int32_t>(k) + 1;
        std::memcpy(payload.data(), &d->machineId, 4);
        std::memcpy(payload.data() + 8, f.body.data() + 1 + k * size, size);
        std::memcpy(payload.data() + payloadSize - 8, &curIdx, 4);
        std::memcpy(payload.data() + payloadSize - 4, &s->value[0], 4);
        if (!stlx_insert_result(m, idx, STLX_RES_GET_RECORD_BY_TIME, payload.data(), payload.size()))
            STLX_ERR("%d, malloc err !, record lost !", curIdx);
    }
    if (s->value[1] < s->value[0]) {
        RequestNextPage(m, d, NextQueryPage);
        return 0;
    }
    FreeState(d, slot);
    return 0;
}

} // namespace stlx
