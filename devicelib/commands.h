#pragma once
// Request builders and answer parsers of the terminal commands, one pair per command
// (stlx_start_<name>_req / stlx_parse_<name>_rsp), grouped by family in their own files.
#include "devicelib/model_table.h"
#include "devicelib/stlx_private.h"

namespace stlx {

// Capability bits of DevTypeFlag that decide record and person layouts.
inline bool IsVer4(const STLX_DEV_STRU *d)
{
    return (d->DevTypeFlag & DEV_TYPE_VER_4_NEWID) != 0;
}
inline bool IsCardNo7(const STLX_DEV_STRU *d)
{
    return (d->DevTypeFlag & DEV_TYPE_FLAG_CARDNO_BYTE_7) != 0;
}
inline bool IsTRecord(const STLX_DEV_STRU *d)
{
    return (d->DevTypeFlag & DEV_TYPE_FLAG_T_RECORD) != 0;
}

// Records and identification (cmd_record.cpp).
int stlx_start_get_record_info_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_getrecordinfo_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_parse_dev_identification_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
void PostCounters(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type);

// Record transfers (cmd_record_transfer.cpp).
int auto_start_dlrecord_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_dlrecord_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
// Ends a record download (plain or T-records): clears the new-record mark after a complete download
// of new records when SetRecordFlag asks for it, and frees the download state.
void EndRecordDownload(STLX_MNG_STRU *m, STLX_DEV_STRU *d);
int stlx_start_del_record_or_flag_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_del_record_or_flag_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_uploadrecord_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_upload_record_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_parse_live_send_attendance_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_get_record_number_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_get_record_number_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_parse_get_record_by_time_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);

// Configuration and authentication (cmd_config.cpp).
int stlx_start_connection_authentication_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_connection_authentication_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_parse_get_basic_cfg_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);

// Firmware state and upload (cmd_firmware.cpp).
int stlx_start_uploadfile_status_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_uploadfile_status_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_uploadfile_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_uploadfile_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);

// Log-record management (cmd_logrecord.cpp).
int stlx_manage_log_record_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_manage_log_record_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);

// Short messages (cmd_message.cpp). The layout follows the text coding (DevTypeFlag & 0xF00) and
// the id width (DEV_TYPE_VER_4_NEWID).
struct MessageLayout {
    std::size_t messageBytes;
    std::size_t headBytes; // bytes ahead of the text
    bool utf16;
    int readType, addType, headsType;
};
MessageLayout MessageLayoutFor(std::uint32_t devTypeFlag);
int stlx_start_msggetbyidx_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_msggetbyidx_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_msgaddnew_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_msgaddnew_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_msggetallhead_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_msggetallhead_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_msgdelbyidx_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_msgdelbyidx_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);

// Stored photos (cmd_photo.cpp).
int stlx_start_picture_get_number_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_picture_get_number_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_picture_get_all_head_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_picture_get_all_head_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_picture_get_by_time_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_picture_get_by_time_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
int stlx_start_picture_del_by_time_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd);
int stlx_parse_picture_del_by_time_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
// Configuration reads and writes (cmd_config_rw.cpp): the builder or parser of a code, or null.
Builder ConfigBuilder(int code);
Parser ConfigParser(std::uint8_t answerCode);

// Shared by the parsers: the terminal and the pending state an answer needs, or null after the
// answer was dumped and dropped (the terminal then stays awaiting until its time-out).
STLX_DEV_STRU *AnswerDevice(STLX_MNG_STRU *m, int idx, const frame::FrameView &f);
PendingState *AnswerState(STLX_MNG_STRU *m, STLX_DEV_STRU *d, Slot s, const frame::FrameView &f);
// Both at once, with the answer marked as taken (awaiting cleared, frame counted); d is set.
PendingState *TakeAnswerState(STLX_MNG_STRU *m, int idx, const frame::FrameView &f, Slot slot, STLX_DEV_STRU *&d);
// Sends a builder's request (empty body when n is 0) with the terminal's machine id; the pending
// state of slot is released again when the send fails.
int SendRequest(STLX_MNG_STRU *m, STLX_DEV_STRU *d, Slot slot, std::uint8_t code, const std::uint8_t *body, std::size_t n);
// The identification sequence after an authentication answer or its time-out.
bool QueueIdentificationSequence(STLX_MNG_STRU *m, STLX_DEV_STRU *d);

} // namespace stlx
