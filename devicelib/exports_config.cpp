// Exports of the configuration commands: check the arguments, build the command body, queue it.
#include "devicelib/exports_common.h"

#include <cstring>

using namespace stlx;

namespace {

// Rejects a null block before anything is queued. The length is taken on trust from the export, so
// the caller's memory must hold at least n readable bytes.
int QueueBlock(STLX_HANDLE h, int i, int code, const void *block, std::size_t n)
{
    if (!block)
        return -1;
    return QueueCommand(h, i, code, block, n);
}

// Keeps the low 8 bits of value, so 256 would go out as 0; exports with a limited range check it
// before they call this. The address of a local is enough because QueueCommand queues a copy of
// the body.
int QueueByte(STLX_HANDLE h, int i, int code, int value)
{
    const std::uint8_t body = static_cast<std::uint8_t>(value);
    return QueueCommand(h, i, code, &body, 1);
}

} // namespace

extern "C" {

// As in the other exports, a result of 1 means that the request was queued, not that the terminal
// has answered. Reads without a parameter of their own go through QueueIndexCommand, which
// supplies the index as the body.
STLX_API int Stlx_GetBasicConfigInfo(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x30);
}
STLX_API int Stlx_SetBasicConfigInfo(STLX_HANDLE h, int i, const STLX_BASIC_CFG_STRU *cfg)
{
    // sizeof does not evaluate its operand, so a null cfg is not dereferenced here and QueueBlock
    // can still refuse it.
    return QueueBlock(h, i, 0x31, cfg, sizeof *cfg);
}
STLX_API int Stlx_GetBasicConfigInfo2(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x32);
}
STLX_API int Stlx_SetBasicConfigInfo2(STLX_HANDLE h, int i, const STLX_BASIC_CFG2_STRU *cfg)
{
    return QueueBlock(h, i, 0x33, cfg, sizeof *cfg);
}
STLX_API int Stlx_GetBasicConfigInfo3(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x34);
}
STLX_API int Stlx_SetBasicConfigInfo3(STLX_HANDLE h, int i, const STLX_BASIC_CFG3_STRU *cfg)
{
    return QueueBlock(h, i, 0x35, cfg, sizeof *cfg);
}
STLX_API int Stlx_GetBasicConfigInfo5(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x61);
}
STLX_API int Stlx_SetBasicConfigInfo5(STLX_HANDLE h, int i, const uint8_t *block96)
{
    // The size is written out because the parameter is a plain pointer: sizeof *block96 would be
    // 1. The same holds for the other raw blocks, whose callers must supply the full length.
    return QueueBlock(h, i, 0x62, block96, 96);
}
STLX_API int Stlx_GetNetConfig(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x3A);
}
STLX_API int Stlx_SetNetConfig(STLX_HANDLE h, int i, const STLX_NETCFG_STRU *cfg)
{
    return QueueBlock(h, i, 0x3B, cfg, sizeof *cfg);
}
STLX_API int Stlx_GetSNConfig(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x24);
}
STLX_API int Stlx_SetSNConfig(STLX_HANDLE h, int i, const uint8_t *serial16)
{
    return QueueBlock(h, i, 0x25, serial16, 16);
}
STLX_API int Stlx_GetTime(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x38);
}

// Queues seven 32-bit integers, 28 bytes, in host byte order. The date and time values are not
// range-checked here. A result of -2 means the copy could not be queued, which keeps it apart from
// the -1 for a bad handle or index.
STLX_API int Stlx_SetTime(STLX_HANDLE h, int i, int year, int month, int day, int hour, int minute, int second)
{
    const std::int32_t body[7] = {0, year, month, day, hour, minute, second}; // tick field, then the six values
    return QueueCommand(h, i, 0x39, body, sizeof body, -2);
}

STLX_API int Stlx_GetDSTParam(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x1A);
}
STLX_API int Stlx_SetDSTParam(STLX_HANDLE h, int i, const uint8_t *block16)
{
    return QueueBlock(h, i, 0x1B, block16, 16);
}
STLX_API int Stlx_GetAdminCardnumberPassword(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x1C);
}

STLX_API int Stlx_SetAdminCardnumberPassword(STLX_HANDLE h, int i, const uint8_t *data, int length)
{
    // Checked as a signed number before the cast: a length of -1 would otherwise turn into a huge
    // size_t.
    if (length < 1 || length > static_cast<int>(frame::kMaxBody))
        return -1;
    return QueueBlock(h, i, 0x1D, data, static_cast<std::size_t>(length));
}

STLX_API int Stlx_GetDevExtInfo(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x7A);
}
STLX_API int Stlx_SetDevExtInfo(STLX_HANDLE h, int i, const STLX_DEV_EXT_INFO_STRU *info)
{
    return QueueBlock(h, i, 0x7B, info, sizeof *info);
}
STLX_API int Stlx_GetMachineId(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x46);
}

// The index still selects the terminal to address; the new id is only the 4-byte body, in host
// byte order.
STLX_API int Stlx_SetMachineId(STLX_HANDLE h, int i, uint32_t newMachineId)
{
    return QueueCommand(h, i, 0x47, &newMachineId, 4);
}

STLX_API int Stlx_GetServiceURL(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x0A);
}
STLX_API int Stlx_SetServiceURL(STLX_HANDLE h, int i, const uint8_t *block104)
{
    return QueueBlock(h, i, 0x0B, block104, 104);
}
STLX_API int Stlx_GetInfomationCode(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x4A);
}

STLX_API int Stlx_SetInfomationCode(STLX_HANDLE h, int i, const uint8_t *code, int length)
{
    // Two code lengths exist, 10 and 20 bytes, and the length goes on as the body size, so it must
    // match what code points to.
    if (length != 10 && length != 20)
        return -1;
    return QueueBlock(h, i, 0x4B, code, static_cast<std::size_t>(length));
}

STLX_API int Stlx_GetBellInfo(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x54);
}

// Bells run from 0 to 29. The weekdays value is not checked and keeps its low 8 bits: bell 2 at
// 7:30 with weekdays 62 gives the body 2, 7, 30, 62.
STLX_API int Stlx_SetBellInfo(STLX_HANDLE h, int i, int bell, int hour, int minute, int weekdays)
{
    if (bell < 0 || bell >= 30 || hour < 0 || hour >= 24 || minute < 0 || minute >= 60)
        return -1;
    const std::uint8_t body[4] = {static_cast<std::uint8_t>(bell), static_cast<std::uint8_t>(hour),
                                  static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(weekdays)};
    return QueueCommand(h, i, 0x55, body, 4);
}

STLX_API int Stlx_GetUserAttendanceStatusInfo(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x70);
}

STLX_API int Stlx_SetUserAttendanceStatusInfo(STLX_HANDLE h, int i, const uint8_t *block168)
{
    // This test cannot be left to the queueing helper, because the count is read from the block
    // first.
    if (!block168)
        return -1;
    std::int32_t count = 0;
    // Copied with memcpy because a byte pointer need not be aligned for a 32-bit read. All 168
    // bytes are queued for either count, so the caller's block must be full size even with 80.
    std::memcpy(&count, block168, 4);
    if (count != 80 && count != 160)
        return -1;
    return QueueCommand(h, i, 0x71, block168, 168);
}

STLX_API int Stlx_GetStatusSwitch(STLX_HANDLE h, int i, int slot)
{
    // Both ends are valid, which makes 17 slots, 0 to 16.
    if (slot < 0 || slot > 16)
        return -1;
    return QueueByte(h, i, 0x20, slot);
}
STLX_API int Stlx_SetStatusSwitch(STLX_HANDLE h, int i, const uint8_t *block32)
{
    return QueueBlock(h, i, 0x21, block32, 32);
}
STLX_API int Stlx_GetStatusSwitch_EXT(STLX_HANDLE h, int i, int weekday)
{
    return QueueByte(h, i, 0x68, weekday);
}
STLX_API int Stlx_SetStatusSwitch_EXT(STLX_HANDLE h, int i, const uint8_t *block44)
{
    return QueueBlock(h, i, 0x69, block44, 44);
}

STLX_API int Stlx_GetPeriodTime(STLX_HANDLE h, int i, int period)
{
    // Period 32 is still accepted, so 33 values are valid, 0 to 32.
    if (period < 0 || period > 32)
        return -1;
    return QueueByte(h, i, 0x50, period);
}
STLX_API int Stlx_SetPeriodTime(STLX_HANDLE h, int i, const uint8_t *block29)
{
    return QueueBlock(h, i, 0x51, block29, 29);
}

STLX_API int Stlx_GetTeamInfo(STLX_HANDLE h, int i, int group)
{
    if (group < 0 || group > 16)
        return -1;
    return QueueByte(h, i, 0x52, group);
}
STLX_API int Stlx_SetTeamInfo(STLX_HANDLE h, int i, const uint8_t *block5)
{
    return QueueBlock(h, i, 0x53, block5, 5);
}

// Shares code 0x52 with Stlx_GetTeamInfo but sends three bytes instead of one.
STLX_API int Stlx_GetTeamInfo2(STLX_HANDLE h, int i, int group, int a, int b)
{
    if (group < 0 || group > 16)
        return -1;
    // The body runs in the reverse of the parameter order: group 3, a 1, b 2 gives 2, 1, 3. Only
    // group is range-checked; a and b keep their low 8 bits.
    const std::uint8_t body[3] = {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(group)};
    return QueueCommand(h, i, 0x52, body, 3);
}
STLX_API int Stlx_SetTeamInfo2(STLX_HANDLE h, int i, const uint8_t *block8)
{
    // Same code as Stlx_SetTeamInfo, with 8 bytes instead of 5; the body size is what tells the
    // two forms apart.
    return QueueBlock(h, i, 0x53, block8, 8);
}

STLX_API int Stlx_ConnectionAuthentication(STLX_HANDLE h, int i, const STLX_AUTH_STRU *auth)
{
    return QueueBlock(h, i, 0x04, auth, sizeof *auth);
}

STLX_API int Stlx_SetDevCurrentStatus(STLX_HANDLE h, int i, const uint8_t *block96)
{
    // The null test must stay first, since the second test reads byte 1 of the block, where 0, 1
    // and 2 are accepted.
    if (!block96 || block96[1] > 2)
        return -1;
    // The one export here that passes NeedRunning::No, so the target check does not insist on a
    // running manager. The -1 is the usual noMemory result, spelled out only to reach the last
    // parameter.
    return QueueCommand(h, i, 0x63, block96, 96, -1, NeedRunning::No);
}

STLX_API int Stlx_GetCardNo(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x7E);
}
STLX_API int Stlx_ClearAdministratFlag(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x3D);
}
STLX_API int Stlx_GetSpecialStatus(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x2F);
}
STLX_API int Stlx_InitUserArea(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x4D);
}
STLX_API int Stlx_InitSystem(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x4F);
}

STLX_API int Stlx_RebootDevice(STLX_HANDLE h, int i)
{
    // The 15 bytes other than the function code stay zero, and the whole block is sent although
    // the function takes no data.
    std::uint8_t block[16] = {};
    block[4] = 0x60; // extended function "reboot", no data
    return QueueCommand(h, i, 0x2E, block, sizeof block, -2);
}

STLX_API int STlx_ForcedUnlock(STLX_HANDLE h, int i, const uint8_t *block6)
{
    // Null is a valid choice here, unlike in the block exports: it queues the 4-byte index form of
    // the same command instead of the caller's 6 bytes.
    if (!block6)
        return QueueIndexCommand(h, i, 0x5E);
    return QueueCommand(h, i, 0x5E, block6, 6);
}

STLX_API int Stlx_GetWIFI_INFO_REQ(STLX_HANDLE h, int i, int selector)
{
    return QueueByte(h, i, 0x6E, selector);
}
STLX_API int Stlx_SetWIFI_INFO_REQ(STLX_HANDLE h, int i, const uint8_t *block132)
{
    return QueueBlock(h, i, 0x6F, block132, 132);
}
STLX_API int Stlx_GetGPRS_INFO_REQ(STLX_HANDLE h, int i)
{
    return QueueIndexCommand(h, i, 0x16);
}
STLX_API int Stlx_SetGPRS_INFO_REQ(STLX_HANDLE h, int i, const uint8_t *block108)
{
    return QueueBlock(h, i, 0x17, block108, 108);
}
STLX_API int Stlx_SetGPRS_INFO_REQ2(STLX_HANDLE h, int i, const uint8_t *block80)
{
    // The shorter form of command 0x17: 80 bytes where Stlx_SetGPRS_INFO_REQ queues 108, so a
    // caller must pick the export that fits its block.
    return QueueBlock(h, i, 0x17, block80, 80);
}

} // extern "C"
