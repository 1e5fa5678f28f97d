// Online enrolment: the terminal scans a finger (or face) for the PC and the library fetches the new
// template. The chain runs 0x48, on terminals without their own template store a delete of the
// employee's old data, 0x5C (twice on those terminals), then the template download; the caller
// receives exactly one result, the template or a failure.
#include "devicelib/person_commands.h"

namespace stlx {
namespace {

constexpr std::uint32_t kOwnTemplateBits = 0xF0000; // terminals that keep one template per person

Slot EnrolSlot(const STLX_DEV_STRU *d)
{
    return IsVer4(d) ? Slot::AddFpOnlineVer4 : Slot::AddFpOnline;
}

// data: the caller's key (id or key, then one byte); value[0] finger, value[1] step flag.
std::vector<std::uint8_t> IdOf(const PendingState *s)
{
    return {s->data.begin(), s->data.end() - 1};
}

bool SendEnrolStep(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const PendingState *s)
{
    std::vector<std::uint8_t> body = IdOf(s);
    body.push_back(static_cast<std::uint8_t>(s->value[0]));
    body.push_back(static_cast<std::uint8_t>(s->value[1]));
    return stlx_send_common_with_data_req(m, d->devIdx, d->machineId, 0x5C, body.data(), body.size()) > 0;
}

bool SendEnrolDelete(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const PendingState *s)
{
    std::vector<std::uint8_t> body = IdOf(s);
    body.push_back(255);
    return stlx_send_common_with_data_req(m, d->devIdx, d->machineId, 0x4C, body.data(), body.size()) > 0;
}

} // namespace

PendingState *EnrolmentState(STLX_DEV_STRU *d)
{
    if (PendingState *s = d->State(Slot::AddFpOnline))
        return s;
    return d->State(Slot::AddFpOnlineVer4);
}

void FreeEnrolment(STLX_DEV_STRU *d)
{
    FreeState(d, Slot::AddFpOnline);
    FreeState(d, Slot::AddFpOnlineVer4);
}

void stlx_insert_fail_for_addfp(STLX_MNG_STRU *m, int idx)
{
    STLX_DEV_STRU *d = Device(m, idx);
    if (!d)
        return;
    if (d->DevTypeFlag & DEV_TYPE_FLAG_FACE_ENROL)
        PostCommon(m, d, STLX_RES_PORTRAIT_MODULE_ONLINE, -1, nullptr, 0, sizeof(STLX_RET_FACE_MODULE_STRU));
    else
        PostCommon(m, d, STLX_RES_ADD_FINGERPRINT_ONLINE, -1, nullptr, 0,
                   IsVer4(d) ? sizeof(STLX_RET_FINGERPRINT_VER4_STRU) : sizeof(STLX_RET_FINGERPRINT_STRU));
    FreeEnrolment(d);
}

int stlx_start_add_fingerprint_online_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (cmd.body.size() != (IsVer4(d) ? 29u : 6u)) {
        STLX_ALM("%s param is err ...", d->description);
        return kBuilderDrop;
    }
    if (EnrolmentState(d))
        return -1;
    const Slot slot = EnrolSlot(d);
    PendingState *s = NewState(d, slot, m->currentTick);
    if (!s)
        return -1;
    s->data = cmd.body;
    s->value[0] = (d->DevTypeFlag & kOwnTemplateBits) ? 11 : 1;
    s->value[1] = 0;
    return SendRequest(m, d, slot, 0x48, nullptr, 0);
}

int EnrolIdentificationAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    TakeAnswer(d);
    const PendingState *s = EnrolmentState(d);
    const bool sent = f.result == 0 && ((d->DevTypeFlag & kOwnTemplateBits) ? SendEnrolStep(m, d, s) : SendEnrolDelete(m, d, s));
    if (!sent)
        stlx_insert_fail_for_addfp(m, d->devIdx);
    return 0;
}

int EnrolDeleteAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f)
{
    TakeAnswer(d);
    // 6: the terminal had nothing of this employee to delete.
    if (!((f.result == 0 || f.result == 6) && SendEnrolStep(m, d, EnrolmentState(d))))
        stlx_insert_fail_for_addfp(m, d->devIdx);
    return 0;
}

int stlx_parse_add_fingerprint_online_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    PendingState *s = d ? EnrolmentState(d) : nullptr;
    if (!s) {
        my_debug_msg(f.bytes.data(), f.bytes.size());
        return -1;
    }
    TakeAnswer(d);
    if (f.result != 0) {
        STLX_ALM("%s result:%02x", d->description, f.result);
        stlx_insert_fail_for_addfp(m, idx);
        return 0;
    }
    if (s->value[1] == 0 && !(d->DevTypeFlag & kOwnTemplateBits)) {
        s->value[1] = 1; // the second scan
        s->tick = m->currentTick;
        if (!SendEnrolStep(m, d, s))
            stlx_insert_fail_for_addfp(m, idx);
        return 0;
    }
    const std::vector<std::uint8_t> id = IdOf(s);
    const int sent = (d->DevTypeFlag & DEV_TYPE_FLAG_FACE_ENROL) && !IsVer4(d)
                         ? StartFaceDownload(m, d, s->data.data())
                         : StartFingerprintDownload(m, d, id.data(), id.size(), static_cast<std::uint8_t>(s->value[0]));
    if (sent < 0)
        stlx_insert_fail_for_addfp(m, idx);
    return 0;
}

} // namespace stlx
