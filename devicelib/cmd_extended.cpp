// The extended command 0x6C / 0xEC: T-records, face templates in packets, pass-through photos,
// verification modes and the KVX tables, selected by the type and sub-command bytes at the head of
// the body. Each sub-protocol keeps one exchange per terminal; multi-page and multi-packet exchanges
// send their next request from the answer, so other commands of the terminal wait until they end.
#include "devicelib/person_commands.h"

#include <cjson/cJSON.h>
#include <cstring>

namespace stlx {
namespace {

constexpr std::size_t kTRecord = 18;
constexpr std::uint8_t kPage = 25; // T-records and photo entries per page
constexpr std::size_t kPhotoEntry = 22;
constexpr std::size_t kMaxTransfer = STLX_MAX_FACE_TEMPLATE; // face templates and photos are cut at this size
// The largest slice of a template that SendFacePacket puts in one request; the 11 header bytes
// come on top of it.
constexpr std::size_t kFacePacket = 32768;

// A payload built field by field: host-order numbers and raw bytes.
struct Payload {
    // Fields are appended without padding, so the order of the calls is the layout of the posted
    // result. Where the layout needs filler bytes, the caller adds them with Zeros.
    std::vector<std::uint8_t> bytes;
    // Takes 64 bits so that unsigned machine ids, sizes and negative results all fit the
    // parameter, then keeps the low 32 bits: -1 is stored as FF FF FF FF. The bytes are in host
    // order, for the calling PC program, unlike the high-byte-first numbers written into requests.
    Payload &Int(std::int64_t v)
    {
        const auto v32 = static_cast<std::uint32_t>(v);
        const auto *p = reinterpret_cast<const std::uint8_t *>(&v32);
        bytes.insert(bytes.end(), p, p + 4);
        return *this;
    }
    // With n at 0 the pointer is not used, so PostKvxHead may pass its null default here.
    Payload &Raw(const std::uint8_t *p, std::size_t n)
    {
        if (n)
            bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
    Payload &Zeros(std::size_t n)
    {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // A failed insert is only logged and callers get no status, so they finish or continue their
    // exchange in the same way whether or not the result was queued.
    void Post(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type) const
    {
        if (!stlx_insert_result(m, d->devIdx, type, bytes.data(), bytes.size()))
            STLX_ERR("%s insert result2 err", d->description);
    }
};

// The body is taken by value so that callers can hand over a braced list or a moved vector. The
// return value is that of the common send function; the functions that answer a packet count only
// a value above 0 as sent.
int SendExtended(STLX_MNG_STRU *m, STLX_DEV_STRU *d, std::vector<std::uint8_t> body)
{
    return stlx_send_common_with_data_req(m, d->devIdx, d->machineId, 0x6C, body.data(), body.size());
}

// Keys and record ids of up to 8 bytes are kept in value[at] and value[at + 1].
void KeepBytes(PendingState *s, int at, const std::uint8_t *p, std::size_t n)
{
    // The raw bytes are laid over the integers, so they come back unchanged only through KeptBytes
    // with the same start index and length. Reading value[at] as a number would give a result that
    // depends on the host's byte order.
    std::memcpy(&s->value[at], p, n);
}
std::vector<std::uint8_t> KeptBytes(const PendingState *s, int at, std::size_t n)
{
    std::vector<std::uint8_t> out(n);
    std::memcpy(out.data(), &s->value[at], n);
    return out;
}

// One packet of a face template or photo download: appends its data (behind type, sub-command and
// the last-packet flag) up to the transfer limit; true when more packets follow.
bool TakePacket(PendingState *s, const frame::FrameView &f)
{
    // A refused or too short packet adds nothing and reads as the end of the transfer, so the
    // callers go on to post what has been collected up to then.
    if (f.result != 0 || f.body.size() < 3)
        return false;
    // The inner minimum keeps this unsigned subtraction from wrapping. Once the limit is reached
    // room is 0 and further data is dropped, yet the return value still follows the flag, so the
    // exchange runs on to the terminal's last packet.
    const std::size_t room = kMaxTransfer - std::min(kMaxTransfer, s->data.size());
    const std::size_t n = std::min(room, f.body.size() - 3);
    s->data.insert(s->data.end(), f.body.begin() + 3, f.body.begin() + 3 + static_cast<long>(n));
    return f.body[2] == 0;
}

// KvxReq drops a table request for a terminal without this bit before any state is created.
bool IsKvxTerminal(const STLX_DEV_STRU *d)
{
    return (d->DevTypeFlag & 0x80) != 0;
}

// One row covers the tables first to last, both included. pageSize is the record count asked for
// per page and also decides whether a page was full; perPacket is only handed out by
// KvxRecordsPerPacket. The two can differ: table 58 has 500 and 50.
struct KvxRow {
    int first, last, pageSize, perPacket;
};
// The rows cover 0 to 72 without a gap. A gap would not be noticed, because KvxRowOf would give
// such a table the values meant for 73 and above.
const KvxRow kKvxTables[] = {
    {0, 2, 1, 1},       {3, 3, 500, 500},   {4, 7, 1, 1},       {8, 8, 2, 2},      {9, 9, 500, 500},   {10, 10, 2, 2},
    {11, 11, 500, 500}, {12, 49, 50, 0},    {50, 50, 500, 500}, {51, 51, 50, 50},  {52, 52, 500, 500}, {53, 53, 50, 0},
    {54, 55, 50, 50},   {56, 56, 500, 500}, {57, 57, 50, 50},   {58, 58, 500, 50}, {59, 59, 500, 500}, {60, 61, 50, 50},
    {62, 62, 500, 500}, {63, 64, 50, 50},   {65, 66, 500, 500}, {67, 68, 50, 50},  {69, 72, 500, 500},
};

// Returns a reference to static data, so callers may keep it. Table 60 finds the row 60 to 61,
// while table 100 matches none and gets the fallback.
const KvxRow &KvxRowOf(int table)
{
    static const KvxRow later{73, 255, 50, 0};
    for (const auto &row : kKvxTables)
        if (table >= row.first && table <= row.last)
            return row;
    return later;
}

// ---- T-records (type 0xC0) ----

void PostTRecord(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type, int result, std::uint8_t newFlag, const std::uint8_t *record,
                 std::int32_t curIdx, std::int32_t total)
{
    // The result is 36 bytes: machine id at 0, result at 4, the new flag at 8, the record at 9 to
    // 26, one filler byte at 27, then the index at 28 and the total at 32. The filler keeps the
    // last two numbers on 4-byte boundaries. Without a record, zeros hold its place so the size
    // stays the same.
    Payload p;
    p.Int(d->machineId).Int(result);
    p.bytes.push_back(newFlag);
    if (record)
        p.Raw(record, kTRecord);
    else
        p.Zeros(kTRecord);
    p.Zeros(1).Int(curIdx).Int(total).Post(m, d, type);
}

// The record-download state: value[0] kind, value[1] total, value[2] received.
void NextTRecordPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d)
{
    // RequestNextPage passes on only the manager and the terminal, so the state is looked up again
    // here, and nothing is sent if the download has been freed meanwhile.
    const PendingState *s = d->State(Slot::DownloadRecord);
    if (!s)
        return;
    // Asks for what is left, at most one page. With a total of 60 and 25 received this gives 25;
    // with 50 received it gives 10.
    const auto next = static_cast<std::uint8_t>(std::min<std::int32_t>(s->value[1] - s->value[2], kPage));
    if (SendExtended(m, d, {0xC0, 0xF1, 0, next}) < 0)
        FreeState(d, Slot::DownloadRecord);
}

// Handles one page of a download whose total is already in the state: checks the length, posts
// each record on its own, then asks for the next page or ends the download.
int TRecordPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    PendingState *s = AnswerState(m, d, Slot::DownloadRecord, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    if (f.result != 0) {
        STLX_ALM("down  fail ");
        FreeState(d, Slot::DownloadRecord);
        return 0;
    }
    const std::size_t count = f.body.size() > 2 ? f.body[2] : 0;
    // The count byte must agree with the real length before any record is read, as the loop below
    // trusts it for its offsets. A full page of 25 records is 25 * 18 + 3 = 453 bytes.
    if (f.body.size() != count * kTRecord + 3) {
        STLX_ALM("%s, RecvLen:%zu, datalen:%zu != RecordCnt:%zu*18+1 = %zu", d->description, f.bytes.size(), f.body.size(), count,
                 count * kTRecord + 3);
        FreeState(d, Slot::DownloadRecord);
        return 0;
    }
    const int kind = s->value[0];
    // The index runs on across pages because value[2] still holds the number received before this
    // page: with 25 received, the first record here is posted as 26. The counter may therefore be
    // raised only after the loop.
    for (std::size_t k = 0; k < count; ++k)
        PostTRecord(m, d, kind == 2 ? STLX_RES_TM_DLRECORD_NEW : STLX_RES_TM_DLRECORD, 0, kind == 2 ? 1 : 0,
                    f.body.data() + 3 + k * kTRecord, s->value[2] + static_cast<std::int32_t>(k) + 1, s->value[1]);
    s->value[2] += static_cast<std::int32_t>(count);
    if (m->LogFile.load() == 1)
        m->traffic.Write(true, "MachineId = %u Update----------:CliIdx==%d  DLrecord = %d  ", d->machineId, d->devIdx,
                         s->value[2]);
    // Another page needs both records outstanding and a full page now. A short page ends the
    // download even if the total was not reached, which prevents endless requests when the
    // terminal holds fewer records than it announced.
    if (s->value[2] < s->value[1] && count == kPage) {
        RequestNextPage(m, d, NextTRecordPage);
        return 0;
    }
    EndRecordDownload(m, d);
    return 0;
}

int TRecordUpload(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (cmd.body.size() != 2 + kTRecord || d->State(Slot::UploadRecord))
        return -1;
    PendingState *s = NewState(d, Slot::UploadRecord, m->currentTick);
    if (!s)
        return -1;
    // The first five bytes of the record are kept because the posted result names the record by
    // them; TRecordUploadAnswer takes them from the state, not from the answer.
    s->data.assign(cmd.body.begin() + 2, cmd.body.begin() + 7);
    return SendRequest(m, d, Slot::UploadRecord, 0x6C, cmd.body.data(), cmd.body.size());
}

int TRecordUploadAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    PendingState *s = AnswerState(m, d, Slot::UploadRecord, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    // Copied before FreeState, since the state must not be used after it. The result carries four
    // of the bytes raw and the fifth widened to a 32-bit number.
    const std::vector<std::uint8_t> id = s->data; // 5 bytes
    FreeState(d, Slot::UploadRecord);
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    Payload().Int(d->machineId).Int(ResultOf(f)).Raw(id.data(), 4).Int(id[4]).Post(m, d, STLX_RES_TM_UPLOAD_RECORD);
    return 0;
}

// A query page of T-records or photo entries: the state's data is the 13-byte query and value[0]
// the number received, where the page starts.
int SendQueryPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const PendingState *s, std::uint8_t type, std::uint8_t sub)
{
    std::vector<std::uint8_t> body{type, sub};
    body.insert(body.end(), s->data.begin(), s->data.end());
    // Makes room for the start position, which is written into these three bytes on the next line.
    // With a 13-byte query the whole body is 2 + 13 + 3 + 1 = 19 bytes, the last one being the
    // page size.
    body.resize(body.size() + 3);
    frame::PutBe(body.data() + body.size() - 3, static_cast<std::uint32_t>(s->value[0]), 3);
    body.push_back(kPage);
    return SendExtended(m, d, std::move(body));
}

int SendTRecordQuery(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const PendingState *s)
{
    return SendQueryPage(m, d, s, 0xC0, 0xF6);
}

void NextTRecordQueryPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d)
{
    const PendingState *s = d->State(Slot::QueryRecord);
    if (s && SendTRecordQuery(m, d, s) <= 0)
        FreeState(d, Slot::QueryRecord);
}

// Opens a query whose total is not known beforehand. The query is stored without its two head
// bytes because SendQueryPage puts them in front again for every page.
int TRecordByTime(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (cmd.body.size() != 2 + sizeof(STLX_RECORD_QUERY_STRU) || d->State(Slot::QueryRecord))
        return -1;
    PendingState *s = NewState(d, Slot::QueryRecord, m->currentTick);
    if (!s)
        return -1;
    s->data.assign(cmd.body.begin() + 2, cmd.body.end());
    s->value[0] = 0;
    const int sent = SendTRecordQuery(m, d, s);
    if (sent < 0)
        FreeState(d, Slot::QueryRecord);
    return sent;
}

int TRecordByTimeAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    PendingState *s = AnswerState(m, d, Slot::QueryRecord, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    if (f.result != 0) {
        PostTRecord(m, d, STLX_RES_TM_DLRECORD_BY_TIME, -1, 0, nullptr, 0, 0);
        FreeState(d, Slot::QueryRecord);
        return 0;
    }
    // Capping the count at one page makes a larger claim fail the length check: 26 records would
    // be 471 bytes, while 25 allow 453.
    const std::size_t count = f.body.size() > 2 ? std::min<std::size_t>(f.body[2], kPage) : 0;
    if (f.body.size() != count * kTRecord + 3) {
        STLX_ALM("%s, RecvLen:%zu, datalen:%zu", d->description, f.bytes.size(), f.body.size());
        FreeState(d, Slot::QueryRecord);
        return 0;
    }
    const std::int32_t before = s->value[0];
    // Raised before the loop, unlike in TRecordPage, because the total posted is the number
    // received so far. After a page of 25, a page of 10 is posted as 26 to 35, each with total 35.
    s->value[0] += static_cast<std::int32_t>(count);
    for (std::size_t k = 0; k < count; ++k)
        PostTRecord(m, d, STLX_RES_TM_DLRECORD_BY_TIME, 0, 0, f.body.data() + 3 + k * kTRecord,
                    before + static_cast<std::int32_t>(k) + 1, s->value[0]);
    // Only a page that is not full ends the query. With exactly 50 records a third page is
    // requested; it comes back with count 0, passes the length check at 3 bytes, posts nothing and
    // frees the state.
    if (count == kPage) {
        RequestNextPage(m, d, NextTRecordQueryPage);
        return 0;
    }
    FreeState(d, Slot::QueryRecord);
    return 0;
}

// ---- face templates (type 0xC1) ----

// The face-download state: data the template so far, value[0..1] the 6-byte key.
int SendFaceRequest(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const PendingState *s, bool first)
{
    std::vector<std::uint8_t> body{0xC1, 0xF1};
    const auto key = KeptBytes(s, 0, 6);
    body.insert(body.end(), key.begin(), key.end());
    body.push_back(first ? 1 : 0);
    return SendExtended(m, d, std::move(body));
}

// Serves both a plain template download and the last step of an enrolment. Packets are collected
// until the last one, a failure or a failed send, and then one result is posted with whatever
// arrived.
int FaceDownloadAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    PendingState *s = AnswerState(m, d, Slot::FaceDownload, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    if (TakePacket(s, f)) {
        if (SendFaceRequest(m, d, s, false) > 0)
            return 0;
        // the send failed: what arrived is posted as it stands
    }
    const auto key = KeptBytes(s, 0, 6);
    // Read before FreeEnrolment below, because an open enrolment is the only sign of who started
    // this download, and it selects the type of the posted result.
    const bool enrolling = EnrolmentState(d) != nullptr;
    // This delete uses only the first five of the six key bytes. The two iterators in braces build
    // a vector from that range, not a list of two elements.
    if (enrolling && (d->DevTypeFlag & DEV_TYPE_FLAG_FACE_ENROL))
        SendSilentDelete(m, d, {key.begin(), key.begin() + 5});
    Payload p;
    // Built while the state still exists, as the template is copied from it. Key bytes 4 and 5 are
    // joined low byte first: 01 and 02 become 0x0201, which is 513.
    p.Int(d->machineId).Int(f.result).Raw(key.data(), 4).Int(key[4] | key[5] << 8);
    p.Int(static_cast<std::int64_t>(s->data.size())).Raw(s->data.data(), s->data.size());
    FreeState(d, Slot::FaceDownload);
    if (enrolling)
        FreeEnrolment(d);
    p.Post(m, d, enrolling ? STLX_RES_PORTRAIT_MODULE_ONLINE : STLX_RES_DL_PORTRAIT_MODULE);
    return 0;
}

// The face-upload state: data the template, value[0] bytes sent, value[1] packet number, value[2..3] key.
int SendFacePacket(STLX_MNG_STRU *m, STLX_DEV_STRU *d, PendingState *s)
{
    const auto sent = static_cast<std::size_t>(s->value[0]);
    const std::size_t n = std::min(kFacePacket, s->data.size() - sent);
    std::vector<std::uint8_t> body{0xC1, 0xF2};
    const auto key = KeptBytes(s, 2, 6);
    body.insert(body.end(), key.begin(), key.end());
    body.push_back(sent == 0 ? 1 : 0);
    body.push_back(sent + n == s->data.size() ? 1 : 0);
    body.push_back(static_cast<std::uint8_t>(s->value[1]));
    body.insert(body.end(), s->data.begin() + static_cast<long>(sent), s->data.begin() + static_cast<long>(sent + n));
    // Both counters move before the send, so a slice is not offered twice; the callers end the
    // upload when a send fails.
    s->value[0] += static_cast<std::int32_t>(n);
    ++s->value[1];
    return SendExtended(m, d, std::move(body));
}

int FaceUpload(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    // Two head bytes and the six-byte key come first, so at least one template byte must follow
    // them.
    if (cmd.body.size() <= 8 || d->State(Slot::FaceUpload))
        return -1;
    PendingState *s = NewState(d, Slot::FaceUpload, m->currentTick);
    if (!s)
        return -1;
    // The template can be large, so running out of memory is caught here. The state has to be
    // freed, otherwise the slot would stay taken and later uploads would be refused.
    try {
        s->data.assign(cmd.body.begin() + 8, cmd.body.end());
    } catch (const std::bad_alloc &) {
        STLX_ERR("%s malloc err ...", d->description);
        FreeState(d, Slot::FaceUpload);
        return -1;
    }
    KeepBytes(s, 2, cmd.body.data() + 2, 6);
    const int sent = SendFacePacket(m, d, s);
    if (sent < 0)
        FreeState(d, Slot::FaceUpload);
    return sent;
}

int FaceUploadAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    PendingState *s = AnswerState(m, d, Slot::FaceUpload, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    // The next packet goes out only after the terminal has accepted the one before. A refusal
    // stops the upload at once, and the caller gets a single result for the whole template.
    if (f.result == 0 && static_cast<std::size_t>(s->value[0]) < s->data.size() && SendFacePacket(m, d, s) > 0)
        return 0;
    const auto key = KeptBytes(s, 2, 6);
    FreeState(d, Slot::FaceUpload);
    Payload()
        .Int(d->machineId)
        .Int(ResultOf(f))
        .Raw(key.data(), 4)
        .Int(key[4] | key[5] << 8)
        .Post(m, d, STLX_RES_UPLOAD_PORTRAIT_MODULE);
    return 0;
}

// ---- pass-through photos (type 0xC2) ----

int SendPhotoList(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const PendingState *s)
{
    return SendQueryPage(m, d, s, 0xC2, 0xF1);
}

// The download state: data the photo so far, value[0..1] the record id.
int SendPhotoDownload(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const PendingState *s, bool first)
{
    std::vector<std::uint8_t> body{0xC2, 0xF6, 0x01, static_cast<std::uint8_t>(first ? 1 : 0)};
    const auto id = KeptBytes(s, 0, 8);
    body.insert(body.end(), id.begin(), id.end());
    body.push_back(0x00);
    return SendExtended(m, d, std::move(body));
}

int fun_throughpicture_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    // Reading byte 1 relies on stlx_kvx_connect_req having checked for at least two bytes.
    const std::uint8_t sub = cmd.body[1];
    const std::size_t want = sub == 0xF1 ? 2 + sizeof(STLX_RECORD_QUERY_STRU) : 2 + 8;
    // List, delete and download have separate slots, so only a second request of the same kind is
    // refused. An unknown sub-command also maps to the download slot here, but the next check
    // rejects it before the slot is used.
    const Slot slot = sub == 0xF1 ? Slot::ThroughList : sub == 0xF3 ? Slot::ThroughDelete : Slot::ThroughDownload;
    if ((sub != 0xF1 && sub != 0xF3 && sub != 0xF6) || cmd.body.size() != want || d->State(slot))
        return -1;
    PendingState *s = NewState(d, slot, m->currentTick);
    if (!s)
        return -1;
    int sent;
    if (sub == 0xF1) {
        s->data.assign(cmd.body.begin() + 2, cmd.body.end());
        sent = SendPhotoList(m, d, s);
    } else if (sub == 0xF3) {
        std::vector<std::uint8_t> body{0xC2, 0xF3, 0x01};
        body.insert(body.end(), cmd.body.begin() + 2, cmd.body.end());
        body.push_back(0x00);
        sent = SendExtended(m, d, std::move(body));
    } else {
        KeepBytes(s, 0, cmd.body.data() + 2, 8);
        sent = SendPhotoDownload(m, d, s, true);
    }
    if (sent < 0)
        FreeState(d, slot);
    return sent;
}

int PhotoListAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    PendingState *s = AnswerState(m, d, Slot::ThroughList, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    constexpr std::size_t kHead = 10; // type, sub-command, 7 bytes, count
    // The count is read only if the whole head is there; otherwise it is 0 and the length check
    // below fails. A full page is 25 * 22 + 10 = 560 bytes.
    const std::size_t count = f.body.size() >= kHead ? f.body[9] : 0;
    if (f.result != 0 || f.body.size() != count * kPhotoEntry + kHead) {
        if (f.result != 0)
            PostCommon(m, d, STLX_RES_THROUGH_PHOTO_LIST, -1, nullptr, 0, sizeof(STLX_RET_THROUGH_PHOTO_STRU));
        else
            STLX_ALM("rsp.len=%zu recCount=%zu recsize=%zu", f.body.size(), count, kPhotoEntry);
        FreeState(d, Slot::ThroughList);
        return 0;
    }
    const std::int32_t before = s->value[0];
    s->value[0] += static_cast<std::int32_t>(count);
    // Each entry is posted as 40 bytes: four numbers, the 22 raw bytes and two filler bytes. As in
    // TRecordByTimeAnswer, the total is the number received so far.
    for (std::size_t k = 0; k < count; ++k)
        Payload()
            .Int(d->machineId)
            .Int(0)
            .Int(before + static_cast<std::int32_t>(k) + 1)
            .Int(s->value[0])
            .Raw(f.body.data() + kHead + k * kPhotoEntry, kPhotoEntry)
            .Zeros(2)
            .Post(m, d, STLX_RES_THROUGH_PHOTO_LIST);
    if (count == kPage && SendPhotoList(m, d, s) > 0)
        return 0;
    FreeState(d, Slot::ThroughList);
    return 0;
}

int PhotoDeleteAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    if (!AnswerState(m, d, Slot::ThroughDelete, f))
        return -1;
    TakeAnswer(d);
    FreeState(d, Slot::ThroughDelete);
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    PostCommon(m, d, STLX_RES_THROUGH_PHOTO_DELETE, ResultOf(f));
    return 0;
}

int PhotoDownloadAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    PendingState *s = AnswerState(m, d, Slot::ThroughDownload, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    // The exchange stays open only if more packets follow and the request for the next one was
    // sent. Otherwise the photo is posted as far as it arrived, behind the record id and its size.
    if (TakePacket(s, f) && SendPhotoDownload(m, d, s, false) > 0)
        return 0;
    const auto id = KeptBytes(s, 0, 8);
    Payload p;
    p.Int(d->machineId).Int(ResultOf(f)).Raw(id.data(), 8).Int(static_cast<std::int64_t>(s->data.size()));
    p.Raw(s->data.data(), s->data.size());
    FreeState(d, Slot::ThroughDownload);
    p.Post(m, d, STLX_RES_THROUGH_PHOTO_DOWNLOAD);
    return 0;
}

// ---- verification modes (type 0xC4) ----

int VerificationReq(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const Slot slot = cmd.body[1] == 0xF1 ? Slot::VerifyRead : Slot::VerifyWrite;
    // Read and write have separate slots, so one of each can be outstanding. The state holds no
    // data; it only lets the answer be matched to a request.
    if (d->State(slot))
        return kBuilderDrop; // the same request is outstanding
    if (!NewState(d, slot, m->currentTick))
        return -1;
    return SendRequest(m, d, slot, 0x6C, cmd.body.data(), cmd.body.size());
}

// The answer's text (behind the format-version byte, to the end of the body) is JSON of known
// length: "DVT", a number, and "VTL", an array of numbers.
void ReadVerificationText(const std::uint8_t *text, std::size_t n, std::int32_t &dvt, std::int32_t *vtl, std::size_t vtlMax)
{
    cJSON *root = cJSON_ParseWithLength(reinterpret_cast<const char *>(text), n);
    if (!root)
        return;
    if (const cJSON *v = cJSON_GetObjectItemCaseSensitive(root, "DVT"); cJSON_IsNumber(v))
        dvt = v->valueint;
    if (const cJSON *list = cJSON_GetObjectItemCaseSensitive(root, "VTL"); cJSON_IsArray(list)) {
        std::size_t k = 0;
        // An entry that is not a number still uses up its place: 5, "x", 7 sets elements 0 and 2
        // and leaves element 1 as it was. Entries beyond vtlMax are ignored.
        for (const cJSON *item = list->child; item && k < vtlMax; item = item->next, ++k)
            if (cJSON_IsNumber(item))
                vtl[k] = item->valueint;
    }
    // v and list point into this tree, so it may be released only after the last read.
    cJSON_Delete(root);
}

int VerificationAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    const bool read = f.body[1] == 0xF9;
    const Slot slot = read ? Slot::VerifyRead : Slot::VerifyWrite;
    if (!AnswerState(m, d, slot, f))
        return -1;
    TakeAnswer(d);
    FreeState(d, slot);
    if (!read) {
        PostCommon(m, d, STLX_RES_SET_VERIFICATION_INFO, ResultOf(f));
        return 0;
    }
    // Zeroed first, so Result stays 0 on success and the fields not found in the text read as 0.
    STLX_RET_VERIFICATION_INFO_STRU info{};
    info.MachineId = d->machineId;
    if (f.result != 0 || f.body.size() < 3) {
        STLX_ALM("VerificationInfos:%s result:%02x", d->description, f.result);
        info.Result = -1;
    } else {
        info.FormatVersion = f.body[2];
        ReadVerificationText(f.body.data() + 3, f.body.size() - 3, info.DVT, info.VTL, 128);
    }
    if (!stlx_insert_result(m, d->devIdx, STLX_RES_GET_VERIFICATION_INFO, &info, sizeof info))
        STLX_ERR("%s insert result2 err", d->description);
    return 0;
}

// ---- KVX tables (any other sub-command; the type byte is the table) ----

// value[0] table, value[1] sub-command, value[2] count, value[3] page number.
int SendKvxPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const PendingState *s)
{
    const auto size = static_cast<std::uint32_t>(KvxRowOf(s->value[0]).pageSize);
    // The two bytes 00 03 are the length of what follows: the page number and the two-byte page
    // size, high byte first. A size of 500 is sent as 01 F4.
    return SendExtended(m, d,
                        {static_cast<std::uint8_t>(s->value[0]), 1, 0x00, 0x03, static_cast<std::uint8_t>(s->value[3]),
                         static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)});
}

// Sub-commands 1 to 4 are answered by 9 to 12: download, upload, delete and initialise. For 2 and
// 3 the body must reach byte 5, because the count is read from bytes 4 and 5; it is kept because
// KvxAnswer sizes its result by it.
int KvxReq(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const std::uint8_t sub = cmd.body[1];
    if (!IsKvxTerminal(d) || sub < 1 || sub > 4 || (sub != 1 && sub != 4 && cmd.body.size() < 6))
        return kBuilderDrop;
    if (d->State(Slot::Kvx)) {
        STLX_DBG("%skvx_data  is exit", d->description);
        return kBuilderDrop;
    }
    PendingState *s = NewState(d, Slot::Kvx, m->currentTick);
    if (!s)
        return kBuilderDrop;
    s->value[0] = cmd.body[0];
    s->value[1] = sub;
    s->value[3] = 0;
    if (sub == 2 || sub == 3)
        s->value[2] = static_cast<std::int32_t>(frame::BeToInt(cmd.body.data() + 4, 2));
    // A download uses only the table byte of the command and builds its own request from page 0
    // on. The other sub-commands go out just as the caller wrote them.
    const int sent = sub == 1 ? SendKvxPage(m, d, s) : SendExtended(m, d, cmd.body);
    if (sent < 0)
        FreeState(d, Slot::Kvx);
    return sent;
}

void PostKvxHead(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type, int table, int result, std::initializer_list<std::int64_t> more,
                 const std::uint8_t *data = nullptr, std::size_t n = 0, std::size_t zeros = 0)
{
    Payload p;
    p.Int(d->machineId).Int(table).Int(result);
    for (auto v : more)
        p.Int(v);
    p.Raw(data, n).Zeros(zeros).Post(m, d, type);
}

// Data the terminal sends unasked. It belongs to no request, so there is no state to look up and
// no answer to take, and an exchange that is open at the time is left alone.
int KvxPushed(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    if (f.result != 0)
        return 0;
    const auto body = f.body;
    // The length field counts the bytes from offset 4 on, so a body of 20 bytes must carry 16. The
    // minimum of 6 covers the count at bytes 4 and 5.
    if (body.size() < 6 || body.size() != frame::BeToInt(body.data() + 2, 2) + 4u) {
        STLX_ALM("%s data len is error", d->description);
        return 0;
    }
    PostKvxHead(m, d, STLX_RES_KVX_PUSH, body[0], 0, {frame::BeToInt(body.data() + 4, 2)}, body.data() + 6, body.size() - 6);
    return 0;
}

int KvxAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    const auto body = f.body;
    const std::uint8_t sub = body[1];
    // Must come before AnswerState: a push can arrive while no table request is open, and it must
    // not end one that is.
    if (sub == 13)
        return KvxPushed(m, d, f);
    PendingState *s = AnswerState(m, d, Slot::Kvx, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    const int table = s->value[0];
    const int pageSize = KvxRowOf(table).pageSize;
    if (sub == 9) {
        if (f.result != 0) {
            PostKvxHead(m, d, STLX_RES_KVX_DOWNLOAD, table, f.result, {s->value[3], pageSize, 0});
        } else if (body.size() < 7 || body.size() != frame::BeToInt(body.data() + 2, 2) + 4u) {
            STLX_ALM("%s data len is error", d->description);
        } else {
            const std::uint32_t records = frame::BeToInt(body.data() + 5, 2);
            PostKvxHead(m, d, STLX_RES_KVX_DOWNLOAD, table, 0, {s->value[3], pageSize, records}, body.data() + 7,
                        body.size() - 7);
            // A full page means more may follow. Table 3 with 1000 records takes three requests,
            // the last posting 0 records. Tables with a page size of 1 or 2 end after one page,
            // since a full page there is the normal case.
            if (records == static_cast<std::uint32_t>(pageSize) && pageSize > 2) {
                ++s->value[3];
                // Returning here skips the FreeState at the end, which keeps the table and page
                // number for the next answer.
                if (SendKvxPage(m, d, s) > 0)
                    return 0;
            }
        }
    } else if (sub == 10 || sub == 11) {
        // The answer's bytes behind its length field when the terminal refused, else zeros.
        const auto count = static_cast<std::size_t>(std::max(s->value[2], 0));
        // The result carries exactly count bytes whatever the answer holds. With a count of 5 and
        // a refusal that brings 3 bytes, those 3 are followed by 2 zeros; on success all 5 are
        // zeros.
        const std::size_t have = f.result != 0 && body.size() > 4 ? std::min(count, body.size() - 4) : 0;
        PostKvxHead(m, d, sub == 10 ? STLX_RES_KVX_UPLOAD : STLX_RES_KVX_DELETE, table, f.result,
                    {static_cast<std::int64_t>(count)}, body.data() + 4, have, count - have);
    } else if (sub == 12) {
        PostKvxHead(m, d, STLX_RES_KVX_INIT, table, f.result, {});
    }
    FreeState(d, Slot::Kvx);
    return 0;
}

} // namespace

// Gives 0 for tables 12 to 49, 53 and 73 upwards, so a caller must check for that before dividing
// by it.
int KvxRecordsPerPacket(int table)
{
    return KvxRowOf(table).perPacket;
}

// Called for the caller's own download command and by the enrolment once the scans are done. key6
// must point to six readable bytes, which are copied. A negative return means nothing was started,
// and the enrolment then posts its failure.
int StartFaceDownload(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const std::uint8_t *key6)
{
    if (d->State(Slot::FaceDownload))
        return -1;
    PendingState *s = NewState(d, Slot::FaceDownload, m->currentTick);
    if (!s)
        return -1;
    KeepBytes(s, 0, key6, 6);
    const int sent = SendFaceRequest(m, d, s, true);
    if (sent < 0)
        FreeState(d, Slot::FaceDownload);
    return sent;
}

int stlx_kvx_connect_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (cmd.body.size() < 2)
        return kBuilderDrop;
    const std::uint8_t type = cmd.body[0], sub = cmd.body[1];
    // A high half of F in the second byte marks the record, face, photo and verification
    // protocols, where the first byte is the type. With any other value the first byte is a table
    // number.
    if ((sub & 0xF0) != 0xF0)
        return KvxReq(m, d, cmd);
    int sent = -1;
    switch (type) {
    case 0xC0:
        if (sub == 0xF1 && cmd.body.size() == 6) {
            // The record download has its own command, so the four bytes behind the head are
            // repacked as a 0x40 node and take the same path as that command.
            const CmdNode download{cmd.devIdx, 0x40, std::vector<std::uint8_t>(cmd.body.begin() + 2, cmd.body.end())};
            sent = auto_start_dlrecord_req(m, d, download);
        } else if (sub == 0xF2) {
            sent = TRecordUpload(m, d, cmd);
        } else if (sub == 0xF6) {
            sent = TRecordByTime(m, d, cmd);
        }
        break;
    case 0xC1:
        if (sub == 0xF1 && cmd.body.size() == 8)
            sent = StartFaceDownload(m, d, cmd.body.data() + 2);
        else if (sub == 0xF2)
            sent = FaceUpload(m, d, cmd);
        break;
    case 0xC2: sent = fun_throughpicture_req(m, d, cmd); break;
    case 0xC4:
        // Returned as it is: a -1 from a failed state creation reaches the caller here, while for
        // the other types the last line turns it into kBuilderDrop.
        if (sub == 0xF1 || sub == 0xF2)
            return VerificationReq(m, d, cmd);
        break;
    default: break;
    }
    // A request of these exchanges leaves the list whatever became of it: one refused because the
    // same exchange is open is dropped.
    return sent > 0 ? sent : kBuilderDrop;
}

// Routes an answer by the same two head bytes as the request. The answer's sub-command is the
// request's plus 8: F1 is answered by F9, F3 by FB and F6 by FE. The handlers read both bytes
// unchecked, so the length test has to come first.
int stlx_kvx_connect_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    if (f.body.size() < 2) {
        my_debug_msg(f.bytes.data(), f.bytes.size());
        return -1;
    }
    const std::uint8_t type = f.body[0], sub = f.body[1];
    if ((sub & 0xF0) != 0xF0) {
        if (sub >= 9 && sub <= 13)
            return KvxAnswer(m, d, f);
        // An answer with an unexpected sub-command still ends an open table exchange, so the slot
        // does not stay taken. With no exchange open it is logged as unknown below.
        if (d->State(Slot::Kvx)) {
            TakeAnswer(d);
            FreeState(d, Slot::Kvx);
            return 0;
        }
    } else if (type == 0xC0) {
        if (sub == 0xF9)
            return TRecordPage(m, d, f);
        if (sub == 0xFA)
            return TRecordUploadAnswer(m, d, f);
        if (sub == 0xFE)
            return TRecordByTimeAnswer(m, d, f);
    } else if (type == 0xC1) {
        if (sub == 0xF9)
            return FaceDownloadAnswer(m, d, f);
        if (sub == 0xFA)
            return FaceUploadAnswer(m, d, f);
    } else if (type == 0xC2) {
        if (sub == 0xF9)
            return PhotoListAnswer(m, d, f);
        if (sub == 0xFB)
            return PhotoDeleteAnswer(m, d, f);
        if (sub == 0xFE)
            return PhotoDownloadAnswer(m, d, f);
    } else if (type == 0xC4 && (sub == 0xF9 || sub == 0xFA)) {
        return VerificationAnswer(m, d, f);
    }
    my_debug_msg(f.bytes.data(), f.bytes.size());
    return -1;
}

} // namespace stlx
