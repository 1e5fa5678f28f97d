/*
 * Gets the session's terminal to the point where it has proved that it answers, then brings its
 * stored row up to date. The connection comes from the list of terminals already online or, in
 * mode 1, from a fresh dial, and both ways end in AuthenticateDevice. Every question to the
 * terminal goes through RunRequest, which handles events while it waits, so shared tables and the
 * session can change during a call. The terminal has to be loaded into the session beforehand, and
 * its SID has to stay valid until the counters are written.
 */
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
std::optional<STLX_AUTH_STRU> CurrentAuthenticationBlock(TDeviceSession &s)
{
    return AuthenticationBlock(QStringLiteral("admin"), s.terminal.CommPWD);
}

// Works from MType alone, so it has to run after MType is known and again whenever that changes.
void SetUnicodeFlag(TDeviceSession &s)
{
    s.terminal.IsUnicode = !(ModelSupports(s.terminal.MType, ModelFeature::BellCodedZeroThree)
                             || ModelSupports(s.terminal.MType, ModelFeature::NoUtf16Texts));
}

// Takes the connection of a terminal the library already reported online; false when it did not.
bool TakeOnlineTerminal(TDeviceSession &s)
{
    TMemTable &list = DM->MemDeviceList;
    if (!list.isOpen() || !list.locate(QStringLiteral("devID"), {s.terminal.SID}))
        return false;
    s.terminal.devIndex = list.fieldByName(QStringLiteral("devIndex")).asInteger();
    s.terminal.devFlag = static_cast<std::uint32_t>(list.fieldByName(QStringLiteral("devFlag")).asLargeInt());
    s.terminal.MType = list.fieldByName(QStringLiteral("devType")).asString();
    s.terminal.FirmwareVersion = list.fieldByName(QStringLiteral("version")).asString();
    SetUnicodeFlag(s);
    s.terminal.commRet = CommPending;
    s.terminal.IsLinked = true;
    return true;
}

void ConnectedAndAnswering(TDeviceSession &s)
{
    SaveDeviceCounts(s);
    if (s.events.deviceTabActive && s.events.deviceTabActive() && s.events.pushCardDeviceChange)
        s.events.pushCardDeviceChange(2, QString::number(s.terminal.ID), QStringLiteral("1"));
}

} // namespace

bool ConnectCurrentDevice(TDeviceSession &s)
{
    // Cleared before either way of connecting, so that the serial number of an earlier terminal
    // cannot pass for this one's.
    s.terminal.SN.clear();
    if (s.terminal.Mode == 4) {
        if (!TakeOnlineTerminal(s)) {
            SetTerminalLinkStatus(s, s.terminal.SID, 0);
            return false;
        }
        if (AuthenticateDevice(s))
            ConnectedAndAnswering(s);
        return true;
    }
    if (s.terminal.Mode != 1)
        return false;

    // A connection already online saves the dial. If it does not answer, its row is located a
    // second time before it is deleted, because the events handled during the authentication can
    // have moved the list's current record.
    if (TakeOnlineTerminal(s)) {
        if (AuthenticateDevice(s)) {
            ConnectedAndAnswering(s);
            return true;
        }
        // The connection the list remembers does not answer: dial the terminal afresh.
        if (DM->MemDeviceList.locate(QStringLiteral("devID"), {s.terminal.SID}))
            DM->MemDeviceList.deleteRecord();
        // The index belonged to the row just dropped, so it must not address anything during the
        // new dial.
        s.terminal.devIndex = 0;
    }

    // An empty password and one too long for its field both give no block, and the library is then
    // handed a null pointer. The block lives until the function returns, so the pointer stays
    // valid through the call.
    const auto block = s.terminal.CommPWD.isEmpty() ? std::nullopt : CurrentAuthenticationBlock(s);
    Stlx_Set_Connect_Authentication(s.library, block ? &*block : nullptr);
    const QByteArray address = TerminalAddressBlock(s.terminal.Text);
    if (address.isEmpty()) {
        SetTerminalLinkStatus(s, s.terminal.SID, 0);
        return false;
    }
    const int port = TerminalConnectPort(s.terminal.CommPort);
    // Both results end the wait, so a reported failure returns at once instead of using up the
    // 3000 ms; commRet tells the two apart.
    const bool online = RunRequest(
        s, {STLX_RES_DEV_ONLINE, STLX_RES_CONNECT_FAIL}, [&] { return STlx_ClientConnect(s.library, address.constData(), port); },
        ConnectTimeoutMs);
    if (online) {
        SetUnicodeFlag(s);
        s.terminal.IsLinked = true;
        if (AuthenticateDevice(s)) {
            ConnectedAndAnswering(s);
            return true;
        }
    }
    // Reached when the dial failed and also when the terminal came online but then answered
    // neither request.
    SetTerminalLinkStatus(s, s.terminal.SID, 0);
    return false;
}

bool AuthenticateDevice(TDeviceSession &s)
{
    // A password that is not confirmed does not decide the matter, as the counter request still
    // follows. That can take two time-outs: with NET_RespTimeout at 5, about 10 seconds.
    if (const auto block = s.terminal.CommPWD.isEmpty() ? std::nullopt : CurrentAuthenticationBlock(s)) {
        if (RunRequest(s, {STLX_RES_CONNECTION_AUTHENTICATION},
                       [&] { return Stlx_ConnectionAuthentication(s.library, s.terminal.devIndex, &*block); }))
            return true;
    }
    // The counters are asked for here, so their answer proves the terminal answers also on the models
    // that send counters unasked (where only an asked-for answer ends a wait).
    s.countsRequested = true;
    const bool answered =
        RunRequest(s, {STLX_RES_RECORD_INFO}, [&] { return Stlx_GetRecordInfoStatus(s.library, s.terminal.devIndex); });
    s.countsRequested = false;
    return answered;
}

// After this the SID is -1 in modes 1 and 4, so whatever is written to the terminal's row has to
// be written before.
void ResetCurrentDevice(TDeviceSession &s)
{
    if (s.terminal.Mode == 1 || s.terminal.Mode == 4) {
        s.terminal.SID = -1;
        s.terminal.devIndex = 0;
    }
}

// The model is written, and its change announced, only when it differs from the row; the serial
// number is asked for only while the row has none. The counters are read every time.
void SaveDeviceCounts(TDeviceSession &s)
{
    const auto row = ReadTerminalRow(s.terminal.SID);
    if (!row)
        return;
    if (row->devicememo != s.terminal.MType) {
        WriteTerminalRow(s.terminal.SID, {{QStringLiteral("devicememo"), s.terminal.MType}});
        if (s.events.pushDeviceUpdate)
            s.events.pushDeviceUpdate(s.terminal.SID);
    }
    if (row->devicesn.isEmpty() && GetDeviceSerial(s, s.terminal.Name))
        WriteTerminalRow(s.terminal.SID, {{QStringLiteral("devicesn"), s.terminal.SN}});
    ReadDeviceCounts(s, s.terminal.Name);
}

std::optional<TCountInfo> ReadDeviceCounts(TDeviceSession &s, const QString &label)
{
    s.countsRequested = true;
    const bool ok =
        RunRequest(s, {STLX_RES_RECORD_INFO}, [&] { return Stlx_GetRecordInfoStatus(s.library, s.terminal.devIndex); });
    s.countsRequested = false;
    if (!ok) {
        // While realTimeStarted is set a failure leaves no line, and the empty result is the
        // caller's only sign of it.
        if (!s.realTimeStarted)
            LogProgressLine(s, label,
                            TranslateText(QStringLiteral("Message"), QStringLiteral("Msg119"),
                                          QString::fromUtf8("读取考勤机上的记录数信息失败")));
        return std::nullopt;
    }
    // Taken only after a successful request; on a failure the function has returned already and
    // the row keeps its earlier counts.
    const TCountInfo counts = s.answers.counts;
    // Card-only terminals count cards where the others count fingerprints.
    const int templates = ModelSupports(s.terminal.MType, ModelFeature::CardOnly) ? counts.CardCount : counts.FPCount;
    WriteTerminalRow(s.terminal.SID, {{QStringLiteral("usercount"), counts.Usercount},
                                      {QStringLiteral("tmpcount"), templates},
                                      {QStringLiteral("recordcount"), counts.RecCount},
                                      {QStringLiteral("passwordcount"), counts.PwdCount},
                                      {QStringLiteral("cardcount"), counts.CardCount}});
    return counts;
}

bool GetDeviceSerial(TDeviceSession &s, const QString &)
{
    return RunRequest(s, {STLX_RES_GET_SN}, [&] { return Stlx_GetSNConfig(s.library, s.terminal.devIndex); });
}

// Leaves MemDeviceCard at its end, so a caller has to position the table again before it reads a
// row.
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
