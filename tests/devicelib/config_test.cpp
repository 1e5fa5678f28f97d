// Configuration commands against the simulator: every get/set family in one table, then the
// families with behaviour of their own.
#include "sdk_fixture.h"

#include <functional>

using namespace stlx;
using namespace stlx::test;

namespace {

// Online connects one terminal and waits for it, the tests then issue commands and Take their
// results, and LastFrame shows what reached the terminal. Results and frames are thus checked
// independently of each other.
class ConfigFixture : public SdkFixture
{
protected:
    // Returns the terminal's index, or -1 if it never came online. EXPECT is used because ASSERT
    // needs a function returning void. Results seen so far are cleared, so a later Take cannot
    // pick up something left from the connection phase.
    int Online(sim::TerminalState state = {})
    {
        term = &Connect(std::move(state));
        auto online = Take(STLX_RES_DEV_ONLINE);
        EXPECT_TRUE(online);
        seen.clear();
        return online ? online->idx : -1;
    }

    // The last frame of this code the terminal received.
    std::optional<sim::Frame> LastFrame(std::uint8_t code)
    {
        // The search runs inside Locked because the simulator may be adding frames, and it hands
        // back a copy that stays valid afterwards. Walking backwards finds the newest match, which
        // matters where several commands share one code.
        return sim.Locked([&]() -> std::optional<sim::Frame> {
            for (auto it = term->received.rbegin(); it != term->received.rend(); ++it)
                if (it->code == code)
                    return *it;
            return std::nullopt;
        });
    }

    // Null until Online has run, and LastFrame dereferences it without a check, so Online must
    // come first in a test that uses LastFrame.
    sim::Terminal *term = nullptr;
};

// One row ties a call to both of its effects: the frame it sends (request code and body length)
// and the result it produces (type and payload size).
struct FamilyCase
{
    const char *name;
    std::function<int(STLX_HANDLE, int)> call;
    std::uint8_t request;
    // Bytes of the body alone, without the framing around it.
    std::size_t bodyLength;
    int resultType;
    // Whole result structure, including the machine id and result code that take its first 8
    // bytes. SetServiceURL sends 104 bytes, for instance, and GetServiceURL delivers 8 + 104 =
    // 112.
    std::size_t payloadSize;
};

// Zeroed input for the commands that take an untyped pointer. The longest body built from it is
// the 132 bytes of SetWifi, so 400 bytes leave room.
std::uint8_t block[400] = {};

std::vector<FamilyCase> Families()
{
    // These are static because the lambdas capture nothing and run after this function has
    // returned; automatic variables would not compile there.
    static STLX_BASIC_CFG_STRU cfg{};
    static STLX_BASIC_CFG2_STRU cfg2{};
    static STLX_BASIC_CFG3_STRU cfg3{};
    static STLX_NETCFG_STRU net{};
    static STLX_DEV_EXT_INFO_STRU ext{};
    static STLX_AUTH_STRU auth{{'a', 'd', 'm', 'i', 'n'}, {}};
    // Only the first byte is 80. Read as a little-endian 32-bit count, the first four bytes give
    // 80, and the list behind it is zero.
    static std::uint8_t attendance[168] = {80};
    // Some rows share a request code and differ only in length or result: GetTeam and GetTeam2
    // both use 0x52 with 1 and 3 body bytes and report 44 and 98, while SetGprs and SetGprs2 both
    // use 0x17 and report 102 with 108 and 80 bytes. ForcedUnlock sends no body for a null pointer
    // and 6 bytes for a block. A new row needs all five values after its name.
    return {
        {"GetServiceURL", [](auto h, int i) { return Stlx_GetServiceURL(h, i); }, 0x0A, 0, 77, 112},
        {"SetServiceURL", [](auto h, int i) { return Stlx_SetServiceURL(h, i, block); }, 0x0B, 104, 78, 8},
        {"GetDSTParam", [](auto h, int i) { return Stlx_GetDSTParam(h, i); }, 0x1A, 0, 61, 24},
        {"SetDSTParam", [](auto h, int i) { return Stlx_SetDSTParam(h, i, block); }, 0x1B, 16, 62, 8},
        {"GetAdmin", [](auto h, int i) { return Stlx_GetAdminCardnumberPassword(h, i); }, 0x1C, 0, 59, 24},
        {"SetAdmin", [](auto h, int i) { return Stlx_SetAdminCardnumberPassword(h, i, block, 6); }, 0x1D, 6, 60, 8},
        {"GetSN", [](auto h, int i) { return Stlx_GetSNConfig(h, i); }, 0x24, 0, 25, 24},
        {"SetSN", [](auto h, int i) { return Stlx_SetSNConfig(h, i, block); }, 0x25, 16, 26, 24},
        {"GetBasic", [](auto h, int i) { return Stlx_GetBasicConfigInfo(h, i); }, 0x30, 0, 29, 28},
        {"SetBasic", [](auto h, int i) { return Stlx_SetBasicConfigInfo(h, i, &cfg); }, 0x31, 10, 30, 8},
        {"GetBasic2", [](auto h, int i) { return Stlx_GetBasicConfigInfo2(h, i); }, 0x32, 0, 37, 24},
        {"SetBasic2", [](auto h, int i) { return Stlx_SetBasicConfigInfo2(h, i, &cfg2); }, 0x33, 15, 38, 8},
        {"GetBasic3", [](auto h, int i) { return Stlx_GetBasicConfigInfo3(h, i); }, 0x34, 0, 65, 24},
        {"SetBasic3", [](auto h, int i) { return Stlx_SetBasicConfigInfo3(h, i, &cfg3); }, 0x35, 15, 66, 8},
        {"GetBasic5", [](auto h, int i) { return Stlx_GetBasicConfigInfo5(h, i); }, 0x61, 0, 73, 104},
        {"SetBasic5", [](auto h, int i) { return Stlx_SetBasicConfigInfo5(h, i, block); }, 0x62, 96, 74, 8},
        {"GetNet", [](auto h, int i) { return Stlx_GetNetConfig(h, i); }, 0x3A, 0, 23, 36},
        {"SetNet", [](auto h, int i) { return Stlx_SetNetConfig(h, i, &net); }, 0x3B, 27, 24, 8},
        {"GetTime", [](auto h, int i) { return Stlx_GetTime(h, i); }, 0x38, 0, 39, 32},
        {"SetTime", [](auto h, int i) { return Stlx_SetTime(h, i, 2025, 1, 2, 3, 4, 5); }, 0x39, 6, 21, 8},
        {"GetInfoCode", [](auto h, int i) { return Stlx_GetInfomationCode(h, i); }, 0x4A, 0, 50, 32},
        {"SetInfoCode", [](auto h, int i) { return Stlx_SetInfomationCode(h, i, block, 20); }, 0x4B, 20, 51, 8},
        {"GetPeriod", [](auto h, int i) { return Stlx_GetPeriodTime(h, i, 3); }, 0x50, 1, 42, 36},
        {"SetPeriod", [](auto h, int i) { return Stlx_SetPeriodTime(h, i, block); }, 0x51, 29, 43, 8},
        {"GetTeam", [](auto h, int i) { return Stlx_GetTeamInfo(h, i, 2); }, 0x52, 1, 44, 12},
        {"SetTeam", [](auto h, int i) { return Stlx_SetTeamInfo(h, i, block); }, 0x53, 5, 45, 8},
        {"GetTeam2", [](auto h, int i) { return Stlx_GetTeamInfo2(h, i, 2, 7, 9); }, 0x52, 3, 98, 16},
        {"SetTeam2", [](auto h, int i) { return Stlx_SetTeamInfo2(h, i, block); }, 0x53, 8, 99, 12},
        {"GetBell", [](auto h, int i) { return Stlx_GetBellInfo(h, i); }, 0x54, 0, 52, 100},
        {"SetBell", [](auto h, int i) { return Stlx_SetBellInfo(h, i, 3, 8, 30, 0x3E); }, 0x55, 4, 53, 8},
        {"GetAttendance", [](auto h, int i) { return Stlx_GetUserAttendanceStatusInfo(h, i); }, 0x70, 0, 55, 176},
        {"SetAttendance", [](auto h, int i) { return Stlx_SetUserAttendanceStatusInfo(h, i, attendance); }, 0x71, 161, 56, 8},
        {"GetExtInfo", [](auto h, int i) { return Stlx_GetDevExtInfo(h, i); }, 0x7A, 0, 63, 328},
        {"SetExtInfo", [](auto h, int i) { return Stlx_SetDevExtInfo(h, i, &ext); }, 0x7B, 320, 64, 8},
        {"GetMachineId", [](auto h, int i) { return Stlx_GetMachineId(h, i); }, 0x46, 0, 84, 12},
        {"SetDevStatus", [](auto h, int i) { return Stlx_SetDevCurrentStatus(h, i, block); }, 0x63, 96, 76, 8},
        {"GetCardNo", [](auto h, int i) { return Stlx_GetCardNo(h, i); }, 0x7E, 0, 75, 12},
        {"GetSpecialStatus", [](auto h, int i) { return Stlx_GetSpecialStatus(h, i); }, 0x2F, 0, 58, 16},
        {"ClearAdminFlag", [](auto h, int i) { return Stlx_ClearAdministratFlag(h, i); }, 0x3D, 0, 57, 8},
        {"InitUserArea", [](auto h, int i) { return Stlx_InitUserArea(h, i); }, 0x4D, 0, 40, 8},
        {"InitSystem", [](auto h, int i) { return Stlx_InitSystem(h, i); }, 0x4F, 0, 41, 8},
        {"ForcedUnlock", [](auto h, int i) { return STlx_ForcedUnlock(h, i, nullptr); }, 0x5E, 0, 47, 8},
        {"ForcedUnlockBlock", [](auto h, int i) { return STlx_ForcedUnlock(h, i, block); }, 0x5E, 6, 47, 8},
        {"Reboot", [](auto h, int i) { return Stlx_RebootDevice(h, i); }, 0x2E, 1, 18, 8},
        {"GetWifi", [](auto h, int i) { return Stlx_GetWIFI_INFO_REQ(h, i, 1); }, 0x6E, 1, 96, 136},
        {"SetWifi", [](auto h, int i) { return Stlx_SetWIFI_INFO_REQ(h, i, block); }, 0x6F, 132, 97, 8},
        {"GetGprs", [](auto h, int i) { return Stlx_GetGPRS_INFO_REQ(h, i); }, 0x16, 0, 100, 116},
        {"SetGprs", [](auto h, int i) { return Stlx_SetGPRS_INFO_REQ(h, i, block); }, 0x17, 108, 102, 8},
        {"SetGprs2", [](auto h, int i) { return Stlx_SetGPRS_INFO_REQ2(h, i, block); }, 0x17, 80, 102, 8},
        {"Authentication", [](auto h, int i) { return Stlx_ConnectionAuthentication(h, i, &auth); }, 0x04, 24, 67, 8},
        {"GetStatusSwitch", [](auto h, int i) { return Stlx_GetStatusSwitch(h, i, 5); }, 0x20, 1, 79, 40},
        {"SetStatusSwitch", [](auto h, int i) { return Stlx_SetStatusSwitch(h, i, block); }, 0x21, 30, 80, 8},
        {"GetStatusSwitchExt", [](auto h, int i) { return Stlx_GetStatusSwitch_EXT(h, i, 2); }, 0x68, 1, 81, 52},
        {"SetStatusSwitchExt", [](auto h, int i) { return Stlx_SetStatusSwitch_EXT(h, i, block); }, 0x69, 41, 82, 8},
    };
}

} // namespace

// Runs the whole table against a single terminal, one command at a time, waiting for each result
// before looking at the frame. The first failed ASSERT ends the loop, so later rows are then not
// tried.
TEST_F(ConfigFixture, EveryGetAndSetFamily)
{
    StartServer();
    sim::TerminalState state;
    state.model = "MIRU2X"; // has the status-switch capabilities, machine-id commands 0x46/0x47
    // A number other than zero, so that its appearance in both the result and the request frame
    // proves it was carried through.
    state.machineId = 31;
    const int idx = Online(state);
    for (const auto &c : Families()) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.call(h, idx), 1);
        auto result = Take(c.resultType);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->payload.size(), c.payloadSize);
        // Every result in the table begins with the same two fields, so one common structure can
        // read them whatever the full type is.
        const auto common = result->As<STLX_RET_COMMON_STRU>();
        EXPECT_EQ(common.MachineId, 31u);
        EXPECT_EQ(common.Result, 0);
        const auto frame = LastFrame(c.request);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->body.size(), c.bodyLength);
        EXPECT_EQ(frame->id, 31u);
        seen.clear(); // the authentication answer runs the identification again
    }
}

// Covers two ways for a read to fail: 0x1A (daylight-saving parameters) is answered with too short
// a body and 0x7A (extended information) is refused. The caller sees the same outcome for both.
TEST_F(ConfigFixture, RefusedOrShortReadsAreRefusalsWithZeros)
{
    StartServer();
    const int idx = Online();
    sim.Locked([&] {
        term->shortBody.insert(0x1A);
        term->refuse.insert(0x7A);
    });
    ASSERT_EQ(Stlx_GetDSTParam(h, idx), 1);
    ASSERT_EQ(Stlx_GetDevExtInfo(h, idx), 1);
    for (int type : {STLX_RES_GET_DST_PARAM, STLX_RES_GET_DEV_EXT_INFO}) {
        auto r = Take(type);
        ASSERT_TRUE(r) << type;
        EXPECT_EQ(r->As<STLX_RET_COMMON_STRU>().Result, -1);
        // The first 8 bytes hold the machine id and the result code. Everything behind them must
        // be zero, so nothing from a short answer is passed on as if it were valid.
        EXPECT_TRUE(std::all_of(r->payload.begin() + 8, r->payload.end(), [](auto b) { return b == 0; })) << type;
    }
}

// The read half expects the simulator's fixed clock, a leap day one second before midnight. The
// write half checks the bytes sent.
TEST_F(ConfigFixture, ClockAnswerIsDecoded)
{
    StartServer();
    const int idx = Online();
    ASSERT_EQ(Stlx_GetTime(h, idx), 1);
    auto r = Take(STLX_RES_GETTIME);
    ASSERT_TRUE(r);
    const auto t = r->As<STLX_RET_TIME_STRU>();
    EXPECT_EQ(t.Result, 0);
    EXPECT_EQ(t.Year, 2024);
    EXPECT_EQ(t.Month, 2);
    EXPECT_EQ(t.Day, 29);
    EXPECT_EQ(t.Hour, 23);
    EXPECT_EQ(t.Minute, 59);
    EXPECT_EQ(t.Second, 59);
    ASSERT_EQ(Stlx_SetTime(h, idx, 2026, 12, 16, 8, 5, 1), 1);
    ASSERT_TRUE(Take(STLX_RES_SETTIME));
    // Each field takes one byte and the year is sent as its offset from 2000, so 2026 becomes 26.
    // Taking the result first guarantees that the frame has arrived before LastFrame is
    // dereferenced.
    EXPECT_EQ(LastFrame(0x39)->body, (sim::Bytes{26, 12, 16, 8, 5, 1}));
}

// Writing the number the terminal already has leaves it connected; writing a different one reports
// the change and then takes the terminal offline, so a caller must not go on using the index.
TEST_F(ConfigFixture, MachineNumberChangeRemovesTheTerminal)
{
    StartServer();
    sim::TerminalState state;
    state.machineId = 5;
    const int idx = Online(state);
    ASSERT_EQ(Stlx_SetMachineId(h, idx, 5), 1);
    auto same = Take(STLX_RES_SET_MACHINE_ID);
    ASSERT_TRUE(same);
    // Absence can only be shown by waiting, here for 300 ms.
    EXPECT_FALSE(Take(STLX_RES_DEV_OFFLINE, 300));

    ASSERT_EQ(Stlx_SetMachineId(h, idx, 7), 1);
    auto changed = Take(STLX_RES_SET_MACHINE_ID);
    ASSERT_TRUE(changed);
    const auto r = changed->As<STLX_RET_SET_MACHINE_ID_STRU>();
    EXPECT_EQ(r.CurMachineId, 7u);
    EXPECT_EQ(r.OldMachineId, 5u);
    auto offline = Take(STLX_RES_DEV_OFFLINE);
    ASSERT_TRUE(offline);
    EXPECT_EQ(offline->idx, idx);
    // The new number travels as four bytes with the highest first.
    EXPECT_EQ(LastFrame(0x47)->body, (sim::Bytes{0, 0, 0, 7}));
}

// The call itself still returns 1, because the capability is checked when the command's turn comes
// and not when it is queued. The caller gets neither an error nor a result.
TEST_F(ConfigFixture, StatusSwitchNeedsTheCapability)
{
    StartServer();
    const int idx = Online(); // J8QEX: no T-record capability
    ASSERT_EQ(Stlx_GetStatusSwitch(h, idx, 1), 1);
    ASSERT_EQ(Stlx_GetTime(h, idx), 1); // queued behind it: shows the switch was passed over
    ASSERT_TRUE(Take(STLX_RES_GETTIME));
    EXPECT_FALSE(Take(STLX_RES_GET_STATUS_SWITCH, 200));
    // No 0x20 frame was received either, so the command was dropped before sending and not refused
    // by the terminal.
    EXPECT_FALSE(LastFrame(0x20));
}

// A count of 80 goes with 81 list bytes, copied from offset 4 of the input. The body is always 161
// bytes, so 81 bytes of 0x11 are followed by 80 zeros.
TEST_F(ConfigFixture, AttendanceListWriteCarriesZerosBehindTheList)
{
    StartServer();
    const int idx = Online();
    std::uint8_t list[168] = {};
    const std::int32_t n = 80;
    std::memcpy(list, &n, 4);
    std::memset(list + 4, 0x11, 81);
    ASSERT_EQ(Stlx_SetUserAttendanceStatusInfo(h, idx, list), 1);
    ASSERT_TRUE(Take(STLX_RES_SET_USER_ATTENDANCE_STATUS));
    const auto body = LastFrame(0x71)->body;
    ASSERT_EQ(body.size(), 161u);
    EXPECT_TRUE(std::all_of(body.begin(), body.begin() + 81, [](auto b) { return b == 0x11; }));
    EXPECT_TRUE(std::all_of(body.begin() + 81, body.end(), [](auto b) { return b == 0; }));
}

// Follows the answer to 0x30 through three stages: refused, it still brings the terminal online;
// accepted for the first time, it changes the terminal type; accepted again, it is an ordinary
// result.
TEST_F(ConfigFixture, BasicConfigurationAnswerDecidesOnlineAndCapabilities)
{
    StartServer();
    sim::TerminalState state;
    // One above the limit of 40000, so this is the smallest capacity that counts as a scheduling
    // terminal.
    state.capacity = 40001;
    auto &t = Connect(state);
    sim.Locked([&] { t.refuse.insert(0x30); });
    auto online = Take(STLX_RES_DEV_ONLINE);
    ASSERT_TRUE(online); // even refused, the first answer makes the terminal online
    const int idx = online->idx;
    sim.Locked([&] { t.refuse.clear(); });
    ASSERT_EQ(Stlx_GetBasicConfigInfo(h, idx), 1);
    auto changed = Take(STLX_RES_DEV_TYPE_CHANGED); // capacity above 40000: scheduling terminal
    ASSERT_TRUE(changed);
    EXPECT_TRUE(changed->As<STLX_RET_DEV_ONLINE_STRU>().DevTypeFlag & DEV_TYPE_FLAG_SCHEDULING);
    // The type is settled by now, so the same query delivers its own result instead of a type
    // change.
    ASSERT_EQ(Stlx_GetBasicConfigInfo(h, idx), 1);
    auto same = Take(STLX_RES_GET_BASIC_CFG);
    ASSERT_TRUE(same);
    const auto c = same->As<STLX_RET_BASIC_CFG_STRU>();
    EXPECT_EQ(c.Result, 0);
    // The version is read as exactly 8 characters, without relying on a terminating zero.
    EXPECT_EQ(std::string(c.Version, 8), "03.10.01");
    EXPECT_EQ(c.SleepTime, 5);
    EXPECT_EQ(c.DateFormat, 1);
    EXPECT_EQ(c.TimeFormat, 1);
}
