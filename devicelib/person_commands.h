#pragma once
// Person and template commands, the online enrolment chain, the extended command 0x6C and the JSON
// command: their builders and parsers, listed in the catalogue.
#include "devicelib/commands.h"

namespace stlx {

// The command body that the person-upload exports queue: this head, then count records already in
// the terminal's wire layout (recordSize bytes each).
struct PersonUploadHead {
    std::int32_t count;
    std::int32_t resultType;
    std::int32_t recordSize;
    std::int32_t perPacket;
    std::int32_t headBytes; // 1: count; 4: 0x04, 0x04, record size, count (scheduling terminals)
    std::int32_t idLen;     // 5-byte ids or 28-byte keys in the results
};

// Fingerprint argument blocks: tick field, id or key, finger number, then (uploads) the template area.
constexpr std::size_t kFpBlock = 12, kFpBlockVer4 = 36;
constexpr std::size_t kFpUploadBlock = kFpBlock + STLX_MAX_TEMPLATE, kFpUploadBlockVer4 = kFpBlockVer4 + STLX_MAX_TEMPLATE;

// Persons (cmd_person.cpp).
int stlx_start_dlemployee_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_get_person_info_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_download_employee_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_get_one_person_info_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_get_one_person_info_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_ulemployee_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_ulemployee_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_del_employee_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_del_employee_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
// Deletes the employee's data on the terminal (backup code 255) without posting the answer.
void SendSilentDelete(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const std::vector<std::uint8_t> &id);

// Fingerprint templates (cmd_fingerprint.cpp).
int stlx_start_dlfingerprt_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_dlfingerprt_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_ulfingerprt_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_ulfingerprt_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
// The finger number a request carries: 11 on terminals that keep one template per person.
std::uint8_t FingerFor(const STLX_DEV_STRU *d, std::uint8_t finger);
// Starts the template download of id (5 or 28 bytes) and finger; bytes sent or -1.
int StartFingerprintDownload(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const std::uint8_t *id, std::size_t idLen, std::uint8_t finger);

// Online enrolment (cmd_enroll.cpp).
int stlx_start_add_fingerprint_online_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_add_fingerprint_online_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
// The enrolment state of the terminal (either form), or null.
PendingState *EnrolmentState(STLX_DEV_STRU *d);
void FreeEnrolment(STLX_DEV_STRU *d);
// The answers 0xC8 and 0xCC while an enrolment is pending.
int EnrolIdentificationAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f);
int EnrolDeleteAnswer(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const frame::FrameView &f);
void stlx_insert_fail_for_addfp(STLX_MNG_STRU *m, int idx);

// Extended command 0x6C (cmd_extended.cpp) and the JSON command (cmd_json.cpp).
int stlx_kvx_connect_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_kvx_connect_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
// The first face-template request for key (6 bytes); bytes sent or -1.
int StartFaceDownload(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const std::uint8_t *key6);
// Records per packet of a KVX table for uploads and deletes (0: the table takes none).
int KvxRecordsPerPacket(int table);
int stlx_start_cmd_json_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_cmd_json_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);

} // namespace stlx
