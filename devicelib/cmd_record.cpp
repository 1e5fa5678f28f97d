// Record commands: the record counters and the identification answer of the connect handshake.
#include "devicelib/person_commands.h"

#include <cstring>

namespace stlx {

// Finds the terminal for connection idx. A frame with no terminal is dumped to the debug log and
// null comes back, which the parsers here turn into -1.
STLX_DEV_STRU *AnswerDevice(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = Device(m, idx);
    if (!d)
        my_debug_msg(f.bytes.data(), f.bytes.size());
    return d;
}

// Accepts a null d, so the result of AnswerDevice can be passed straight in.
PendingState *AnswerState(STLX_MNG_STRU *m, STLX_DEV_STRU *d, Slot s, const frame::FrameView &f)
{
    PendingState *state = d ? d->State(s) : nullptr;
    if (!state)
        my_debug_msg(f.bytes.data(), f.bytes.size());
    return state;
}

// Sets d even when it returns null. TakeAnswer runs only once the state is found, so a frame that
// matches no open exchange is not taken as its answer.
PendingState *TakeAnswerState(STLX_MNG_STRU *m, int idx, const frame::FrameView &f, Slot slot, STLX_DEV_STRU *&d)
{
    d = AnswerDevice(m, idx, f);
    PendingState *s = AnswerState(m, d, slot, f);
    if (s)
        TakeAnswer(d);
    return s;
}

// ---- record counters (0x3C / 0xBC) ----

int stlx_start_get_record_info_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (d->State(Slot::RecordInfo))
        return -1;
    PendingState *s = NewState(d, Slot::RecordInfo, m->currentTick);
    if (!s)
        return -1;
    std::int32_t argument = 0;
    // A body shorter than four bytes leaves the rest of argument zero, and bytes past the fourth
    // are ignored.
    std::memcpy(&argument, cmd.body.data(), std::min<std::size_t>(4, cmd.body.size()));
    // Kept in the state because the request has no body to carry it; the answer parser reads it
    // back to choose what to do.
    s->value[0] = argument;
    return SendRequest(m, d, Slot::RecordInfo, 0x3C, nullptr, 0);
}

void PostCounters(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type)
{
    STLX_RET_RECORD_INFO_STRU info{};
    info.MachineId = d->machineId;
    info.UserCount = static_cast<std::int32_t>(d->counters[0]);
    info.FingerprintCount = static_cast<std::int32_t>(d->counters[1]);
    info.PasswordCount = static_cast<std::int32_t>(d->counters[2]);
    info.CardCount = static_cast<std::int32_t>(d->counters[3]);
    info.RecordCount = static_cast<std::int32_t>(d->counters[4]);
    info.NewRecordCount = static_cast<std::int32_t>(d->counters[5]);
    if (!stlx_insert_result(m, d->devIdx, type, &info, sizeof info))
        STLX_ERR("%s insert result2 err", d->description);
}

// The automatic download of new records after a counter change, through the download builder of
// the catalogue; true when it started.
bool StartAutoDownload(STLX_MNG_STRU *m, STLX_DEV_STRU *d)
{
    if (d->State(Slot::DownloadRecord)) {
        STLX_ALM("downloading!!! wait next time %d", 2);
        return false;
    }
    // Without a builder for 0x40 in the catalogue, no automatic download starts.
    const Builder download = FindBuilder(0x40);
    if (!download)
        return false;
    const std::int32_t kind = 2;
    const CmdNode node{d->devIdx, 0x40,
                       std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t *>(&kind),
                                                 reinterpret_cast<const std::uint8_t *>(&kind) + 4)};
    return download(m, d, node) > 0;
}

// Updates the stored counters from the answer, then acts on which of them changed and on the
// argument saved by the request.
int stlx_parse_getrecordinfo_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, Slot::RecordInfo, d);
    if (!s)
        return -1;
    const int argument = s->value[0];
    int changed = 0;
    // Six counters of three bytes, high byte first: 00 01 2C is 300. Any other length leaves the
    // stored counters as they were, and an argument of 8 then posts those.
    if (f.body.size() == 18) {
        for (int k = 0; k < 6; ++k) {
            const std::uint32_t value = frame::BeToInt(f.body.data() + 3 * k, 3);
            if (value != d->counters[k]) {
                d->counters[k] = value;
                changed |= 1 << k;
            }
        }
    } else {
        STLX_ALM("%s rsp ret:%02x err", d->description, f.result);
    }
    // Bits 0 to 4 cover all but the new-record count, so a change in that count alone posts
    // nothing here.
    if (changed & 0x1F)
        PostCounters(m, d, STLX_RES_RECORD_INFO_CHANGED);
    // Bits 4 and 5 are the record and new-record counts. Going from 300 and 0 to 301 and 1 gives
    // changed = 0x30: the change is posted above, and with argument 1 a download starts.
    if ((changed & 0x30) && d->counters[5] != 0 && argument == 1)
        StartAutoDownload(m, d);
    else if (argument == 8)
        PostCounters(m, d, STLX_RES_RECORD_INFO);
    // Freed after a malformed answer too, since the request builder refuses to start while this
    // state exists.
    FreeState(d, Slot::RecordInfo);
    if (m->LogFile.load() == 1)
        m->traffic.Write(true, "MachineId = %u Recordinfo------:CliIdx==%d All==%d   New==%d", d->machineId, idx, d->counters[4],
                         d->counters[5]);
    return 0;
}

// ---- identification (0xC8 outside an enrolment) ----

int stlx_parse_dev_identification_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    // Checked before TakeAnswer, because during an enrolment the same answer belongs to that
    // exchange and its handler deals with the whole frame.
    if (EnrolmentState(d))
        return EnrolIdentificationAnswer(m, d, f);
    TakeAnswer(d);
    {
        // Exports look terminals up by machine id and read DevTypeFlag: change them under the lock.
        std::lock_guard lock(m->cs);
        // The id comes from the frame header, so it is stored even when the result is a refusal.
        d->machineId = f.id;
        if (f.result == 0 && f.body.size() == 8) {
            std::memcpy(d->devType, f.body.data(), 8);
            d->DevTypeFlag = DevTypeFlagForModel(d->devType);
            d->MachineIdCommandSet = stlx_get_machine_id_cmd_set(d->devType);
        } else {
            // Without a usable 8-byte model, the flags are worked out from the devType already
            // stored, and MachineIdCommandSet stays unchanged.
            d->DevTypeFlag = stlx_get_dev_type_flag(d->devType) | stlx_get_t_record_flag(d->devType);
        }
    }
    // Posted after the block above has released the lock, and only for a terminal that is online.
    if (d->IsOnline()) {
        STLX_RET_DEV_IDENTIFICATION_STRU ident{};
        ident.MachineId = d->machineId;
        ident.Result = ResultOf(f);
        std::memcpy(ident.DevType, d->devType, 8);
        ident.DevTypeFlag = d->DevTypeFlag;
        if (!stlx_insert_result(m, idx, STLX_RES_DEV_IDENTIFICATION, &ident, sizeof ident))
            STLX_ERR("%s insert result2 err", d->description);
    }
    return 0;
}

} // namespace stlx
