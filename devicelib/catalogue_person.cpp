// The catalogue rows of the person and template commands, the extended command and JSON.
#include "devicelib/person_commands.h"

namespace stlx {
namespace {

// Looks up the builder or parser of a person, template, extended or JSON command in two small
// constant tables. PersonBuilder and PersonParser stop at the first matching row and return null
// for a foreign code, without asking another catalogue. The same pairs also stand in the tables of
// catalogue.cpp, so a changed row has to be changed in both for the lookups to agree.
struct BuilderRow {
    int code;
    Builder builder;
};

struct ParserRow {
    std::uint8_t code;
    Parser parser;
};

const BuilderRow kBuilders[] = {
    {0x22, stlx_start_dlemployee_req},
    {0x23, stlx_start_ulemployee_req},
    {0x42, stlx_start_dlemployee_req},
    {0x43, stlx_start_ulemployee_req},
    {0x44, stlx_start_dlfingerprt_req},
    {0x45, stlx_start_ulfingerprt_req},
    {0x4C, stlx_start_del_employee_req},
    {0x5C, stlx_start_add_fingerprint_online_req},
    {0x60, stlx_start_cmd_json_req},
    {0x65, stlx_get_one_person_info_req},
    {0x6C, stlx_kvx_connect_req},
    {0x72, stlx_start_dlemployee_req},
    {0x73, stlx_start_ulemployee_req},
    {kCodePersonListScheduling, stlx_get_person_info_req},
};

// Three answer codes, 0xA2, 0xC2 and 0xF2, lead to one parser, as do 0xA3, 0xC3 and 0xF3.
const ParserRow kParsers[] = {
    {0xA2, stlx_parse_download_employee_rsp},
    {0xA3, stlx_parse_ulemployee_rsp},
    {0xC2, stlx_parse_download_employee_rsp},
    {0xC3, stlx_parse_ulemployee_rsp},
    {0xC4, stlx_parse_dlfingerprt_rsp},
    {0xC5, stlx_parse_ulfingerprt_rsp},
    {0xCC, stlx_parse_del_employee_rsp},
    {0xDC, stlx_parse_add_fingerprint_online_rsp},
    {0xE0, stlx_parse_cmd_json_rsp},
    {0xE5, stlx_parse_get_one_person_info_rsp},
    {0xEC, stlx_kvx_connect_rsp},
    {0xF2, stlx_parse_download_employee_rsp},
    {0xF3, stlx_parse_ulemployee_rsp},
};

} // namespace

Builder PersonBuilder(int code)
{
    for (const auto &row : kBuilders)
        if (row.code == code)
            return row.builder;
    // Null is the whole answer here: configuration codes such as 0x39 are not found.
    return nullptr;
}

Parser PersonParser(std::uint8_t answerCode)
{
    for (const auto &row : kParsers)
        if (row.code == answerCode)
            return row.parser;
    return nullptr;
}

} // namespace stlx
