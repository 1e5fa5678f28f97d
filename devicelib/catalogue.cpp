// The command catalogue: which builder sends a queued command and which parser takes an answer.
// A command whose builder is not listed here is refused by its export (-1) rather than queued.
#include "devicelib/person_commands.h"

namespace stlx {
namespace {

struct BuilderRow {
    int code;
    Builder builder;
};

struct ParserRow {
    std::uint8_t code;
    Parser parser;
};

const BuilderRow kBuilders[] = {
    {0x04, stlx_start_connection_authentication_req},
    {0x0D, stlx_start_get_record_number_req},
    {0x3C, stlx_start_get_record_info_req},
    {0x40, auto_start_dlrecord_req},
    {0x41, stlx_start_uploadrecord_req},
    {0x4E, stlx_start_del_record_or_flag_req},
};

const ParserRow kParsers[] = {
    {0x84, stlx_parse_connection_authentication_rsp},
    {0x8D, stlx_parse_get_record_number_rsp},
    {0x8E, stlx_parse_get_record_by_time_rsp},
    {0xB0, stlx_parse_get_basic_cfg_rsp},
    {0xBC, stlx_parse_getrecordinfo_rsp},
    {0xC0, stlx_parse_dlrecord_rsp},
    {0xC1, stlx_parse_upload_record_rsp},
    {0xC8, stlx_parse_dev_identification_rsp},
    {0xCE, stlx_parse_del_record_or_flag_rsp},
    {0xDF, stlx_parse_live_send_attendance_rsp},
};

} // namespace

Builder FindBuilder(int code)
{
    for (const auto &row : kBuilders)
        if (row.code == code)
            return row.builder;
    if (Builder b = ConfigBuilder(code))
        return b;
    return PersonBuilder(code);
}

Parser FindParser(std::uint8_t answerCode)
{
    for (const auto &row : kParsers)
        if (row.code == answerCode)
            return row.parser;
    if (Parser p = ConfigParser(answerCode))
        return p;
    return PersonParser(answerCode);
}

bool CommandBuilt(int code) { return FindBuilder(code) != nullptr; }

} // namespace stlx
