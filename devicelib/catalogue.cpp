// The command catalogue: which builder sends a queued command and which parser takes an answer.
// A command whose builder is not listed here is refused by its export (-1) rather than queued.
#include "devicelib/commands.h"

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
    {0x3C, stlx_start_get_record_info_req},
};

const ParserRow kParsers[] = {
    {0x84, stlx_parse_connection_authentication_rsp},
    {0xB0, stlx_parse_get_basic_cfg_rsp},
    {0xBC, stlx_parse_getrecordinfo_rsp},
    {0xC8, stlx_parse_dev_identification_rsp},
};

} // namespace

Builder FindBuilder(int code)
{
    for (const auto &row : kBuilders)
        if (row.code == code)
            return row.builder;
    return nullptr;
}

Parser FindParser(std::uint8_t answerCode)
{
    for (const auto &row : kParsers)
        if (row.code == answerCode)
            return row.parser;
    return nullptr;
}

bool CommandBuilt(int code) { return FindBuilder(code) != nullptr; }

} // namespace stlx
