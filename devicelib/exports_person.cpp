// Exports of the person and template commands: check the arguments, build the command body, queue it.
// Person uploads are encoded here, on the caller's thread, into the terminal's wire layout, so the
// queued command is a copy that no longer depends on the caller's memory.
#include "devicelib/exports_common.h"
#include "devicelib/person_commands.h"
#include "devicelib/person_layout.h"

#include <cstring>

using namespace stlx;

namespace {

// The person-list and person-upload forms depend on the terminal's record family (low byte of
// DevTypeFlag), read under the lock; 0 when no terminal is at the index.
std::uint32_t FamilyOf(STLX_MNG_STRU *m, int i)
{
    // CheckTarget must have accepted the index first, since i is not checked here. The lock is
    // released on return, so the family is a snapshot and the terminal may change before the
    // command is queued.
    std::lock_guard lock(m->cs);
    STLX_DEV_STRU *d = m->devices[i];
    return d ? (d->DevTypeFlag & 0xFF) : 0;
}

int QueueKey(STLX_HANDLE h, int i, int code, const void *key, std::size_t n)
{
    // The length n is fixed by each export and never checked against the caller's buffer, which
    // must hold at least that many bytes.
    if (!key)
        return -1;
    return QueueCommand(h, i, code, key, n);
}

// The block the fingerprint builders take: tick field, id or key, finger number, and for uploads
// the template area.
int QueueFingerprint(STLX_HANDLE h, int i, int code, const uint8_t *id, std::size_t idLen, int finger,
                     const uint8_t *templ = nullptr, int length = 0)
{
    // Needs a running target by CheckTarget's default, and is done before any memory is taken.
    if (!id || !CheckTarget(h, i))
        return -1;
    const bool upload = code == 0x45;
    // Only uploads need a template, so the download exports leave templ and length at their
    // defaults. The upper limit keeps the copy below inside the fixed template area.
    if (upload && (!templ || length <= 0 || length > STLX_MAX_TEMPLATE))
        return -1;
    // An id length of 5 selects the short block; any other length, in practice the 28-byte key,
    // selects the VER4 one.
    const std::size_t head = idLen == 5 ? kFpBlock : kFpBlockVer4;
    std::vector<std::uint8_t> body;
    try {
        // An upload reserves the full STLX_MAX_TEMPLATE whatever the real length is, so the body
        // size is constant and the unused tail stays zero.
        body.assign(head + (upload ? STLX_MAX_TEMPLATE : 0), 0);
    } catch (const std::bad_alloc &) {
        return -2;
    }
    // Bytes 0 to 3 are the tick field and stay zero here. The finger number follows the id
    // directly: at offset 9 for a 5-byte id and at offset 32 for a 28-byte key.
    std::memcpy(body.data() + 4, id, idLen);
    body[4 + idLen] = static_cast<std::uint8_t>(finger);
    if (upload)
        std::memcpy(body.data() + head, templ, static_cast<std::size_t>(length));
    // -3 is passed for this step so that it differs from the -2 returned above when the body
    // itself could not be allocated.
    return QueueCommand(h, i, code, body.data(), body.size(), -3);
}

// One upload command: the head, then every record in the terminal's wire layout, encoded from the
// posted layout `from` or (from null) copied from records already in wire form. stride: the
// caller's record size.
int QueuePersons(STLX_HANDLE h, int i, std::uint8_t code, const WireLayout &w, const PostedLayout *from, std::size_t stride,
                 const void *records, int count, int headBytes = 1, NeedRunning need = NeedRunning::Yes)
{
    // The count goes to the terminal as one byte: a longer list is refused rather than cut.
    if (!records || count < 1 || count > 255 || !CheckTarget(h, i, need))
        return -1;
    // The head tells the command family how to cut the records into packets. It is filled from the
    // wire layout, not from the caller's structure, because the records behind it are already
    // encoded.
    PersonUploadHead head{};
    head.count = count;
    head.resultType = w.uploadResultType;
    head.recordSize = static_cast<std::int32_t>(w.size);
    // The tests run in order: code 0x43 or a record size of 30 gives 12 records per packet, then
    // code 0x23 gives 6, and anything else 8. A 30-byte record under 0x23 would therefore get 12.
    head.perPacket = code == 0x43 || w.size == 30 ? 12 : code == 0x23 ? 6 : 8;
    head.headBytes = headBytes;
    head.idLen = w.idLen;
    std::vector<std::uint8_t> body;
    try {
        // One allocation holds the head and all records, so the whole list is queued as one
        // command. The zero fill means that bytes an encoder leaves alone go out as zero.
        body.assign(sizeof head + static_cast<std::size_t>(count) * w.size, 0);
    } catch (const std::bad_alloc &) {
        STLX_ERR("malloc fail");
        return -2;
    }
    std::memcpy(body.data(), &head, sizeof head);
    const auto *in = static_cast<const std::uint8_t *>(records);
    for (int k = 0; k < count; ++k) {
        // Output advances by the wire size and input by the caller's stride, which may differ.
        // With a stride of 100 and a wire size of 30, record 2 is read at 200 and written 60 bytes
        // behind the head. In the copy case the stride must be no smaller than w.size.
        std::uint8_t *out = body.data() + sizeof head + static_cast<std::size_t>(k) * w.size;
        if (from)
            EncodePerson(w, *from, in + static_cast<std::size_t>(k) * stride, out);
        else
            std::memcpy(out, in + static_cast<std::size_t>(k) * stride, w.size);
    }
    return QueueCommand(h, i, code, body.data(), body.size(), -3, need);
}

// The wire-layout uploads of one family row.
int QueueWirePersons(STLX_HANDLE h, int i, std::uint32_t family, std::size_t stride, const void *records, int count)
{
    // The family must be one that LayoutOfFamily knows, since the result is dereferenced at once;
    // the exports below pass constants. FamilyOf is not called on this path, so the caller has to
    // pick the export that fits the terminal.
    const WireLayout &w = *LayoutOfFamily(family);
    return QueuePersons(h, i, w.uploadCode, w, nullptr, stride, records, count);
}

} // namespace

extern "C" {

STLX_API int Stlx_ListPersonInfo(STLX_HANDLE h, int i)
{
    STLX_MNG_STRU *m = CheckTarget(h, i);
    if (!m)
        return -1;
    // Read only after CheckTarget has accepted the index. An absent terminal yields family 0.
    const std::uint32_t family = FamilyOf(m, i);
    const WireLayout *w = LayoutOfFamily(family);
    // Here the family comes from the terminal and not from a constant, so an unknown one is
    // possible and must be caught before listCode is read.
    if (!w) {
        STLX_ALM("no DevTypeFlag id %x", family);
        return -1;
    }
    return QueueIndexCommand(h, i, w->listCode);
}

STLX_API int Stlx_DownloadEmployeeInfo(STLX_HANDLE h, int i, int value)
{
    // The four bytes of value are sent in the host's byte order.
    return QueueCommand(h, i, 0x72, &value, 4, -2);
}

STLX_API int Stlx_DownloadEmployee3Info(STLX_HANDLE h, int i, int value)
{
    return QueueCommand(h, i, 0x22, &value, 4, -2);
}

STLX_API int Stlx_GetOnePersonInfo(STLX_HANDLE h, int i, const uint8_t *employeeId5)
{
    return QueueKey(h, i, 0x65, employeeId5, 5);
}
STLX_API int Stlx_GetOnePersonInfo_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey28)
{
    // The 5-byte id and the 28-byte key share code 0x65; only the body length differs.
    return QueueKey(h, i, 0x65, employeeKey28, 28);
}
STLX_API int Stlx_GetPersonInfoEx(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key)
{
    return QueueKey(h, i, kCodePersonListScheduling, key, sizeof *key);
}

STLX_API int Stlx_ModifyPersonInfo(STLX_HANDLE h, int i, const void *persons, int count)
{
    STLX_MNG_STRU *m = CheckTarget(h, i);
    if (!m)
        return -1;
    const std::uint32_t family = FamilyOf(m, i);
    // Only families whose records are encoded from STLX_RET_PERSON_INFO_STRU pass. 0x20 belongs to
    // Stlx_ModifyPersonZ8Info, and 0x40 and 0x50 to the VER_4_NEWID form. The list also guards the
    // dereference below.
    if (family != 1 && family != 2 && family != 4 && family != 8 && family != 16) {
        STLX_ALM("no DevTypeFlag id %x", family);
        return -1;
    }
    const WireLayout &w = *LayoutOfFamily(family);
    // The stride is the size of the posted structure, while w gives the size of each encoded
    // record.
    return QueuePersons(h, i, w.uploadCode, w, &kPostedPerson, sizeof(STLX_RET_PERSON_INFO_STRU), persons, count);
}

STLX_API int Stlx_ModifyPersonZ8Info(STLX_HANDLE h, int i, const void *persons, int count)
{
    STLX_MNG_STRU *m = CheckTarget(h, i);
    if (!m)
        return -1;
    if (FamilyOf(m, i) != 0x20) {
        STLX_ALM("no DevTypeFlag id %x", FamilyOf(m, i));
        return -1;
    }
    const WireLayout &w = *LayoutOfFamily(0x20);
    return QueuePersons(h, i, w.uploadCode, w, &kPostedPerson, sizeof(STLX_RET_PERSON_INFO_Z8_STRU), persons, count);
}

STLX_API int Stlx_ModifyPersonInfo_VER_4_NEWID(STLX_HANDLE h, int i, const void *persons, int count)
{
    STLX_MNG_STRU *m = CheckTarget(h, i);
    if (!m)
        return -1;
    const std::uint32_t family = FamilyOf(m, i);
    // Both families take the same posted VER4 structure; the wire layout is still looked up for
    // each of them.
    if (family != 0x40 && family != 0x50)
        return -1;
    const WireLayout &w = *LayoutOfFamily(family);
    return QueuePersons(h, i, w.uploadCode, w, &kPostedPersonVer4, sizeof(STLX_RET_PERSON_INFO_VER4_STRU), persons, count);
}

STLX_API int Stlx_ModifyPersonInfoEx(STLX_HANDLE h, int i, const void *schedulingPersons, int count)
{
    // The layout is fixed, so the terminal's family is not read. This upload also differs from the
    // others in its 4 head bytes instead of 1, and in not needing a running target.
    const WireLayout &w = SchedulingLayout();
    return QueuePersons(h, i, w.uploadCode, w, &kPostedScheduling, sizeof(STLX_RET_DLEMPLOYEE_SCHEDULING_INFO_STRU),
                        schedulingPersons, count, 4, NeedRunning::No);
}

STLX_API int Stlx_UploadEmployeeInfo(STLX_HANDLE h, int i, const void *records, int count)
{
    // The caller's records must already be in wire form and lie 28 bytes apart; they are copied
    // without any conversion.
    return QueueWirePersons(h, i, 1, 28, records, count);
}
STLX_API int Stlx_UploadEmployee2Info(STLX_HANDLE h, int i, const void *records, int count)
{
    return QueueWirePersons(h, i, 2, 32, records, count);
}
STLX_API int Stlx_UploadEmployee2UnicodeInfo(STLX_HANDLE h, int i, const void *records, int count)
{
    return QueueWirePersons(h, i, 4, 40, records, count);
}
STLX_API int Stlx_UploadEmployee2UnicodeInfo_CardIdLen7(STLX_HANDLE h, int i, const void *records, int count)
{
    const WireLayout &w = CardNo7Layout();
    // The stride equals the wire size, so the records must be packed back to back with no gap.
    return QueuePersons(h, i, w.uploadCode, w, nullptr, w.size, records, count);
}
STLX_API int Stlx_UploadEmployee3Info(STLX_HANDLE h, int i, const void *records, int count)
{
    return QueueWirePersons(h, i, 8, 84, records, count);
}
STLX_API int Stlx_UploadEmployee2Z8Info(STLX_HANDLE h, int i, const void *records, int count)
{
    return QueueWirePersons(h, i, 0x20, 48, records, count);
}

STLX_API int Stlx_DeletePersonInfo(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key)
{
    return QueueKey(h, i, 0x4C, key, sizeof *key);
}
STLX_API int Stlx_DeletePersonInfo_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey29)
{
    // This key is 29 bytes, one more than the 28-byte key of the download exports, so the two
    // buffers are not interchangeable.
    return QueueKey(h, i, 0x4C, employeeKey29, 29);
}

STLX_API int Stlx_DownloadFingerPrint(STLX_HANDLE h, int i, const uint8_t *employeeId5, int finger)
{
    return QueueFingerprint(h, i, 0x44, employeeId5, 5, finger);
}
STLX_API int Stlx_DownloadFingerPrint_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey28, int finger)
{
    return QueueFingerprint(h, i, 0x44, employeeKey28, 28, finger);
}
STLX_API int Stlx_UploadFingerPrint(STLX_HANDLE h, int i, const uint8_t *employeeId5, int finger, const uint8_t *templ,
                                    int length)
{
    return QueueFingerprint(h, i, 0x45, employeeId5, 5, finger, templ, length);
}
STLX_API int Stlx_UploadFingerPrint_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey28, int finger,
                                                const uint8_t *templ, int length)
{
    return QueueFingerprint(h, i, 0x45, employeeKey28, 28, finger, templ, length);
}

STLX_API int STlx_AddFingerprintOnline(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key)
{
    return QueueKey(h, i, 0x5C, key, sizeof *key);
}
STLX_API int STlx_AddFingerprintOnline_FacePicture(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key)
{
    return STlx_AddFingerprintOnline(h, i, key);
}
STLX_API int STlx_AddFingerprintOnline_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey29)
{
    return QueueKey(h, i, 0x5C, employeeKey29, 29);
}

} // extern "C"
