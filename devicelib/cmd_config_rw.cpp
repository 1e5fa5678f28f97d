// Configuration reads and writes. Most families are one row of the table below: the request
// code, its pending-state slot, what goes out and what the answer posts. The families with a
// layout of their own (clock, machine number, status switches, door-access groups, ...) have
// their own builder or parser further down. Every parser reads only as far as the body it got;
// a body shorter than its layout is posted as a refusal.
#include "devicelib/commands.h"

#include <cstring>

namespace stlx {
namespace {

// Sends configuration commands and turns their answers into posted results. ConfigBuilder picks
// the builder for a queued node; the builder makes a pending state in a slot and sends one frame.
// ConfigParser picks the parser for the answer, which frees the slot and, as a rule, posts the
// machine id and result with the data behind them. The pending state links the two halves, so a
// busy slot refuses another request. SimpleBuilder and SimpleParser take what differs between
// families from kRows, while other layouts have functions of their own.
enum class Out {
    Empty,     // the node is the index: empty body
    Node,      // the whole node is the body
    NodeFirst, // the first `sendBytes` bytes of the node
};

enum class In {
    Common,     // MachineId and Result only (payloadSize may add zeros behind)
    Copy,       // the answer body behind MachineId and Result, cut to the payload, zero-filled
    CopyAlways, // the same, also when refused
};

// One family of the table. payloadSize counts the whole posted result, including the eight bytes
// of MachineId and Result: get_sn has 24 for a layout of 16. sendBytes matters only with
// Out::NodeFirst, and a layout or needFlag of 0 asks for nothing.
struct Row {
    std::uint8_t code;
    const char *name;
    Slot slot;
    int resultType;
    Out out;
    std::size_t sendBytes;
    In in;
    std::size_t payloadSize;
    std::size_t layout;     // answer body an accepted read needs
    std::uint32_t needFlag; // capability bit the terminal must have, else done without a frame
};

constexpr std::uint32_t kTRecordBit = DEV_TYPE_FLAG_T_RECORD;
constexpr std::uint32_t kRecordBit = DEV_TYPE_FLAG_ATT_RECORD;

// Codes must be unique and below 0x80, because the answer's row is found by clearing the top bit.
// Reading and writing the serial number share a slot, as do reading and writing the network
// settings, so one has to finish before the other can start.
const Row kRows[] = {
    {0x0A, "get_url", Slot::UrlGet, STLX_RES_GET_URL, Out::Empty, 0, In::Copy, 112, 104, 0},
    {0x0B, "set_url", Slot::UrlSet, STLX_RES_SET_URL, Out::Node, 0, In::Common, 8, 0, 0},
    {0x1A, "get_dst_param", Slot::DstGet, STLX_RES_GET_DST_PARAM, Out::Empty, 0, In::Copy, 24, 16, 0},
    {0x1B, "set_dst_param", Slot::DstSet, STLX_RES_SET_DST_PARAM, Out::Node, 0, In::Common, 8, 0, 0},
    {0x1C, "get_admin_num_pwd", Slot::AdminGet, STLX_RES_GET_ADMIN_NUM_PWD, Out::Empty, 0, In::Copy, 24, 0, 0},
    {0x1D, "set_admin_num_pwd", Slot::AdminSet, STLX_RES_SET_ADMIN_NUM_PWD, Out::Node, 0, In::Common, 8, 0, 0},
    {0x20, "get_status_switch", Slot::StatusSwitchGet, STLX_RES_GET_STATUS_SWITCH, Out::Node, 0, In::Copy, 40, 0, kTRecordBit},
    {0x21, "set_status_switch", Slot::StatusSwitchSet, STLX_RES_SET_STATUS_SWITCH, Out::NodeFirst, 30, In::Common, 8, 0,
     kTRecordBit},
    {0x24, "get_sn", Slot::SerialNumber, STLX_RES_GET_SN, Out::Empty, 0, In::Copy, 24, 16, 0},
    {0x25, "set_sn", Slot::SerialNumber, STLX_RES_SET_SN, Out::Node, 0, In::Common, 24, 0, 0},
    {0x34, "get_basic_cfg3", Slot::BasicCfg3Get, STLX_RES_GET_BASIC_CFG3, Out::Empty, 0, In::Copy, 24, 15, 0},
    {0x35, "set_basic_cfg3", Slot::BasicCfg3Set, STLX_RES_SET_BASIC_CFG3, Out::Node, 0, In::Common, 8, 0, 0},
    {0x3A, "getnetcfg", Slot::NetCfg, STLX_RES_GETNETCFG, Out::Empty, 0, In::Copy, 36, 27, 0},
    {0x3B, "setnetcfg", Slot::NetCfg, STLX_RES_SETNETCFG, Out::Node, 0, In::Common, 8, 0, 0},
    {0x3D, "clear_administrat_flag", Slot::ClearAdmin, STLX_RES_CLEAR_ADMINISTRAT_FLAG, Out::Empty, 0, In::Common, 8, 0, 0},
    {0x4B, "set_infomationcode", Slot::InfoCodeSet, STLX_RES_SET_INFOMATIONCODE, Out::Node, 0, In::Common, 8, 0, 0},
    {0x4D, "init_user_area", Slot::InitUserArea, STLX_RES_INIT_USER_AREA, Out::Empty, 0, In::Common, 8, 0, 0},
    {0x4F, "init_system", Slot::InitSystem, STLX_RES_INIT_SYSTEM, Out::Empty, 0, In::Common, 8, 0, 0},
    {0x50, "get_period_time", Slot::PeriodGet, STLX_RES_GET_PERIOD_TIME, Out::Node, 0, In::Copy, 36, 28, 0},
    {0x51, "set_period_time", Slot::PeriodSet, STLX_RES_SET_PERIOD_TIME, Out::Node, 0, In::Common, 8, 0, 0},
    {0x54, "get_bell_info", Slot::BellGet, STLX_RES_GET_BELL_INFO, Out::Empty, 0, In::Copy, 100, 0, 0},
    {0x55, "set_bell_info", Slot::BellSet, STLX_RES_SET_BELL_INFO, Out::Node, 0, In::Common, 8, 0, 0},
    {0x61, "get_basic_cfg5", Slot::BasicCfg5Get, STLX_RES_GET_BASIC_CFG5, Out::Empty, 0, In::Copy, 104, 96, 0},
    {0x62, "set_basic_cfg5", Slot::BasicCfg5Set, STLX_RES_SET_BASIC_CFG5, Out::Node, 0, In::Common, 8, 0, 0},
    {0x63, "set_dev_status", Slot::DevStatus, STLX_RES_SET_DEV_STATUS, Out::Node, 0, In::Common, 8, 0, 0},
    {0x68, "get_status_switch_ext", Slot::StatusSwitchExtGet, STLX_RES_GET_STATUS_SWITCH_EXT, Out::Node, 0, In::Copy, 52, 0,
     kRecordBit},
    {0x69, "set_status_switch_ext", Slot::StatusSwitchExtSet, STLX_RES_SET_STATUS_SWITCH_EXT, Out::NodeFirst, 41, In::Common, 8,
     0, kRecordBit},
    {0x6E, "get_wifi_info", Slot::WifiGet, STLX_RES_GET_WIFI_INFO, Out::Node, 0, In::CopyAlways, 136, 0, 0},
    {0x6F, "set_wifi_info", Slot::WifiSet, STLX_RES_SET_WIFI_INFO, Out::Node, 0, In::Common, 8, 0, 0},
    {0x17, "set_gprs_info", Slot::GprsSet, STLX_RES_SET_GPRS_INFO, Out::Node, 0, In::Common, 8, 0, 0},
    {0x71, "set_user_attenance_status", Slot::AttStatusSet, STLX_RES_SET_USER_ATTENDANCE_STATUS, Out::Node, 0, In::Common, 8, 0,
     0},
    {0x7A, "get_dev_ext_info", Slot::ExtInfoGet, STLX_RES_GET_DEV_EXT_INFO, Out::Empty, 0, In::Copy, 328, 320, 0},
    {0x7B, "set_dev_ext_info", Slot::ExtInfoSet, STLX_RES_SET_DEV_EXT_INFO, Out::Node, 0, In::Common, 8, 0, 0},
    {0x31, "set_basic_cfg", Slot::BasicCfgSet, STLX_RES_SET_BASIC_CFG, Out::Node, 0, In::Common, 8, 0, 0},
    {0x33, "set_basic_cfg2", Slot::BasicCfg2Set, STLX_RES_SET_BASIC_CFG2, Out::Node, 0, In::Common, 8, 0, 0},
    {0x39, "settime", Slot::TimeSet, STLX_RES_SETTIME, Out::Node, 0, In::Common, 8, 0, 0},
    {0x5E, "forced_unlock", Slot::ForcedUnlock, STLX_RES_FORCED_UNLOCK, Out::Node, 0, In::Common, 8, 0, 0},
    // Reads with a layout of their own: the row gives the request, a parser below the answer.
    {0x30, "get_basic_cfg", Slot::BasicCfgGet, STLX_RES_GET_BASIC_CFG, Out::Empty, 0, In::Common, 8, 0, 0},
    {0x32, "get_basic_cfg2", Slot::BasicCfg2Get, STLX_RES_GET_BASIC_CFG2, Out::Empty, 0, In::Common, 8, 0, 0},
    {0x38, "gettime", Slot::TimeGet, STLX_RES_GETTIME, Out::Empty, 0, In::Common, 8, 0, 0},
    {0x4A, "get_infomationcode", Slot::InfoCodeGet, STLX_RES_GET_INFOMATIONCODE, Out::Empty, 0, In::Common, 8, 0, 0},
    {0x70, "get_user_attenance_status", Slot::AttStatusGet, STLX_RES_GET_USER_ATTENDANCE_STATUS, Out::Empty, 0, In::Common, 8, 0,
     0},
    {0x7E, "get_card_no", Slot::CardNo, STLX_RES_GET_CARD_NO, Out::Empty, 0, In::Common, 8, 0, 0},
    {0x2F, "get_special_status", Slot::SpecialStatus, STLX_RES_GET_SPECIAL_STATUS, Out::Empty, 0, In::Common, 8, 0, 0},
    {0x16, "get_gprs_info", Slot::GprsGet, STLX_RES_GET_GPRS_INFO, Out::Empty, 0, In::Common, 8, 0, 0},
};

// The pointer leads into the constant table and stays valid; null means that no row has this code.
const Row *RowOf(std::uint8_t code)
{
    for (const auto &row : kRows)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The body that goes out for a node, by the family's layout.
std::vector<std::uint8_t> BodyFor(const Row &row, const CmdNode &cmd)
{
    const auto &n = cmd.body;
    switch (row.code) {
    case 0x31: { // basic configuration 1: password as digit count and 20 bits, then the settings
        // An empty body is the sign for a bad node: SimpleBuilder drops the command when a body is
        // needed.
        if (n.size() < sizeof(STLX_BASIC_CFG_STRU))
            return {};
        STLX_BASIC_CFG_STRU c;
        std::memcpy(&c, n.data(), sizeof c);
        // Six digits and password 123456 (0x1E240) give 61 E2 40. The digit count shares its byte
        // with password bits 16 to 19, so a password has room for 20 bits. The two formats are
        // packed in the same way, date format in the upper half. The terminal's answer is unpacked
        // in the same manner.
        return {static_cast<std::uint8_t>(c.PasswordDigits * 16 + ((c.Password >> 16) & 0x0F)),
                static_cast<std::uint8_t>(c.Password >> 8),
                static_cast<std::uint8_t>(c.Password),
                c.SleepTime,
                c.Volume,
                c.Language,
                static_cast<std::uint8_t>(c.DateFormat * 16 + c.TimeFormat),
                c.Setting10,
                c.Setting11,
                c.Setting12};
    }
    case 0x33: { // basic configuration 2: the threshold as 24 bits big-endian
        if (n.size() < sizeof(STLX_BASIC_CFG2_STRU))
            return {};
        STLX_BASIC_CFG2_STRU c;
        std::memcpy(&c, n.data(), sizeof c);
        // The body is 8 settings, 3 threshold bytes and 4 more settings, 15 in all, the length
        // ParseBasicCfg2 asks for. A threshold of 1000 goes out as 00 03 E8.
        std::vector<std::uint8_t> b(c.Settings, c.Settings + 8);
        b.resize(11);
        frame::PutBe(b.data() + 8, c.RecordAlarmThreshold, 3);
        b.insert(b.end(), c.Settings2, c.Settings2 + 4);
        return b;
    }
    case 0x39: { // clock: six bytes from the low bytes of the six values, the year less 2000
        if (n.size() < 28)
            return {};
        // Seven 32-bit values are copied, but v[0] is not sent. A year of 2024 goes out as 24; as
        // only one byte is kept, years outside 2000 to 2255 would wrap.
        std::int32_t v[7];
        std::memcpy(v, n.data(), sizeof v);
        return {static_cast<std::uint8_t>(v[1] - 2000), static_cast<std::uint8_t>(v[2]), static_cast<std::uint8_t>(v[3]),
                static_cast<std::uint8_t>(v[4]),        static_cast<std::uint8_t>(v[5]), static_cast<std::uint8_t>(v[6])};
    }
    case 0x71: { // attendance-status list: its n + 1 bytes, then n zero bytes
        if (n.size() < 168)
            return {};
        // Only lists of 80 or 160 are taken. Together with the size test above, this keeps the
        // copy inside the node: 160 needs 4 + 161 of its 168 bytes.
        std::int32_t count = 0;
        std::memcpy(&count, n.data(), 4);
        if (count != 80 && count != 160)
            return {};
        std::vector<std::uint8_t> b(n.begin() + 4, n.begin() + 4 + std::min<long>(count + 1, 164));
        // Brings the body to 161 bytes for 80 entries and 321 for 160, the two lengths that
        // ParseAttendanceStatus recognises in an answer.
        b.resize(static_cast<std::size_t>(2 * count + 1), 0);
        return b;
    }
    case 0x5E: // door opening: the stored index means "no block"
        return n.size() == 6 ? n : std::vector<std::uint8_t>{};
    default: break;
    }
    // Families without a special case above follow their row. For NodeFirst the smaller of
    // sendBytes and the node's size is taken, so a short node is sent whole rather than read past
    // its end.
    switch (row.out) {
    case Out::Empty: return {};
    case Out::Node: return n;
    case Out::NodeFirst: return std::vector<std::uint8_t>(n.begin(), n.begin() + std::min(row.sendBytes, n.size()));
    }
    return {};
}

// Sends a command of the table. Everything that can refuse the node comes before NewState, so a
// dropped or unsupported command leaves no pending state that would block its slot.
int SimpleBuilder(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const Row *row = RowOf(static_cast<std::uint8_t>(cmd.code));
    if (!row || d->State(row->slot))
        return -1;
    if (row->needFlag && !(d->DevTypeFlag & row->needFlag))
        return 1; // the terminal has no such function: done without a frame, no result follows
    const std::vector<std::uint8_t> body = BodyFor(*row, cmd);
    // Door opening is the one Out::Node family that may go out with an empty body, which has a
    // meaning of its own there.
    const bool needsBody = row->out != Out::Empty && !(row->code == 0x5E);
    if (needsBody && body.empty()) {
        STLX_ALM("%s param is err ...", d->description);
        return kBuilderDrop;
    }
    PendingState *s = NewState(d, row->slot, m->currentTick);
    if (!s)
        return -1;
    if (!cmd.body.empty())
        s->value[0] = cmd.body[0]; // the requested index of slot, period and group reads
    return SendRequest(m, d, row->slot, row->code, body.data(), body.size());
}

// Takes the answer to a table command. The row comes from the request code inside the answer code,
// 0xA4 giving 0x24, and without a pending state in the row's slot the answer is not accepted.
int SimpleParser(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    const Row *row = RowOf(f.code & 0x7F);
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    PendingState *s = row ? AnswerState(m, d, row->slot, f) : nullptr;
    if (!s)
        return -1;
    TakeAnswer(d);
    // Copied out first, because s must not be used once the state is freed.
    const std::int32_t index = s->value[0];
    FreeState(d, row->slot);
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    // With a layout of 0 this is true for every length, so such reads accept a short or empty
    // body.
    const bool whole = f.body.size() >= row->layout;
    const bool copy = row->in == In::CopyAlways || (row->in == In::Copy && f.result == 0 && whole);
    // A read that was accepted but came too short counts as refused: ten bytes for get_sn, which
    // needs 16, give -1 and no data. CopyAlways rows keep the terminal's own result and pass the
    // body on in any case.
    const int result = row->in == In::CopyAlways ? ResultOf(f) : (f.result == 0 && whole ? 0 : -1);
    if (row->code == 0x20) { // the slot number ahead of the answer body
        // The terminal's answer is put behind the slot number remembered from the request. The
        // number is there even after a refusal, so the receiver can tell which slot was asked for.
        std::vector<std::uint8_t> extra{static_cast<std::uint8_t>(index)};
        if (copy)
            extra.insert(extra.end(), f.body.begin(), f.body.end());
        PostCommon(m, d, row->resultType, result, extra.data(), extra.size(), row->payloadSize);
        return 0;
    }
    // Writes report the terminal's result directly; the length check matters only to rows that
    // copy a body.
    PostCommon(m, d, row->resultType, row->in == In::Common ? ResultOf(f) : result, copy ? f.body.data() : nullptr,
               copy ? f.body.size() : 0, row->payloadSize);
    return 0;
}

// ---- answers with a layout of their own ----

// Takes the answer for a row whose parser is below; null when it must be dropped.
STLX_DEV_STRU *TakeOwnAnswer(STLX_MNG_STRU *m, int idx, const frame::FrameView &f, Slot slot)
{
    STLX_DEV_STRU *d = nullptr;
    // The state is freed inside this function, so callers get the terminal but no values from the
    // request. A parser that needs those, such as stlx_parse_exfunction_rsp, has to take the state
    // itself.
    if (!TakeAnswerState(m, idx, f, slot, d))
        return nullptr;
    FreeState(d, slot);
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    return d;
}

// The reverse of the 0x33 body: 8 settings, a 24-bit big-endian threshold, 4 settings. A refused
// or short answer is still posted, with result -1 and zeros.
int ParseBasicCfg2(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = TakeOwnAnswer(m, idx, f, Slot::BasicCfg2Get);
    if (!d)
        return -1;
    STLX_RET_BASIC_CFG2_STRU r{};
    r.MachineId = d->machineId;
    r.Result = -1;
    if (f.result == 0 && f.body.size() >= 15) {
        r.Result = 0;
        std::memcpy(r.Settings, f.body.data(), 8);
        r.RecordAlarmThreshold = static_cast<std::int32_t>(frame::BeToInt(f.body.data() + 8, 3));
        std::memcpy(r.Settings2, f.body.data() + 11, 4);
    }
    return stlx_insert_result(m, idx, STLX_RES_GET_BASIC_CFG2, &r, sizeof r) ? 0 : -1;
}

int ParseTime(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = TakeOwnAnswer(m, idx, f, Slot::TimeGet);
    if (!d)
        return -1;
    STLX_RET_TIME_STRU r{};
    r.MachineId = d->machineId;
    r.Result = -1;
    if (f.result == 0 && f.body.size() >= 6) {
        const std::uint8_t *b = f.body.data();
        // The year comes as its distance from 2000, so 24 is posted as 2024. The values fill the
        // structure by position and must follow the order of its fields.
        r = {d->machineId, 0, b[0] + 2000, b[1], b[2], b[3], b[4], b[5]};
    }
    return stlx_insert_result(m, idx, STLX_RES_GETTIME, &r, sizeof r) ? 0 : -1;
}

int ParseInfoCode(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = TakeOwnAnswer(m, idx, f, Slot::InfoCodeGet);
    if (!d)
        return -1;
    // Four bytes for the length and 20 for the code; with MachineId and Result this makes the 32
    // posted bytes.
    std::uint8_t extra[24] = {};
    const bool ok = f.result == 0 && !f.body.empty();
    // Longer codes are cut to 20 bytes. A full one has no terminating zero behind it, so the
    // length field must be used to find its end.
    const std::int32_t length = ok ? static_cast<std::int32_t>(std::min<std::size_t>(f.body.size(), 20)) : 0;
    std::memcpy(extra, &length, 4);
    if (ok)
        std::memcpy(extra + 4, f.body.data(), static_cast<std::size_t>(length));
    return PostCommon(m, d, STLX_RES_GET_INFOMATIONCODE, ok ? 0 : -1, extra, sizeof extra, 32) ? 0 : -1;
}

int ParseAttendanceStatus(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = TakeOwnAnswer(m, idx, f, Slot::AttStatusGet);
    if (!d)
        return -1;
    std::uint8_t extra[168] = {};
    const bool ok = f.result == 0 && !f.body.empty();
    if (ok) {
        const std::size_t n = f.body.size();
        // Of the two full lengths only the front part is kept, without the rest that the builder
        // fills with zeros: 321 bytes give 161 and a count of 160, 161 give 81 and a count of 80.
        // Other lengths are cut to the 164 bytes that fit behind the count.
        const std::size_t kept = n == 321 ? 161 : n == 161 ? 81 : std::min<std::size_t>(n, 164);
        const std::int32_t count = static_cast<std::int32_t>(kept) - 1;
        std::memcpy(extra, &count, 4);
        std::memcpy(extra + 4, f.body.data(), kept);
        // The first byte of the list is limited to 8; the bytes after it are passed on as
        // received.
        extra[4] = std::min<std::uint8_t>(extra[4], 8);
    }
    return PostCommon(m, d, STLX_RES_GET_USER_ATTENDANCE_STATUS, ok ? 0 : -1, extra, sizeof extra, 176) ? 0 : -1;
}

int ParseCardNo(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = TakeOwnAnswer(m, idx, f, Slot::CardNo);
    if (!d)
        return -1;
    const bool ok = f.result == 0 && f.body.size() >= 4;
    // The four bytes are read big-endian: 00 01 E2 40 is card 123456. Numbers from 0x80000000 up
    // appear negative in the signed field.
    const std::int32_t card = ok ? static_cast<std::int32_t>(frame::BeToInt(f.body.data(), 4)) : 0;
    return PostCommon(m, d, STLX_RES_GET_CARD_NO, ok ? 0 : -1, reinterpret_cast<const std::uint8_t *>(&card), 4, 12) ? 0 : -1;
}

int ParseSpecialStatus(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    // The exact frame length is what allows the eight body bytes to be read below without a
    // further check.
    if (!d || f.bytes.size() != 19) {
        my_debug_msg(f.bytes.data(), f.bytes.size());
        return -1;
    }
    int type = STLX_RES_SPECIAL_STATUS_PUSH; // sent by the terminal on its own: awaiting untouched
    // A pending state tells a requested status from one the terminal sent by itself, and the
    // result type differs accordingly.
    if (d->State(Slot::SpecialStatus)) {
        TakeAnswer(d);
        FreeState(d, Slot::SpecialStatus);
        type = STLX_RES_GET_SPECIAL_STATUS;
    }
    return PostCommon(m, d, type, ResultOf(f), f.body.data(), 8, 16) ? 0 : -1;
}

int ParseGprs(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    // The state is looked up without ending the wait for an answer; TakeAnswer follows only once
    // the length is known to be right.
    if (!AnswerState(m, d, Slot::GprsGet, f))
        return -1;
    FreeState(d, Slot::GprsGet);
    const std::size_t n = f.body.size();
    if (n != 108 && n != 80) {
        my_debug_msg(f.bytes.data(), f.bytes.size()); // stays awaiting until its time-out
        return -1;
    }
    TakeAnswer(d);
    // The body length chooses the result type, and the payload grows with it: 108 bytes are posted
    // as 116, 80 as 88. The body belongs to the frame, so freeing the state does not touch it.
    return PostCommon(m, d, n == 108 ? STLX_RES_GET_GPRS_INFO : STLX_RES_GET_GPRS_INFO2, ResultOf(f), f.body.data(), n, 8 + n)
               ? 0
               : -1;
}

} // namespace

// ---- machine number (0x46/0x47 or 0x74/0x75) ----

int stlx_start_machine_id_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    const bool set = cmd.code == 0x47;
    const Slot slot = set ? Slot::MachineIdSet : Slot::MachineIdGet;
    // Only a write carries a body, the new id in four bytes; a read ignores what the node holds.
    if (set && cmd.body.size() != 4)
        return kBuilderDrop;
    if (d->State(slot))
        return -1;
    PendingState *s = NewState(d, slot, m->currentTick);
    if (!s)
        return -1;
    const bool oldSet = d->MachineIdCommandSet == 1;
    // The code sent can differ from the code queued. Terminals with command set 1, as found from
    // the basic-configuration answer, get 0x46 or 0x47, others 0x74 or 0x75; a queued 0x47 may
    // thus go out as 0x75. ConfigParser leads both forms of the answer to the same parser.
    const std::uint8_t code = set ? (oldSet ? 0x47 : 0x75) : (oldSet ? 0x46 : 0x74);
    if (!set)
        return SendRequest(m, d, slot, code, nullptr, 0);
    std::uint32_t id = 0;
    std::memcpy(&id, cmd.body.data(), 4);
    s->value[0] = static_cast<std::int32_t>(id);
    // The id is in host order in the node and goes out big-endian.
    std::uint8_t body[4];
    frame::PutBe(body, id, 4);
    return SendRequest(m, d, slot, code, body, 4);
}

int stlx_parse_get_machine_id_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = TakeOwnAnswer(m, idx, f, Slot::MachineIdGet);
    if (!d)
        return -1;
    const bool ok = f.result == 0 && f.body.size() >= 4;
    // A refused or short answer posts id 0 together with result -1.
    const std::uint32_t id = ok ? frame::BeToInt(f.body.data(), 4) : 0;
    return PostCommon(m, d, STLX_RES_GET_MACHINE_ID, ok ? 0 : -1, reinterpret_cast<const std::uint8_t *>(&id), 4, 12) ? 0 : -1;
}

int stlx_parse_set_machine_id_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = TakeOwnAnswer(m, idx, f, Slot::MachineIdSet);
    if (!d)
        return -1;
    // f.id is the id the answer frame came under and d->machineId the one known so far. The result
    // is posted first, so the application hears of the change before the terminal is marked for
    // removal.
    STLX_RET_SET_MACHINE_ID_STRU r{d->machineId, ResultOf(f), f.id, d->machineId};
    stlx_insert_result(m, idx, STLX_RES_SET_MACHINE_ID, &r, sizeof r);
    if (r.CurMachineId != r.OldMachineId) {
        // The terminal now answers to another id: drop it; it comes back through a new connection.
        STLX_ALM("ret.cur_machineid(%u)!=ret.old_machineid(%u)", r.CurMachineId, r.OldMachineId);
        d->removeRequested = true;
    }
    return 0;
}

// ---- door-access groups (0x52 / 0x53): the form is told by the lengths ----

int stlx_start_team_info_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    // Code and length together choose the slot: 0x52 with 1 or 3 bytes reads, 0x53 with 5 or 8
    // writes. Each form has its own slot, so its answer can be matched to it later.
    const std::size_t n = cmd.body.size();
    Slot slot;
    if (cmd.code == 0x52 && n == 1)
        slot = Slot::TeamGetByIndex;
    else if (cmd.code == 0x52 && n == 3)
        slot = Slot::TeamGetByKey;
    else if (cmd.code == 0x53 && n == 5)
        slot = Slot::TeamSet5;
    else if (cmd.code == 0x53 && n == 8)
        slot = Slot::TeamSet8;
    else
        return kBuilderDrop;
    // The order matters: NewState runs only when the slot is free, so a pending request is not
    // replaced.
    if (d->State(slot) || !NewState(d, slot, m->currentTick))
        return -1;
    return SendRequest(m, d, slot, static_cast<std::uint8_t>(cmd.code), cmd.body.data(), n);
}

int stlx_parse_get_team_info_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d || (!d->State(Slot::TeamGetByIndex) && !d->State(Slot::TeamGetByKey))) {
        my_debug_msg(f.bytes.data(), f.bytes.size());
        return -1;
    }
    TakeAnswer(d);
    // Both reads can be pending together, so the frame length decides which one is answered: 15
    // bytes carry 4 of body, 19 carry 8. The fixed lengths also cover the body bytes read here.
    if (f.bytes.size() == 15 && d->State(Slot::TeamGetByIndex)) {
        FreeState(d, Slot::TeamGetByIndex);
        return PostCommon(m, d, STLX_RES_GET_TEAM_INFO, ResultOf(f), f.body.data(), 4, 12) ? 0 : -1;
    }
    if (f.bytes.size() == 19 && d->State(Slot::TeamGetByKey)) {
        FreeState(d, Slot::TeamGetByKey);
        return PostCommon(m, d, STLX_RES_GET_TEAM_INFO2, ResultOf(f), f.body.data(), 8, 16) ? 0 : -1;
    }
    return -1;
}

int stlx_parse_set_team_info_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    // TakeAnswer is called only after length and slot agree, so a frame that fits neither write
    // leaves the wait as it was.
    if (f.bytes.size() == 11 && d->State(Slot::TeamSet5)) {
        TakeAnswer(d);
        FreeState(d, Slot::TeamSet5);
        return PostCommon(m, d, STLX_RES_SET_TEAM_INFO, ResultOf(f)) ? 0 : -1;
    }
    if (f.bytes.size() == 14 && d->State(Slot::TeamSet8)) {
        TakeAnswer(d);
        FreeState(d, Slot::TeamSet8);
        // Three body bytes behind the eight common ones make 11; the payload of 12 adds one more
        // byte.
        return PostCommon(m, d, STLX_RES_SET_TEAM_INFO2, ResultOf(f), f.body.data(), 3, 12) ? 0 : -1;
    }
    my_debug_msg(f.bytes.data(), f.bytes.size());
    return -1;
}

// ---- extended function (0x2E): reboot ----

int stlx_start_exfunction_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    // The node has a fixed form: the function at byte 4, the data length in bytes 5 to 8 and up to
    // seven data bytes from byte 9. The offsets below rely on this size.
    if (cmd.body.size() != 16)
        return kBuilderDrop;
    if (d->State(Slot::ExFunction))
        return -1;
    PendingState *s = NewState(d, Slot::ExFunction, m->currentTick);
    if (!s)
        return -1;
    // The whole node is kept because the parser needs byte 4 to know which function was answered.
    s->data = cmd.body;
    std::uint32_t dataLen = 0;
    std::memcpy(&dataLen, cmd.body.data() + 5, 4);
    std::vector<std::uint8_t> body{cmd.body[4]};
    // The stated length is capped at 7, so the copy ends at byte 16 at the latest. A length of 2
    // gives a body of three bytes: the function and bytes 9 and 10.
    body.insert(body.end(), cmd.body.begin() + 9, cmd.body.begin() + 9 + std::min<std::uint32_t>(dataLen, 7));
    return SendRequest(m, d, Slot::ExFunction, 0x2E, body.data(), body.size());
}

int stlx_parse_exfunction_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, Slot::ExFunction, d);
    if (!s)
        return -1;
    // Read before the state is freed. Only function 0x60 posts a result; an answer to another one
    // just ends its request.
    const bool reboot = s->data.size() > 4 && s->data[4] == 0x60;
    FreeState(d, Slot::ExFunction);
    if (reboot)
        PostCommon(m, d, STLX_RES_REBOOT, ResultOf(f));
    return 0;
}

// ---- the catalogue's view of this file ----

Builder ConfigBuilder(int code)
{
    switch (code) {
    case 0x46:
    case 0x47: return stlx_start_machine_id_req;
    case 0x52:
    case 0x53: return stlx_start_team_info_req;
    case 0x2E: return stlx_start_exfunction_req;
    // The range is tested before the cast, since 0x130 would otherwise be cut to 0x30 and find the
    // wrong row.
    default: return code < 256 && RowOf(static_cast<std::uint8_t>(code)) ? SimpleBuilder : nullptr;
    }
}

Parser ConfigParser(std::uint8_t answerCode)
{
    // The special cases must come before the table, because several of them, such as 0xB2, also
    // have a row there. SimpleParser would post those with the bare machine id and result and lose
    // the data.
    switch (answerCode) {
    case 0xC6:
    case 0xF4: return stlx_parse_get_machine_id_rsp;
    case 0xC7:
    case 0xF5: return stlx_parse_set_machine_id_rsp;
    case 0xD2: return stlx_parse_get_team_info_rsp;
    case 0xD3: return stlx_parse_set_team_info_rsp;
    case 0xAE: return stlx_parse_exfunction_rsp;
    case 0xB2: return ParseBasicCfg2;
    case 0xB8: return ParseTime;
    case 0xCA: return ParseInfoCode;
    case 0xF0: return ParseAttendanceStatus;
    case 0xFE: return ParseCardNo;
    case 0xAF: return ParseSpecialStatus;
    case 0x96: return ParseGprs;
    // Without this case the default would find row 0x30 and return SimpleParser.
    case 0xB0: return nullptr; // the online event: its own parser
    // A code below 0x80 is no answer; without the test, 0x39 would find the same row as 0xB9.
    default: return answerCode >= 0x80 && RowOf(answerCode & 0x7F) ? SimpleParser : nullptr;
    }
}

} // namespace stlx
