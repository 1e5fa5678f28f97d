// Exports of the person and template commands: check the arguments, build the command body, queue it.
#include "devicelib/exports_common.h"

#include <cstring>

using namespace stlx;

namespace {

constexpr int kMaxTemplate = 15360;

// The person-list and person-upload forms depend on the terminal's record family (low byte of
// DevTypeFlag), read under the lock; 0 when no terminal is at the index.
std::uint32_t FamilyOf(STLX_MNG_STRU *m, int i)
{
    std::lock_guard lock(m->cs);
    STLX_DEV_STRU *d = m->devices[i];
    return d ? (d->DevTypeFlag & 0xFF) : 0;
}

int QueueKey(STLX_HANDLE h, int i, int code, const void *key, std::size_t n)
{
    if (!key)
        return -1;
    return QueueCommand(h, i, code, key, n);
}

int QueueFingerprintDownload(STLX_HANDLE h, int i, const uint8_t *id, std::size_t idLen, int finger)
{
    if (!id)
        return -1;
    std::uint8_t body[36] = {};
    std::memcpy(body, id, idLen);
    const std::size_t n = idLen == 5 ? 12 : 36;
    body[idLen] = static_cast<std::uint8_t>(finger); // the person commands settle the rest of the block
    return QueueCommand(h, i, 0x44, body, n, -3);
}

int QueueFingerprintUpload(STLX_HANDLE h, int i, const uint8_t *id, std::size_t idLen, int finger, const uint8_t *templ,
                           int length)
{
    if (!id || !templ || length <= 0 || length > kMaxTemplate || !CheckTarget(h, i))
        return -1;
    // Employee id or key, finger number, template length, then the template.
    const std::size_t head = idLen == 5 ? 12 : 36;
    std::vector<std::uint8_t> body;
    try {
        body.assign(head + kMaxTemplate, 0);
    } catch (const std::bad_alloc &) {
        return -2;
    }
    std::memcpy(body.data(), id, idLen);
    body[idLen] = static_cast<std::uint8_t>(finger);
    std::memcpy(body.data() + head - 4, &length, 4);
    std::memcpy(body.data() + head, templ, static_cast<std::size_t>(length));
    return QueueCommand(h, i, 0x45, body.data(), body.size(), -3);
}

// Person uploads carry an upload head and the encoded records; that block is built with the person
// commands themselves, so until they are part of the library every upload is refused.
int QueuePersonUpload(STLX_HANDLE h, int i, int code, const void *records, int count)
{
    (void)code;
    if (!records || count <= 0 || count > 255 || !CheckTarget(h, i, NeedRunning::No))
        return -1;
    return -1;
}

} // namespace

extern "C" {

STLX_API int Stlx_ListPersonInfo(STLX_HANDLE h, int i)
{
    STLX_MNG_STRU *m = CheckTarget(h, i);
    if (!m)
        return -1;
    switch (FamilyOf(m, i)) {
    case 1: return QueueIndexCommand(h, i, 0x42);
    case 2: case 4: case 16: case 32: case 64: case 80: return QueueIndexCommand(h, i, 0x72);
    case 8: return QueueIndexCommand(h, i, 0x22);
    default:
        STLX_ALM("no DevTypeFlag id %x", FamilyOf(m, i));
        return -1;
    }
}

STLX_API int Stlx_DownloadEmployeeInfo(STLX_HANDLE h, int i, int value)
{
    return QueueCommand(h, i, 0x72, &value, 4, -2);
}

STLX_API int Stlx_DownloadEmployee3Info(STLX_HANDLE h, int i, int value)
{
    return QueueCommand(h, i, 0x22, &value, 4, -2);
}

STLX_API int Stlx_GetOnePersonInfo(STLX_HANDLE h, int i, const uint8_t *employeeId5) { return QueueKey(h, i, 0x65, employeeId5, 5); }
STLX_API int Stlx_GetOnePersonInfo_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey28)
{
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
    const int code = family == 1 ? 0x43 : family == 8 ? 0x23 : (family == 2 || family == 4 || family == 16) ? 0x73 : 0;
    if (!code) {
        STLX_ALM("no DevTypeFlag id %x", family);
        return -1;
    }
    return QueuePersonUpload(h, i, code, persons, count);
}

STLX_API int Stlx_ModifyPersonZ8Info(STLX_HANDLE h, int i, const void *persons, int count)
{
    STLX_MNG_STRU *m = CheckTarget(h, i);
    if (!m || FamilyOf(m, i) != 0x20)
        return -1;
    return QueuePersonUpload(h, i, 0x73, persons, count);
}

STLX_API int Stlx_ModifyPersonInfo_VER_4_NEWID(STLX_HANDLE h, int i, const void *persons, int count)
{
    STLX_MNG_STRU *m = CheckTarget(h, i);
    if (!m)
        return -1;
    const std::uint32_t family = FamilyOf(m, i);
    if (family != 0x40 && family != 0x50)
        return -1;
    return QueuePersonUpload(h, i, 0x73, persons, count);
}

STLX_API int Stlx_ModifyPersonInfoEx(STLX_HANDLE h, int i, const void *schedulingPersons, int count)
{
    if (!CheckTarget(h, i, NeedRunning::No))
        return -1;
    return QueuePersonUpload(h, i, 0x73, schedulingPersons, count);
}

STLX_API int Stlx_UploadEmployeeInfo(STLX_HANDLE h, int i, const void *records, int count)
{
    return QueuePersonUpload(h, i, 0x43, records, count);
}
STLX_API int Stlx_UploadEmployee2Info(STLX_HANDLE h, int i, const void *records, int count)
{
    return QueuePersonUpload(h, i, 0x73, records, count);
}
STLX_API int Stlx_UploadEmployee2UnicodeInfo(STLX_HANDLE h, int i, const void *records, int count)
{
    return QueuePersonUpload(h, i, 0x73, records, count);
}
STLX_API int Stlx_UploadEmployee2UnicodeInfo_CardIdLen7(STLX_HANDLE h, int i, const void *records, int count)
{
    return QueuePersonUpload(h, i, 0x73, records, count);
}
STLX_API int Stlx_UploadEmployee3Info(STLX_HANDLE h, int i, const void *records, int count)
{
    return QueuePersonUpload(h, i, 0x23, records, count);
}
STLX_API int Stlx_UploadEmployee2Z8Info(STLX_HANDLE h, int i, const void *records, int count)
{
    return QueuePersonUpload(h, i, 0x73, records, count);
}

STLX_API int Stlx_DeletePersonInfo(STLX_HANDLE h, int i, const STLX_EMPLOYEE_KEY_STRU *key)
{
    return QueueKey(h, i, 0x4C, key, sizeof *key);
}
STLX_API int Stlx_DeletePersonInfo_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey29)
{
    return QueueKey(h, i, 0x4C, employeeKey29, 29);
}

STLX_API int Stlx_DownloadFingerPrint(STLX_HANDLE h, int i, const uint8_t *employeeId5, int finger)
{
    return QueueFingerprintDownload(h, i, employeeId5, 5, finger);
}
STLX_API int Stlx_DownloadFingerPrint_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey28, int finger)
{
    return QueueFingerprintDownload(h, i, employeeKey28, 28, finger);
}
STLX_API int Stlx_UploadFingerPrint(STLX_HANDLE h, int i, const uint8_t *employeeId5, int finger, const uint8_t *templ,
                                    int length)
{
    return QueueFingerprintUpload(h, i, employeeId5, 5, finger, templ, length);
}
STLX_API int Stlx_UploadFingerPrint_VER_4_NEWID(STLX_HANDLE h, int i, const uint8_t *employeeKey28, int finger,
                                                const uint8_t *templ, int length)
{
    return QueueFingerprintUpload(h, i, employeeKey28, 28, finger, templ, length);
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
