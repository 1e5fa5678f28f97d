// Fingerprint templates: download (0x44 / 0xC4) and upload (0x45 / 0xC5). The template length is
// the terminal's (by its DevTypeFlag), not the caller's: a template answer of another length is a
// refusal, never copied past its body.
#include "devicelib/person_commands.h"

#include <cstring>

namespace stlx {
namespace {

// Reads a person's fingerprint template from a terminal or writes one to it, with a separate slot
// for each direction. A start function takes the slot and keeps the id and finger in the pending
// state, because the posted result takes them from there and not from the answer. The matching
// parser copies them out, frees the slot and posts one result through PostTemplate, whether the
// terminal accepted or refused. A download can also belong to an online enrolment, which its
// parser then ends.
std::size_t IdLen(const STLX_DEV_STRU *d)
{
    return IsVer4(d) ? 28 : 5;
}

// The template payload: id or key, finger, TemplateLen, then the template (zeros when absent).
void PostTemplate(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type, int result, const std::vector<std::uint8_t> &id,
                  std::uint8_t finger, const std::uint8_t *templ, std::size_t templLen)
{
    const bool ver4 = id.size() == 28;
    const std::size_t head =
        ver4 ? offsetof(STLX_RET_FINGERPRINT_VER4_STRU, Template) : offsetof(STLX_RET_FINGERPRINT_STRU, Template);
    // Sized for the longest template whatever the terminal uses, so a refusal and a success have
    // the same payload size.
    std::vector<std::uint8_t> payload(head + STLX_MAX_TEMPLATE, 0);
    std::memcpy(payload.data(), &d->machineId, 4);
    std::memcpy(payload.data() + 4, &result, 4);
    std::memcpy(payload.data() + 8, id.data(), id.size());
    // The finger follows the id directly: offset 36 after a 28-byte id, 13 after a 5-byte one.
    payload[8 + id.size()] = finger;
    const std::int32_t length = dev_type_to_fp_len(d->DevTypeFlag);
    // TemplateLen is the four bytes just before the template. It holds the terminal's length even
    // when no template is copied, so it does not tell success from refusal; the result at offset 4
    // does.
    std::memcpy(payload.data() + head - 4, &length, 4);
    if (templ)
        std::memcpy(payload.data() + head, templ, std::min<std::size_t>(templLen, STLX_MAX_TEMPLATE));
    if (!stlx_insert_result(m, d->devIdx, type, payload.data(), payload.size()))
        STLX_ERR("%s insert result2 err", d->description);
}

} // namespace

// For four template lengths the caller's finger gives way to 11. Both start functions keep the
// returned value, so the request and the posted result name the same finger.
std::uint8_t FingerFor(const STLX_DEV_STRU *d, std::uint8_t finger)
{
    switch (dev_type_to_fp_len(d->DevTypeFlag)) {
    case 1028:
    case 2052:
    case 2056:
    case 15360: return 11;
    default: return finger;
    }
}

// ---- download ----

int StartFingerprintDownload(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const std::uint8_t *id, std::size_t idLen, std::uint8_t finger)
{
    if (d->State(Slot::FpDownload))
        return -1;
    PendingState *s = NewState(d, Slot::FpDownload, m->currentTick);
    if (!s)
        return -1;
    s->data.assign(id, id + idLen);
    s->value[0] = FingerFor(d, finger);
    std::vector<std::uint8_t> body(s->data);
    body.push_back(static_cast<std::uint8_t>(s->value[0]));
    return SendRequest(m, d, Slot::FpDownload, 0x44, body.data(), body.size());
}

int stlx_start_dlfingerprt_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const std::size_t idLen = IdLen(d);
    if (cmd.body.size() != (IsVer4(d) ? kFpBlockVer4 : kFpBlock)) {
        STLX_ALM("%s param is err ...", d->description);
        return kBuilderDrop;
    }
    // The id starts at byte 4 of the block and the finger follows it: byte 9 for a 5-byte id, byte
    // 32 for a 28-byte one.
    return StartFingerprintDownload(m, d, cmd.body.data() + 4, idLen, cmd.body[4 + idLen]);
}

int stlx_parse_dlfingerprt_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, Slot::FpDownload, d);
    if (!s)
        return -1;
    // Id and finger must leave the state before FreeState ends it.
    const std::vector<std::uint8_t> id = std::move(s->data);
    const auto finger = static_cast<std::uint8_t>(s->value[0]);
    FreeState(d, Slot::FpDownload);
    const auto length = static_cast<std::size_t>(dev_type_to_fp_len(d->DevTypeFlag));
    const bool accepted = f.result == 0 && f.body.size() == length;
    if (!accepted)
        STLX_ALM("%s, recv dlfingerprt ret:%02x, RspLen:%zu", d->description, f.result, f.bytes.size());
    PendingState *enrol = EnrolmentState(d);
    PostTemplate(m, d, enrol ? STLX_RES_ADD_FINGERPRINT_ONLINE : STLX_RES_DLFINGERPRT, accepted ? 0 : -1, id, finger,
                 accepted ? f.body.data() : nullptr, length);
    if (enrol) {
        // The terminal keeps nothing of an online enrolment unless it stores templates itself.
        if (!(d->DevTypeFlag & 0xF0000u))
            SendSilentDelete(m, d, id);
        // This has to happen here: while an enrolment exists, the delete parser hands answers to
        // it, and the silent delete's answer would not reach its own slot.
        FreeEnrolment(d);
    }
    return 0;
}

// ---- upload ----

int stlx_start_ulfingerprt_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const std::size_t idLen = IdLen(d);
    const std::size_t head = IsVer4(d) ? kFpBlockVer4 : kFpBlock;
    // The caller's block has room for the longest template; further down, just the terminal's
    // length is taken from it.
    if (cmd.body.size() != head + STLX_MAX_TEMPLATE) {
        STLX_ALM("%s param is err ...", d->description);
        return kBuilderDrop;
    }
    if (d->State(Slot::FpUpload))
        return -1;
    PendingState *s = NewState(d, Slot::FpUpload, m->currentTick);
    if (!s)
        return -1;
    const auto length = static_cast<std::size_t>(dev_type_to_fp_len(d->DevTypeFlag));
    s->value[0] = FingerFor(d, cmd.body[4 + idLen]);
    // Kept so that the parser can split data into id and template again.
    s->value[1] = static_cast<std::int32_t>(idLen);
    // data: the id or key, then the template as sent
    s->data.assign(cmd.body.begin() + 4, cmd.body.begin() + 4 + static_cast<long>(idLen));
    s->data.insert(s->data.end(), cmd.body.begin() + static_cast<long>(head),
                   cmd.body.begin() + static_cast<long>(head + length));
    // On the wire the finger stands between id and template: a 5-byte id with a 1028-byte template
    // gives 5 + 1 + 1028 = 1034 bytes.
    std::vector<std::uint8_t> body(s->data.begin(), s->data.begin() + static_cast<long>(idLen));
    body.push_back(static_cast<std::uint8_t>(s->value[0]));
    body.insert(body.end(), s->data.begin() + static_cast<long>(idLen), s->data.end());
    return SendRequest(m, d, Slot::FpUpload, 0x45, body.data(), body.size());
}

int stlx_parse_ulfingerprt_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, Slot::FpUpload, d);
    if (!s)
        return -1;
    const auto idLen = static_cast<std::size_t>(s->value[1]);
    const std::vector<std::uint8_t> id(s->data.begin(), s->data.begin() + static_cast<long>(idLen));
    const std::vector<std::uint8_t> templ(s->data.begin() + static_cast<long>(idLen), s->data.end());
    const auto finger = static_cast<std::uint8_t>(s->value[0]);
    FreeState(d, Slot::FpUpload);
    const bool accepted = f.result == 0 && f.body.empty();
    if (!accepted)
        STLX_ALM("%s, recv Ulfingerprt ret:%02x, RspLen:%zu", d->description, f.result, f.bytes.size());
    // Unlike a refused download, a refused upload still posts the template, as it was sent.
    PostTemplate(m, d, STLX_RES_ULFINGERPRT, accepted ? 0 : -1, id, finger, templ.data(), templ.size());
    return 0;
}

} // namespace stlx
