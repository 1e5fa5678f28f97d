#pragma once
// The model table: a terminal's 8-byte model designation decides its capability word (DevTypeFlag)
// and which machine-id commands it takes.
#include <cstdint>

namespace stlx {

std::uint32_t stlx_get_dev_type_flag(const char *type8);      // main flag, 0x100000 included
std::uint32_t stlx_get_t_record_flag(const char *type8);      // 0x200000 or 0x100000
std::uint32_t stlx_get_picture_flag(const char *type8);       // 0x400000 or 0
std::uint32_t stlx_get_face_flag(const char *type8);          // 0x800000 or 0
std::uint32_t stlx_get_machine_id_cmd_set(const char *type8); // 1 or 0

// The whole word for an accepted identification answer.
std::uint32_t DevTypeFlagForModel(const char *type8);

// Fingerprint template length by the template-length bits of DevTypeFlag.
int dev_type_to_fp_len(std::uint32_t devTypeFlag);

} // namespace stlx
