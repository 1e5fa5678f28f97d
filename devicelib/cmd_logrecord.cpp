// Log-record management: counting and reading the terminal's log entries in pages of 25, the two
// further operations, and entries the terminal pushes on its own.
#include "devicelib/commands.h"

#include <cstring>

namespace stlx {
namespace {

constexpr std::size_t kEntryBytes = 13;
constexpr std::uint32_t kEntriesPerPage = 25;

enum LogField { Requested = 0, Total = 1, Received = 2, SentOperation = 3 };

// The caller's block: 8 selection bytes, the operation, one further byte.
constexpr std::size_t kBlockBytes = 10;

int SendLogRequest(STLX_MNG_STRU *m, STLX_DEV_STRU *d, PendingState &s, std::uint8_t operation, std::uint32_t start,
                   std::uint8_t count)
{
    std::uint8_t body[14] = {};
    std::memcpy(body, s.data.data(), 8);
    body[8] = operation;
    frame::PutBe(body + 9, start, 4);
    body[13] = count;
    s.value[SentOperation] = operation;
    return SendRequest(m, d, Slot::LogRecord, 0x13, body, sizeof body);
}

void PostLog(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int operation, int result, int value, int count, int entryNo = 0,
             const std::uint8_t *entry = nullptr)
{
    STLX_RET_LOG_RECORD_STRU r{};
    r.MachineId = d->machineId;
    r.Operation = operation;
    r.Result = result;
    r.Value = value;
    r.Count = count;
    r.EntryNo = entryNo;
    if (entry)
        std::memcpy(r.Entry, entry, kEntryBytes);
    if (!stlx_insert_result(m, d->devIdx, STLX_RES_MANAGE_LOG_RECORD, &r, sizeof r))
        STLX_ERR("%s insert result2 err", d->description);
}

// Entries of a page or a push: body byte 0 the operation, bytes 1-2 the number, then 13 bytes each.
// Returns the number of whole entries, or -1 when the length is not 3 + 13 × k.
int EntriesIn(const frame::FrameView &f)
{
    if (f.body.size() < 3 || (f.body.size() - 3) % kEntryBytes != 0)
        return -1;
    const int k = static_cast<int>((f.body.size() - 3) / kEntryBytes);
    const int number = static_cast<int>(frame::BeToInt(f.body.data() + 1, 2));
    if (number != k)
        STLX_ALM("number %d  len != number  %d", number, k);
    return k;
}

void PostPushedEntry(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    if (EntriesIn(f) >= 1)
        PostLog(m, d, 5, ResultOf(f), 0, 1, 1, f.body.data() + 3);
}

// The next page of a read, or the end of it when everything (or an empty page) arrived.
void AskNextPageOrEnd(STLX_MNG_STRU *m, STLX_DEV_STRU *d, PendingState &s, bool pageWasEmpty)
{
    const std::uint32_t total = static_cast<std::uint32_t>(s.value[Total]);
    const std::uint32_t received = static_cast<std::uint32_t>(s.value[Received]);
    // An empty page would be asked again for ever: it ends the read like the last one.
    if (received >= total || pageWasEmpty)
        FreeState(d, Slot::LogRecord);
    else
        SendLogRequest(m, d, s, 1, received, static_cast<std::uint8_t>(std::min(total - received, kEntriesPerPage)));
}

} // namespace

int stlx_manage_log_record_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (cmd.body.size() != kBlockBytes)
        return kBuilderDrop;
    if (d->State(Slot::LogRecord))
        return -1;
    PendingState *s = NewState(d, Slot::LogRecord, m->currentTick);
    if (!s)
        return -1;
    s->data.assign(cmd.body.begin(), cmd.body.end());
    const std::uint8_t operation = cmd.body[8];
    s->value[Requested] = operation;
    // A read starts with the count of the selected entries; operation 3 carries the further byte.
    const std::uint8_t sendOperation = operation == 1 ? 0 : operation;
    const std::uint8_t count = operation == 3 ? cmd.body[9] : 0;
    return SendLogRequest(m, d, *s, sendOperation, 0, count);
}

int stlx_manage_log_record_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    if (!f.body.empty() && f.body[0] == 5) {
        // Usually pushed by the terminal: it then answers nothing we sent, and a running exchange
        // stays as it is. Only when operation 5 itself was asked for does it end that exchange.
        PendingState *asked = d->State(Slot::LogRecord);
        if (!(asked && asked->value[SentOperation] == 5 && d->awaiting && d->awaitedCode == 0x13)) {
            PostPushedEntry(m, d, f);
            return 0;
        }
        TakeAnswer(d);
        if (EntriesIn(f) >= 1)
            PostPushedEntry(m, d, f);
        else
            PostLog(m, d, 5, ResultOf(f), 0, 0);
        FreeState(d, Slot::LogRecord);
        return 0;
    }
    PendingState *s = TakeAnswerState(m, idx, f, Slot::LogRecord, d);
    if (!s)
        return -1;
    const int operation = f.body.empty() ? s->value[SentOperation] : f.body[0];
    if (f.result != 0 || f.body.empty()) {
        STLX_ALM("%s result:%02x", d->description, f.result);
        PostLog(m, d, operation, -1, 0, 0);
        FreeState(d, Slot::LogRecord);
        return 0;
    }
    switch (operation) {
    case 0: {
        const std::uint32_t count = f.body.size() >= 5 ? frame::BeToInt(f.body.data() + 1, 4) : 0;
        if (s->value[Requested] == 1) {
            if (count == 0) {
                PostLog(m, d, 1, 0, 0, 0);
                FreeState(d, Slot::LogRecord);
                return 0;
            }
            s->value[Total] = static_cast<std::int32_t>(count);
            s->value[Received] = 0;
            AskNextPageOrEnd(m, d, *s, false);
            return 0;
        }
        PostLog(m, d, 0, 0, 0, static_cast<int>(count));
        FreeState(d, Slot::LogRecord);
        return 0;
    }
    case 1: {
        const int k = EntriesIn(f);
        if (k < 0) {
            // A page whose length does not match whole entries: nothing is posted and the read ends.
            STLX_ALM("%s, RecvLen:%zu, log page length err", d->description, f.bytes.size());
            FreeState(d, Slot::LogRecord);
            return 0;
        }
        for (int j = 0; j < k; ++j)
            PostLog(m, d, 1, 0, 0, s->value[Total], s->value[Received] + j + 1, f.body.data() + 3 + kEntryBytes * j);
        s->value[Received] += k;
        AskNextPageOrEnd(m, d, *s, k == 0);
        return 0;
    }
    case 3: PostLog(m, d, 3, 0, s->data[9], 0); break;
    case 4: PostLog(m, d, 4, 0, f.body.size() > 1 ? f.body[1] : 0, 0); break;
    default: PostLog(m, d, operation, 0, 0, 0); break;
    }
    FreeState(d, Slot::LogRecord);
    return 0;
}

} // namespace stlx
