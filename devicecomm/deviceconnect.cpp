#include "devicecomm/deviceconnect.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "devicecomm/commwait.h"
#include "devicecomm/connectblocks.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/terminalrow.h"

#include <cstring>

namespace {

constexpr std::uint32_t ConnectTimeoutMs = 3000;

// The block the library sends to authenticate: user "admin" and the terminal's password.
std::optional<STLX_AUTH_STRU> CurrentAuthenticationBlock()
{
    return AuthenticationBlock(QStringLiteral("admin"), CurrentTerminal.CommPWD);
}

void SetUnicodeFlag()
{
    CurrentTerminal.IsUnicode = !(ModelSupports(CurrentTerminal.MType, ModelFeature::BellCodedZeroThree)
                                  || ModelSupports(CurrentTerminal.MType, ModelFeature::NoUtf16Texts));
}

// Takes the connection of a terminal the library already reported online; false when it did not.
bool TakeOnlineTerminal()
{
    TMemTable &list = DM->MemDeviceList;
    if (!list.isOpen() || !list.locate(QStringLiteral("devID"), {CurrentTerminal.SID}))
        return false;
    CurrentTerminal.devIndex = list.fieldByName(QStringLiteral("devIndex")).asInteger();
    CurrentTerminal.devFlag = static_cast<std::uint32_t>(list.fieldByName(QStringLiteral("devFlag")).asLargeInt());
    CurrentTerminal.MType = list.fieldByName(QStringLiteral("devType")).asString();
    CurrentTerminal.FirmwareVersion = list.fieldByName(QStringLiteral("version")).asString();
    SetUnicodeFlag();
    CurrentTerminal.commRet = CommPending;
    CurrentTerminal.IsLinked = true;
    return true;
}

void ConnectedAndAnswering()
{
    SaveDeviceCounts();
    if (DeviceCommEvents.deviceTabActive && DeviceCommEvents.deviceTabActive() && DeviceCommEvents.pushCardDeviceChange)
        DeviceCommEvents.pushCardDeviceChange(2, QString::number(CurrentTerminal.ID), QStringLiteral("1"));
}

} // namespace

bool ConnectCurrentDevice()
{
    CurrentTerminal.SN.clear();
    if (CurrentTerminal.Mode == 4) {
        if (!TakeOnlineTerminal()) {
            SetTerminalLinkStatus(CurrentTerminal.SID, 0);
            return false;
        }
        if (AuthenticateDevice())
            ConnectedAndAnswering();
        return true;
    }
    if (CurrentTerminal.Mode != 1)
        return false;

    if (TakeOnlineTerminal()) {
        if (AuthenticateDevice()) {
            ConnectedAndAnswering();
            return true;
        }
        // The connection the list remembers does not answer: dial the terminal afresh.
        if (DM->MemDeviceList.locate(QStringLiteral("devID"), {CurrentTerminal.SID}))
            DM->MemDeviceList.deleteRecord();
        CurrentTerminal.devIndex = 0;
    }

    const auto block = CurrentTerminal.CommPWD.isEmpty() ? std::nullopt : CurrentAuthenticationBlock();
    Stlx_Set_Connect_Authentication(LibraryHandle, block ? &*block : nullptr);
    const QByteArray address = TerminalAddressBlock(CurrentTerminal.Text);
    if (address.isEmpty()) {
        SetTerminalLinkStatus(CurrentTerminal.SID, 0);
        return false;
    }
    const int port = TerminalConnectPort(CurrentTerminal.CommPort);
    const bool online = RunRequest(
        {STLX_RES_DEV_ONLINE, STLX_RES_CONNECT_FAIL},
        [&] { return STlx_ClientConnect(LibraryHandle, address.constData(), port); }, ConnectTimeoutMs);
    if (online) {
        SetUnicodeFlag();
        CurrentTerminal.IsLinked = true;
        if (AuthenticateDevice()) {
            ConnectedAndAnswering();
            return true;
        }
    }
    SetTerminalLinkStatus(CurrentTerminal.SID, 0);
    return false;
}

bool AuthenticateDevice()
{
    if (const auto block = CurrentTerminal.CommPWD.isEmpty() ? std::nullopt : CurrentAuthenticationBlock()) {
        if (RunRequest({STLX_RES_CONNECTION_AUTHENTICATION},
                       [&] { return Stlx_ConnectionAuthentication(LibraryHandle, CurrentTerminal.devIndex, &*block); }))
            return true;
    }
    // The counters are asked for here, so their answer proves the terminal answers also on the models
    // that send counters unasked (where only an asked-for answer ends a wait).
    CountsRequested = true;
    const bool answered =
        RunRequest({STLX_RES_RECORD_INFO}, [] { return Stlx_GetRecordInfoStatus(LibraryHandle, CurrentTerminal.devIndex); });
    CountsRequested = false;
    return answered;
}

void ResetCurrentDevice()
{
    if (CurrentTerminal.Mode == 1 || CurrentTerminal.Mode == 4) {
        CurrentTerminal.SID = -1;
        CurrentTerminal.devIndex = 0;
    }
}

void SaveDeviceCounts()
{
    const auto row = ReadTerminalRow(CurrentTerminal.SID);
    if (!row)
        return;
    if (row->devicememo != CurrentTerminal.MType) {
        WriteTerminalRow(CurrentTerminal.SID, {{QStringLiteral("devicememo"), CurrentTerminal.MType}});
        if (DeviceCommEvents.pushDeviceUpdate)
            DeviceCommEvents.pushDeviceUpdate(CurrentTerminal.SID);
    }
    if (row->devicesn.isEmpty() && GetDeviceSerial(CurrentTerminal.Name))
        WriteTerminalRow(CurrentTerminal.SID, {{QStringLiteral("devicesn"), CurrentTerminal.SN}});
    ReadDeviceCounts(CurrentTerminal.Name);
}

bool ReadDeviceCounts(const QString &label)
{
    CountsRequested = true;
    const bool ok =
        RunRequest({STLX_RES_RECORD_INFO}, [] { return Stlx_GetRecordInfoStatus(LibraryHandle, CurrentTerminal.devIndex); });
    CountsRequested = false;
    if (!ok) {
        if (!RealTimeStarted)
            LogProgressLine(label, TranslateText(QStringLiteral("Message"), QStringLiteral("Msg119"),
                                                 QString::fromUtf8("读取考勤机上的记录数信息失败")));
        return false;
    }
    // Card-only terminals count cards where the others count fingerprints.
    const int templates =
        ModelSupports(CurrentTerminal.MType, ModelFeature::CardOnly) ? CurrentCounts.CardCount : CurrentCounts.FPCount;
    WriteTerminalRow(CurrentTerminal.SID, {{QStringLiteral("usercount"), CurrentCounts.Usercount},
                                           {QStringLiteral("tmpcount"), templates},
                                           {QStringLiteral("recordcount"), CurrentCounts.RecCount},
                                           {QStringLiteral("passwordcount"), CurrentCounts.PwdCount},
                                           {QStringLiteral("cardcount"), CurrentCounts.CardCount}});
    return true;
}

bool GetDeviceSerial(const QString &)
{
    return RunRequest({STLX_RES_GET_SN}, [] { return Stlx_GetSNConfig(LibraryHandle, CurrentTerminal.devIndex); });
}

int CountCheckedDevices()
{
    TMemTable &cards = DM->MemDeviceCard;
    int count = 0;
    if (!cards.isOpen())
        return 0;
    for (cards.first(); !cards.eof(); cards.next()) {
        ProcessMessages();
        if (cards.fieldByName(QStringLiteral("checked")).asBoolean())
            ++count;
    }
    return count;
}
