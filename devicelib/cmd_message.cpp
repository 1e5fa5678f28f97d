// Short messages shown on the terminal: read by number, add, delete by number, read all heads.
// The message size, where its text starts and the result types follow the terminal's text coding
// and id width; UTF-16 texts travel big-endian and reach the caller little-endian.
#include "devicelib/commands.h"

#include <cstring>
#include <utility>

namespace stlx {
namespace {

void SwapPairs(std::uint8_t *p, std::size_t n)
{
    for (std::size_t k = 0; k + 1 < n; k += 2)
        std::swap(p[k], p[k + 1]);
}

// {machine id, result, n, bytes}; a refused answer carries no bytes.
void PostMessage(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type, const frame::FrameView &f, const std::uint8_t *bytes,
                 std::size_t n, std::size_t swapFrom = 0, bool swap = false)
{
    if (f.result != 0) {
        STLX_ALM("%s result:%02x", d->description, f.result);
        n = 0;
    }
    std::vector<std::uint8_t> payload(sizeof(STLX_RET_MESSAGE_STRU) + n);
    STLX_RET_MESSAGE_STRU head{d->machineId, ResultOf(f), static_cast<std::int32_t>(n)};
    std::memcpy(payload.data(), &head, sizeof head);
    if (n)
        std::memcpy(payload.data() + sizeof head, bytes, n);
    if (swap && n > swapFrom)
        SwapPairs(payload.data() + sizeof head + swapFrom, n - swapFrom);
    if (!stlx_insert_result(m, d->devIdx, type, payload.data(), payload.size()))
        STLX_ERR("%s insert result2 err", d->description);
}

// Builders whose state keeps only the tick (and the message number) and whose body is the
// message number, or empty.
int StartSimple(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd, Slot slot, std::uint8_t code, bool numberBody)
{
    if (d->State(slot) || cmd.body.empty())
        return -1;
    PendingState *s = NewState(d, slot, m->currentTick);
    if (!s)
        return -1;
    s->value[0] = cmd.body[0];
    return SendRequest(m, d, slot, code, cmd.body.data(), numberBody ? 1 : 0);
}

// The answer's terminal with its state taken, or null when the answer is dropped.
STLX_DEV_STRU *TakeMessageAnswer(STLX_MNG_STRU *m, int idx, const frame::FrameView &f, Slot slot, std::int32_t *number = nullptr,
                                 std::vector<std::uint8_t> *kept = nullptr)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, slot, d);
    if (!s)
        return nullptr;
    if (number)
        *number = s->value[0];
    if (kept)
        *kept = std::move(s->data);
    FreeState(d, slot);
    return d;
}

} // namespace

MessageLayout MessageLayoutFor(std::uint32_t devTypeFlag)
{
    const bool ver4 = (devTypeFlag & DEV_TYPE_VER_4_NEWID) != 0;
    switch (devTypeFlag & 0xF00) {
    case 0x400:
        return {ver4 ? 240u : 217u,      ver4 ? 40u : 17u,      true,
                STLX_RES_MSGGETBYIDX_V4, STLX_RES_MSGADDNEW_V4, STLX_RES_MSGGETALLHEAD_V4};
    case 0x200:
        return {ver4 ? 130u : 107u,         ver4 ? 34u : 11u,         true,
                STLX_RES_MSGGETBYIDX_UTF16, STLX_RES_MSGADDNEW_UTF16, STLX_RES_MSGGETALLHEAD_UTF16};
    default: return {ver4 ? 82u : 59u, ver4 ? 34u : 11u, false, STLX_RES_MSGGETBYIDX, STLX_RES_MSGADDNEW, STLX_RES_MSGGETALLHEAD};
    }
}

// ---- read by number (0x56 / 0xD6) ----

int stlx_start_msggetbyidx_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    return StartSimple(m, d, cmd, Slot::MsgRead, 0x56, true);
}

int stlx_parse_msggetbyidx_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = TakeMessageAnswer(m, idx, f, Slot::MsgRead);
    if (!d)
        return -1;
    const MessageLayout layout = MessageLayoutFor(d->DevTypeFlag);
    PostMessage(m, d, layout.readType, f, f.body.data(), f.body.size(), layout.headBytes, layout.utf16);
    return 0;
}

// ---- add (0x57 / 0xD7) ----

int stlx_start_msgaddnew_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (d->State(Slot::MsgAdd))
        return -1;
    PendingState *s = NewState(d, Slot::MsgAdd, m->currentTick);
    if (!s)
        return -1;
    const MessageLayout layout = MessageLayoutFor(d->DevTypeFlag);
    // The message always has the terminal's size: the caller's bytes cut or zero-filled to it.
    s->data.assign(layout.messageBytes, 0);
    std::memcpy(s->data.data(), cmd.body.data(), std::min(cmd.body.size(), s->data.size()));
    if ((d->DevTypeFlag & 0xFF) == 2 && layout.utf16)
        SwapPairs(s->data.data() + layout.headBytes, layout.messageBytes - layout.headBytes);
    return SendRequest(m, d, Slot::MsgAdd, 0x57, s->data.data(), s->data.size());
}

int stlx_parse_msgaddnew_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    std::vector<std::uint8_t> kept;
    STLX_DEV_STRU *d = TakeMessageAnswer(m, idx, f, Slot::MsgAdd, nullptr, &kept);
    if (!d)
        return -1;
    PostMessage(m, d, MessageLayoutFor(d->DevTypeFlag).addType, f, kept.data(), kept.size());
    return 0;
}

// ---- all heads (0x58 / 0xD8) ----

int stlx_start_msggetallhead_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    return StartSimple(m, d, cmd, Slot::MsgHeads, 0x58, false);
}

int stlx_parse_msggetallhead_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = TakeMessageAnswer(m, idx, f, Slot::MsgHeads);
    if (!d)
        return -1;
    PostMessage(m, d, MessageLayoutFor(d->DevTypeFlag).headsType, f, f.body.data(), f.body.size());
    return 0;
}

// ---- delete by number (0x59 / 0xD9) ----

int stlx_start_msgdelbyidx_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    return StartSimple(m, d, cmd, Slot::MsgDel, 0x59, true);
}

int stlx_parse_msgdelbyidx_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    std::int32_t number = 0;
    STLX_DEV_STRU *d = TakeMessageAnswer(m, idx, f, Slot::MsgDel, &number);
    if (!d)
        return -1;
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    const std::uint8_t extra[4] = {static_cast<std::uint8_t>(number), 0, 0, 0};
    PostCommon(m, d, STLX_RES_MSGDELBYIDX, ResultOf(f), extra, sizeof extra, sizeof(STLX_RET_MSGDEL_STRU));
    return 0;
}

} // namespace stlx
