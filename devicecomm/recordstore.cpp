#include "devicecomm/recordstore.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "devicecomm/checkinstore.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/terminalrow.h"
#include "devicecomm/terminaltime.h"

namespace {

enum class RecordForm { Plain14, T18 };
enum class TerminalOf { Current, Pusher };

struct StoreRule
{
    RecordForm form;
    int payloadSize; // the only payload length this store reads
    int recordOffset;
    TerminalOf terminal;
    bool longIdDecoding;
    bool partOfDownload; // rows of the running download (a refused one fails it)
};

constexpr std::uint64_t NoEmployee = 0xFFFFFFFFull;
constexpr std::uint64_t LongIdBase = 0xFF000;

// What a record needs to know of its terminal: the row's state override and number, and whether its
// model splits long ids.
struct TerminalFacts
{
    int recStatus = 0;
    qint64 sensorid = 0;
    bool splitsLongIds = false;
};

// The terminal row for the record: RecStatus and ClientNumber. The shared snapshot is read again once
// when a terminal is not in it (a terminal added since it was opened).
bool LocateTerminalRow(qint64 machineId)
{
    TQuery &q = DM->QryRecStatus;
    if (!q.isOpen() && !q.open())
        return false;
    const QVariantList key{machineId};
    if (q.locate(QStringLiteral("Clientid"), key))
        return true;
    return q.refresh() && q.locate(QStringLiteral("Clientid"), key);
}

// Models without long-id support (features 14 and 22) split ids of 0xFF000 and more into the id and
// the work code.
bool SplitsLongIds(const QString &model)
{
    return !ModelSupports(model, ModelFeature::KeepsLongIds) && !ModelSupports(model, ModelFeature::AdminCard);
}

// The model of a terminal that pushed a record: the one the library reported when it came online.
QString PusherModel(qint64 machineId)
{
    TMemTable &list = DM->MemDeviceList;
    if (list.isOpen() && list.locate(QStringLiteral("devID"), {machineId}))
        return list.fieldByName(QStringLiteral("devType")).asString();
    return {};
}

// A terminal's model for decoding its records. Where neither the current terminal nor the library's
// list knows it (the list lost the terminal, the terminal is not the one worked on), the model it
// reported the last time it came online, kept in its row, decides: an unknown model would take every
// long id apart.
QString RecordModel(qint64 machineId, const QString &known)
{
    if (!known.isEmpty())
        return known;
    const std::optional<TerminalRow> row = ReadTerminalRow(machineId);
    return row ? row->devicememo : QString();
}

TerminalFacts Facts(TDeviceSession &s, qint64 machineId, TerminalOf terminal)
{
    TerminalFacts f;
    const bool found = LocateTerminalRow(machineId);
    if (found)
        f.recStatus = DM->QryRecStatus.fieldByName(QStringLiteral("RecStatus")).asInteger();
    if (terminal == TerminalOf::Current) {
        f.sensorid = s.clientNumber.toLongLong();
        f.splitsLongIds = SplitsLongIds(RecordModel(machineId, s.terminal.MType));
    } else {
        f.sensorid = found ? DM->QryRecStatus.fieldByName(QStringLiteral("Clientnumber")).asLargeInt() : machineId;
        f.splitsLongIds = SplitsLongIds(RecordModel(machineId, PusherModel(machineId)));
    }
    return f;
}

// The facts of the current terminal stay the same for a whole download: worked out once for it.
const TerminalFacts &CurrentFacts(TDeviceSession &s)
{
    static TerminalFacts facts;
    static std::uint64_t serial = 0;
    static qint64 machineId = -1;
    const CheckinDownload *download = CheckinDownload::running();
    if (!download || download->serial() != serial || machineId != s.terminal.SID) {
        facts = Facts(s, s.terminal.SID, TerminalOf::Current);
        serial = download ? download->serial() : 0;
        machineId = download ? s.terminal.SID : -1;
    }
    return facts;
}

// Ids from 0xFF000 on with a work code are long ids that terminals without long-id support split into
// the id and the work code: the id's remainder above 0xFF000 in hex digits (at least 3), then the work
// code in hex digits (at least 5). Smaller ids are kept as sent: there is nothing to take apart.
std::uint64_t JoinLongId(std::uint64_t id, std::uint32_t workCode)
{
    const QString digits =
        QStringLiteral("%1%2").arg(id - LongIdBase, 3, 16, QLatin1Char('0')).arg(workCode, 5, 16, QLatin1Char('0'));
    return digits.toULongLong(nullptr, 16);
}

RecordStoreOutcome Outcome(CheckinStoreResult r)
{
    switch (r) {
    case CheckinStoreResult::Stored: return RecordStoreOutcome::Stored;
    case CheckinStoreResult::Duplicate: return RecordStoreOutcome::Duplicate;
    default: return RecordStoreOutcome::Failed;
    }
}

RecordStoreOutcome StoreRecord(TDeviceSession &s, const ResultPayload &payload, const StoreRule &rule)
{
    // A payload of another length is a record form these stores do not read (the 37-byte and 16-byte
    // records of other terminal families) or a cut one: nothing is read from it.
    if (payload.length() != rule.payloadSize)
        return RecordStoreOutcome::NotRead;
    const ResultPayload r = payload.from(rule.recordOffset);
    CheckinRow row;

    std::uint64_t id = 0;
    if (r.byte(0) == 0xFF) {
        id = r.bigEndian(1, 4);
        row.AttFlag = 128;
    } else {
        id = r.bigEndian(0, 5);
        row.AttFlag = r.byte(9);
    }
    row.CheckTime = TerminalTimeText(static_cast<std::uint32_t>(r.bigEndian(5, 4)));

    const std::uint8_t status = r.byte(10);
    row.CheckType = status & 0x7F;
    if (rule.form == RecordForm::Plain14)
        row.OpenDoorFlag = (status & 0x80) != 0;

    const TerminalFacts pushed =
        rule.terminal == TerminalOf::Pusher ? Facts(s, payload.u32(0), TerminalOf::Pusher) : TerminalFacts();
    const TerminalFacts &facts = rule.terminal == TerminalOf::Current ? CurrentFacts(s) : pushed;
    if (facts.recStatus == 1)
        row.CheckType = 0;
    else if (facts.recStatus == 2)
        row.CheckType = 1;
    row.Sensorid = facts.sensorid;

    const std::uint32_t workCode = static_cast<std::uint32_t>(r.bigEndian(11, 3));
    row.WorkType = static_cast<int>(workCode);

    // The decision rests on the model of the terminal the record comes from.
    if (rule.longIdDecoding && facts.splitsLongIds && id >= LongIdBase && workCode > 0) {
        id = JoinLongId(id, workCode);
        row.WorkType = 0;
        row.AttFlag = 128;
    }
    if (id == 0 || id == NoEmployee)
        return RecordStoreOutcome::Dropped;
    if (id == 1000000000000ull)
        row.AttFlag = 128;

    if (rule.form == RecordForm::T18) {
        const auto tenths = r.bigEndian(14, 2);
        row.Temperature = tenths == 0xFFFF ? 0.0 : static_cast<double>(tenths) / 10.0;
        row.Mask = r.byte(16);
        row.WhyNoOpen = r.byte(17);
        row.OpenDoorFlag = r.byte(17) == 0;
    }
    row.Userid = QString::number(id);
    return Outcome(rule.partOfDownload ? StoreDownloadedCheckin(row) : StoreCheckin(row));
}

constexpr int RecordPayload = sizeof(STLX_RET_RECORD_STRU);
constexpr int TRecordPayload = sizeof(STLX_RET_TRECORD_STRU);
constexpr int LivePayload = sizeof(STLX_RET_LIVE_RECORD_STRU);
constexpr int LiveTPayload = sizeof(STLX_RET_LIVE_TRECORD_STRU);
constexpr int QueryPayload = sizeof(STLX_RET_QUERY_RECORD_STRU);

QString Flag(int n, const char *defaultText)
{
    return TranslateText(QStringLiteral("Resource"), QStringLiteral("AttFlag%1").arg(n), QString::fromUtf8(defaultText));
}

} // namespace

RecordStoreOutcome StoreDeviceRecord(TDeviceSession &s, const ResultPayload &payload, int)
{
    return StoreRecord(s, payload, {RecordForm::Plain14, RecordPayload, 5, TerminalOf::Current, true, true});
}

RecordStoreOutcome StoreDeviceTRecord(TDeviceSession &s, const ResultPayload &payload, int)
{
    return StoreRecord(s, payload, {RecordForm::T18, TRecordPayload, 9, TerminalOf::Current, true, true});
}

RecordStoreOutcome StoreLiveRecord(TDeviceSession &s, const ResultPayload &payload, int)
{
    return StoreRecord(s, payload, {RecordForm::Plain14, LivePayload, 8, TerminalOf::Pusher, true, false});
}

RecordStoreOutcome StoreLiveTRecord(TDeviceSession &s, const ResultPayload &payload, int)
{
    return StoreRecord(s, payload, {RecordForm::T18, LiveTPayload, 8, TerminalOf::Pusher, true, false});
}

RecordStoreOutcome StoreQueriedRecord(TDeviceSession &s, const ResultPayload &payload)
{
    return StoreRecord(s, payload, {RecordForm::Plain14, QueryPayload, 8, TerminalOf::Current, false, true});
}

RecordStoreOutcome StoreQueriedTRecord(TDeviceSession &s, const ResultPayload &payload)
{
    return StoreRecord(s, payload, {RecordForm::T18, TRecordPayload, 9, TerminalOf::Current, false, true});
}

QString VerifyModeFlags(int attFlag, bool liveGrid)
{
    const QString plus = QStringLiteral("+");
    if (attFlag > 3 && (attFlag & 3) == 3) {
        const QString finger = Flag(0, "指纹") + QString::number(attFlag >> 4);
        if (attFlag & 4)
            return Flag(3, "密码") + plus + finger;
        if (attFlag & 8)
            return Flag(4, "卡") + plus + finger;
        return finger;
    }
    const QString face = Flag(5, liveGrid ? "人脸" : "面部");
    switch (attFlag) {
    case 1: return Flag(1, "指纹1");
    case 2: return Flag(2, "指纹2");
    case 3: return liveGrid ? Flag(7, "Bluetooth") : QString();
    case 4: return Flag(3, "密码");
    case 8: return Flag(4, "卡");
    case 16: return face;
    case 32:
    case 64: return Flag(6, "虹膜");
    case 5: return Flag(3, "密码") + plus + Flag(1, "指纹1");
    case 6: return Flag(3, "密码") + plus + Flag(2, "指纹2");
    case 9: return Flag(4, "卡") + plus + Flag(1, "指纹1");
    case 10: return Flag(4, "卡") + plus + Flag(2, "指纹2");
    case 12: return Flag(4, "卡") + plus + Flag(3, "密码");
    case 20: return Flag(3, "密码") + plus + face;
    case 24: return Flag(4, "卡") + plus + face;
    case 40:
    case 72: return Flag(4, "卡") + plus + Flag(6, "虹膜");
    case 128: return Flag(9, "Invalid record");
    case 192: return liveGrid ? Flag(10, "Open the door via software") : QString();
    default: return {};
    }
}
