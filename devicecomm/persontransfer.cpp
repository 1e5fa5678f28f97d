/*
 * Moves employees, their templates and the access settings between the database and the terminal
 * of the session passed in. Towards the terminal, a person is packed into a fixed-offset byte
 * record and sent with a library request; in the other direction, received records are unpacked
 * into the in-memory table DM->MemUser, and a backup then writes its rows to Userinfo and
 * UserPower. Packing and unpacking must agree on offsets, byte order and mode coding. The session
 * carries the shared state: the terminal's flags and model, the answer buffers and the receive
 * counters, which are reset before a listing starts. Long loops end early once BusyFlag is
 * cleared, and what was transferred until then stays.
 */
#include "devicecomm/persontransfer.h"

#include "core/db/datamodule.h"
#include "core/db/sqldialect.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/operatorinterface.h"
#include "core/messagepump.h"
#include "core/texthelpers.h"
#include "devicecomm/commwait.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/settingswrappers.h"

#include <QDateTime>
#include <functional>
#include <cmath>
#include <cstring>

namespace {

// The largest id that PutId can write without dropping bits; loops over employees compare with it
// before an id is sent.
constexpr qint64 LargestWireId = 0xFFFFFFFFFFll; // five bytes
// Sixty seconds, because enrolment waits for a person to act at the terminal.
constexpr std::uint32_t EnrollTimeoutMs = 60000;
constexpr std::uint8_t BackupAllTemplates = 255;
// Day 0 of the terminal's dates: a stored value of 86400 seconds is 2000-01-03.
const QDate TerminalEpoch(2000, 1, 2);

// Field offsets of the two person records.
struct PersonLayout
{
    int name, nameBytes, dept, group, mode, fpStatus, reserved1, reserved2, special;
};
// The two layouts share everything up to the name at offset 33. The ordinary name takes 64 bytes
// and the scheduling name 20, so each later field of the scheduling record lies 44 bytes earlier:
// the department is at 97 or at 53.
constexpr PersonLayout Ordinary{33, 64, 97, 98, 99, 100, 104, 105, 106};
constexpr PersonLayout Scheduling{33, 20, 53, 54, 55, 56, 60, 61, 62};
// Offsets valid in both layouts, since they lie before the name.
constexpr int IdOffset = 12, PasswordLenOffset = 17, MaxPasswordOffset = 18, PasswordOffset = 20, CardOffset = 28;
// Valid in the scheduling record only; in the ordinary record these bytes belong to the name.
constexpr int StartDateOffset = 63, EndDateOffset = 67;

bool StartsWithAny(const QString &text, std::initializer_list<const char *> prefixes)
{
    for (const char *p : prefixes)
        if (text.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// Selects the portrait requests and the face answer buffer instead of the fingerprint ones, for
// download, upload and enrolment alike.
bool FaceVariant(TDeviceSession &s)
{
    return (s.terminal.devFlag & DEV_TYPE_FLAG_FACE_ENROL) != 0;
}
// The low byte of the device flags. Family 4 has two-byte names in the ordinary record and an
// administrator group that can be read back.
int PersonFamily(TDeviceSession &s)
{
    return static_cast<int>(s.terminal.devFlag & 0xFF);
}

// Writes five bytes, highest first: id 258 becomes 0, 0, 0, 1, 2. Bits above the fortieth are
// lost, so the caller must have checked the range, and the target must have room for five bytes.
void PutId(std::uint8_t *out, qint64 id)
{
    for (int k = 4; k >= 0; --k, id >>= 8)
        out[k] = static_cast<std::uint8_t>(id);
}

// The structure is zeroed before it is filled, so nothing undefined reaches the library.
STLX_EMPLOYEE_KEY_STRU Key(qint64 id, std::uint8_t code)
{
    STLX_EMPLOYEE_KEY_STRU key{};
    PutId(key.EmployeeId, id);
    key.Backup = code;
    return key;
}

// Copies the value in the computer's own byte order, unlike the id, the dates and two-byte names,
// which are highest byte first. The four bytes must lie inside the record; nothing checks that
// here.
void PutU32(QByteArray &rec, int offset, std::uint32_t v)
{
    std::memcpy(rec.data() + offset, &v, 4);
}
// Shifts out the highest byte first, so the result does not depend on the computer's byte order:
// 86400 (0x00015180) becomes 00 01 51 80.
void PutBigEndian32(QByteArray &rec, int offset, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        rec[offset + k] = static_cast<char>(v >> (24 - 8 * k));
}

// Reads at most ten two-byte characters and stops at the first zero one, so a full name needs no
// terminator.
QString BigEndianName(const ResultPayload &p, int offset)
{
    QString name;
    for (int k = 0; k < 10; ++k) {
        const char16_t c = static_cast<char16_t>(p.bigEndian(offset + 2 * k, 2));
        if (c == 0)
            break;
        name += QChar(c);
    }
    return name;
}

// Terminal mode values of the remapped-mode terminals for the program's modes 1-5.
constexpr int RemappedModes[] = {16, 3, 8, 2, 24};

// The inverse of the RemappedModes table: terminal mode 3 is found at index 1 and gives 2. Values
// outside the table give 0, among them the 6 that BuildPersonRecord sends when a mode has no
// counterpart.
int ProgramMode(int terminalMode)
{
    for (int k = 0; k < 5; ++k)
        if (RemappedModes[k] == terminalMode)
            return k + 1;
    return 0;
}

// Zero and all ones both mean no date and give an empty text. The division drops the time of day,
// so an end date stored as ten seconds before midnight still gives its own day.
QString TerminalDateText(const ResultPayload &p, int offset)
{
    const std::uint32_t seconds = static_cast<std::uint32_t>(p.bigEndian(offset, 4));
    if (seconds == 0 || seconds == 0xFFFFFFFFu)
        return {};
    return TerminalEpoch.addDays(seconds / 86400).toString(QStringLiteral("yyyy-MM-dd"));
}

// One person of a list into TDM.MemUser; a second row with the same id is refused there and dropped.
void StorePerson(TDeviceSession &s, const ResultPayload &p, const PersonLayout &f, bool wideName, bool withDates)
{
    // Counted before the duplicate check, so the number reported after a backup includes rows that
    // were dropped.
    ++s.receivedCount;
    const qint64 id = static_cast<qint64>(p.bigEndian(IdOffset, 5));
    const QString name = wideName ? BigEndianName(p, f.name) : QString::fromLatin1(p.zeroText(f.name, 10));

    QString password;
    const std::uint32_t pwd = p.u32(PasswordOffset);
    const int pwdLen = p.byte(PasswordLenOffset);
    // The length byte restores leading zeros: 42 with length 4 becomes "0042". A length above the
    // record's own maximum leaves the password empty.
    if (pwd != 0xFFFFF && pwdLen <= p.byte(MaxPasswordOffset))
        password = QString::number(pwd).rightJustified(pwdLen, QLatin1Char('0'));
    // All ones stands for no card, the same marker BuildPersonRecord writes.
    const std::uint32_t cardId = p.u32(CardOffset);
    const QString card = cardId == 0xFFFFFFFFu ? QString() : QString::number(cardId);

    int mode = p.byte(f.mode);
    // These models fold their modes to two values: terminal mode 3 becomes 1 and the rest 0.
    // BuildPersonRecord chooses among 1, 2 and 3 again from the card and the stored template.
    if (StartsWithAny(s.terminal.MType, {"B3", "L7"}))
        mode = mode == 3 ? 1 : 0;
    if (RemappedModeTerminal(s))
        mode = ProgramMode(mode);

    // 1 is an ordinary user, 3 an administrator, the value the rest of the code compares MgFlag
    // with. BuildPersonRecord writes 0x50 or 0xD0, and just the latter reaches the limit 0xC0. A
    // group outside 1 to 16, or one from a family other than 4, becomes 1.
    int auth = 1, adminGroup = 0;
    if (p.byte(f.special) >= 0xC0) {
        auth = 3;
        adminGroup = PersonFamily(s) == 4 ? p.byte(f.reserved2) : 0;
        if (adminGroup < 1 || adminGroup > 16)
            adminGroup = 1;
    }
    // Split below into UFP1 (the bits above the low byte) and UFP2 (the low byte). 0x0103 is kept
    // as 1 and 3, and BackupDeviceUsers joins them again as 1 * 256 + 3 = 259.
    const std::uint32_t fp = p.u32(f.fpStatus);

    // Ucode is the table's key: a second row with the same id is dropped.
    TMemTable &users = DM->MemUser;
    if (!users.isOpen())
        users.open();
    if (users.locate(QStringLiteral("Ucode"), {QString::number(id)}) || !users.append())
        return;
    users.setValue(QStringLiteral("Ucode"), QString::number(id));
    users.setValue(QStringLiteral("Uname"), name);
    users.setValue(QStringLiteral("Upwd"), password);
    users.setValue(QStringLiteral("UAuth"), auth);
    users.setValue(QStringLiteral("UCardNo"), card);
    users.setValue(QStringLiteral("Udept"), p.byte(f.dept));
    users.setValue(QStringLiteral("Ugroup"), p.byte(f.group));
    users.setValue(QStringLiteral("Uattmode"), mode);
    users.setValue(QStringLiteral("UFP1"), static_cast<int>(fp >> 8));
    users.setValue(QStringLiteral("UFP2"), static_cast<int>(fp & 0xFF));
    users.setValue(QStringLiteral("Uadmingroup"), adminGroup);
    // An empty text here tells the backup to leave the access dates of an existing employee alone.
    users.setValue(QStringLiteral("accessfrom"), withDates ? TerminalDateText(p, StartDateOffset) : QString());
    users.setValue(QStringLiteral("accessto"), withDates ? TerminalDateText(p, EndDateOffset) : QString());
    // A row that cannot be posted is discarded, so the table is not left with a half-entered
    // record when the next person arrives.
    if (!users.post())
        users.cancel();
}

// BusyFlag is shared by the program; once it is false, the loops here return false at their next
// check without logging a completion line.
bool Stopped()
{
    return !BusyFlag;
}

// The employee's access group on the current terminal; nothing when he has no right on it.
std::optional<int> PowerFlag(TDeviceSession &s, qint64 id)
{
    TQuery q(DM);
    q.setSql(QStringLiteral("select PowerFlag from UserPower where Userid=:u and ClientNumber=:c"));
    q.setParam(QStringLiteral("u"), QString::number(id));
    q.setParam(QStringLiteral("c"), s.clientNumber.toInt());
    // A failed query counts as having no right, so the employee is passed over rather than sent
    // with a made-up group.
    if (!q.open() || q.isEmpty())
        return std::nullopt;
    return q.fieldByName(QStringLiteral("PowerFlag")).asInteger();
}

// Looks for a row under any finger number. The answer influences the record of B3 and L7 models
// only, where it decides between modes 3 and 1; a failed query counts as no template.
bool HasStoredTemplate(qint64 id)
{
    TQuery q(DM);
    q.setSql(QStringLiteral("select count(*) as n from UserFinger where Userid=:u"));
    q.setParam(QStringLiteral("u"), QString::number(id));
    return q.open() && !q.isEmpty() && q.fieldByName(QStringLiteral("n")).asInteger() > 0;
}

// Takes the first ten characters, so "2024-05-01 00:00:00" is accepted as well as the bare date;
// empty or unreadable text gives no date.
std::optional<QDate> DateOf(const QString &text)
{
    const QDate d = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// Runs a statement; error (when given) receives the database's words when it refused it.
bool Exec(const QString &sql, const QVariantMap &params, QString *error = nullptr)
{
    TQuery q(DM);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    const bool done = q.execSql();
    // The error text is left untouched on success, so a caller may pass the same variable to
    // several statements.
    if (!done && error)
        *error = q.lastError();
    return done;
}

// A backup whose employee the database refused (its write lock held by another program, a refusal of
// the server) ends there, said as a refused record download is said, and never says done. The
// employees written before stay: each is a write of its own.
bool LogRefusedPersonWrite(TDeviceSession &s, const QString &label, const QString &table, const QString &error)
{
    LogMessageLine(s, label, "Msg17", "备份人员失败");
    LogRefusedWrite(s, label, FormatText(MessageText("PersonStoreFailed", "数据库未能保存人员资料：%s"), {error}), table, error);
    return false;
}

// Text without a readable date gives a null value, which clears or leaves empty the database
// column it is bound to.
QVariant DateValue(const QString &text)
{
    const auto d = DateOf(text);
    // As text: a local midnight can fall into the computer's daylight-saving gap.
    return d ? QVariant(d->toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")) : QVariant();
}

// Walks the selected employees that have a right on the current terminal (the others only move the
// gauge), honouring Stop before each. False when stopped or when `each` gives false.
bool ForEachSelectedEmployee(TDeviceSession &s, const QList<TSelectedEmployee> &employees,
                             const std::function<bool(const TSelectedEmployee &, qint64 id, int powerflag)> &each)
{
    // The gauge counts the whole selection, including employees without a right here, so that it
    // still reaches its end.
    const int total = employees.size();
    SetProgressGauge(s, 0, total);
    int position = 0;
    for (const TSelectedEmployee &e : employees) {
        if (Stopped())
            return false;
        // Messages are handled after the stop check, so a BusyFlag cleared meanwhile takes effect
        // at the next employee and this one is still completed.
        ProcessMessages();
        const qint64 id = e.uid64.toLongLong();
        // The range is tested before the database is asked, so `each` never receives an id that
        // five bytes cannot hold. Text that is not a number becomes 0 and is looked up like any
        // other id.
        const auto power = id >= 0 && id <= LargestWireId ? PowerFlag(s, id) : std::nullopt;
        if (power && !each(e, id, *power))
            return false;
        SetProgressGauge(s, ++position, total);
    }
    return true;
}

// Gives false in every case, so callers can log and leave in one return statement.
bool LogTemplateDownloadFailure(TDeviceSession &s, qint64 id, int n)
{
    LogPlainLine(s, QString::number(id) + FormatText(MessageText("Msg20", "下载指纹 %d 失败"), {QString::number(n)}));
    return false;
}

// Every template of one employee to the terminal; false (and the line) at the first one refused.
bool UploadTemplates(TDeviceSession &s, qint64 id)
{
    if (ModelSupports(s.terminal.MType, ModelFeature::CardOnly))
        return true; // card-only terminals hold no templates
    // UploadUserTemplate reports success for a number without a stored template, so gaps among an
    // employee's templates do not end the loop.
    for (int n = 1; n <= TemplatesPerPerson(s); ++n)
        if (!UploadUserTemplate(s, n, id)) {
            LogPlainLine(s, QString::number(id) + FormatText(MessageText("Msg35", " 上传指纹 %d 失败"), {QString::number(n)}));
            return false;
        }
    return true;
}

} // namespace

// The row must come from a query that delivers the employee's fields together with PowerFlag, as
// V_UserClient does in RestoreDeviceUsers. The template check runs a query of its own for each
// person.
TPersonInput PersonInputFromRow(TDeviceSession &s, TQuery &row, qint64 id)
{
    TPersonInput p;
    p.id = id;
    p.password = row.fieldByName(QStringLiteral("Pwd")).asString();
    p.card = row.fieldByName(QStringLiteral("Cardnum")).asString();
    p.name = row.fieldByName(QStringLiteral("Name")).asString();
    p.powerflag = row.fieldByName(QStringLiteral("PowerFlag")).asInteger();
    p.userFlag = row.fieldByName(QStringLiteral("UserFlag")).asString();
    p.adminGroup = row.fieldByName(QStringLiteral("admingroupid")).asString();
    p.administrator = row.fieldByName(QStringLiteral("MgFlag")).asInteger() == 3;
    p.hasTemplate = HasStoredTemplate(id);
    // The dates are filled in for scheduling terminals alone, since BuildPersonRecord has no place
    // for them in the ordinary record.
    if (SchedulingTerminal(s)) {
        const QDateTime from = row.fieldByName(QStringLiteral("accessfrom")).asDateTime();
        const QDateTime to = row.fieldByName(QStringLiteral("accessto")).asDateTime();
        if (from.isValid())
            p.accessFrom = from.date();
        if (to.isValid())
            p.accessTo = to.date();
    }
    return p;
}

// This flag decides the record layout, the library calls and the answer codes together. Building,
// sending and listing must all ask it, or a record would be sent in the wrong layout.
bool SchedulingTerminal(TDeviceSession &s)
{
    return (s.terminal.devFlag & DEV_TYPE_FLAG_SCHEDULING) != 0;
}

// Asked both when a record is built and when one is read, so the two translations stay inverse to
// each other. A model added for one direction is thereby added for both.
bool RemappedModeTerminal(TDeviceSession &s)
{
    return ModelSupports(s.terminal.MType, ModelFeature::TenTemplatesPerUser)
           || StartsWithAny(s.terminal.MType, {"MIRU", "YUMOR", "YU38", "YI71", "SUXO", "D1", "Z6", "D2KORA"});
}

// Turns the program's template number into the code the terminal expects. The first group uses 11
// whatever n is; UKTA models map 1 and 2 to 12 and 13; other numbers pass unchanged.
int TerminalFingerNumber(TDeviceSession &s, int n)
{
    const QString &m = s.terminal.MType;
    if (StartsWithAny(m, {"MIRU", "D1", "YUMOR", "YU38", "YI71", "SUXO", "Z6"}))
        return 11;
    if (m.startsWith(QLatin1String("UKTA")) && (n == 1 || n == 2))
        return n + 11;
    return n;
}

// The Fingerid under which UserFinger keeps the template, which differs from the terminal's
// number. An ordinary finger 1 is stored as 0, UKTA finger 1 as 11, a MIRU or D1 template as 10,
// and the listed models use 13. Download and upload must both use it to find the same row.
int TemplateFingerId(TDeviceSession &s, int n)
{
    if (StartsWithAny(s.terminal.MType, {"YUMOR", "YU38", "YI71", "SUXO", "Z6"}))
        return 13;
    return TerminalFingerNumber(s, n) - 1;
}

// The one-template rule must be asked first: a Z6 model also satisfies the ten-template rule
// through its first letter.
int TemplatesPerPerson(TDeviceSession &s)
{
    if (ModelSupports(s.terminal.MType, ModelFeature::OneTemplatePerUser))
        return 1;
    return ModelSupports(s.terminal.MType, ModelFeature::TenTemplatesPerUser) ? 10 : 2;
}

// Says whether a stored template of the given size suits the model, and sets send to the byte
// count the terminal takes. The tests run from the special names to the general ones, and the
// first match decides. send is set even when the answer is false, so the result must be checked
// before it is used.
bool TemplateUploadSize(const QString &m, int size, int &send)
{
    // A longer template is acceptable and is cut by the caller: a UKTA model with 1500 stored
    // bytes sends 1200.
    auto atLeast = [&](int n) {
        send = n;
        return size >= n;
    };
    // No cutting or padding here: for a model with the default size, 338 bytes pass while 337 and
    // 339 are refused.
    auto exactly = [&](int n) {
        send = n;
        return size == n;
    };
    auto is = [&](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (m == QLatin1String(n))
                return true;
        return false;
    };
    if (m.startsWith(QLatin1String("UKTA")))
        return atLeast(1200);
    if (m == QLatin1String("KR4927KX"))
        return atLeast(6144);
    // Must stay ahead of the general MIRU test below, which would otherwise claim these models
    // with 15360 bytes.
    if (StartsWithAny(m, {"MIRU2TOQ", "MIRU2YX", "MIRU2OB", "D1"}) || is({"MIRU2Y", "MIRU2X"}))
        return exactly(2056);
    if (is({"YUMOR1", "YUMOR1Y", "YUMOR9", "YUMOR9Y"}))
        return exactly(1028);
    if (is({"YUMOR1X", "YUMOR1YX", "YUMOR9X", "YUMOR9YX"}))
        return exactly(2052);
    if (m.startsWith(QLatin1String("MIRU")))
        return exactly(15360);
    return exactly(338);
}

// Packs one person into a zero-filled record of the layout the terminal uses; fields not set
// below, such as the department, stay zero. StorePerson is the counterpart, so a change of coding
// here needs the matching change there. The id must already fit five bytes.
QByteArray BuildPersonRecord(TDeviceSession &s, const TPersonInput &person)
{
    const bool scheduling = SchedulingTerminal(s);
    const PersonLayout &f = scheduling ? Scheduling : Ordinary;
    QByteArray rec(scheduling ? SchedulingRecordSize : PersonRecordSize, '\0');
    PutId(reinterpret_cast<std::uint8_t *>(rec.data()) + IdOffset, person.id);
    if (person.password.isEmpty()) {
        PutU32(rec, PasswordOffset, 0xFFFFFF);
    } else {
        // The number alone would lose leading zeros, so the length goes with it: "0042" is sent as
        // 42 with length 4.
        PutU32(rec, PasswordOffset, static_cast<std::uint32_t>(person.password.toLongLong()));
        rec[PasswordLenOffset] = static_cast<char>(person.password.size());
    }
    PutU32(rec, CardOffset, person.card.isEmpty() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(person.card.toLongLong()));
    // Ten characters are 20 bytes in the two-byte form, exactly the scheduling name field at 33 to
    // 52; an eleventh would overwrite the department at 53.
    const QString name = person.name.left(10);
    // Two-byte characters go out highest byte first, as BigEndianName reads them.
    if (scheduling || PersonFamily(s) == 4) {
        for (int k = 0; k < name.size(); ++k) {
            rec[f.name + 2 * k] = static_cast<char>(name.at(k).unicode() >> 8);
            rec[f.name + 2 * k + 1] = static_cast<char>(name.at(k).unicode());
        }
    } else {
        // One byte per character carries Latin-1 names unchanged, and StorePerson reads them back
        // as Latin-1.
        for (int k = 0; k < name.size(); ++k)
            rec[f.name + k] = static_cast<char>(name.at(k).unicode() & 0xFF);
    }
    // The access group is the one from the employee's right on this terminal; a backup writes the
    // same byte back to UserPower.
    rec[f.group] = static_cast<char>(person.powerflag & 0xFF);

    // Text that is not a number counts as mode 0. On B3 and L7 models a non-zero mode is replaced
    // by what the person has: 2 without a card, 3 with card and template, 1 with a card alone.
    // Remapped terminals translate 1 to 5 through the table, so 1 becomes 16 and 5 becomes 24, and
    // anything else becomes 6. Other models accept up to 4.
    int m = person.userFlag.toInt();
    if (StartsWithAny(s.terminal.MType, {"B3", "L7"}) && m != 0)
        m = person.card.isEmpty() ? 2 : person.hasTemplate ? 3 : 1;
    else if (RemappedModeTerminal(s))
        m = m >= 1 && m <= 5 ? RemappedModes[m - 1] : 6;
    else if (m > 4)
        m = 0;
    // Comes after the choice above because it replaces whatever mode was found there.
    if (!scheduling && s.terminal.MType == QLatin1String("UKTA5803"))
        m = 240;
    rec[f.mode] = static_cast<char>(m & 0xFF);

    rec[f.special] = static_cast<char>(0x50);
    if (person.administrator) {
        rec[f.special] = static_cast<char>(0xD0);
        rec[f.reserved2] = static_cast<char>(person.adminGroup.toInt() & 0xFF);
    }
    if (scheduling) {
        // The start is midnight at the beginning of the day, the end ten seconds before the next
        // midnight, so the last day counts in full. For 2000-01-03 they are 86400 and 2 * 86400 -
        // 10 = 172790, and both read back as that day. A missing date leaves zeros, which
        // TerminalDateText reads as none.
        if (person.accessFrom)
            PutBigEndian32(rec, StartDateOffset, static_cast<std::uint32_t>(TerminalEpoch.daysTo(*person.accessFrom) * 86400));
        if (person.accessTo)
            PutBigEndian32(rec, EndDateOffset,
                           static_cast<std::uint32_t>((TerminalEpoch.daysTo(*person.accessTo) + 1) * 86400 - 10));
    }
    return rec;
}

namespace {
// The library posts the ordinary record with two further raw values behind the 300 declared bytes.
constexpr int PostedPersonSize = PersonRecordSize + 8;

// Leaves the unexpected length in the session, where BackupDeviceUsers finds it and can tell an
// unknown layout from an ordinary failure.
bool ReadablePerson(TDeviceSession &s, const ResultPayload &record, std::initializer_list<int> sizes)
{
    for (int size : sizes)
        if (record.length() == size)
            return true;
    s.unreadPersonLength = record.length();
    return false;
}
} // namespace

// Accepts 300 or 308 bytes and stores nothing for other sizes, since reading fixed offsets in a
// different layout would yield wrong ids and names. Names are two-byte in family 4 only, and this
// layout has no access dates.
bool StoreDevicePerson(TDeviceSession &s, const ResultPayload &record)
{
    if (!ReadablePerson(s, record, {PersonRecordSize, PostedPersonSize}))
        return false;
    StorePerson(s, record, Ordinary, PersonFamily(s) == 4, false);
    return true;
}

// The scheduling counterpart: one accepted size, names always two-byte, access dates included.
bool StoreDeviceSchedulingPerson(TDeviceSession &s, const ResultPayload &record)
{
    if (!ReadablePerson(s, record, {SchedulingRecordSize}))
        return false;
    StorePerson(s, record, Scheduling, true, true);
    return true;
}

// The buffer must hold count records back to back, built by BuildPersonRecord for this same
// terminal, because the library gets no layout description. The ordinary write can be answered
// under any of three codes, so all three are waited for.
bool WritePersonRecords(TDeviceSession &s, const QByteArray &records, int count)
{
    if (SchedulingTerminal(s))
        return RunRequest(s, {STLX_RES_ULEMPLOYEE_SCHEDULING},
                          [&] { return Stlx_ModifyPersonInfoEx(s.library, s.terminal.devIndex, records.constData(), count); });
    return RunRequest(s, {STLX_RES_ULEMPLOYEE, STLX_RES_ULEMPLOYEE2, STLX_RES_ULEMPLOYEE2_UNICODE},
                      [&] { return Stlx_ModifyPersonInfo(s.library, s.terminal.devIndex, records.constData(), count); });
}

// Copies the terminal's employees into the database in two stages: the listing fills MemUser, then
// each row is written to Userinfo and UserPower and, when asked, its templates are fetched. False
// means stopped or failed; employees handled before that remain stored.
bool BackupDeviceUsers(TDeviceSession &s, const QString &label, int withTemplates)
{
    const auto counts = ReadDeviceCounts(s, label);
    if (!counts)
        return false;
    // An empty terminal is a success and ends here, before any list is requested.
    if (counts->Usercount == 0) {
        LogMessageLine(s, label, "Msg49", "没有人员");
        return true;
    }
    SetProgressGauge(s, 0, counts->Usercount);
    // The counters must be reset before the request, because records arriving during it raise
    // receivedCount and may set unreadPersonLength.
    s.expectedCount = counts->Usercount;
    s.receivedCount = 0;
    s.unreadPersonLength = 0;
    bool listed;
    if (SchedulingTerminal(s)) {
        // From employee id 1 on, as many as the terminal counts (the count's high bit).
        STLX_EMPLOYEE_KEY_STRU key{{0, 0, 0, 0, 1}, 0xFF};
        listed = RunRequest(s, {STLX_RES_DLEMPLOYEE_SCHEDULING},
                            [&] { return Stlx_GetPersonInfoEx(s.library, s.terminal.devIndex, &key); });
    } else {
        listed = RunRequest(s, {STLX_RES_DLEMPLOYEE}, [&] { return Stlx_ListPersonInfo(s.library, s.terminal.devIndex); });
    }
    if (!listed) {
        if (s.unreadPersonLength != 0) {
            // Persons with 28-byte keys (version-4 terminals) or 7-byte card numbers: reading them as the
            // ordinary record would invent employees, so none is stored.
            DM->MemUser.close();
            DM->MemUser.open();
            LogProgressLine(
                s, label,
                FormatText(MessageText("PersonLayoutUnreadable", "该终端的人员记录（%d 字节）无法读取，未保存任何人员。"),
                           {QString::number(s.unreadPersonLength)}));
        }
        LogMessageLine(s, label, "Msg17", "备份人员失败");
        return false;
    }
    LogProgressLine(s, label,
                    FormatText(MessageText("Msg18", "备份人员资料完成，记录总数：%d ，读取成功：%d "),
                               {QString::number(s.expectedCount), QString::number(s.receivedCount)}));
    TMemTable &users = DM->MemUser;
    SetProgressGauge(s, 0, users.recordCount());
    LogMessageLine(s, label, "Msg19", "将人员写入到数据库，并判断是否备份人员指纹...");
    // Only the value 1 asks for templates, and card-only models are left out whatever was asked.
    const bool templates = withTemplates == 1 && !ModelSupports(s.terminal.MType, ModelFeature::CardOnly);
    int position = 0;
    QString refused;
    for (users.first(); !users.eof(); users.next()) {
        if (Stopped())
            return false;
        ProcessMessages();
        const QString id = users.fieldByName(QStringLiteral("Ucode")).asString();
        const QString name = users.fieldByName(QStringLiteral("Uname")).asString();
        const QString card = users.fieldByName(QStringLiteral("UCardNo")).asString();
        const QString from = users.fieldByName(QStringLiteral("accessfrom")).asString();
        const QString to = users.fieldByName(QStringLiteral("accessto")).asString();
        const int group = users.fieldByName(QStringLiteral("Ugroup")).asInteger();
        // The values common to both statements. Name, card and dates are added separately, since
        // update and insert treat empty ones differently.
        QVariantMap v{{QStringLiteral("Userid"), id},
                      {QStringLiteral("Pwd"), users.fieldByName(QStringLiteral("Upwd")).asString()},
                      {QStringLiteral("Groupid"), group},
                      {QStringLiteral("MgFlag"), users.fieldByName(QStringLiteral("UAuth")).asInteger()},
                      {QStringLiteral("UserFlag"), users.fieldByName(QStringLiteral("Uattmode")).asInteger()},
                      {QStringLiteral("admingroupid"), users.fieldByName(QStringLiteral("Uadmingroup")).asInteger()}};

        TQuery existing(DM);
        existing.setSql(QStringLiteral("Select Userid from Userinfo where Userid=:Userid"));
        existing.setParam(QStringLiteral("Userid"), id);
        // Password, group, administrator flag, mode and administrator group are overwritten with
        // the terminal's values. A lookup that fails takes the insert branch, where a refusal by
        // the database is reported.
        if (existing.open() && !existing.isEmpty()) {
            // What the database knows better stays: a name, a card and access dates the terminal lacks.
            QString sql = QStringLiteral("update Userinfo set Pwd=:Pwd, Groupid=:Groupid, MgFlag=:MgFlag, UserFlag=:UserFlag,"
                                         " admingroupid=:admingroupid,"
                                         " UserCode=case when UserCode is null or UserCode='' then :Userid else UserCode end,"
                                         " Name=case when Name is null or Name='' then :Name else Name end");
            v.insert(QStringLiteral("Name"), name);
            // The column is named in the statement only when there is a value, so an empty one
            // cannot erase what is stored.
            if (!card.isEmpty()) {
                sql += QStringLiteral(", Cardnum=:Cardnum");
                v.insert(QStringLiteral("Cardnum"), card);
            }
            if (!from.isEmpty()) {
                sql += QStringLiteral(", accessfrom=:accessfrom");
                v.insert(QStringLiteral("accessfrom"), DateValue(from));
            }
            if (!to.isEmpty()) {
                sql += QStringLiteral(", accessto=:accessto");
                v.insert(QStringLiteral("accessto"), DateValue(to));
            }
            if (!Exec(sql + QStringLiteral(" where Userid=:Userid"), v, &refused))
                return LogRefusedPersonWrite(s, label, QStringLiteral("Userinfo"), refused);
        } else {
            // A new employee has nothing to preserve, so empty texts are stored as they came and
            // missing dates as null.
            v.insert(QStringLiteral("Name"), name);
            v.insert(QStringLiteral("Cardnum"), card);
            v.insert(QStringLiteral("accessfrom"), DateValue(from));
            v.insert(QStringLiteral("accessto"), DateValue(to));
            if (!Exec(QStringLiteral("insert into Userinfo(Userid,UserCode,Name,Cardnum,Pwd,Groupid,MgFlag,UserFlag,"
                                     "admingroupid,accessfrom,accessto) values(:Userid,:Userid,:Name,:Cardnum,:Pwd,:Groupid,"
                                     ":MgFlag,:UserFlag,:admingroupid,:accessfrom,:accessto)"),
                      v, &refused))
                return LogRefusedPersonWrite(s, label, QStringLiteral("Userinfo"), refused);
        }

        // This row ties the employee to the terminal: ForEachSelectedEmployee later passes over
        // anyone without it. It is updated when present, so repeating a backup does not add a
        // second one.
        const QVariantMap power{
            {QStringLiteral("u"), id}, {QStringLiteral("c"), s.clientNumber.toInt()}, {QStringLiteral("p"), group}};
        TQuery right(DM);
        right.setSql(QStringLiteral("select Userid from UserPower where Userid=:u and ClientNumber=:c"));
        right.setParam(QStringLiteral("u"), id);
        right.setParam(QStringLiteral("c"), s.clientNumber.toInt());
        const bool stored =
            right.open() && !right.isEmpty()
                ? Exec(QStringLiteral("update UserPower set PowerFlag=:p where Userid=:u and ClientNumber=:c"), power, &refused)
                : Exec(QStringLiteral("insert into UserPower(Userid,ClientNumber,PowerFlag) values(:u,:c,:p)"), power, &refused);
        if (!stored)
            return LogRefusedPersonWrite(s, label, QStringLiteral("UserPower"), refused);

        if (templates) {
            // Joins the two parts that StorePerson split.
            const int status = users.fieldByName(QStringLiteral("UFP1")).asInteger() * 256
                               + users.fieldByName(QStringLiteral("UFP2")).asInteger();
            // The character at position 17 - n from the left: for a 16-bit status, bit n - 1.
            const QString bits = IntToBin(status, 16);
            // Status 3 ends in "11": n = 1 reads index 15 and n = 2 index 14, both '1', so
            // templates 1 and 2 are fetched; n = 3 reads index 13 and is skipped.
            for (int n = 1; n <= 15; ++n) {
                if (bits.size() < 17 - n || bits.at(16 - n) != QLatin1Char('1'))
                    continue;
                // Just 0, no answer, ends the backup; an answer without a template gives 6 and the
                // loop goes on.
                if (DownloadUserTemplate(s, n, id.toLongLong()) == 0)
                    return LogTemplateDownloadFailure(s, id.toLongLong(), n);
            }
        }
        SetProgressGauge(s, ++position, users.recordCount());
    }
    LogMessageLine(s, label, "Msg22", "备份人员完成");
    return true;
}

// Sends the employees that V_UserClient lists for this terminal, one record per request. Nothing
// is removed from the terminal first, and those sent before a stop or a failure remain on it.
bool RestoreDeviceUsers(TDeviceSession &s, const QString &label, int withTemplates)
{
    TQuery q(DM);
    q.setSql(QStringLiteral("Select * from V_UserClient where clientnumber=:clientnumber order by ")
             + NumericIdOrder(DM->kind(), QStringLiteral("Userid")));
    q.setParam(QStringLiteral("clientnumber"), s.clientNumber.toInt());
    // Having no one to restore is reported in the log but counts as success, as does a query that
    // cannot be opened.
    if (!q.open() || q.isEmpty()) {
        LogPlainLine(s, label + MessageText("Msg101", " 数据库中没有该机器的人员，无法恢复！"));
        return true;
    }
    SetProgressGauge(s, 0, q.recordCount());
    int position = 0;
    for (q.first(); !q.eof(); q.next()) {
        if (Stopped())
            return false;
        ProcessMessages();
        const qint64 id = q.fieldByName(QStringLiteral("Userid")).asString().toLongLong();
        if (id < 0 || id > LargestWireId)
            continue; // five id bytes cannot carry him
        const TPersonInput p = PersonInputFromRow(s, q, id);
        if (!WritePersonRecords(s, BuildPersonRecord(s, p), 1)) {
            LogPlainLine(s, MessageText("Msg120", " 恢复人员资料失败"));
            return false;
        }
        // Templates follow their own person's record, so the terminal already knows the id they
        // belong to.
        if (withTemplates == 1 && !UploadTemplates(s, p.id))
            return false;
        SetProgressGauge(s, ++position, q.recordCount());
    }
    LogMessageLine(s, label, "Msg39", "恢复人员完成");
    return true;
}

// Sends the selected employees with the details carried in the selection itself; the access group
// and the presence of a template come from the database. Access dates are filled in for any
// terminal, but BuildPersonRecord uses them for scheduling terminals alone.
bool UploadUsers(TDeviceSession &s, const QString &label, int withTemplates, const QList<TSelectedEmployee> &employees)
{
    const bool done = ForEachSelectedEmployee(s, employees, [&](const TSelectedEmployee &e, qint64 id, int powerflag) {
        TPersonInput p;
        p.id = id;
        p.password = e.Pwd;
        p.card = e.Cardnum;
        p.name = e.Name;
        p.userFlag = e.UserFlag;
        p.adminGroup = e.admingroupid;
        p.administrator = e.MgFlag == QLatin1String("3");
        p.accessFrom = DateOf(e.accessfrom);
        p.accessTo = DateOf(e.accessto);
        p.powerflag = powerflag;
        p.hasTemplate = HasStoredTemplate(id);
        if (!WritePersonRecords(s, BuildPersonRecord(s, p), 1)) {
            LogPlainLine(s, MessageText("Msg121", " 上传人员资料失败"));
            return false;
        }
        // Without the template request the person counts as done; otherwise the first refused
        // template ends the whole upload.
        return withTemplates != 1 || UploadTemplates(s, id);
    });
    if (!done)
        return false;
    if (withTemplates == 1)
        LogMessageLine(s, label, "Msg33", "上传人员和指纹完成");
    else
        LogMessageLine(s, label, "Msg34", "上传人员资料完成");
    return true;
}

// The result of RunRequest is not used, because it does not tell a refusal from silence. commRet
// does: while it is still CommPending no answer has come, and that alone counts as failure.
bool DeleteDevicePerson(TDeviceSession &s, qint64 id)
{
    const STLX_EMPLOYEE_KEY_STRU key = Key(id, BackupAllTemplates);
    RunRequest(s, {STLX_RES_DEL_EMPLOYEE}, [&] { return Stlx_DeletePersonInfo(s.library, s.terminal.devIndex, &key); });
    // A refusal is an answer too: the terminal does not know him.
    return s.terminal.commRet != CommPending;
}

bool DeleteUsersFromDevice(TDeviceSession &s, const QString &label, const QList<TSelectedEmployee> &employees)
{
    // A failed deletion is logged and the loop continues. The right in UserPower goes only after
    // the terminal has answered, so an employee it did not answer for keeps his right and can be
    // selected for another attempt. Userinfo is left alone.
    const bool done = ForEachSelectedEmployee(s, employees, [&](const TSelectedEmployee &, qint64 id, int) {
        if (!DeleteDevicePerson(s, id))
            LogPlainLine(s, QString::number(id) + MessageText("Msg26", "删除失败"));
        else
            Exec(QStringLiteral("Delete from UserPower where Userid=:u and ClientNumber=:c"),
                 {{QStringLiteral("u"), QString::number(id)}, {QStringLiteral("c"), s.clientNumber.toInt()}});
        return true;
    });
    if (!done)
        return false;
    LogMessageLine(s, label, "Msg27", "从设备删除人员完成");
    return true;
}

// Asks for every template number the model can hold, whether or not one exists; an empty answer is
// no failure, while a missing answer ends the run.
bool DownloadUserTemplates(TDeviceSession &s, const QString &label, const QList<TSelectedEmployee> &employees)
{
    const bool done = ForEachSelectedEmployee(s, employees, [&](const TSelectedEmployee &, qint64 id, int) {
        for (int n = 1; n <= TemplatesPerPerson(s); ++n)
            if (DownloadUserTemplate(s, n, id) == 0)
                return LogTemplateDownloadFailure(s, id, n);
        return true;
    });
    if (!done)
        return false;
    LogMessageLine(s, label, "Msg25", "下载指纹完成");
    return true;
}

// Fetches one template and stores it in UserFinger. Gives 0 when the terminal did not answer, 6
// when it answered without a template, and 1 when a template was received.
int DownloadUserTemplate(TDeviceSession &s, int n, qint64 id)
{
    const int f = TerminalFingerNumber(s, n);
    const bool face = FaceVariant(s);
    if (face) {
        const STLX_EMPLOYEE_KEY_STRU key = Key(id, static_cast<std::uint8_t>(f));
        RunRequest(s, {STLX_RES_DL_PORTRAIT_MODULE},
                   [&] { return Stlx_DownloadFacePictureModule(s.library, s.terminal.devIndex, &key); });
    } else {
        std::uint8_t idBytes[5];
        PutId(idBytes, id);
        RunRequest(s, {STLX_RES_DLFINGERPRT},
                   [&] { return Stlx_DownloadFingerPrint(s.library, s.terminal.devIndex, idBytes, f); });
    }
    // Must come before the answer buffers are read, since without an answer they hold nothing for
    // this request.
    if (s.terminal.commRet == CommPending)
        return 0;
    QByteArray templ;
    if (s.terminal.commRet == CommSuccess) {
        if (face) {
            templ = s.answers.faceTemplate.left(s.answers.faceTemplateLength);
        } else {
            const ResultPayload r(s.answers.fingerprint.constData(), s.answers.fingerprint.size());
            // The template's length stands at offset 16 and its bytes start at 20. The length is
            // limited to what arrived: 400 announced in a 358-byte answer gives 338. The inner
            // maximum keeps the upper limit from going below 0 for answers shorter than 20 bytes,
            // which clamp requires.
            templ = r.bytes(20, std::clamp(r.i32(16), 0, std::max(0, r.length() - 20)));
        }
    }
    if (templ.isEmpty())
        return 6;
    const QVariantMap key{
        {QStringLiteral("u"), QString::number(id)}, {QStringLiteral("f"), TemplateFingerId(s, n)}, {QStringLiteral("t"), templ}};
    TQuery q(DM);
    q.setSql(QStringLiteral("Select Userid from UserFinger where Userid=:u and Fingerid=:f"));
    q.setParam(QStringLiteral("u"), key.value(QStringLiteral("u")));
    q.setParam(QStringLiteral("f"), key.value(QStringLiteral("f")));
    // One row per employee and Fingerid: a template fetched again replaces the earlier one.
    if (q.open() && !q.isEmpty())
        Exec(QStringLiteral("update UserFinger set FPTemplate=:t where Userid=:u and Fingerid=:f"), key);
    else
        Exec(QStringLiteral("insert into UserFinger(Userid,Fingerid,FPTemplate) values(:u,:f,:t)"), key);
    return 1;
}

// Sends one stored template. False means the terminal did not accept it or its size does not suit
// the model; UploadTemplates then logs the number and ends.
bool UploadUserTemplate(TDeviceSession &s, int n, qint64 id)
{
    const int f = TerminalFingerNumber(s, n);
    const QVariantMap key{{QStringLiteral("u"), QString::number(id)}, {QStringLiteral("f"), TemplateFingerId(s, n)}};
    TQuery q(DM);
    q.setSql(QStringLiteral("Select FPTemplate from UserFinger where Userid=:u and Fingerid=:f"));
    q.setParam(QStringLiteral("u"), key.value(QStringLiteral("u")));
    q.setParam(QStringLiteral("f"), key.value(QStringLiteral("f")));
    if (!q.open() || q.isEmpty())
        return true; // nothing to send
    QByteArray templ = q.fieldByName(QStringLiteral("FPTemplate")).asBytes();
    // A row without template bytes is removed, so it no longer makes HasStoredTemplate answer yes.
    if (templ.isEmpty()) {
        Exec(QStringLiteral("delete from UserFinger where Userid=:u and Fingerid=:f"), key);
        return true;
    }
    // Portrait templates go out whole, without the size table used for fingerprints below.
    if (FaceVariant(s)) {
        const STLX_EMPLOYEE_KEY_STRU k = Key(id, static_cast<std::uint8_t>(f));
        return RunRequest(s, {STLX_RES_UPLOAD_PORTRAIT_MODULE}, [&] {
            return Stlx_UploadFacePictureModule(s.library, s.terminal.devIndex, &k,
                                                reinterpret_cast<const std::uint8_t *>(templ.constData()), templ.size());
        });
    }
    int send = 0;
    if (!TemplateUploadSize(s.terminal.MType, templ.size(), send))
        return false;
    // Shortens the data only for models that accept a minimum size; for the others send already
    // equals the stored size.
    templ.truncate(send);
    std::uint8_t idBytes[5];
    PutId(idBytes, id);
    return RunRequest(s, {STLX_RES_ULFINGERPRT}, [&] {
        return Stlx_UploadFingerPrint(s.library, s.terminal.devIndex, idBytes, f,
                                      reinterpret_cast<const std::uint8_t *>(templ.constData()), send);
    });
}

// Starts enrolment at the terminal and waits up to EnrollTimeoutMs. The finger number goes into
// the key unchanged, without the mapping of TerminalFingerNumber. Nothing is written to the
// database: the caller receives the raw answers, or nothing on failure or an empty template.
std::optional<TOnlineEnrolment> EnrollOnline(TDeviceSession &s, int finger, qint64 id)
{
    const STLX_EMPLOYEE_KEY_STRU key = Key(id, static_cast<std::uint8_t>(finger));
    TDeviceAnswers &answers = s.answers;
    if (FaceVariant(s)) {
        const bool ok = RunRequest(
            s, {STLX_RES_PORTRAIT_MODULE_ONLINE},
            [&] { return STlx_AddFingerprintOnline_FacePicture(s.library, s.terminal.devIndex, &key); }, EnrollTimeoutMs);
        if (!ok || answers.faceTemplateLength == 0)
            return std::nullopt;
        return TOnlineEnrolment{answers.enroll, answers.faceTemplate.left(answers.faceTemplateLength)};
    }
    const bool ok = RunRequest(
        s, {STLX_RES_ADD_FINGERPRINT_ONLINE}, [&] { return STlx_AddFingerprintOnline(s.library, s.terminal.devIndex, &key); },
        EnrollTimeoutMs);
    const ResultPayload r(answers.enroll.constData(), answers.enroll.size());
    // Offset 16 holds the template length, as in a downloaded fingerprint; zero means the
    // enrolment produced nothing.
    if (!ok || r.i32(16) == 0)
        return std::nullopt;
    return TOnlineEnrolment{answers.enroll, answers.faceTemplate.left(answers.faceTemplateLength)};
}

// Sends the door time periods first and the access groups after them, because a group refers to
// periods by number. The first setting refused ends the transfer, and those already sent stay on
// the terminal.
bool UploadAccessSettings(TDeviceSession &s, const QString &label)
{
    DeviceOperator(s).ProgressLabel(TranslateText(QStringLiteral("Resource"), QStringLiteral("UpdateAccessTimeProcess"),
                                                  QString::fromUtf8("正在更新开门时间段设置，请稍等……")));
    SetProgressGauge(s, 0, 32);
    TQuery times(DM);
    times.setSql(QStringLiteral("Select * from AccessTime order by AccessTimeid"));
    int position = 0;
    if (times.open())
        for (times.first(); !times.eof(); times.next()) {
            if (Stopped())
                return false;
            ProcessMessages();
            TAccessPeriod period;
            period.number = times.fieldByName(QStringLiteral("AccessTimeid")).asInteger();
            // Rows come in ascending order, so the first number above 24 ends the loop; the gauge
            // is then set to its end separately.
            if (period.number > 24)
                break;
            // Fills 14 texts in pairs by day: Monday's begin and end at 0 and 1, Tuesday's at 2
            // and 3, Sunday's at 12 and 13. The first five characters are kept, so "08:30:00"
            // becomes "08:30".
            int k = 0;
            for (const char *day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})
                for (const char *edge : {"BeginTime", "EndTime"})
                    period.times[static_cast<std::size_t>(k++)] =
                        times.fieldByName(QLatin1String(day) + QLatin1String(edge)).asString().left(5);
            if (!SetAccessPeriod(s, label, period)) {
                LogMessageLine(s, label, "Msg9", "设置开门时间段失败");
                return false;
            }
            SetProgressGauge(s, ++position, 32);
        }
    SetProgressGauge(s, 32, 32);
    DeviceOperator(s).ProgressLabel(TranslateText(QStringLiteral("Resource"), QStringLiteral("UpdateAccessGroupProcess"),
                                                  QString::fromUtf8("正在更新门禁组设置，请稍等……")));
    SetProgressGauge(s, 0, 16);
    TQuery groups(DM);
    groups.setSql(QStringLiteral("Select * from AccessGroup order by AccessGroupid"));
    position = 0;
    if (groups.open())
        for (groups.first(); !groups.eof(); groups.next()) {
            if (Stopped())
                return false;
            ProcessMessages();
            TAccessGroup group;
            group.number = groups.fieldByName(QStringLiteral("AccessGroupid")).asInteger();
            if (group.number < 2)
                continue; // groups 0 and 1 are built into the terminal
            // Sorted by number as well, so nothing after this row can fit.
            if (group.number > 16)
                break;
            // The columns are numbered from 1, AccessTimeid1 to AccessTimeid4, the array from 0;
            // each period number is cut to one byte.
            for (int k = 0; k < 4; ++k)
                group.periods[static_cast<std::size_t>(k)] =
                    groups.fieldByName(QStringLiteral("AccessTimeid%1").arg(k + 1)).asInteger() & 0xFF;
            if (!SetAccessGroup(s, label, group)) {
                LogProgressLine(s, label, MessageText("Msg11", "设置组失败") + QLatin1Char(' ') + QString::number(group.number));
                return false;
            }
            SetProgressGauge(s, ++position, 16);
        }
    SetProgressGauge(s, 16, 16);
    LogProgressLine(
        s, label,
        TranslateText(QStringLiteral("Resource"), QStringLiteral("UpdateAccessOK"), QString::fromUtf8("更新门禁设置完成")));
    return true;
}
