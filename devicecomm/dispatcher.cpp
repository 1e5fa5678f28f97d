#include "devicecomm/dispatcher.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/operatorinterface.h"
#include "core/progress.h"
#include "devicecomm/checkinstore.h"
#include "devicecomm/commwait.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/persontransfer.h"
#include "devicecomm/recordstore.h"
#include "devicecomm/settingswrappers.h"
#include "devicecomm/terminalrow.h"
#include "devicecomm/terminaltime.h"
#include "platform/appdir.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <optional>

namespace {

// Ends the running wait with value, when the request waits for this result type.
void Complete(TDeviceSession &s, int resultType, int value)
{
    if (!s.waitingResultTypes.count(resultType))
        return;
    s.terminal.commRet = value;
    WakeWaitingRequest(s);
}

void CompleteByResultCode(TDeviceSession &s, int resultType, const ResultPayload &p)
{
    Complete(s, resultType, p.resultField() == 0 ? CommSuccess : CommFailure);
}

bool IsCurrent(TDeviceSession &s, int devIndex)
{
    return devIndex == s.terminal.devIndex;
}

// The gauge as the results of this pump turn leave it; shown once per turn (ShowPendingProgress), not
// once per record.
void Gauge(TDeviceSession &s, int position, int maximum)
{
    s.pendingGauge = {true, position, maximum};
}

QString FixedText(const ResultPayload &p, int offset, int size)
{
    return QString::fromLatin1(p.zeroText(offset, size));
}

// UTF-16 text stored high byte first, cut at the first zero character.
QString BigEndianUtf16(const ResultPayload &p, int offset, int chars)
{
    QString text;
    for (int k = 0; k < chars; ++k) {
        const char16_t c = static_cast<char16_t>(p.bigEndian(offset + 2 * k, 2));
        if (c == 0)
            break;
        text += QChar(c);
    }
    return text;
}

void TerminalOnline(TDeviceSession &s, const ResultPayload &p)
{
    const int devIdx = p.i32(0);
    const qint64 machineId = p.u32(4);
    const QString address = FixedText(p, 8, 24);
    const QString version = FixedText(p, 32, 8);
    const QString devType = FixedText(p, 40, 8);
    const std::uint32_t devFlag = p.u32(48);

    TMemTable &list = DM->MemDeviceList;
    list.open();
    if (list.append()) {
        list.setValue(QStringLiteral("devIndex"), devIdx);
        list.setValue(QStringLiteral("devID"), machineId);
        list.setValue(QStringLiteral("address"), address);
        list.setValue(QStringLiteral("devType"), devType);
        list.setValue(QStringLiteral("version"), version);
        list.setValue(QStringLiteral("devFlag"), static_cast<qint64>(devFlag));
        if (!list.post())
            list.cancel();
    }

    const bool current = machineId == s.terminal.SID;
    if (current) {
        s.terminal.devIndex = devIdx;
        s.terminal.devFlag = devFlag;
        s.terminal.MType = devType;
        s.terminal.FirmwareVersion = version;
        Complete(s, STLX_RES_DEV_ONLINE, CommSuccess);
    }

    const auto row = ReadTerminalRow(machineId);
    if (!row)
        return;
    QVariantMap columns;
    if (row->devicememo != devType)
        columns.insert(QStringLiteral("devicememo"), devType);
    if (row->linkstatus != 1)
        columns.insert(QStringLiteral("linkstatus"), 1);
    if (current && !s.terminal.SN.isEmpty() && s.terminal.SN != row->devicesn)
        columns.insert(QStringLiteral("devicesn"), s.terminal.SN);
    WriteTerminalRow(machineId, columns);
    if (row->linkstatus != 1 && s.events.pushDeviceUpdate)
        s.events.pushDeviceUpdate(machineId);
}

void TerminalOffline(TDeviceSession &s, const ResultPayload &p)
{
    TMemTable &list = DM->MemDeviceList;
    if (list.isOpen() && list.locate(QStringLiteral("devIndex"), {p.i32(0)}))
        list.deleteRecord();
    SetTerminalLinkStatus(s, p.u32(4), 0);
}

// Where the running number and the total stand in a downloaded record's payload, by its length: the
// 14-byte records these stores read, and the 37-byte (version-4 ids) and 16-byte (7-byte card numbers)
// records of other terminal families, which they do not read.
std::optional<int> DownloadCounterOffset(int resultType, int length)
{
    const bool tRecord = resultType == STLX_RES_TM_DLRECORD || resultType == STLX_RES_TM_DLRECORD_NEW;
    if (tRecord)
        return length == static_cast<int>(sizeof(STLX_RET_TRECORD_STRU)) ? std::optional<int>(28) : std::nullopt;
    switch (length) {
    case sizeof(STLX_RET_RECORD_STRU): return 20;
    case sizeof(STLX_RET_RECORD_VER4_STRU): return 44;
    case sizeof(STLX_RET_RECORD_CARDNO7_STRU): return 24;
    default: return std::nullopt;
    }
}

// One downloaded record (results 1, 71, 150, 151) into the running download's transaction. It counts
// as received once it is in that transaction (or is a duplicate, or an id that is never stored); the
// download commits before the terminal hears that its records were taken. A record the stores do not
// read is not counted, so such a download never clears the new-record mark. A record the database
// refuses ends the download at once. Records of no running download (what comes after a download
// ended early) are dropped: the terminal keeps offering them.
void DownloadedRecord(TDeviceSession &s, int resultType, const ResultPayload &p)
{
    CheckinDownload *download = CheckinDownload::running();
    const std::optional<int> counters = DownloadCounterOffset(resultType, p.length());
    if (!download || download->failed() || !counters)
        return;
    const int curIdx = p.i32(*counters);
    const int total = p.i32(*counters + 4);
    s.waitStartTick = TickCount();
    if (!s.realTimeStarted)
        Gauge(s, curIdx, total);
    const bool tRecord = resultType == STLX_RES_TM_DLRECORD || resultType == STLX_RES_TM_DLRECORD_NEW;
    const RecordStoreOutcome outcome =
        tRecord ? StoreDeviceTRecord(s, p, RecordDownloaded) : StoreDeviceRecord(s, p, RecordDownloaded);
    if (outcome == RecordStoreOutcome::Failed) {
        Complete(s, resultType, CommFailure);
        return;
    }
    if (outcome != RecordStoreOutcome::NotRead)
        ++s.receivedCount;
    if (curIdx == total)
        Complete(s, resultType, CommSuccess);
}

// One record of a download by employee and time (results 69, 154), into the running download.
void QueriedRecord(TDeviceSession &s, int resultType, const ResultPayload &p, bool tRecord)
{
    CheckinDownload *download = CheckinDownload::running();
    if (!download || download->failed())
        return;
    s.waitStartTick = TickCount();
    if (p.resultField() == 0) {
        const RecordStoreOutcome outcome = tRecord ? StoreQueriedTRecord(s, p) : StoreQueriedRecord(s, p);
        if (outcome == RecordStoreOutcome::Failed) {
            Complete(s, resultType, CommFailure);
            return;
        }
        if (outcome != RecordStoreOutcome::NotRead)
            ++s.receivedCount;
    }
    Gauge(s, s.receivedCount, s.expectedCount);
    if (s.receivedCount == s.expectedCount)
        Complete(s, resultType, CommSuccess);
}

void LogLine(TDeviceSession &s, const QString &line)
{
    if (s.events.logError)
        s.events.logError(line);
    else
        qWarning("%s", qPrintable(line));
}

void LiveRecord(TDeviceSession &s, const ResultPayload &p, bool tRecord)
{
    if (p.resultField() != 0)
        return;
    // A pushed record must never disturb the request being worked on.
    try {
        const RecordStoreOutcome outcome = tRecord ? StoreLiveTRecord(s, p, RecordPushed) : StoreLiveRecord(s, p, RecordPushed);
        if (outcome == RecordStoreOutcome::NotRead)
            LogLine(s, QStringLiteral("terminal %1 pushed a record of a form that is not stored (%2 bytes); it is downloaded "
                                      "with the terminal's records")
                           .arg(p.u32(0))
                           .arg(p.length()));
        else if (outcome == RecordStoreOutcome::Failed)
            LogLine(s, QStringLiteral("a check-in pushed by terminal %1 was not stored: %2; it is downloaded with the "
                                      "terminal's records")
                           .arg(p.u32(0))
                           .arg(LastCheckinStoreError()));
    } catch (...) {
    }
}

void Counters(TDeviceSession &s, const ResultPayload &p)
{
    s.answers.counts.Usercount = p.i32(4);
    s.answers.counts.FPCount = p.i32(8);
    s.answers.counts.PwdCount = p.i32(12);
    s.answers.counts.CardCount = p.i32(16);
    s.answers.counts.RecCount = p.i32(20);
    s.answers.counts.NewRecCount = p.i32(24);
    // These models also report their counters unasked; only an asked-for answer ends a wait there.
    if (!ModelSupports(s.terminal.MType, ModelFeature::CountersOnlyWhenAsked) || s.countsRequested)
        Complete(s, STLX_RES_RECORD_INFO, CommSuccess);
}

void BasicConfiguration1(TDeviceSession &s, const ResultPayload &p)
{
    s.answers.basicConfig1.fill(0);
    const QByteArray name = p.zeroText(8, 8);
    std::copy(name.begin(), name.end(), s.answers.basicConfig1.begin());
    PasswordDigitBytes(p.u32(16), s.answers.basicConfig1.data() + 8);
    s.answers.basicConfig1[11] = p.byte(20);
    s.answers.basicConfig1[12] = p.byte(21);
    s.answers.basicConfig1[13] = p.byte(22);
    s.answers.basicConfig1[14] = static_cast<std::uint8_t>((p.byte(23) * 16 + p.byte(24)) % 256);
    s.answers.basicConfig1[15] = p.byte(25);
}

void BasicConfiguration2(TDeviceSession &s, const ResultPayload &p)
{
    for (int k = 0; k < 8; ++k)
        s.answers.basicConfig2[k] = p.byte(8 + k);
    const std::uint32_t threshold = p.u32(16);
    s.answers.basicConfig2[8] = static_cast<std::uint8_t>(threshold >> 16);
    s.answers.basicConfig2[9] = static_cast<std::uint8_t>(threshold >> 8);
    s.answers.basicConfig2[10] = static_cast<std::uint8_t>(threshold);
    s.answers.basicConfig2[11] = p.byte(20);
    s.answers.basicConfig2[13] = p.byte(21);
    s.answers.basicConfig2[14] = p.byte(22);
    s.answers.basicConfig2[15] = p.byte(23);
}

void BasicConfiguration3(TDeviceSession &s, const ResultPayload &p)
{
    s.answers.basicConfig3[0] = p.byte(8);
    s.answers.basicConfig3[1] = p.byte(22);
    s.answers.basicConfig3[2] = p.byte(13);
    s.answers.basicConfig3[3] = p.byte(20);
    s.answers.basicConfig3[4] = p.byte(21); // sent as block byte 13, so it comes back there
    s.answers.basicConfig3[5] = p.byte(11);
}

// Card number or password of the administrator: all FF is none, otherwise the four bytes as one
// hex number given in decimal.
QString AdminValue(const ResultPayload &p, int offset)
{
    const std::uint32_t value = static_cast<std::uint32_t>(p.bigEndian(offset, 4));
    return value == 0xFFFFFFFFu ? QString() : QString::number(value);
}

void StoreMessageText(TDeviceSession &s, const ResultPayload &p)
{
    if ((s.terminal.devFlag & 0xF00) == 0x100) {
        s.answers.messageText = CodePageDecode(p.zeroText(23, 48), FontSet.CodePage);
        return;
    }
    QString text;
    for (int k = 0; k < 48; ++k) {
        const char16_t c = static_cast<char16_t>(p.byte(23 + 2 * k) | (p.byte(24 + 2 * k) << 8));
        if (c == 0)
            break;
        text += QChar(c);
    }
    s.answers.messageText = text;
}

void ExtendedInformation(TDeviceSession &s, const ResultPayload &p)
{
    s.answers.extInfo.Name = CodePageEncode(BigEndianUtf16(p, 8, 25), FontSet.CodePage);
    s.answers.extInfo.Address = CodePageEncode(BigEndianUtf16(p, 58, 50), FontSet.CodePage);
    s.answers.extInfo.TaxNumber = p.zeroText(158, 15);
}

void FaceTemplate(TDeviceSession &s, const ResultPayload &p)
{
    // The announced length never reaches past what the payload carries.
    const int length = std::clamp(p.i32(16), 0, std::max(0, p.length() - 20));
    s.answers.faceTemplateLength = length;
    s.answers.faceTemplate = p.bytes(20, length);
}

void PictureFile(const ResultPayload &p)
{
    const int length = std::clamp(p.i32(8), 0, std::max(0, p.length() - 24));
    if (length == 0)
        return;
    // The name is made of hex digits only, so it always stays inside the picture folder.
    const QString folder = AppDir() + QStringLiteral("AttPic/");
    QDir().mkpath(folder);
    QFile file(folder + PictureKey(p, 12) + QStringLiteral(".jpg"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(p.bytes(24, length)) != length)
        throw std::runtime_error("picture file cannot be written: " + file.fileName().toStdString());
}

// One picture head (result 92) into the photo dialog's table; the last one ends the wait.
void PictureHead(TDeviceSession &s, int resultType, const ResultPayload &p)
{
    s.waitStartTick = TickCount();
    if (p.resultField() != 0) {
        Complete(s, resultType, CommFailure);
        return;
    }
    TPhotoDialogValues &d = s.answers.photos;
    d.gPB_1 = p.i32(8);
    TPhotoHead head;
    head.id = d.nextId++;
    head.g_usercode = static_cast<qint64>(p.bigEndian(16, 5));
    head.g_datetime = TerminalTimeToDateTime(static_cast<std::uint32_t>(p.bigEndian(21, 4)));
    head.g_filename = PictureKey(p, 16);
    d.kbmtbl1.append(head);
    if (p.i32(8) == p.i32(12))
        Complete(s, resultType, CommSuccess);
}

// One person of a list (results 9, 164): stored, and the last one ends the wait. A person of a layout
// the stores do not read ends the list as failed.
void ListedPerson(TDeviceSession &s, int resultType, const ResultPayload &p, bool scheduling)
{
    const int curIdx = p.i32(4);
    const int total = p.i32(8);
    s.waitStartTick = TickCount();
    if (!(scheduling ? StoreDeviceSchedulingPerson(s, p) : StoreDevicePerson(s, p))) {
        Complete(s, resultType, CommFailure);
        return;
    }
    Gauge(s, curIdx, total);
    if (curIdx == total)
        Complete(s, resultType, CommSuccess);
}

// Result types that end a wait by their result code alone.
bool AnsweredByResultCode(int t)
{
    switch (t) {
    case 6:
    case 7:
    case 8:
    case 31:
    case 72:
    case 15:
    case 16:
    case 18:
    case 24:
    case 43:
    case 45:
    case 47:
    case 53:
    case 56:
    case 57:
    case 60:
    case 78:
    case 80:
    case 82:
    case 21:
    case 30:
    case 38:
    case 41:
    case 64:
    case 66:
    case 67:
    case 33:
    case 42:
    case 44:
    case 52:
    case 55:
    case 58:
    case 85:
    case 94:
    case 160: return true;
    default: return false;
    }
}

} // namespace

void PasswordDigitBytes(std::uint32_t password, std::uint8_t out[3])
{
    if (password == 0) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    const std::uint32_t digits = static_cast<std::uint32_t>(QString::number(password).size());
    const std::uint32_t packed = ((digits & 0xF) << 20) | (password & 0xFFFFF);
    out[0] = static_cast<std::uint8_t>(packed >> 16);
    out[1] = static_cast<std::uint8_t>(packed >> 8);
    out[2] = static_cast<std::uint8_t>(packed);
}

QString PictureKey(const ResultPayload &payload, int offset)
{
    return QString::fromLatin1(payload.bytes(offset, 9).toHex().toUpper());
}

void ShowPendingProgress(TDeviceSession &s)
{
    TDeviceSession::PendingGauge &pending = s.pendingGauge;
    if (!pending.set)
        return;
    pending.set = false;
    DeviceOperator(s).SetProgress(pending.position, pending.maximum);
}

void DispatchDeviceEvent(TDeviceSession &s, int devIndex, const ResultPayload &p, int resultType)
{
    switch (resultType) {
    case STLX_RES_DEV_ONLINE: TerminalOnline(s, p); return;
    case STLX_RES_DEV_OFFLINE: TerminalOffline(s, p); return;
    case STLX_RES_CONNECT_FAIL:
        if (s.terminal.devIndex == 0)
            Complete(s, resultType, CommFailure);
        return;
    case STLX_RES_LIVE_SEND_ATTENDANCE: LiveRecord(s, p, false); return;
    case STLX_RES_TM_LIVE_SEND_ATTENDANCE: LiveRecord(s, p, true); return;
    case STLX_RES_DLFINGERPRT:
    case STLX_RES_ULFINGERPRT: s.answers.fingerprint = p.bytes(0, 15380); break;
    case STLX_RES_ADD_FINGERPRINT_ONLINE: s.answers.enroll = p.bytes(0, 15380); break;
    case STLX_RES_MSGGETALLHEAD_UTF16: s.answers.messageHeads = p.bytes(0, 564); break;
    case STLX_RES_UDP_SET_DEV_CONFIG:
        if (p.resultField() == 0)
            DeviceOperator(s).Inform(QStringLiteral("System"),
                                     TranslateText(QStringLiteral("Message"), QStringLiteral("Msg249"),
                                                   QString::fromUtf8("设置完成，请重新搜索设备，进行确认。")),
                                     InfoPicture::Failure);
        return;
    default: break;
    }
    if (!IsCurrent(s, devIndex))
        return;

    const bool ok = p.resultField() == 0;
    switch (resultType) {
    case STLX_RES_DLRECORD:
    case STLX_RES_DLRECORD_NEW:
    case STLX_RES_TM_DLRECORD:
    case STLX_RES_TM_DLRECORD_NEW: DownloadedRecord(s, resultType, p); return;
    case STLX_RES_GET_RECORD_NUMBER:
        if (ok)
            s.answers.recordCount = p.i32(8);
        Complete(s, resultType, ok ? CommSuccess : CommFailure);
        return;
    case STLX_RES_GET_RECORD_BY_TIME: QueriedRecord(s, resultType, p, false); return;
    case STLX_RES_TM_DLRECORD_BY_TIME: QueriedRecord(s, resultType, p, true); return;
    case STLX_RES_RECORD_INFO: Counters(s, p); return;
    case STLX_RES_DLEMPLOYEE: ListedPerson(s, resultType, p, false); return;
    case STLX_RES_PICTURE_GET_ALL_HEAD: PictureHead(s, resultType, p); return;
    case STLX_RES_DLEMPLOYEE_SCHEDULING: ListedPerson(s, resultType, p, true); return;
    case STLX_RES_DLFINGERPRT:
    case STLX_RES_ULFINGERPRT:
    case STLX_RES_ADD_FINGERPRINT_ONLINE: CompleteByResultCode(s, resultType, p); return;
    case STLX_RES_UPLOADFILE:
        s.waitStartTick = TickCount();
        if (!ok) {
            Complete(s, resultType, CommFailure);
            return;
        }
        Gauge(s, p.i32(12), p.i32(8));
        if (p.i32(12) == p.i32(8))
            Complete(s, resultType, CommSuccess);
        return;
    default: break;
    }

    if (AnsweredByResultCode(resultType)) {
        CompleteByResultCode(s, resultType, p);
        return;
    }
    // The remaining answers carry data only when the terminal did what was asked. Every other type
    // (among them the message results of the other text codings and the photo results of terminals
    // that keep photos by record type) is dropped.
    switch (resultType) {
    case STLX_RES_DL_PORTRAIT_MODULE:
    case STLX_RES_PORTRAIT_MODULE_ONLINE:
        if (ok)
            FaceTemplate(s, p);
        break;
    case STLX_RES_MSGGETBYIDX_UTF16:
        if (ok)
            StoreMessageText(s, p);
        break;
    case STLX_RES_GET_SN:
        if (ok)
            s.terminal.SN = FixedText(p, 8, 16);
        break;
    case STLX_RES_GET_BASIC_CFG:
        if (ok)
            BasicConfiguration1(s, p);
        break;
    case STLX_RES_GET_BASIC_CFG2:
        if (ok)
            BasicConfiguration2(s, p);
        break;
    case STLX_RES_GET_BASIC_CFG3:
        if (ok)
            BasicConfiguration3(s, p);
        break;
    case STLX_RES_GET_DEV_EXT_INFO:
        if (ok)
            ExtendedInformation(s, p);
        break;
    case STLX_RES_GETNETCFG:
        for (int k = 0; ok && k < 27; ++k)
            s.answers.netConfig[k] = p.byte(8 + k);
        break;
    case STLX_RES_GET_URL:
        if (ok) {
            s.answers.ddns.dns = QStringLiteral("%1.%2.%3.%4").arg(p.byte(8)).arg(p.byte(9)).arg(p.byte(10)).arg(p.byte(11));
            s.answers.ddns.serverurl = FixedText(p, 12, 100);
        }
        break;
    case STLX_RES_GET_MACHINE_ID:
        if (ok)
            s.answers.machineIdText = QString::number(p.u32(8));
        break;
    case STLX_RES_GET_ADMIN_NUM_PWD:
        if (ok) {
            s.answers.admin.card = AdminValue(p, 8);
            s.answers.admin.password = AdminValue(p, 12);
        }
        break;
    case STLX_RES_UPLOADFILE_STATUS:
        if (ok) {
            s.answers.firmwareState[0] = p.byte(8);
            s.answers.firmwareState[1] = p.byte(12);
        }
        break;
    case STLX_RES_MSGGETALLHEAD_UTF16:
        if (ok)
            AddMessageHead(s);
        break;
    case STLX_RES_GET_STATUS_SWITCH:
        if (ok)
            s.answers.statusSwitch = p.bytes(0, p.length());
        break;
    case STLX_RES_GET_STATUS_SWITCH_EXT:
        if (ok)
            s.answers.statusSwitchWeek = p.bytes(0, p.length());
        break;
    case STLX_RES_PICTURE_GET_NUMBER:
        if (ok)
            s.answers.pictureCount = p.i32(8);
        break;
    case STLX_RES_PICTURE_GET_BY_TIME:
        if (ok)
            PictureFile(p);
        break;
    default: return;
    }
    Complete(s, resultType, ok ? CommSuccess : CommFailure);
}
