/*
 * Translates person records between the packed bytes of the terminals and the fixed structs the
 * library posts. Constant tables give the offsets inside a posted struct, and the lengths, flags
 * and command codes of a wire record, which points to its posted struct. A caller picks a wire row
 * by family or terminal flags and passes it to the decoder or encoder. Both walk the wire bytes
 * front to back in the same field order, so a change to one needs the same change in the other.
 */
#include "devicelib/person_layout.h"

#include "devicelib/frame.h"
#include "devicelib/vantrel_sdk.h"

#include <cstddef>
#include <cstring>

namespace stlx {

namespace {

// The fields every posted person record has, by name; the rest differ between the records.
template <class T>
constexpr PostedLayout Posted(int id, int idLen, int maxCard, int card, int maxName, int name2, int rfc, int curp, int raw,
                              int sched, std::size_t size = sizeof(T))
{
    // The initialiser is positional: its order must follow the members of PostedLayout, since all
    // but the first are plain ints and a swapped pair would still compile.
    return {size,
            id,
            idLen,
            static_cast<int>(offsetof(T, password_len)),
            static_cast<int>(offsetof(T, max_password)),
            static_cast<int>(offsetof(T, password)),
            maxCard,
            card,
            maxName,
            static_cast<int>(offsetof(T, EmployeeName)),
            static_cast<int>(offsetof(T, DepartmentId)),
            static_cast<int>(offsetof(T, Fp_Status)),
            static_cast<int>(offsetof(T, Rserved1)),
            static_cast<int>(offsetof(T, Rserved2)),
            static_cast<int>(offsetof(T, Special)),
            name2,
            rfc,
            curp,
            raw,
            sched};
}

#define STLX_AT(T, f) static_cast<int>(offsetof(T, f))

} // namespace

using Person = STLX_RET_PERSON_INFO_STRU;
using PersonVer4 = STLX_RET_PERSON_INFO_VER4_STRU;
using PersonCardNo7 = STLX_RET_PERSON_INFO_CARDNO7_STRU;
using PersonScheduling = STLX_RET_DLEMPLOYEE_SCHEDULING_INFO_STRU;

// Size and raw offset come from the Z8 struct while the other offsets come from Person, so the two
// structs must agree on the fields they share.
const PostedLayout kPostedPerson =
    Posted<Person>(STLX_AT(Person, EmployeeId), 5, STLX_AT(Person, max_card_id), STLX_AT(Person, card_id),
                   STLX_AT(Person, max_EmployeeName), STLX_AT(Person, EmployeeName2), STLX_AT(Person, RFC), STLX_AT(Person, CURP),
                   STLX_AT(STLX_RET_PERSON_INFO_Z8_STRU, StartValue), -1, sizeof(STLX_RET_PERSON_INFO_Z8_STRU));
const PostedLayout kPostedPersonVer4 =
    Posted<PersonVer4>(STLX_AT(PersonVer4, EmployeeKey), 28, STLX_AT(PersonVer4, max_card_id), STLX_AT(PersonVer4, card_id),
                       STLX_AT(PersonVer4, max_EmployeeName), STLX_AT(PersonVer4, EmployeeName2), STLX_AT(PersonVer4, RFC),
                       STLX_AT(PersonVer4, CURP), STLX_AT(PersonVer4, StartValue), -1);
// The 7-byte card branch skips maxCard, maxName is tested before use, and the kCardNo7 row has its
// tail flags off, so decoding uses no -1 as an offset.
const PostedLayout kPostedCardNo7 =
    Posted<PersonCardNo7>(STLX_AT(PersonCardNo7, EmployeeId), 5, -1, STLX_AT(PersonCardNo7, CardNo), -1, -1, -1, -1, -1, -1);
const PostedLayout kPostedScheduling = Posted<PersonScheduling>(
    STLX_AT(PersonScheduling, EmployeeId), 5, STLX_AT(PersonScheduling, max_card_id), STLX_AT(PersonScheduling, card_id),
    STLX_AT(PersonScheduling, max_EmployeeName), -1, -1, -1, -1, STLX_AT(PersonScheduling, start_date));

#undef STLX_AT

namespace {

// The size column below is the sum of the field lengths. Family 80: 28 id + 3 password + 4 card +
// 20 name + 3 + 2 + 2 + 1 = 63, plus 160 + 13 + 18 = 191 for the long names and 8 raw bytes gives
// 262.
constexpr std::size_t kLongName = 160, kRfc = 13, kCurp = 18, kRaw = 8, kSchedTail = 13;

// family, size, id, card, name, reserved, long names, raw values, scheduling, per page, list, upload, result, posted
const WireLayout kFamilies[] = {
    {1, 27, 5, 3, 10, false, false, false, false, 12, 0x42, 0x43, STLX_RES_ULEMPLOYEE, &kPostedPerson},
    {2, 30, 5, 4, 10, true, false, false, false, 12, 0x72, 0x73, STLX_RES_ULEMPLOYEE2, &kPostedPerson},
    {4, 40, 5, 4, 20, true, false, false, false, 8, 0x72, 0x73, STLX_RES_ULEMPLOYEE2_UNICODE, &kPostedPerson},
    {8, 84, 5, 4, 64, true, false, false, false, 6, 0x22, 0x23, STLX_RES_ULEMPLOYEE2_UNICODE, &kPostedPerson},
    {16, 231, 5, 4, 20, true, true, false, false, 8, 0x72, 0x73, STLX_RES_ULEMPLOYEE2_UNICODE, &kPostedPerson},
    {32, 48, 5, 4, 20, true, false, true, false, 8, 0x72, 0x73, STLX_RES_ULEMPLOYEE_SCHEDULING, &kPostedPerson},
    {64, 71, 28, 4, 20, true, false, true, false, 8, 0x72, 0x73, STLX_RES_ULEMPLOYEE_VER4, &kPostedPersonVer4},
    {80, 262, 28, 4, 20, true, true, true, false, 8, 0x72, 0x73, STLX_RES_ULEMPLOYEE_VER4, &kPostedPersonVer4},
};
const WireLayout kCardNo7 = {
    0, 43, 5, 7, 20, true, false, false, false, 0, 0, 0x73, STLX_RES_ULEMPLOYEE2_UNICODE, &kPostedCardNo7};
const WireLayout kScheduling = {
    0, 53, 5, 4, 20, true, false, false, true, 8, 0x72, 0x73, STLX_RES_ULEMPLOYEE_SCHEDULING, &kPostedScheduling};

std::uint32_t GetHost32(const std::uint8_t *p)
{
    // Copied through memcpy because a posted offset need not be 4-byte aligned; the value keeps
    // the host's byte order.
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

void PutHost32(std::uint8_t *p, std::uint32_t v)
{
    std::memcpy(p, &v, 4);
}

} // namespace

const WireLayout *LayoutOfFamily(std::uint32_t family)
{
    // The match is on the whole byte, not on bits: 0x50 finds its own row 80, while 0x30 has no
    // row and gives null.
    for (const auto &row : kFamilies)
        if (row.family == family)
            return &row;
    return nullptr;
}

const WireLayout &CardNo7Layout()
{
    return kCardNo7;
}
const WireLayout &SchedulingLayout()
{
    return kScheduling;
}

const WireLayout *LayoutOfTerminal(std::uint32_t devTypeFlag, bool schedulingPending)
{
    if (devTypeFlag & DEV_TYPE_FLAG_CARDNO_BYTE_7)
        return &kCardNo7;
    if ((devTypeFlag & DEV_TYPE_FLAG_SCHEDULING) && schedulingPending)
        return &kScheduling;
    return LayoutOfFamily(devTypeFlag & 0xFF);
}

void DecodePerson(const WireLayout &w, std::uint32_t devTypeFlag, const std::uint8_t *in, std::uint8_t *out)
{
    const PostedLayout &p = *w.posted;
    std::memcpy(out + p.id, in, static_cast<std::size_t>(w.idLen));
    in += w.idLen;
    // The three bytes hold the password length in the top 4 bits and the number in the lower 20:
    // 61 E2 40 gives length 6 and 0x1E240 = 123456.
    out[p.pwLen] = in[0] >> 4;
    out[p.maxPw] = 6;
    PutHost32(out + p.pw, frame::BeToInt(in, 3) & 0xFFFFF);
    in += 3;
    if (w.cardLen == 7) {
        std::memcpy(out + p.card, in, 7);
    } else {
        out[p.maxCard] = w.family == 1 ? 6 : 10;
        PutHost32(out + p.card, frame::BeToInt(in, static_cast<std::size_t>(w.cardLen)));
    }
    in += w.cardLen;
    // The limit follows the flag bit, not the wire name length: family 80 (0x50) has bit 0x10 and
    // reports 160 although its short name field is 20 bytes; family 64 reports 20.
    if (p.maxName >= 0)
        out[p.maxName] = w.scheduling ? 0 : (devTypeFlag & 0x10) ? 160 : static_cast<std::uint8_t>(w.nameLen);
    std::memcpy(out + p.name, in, static_cast<std::size_t>(w.nameLen));
    in += w.nameLen;
    std::memcpy(out + p.dept, in, 3); // department, group, mode
    in += 3;
    PutHost32(out + p.fp, frame::BeToInt(in, 2));
    in += 2;
    if (w.reserved) {
        out[p.r1] = in[0];
        out[p.r2] = in[1];
        in += 2;
    } else {
        out[p.r1] = 0xFF;
        out[p.r2] = 0xFF;
    }
    out[p.special] = *in++;
    // The tails can be combined, so in must move past one before the next is read; family 80 has
    // long names and then raw values.
    if (w.longNames) {
        std::memcpy(out + p.name2, in, kLongName);
        std::memcpy(out + p.rfc, in + kLongName, kRfc);
        std::memcpy(out + p.curp, in + kLongName + kRfc, kCurp);
        in += kLongName + kRfc + kCurp;
    }
    if (w.rawValues) {
        std::memcpy(out + p.raw, in, kRaw);
        in += kRaw;
    }
    if (w.scheduling)
        std::memcpy(out + p.sched, in, kSchedTail);
}

// The source layout is passed apart from w.posted, so a record may come in another posted struct.
// It must have the fields that w's flags call for, because a -1 offset would read before the
// record. The max fields are not sent.
void EncodePerson(const WireLayout &w, const PostedLayout &p, const std::uint8_t *in, std::uint8_t *out)
{
    std::memcpy(out, in + p.id, static_cast<std::size_t>(w.idLen));
    out += w.idLen;
    const std::uint32_t password = GetHost32(in + p.pw) & 0xFFFFF;
    // Masking both parts keeps them from overlapping: length 6 and password 123456 give 0x61E240,
    // sent as 61 E2 40.
    frame::PutBe(out, (static_cast<std::uint32_t>(in[p.pwLen] & 0x0F) << 20) | password, 3);
    out += 3;
    if (w.cardLen == 7)
        std::memcpy(out, in + p.card, 7);
    else // family 1 keeps the card's low 24 bits
        frame::PutBe(out, GetHost32(in + p.card), static_cast<std::size_t>(w.cardLen));
    out += w.cardLen;
    std::memcpy(out, in + p.name, static_cast<std::size_t>(w.nameLen));
    out += w.nameLen;
    std::memcpy(out, in + p.dept, 3);
    out += 3;
    frame::PutBe(out, GetHost32(in + p.fp) & 0xFFFF, 2);
    out += 2;
    if (w.reserved) {
        *out++ = in[p.r1];
        *out++ = in[p.r2];
    }
    *out++ = in[p.special];
    if (w.longNames) {
        std::memcpy(out, in + p.name2, kLongName);
        std::memcpy(out + kLongName, in + p.rfc, kRfc);
        std::memcpy(out + kLongName + kRfc, in + p.curp, kCurp);
        out += kLongName + kRfc + kCurp;
    }
    if (w.rawValues) {
        std::memcpy(out, in + p.raw, kRaw);
        out += kRaw;
    }
    if (w.scheduling)
        std::memcpy(out, in + p.sched, kSchedTail);
}

} // namespace stlx
