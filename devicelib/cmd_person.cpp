// Person commands: the person list in pages (by record family), the paged list of scheduling
// terminals, one person, the upload packet by packet, and the delete. Every parser reads only as far
// as the body it received; a body that does not match its count ends the exchange.
#include "devicelib/person_commands.h"
#include "devicelib/person_layout.h"

#include <cstring>

namespace stlx {
namespace {

// Reads, uploads and deletes the persons of a terminal, with one pending state per kind of
// exchange, so the same kind cannot run twice at once on one terminal. Start functions check the
// command, take the slot and send the first request. Parsers match the answer to the slot, post
// results, then send the next page or packet or free the slot, so long transfers are driven by the
// answers. Progress lives in the state's values. A slot left taken would turn away later commands
// of its kind, so a page or packet that cannot be sent frees it.
constexpr std::size_t kSchedHead = 16; // 14-byte head, count, last-page flag
// The most persons asked for in one request; a page with any other number ends the read.
constexpr int kSchedPage = 8;

// Posts one decoded person with its running number and total.
void PostPerson(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type, const WireLayout &w, const std::uint8_t *wire, std::int32_t curIdx,
                std::int32_t total)
{
    // The result's size comes from the layout. Machine id, running number and total fill the first
    // 12 bytes, and DecodePerson then works on the same buffer.
    std::vector<std::uint8_t> payload(w.posted->size, 0);
    std::memcpy(payload.data(), &d->machineId, 4);
    std::memcpy(payload.data() + 4, &curIdx, 4);
    std::memcpy(payload.data() + 8, &total, 4);
    DecodePerson(w, d->DevTypeFlag, wire, payload.data());
    if (!stlx_insert_result(m, d->devIdx, type, payload.data(), payload.size()))
        STLX_ERR("%d, malloc err !, employee lost !", curIdx);
}

// ---- person list ----

// value[0] total, value[1] received.
int SendListPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const WireLayout &family, PendingState *s, bool first)
{
    // Held at zero or above, because the terminal may have sent more persons than the total taken
    // at the start, and a negative count would turn into a large byte.
    const std::int32_t left = std::max(s->value[0] - s->value[1], 0);
    const std::size_t n = stlx_build_short_req(family.listCode, m->sendBuf.get(), d->machineId, first ? 1 : 0,
                                               static_cast<std::uint8_t>(std::min(left, family.perPage)));
    // A partial send counts as a failure. The slot is not freed here; both callers do that.
    return stlx_send_req(m, d->devIdx, m->sendBuf.get(), n) == static_cast<long>(n) ? static_cast<int>(n) : -1;
}

int ParseListPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    PendingState *s = AnswerState(m, d, Slot::PersonList, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    // Two layouts are in play: the family gives the command code and page size, the terminal's own
    // layout the record size.
    const WireLayout *family = LayoutOfFamily(d->DevTypeFlag & 0xFF);
    const WireLayout *w = LayoutOfTerminal(d->DevTypeFlag, false);
    std::size_t n = 0;
    if (f.result != 0) {
        STLX_ALM("%s, ret:%02x", d->description, f.result);
    } else if (!family || !w || f.body.empty() || f.body.size() != f.body[0] * w->size + 1) {
        const std::size_t count = f.body.empty() ? 0 : f.body[0];
        const std::size_t size = w ? w->size : 0;
        STLX_ALM("%s, RecvLen:%zu, datalen:%zu != %zu(RecordCnt:%zu*%zu+%d)", d->description, f.bytes.size(), f.body.size(),
                 count * size + 1, count, size, 1);
    } else {
        n = f.body[0];
        for (std::size_t k = 0; k < n; ++k) {
            // Raised before posting, so the first person has number 1 and numbering runs on across
            // pages.
            ++s->value[1];
            PostPerson(m, d, STLX_RES_DLEMPLOYEE, *w, f.body.data() + 1 + k * w->size, s->value[1], s->value[0]);
        }
    }
    // A page that is not exactly full is taken as the last, even below the total. With 45 persons
    // and pages of 20, the answers hold 20, 20 and 5, and the third reaches the total.
    if (s->value[1] >= s->value[0] || !family || n != static_cast<std::size_t>(family->perPage)) {
        STLX_DBG("~~~ %s DlEmployee Finish, Total:%d, Cur:%d, cost: %u ", d->description, s->value[0], s->value[1],
                 m->currentTick - s->tick);
        FreeState(d, Slot::PersonList);
        return 0;
    }
    if (SendListPage(m, d, *family, s, false) < 0)
        FreeState(d, Slot::PersonList);
    return 0;
}

// ---- paged persons of scheduling terminals ----

std::uint8_t SchedulingCount(std::uint32_t wanted)
{
    // Keeps the count within 1 to 8: 0 becomes 1, 5 stays 5, 20 becomes 8.
    return static_cast<std::uint8_t>(wanted == 0 ? 1 : std::min<std::uint32_t>(wanted, kSchedPage));
}

// value[0] total, value[1] received.
int SendSchedulingPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const std::uint8_t *id5, std::uint8_t count)
{
    // Two fixed bytes, the 5-byte id to start from, then the number of persons wanted.
    std::uint8_t body[8] = {0x04, 0x04};
    std::memcpy(body + 2, id5, 5);
    body[7] = count;
    return stlx_send_common_with_data_req(m, d->devIdx, d->machineId, 0x72, body, sizeof body);
}

int ParseSchedulingPage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, PendingState *s, const frame::FrameView &f)
{
    TakeAnswer(d);
    const std::size_t size = SchedulingLayout().size;
    std::size_t n = 0;
    // Starts as true so that a refusal or a malformed body ends the read. The code further down
    // may therefore read the page head without another length check.
    bool last = true;
    if (f.result != 0) {
        STLX_ALM("%s, ret:%02x", d->description, f.result);
    } else if (f.body.size() < kSchedHead || f.body.size() != f.body[14] * size + kSchedHead) {
        STLX_ALM("%s, RecvLen:%zu, datalen:%zu", d->description, f.bytes.size(), f.body.size());
    } else {
        n = f.body[14];
        last = f.body[15] != 0;
        for (std::size_t k = 0; k < n; ++k) {
            ++s->value[1];
            PostPerson(m, d, STLX_RES_DLEMPLOYEE_SCHEDULING, SchedulingLayout(), f.body.data() + kSchedHead + k * size,
                       s->value[1], s->value[0]);
        }
    }
    if (last || s->value[1] >= s->value[0] || n != kSchedPage) {
        FreeState(d, Slot::PersonListScheduling);
        return 0;
    }
    // The next page starts one past the last id the terminal reported.
    std::uint8_t next[5];
    // The last id is five big-endian bytes at offset 8. Going through an integer carries the
    // increment across bytes: 00 00 00 00 FF becomes 00 00 00 01 00.
    std::uint64_t id = 0;
    for (int k = 8; k < 13; ++k)
        id = (id << 8) | f.body[k];
    ++id;
    for (int k = 4; k >= 0; --k, id >>= 8)
        next[k] = static_cast<std::uint8_t>(id);
    // Cannot be negative, since the test above has already ended a read that reached its total.
    const auto left = static_cast<std::uint32_t>(s->value[0] - s->value[1]);
    if (SendSchedulingPage(m, d, next, SchedulingCount(left)) < 0)
        FreeState(d, Slot::PersonListScheduling);
    return 0;
}

// ---- upload ----

PersonUploadHead HeadOf(const PendingState *s)
{
    // Copied out because a byte buffer promises no alignment for the structure; changing the copy
    // does not change the state.
    PersonUploadHead head;
    std::memcpy(&head, s->data.data(), sizeof head);
    return head;
}

// value[0] acknowledged, value[1] sent, value[2] command code.
int SendUploadPacket(STLX_MNG_STRU *m, STLX_DEV_STRU *d, PendingState *s)
{
    const PersonUploadHead head = HeadOf(s);
    // The last packet takes what remains: 10 persons at 4 per packet go out as 4, 4 and 2.
    const int n = std::min(head.count - s->value[0], head.perPacket);
    std::vector<std::uint8_t> body;
    if (head.headBytes == 4)
        body = {0x04, 0x04, static_cast<std::uint8_t>(head.recordSize), static_cast<std::uint8_t>(n)};
    else
        body = {static_cast<std::uint8_t>(n)};
    // Records are found from the acknowledged count, behind the head that stays at the front of
    // data.
    const auto *first = s->data.data() + sizeof head + static_cast<std::size_t>(s->value[0]) * head.recordSize;
    body.insert(body.end(), first, first + static_cast<std::size_t>(n) * head.recordSize);
    // Set with each packet: the parser takes value[1] - value[0] as the number of persons its
    // answer covers.
    s->value[1] = s->value[0] + n;
    return stlx_send_common_with_data_req(m, d->devIdx, d->machineId, static_cast<std::uint8_t>(s->value[2]), body.data(),
                                          body.size());
}

} // namespace

// ---- person list (0x42, 0x72, 0x22 / 0xC2, 0xF2, 0xA2) ----

int stlx_start_dlemployee_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const WireLayout *family = LayoutOfFamily(d->DevTypeFlag & 0xFF);
    if (!family) {
        STLX_ALM("no DevTypeFlag id %x", d->DevTypeFlag & 0xFF);
        return kBuilderDrop;
    }
    if (d->State(Slot::PersonList))
        return -1;
    PendingState *s = NewState(d, Slot::PersonList, m->currentTick);
    if (!s)
        return -1;
    // The total is fixed when the read starts; later pages compare against this copy.
    s->value[0] = static_cast<std::int32_t>(d->counters[0]);
    s->value[1] = 0;
    const int sent = SendListPage(m, d, *family, s, true);
    if (sent < 0)
        FreeState(d, Slot::PersonList);
    return sent;
}

int stlx_get_person_info_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (!(d->DevTypeFlag & DEV_TYPE_FLAG_SCHEDULING) || cmd.body.size() != sizeof(STLX_EMPLOYEE_KEY_STRU)) {
        STLX_ALM("%s DevTypeFlag err ...", d->description);
        return kBuilderDrop;
    }
    if (d->State(Slot::PersonListScheduling))
        return -1;
    PendingState *s = NewState(d, Slot::PersonListScheduling, m->currentTick);
    if (!s)
        return -1;
    // Byte 5 says how many: with the high bit set, as many as counters[0]; otherwise its own
    // value, at least 1. A value of 20 is fetched as 8, 8 and 4.
    const std::uint8_t wanted = cmd.body[5];
    s->value[0] = (wanted & 0x80) ? static_cast<std::int32_t>(d->counters[0]) : std::max<std::int32_t>(wanted, 1);
    s->value[1] = 0;
    const int sent = SendSchedulingPage(m, d, cmd.body.data(), (wanted & 0x80) ? kSchedPage : SchedulingCount(wanted));
    if (sent < 0)
        FreeState(d, Slot::PersonListScheduling);
    return sent;
}

int stlx_parse_download_employee_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    // 0xF2 answers both the scheduling list and an ordinary list sent with 0x72. A waiting
    // scheduling state decides which one it is; without it the answer goes to the ordinary list.
    if (f.code == 0xF2)
        if (PendingState *s = d->State(Slot::PersonListScheduling))
            return ParseSchedulingPage(m, d, s, f);
    return ParseListPage(m, d, f);
}

// ---- one person (0x65 / 0xE5) ----

int stlx_get_one_person_info_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (cmd.body.size() != (IsVer4(d) ? 28u : 5u)) {
        STLX_ALM("%s DevTypeFlag err ...", d->description);
        return kBuilderDrop;
    }
    if (d->State(Slot::OnePerson))
        return -1;
    // The state holds nothing but the tick: the answer's own record supplies the person that is
    // posted.
    if (!NewState(d, Slot::OnePerson, m->currentTick))
        return -1;
    return SendRequest(m, d, Slot::OnePerson, 0x65, cmd.body.data(), cmd.body.size());
}

int stlx_parse_get_one_person_info_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    if (!TakeAnswerState(m, idx, f, Slot::OnePerson, d))
        return -1;
    FreeState(d, Slot::OnePerson);
    const WireLayout *w = LayoutOfTerminal(d->DevTypeFlag, false);
    if (f.result != 0) {
        // A refusal is posted at the size of a full person result, with a default size when the
        // terminal has no layout.
        PostCommon(m, d, STLX_RES_GET_ONE_PERSON_INFO, -1, nullptr, 0, w ? w->posted->size : kPostedPerson.size);
        return 0;
    }
    if (!w || f.body.size() != w->size) {
        STLX_ALM("%s, RecvLen:%zu, datalen:%zu", d->description, f.bytes.size(), f.body.size());
        return 0;
    }
    // A single person is posted as number 0 of 1, while the lists count from 1.
    PostPerson(m, d, STLX_RES_GET_ONE_PERSON_INFO, *w, f.body.data(), 0, 1);
    return 0;
}

// ---- upload (0x43, 0x73, 0x23 / 0xC3, 0xF3, 0xA3) ----

int stlx_start_ulemployee_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    // Zeroed first, so a body too short for the head has a count of 0 and fails the check below.
    PersonUploadHead head{};
    if (cmd.body.size() >= sizeof head)
        std::memcpy(&head, cmd.body.data(), sizeof head);
    // At most 255 persons, as a packet's count travels in one byte. A positive perPacket makes
    // every packet advance, and the exact size keeps all later record reads inside data.
    if (head.count < 1 || head.count > 255 || head.recordSize <= 0 || head.perPacket <= 0
        || cmd.body.size() != sizeof head + static_cast<std::size_t>(head.count) * head.recordSize) {
        STLX_ALM("%s param is err ...", d->description);
        return kBuilderDrop;
    }
    if (d->State(Slot::PersonUpload))
        return -1;
    PendingState *s = NewState(d, Slot::PersonUpload, m->currentTick);
    if (!s)
        return -1;
    try {
        s->data = cmd.body;
    } catch (const std::bad_alloc &) {
        STLX_ERR("%s malloc err ...", d->description);
        FreeState(d, Slot::PersonUpload);
        return -1;
    }
    s->value[0] = 0;
    // Kept because later packets are sent from the answer's parser, where the command is gone.
    s->value[2] = cmd.code;
    const int sent = SendUploadPacket(m, d, s);
    if (sent < 0)
        FreeState(d, Slot::PersonUpload);
    return sent;
}

int stlx_parse_ulemployee_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, Slot::PersonUpload, d);
    if (!s)
        return -1;
    const PersonUploadHead head = HeadOf(s);
    const auto body = f.body;
    const int packet = s->value[1] - s->value[0];
    // Byte 3 states the number of 6-byte answers, but no more are read than arrived: if it says 5
    // and the body has 22 bytes, (22 - 4) / 6 leaves 3.
    const std::size_t answers =
        head.headBytes == 4 && body.size() > 3 ? std::min<std::size_t>(body[3], (body.size() - 4) / 6) : 0;
    // The other answer form is a 16-bit big-endian mask whose lowest bit is the packet's first
    // person: 0x0005 accepts the first and third. Persons beyond the sixteenth count as refused.
    const std::uint32_t mask = body.size() >= 2 ? frame::BeToInt(body.data(), 2) : 0;
    for (int k = 0; k < packet; ++k) {
        int result;
        // A refused packet gives each of its persons the same negated result code.
        if (f.result != 0)
            result = -static_cast<int>(f.result);
        else if (head.headBytes == 4) // one (id, result byte) answer per person; a missing one is a refusal
            result = static_cast<std::size_t>(k) < answers ? -static_cast<int>(body[4 + 6 * k + 5]) : -1;
        else
            result = k < 16 && (mask >> k) & 1 ? 0 : -1;
        // The id comes from the record that was sent, not from the answer. This needs value[0]
        // still at the packet's start, so it moves on after the loop.
        const std::uint8_t *record = s->data.data() + sizeof head + static_cast<std::size_t>(s->value[0] + k) * head.recordSize;
        PostCommon(m, d, head.resultType, result, record, static_cast<std::size_t>(head.idLen), head.idLen == 28 ? 36 : 16);
    }
    // Refused persons count as done too; they are reported once and not sent again.
    s->value[0] = s->value[1];
    // Packets go on from the acknowledged count until every person had its answer.
    if (s->value[0] < head.count) {
        if (SendUploadPacket(m, d, s) < 0)
            FreeState(d, Slot::PersonUpload);
        return 0;
    }
    STLX_DBG("update_employee.end");
    FreeState(d, Slot::PersonUpload);
    return 0;
}

// ---- delete (0x4C / 0xCC) ----

int stlx_start_del_employee_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    // The body is the id and one further byte, which is sent on as given.
    if (cmd.body.size() != (IsVer4(d) ? 29u : 6u)) {
        STLX_ALM("%s param is err ...", d->description);
        return kBuilderDrop;
    }
    if (d->State(Slot::PersonDelete))
        return -1;
    PendingState *s = NewState(d, Slot::PersonDelete, m->currentTick);
    if (!s)
        return -1;
    // Just the id is kept, for the result; its length later selects the result's size.
    s->data.assign(cmd.body.begin(), cmd.body.end() - 1);
    s->value[0] = 0;
    return SendRequest(m, d, Slot::PersonDelete, 0x4C, cmd.body.data(), cmd.body.size());
}

void SendSilentDelete(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const std::vector<std::uint8_t> &id)
{
    // The silent delete is not queued: if another delete is waiting for its answer, this one is
    // given up and the person stays on the terminal.
    if (d->State(Slot::PersonDelete)) {
        STLX_ALM("%s delete pending, enrolled data kept", d->description);
        return;
    }
    PendingState *s = NewState(d, Slot::PersonDelete, m->currentTick);
    if (!s)
        return;
    s->data = id;
    // Marks the delete as the library's own, so the parser posts no result for it; a caller's
    // delete has 0 here.
    s->value[0] = 1;
    std::vector<std::uint8_t> body(id);
    body.push_back(255);
    SendRequest(m, d, Slot::PersonDelete, 0x4C, body.data(), body.size());
}

int stlx_parse_del_employee_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    // Asked first, because during an enrolment a delete answer belongs to it and not to the
    // PersonDelete slot.
    if (EnrolmentState(d))
        return EnrolDeleteAnswer(m, d, f);
    PendingState *s = AnswerState(m, d, Slot::PersonDelete, f);
    if (!s)
        return -1;
    TakeAnswer(d);
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    // Id and flag are taken out before the state is freed, as both are needed afterwards.
    const std::vector<std::uint8_t> id = std::move(s->data);
    const bool silent = s->value[0] != 0;
    FreeState(d, Slot::PersonDelete);
    if (silent)
        STLX_DBG("######################add do not reinfo");
    else
        PostCommon(m, d, STLX_RES_DEL_EMPLOYEE, ResultOf(f), id.data(), id.size(), id.size() == 28 ? 36 : 16);
    return 0;
}

} // namespace stlx
