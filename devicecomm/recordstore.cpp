#include "devicecomm/recordstore.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "devicecomm/checkinstore.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/terminaltime.h"

namespace {

enum class RecordForm { Plain14, T18 };
enum class TerminalOf { Current, Pusher };

struct StoreRule
{
    RecordForm form;
    int recordOffset;
    TerminalOf terminal;
    bool longIdDecoding;
};

constexpr std::uint64_t NoEmployee = 0xFFFFFFFFull;
constexpr std::uint64_t LongIdBase = 0xFF000;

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

// Ids from 0xFF000 on with a work code are long ids that terminals without long-id support split into
// the id and the work code: the id's remainder above 0xFF000 in hex digits (at least 3), then the work
// code in hex digits (at least 5). Smaller ids are kept as sent: there is nothing to take apart.
std::uint64_t JoinLongId(std::uint64_t id, std::uint32_t workCode)
{
    const QString digits = QStringLiteral("%1%2")
                               .arg(id - LongIdBase, 3, 16, QLatin1Char('0'))
                               .arg(workCode, 5, 16, QLatin1Char('0'));
    return digits.toULongLong(nullptr, 16);
}

void StoreRecord(const ResultPayload &payload, const StoreRule &rule)
{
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
    row.CheckTime = TerminalTimeToDateTime(static_cast<std::uint32_t>(r.bigEndian(5, 4)));

    const std::uint8_t status = r.byte(10);
    row.CheckType = status & 0x7F;
    if (rule.form == RecordForm::Plain14)
        row.OpenDoorFlag = (status & 0x80) != 0;

    const qint64 machineId = rule.terminal == TerminalOf::Current ? CurrentTerminal.SID
                                                                 : static_cast<qint64>(payload.u32(0));
    const bool found = LocateTerminalRow(machineId);
    if (found) {
        const int recStatus = DM->QryRecStatus.fieldByName(QStringLiteral("RecStatus")).asInteger();
        if (recStatus == 1)
            row.CheckType = 0;
        else if (recStatus == 2)
            row.CheckType = 1;
    }
    if (rule.terminal == TerminalOf::Current)
        row.Sensorid = CurrentClientNumber.toLongLong();
    else
        row.Sensorid = found ? DM->QryRecStatus.fieldByName(QStringLiteral("Clientnumber")).asLargeInt() : machineId;

    const std::uint32_t workCode = static_cast<std::uint32_t>(r.bigEndian(11, 3));
    row.WorkType = static_cast<int>(workCode);

    // The decision rests on the current terminal's model, also for a record another terminal pushed.
    if (rule.longIdDecoding && !ModelSupports(CurrentTerminal.MType, 14) && !ModelSupports(CurrentTerminal.MType, 22)
        && id >= LongIdBase && workCode > 0) {
        id = JoinLongId(id, workCode);
        row.WorkType = 0;
        row.AttFlag = 128;
    }
    if (id == 0 || id == NoEmployee)
        return;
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
    StoreCheckin(row);
}

QString Flag(int n, const char *defaultText)
{
    return TranslateText(QStringLiteral("Resource"), QStringLiteral("AttFlag%1").arg(n), QString::fromUtf8(defaultText));
}

} // namespace

void StoreDeviceRecord(const ResultPayload &payload, int)
{
    StoreRecord(payload, {RecordForm::Plain14, 5, TerminalOf::Current, true});
}

void StoreDeviceTRecord(const ResultPayload &payload, int)
{
    StoreRecord(payload, {RecordForm::T18, 9, TerminalOf::Current, true});
}

void StoreLiveRecord(const ResultPayload &payload, int)
{
    StoreRecord(payload, {RecordForm::Plain14, 8, TerminalOf::Pusher, true});
}

void StoreLiveTRecord(const ResultPayload &payload, int)
{
    StoreRecord(payload, {RecordForm::T18, 8, TerminalOf::Pusher, true});
}

void StoreQueriedRecord(const ResultPayload &payload)
{
    StoreRecord(payload, {RecordForm::Plain14, 8, TerminalOf::Current, false});
}

void StoreQueriedTRecord(const ResultPayload &payload)
{
    StoreRecord(payload, {RecordForm::T18, 9, TerminalOf::Current, false});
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
