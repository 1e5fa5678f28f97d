#pragma once
// Person records: the terminal's wire layout of each record family and the payload records the
// library posts and takes (vantrel_sdk.h). One table describes both sides, so the list download,
// the single-person read and every upload encoder use the same field order.
#include <cstddef>
#include <cstdint>

namespace stlx {

// Where the fields sit in one of the posted records; -1 where that record has no such field.
struct PostedLayout {
    std::size_t size;
    int id, idLen, pwLen, maxPw, pw, maxCard, card, maxName, name, dept, fp, r1, r2, special, name2, rfc, curp, raw, sched;
};

extern const PostedLayout kPostedPerson;     // STLX_RET_PERSON_INFO_STRU as posted: 308 bytes
extern const PostedLayout kPostedPersonVer4; // STLX_RET_PERSON_INFO_VER4_STRU: 332
extern const PostedLayout kPostedCardNo7;    // STLX_RET_PERSON_INFO_CARDNO7_STRU: 64
extern const PostedLayout kPostedScheduling; // STLX_RET_DLEMPLOYEE_SCHEDULING_INFO_STRU: 76

// One record family's wire layout: id, password (3), card, name, department, group, mode,
// Fp_Status (2), the two reserved bytes (not in family 1), Special, then the optional tails.
struct WireLayout {
    std::uint32_t family; // low byte of DevTypeFlag (0 for the two layouts chosen by other bits)
    std::size_t size;
    int idLen, cardLen, nameLen;
    bool reserved, longNames, rawValues, scheduling;
    int perPage; // persons per list page (0: not listed)
    std::uint8_t listCode, uploadCode;
    int uploadResultType;
    const PostedLayout *posted;
};

// The family rows; null for a family byte outside the table.
const WireLayout *LayoutOfFamily(std::uint32_t family);
const WireLayout &CardNo7Layout();
const WireLayout &SchedulingLayout();
// The layout a terminal stores persons in: 7-byte cards first, scheduling while its paged person
// request is pending, else the family row (null when the family has none).
const WireLayout *LayoutOfTerminal(std::uint32_t devTypeFlag, bool schedulingPending);

// Wire record -> posted record (out holds layout.posted->size bytes, zeroed by the caller).
void DecodePerson(const WireLayout &layout, std::uint32_t devTypeFlag, const std::uint8_t *wire, std::uint8_t *out);
// Posted record (of the given posted layout) -> wire record of layout.size bytes.
void EncodePerson(const WireLayout &layout, const PostedLayout &from, const std::uint8_t *in, std::uint8_t *wire);

} // namespace stlx
