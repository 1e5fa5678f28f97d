// Argument checks of every export family: a bad handle, a bad index, null blocks and out-of-range
// values are refused with -1 before anything is queued.
#include "sdk_fixture.h"

#include <functional>

using namespace stlx::test;

namespace {

// Handle and index are parameters so that a test can replace either with a bad value while the
// other arguments stay as the table gives them.
struct ExportCase
{
    const char *name;
    std::function<int(STLX_HANDLE h, int i)> call;
};

// One call from each family, with non-null blocks and values meant to be acceptable, so that a
// refusal points to the handle or the index. Several values sit directly below the refused ones in
// OutOfRangeArgumentsAreRefused: bell 29 at 23:59, slot 16, period 32 and group 16. An export
// added to the library needs a row here to be covered.
std::vector<ExportCase> AllCommandExports()
{
    // Static storage, since the captureless lambdas are called after this function has returned.
    // The contents are zero and do not matter, because these calls should be refused before the
    // data is used.
    static std::uint8_t block[400] = {};
    static STLX_AUTH_STRU auth{};
    static STLX_DEL_RECORD_STRU del{};
    static STLX_RECORD_QUERY_STRU query{};
    static STLX_RECORD_QUERY_VER4_STRU query4{};
    static STLX_ATT_RECORD record{};
    static STLX_EMPLOYEE_KEY_STRU key{};
    static STLX_BASIC_CFG_STRU cfg{};
    static STLX_BASIC_CFG2_STRU cfg2{};
    static STLX_BASIC_CFG3_STRU cfg3{};
    static STLX_NETCFG_STRU net{};
    static STLX_DEV_EXT_INFO_STRU ext{};
    static STLX_PICTURE_KEY_STRU pic{};
    static STLX_T_RECORD trec{};
    return {
        {"DownloadAllRecords", [](auto h, int i) { return Stlx_DownloadAllRecords(h, i); }},
        {"DownloadAllNewRecords", [](auto h, int i) { return Stlx_DownloadAllNewRecords(h, i); }},
        {"GetRecordInfoStatus", [](auto h, int i) { return Stlx_GetRecordInfoStatus(h, i); }},
        {"DeleteRecordInfo", [](auto h, int i) { return Stlx_DeleteRecordInfo(h, i, &del); }},
        {"GetRecordNum", [](auto h, int i) { return Stlx_GetRecordNumByEmployeeIdAndTime(h, i, &query); }},
        {"DownloadRecordByTime", [](auto h, int i) { return Stlx_DownloadRecordByEmployeeIdAndTime(h, i, &query); }},
        {"GetRecordNumV4", [](auto h, int i) { return Stlx_GetRecordNumByEmployeeIdAndTime_VER_4_NEWID(h, i, &query4); }},
        {"DownloadRecordByTimeV4",
         [](auto h, int i) { return Stlx_DownloadRecordByEmployeeIdAndTime_VER_4_NEWID(h, i, &query4); }},
        {"UploadRecord", [](auto h, int i) { return Stlx_UploadRecord(h, i, &record); }},
        {"UploadRecordV4", [](auto h, int i) { return Stlx_UploadRecord_VER_4_NEWID(h, i, block); }},
        {"ListPersonInfo", [](auto h, int i) { return Stlx_ListPersonInfo(h, i); }},
        {"DownloadEmployeeInfo", [](auto h, int i) { return Stlx_DownloadEmployeeInfo(h, i, 0); }},
        {"GetOnePersonInfo", [](auto h, int i) { return Stlx_GetOnePersonInfo(h, i, block); }},
        {"GetPersonInfoEx", [](auto h, int i) { return Stlx_GetPersonInfoEx(h, i, &key); }},
        {"ModifyPersonInfo", [](auto h, int i) { return Stlx_ModifyPersonInfo(h, i, block, 1); }},
        {"UploadEmployeeInfo", [](auto h, int i) { return Stlx_UploadEmployeeInfo(h, i, block, 1); }},
        {"DeletePersonInfo", [](auto h, int i) { return Stlx_DeletePersonInfo(h, i, &key); }},
        {"DownloadFingerPrint", [](auto h, int i) { return Stlx_DownloadFingerPrint(h, i, block, 0); }},
        {"UploadFingerPrint", [](auto h, int i) { return Stlx_UploadFingerPrint(h, i, block, 0, block, 338); }},
        {"AddFingerprintOnline", [](auto h, int i) { return STlx_AddFingerprintOnline(h, i, &key); }},
        {"GetBasicConfigInfo", [](auto h, int i) { return Stlx_GetBasicConfigInfo(h, i); }},
        {"SetBasicConfigInfo", [](auto h, int i) { return Stlx_SetBasicConfigInfo(h, i, &cfg); }},
        {"SetBasicConfigInfo2", [](auto h, int i) { return Stlx_SetBasicConfigInfo2(h, i, &cfg2); }},
        {"SetBasicConfigInfo3", [](auto h, int i) { return Stlx_SetBasicConfigInfo3(h, i, &cfg3); }},
        {"SetBasicConfigInfo5", [](auto h, int i) { return Stlx_SetBasicConfigInfo5(h, i, block); }},
        {"GetNetConfig", [](auto h, int i) { return Stlx_GetNetConfig(h, i); }},
        {"SetNetConfig", [](auto h, int i) { return Stlx_SetNetConfig(h, i, &net); }},
        {"SetSNConfig", [](auto h, int i) { return Stlx_SetSNConfig(h, i, block); }},
        {"GetTime", [](auto h, int i) { return Stlx_GetTime(h, i); }},
        {"SetTime", [](auto h, int i) { return Stlx_SetTime(h, i, 2024, 2, 29, 23, 59, 59); }},
        {"SetDSTParam", [](auto h, int i) { return Stlx_SetDSTParam(h, i, block); }},
        {"SetAdminCardnumberPassword", [](auto h, int i) { return Stlx_SetAdminCardnumberPassword(h, i, block, 4); }},
        {"SetDevExtInfo", [](auto h, int i) { return Stlx_SetDevExtInfo(h, i, &ext); }},
        {"SetMachineId", [](auto h, int i) { return Stlx_SetMachineId(h, i, 7); }},
        {"SetServiceURL", [](auto h, int i) { return Stlx_SetServiceURL(h, i, block); }},
        {"SetInfomationCode", [](auto h, int i) { return Stlx_SetInfomationCode(h, i, block, 10); }},
        {"SetBellInfo", [](auto h, int i) { return Stlx_SetBellInfo(h, i, 29, 23, 59, 0x7F); }},
        {"GetStatusSwitch", [](auto h, int i) { return Stlx_GetStatusSwitch(h, i, 16); }},
        {"GetPeriodTime", [](auto h, int i) { return Stlx_GetPeriodTime(h, i, 32); }},
        {"GetTeamInfo", [](auto h, int i) { return Stlx_GetTeamInfo(h, i, 16); }},
        {"GetTeamInfo2", [](auto h, int i) { return Stlx_GetTeamInfo2(h, i, 16, 1, 2); }},
        {"ConnectionAuthentication", [](auto h, int i) { return Stlx_ConnectionAuthentication(h, i, &auth); }},
        {"ForcedUnlock", [](auto h, int i) { return STlx_ForcedUnlock(h, i, nullptr); }},
        {"RebootDevice", [](auto h, int i) { return Stlx_RebootDevice(h, i); }},
        {"GetWIFI", [](auto h, int i) { return Stlx_GetWIFI_INFO_REQ(h, i, 0); }},
        {"SetGPRS2", [](auto h, int i) { return Stlx_SetGPRS_INFO_REQ2(h, i, block); }},
        {"UploadFile", [](auto h, int i) { return Stlx_UploadFile(h, i, 1, "fw.bin", block, 100); }},
        {"MsgGetByIdx", [](auto h, int i) { return Stlx_MsgGetByIdx(h, i, 1); }},
        {"MsgAddNew", [](auto h, int i) { return Stlx_MsgAddNew(h, i, block, 10); }},
        {"GetPictureByEmployeeIdAndTime", [](auto h, int i) { return Stlx_GetPictureByEmployeeIdAndTime(h, i, &pic); }},
        {"TM_UploadRecord", [](auto h, int i) { return Stlx_TM_UploadRecord(h, i, &trec); }},
        {"KVX_Download_Common", [](auto h, int i) { return Stlx_KVX_Download_Common(h, i, 58); }},
        {"cmd_json", [](auto h, int i) { return Stlx_cmd_json(h, i, "{}", 2); }},
    };
}

} // namespace

// Adds nothing to the fixture; it only gives these tests their own suite name. None of them
// connects a terminal, so a return of 1 says that a command was accepted, not that it was carried
// out.
class ExportChecks : public SdkFixture
{
};

// Valid indices run from 0 to 2047. Each export is tried with a null handle, with the first index
// above the range and with a negative one.
TEST_F(ExportChecks, NullHandleAndIndexAbove2047AreRefused)
{
    StartServer();
    for (const auto &c : AllCommandExports()) {
        // Index 1 is in range, so only the handle can be the cause of this refusal.
        EXPECT_EQ(c.call(nullptr, 1), -1) << c.name;
        EXPECT_EQ(c.call(h, 2048), -1) << c.name;
        // A negative index has its own check, since a test against the upper limit alone would let
        // it through.
        EXPECT_EQ(c.call(h, -1), -1) << c.name;
    }
    // The calls from here on have other signatures and do not fit the table. For connecting, both
    // the handle and the address are tried as null, each with the other one valid.
    EXPECT_EQ(STlx_ClientConnect(nullptr, "127.0.0.1", 5010), -1);
    EXPECT_EQ(STlx_ClientConnect(h, nullptr, 5010), -1);
    EXPECT_EQ(STlx_ClientDisconnect(h, 2048), -1);
    // A null block is not an error in itself: the same call with a real handle succeeds below.
    // What is refused here is the handle.
    EXPECT_EQ(Stlx_Set_Connect_Authentication(nullptr, nullptr), -1);
    // The result of this lookup is an index, so -1 cannot be mistaken for a terminal.
    EXPECT_EQ(Stlx_Find_DevIdx_By_MachineId(nullptr, 1), -1);
    EXPECT_EQ(Stlx_Set_Connect_Authentication(h, nullptr), 1); // forgets the block
    Stlx_SetSdkConfig(nullptr, 1, 1, 1);                       // ignored
}

// Shows the other side of the index check: with no terminal connected at any of these indices, the
// commands are still accepted. Whether a terminal exists is therefore not part of the argument
// check for these exports.
TEST_F(ExportChecks, BuiltCommandsAreQueuedForAnyIndexUpTo2047)
{
    StartServer();
    const STLX_AUTH_STRU auth{};
    // 0 and 2047 are the two ends of the valid range; an off-by-one in the check would show at one
    // of them.
    EXPECT_EQ(Stlx_GetRecordInfoStatus(h, 0), 1);
    EXPECT_EQ(Stlx_GetRecordInfoStatus(h, 2047), 1);
    // The authentication block may be all zeros; only a null pointer is refused.
    EXPECT_EQ(Stlx_ConnectionAuthentication(h, 3, &auth), 1);
    EXPECT_EQ(STlx_ClientDisconnect(h, 5), 1);
    EXPECT_EQ(Stlx_DownloadEmployeeInfo(h, 1, 0), 1);
    EXPECT_EQ(Stlx_GetVerificationInfo(h, 1), 1);
    EXPECT_EQ(Stlx_MsgGetAllHead(h, 1), 1);
    EXPECT_EQ(Stlx_GetPictureNumber(h, 1), 1);
    ASSERT_EQ(Stlx_SetUdpSearchTarget(h, "127.0.0.1", 9, 0), 1); // never a broadcast from a test
    EXPECT_EQ(STlx_Udp_Search_Dev(h), 1);
}

// Takes only the handle, because each case fixes its own index and varies one other argument.
struct RangeCase
{
    const char *name;
    std::function<int(STLX_HANDLE h)> call;
};

// Handle and index 1 are valid in every case, so the -1 must come from the remaining argument. The
// cases cover the first value above a limit, zero counts and lengths, null pointers, and one
// command that needs a connected terminal.
TEST_F(ExportChecks, OutOfRangeArgumentsAreRefused)
{
    StartServer();
    static std::uint8_t block[400] = {};
    std::uint8_t status[96] = {};
    // The 3 in the second byte is the value that must be refused; the remaining bytes are zero.
    status[1] = 3;
    std::uint8_t attendance[168] = {};
    // The count is copied into the first four bytes of the block, where the export reads it.
    const std::int32_t hundred = 100;
    std::memcpy(attendance, &hundred, 4);
    // The two lambdas with a reference capture use the local status and attendance blocks, which
    // is fine because the array is used up before the function returns. Some limits are worth
    // knowing: 256 persons is one more than a byte can count, and 15361 is 15 x 1024 + 1. An
    // information code of 15 bytes is refused although the longer 20 is accepted elsewhere, so
    // that check is not a simple maximum. ListPersonInfo fails because no terminal is connected,
    // unlike the commands in the previous test.
    const RangeCase cases[] = {
        {"StatusSwitchSlot17", [](auto h) { return Stlx_GetStatusSwitch(h, 1, 17); }},
        {"Bell30", [](auto h) { return Stlx_SetBellInfo(h, 1, 30, 0, 0, 0); }},
        {"Hour24", [](auto h) { return Stlx_SetBellInfo(h, 1, 0, 24, 0, 0); }},
        {"Minute60", [](auto h) { return Stlx_SetBellInfo(h, 1, 0, 0, 60, 0); }},
        {"InformationCode15", [](auto h) { return Stlx_SetInfomationCode(h, 1, block, 15); }},
        {"AttendanceCount100", [&](auto h) { return Stlx_SetUserAttendanceStatusInfo(h, 1, attendance); }},
        {"Period33", [](auto h) { return Stlx_GetPeriodTime(h, 1, 33); }},
        {"Group17", [](auto h) { return Stlx_GetTeamInfo(h, 1, 17); }},
        {"Group2_17", [](auto h) { return Stlx_GetTeamInfo2(h, 1, 17, 0, 0); }},
        {"DeviceStatus3", [&](auto h) { return Stlx_SetDevCurrentStatus(h, 1, status); }},
        {"AdminLength0", [](auto h) { return Stlx_SetAdminCardnumberPassword(h, 1, block, 0); }},
        {"NullRecord", [](auto h) { return Stlx_UploadRecord(h, 1, nullptr); }},
        {"NullQuery", [](auto h) { return Stlx_GetRecordNumByEmployeeIdAndTime(h, 1, nullptr); }},
        {"NullDelete", [](auto h) { return Stlx_DeleteRecordInfo(h, 1, nullptr); }},
        {"NullAuth", [](auto h) { return Stlx_ConnectionAuthentication(h, 1, nullptr); }},
        {"JsonLength0", [](auto h) { return Stlx_cmd_json(h, 1, "{}", 0); }},
        {"FingerprintTooLong", [](auto h) { return Stlx_UploadFingerPrint(h, 1, block, 0, block, 15361); }},
        {"PersonCount0", [](auto h) { return Stlx_ModifyPersonInfo(h, 1, block, 0); }},
        {"PersonCount256", [](auto h) { return Stlx_UploadEmployee2UnicodeInfo(h, 1, block, 256); }},
        {"KvxCount0", [](auto h) { return Stlx_KVX_Upload_Common(h, 1, 58, 0, block, 4); }},
        {"ListPersonWithoutTerminal", [](auto h) { return Stlx_ListPersonInfo(h, 1); }},
    };
    // EXPECT lets the remaining cases run after a failure, and the name tells which one it was.
    for (const auto &c : cases)
        EXPECT_EQ(c.call(h), -1) << c.name;
}
