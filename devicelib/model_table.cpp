/*
 * Sorts model designations into capability bits by plain text comparison, with no stored state.
 * The lookups cut the 8-byte field with TypeText, then test it against lists of whole names or
 * prefixes. DevTypeFlagForModel joins four of these answers into one word, from which
 * dev_type_to_fp_len later reads the template length. The lists are independent, so a new model
 * must be entered in each one that should recognise it.
 */
#include "devicelib/model_table.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

namespace stlx {
namespace {

// The designation is 8 bytes, terminated only when shorter.
std::string_view TypeText(const char *type8)
{
    // The view points into the caller's bytes and must not outlive them. YUMOR1YX fills all 8
    // bytes and has no terminator, hence the bound.
    return {type8, ::strnlen(type8, 8)};
}

// Case and spaces count: "J8 QEX" and "J8QEX" are different models here.
bool EqualsAny(std::string_view text, std::initializer_list<std::string_view> rows)
{
    for (auto row : rows)
        if (text == row)
            return true;
    return false;
}

bool BeginsWithAny(std::string_view text, std::initializer_list<std::string_view> rows)
{
    // A text shorter than the row cannot match, since substr then yields only the shorter text:
    // "VA" does not begin with "VAN".
    for (auto row : rows)
        if (text.substr(0, row.size()) == row)
            return true;
    return false;
}

std::uint32_t MainFlagWithoutRecordBit(std::string_view t)
{
    // The first match wins, so the order of the tests matters. D2KORA gets 0x1204 here; the D2
    // prefix below would give it 0x1102.
    if (t.empty() || EqualsAny(t, {"J8QEXNIA", "J8 QEX",   "D6QEX",    "D2KORA", "Q3E+-WUL", "Q3E+-DIR", "Q3E+-K",
                                   "J8 luma",  "Z4QEX",    "VA427",    "Z4",     "Z4EQEX",   "RU19",     "J8LUMA",
                                   "Z8QEX",    "LEBX4KQ8", "LEBX4KQ3", "KO-E6",  "B82QEX",   "YO578QEX"})
        || BeginsWithAny(t, {"VAN", "D9", "OJ24", "Q3", "q3"}))
        return 0x1204;
    if (BeginsWithAny(t, {"B3", "L7", "D2", "D6", "RU4"}) || t == "D2QEX")
        return 0x1102;
    if (t == "J8NQEX")
        return 0x1204;
    if (t == "KR4927KX")
        return 0x8204;
    if (t == "KR4927KE")
        return 0x4204;
    if (EqualsAny(t, {"YUMOR1X", "YUMOR1YX", "SUXO9KX", "YUMOR9X", "YUMOR9YX", "SUXO9KYX", "YU38X", "YU38YX", "YI71X", "YI71YX",
                      "Z6X"}))
        return 0x10204;
    if (EqualsAny(t, {"YUMOR1", "YUMOR1Y", "SUXO9K", "YUMOR9", "YUMOR9Y", "SUXO9KY", "YU38", "YI71", "Z6"}))
        return 0x80204;
    // Must stay ahead of the general MIRU prefix, which would otherwise give MIRU2X 0x20204
    // instead of 0x40204.
    if (t == "MIRU2TOQ" || BeginsWithAny(t, {"MIRU2YX", "MIRU2X", "MIRU2Y", "MIRU2OB"}))
        return 0x40204;
    if (BeginsWithAny(t, {"MIRU"}))
        return 0x20204;
    if (t == "UKTA5803")
        return 0x2204;
    if (BeginsWithAny(t, {"KVX"}) && !BeginsWithAny(t, {"KR492"}))
        return 0x1280;
    // An unknown model gets the same value as an empty designation, which leads to the 338-byte
    // template length.
    return 0x1204;
}

} // namespace

// 0x100000 is set for every model, so one that also gets 0x200000 from stlx_get_t_record_flag
// carries both bits.
std::uint32_t stlx_get_dev_type_flag(const char *type8)
{
    return MainFlagWithoutRecordBit(TypeText(type8)) | 0x100000u;
}

std::uint32_t stlx_get_t_record_flag(const char *type8)
{
    const auto t = TypeText(type8);
    if (BeginsWithAny(t, {"MIRU2YX", "MIRU2X", "MIRU2Y"})
        || EqualsAny(t, {"YUMOR1Y", "YUMOR1X", "YUMOR1YX", "YUMOR9Y", "YUMOR9X", "YUMOR9YX", "SUXO9KY", "SUXO9KX", "SUXO9KYX",
                         "YU38YX", "YU38X", "YI71YX", "YI71X", "Z6X"}))
        return 0x200000;
    return 0x100000;
}

// Narrower than the record flag: MIRU2X gets 0x200000 there but 0 here.
std::uint32_t stlx_get_picture_flag(const char *type8)
{
    return EqualsAny(TypeText(type8), {"MIRU2YX", "MIRU2Y", "YUMOR1Y", "YUMOR1YX", "YUMOR9Y", "YUMOR9YX", "SUXO9KY", "SUXO9KYX",
                                       "YU38YX", "YI71YX"})
               ? 0x400000
               : 0;
}

std::uint32_t stlx_get_face_flag(const char *type8)
{
    return EqualsAny(TypeText(type8),
                     {"YUMOR1", "YUMOR1Y",  "YUMOR1X", "YUMOR1YX", "YUMOR9", "YUMOR9Y", "YUMOR9X", "YUMOR9YX", "YU38", "YU38X",
                      "YU38YX", "SUXO9KYX", "YI71",    "YI71X",    "YI71YX", "SUXO9KX", "SUXO9K",  "SUXO9KY",  "Z6",   "Z6X"})
               ? 0x800000
               : 0;
}

// An empty or unlisted designation gets 0, unlike the main flag, which falls back to a usable
// default.
std::uint32_t stlx_get_machine_id_cmd_set(const char *type8)
{
    const auto t = TypeText(type8);
    if (EqualsAny(t, {"J8 QEX",   "J8NQEX",   "J8QEXNIA", "Z4",      "Z8",       "VA427",    "J8LUMA",  "MIRUSUXO", "LEBX4KQ8",
                      "LEBX4KQ3", "UKTA5803", "B82QEX",   "J8QEX",   "X4KQ3Q",   "X4KQ8Q ",  "D6QEX",   "IG309",    "MIRU2",
                      "YO578QEX", "OJ615",    "Z4EQEX",   "D2KORA",  "OJ24QEX",  "MIRU6",    "MIRU2YX", "MIRU2X",   "MIRU2Y",
                      "MIRU2OB",  "MIRU2TOQ", "YUMOR1",   "YUMOR1X", "YUMOR1Y",  "YUMOR1YX", "YUMOR9",  "YUMOR9X",  "YUMOR9Y",
                      "YUMOR9YX", "SUXO9K",   "SUXO9KX",  "SUXO9KY", "SUXO9KYX", "YU38",     "YU38X",   "YU38YX",   "YI71",
                      "YI71X",    "YI71YX",   "KO-E6",    "Z6",      "Z6X"})
        || BeginsWithAny(t, {"KR492", "RU19", "Z4QEX", "KVX", "Z8QE"}))
        return 1;
    return 0;
}

// YUMOR1YX gives 0x110204, 0x200000, 0x400000 and 0x800000, together 0xF10204.
std::uint32_t DevTypeFlagForModel(const char *type8)
{
    return stlx_get_dev_type_flag(type8) | stlx_get_t_record_flag(type8) | stlx_get_picture_flag(type8)
           | stlx_get_face_flag(type8);
}

int dev_type_to_fp_len(std::uint32_t devTypeFlag)
{
    // The mask keeps bits 12 to 19, so 0xF10204 becomes 0x10000 and yields 2052. The whole masked
    // value has to match: 0x1204 leaves 0x1000, and that or a mix of two length bits falls to 338.
    switch (devTypeFlag & 0xFF000u) {
    case 0x2000: return 2400;
    case 0x4000: return 2048;
    case 0x8000: return 6144;
    case 0x10000: return 2052;
    case 0x20000: return 15360;
    case 0x40000: return 2056;
    case 0x80000: return 1028;
    default: return 338;
    }
}

} // namespace stlx
