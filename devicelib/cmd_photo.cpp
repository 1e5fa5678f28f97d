// Photos the terminal stores with its records: count, all heads in pages of 50, one photo in
// pieces, delete. Terminals come in three forms: one-byte picture commands (DevTypeFlag 0x400000,
// 9-byte key, 16-byte heads and a record type), version-4 ids (32-byte keys and heads) and the
// others (9-byte keys and heads).
#include "devicelib/commands.h"

#include <cstring>

namespace stlx {
namespace {

constexpr std::uint32_t kHeadsPerPage = 50;
constexpr std::size_t kPictureBytes = 256000;

enum class PhotoForm { Plain, Ver4, TRecord };

PhotoForm FormOf(const STLX_DEV_STRU *d)
{
    if (d->DevTypeFlag & DEV_TYPE_FLAG_PICTURE_BYTE)
        return PhotoForm::TRecord;
    return (d->DevTypeFlag & DEV_TYPE_VER_4_NEWID) ? PhotoForm::Ver4 : PhotoForm::Plain;
}

std::size_t KeyBytes(PhotoForm form)
{
    return form == PhotoForm::Ver4 ? 32 : 9;
}
std::size_t HeadBytes(PhotoForm form)
{
    return form == PhotoForm::Ver4 ? 32 : form == PhotoForm::TRecord ? 16 : 9;
}

// What a state of the picture slots holds: which exchange (the one-byte form shares its slot between
// download and delete) and the key, followed by the picture bytes collected so far.
enum PictureField { Kind = 0 };
enum PictureKind { Download = 0, Delete = 1 };

Slot DownloadSlot(PhotoForm form)
{
    return form == PhotoForm::TRecord ? Slot::PictureTRecord : form == PhotoForm::Ver4 ? Slot::PictureGetVer4 : Slot::PictureGet;
}
Slot DeleteSlot(PhotoForm form)
{
    return form == PhotoForm::TRecord ? Slot::PictureTRecord : form == PhotoForm::Ver4 ? Slot::PictureDelVer4 : Slot::PictureDel;
}

// Heads exchange: counting first (0x2A), then pages (0x2B).
enum HeadsField { Phase = 0, Total = 1, Received = 2, RecordType = 3 };
enum HeadsPhase { Counting = 0, Paging = 1 };

void Post(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type, const std::vector<std::uint8_t> &payload)
{
    if (!stlx_insert_result(m, d->devIdx, type, payload.data(), payload.size()))
        STLX_ERR("%s insert result2 err", d->description);
}

template <class T> void PutAt(std::vector<std::uint8_t> &payload, std::size_t at, const T &value)
{
    std::memcpy(payload.data() + at, &value, sizeof value);
}

// {machine id, result} at the start of a zero-filled payload of n bytes.
std::vector<std::uint8_t> Payload(const STLX_DEV_STRU *d, int result, std::size_t n)
{
    std::vector<std::uint8_t> payload(n, 0);
    PutAt(payload, 0, d->machineId);
    PutAt(payload, 4, result);
    return payload;
}

std::size_t HeadPayloadBytes(PhotoForm form)
{
    return form == PhotoForm::TRecord ? sizeof(STLX_RET_TRECORD_PICTURE_HEAD_STRU)
           : form == PhotoForm::Ver4  ? sizeof(STLX_RET_PICTURE_HEAD_VER4_STRU)
                                      : sizeof(STLX_RET_PICTURE_HEAD_STRU);
}

void PostHead(STLX_MNG_STRU *m, STLX_DEV_STRU *d, PhotoForm form, int result, const std::uint8_t *head, int curIdx, int total)
{
    std::vector<std::uint8_t> payload = Payload(d, result, HeadPayloadBytes(form));
    if (form == PhotoForm::TRecord) {
        if (head)
            std::memcpy(payload.data() + 8, head, 16);
        PutAt(payload, 24, curIdx);
        PutAt(payload, 28, total);
        Post(m, d, STLX_RES_TRECORD_PICTURE_HEAD, payload);
        return;
    }
    PutAt(payload, 8, curIdx);
    PutAt(payload, 12, total);
    if (head)
        std::memcpy(payload.data() + 16, head, HeadBytes(form));
    Post(m, d, STLX_RES_PICTURE_GET_ALL_HEAD, payload);
}

int SendHeadsPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, PendingState &s, std::uint8_t first)
{
    const std::uint32_t rest = static_cast<std::uint32_t>(s.value[Total] - s.value[Received]);
    std::uint8_t body[3] = {first, static_cast<std::uint8_t>(std::min(rest, kHeadsPerPage)),
                            static_cast<std::uint8_t>(s.value[RecordType])};
    const std::size_t n = FormOf(d) == PhotoForm::TRecord ? 3 : 2;
    return SendRequest(m, d, Slot::PictureHeads, 0x2B, body, n);
}

// The count request, which also opens a heads exchange (slot tells whose state it is).
int SendCount(STLX_MNG_STRU *m, STLX_DEV_STRU *d, Slot slot, std::uint8_t recordType)
{
    return SendRequest(m, d, slot, 0x2A, &recordType, FormOf(d) == PhotoForm::TRecord ? 1 : 0);
}

// The count of a count answer: 24 bits, or on the one-byte form 16 bits after the record type.
std::uint32_t CountOf(const STLX_DEV_STRU *d, const frame::FrameView &f)
{
    if (f.result != 0 || f.body.size() < 3)
        return 0;
    return FormOf(d) == PhotoForm::TRecord ? frame::BeToInt(f.body.data() + 1, 2) : frame::BeToInt(f.body.data(), 3);
}

// Ends a photo download: the picture (or, after a refusal, no picture bytes) goes to the caller.
void PostPicture(STLX_MNG_STRU *m, STLX_DEV_STRU *d, PhotoForm form, const std::uint8_t *key, const std::uint8_t *picture,
                 std::size_t n, int result)
{
    const std::size_t keyBytes = KeyBytes(form);
    if (result != 0)
        n = 0;
    std::size_t head = 0;
    std::vector<std::uint8_t> payload;
    if (form == PhotoForm::TRecord) {
        head = sizeof(STLX_RET_TRECORD_PICTURE_STRU);
        payload = Payload(d, result, head + n);
        std::memcpy(payload.data() + 8, key, 8);
        PutAt(payload, 16, static_cast<std::int32_t>(key[8]));
        PutAt(payload, 20, static_cast<std::int32_t>(n));
    } else {
        head = form == PhotoForm::Ver4 ? sizeof(STLX_RET_PICTURE_VER4_STRU) : sizeof(STLX_RET_PICTURE_STRU);
        payload = Payload(d, result, head + n);
        PutAt(payload, 8, static_cast<std::int32_t>(n));
        std::memcpy(payload.data() + 12, key, keyBytes);
    }
    if (n)
        std::memcpy(payload.data() + head, picture, n);
    Post(m, d, form == PhotoForm::TRecord ? STLX_RES_TRECORD_PICTURE : STLX_RES_PICTURE_GET_BY_TIME, payload);
}

int SendPictureRequest(STLX_MNG_STRU *m, STLX_DEV_STRU *d, Slot slot, const std::uint8_t *key, std::size_t keyBytes,
                       std::uint8_t first)
{
    std::uint8_t body[33] = {first};
    std::memcpy(body + 1, key, keyBytes);
    return SendRequest(m, d, slot, 0x2C, body, keyBytes + 1);
}

// The state of a picture answer, when it is of the expected kind; else the answer is dumped.
PendingState *PictureState(STLX_MNG_STRU *m, STLX_DEV_STRU *d, Slot slot, PictureKind kind, const frame::FrameView &f)
{
    PendingState *s = d ? d->State(slot) : nullptr;
    if (s && s->value[Kind] != kind)
        s = nullptr;
    if (!s)
        my_debug_msg(f.bytes.data(), f.bytes.size());
    return s;
}

} // namespace

// ---- count (0x2A / 0xAA) ----

int stlx_start_picture_get_number_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (d->State(Slot::PictureCount) || cmd.body.empty() || !NewState(d, Slot::PictureCount, m->currentTick))
        return -1;
    return SendCount(m, d, Slot::PictureCount, cmd.body[0]);
}

int stlx_parse_picture_get_number_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    const PhotoForm form = FormOf(d);
    const std::uint32_t count = CountOf(d, f);
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    PendingState *heads = d->State(Slot::PictureHeads);
    if (heads && heads->value[Phase] == Counting) {
        // The count that opens a heads exchange.
        TakeAnswer(d);
        if (count == 0) {
            PostHead(m, d, form, ResultOf(f), nullptr, 0, 0);
            FreeState(d, Slot::PictureHeads);
            return 0;
        }
        heads->value[Phase] = Paging;
        heads->value[Total] = static_cast<std::int32_t>(count);
        heads->value[Received] = 0;
        SendHeadsPage(m, d, *heads, 1);
        return 0;
    }
    if (!AnswerState(m, d, Slot::PictureCount, f))
        return -1;
    TakeAnswer(d);
    FreeState(d, Slot::PictureCount);
    if (form == PhotoForm::TRecord) {
        std::vector<std::uint8_t> payload = Payload(d, ResultOf(f), sizeof(STLX_RET_TRECORD_PICTURE_NUMBER_STRU));
        PutAt(payload, 8, static_cast<std::int32_t>(count));
        PutAt(payload, 12, static_cast<std::int32_t>(f.result == 0 && !f.body.empty() ? f.body[0] : 0));
        Post(m, d, STLX_RES_TRECORD_PICTURE_NUMBER, payload);
    } else {
        std::vector<std::uint8_t> payload = Payload(d, ResultOf(f), sizeof(STLX_RET_COUNT_STRU));
        PutAt(payload, 8, static_cast<std::int32_t>(count));
        Post(m, d, STLX_RES_PICTURE_GET_NUMBER, payload);
    }
    return 0;
}

// ---- all heads (0x2B / 0xAB) ----

int stlx_start_picture_get_all_head_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (d->State(Slot::PictureHeads) || cmd.body.empty())
        return -1;
    PendingState *s = NewState(d, Slot::PictureHeads, m->currentTick);
    if (!s)
        return -1;
    s->value[Phase] = Counting;
    s->value[RecordType] = cmd.body[0];
    return SendCount(m, d, Slot::PictureHeads, cmd.body[0]);
}

int stlx_parse_picture_get_all_head_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, Slot::PictureHeads, d);
    if (!s)
        return -1;
    if (f.result != 0) {
        STLX_ALM("%s down  fail", d->description);
        FreeState(d, Slot::PictureHeads);
        return 0;
    }
    const PhotoForm form = FormOf(d);
    const std::size_t headBytes = HeadBytes(form);
    const std::size_t k = f.body.empty() ? 0 : f.body[0];
    if (f.body.empty() || f.body.size() != k * headBytes + 1) {
        // Heads of another size than this terminal's cannot be read: the exchange ends, nothing is posted.
        STLX_ALM("%s, RecvLen:%zu, datalen:%zu != RecordCnt:%zu*14+1 = %zu", d->description, f.bytes.size(), f.body.size(), k,
                 k * headBytes + 1);
        FreeState(d, Slot::PictureHeads);
        return 0;
    }
    for (std::size_t j = 0; j < k; ++j)
        PostHead(m, d, form, 0, f.body.data() + 1 + j * headBytes, s->value[Received] + static_cast<int>(j) + 1, s->value[Total]);
    s->value[Received] += static_cast<std::int32_t>(k);
    if (m->LogFile.load() == 1)
        m->traffic.Write(true, "MachineId = %u Update----------:CliIdx==%d  DLrecord = %zu  ", d->machineId, idx, k);
    if (s->value[Received] < s->value[Total] && k == kHeadsPerPage)
        SendHeadsPage(m, d, *s, 0);
    else
        FreeState(d, Slot::PictureHeads);
    return 0;
}

// ---- one photo (0x2C / 0xAC) ----

int stlx_start_picture_get_by_time_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const PhotoForm form = FormOf(d);
    const Slot slot = DownloadSlot(form);
    if (cmd.body.size() != KeyBytes(form))
        return kBuilderDrop; // a key of the other form can never go to this terminal
    if (d->State(slot))
        return -1;
    PendingState *s = NewState(d, slot, m->currentTick);
    if (!s)
        return -1;
    s->value[Kind] = Download;
    s->data.assign(cmd.body.begin(), cmd.body.end());
    return SendPictureRequest(m, d, slot, cmd.body.data(), cmd.body.size(), 1);
}

int stlx_parse_picture_get_by_time_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    const PhotoForm form = FormOf(d);
    const Slot slot = DownloadSlot(form);
    PendingState *s = PictureState(m, d, slot, Download, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    const std::size_t keyBytes = KeyBytes(form);
    int result = 0;
    bool last = true;
    if (f.result != 0 || f.body.empty()) {
        STLX_ALM("%s down  fail", d->description);
        result = -1;
    } else if (s->data.size() - keyBytes + (f.body.size() - 1) > kPictureBytes) {
        // The rest of the photo has no room: the download ends refused rather than cut short.
        STLX_ALM("%s picture longer than %zu bytes", d->description, kPictureBytes);
        result = -1;
    } else {
        s->data.insert(s->data.end(), f.body.begin() + 1, f.body.end());
        last = f.body[0] != 0;
        if (!last) {
            std::uint8_t key[32];
            std::memcpy(key, s->data.data(), keyBytes);
            // A piece that cannot be asked for ends the download (its state with it) refused.
            if (SendPictureRequest(m, d, slot, key, keyBytes, 0) < 0)
                PostPicture(m, d, form, key, nullptr, 0, -1);
            return 0;
        }
    }
    PostPicture(m, d, form, s->data.data(), s->data.data() + keyBytes, s->data.size() - keyBytes, result);
    FreeState(d, slot);
    return 0;
}

// ---- delete one photo (0x2D / 0xAD) ----

int stlx_start_picture_del_by_time_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const PhotoForm form = FormOf(d);
    const Slot slot = DeleteSlot(form);
    if (cmd.body.size() != KeyBytes(form))
        return kBuilderDrop;
    if (d->State(slot))
        return -1;
    PendingState *s = NewState(d, slot, m->currentTick);
    if (!s)
        return -1;
    s->value[Kind] = Delete;
    s->data.assign(cmd.body.begin(), cmd.body.end());
    return SendRequest(m, d, slot, 0x2D, s->data.data(), s->data.size());
}

int stlx_parse_picture_del_by_time_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    const PhotoForm form = FormOf(d);
    const Slot slot = DeleteSlot(form);
    PendingState *s = PictureState(m, d, slot, Delete, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    const std::size_t bytes = form == PhotoForm::Ver4 ? 40 : sizeof(STLX_RET_PICTURE_DEL_STRU);
    std::vector<std::uint8_t> payload = Payload(d, ResultOf(f), bytes);
    std::memcpy(payload.data() + 8, s->data.data(), KeyBytes(form));
    Post(m, d, form == PhotoForm::TRecord ? STLX_RES_TRECORD_PICTURE_DELETE : STLX_RES_PICTURE_DEL_BY_TIME, payload);
    FreeState(d, slot);
    return 0;
}

} // namespace stlx
