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
    return AuthenticationBlock(QStringLiteral("admin"), DeviceSession().terminal.CommPWD);
}

void SetUnicodeFlag()
{
    DeviceSession().terminal.IsUnicode = !(ModelSupports(DeviceSession().terminal.MType, ModelFeature::BellCodedZeroThree)
                                           || ModelSupports(DeviceSession().terminal.MType, ModelFeature::NoUtf16Texts));
}

// Takes the connection of a terminal the library already reported online; false when it did not.
bool TakeOnlineTerminal()
{
    TMemTable &list = DM->MemDeviceList;
    if (!list.isOpen() || !list.locate(QStringLiteral("devID"), {DeviceSession().terminal.SID}))
        return false;
    DeviceSession().terminal.devIndex = list.fieldByName(QStringLiteral("devIndex")).asInteger();
    DeviceSession().terminal.devFlag = static_cast<std::uint32_t>(list.fieldByName(QStringLiteral("devFlag")).asLargeInt());
    DeviceSession().terminal.MType = list.fieldByName(QStringLiteral("devType")).asString();
    DeviceSession().terminal.FirmwareVersion = list.fieldByName(QStringLiteral("version")).asString();
    SetUnicodeFlag();
    DeviceSession().terminal.commRet = CommPending;
    DeviceSession().terminal.IsLinked = true;
    return true;
}

void ConnectedAndAnswering()
{
    SaveDeviceCounts();
    if (DeviceSession().events.deviceTabActive && DeviceSession().events.deviceTabActive()
        && DeviceSession().events.pushCardDeviceChange)
        DeviceSession().events.pushCardDeviceChange(2, QString::number(DeviceSession().terminal.ID), QStringLiteral("1"));
}

} // namespace

bool ConnectCurrentDevice()
{
    DeviceSession().terminal.SN.clear();
    if (DeviceSession().terminal.Mode == 4) {
        if (!TakeOnlineTerminal()) {
            SetTerminalLinkStatus(DeviceSession().terminal.SID, 0);
            return false;
        }
        if (AuthenticateDevice())
            ConnectedAndAnswering();
        return true;
    }
    if (DeviceSession().terminal.Mode != 1)
        return false;

    if (TakeOnlineTerminal()) {
        if (AuthenticateDevice()) {
            ConnectedAndAnswering();
            return true;
        }
        // The connection the list remembers does not answer: dial the terminal afresh.
        if (DM->MemDeviceList.locate(QStringLiteral("devID"), {DeviceSession().terminal.SID}))
            DM->MemDeviceList.deleteRecord();
        DeviceSession().terminal.devIndex = 0;
    }

    const auto block = DeviceSession().terminal.CommPWD.isEmpty() ? std::nullopt : CurrentAuthenticationBlock();
    Stlx_Set_Connect_Authentication(DeviceSession().library, block ? &*block : nullptr);
    const QByteArray address = TerminalAddressBlock(DeviceSession().terminal.Text);
    if (address.isEmpty()) {
        SetTerminalLinkStatus(DeviceSession().terminal.SID, 0);
        return false;
    }
    const int port = TerminalConnectPort(DeviceSession().terminal.CommPort);
    const bool online = RunRequest(
        {STLX_RES_DEV_ONLINE, STLX_RES_CONNECT_FAIL},
        [&] { return STlx_ClientConnect(DeviceSession().library, address.constData(), port); }, ConnectTimeoutMs);
    if (online) {
        SetUnicodeFlag();
        DeviceSession().terminal.IsLinked = true;
        if (AuthenticateDevice()) {
            ConnectedAndAnswering();
            return true;
        }
    }
    SetTerminalLinkStatus(DeviceSession().terminal.SID, 0);
    return false;
}

bool AuthenticateDevice()
{
    if (const auto block = DeviceSession().terminal.CommPWD.isEmpty() ? std::nullopt : CurrentAuthenticationBlock()) {
        if (RunRequest({STLX_RES_CONNECTION_AUTHENTICATION}, [&] {
                return Stlx_ConnectionAuthentication(DeviceSession().library, DeviceSession().terminal.devIndex, &*block);
            }))
            return true;
    }
    // The counters are asked for here, so their answer proves the terminal answers also on the models
    // that send counters unasked (where only an asked-for answer ends a wait).
    DeviceSession().countsRequested = true;
    const bool answered = RunRequest({STLX_RES_RECORD_INFO}, [] {
        return Stlx_GetRecordInfoStatus(DeviceSession().library, DeviceSession().terminal.devIndex);
    });
    DeviceSession().countsRequested = false;
    return answered;
}

void ResetCurrentDevice()
{
    if (DeviceSession().terminal.Mode == 1 || DeviceSession().terminal.Mode == 4) {
        DeviceSession().terminal.SID = -1;
        DeviceSession().terminal.devIndex = 0;
    }
}

void SaveDeviceCounts()
{
    const auto row = ReadTerminalRow(DeviceSession().terminal.SID);
    if (!row)
        return;
    if (row->devicememo != DeviceSession().terminal.MType) {
        WriteTerminalRow(DeviceSession().terminal.SID, {{QStringLiteral("devicememo"), DeviceSession().terminal.MType}});
        if (DeviceSession().events.pushDeviceUpdate)
            DeviceSession().events.pushDeviceUpdate(DeviceSession().terminal.SID);
    }
    if (row->devicesn.isEmpty() && GetDeviceSerial(DeviceSession().terminal.Name))
        WriteTerminalRow(DeviceSession().terminal.SID, {{QStringLiteral("devicesn"), DeviceSession().terminal.SN}});
    ReadDeviceCounts(DeviceSession().terminal.Name);
}

std::optional<TCountInfo> ReadDeviceCounts(const QString &label)
{
    DeviceSession().countsRequested = true;
    const bool ok = RunRequest({STLX_RES_RECORD_INFO}, [] {
        return Stlx_GetRecordInfoStatus(DeviceSession().library, DeviceSession().terminal.devIndex);
    });
    DeviceSession().countsRequested = false;
    if (!ok) {
        if (!DeviceSession().realTimeStarted)
            LogProgressLine(label, TranslateText(QStringLiteral("Message"), QStringLiteral("Msg119"),
                                                 QString::fromUtf8("读取考勤机上的记录数信息失败")));
        return std::nullopt;
    }
    const TCountInfo counts = DeviceSession().answers.counts;
    // Card-only terminals count cards where the others count fingerprints.
    const int templates =
        ModelSupports(DeviceSession().terminal.MType, ModelFeature::CardOnly) ? counts.CardCount : counts.FPCount;
    WriteTerminalRow(DeviceSession().terminal.SID, {{QStringLiteral("usercount"), counts.Usercount},
                                                    {QStringLiteral("tmpcount"), templates},
                                                    {QStringLiteral("recordcount"), counts.RecCount},
                                                    {QStringLiteral("passwordcount"), counts.PwdCount},
                                                    {QStringLiteral("cardcount"), counts.CardCount}});
    return counts;
}

bool GetDeviceSerial(const QString &)
{
    return RunRequest({STLX_RES_GET_SN},
                      [] { return Stlx_GetSNConfig(DeviceSession().library, DeviceSession().terminal.devIndex); });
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
