// The command catalogue: which builder sends a queued command and which parser takes an answer.
// A command whose builder is not listed here is refused by its export (-1) rather than queued.
#include "devicelib/person_commands.h"

namespace stlx {
namespace {

// Two constant tables turn a command code into the function that sends it and an answer code into
// the function that takes it. FindBuilder and FindParser walk their table from the top and, when
// no row fits, hand the code on to the configuration catalogue behind ConfigBuilder and
// ConfigParser. A null pointer from both steps means that the code is unknown, and CommandBuilt
// turns just that into a yes or no. The tables are read-only, so lookups share no changing state.
struct BuilderRow {
    int code;
    Builder builder;
};

struct ParserRow {
    std::uint8_t code;
    Parser parser;
};

// Codes such as 0x22, 0x42 and 0x72 share one builder; only the code in the queued node tells them
// apart. A code must stand here once, because the search stops at the first match.
const BuilderRow kBuilders[] = {
    {0x04, stlx_start_connection_authentication_req},
    {0x0D, stlx_start_get_record_number_req},
    {0x10, stlx_start_uploadfile_req},
    {0x11, stlx_start_uploadfile_status_req},
    {0x13, stlx_manage_log_record_req},
    {0x22, stlx_start_dlemployee_req},
    {0x23, stlx_start_ulemployee_req},
    {0x2A, stlx_start_picture_get_number_req},
    {0x2B, stlx_start_picture_get_all_head_req},
    {0x2C, stlx_start_picture_get_by_time_req},
    {0x2D, stlx_start_picture_del_by_time_req},
    {0x3C, stlx_start_get_record_info_req},
    {0x40, auto_start_dlrecord_req},
    {0x41, stlx_start_uploadrecord_req},
    {0x42, stlx_start_dlemployee_req},
    {0x43, stlx_start_ulemployee_req},
    {0x44, stlx_start_dlfingerprt_req},
    {0x45, stlx_start_ulfingerprt_req},
    {0x4C, stlx_start_del_employee_req},
    {0x4E, stlx_start_del_record_or_flag_req},
    {0x56, stlx_start_msggetbyidx_req},
    {0x57, stlx_start_msgaddnew_req},
    {0x58, stlx_start_msggetallhead_req},
    {0x59, stlx_start_msgdelbyidx_req},
    {0x5C, stlx_start_add_fingerprint_online_req},
    {0x60, stlx_start_cmd_json_req},
    {0x65, stlx_get_one_person_info_req},
    {0x6C, stlx_kvx_connect_req},
    {0x72, stlx_start_dlemployee_req},
    {0x73, stlx_start_ulemployee_req},
    {kCodePersonListScheduling, stlx_get_person_info_req},
};

// An answer carries its request's code with the top bit set, so 0x0D is answered by 0x8D. 0x8E,
// 0xC8 and 0xDF have no builder under 0x0E, 0x48 or 0x5F. 0xB0 has to be listed here because
// ConfigParser returns null for it.
const ParserRow kParsers[] = {
    {0x84, stlx_parse_connection_authentication_rsp},
    {0x8D, stlx_parse_get_record_number_rsp},
    {0x8E, stlx_parse_get_record_by_time_rsp},
    {0x90, stlx_parse_uploadfile_rsp},
    {0x91, stlx_parse_uploadfile_status_rsp},
    {0x93, stlx_manage_log_record_rsp},
    {0xA2, stlx_parse_download_employee_rsp},
    {0xA3, stlx_parse_ulemployee_rsp},
    {0xAA, stlx_parse_picture_get_number_rsp},
    {0xAB, stlx_parse_picture_get_all_head_rsp},
    {0xAC, stlx_parse_picture_get_by_time_rsp},
    {0xAD, stlx_parse_picture_del_by_time_rsp},
    {0xB0, stlx_parse_get_basic_cfg_rsp},
    {0xBC, stlx_parse_getrecordinfo_rsp},
    {0xC0, stlx_parse_dlrecord_rsp},
    {0xC1, stlx_parse_upload_record_rsp},
    {0xC2, stlx_parse_download_employee_rsp},
    {0xC3, stlx_parse_ulemployee_rsp},
    {0xC4, stlx_parse_dlfingerprt_rsp},
    {0xC5, stlx_parse_ulfingerprt_rsp},
    {0xC8, stlx_parse_dev_identification_rsp},
    {0xCC, stlx_parse_del_employee_rsp},
    {0xCE, stlx_parse_del_record_or_flag_rsp},
    {0xD6, stlx_parse_msggetbyidx_rsp},
    {0xD7, stlx_parse_msgaddnew_rsp},
    {0xD8, stlx_parse_msggetallhead_rsp},
    {0xD9, stlx_parse_msgdelbyidx_rsp},
    {0xDC, stlx_parse_add_fingerprint_online_rsp},
    {0xDF, stlx_parse_live_send_attendance_rsp},
    {0xE0, stlx_parse_cmd_json_rsp},
    {0xE5, stlx_parse_get_one_person_info_rsp},
    {0xEC, stlx_kvx_connect_rsp},
    {0xF2, stlx_parse_download_employee_rsp},
    {0xF3, stlx_parse_ulemployee_rsp},
};

} // namespace

Builder FindBuilder(int code)
{
    for (const auto &row : kBuilders)
        if (row.code == code)
            return row.builder;
    // Reached only without a row above: 0x39 is not in the table, so ConfigBuilder decides about
    // it.
    return ConfigBuilder(code);
}

Parser FindParser(std::uint8_t answerCode)
{
    for (const auto &row : kParsers)
        if (row.code == answerCode)
            return row.parser;
    // 0xB9 has no row here and goes on to ConfigParser, which finds it through request code 0x39.
    return ConfigParser(answerCode);
}

bool CommandBuilt(int code)
{
    return FindBuilder(code) != nullptr;
}

} // namespace stlx
