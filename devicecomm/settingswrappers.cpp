/*
 * Translates between the plain values of the terminal dialogs and the byte blocks the device
 * library exchanges with a terminal. A setter builds its block first and hands RunRequest the
 * result code to wait for plus a lambda that makes the library call; a getter does the same and,
 * once the request has succeeded, takes the reply from the session's answers. Because the session
 * holds one answer of each kind, a reply has to be taken before the next request of that kind. The
 * longer operations, such as the firmware update and the bell upload, are sequences of these
 * single requests.
 */
#include "devicecomm/settingswrappers.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
#include "core/settings.h"
#include "devicecomm/commwait.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/resultpayload.h"
#include "devicecomm/timezones.h"
#include "platform/codepage.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstring>

namespace {

// Handed to RunRequest by InitializeDevice in place of its default waiting time.
constexpr std::uint32_t InitTimeoutMs = 20000;

// Hour and minute of an "HH:MM" text: characters 1-2 and 4-5 in decimal.
std::uint8_t TimePart(const QString &text, int from)
{
    // A missing or non-numeric part converts to 0, so an empty text becomes 00:00.
    return static_cast<std::uint8_t>(text.mid(from, 2).toInt());
}

// A decimal text as four big-endian bytes; an empty text is FF FF FF FF.
void PutDecimal32(std::uint8_t *out, const QString &text)
{
    // Writes nothing for an empty text: the FF bytes come from the caller, which has to fill the
    // block with them beforehand, as AdminCardBlock does.
    if (text.isEmpty())
        return;
    // Read as 64 bits first because numbers from 2147483648 to 4294967295 do not fit a signed
    // 32-bit int; text that is no number gives 0.
    const std::uint32_t v = static_cast<std::uint32_t>(text.toLongLong());
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

} // namespace

// The result is 11 header bytes plus the text, so its length varies: 48 characters make 59 bytes
// in the 8-bit format and 107 in UTF-16. No length field or terminator is added, so the caller has
// to pass the size along.
QByteArray MessageBlock(const TFrmMessageValues &v, std::uint32_t devFlag)
{
    QByteArray b(11, '\0');
    qint64 id = v.E_Userid.toLongLong();
    // Fills the five id bytes from the last to the first, which puts the high byte in front: id
    // 258 becomes 00 00 00 01 02. An empty id converts to 0, the mark of a public message.
    for (int k = 4; k >= 0; --k, id >>= 8)
        b[k] = static_cast<char>(id);
    auto putDate = [&](int at, const QDate &d) {
        // The century is dropped, 2024 being sent as 24; AddMessageHead puts "20" back in front
        // when it reads the heads.
        b[at] = static_cast<char>(d.year() % 100);
        b[at + 1] = static_cast<char>(d.month());
        b[at + 2] = static_cast<char>(d.day());
    };
    putDate(5, v.S_Date);
    putDate(8, v.E_Date);
    const QString text = v.E_Text.left(48);
    for (const QChar c : text) {
        // Only bits 8 to 11 of the flag choose the format; the other bits may hold anything.
        if ((devFlag & 0xF00) == 0x100) {
            // Keeps the low byte of the UTF-16 unit without a code page conversion, so only
            // characters up to U+00FF survive unchanged.
            b += static_cast<char>(c.unicode() & 0xFF);
        } else {
            b += static_cast<char>(c.unicode() >> 8);
            b += static_cast<char>(c.unicode() & 0xFF);
        }
    }
    return b;
}

// Eighteen hex digits give nine bytes, copied as they stand into the key structure. The copy is
// limited to the shorter of the two sizes, so a short key leaves the remaining bytes zero and
// never reads past the converted text.
STLX_PICTURE_KEY_STRU PictureKeyBytes(const QString &key)
{
    STLX_PICTURE_KEY_STRU k{};
    const QByteArray bytes = QByteArray::fromHex(key.left(18).toLatin1());
    std::memcpy(&k, bytes.constData(), std::min<std::size_t>(sizeof k, static_cast<std::size_t>(bytes.size())));
    return k;
}

// Card number in bytes 0-3, password in bytes 4-7, bytes 8-11 left at FF, and a flag byte at the
// end that is computed from the other two.
std::array<std::uint8_t, 13> AdminCardBlock(const QString &card, const QString &password)
{
    std::array<std::uint8_t, 13> b;
    // Has to come before the PutDecimal32 calls, which rely on it for empty texts.
    b.fill(0xFF);
    PutDecimal32(b.data(), card);
    PutDecimal32(b.data() + 4, password);
    // Looks at the first, highest byte of each number, so it must follow both PutDecimal32 calls.
    // With both texts empty the two bytes are FF and the result is 1 + 2 = 3.
    b[12] = static_cast<std::uint8_t>((b[0] != 0 ? 1 : 0) + (b[4] != 0 ? 2 : 0));
    return b;
}

// One number byte followed by four bytes a day: begin hour, begin minute, end hour, end minute.
// Tuesday is day 1, so its texts are times[2] and times[3] and its bytes are 5 to 8; "08:30" is
// stored as 8 and 30.
std::array<std::uint8_t, 29> AccessPeriodBlock(const TAccessPeriod &period)
{
    std::array<std::uint8_t, 29> b{};
    b[0] = static_cast<std::uint8_t>(period.number);
    for (int day = 0; day < 7; ++day) {
        const QString &begin = period.times[static_cast<std::size_t>(2 * day)];
        const QString &end = period.times[static_cast<std::size_t>(2 * day + 1)];
        b[static_cast<std::size_t>(1 + 4 * day)] = TimePart(begin, 0);
        b[static_cast<std::size_t>(2 + 4 * day)] = TimePart(begin, 3);
        b[static_cast<std::size_t>(3 + 4 * day)] = TimePart(end, 0);
        b[static_cast<std::size_t>(4 + 4 * day)] = TimePart(end, 3);
    }
    return b;
}

// The group number and its four periods take one byte each, so values above 255 would lose their
// high bits.
std::array<std::uint8_t, 5> AccessGroupBlock(const TAccessGroup &group)
{
    return {static_cast<std::uint8_t>(group.number), static_cast<std::uint8_t>(group.periods[0]),
            static_cast<std::uint8_t>(group.periods[1]), static_cast<std::uint8_t>(group.periods[2]),
            static_cast<std::uint8_t>(group.periods[3])};
}

// Bytes 0-3 hold the four DNS parts as numbers, bytes 4-103 the URL. The part count is checked
// before anything is written, so a refused call leaves the block as it was; parts after the fourth
// are ignored.
bool ServiceUrlBlock(const QString &dns, const QString &url, std::array<std::uint8_t, 104> &block)
{
    const QStringList parts = dns.split(QLatin1Char('.'));
    if (parts.size() < 4)
        return false;
    // Clears what an earlier use left behind and pads a URL shorter than 100 characters with
    // zeros. A URL of 100 or more fills the field to its end, with no zero after it.
    block.fill(0);
    for (int k = 0; k < 4; ++k)
        block[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(parts[k].toInt());
    for (int k = 0; k < std::min<int>(url.size(), 100); ++k)
        block[static_cast<std::size_t>(4 + k)] = static_cast<std::uint8_t>(url.at(k).unicode());
    return true;
}

// Slot number, seven weekdays of four bytes each, then the status at byte 29; bytes 30 and 31 stay
// zero.
std::array<std::uint8_t, 32> StatusSwitchBlock(const TFrmSetStatusValues &v)
{
    std::array<std::uint8_t, 32> b{};
    // The dialog counts slots from 0, the terminal from 1. ReadStatusSwitch makes the same shift,
    // and the two have to agree for a slot to be read back from where it was written.
    b[0] = static_cast<std::uint8_t>(v.C_sn + 1);
    for (int i = 1; i <= 7; ++i) {
        // Weekday 1 takes pickers 0 and 1 into bytes 1-4, weekday 7 takes pickers 12 and 13 into
        // bytes 25-28. A picker without a valid time reports -1 for hour and minute, which is
        // stored as FF.
        const QTime &start = v.DateTimePicker[static_cast<std::size_t>(2 * i - 2)];
        const QTime &end = v.DateTimePicker[static_cast<std::size_t>(2 * i - 1)];
        b[static_cast<std::size_t>(4 * i - 3)] = static_cast<std::uint8_t>(start.hour());
        b[static_cast<std::size_t>(4 * i - 2)] = static_cast<std::uint8_t>(start.minute());
        b[static_cast<std::size_t>(4 * i - 1)] = static_cast<std::uint8_t>(end.hour());
        b[static_cast<std::size_t>(4 * i)] = static_cast<std::uint8_t>(end.minute());
    }
    b[29] = static_cast<std::uint8_t>(v.C_Status);
    return b;
}

// Eight periods of five bytes follow the weekday: start and end time, then the period's own
// status. Period 1 takes bytes 1-5 and period 8 bytes 36-40; bytes 41-43 stay zero.
std::array<std::uint8_t, 44> StatusSwitchWeekBlock(const TFrmSetStatus2Values &v)
{
    std::array<std::uint8_t, 44> b{};
    // Sent without the +1 of StatusSwitchBlock: weekdays count from 0 on both sides.
    b[0] = static_cast<std::uint8_t>(v.C_sn);
    for (int q = 1; q <= 8; ++q) {
        const int status = v.C_Status[static_cast<std::size_t>(q - 1)];
        if (status < 0)
            continue; // an unused period is five zero bytes
        const QTime &start = v.DateTimePicker[static_cast<std::size_t>(2 * q - 2)];
        const QTime &end = v.DateTimePicker[static_cast<std::size_t>(2 * q - 1)];
        b[static_cast<std::size_t>(5 * q - 4)] = static_cast<std::uint8_t>(start.hour());
        b[static_cast<std::size_t>(5 * q - 3)] = static_cast<std::uint8_t>(start.minute());
        b[static_cast<std::size_t>(5 * q - 2)] = static_cast<std::uint8_t>(end.hour());
        b[static_cast<std::size_t>(5 * q - 1)] = static_cast<std::uint8_t>(end.minute());
        b[static_cast<std::size_t>(5 * q)] = static_cast<std::uint8_t>(status);
    }
    return b;
}

// Text size in bytes 0-3, number of states in byte 4, then eight fixed slots from byte 5. In
// Unicode the slots end at byte 5 + 8 * 20 = 165, within the 168 of the block.
std::array<std::uint8_t, 168> StatusListBlock(const std::array<QString, 8> &texts, bool unicode)
{
    std::array<std::uint8_t, 168> b{};
    // Counts all eight slots, 8 * 20 or 8 * 10 bytes, however many of them are filled. It is
    // copied in the byte order of this computer, unlike the characters below, which go high byte
    // first.
    const std::uint32_t size = unicode ? 160 : 80;
    std::memcpy(b.data(), &size, 4);
    const int slot = unicode ? 20 : 10;
    int n = 0;
    for (int s = 0; s < 8; ++s) {
        const QString &text = texts[static_cast<std::size_t>(s)];
        // Ends the whole list rather than skipping one state: if state 3 is empty or reads "3",
        // the count is 3 and the names of states 4 to 7 are not sent.
        if (text.isEmpty() || text == QString::number(s))
            break;
        std::uint8_t *out = b.data() + 5 + s * slot;
        if (unicode) {
            for (int k = 0; k < std::min<int>(text.size(), 10); ++k) {
                out[2 * k] = static_cast<std::uint8_t>(text.at(k).unicode() >> 8);
                out[2 * k + 1] = static_cast<std::uint8_t>(text.at(k).unicode());
            }
        } else {
            // The limit here is ten encoded bytes, not ten characters; in a double-byte code page
            // that is room for five such characters.
            const QByteArray bytes = CodePageEncode(text, FontSet.CodePage).left(10);
            std::memcpy(out, bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
        n = s + 1;
    }
    b[4] = static_cast<std::uint8_t>(n);
    return b;
}

bool SetDeviceAdminCard(TDeviceSession &s, const QString &, const TAdminCard &admin)
{
    const auto block = AdminCardBlock(admin.card, admin.password);
    // The lambda refers to the local block, which stays alive because RunRequest returns only
    // after the request has ended.
    return RunRequest(s, {STLX_RES_SET_ADMIN_NUM_PWD},
                      [&] { return Stlx_SetAdminCardnumberPassword(s.library, s.terminal.devIndex, block.data(), 13); });
}

std::optional<TAdminCard> GetDeviceAdminCard(TDeviceSession &s, const QString &)
{
    if (!RunRequest(s, {STLX_RES_GET_ADMIN_NUM_PWD},
                    [&] { return Stlx_GetAdminCardnumberPassword(s.library, s.terminal.devIndex); }))
        return std::nullopt;
    return s.answers.admin;
}

bool RestartDevice(TDeviceSession &s, const QString &)
{
    return RunRequest(s, {STLX_RES_REBOOT}, [&] { return Stlx_RebootDevice(s.library, s.terminal.devIndex); });
}

std::optional<std::array<std::uint8_t, 2>> QueryFirmwareStatus(TDeviceSession &s, const QString &)
{
    // Cleared so that a "done" left by an earlier update cannot be taken for the answer to this
    // query.
    s.answers.firmwareState = {0, 0};
    if (!RunRequest(s, {STLX_RES_UPLOADFILE_STATUS}, [&] { return Stlx_UpdateDevStatus(s.library, s.terminal.devIndex); }))
        return std::nullopt;
    return s.answers.firmwareState;
}

// Runs in stages: read the file, send it, poll for the installation, restart. From BeginProgress
// on, every return has to go through finish() once, or the progress display would stay open.
bool UploadFirmware(TDeviceSession &s, const QString &label, const QString &file, std::uint32_t pollDeadlineMs)
{
    QFile f(file);
    QByteArray data;
    if (f.open(QIODevice::ReadOnly))
        data = f.readAll();
    // An empty file counts as unreadable, and the error check catches a read that broke off after
    // delivering part of the data.
    if (data.isEmpty() || f.error() != QFileDevice::NoError) {
        // Nothing has started yet: the caller's state stays as it was.
        ShowDeviceInfo(s, MessageText("Msg262", "Update failed.") + QLatin1Char(' ') + QFileInfo(file).fileName(), 2);
        return false;
    }
    const int size = static_cast<int>(data.size());
    QByteArray name;
    // The library takes the name as 8-bit characters, so each one is cut to its low byte.
    for (const QChar c : QFileInfo(file).fileName())
        name += static_cast<char>(c.unicode() & 0xFF);

    OperatorInterface &op = DeviceOperator(s);
    // The extra step beyond the file size keeps the gauge short of full until the installation has
    // finished as well.
    op.BeginProgress(RibbonCaption(QStringLiteral("S_updatever")), size + 1);
    op.ProgressLine(MessageText("Msg260", "Starting..."));
    auto finish = [&op](const char *key, const char *text) { op.EndProgress(MessageText(key, text)); };
    // The name and data buffers are passed by pointer and have to outlive the request, which waits
    // up to 60000 ms here.
    const bool sent = RunRequest(
        s, {STLX_RES_UPLOADFILE},
        [&] {
            return Stlx_UploadFile(s.library, s.terminal.devIndex, 0, name.constData(),
                                   reinterpret_cast<const std::uint8_t *>(data.constData()), size);
        },
        60000);
    if (!sent) {
        finish("Msg262", "Update failed.");
        return false;
    }

    // The terminal installs the file at its own pace; it is asked every half second until it says it
    // is done, the deadline passes or the operator stops.
    DelayWithMessages(500);
    // The deadline counts from the end of the transfer, so a slow transfer does not use up the
    // installation time.
    const std::uint32_t start = TickCount();
    // Start as not done and failed, so that leaving the loop through a failed query, the deadline
    // or a stop is reported as a failure.
    bool done = false, failed = true;
    // A query that gets no answer ends the loop at once; it is not repeated.
    while (const auto state = QueryFirmwareStatus(s, label)) {
        ProcessMessages();
        if ((*state)[0] == 1) {
            done = true;
            // Byte 1 is read only once byte 0 is 1: state 1,0 is a success, 1,1 a failure.
            failed = (*state)[1] == 1;
            break;
        }
        // Checked after the state, so an installation that finishes just at the deadline still
        // counts, and a deadline of 0 still asks once. BusyFlag is not set in this function; if it
        // is clear on arrival here, polling ends after the first unfinished state.
        if (!BusyFlag || TickCount() - start >= pollDeadlineMs)
            break;
        DelayWithMessages(500);
    }
    if (!done || failed) {
        finish("Msg262", "Update failed.");
        return false;
    }
    SetProgressGauge(s, size + 1, size + 1);
    LogPlainLine(s, MessageText("Msg264", "Reboot device..."));
    // The outcome of the restart only decides the closing text. The return value tells that the
    // file was sent and installed.
    if (RestartDevice(s, label))
        finish("Msg263", "Update completed.");
    else
        finish("Msg262", "Update failed.");
    return true;
}

// Takes the computer's time, converts it to the terminal's zone when time zones are in use, and
// sends it as six separate numbers down to the second.
bool SyncDeviceTime(TDeviceSession &s, const QString &label, qint64 machineId)
{
    QDateTime t = QDateTime::currentDateTime();
    if (BaseSet.TimezoneIndex > 0) {
        // The terminal keeps the wall-clock time of its own zone; any trouble finding or converting it
        // leaves the computer's time.
        try {
            TQuery q(DM);
            q.setSql(QStringLiteral("select timezone from fingerclient where clientid=:id"));
            q.setParam(QStringLiteral("id"), machineId);
            // A terminal without a database row keeps the computer's time, just as one whose zone
            // is not found.
            if (q.open() && !q.isEmpty()) {
                const TTimeZones zones;
                const TTimeZone *terminalZone = zones.FindTimeZone(q.fieldByName(QStringLiteral("timezone")).asString());
                QDateTime utc, local;
                // Converts by way of UTC: with the computer at UTC+8 and the terminal at UTC+1,
                // 20:00 becomes 12:00 UTC and then 13:00. The result is taken over only if both
                // steps succeed, so t is never half converted.
                if (terminalZone && zones.DefaultTimeZone() && zones.DefaultTimeZone()->LocalDateTimeToUTC(t, utc)
                    && terminalZone->UTCToLocalDateTime(utc, local))
                    t = local;
            }
        } catch (...) {
        }
    }
    // Date and time come from the same t, so a change of minute or day while sending cannot mix
    // two moments.
    const QDate d = t.date();
    const QTime tm = t.time();
    const bool ok = RunRequest(s, {STLX_RES_SETTIME}, [&] {
        return Stlx_SetTime(s.library, s.terminal.devIndex, d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second());
    });
    if (ok)
        LogMessageLine(s, label, "Msg2", "同步时间成功");
    else
        LogMessageLine(s, label, "Msg1", "同步时间失败");
    return ok;
}

bool InitializeDevice(TDeviceSession &s, const QString &label)
{
    const bool ok = RunRequest(
        s, {STLX_RES_INIT_SYSTEM}, [&] { return Stlx_InitSystem(s.library, s.terminal.devIndex); }, InitTimeoutMs);
    if (ok)
        LogMessageLine(s, label, "Msg4", "初始化成功");
    else
        LogMessageLine(s, label, "Msg3", "初始化失败");
    return ok;
}

// The time text is split into hour and minute, "07:45" giving 7 and 45; the weekday bits are
// passed on unchanged.
bool SetDeviceBell(TDeviceSession &s, const QString &, int number, const QString &time, int weekdays)
{
    return RunRequest(s, {STLX_RES_SET_BELL_INFO}, [&] {
        return Stlx_SetBellInfo(s.library, s.terminal.devIndex, number, TimePart(time, 0), TimePart(time, 3), weekdays);
    });
}

// With three rows and RingTimes 5, bells 1-3 are written, 4 and 5 are cleared, and the sixth pass
// reports success and returns. The first failure ends the upload, and the bells sent before it
// stay changed on the terminal.
bool UploadBellTimes(TDeviceSession &s, const QString &label, const TFrmSetRingValues &ring)
{
    for (int i = 0; i < 30; ++i) {
        // Keeps the windows responding between the up to thirty requests.
        ProcessMessages();
        bool ok;
        if (i < ring.rows.size()) {
            // Rows count from 0, the terminal's bells from 1.
            ok = SetDeviceBell(s, label, i + 1, ring.rows[i].time, ring.rows[i].weekdays);
        } else if (i >= ring.RingTimes) {
            LogMessageLine(s, label, "Msg8", "设置打铃时间成功");
            return true;
        } else {
            // A bell the dialog deleted is cleared on the terminal.
            ok = SetDeviceBell(s, label, i + 1, QStringLiteral("00:00"), 0);
        }
        if (!ok) {
            LogMessageLine(s, label, "Msg7", "设置打铃时间失败");
            return false;
        }
    }
    // Reached only when all thirty bells were written or cleared; shorter lists return inside the
    // loop.
    LogMessageLine(s, label, "Msg8", "设置打铃时间成功");
    return true;
}

bool UploadStatusList(TDeviceSession &s, const QString &label)
{
    std::array<QString, 8> texts;
    TQuery q(DM);
    // The range in the query is what keeps the array index below within 0 to 7. No sorting is
    // needed, since each text is placed by its id; a state without a row stays empty and so ends
    // the list in StatusListBlock.
    q.setSql(QStringLiteral("select Statusid, StatusText from Status where Statusid between 0 and 7"));
    if (q.open())
        for (q.first(); !q.eof(); q.next())
            texts[static_cast<std::size_t>(q.fieldByName(QStringLiteral("Statusid")).asInteger())] =
                q.fieldByName(QStringLiteral("StatusText")).asString();
    const auto block = StatusListBlock(texts, s.terminal.IsUnicode);
    const bool ok = RunRequest(s, {STLX_RES_SET_USER_ATTENDANCE_STATUS},
                               [&] { return Stlx_SetUserAttendanceStatusInfo(s.library, s.terminal.devIndex, block.data()); });
    if (ok)
        LogMessageLine(s, label, "Msg171", "设置终端状态列表成功");
    else
        LogMessageLine(s, label, "Msg170", "设置终端状态列表失败");
    return ok;
}

bool SetAccessPeriod(TDeviceSession &s, const QString &, const TAccessPeriod &period)
{
    const auto block = AccessPeriodBlock(period);
    return RunRequest(s, {STLX_RES_SET_PERIOD_TIME},
                      [&] { return Stlx_SetPeriodTime(s.library, s.terminal.devIndex, block.data()); });
}

bool SetAccessGroup(TDeviceSession &s, const QString &, const TAccessGroup &group)
{
    const auto block = AccessGroupBlock(group);
    return RunRequest(s, {STLX_RES_SET_TEAM_INFO},
                      [&] { return Stlx_SetTeamInfo(s.library, s.terminal.devIndex, block.data()); });
}

std::optional<TDDNS> GetDeviceServiceUrl(TDeviceSession &s, const QString &)
{
    if (RunRequest(s, {STLX_RES_GET_URL}, [&] { return Stlx_GetServiceURL(s.library, s.terminal.devIndex); }))
        return s.answers.ddns;
    ShowDeviceInfo(s, MessageText("Msg123", "获取网络参数失败"), 2);
    return std::nullopt;
}

bool SetDeviceServiceUrl(TDeviceSession &s, const QString &, const TDDNS &ddns)
{
    std::array<std::uint8_t, 104> block{};
    // Checked before the request, so a refused text returns false without the terminal being
    // contacted.
    if (!ServiceUrlBlock(ddns.dns, ddns.serverurl, block))
        return false;
    return RunRequest(s, {STLX_RES_SET_URL}, [&] { return Stlx_SetServiceURL(s.library, s.terminal.devIndex, block.data()); });
}

std::optional<TNetConfig> GetDeviceNetConfig(TDeviceSession &s, const QString &)
{
    if (RunRequest(s, {STLX_RES_GETNETCFG}, [&] { return Stlx_GetNetConfig(s.library, s.terminal.devIndex); }))
        return s.answers.netConfig;
    ShowDeviceInfo(s, MessageText("Msg123", "获取网络参数失败"), 2);
    return std::nullopt;
}

bool SetDeviceNetConfig(TDeviceSession &s, const QString &, const TNetConfig &config)
{
    STLX_NETCFG_STRU block;
    // Copied as 27 raw bytes without conversion, so config has to hold at least that many, already
    // in the terminal's layout.
    std::memcpy(block.Bytes, config.data(), 27);
    return RunRequest(s, {STLX_RES_SETNETCFG}, [&] { return Stlx_SetNetConfig(s.library, s.terminal.devIndex, &block); });
}

bool OpenDeviceDoor(TDeviceSession &s, const QString &label)
{
    if (!RunRequest(s, {STLX_RES_FORCED_UNLOCK}, [&] { return STlx_ForcedUnlock(s.library, s.terminal.devIndex, nullptr); })) {
        ShowDeviceInfo(s, MessageText("Msg5", "软件开门失败"), 2);
        return false;
    }
    // Written only after the terminal has confirmed, so a failed attempt leaves no entry in the
    // operator log.
    WriteOperatorLog(LoginUser.ID, RibbonCaption(QStringLiteral("S_OpenDoor")) + QLatin1Char(' ') + label);
    return true;
}

bool ClearDeviceAdmins(TDeviceSession &s, const QString &)
{
    if (RunRequest(s, {STLX_RES_CLEAR_ADMINISTRAT_FLAG},
                   [&] { return Stlx_ClearAdministratFlag(s.library, s.terminal.devIndex); }))
        return true;
    ShowDeviceInfo(s, MessageText("Msg163", "清除管理员失败"), 2);
    return false;
}

std::optional<QString> GetDeviceMachineId(TDeviceSession &s, const QString &)
{
    if (!RunRequest(s, {STLX_RES_GET_MACHINE_ID}, [&] { return Stlx_GetMachineId(s.library, s.terminal.devIndex); }))
        return std::nullopt;
    return s.answers.machineIdText;
}

bool SetDeviceMachineId(TDeviceSession &s, const QString &, std::uint32_t newMachineId)
{
    return RunRequest(s, {STLX_RES_SET_MACHINE_ID},
                      [&] { return Stlx_SetMachineId(s.library, s.terminal.devIndex, newMachineId); });
}

bool AddDeviceMessage(TDeviceSession &s, const QString &, const TFrmMessageValues &message)
{
    // The block depends on the terminal's flag as well as on the message, so one built for one
    // terminal must not be reused for another.
    const QByteArray block = MessageBlock(message, s.terminal.devFlag);
    return RunRequest(s, {STLX_RES_MSGADDNEW_UTF16}, [&] {
        return Stlx_MsgAddNew(s.library, s.terminal.devIndex, reinterpret_cast<const std::uint8_t *>(block.constData()),
                              block.size());
    });
}

// Returns only whether the list arrived. AddMessageHead has to be called afterwards to turn the
// stored heads into table rows.
bool ReadMessageHeads(TDeviceSession &s, const QString &)
{
    return RunRequest(s, {STLX_RES_MSGGETALLHEAD_UTF16}, [&] { return Stlx_MsgGetAllHead(s.library, s.terminal.devIndex); });
}

bool DeleteDeviceMessage(TDeviceSession &s, const QString &, int index)
{
    // The slot travels as one byte, so only the low eight bits of index count.
    return RunRequest(s, {STLX_RES_MSGDELBYIDX}, [&] { return Stlx_MsgDelByIdx(s.library, s.terminal.devIndex, index & 0xFF); });
}

std::optional<QString> ReadDeviceMessage(TDeviceSession &s, const QString &, int index)
{
    if (!RunRequest(s, {STLX_RES_MSGGETBYIDX_UTF16},
                    [&] { return Stlx_MsgGetByIdx(s.library, s.terminal.devIndex, index & 0xFF); }))
        return std::nullopt;
    return s.answers.messageText;
}

std::optional<int> GetDevicePictureCount(TDeviceSession &s, const QString &)
{
    if (!RunRequest(s, {STLX_RES_PICTURE_GET_NUMBER}, [&] { return Stlx_GetPictureNumber(s.library, s.terminal.devIndex); }))
        return std::nullopt;
    return s.answers.pictureCount;
}

bool GetDevicePictureHeads(TDeviceSession &s, const QString &, TPhotoDialogValues &heads)
{
    TPhotoDialogValues &arriving = s.answers.photos;
    // Emptied first because the heads are collected here while the request runs, and those of an
    // earlier call would otherwise be mixed in.
    arriving = TPhotoDialogValues();
    const bool ok = RunRequest(s, {STLX_RES_PICTURE_GET_ALL_HEAD},
                               [&] { return Stlx_GetPictureAllHeadInfo(s.library, s.terminal.devIndex); });
    // Hands over whatever has arrived, even after a failure, and leaves the session's copy empty
    // for the next call. The caller's former contents are replaced either way.
    heads = std::exchange(arriving, TPhotoDialogValues());
    return ok;
}

// The return value says only whether the request succeeded; the picture itself is not handed back
// here.
bool GetDevicePicture(TDeviceSession &s, const QString &key)
{
    const STLX_PICTURE_KEY_STRU k = PictureKeyBytes(key);
    return RunRequest(s, {STLX_RES_PICTURE_GET_BY_TIME},
                      [&] { return Stlx_GetPictureByEmployeeIdAndTime(s.library, s.terminal.devIndex, &k); });
}

bool DeleteDevicePicture(TDeviceSession &s, const QString &key)
{
    const STLX_PICTURE_KEY_STRU k = PictureKeyBytes(key);
    return RunRequest(s, {STLX_RES_PICTURE_DEL_BY_TIME},
                      [&] { return Stlx_DelPictureByEmployeeIdAndTime(s.library, s.terminal.devIndex, &k); });
}

bool ReadStatusSwitch(TDeviceSession &s, const QString &, TFrmSetStatusValues &values)
{
    const int slot = values.C_sn + 1;
    if (!RunRequest(s, {STLX_RES_GET_STATUS_SWITCH}, [&] { return Stlx_GetStatusSwitch(s.library, s.terminal.devIndex, slot); }))
        return false;
    // Reached only after a successful request, so a failure leaves the dialog's values untouched.
    ReadStatusSwitchAnswer(s.answers.statusSwitch, values);
    return true;
}

bool ReadStatusSwitchWeek(TDeviceSession &s, const QString &, TFrmSetStatus2Values &values)
{
    const int weekday = values.C_sn;
    if (!RunRequest(s, {STLX_RES_GET_STATUS_SWITCH_EXT},
                    [&] { return Stlx_GetStatusSwitch_EXT(s.library, s.terminal.devIndex, weekday); }))
        return false;
    ReadStatusSwitchWeekAnswer(s.answers.statusSwitchWeek, values);
    return true;
}

bool WriteStatusSwitch(TDeviceSession &s, const QString &, const TFrmSetStatusValues &values)
{
    const auto block = StatusSwitchBlock(values);
    return RunRequest(s, {STLX_RES_SET_STATUS_SWITCH},
                      [&] { return Stlx_SetStatusSwitch(s.library, s.terminal.devIndex, block.data()); });
}

bool WriteStatusSwitchWeek(TDeviceSession &s, const QString &, const TFrmSetStatus2Values &values)
{
    const auto block = StatusSwitchWeekBlock(values);
    return RunRequest(s, {STLX_RES_SET_STATUS_SWITCH_EXT},
                      [&] { return Stlx_SetStatusSwitch_EXT(s.library, s.terminal.devIndex, block.data()); });
}

namespace {

// A picker keeps its time when the bytes are no valid time.
void SetPicker(QTime &picker, int hour, int minute)
{
    // Bytes of FF, for example, would mean 255:255, which is no valid time, so the picker keeps
    // what it showed.
    const QTime t(hour, minute);
    if (t.isValid())
        picker = t;
}

} // namespace

// The block laid out by StatusSwitchBlock begins at byte 8 of the payload: its byte 1 is found at
// 9 and its status byte 29 at 37. A change to one layout has to be made in the other.
void ReadStatusSwitchAnswer(const QByteArray &payload, TFrmSetStatusValues &f)
{
    const ResultPayload p(payload.constData(), payload.size());
    f.C_Status = p.byte(37);
    for (int i = 1; i <= 7; ++i) {
        SetPicker(f.DateTimePicker[static_cast<std::size_t>(2 * i - 2)], p.byte(4 * i + 5), p.byte(4 * i + 6));
        SetPicker(f.DateTimePicker[static_cast<std::size_t>(2 * i - 1)], p.byte(4 * i + 7), p.byte(4 * i + 8));
    }
}

// Mirrors StatusSwitchWeekBlock, again shifted by 8: period 1 lies in bytes 9-13 and period 8 in
// bytes 44-48, the status last in each.
void ReadStatusSwitchWeekAnswer(const QByteArray &payload, TFrmSetStatus2Values &f)
{
    const ResultPayload p(payload.constData(), payload.size());
    for (int i = 1; i <= 8; ++i) {
        SetPicker(f.DateTimePicker[static_cast<std::size_t>(2 * i - 2)], p.byte(5 * i + 4), p.byte(5 * i + 5));
        SetPicker(f.DateTimePicker[static_cast<std::size_t>(2 * i - 1)], p.byte(5 * i + 6), p.byte(5 * i + 7));
        const int status = p.byte(5 * i + 8);
        // A status byte of FF, for example, becomes -1, which StatusSwitchWeekBlock treats as an
        // unused period.
        f.C_Status[static_cast<std::size_t>(i - 1)] = status < 8 ? status : -1; // the combo box holds the states 0-7
    }
}

bool GetDeviceWifi(const QString &, QString &, QString &)
{
    return false;
}
bool SetDeviceWifi(const QString &, const QString &, const QString &)
{
    return false;
}
bool GetDeviceGprs(std::array<std::uint8_t, 128> &, const QString &)
{
    return false;
}
bool SetDeviceGprs(const std::array<std::uint8_t, 128> &, const QString &)
{
    return false;
}

// Works on the list that ReadMessageHeads left in the session, so that call has to succeed first.
// Rows already in the table are kept, so running it twice on one list adds the messages twice.
void AddMessageHead(TDeviceSession &s)
{
    const ResultPayload p(s.answers.messageHeads.constData(), s.answers.messageHeads.size());
    TMemTable &messages = DM->MemMessage;
    if (!messages.isOpen())
        messages.open();
    for (int i = 0; i < 50; ++i) {
        // Each head has the layout of the MessageBlock header: five id bytes, then start and end
        // date of three bytes each. The last one, i = 49, takes bytes 551 to 561.
        const int at = 12 + 11 * i;
        const std::uint64_t id = p.bigEndian(at, 5);
        if (id == 0xFFFFFFFFFFull)
            continue;
        auto date = [&](int offset) {
            // Bytes 24, 3 and 5 become "2024-03-05"; the padding to two digits keeps the text form
            // uniform.
            return QStringLiteral("20%1-%2-%3")
                .arg(p.byte(offset), 2, 10, QLatin1Char('0'))
                .arg(p.byte(offset + 1), 2, 10, QLatin1Char('0'))
                .arg(p.byte(offset + 2), 2, 10, QLatin1Char('0'));
        };
        if (!messages.append())
            continue;
        // The id has at most 40 bits, which a double holds exactly.
        messages.setValue(QStringLiteral("Uid"), static_cast<double>(id));
        messages.setValue(QStringLiteral("Ucode"), QString::number(id));
        // The slot number, with empty slots counted, because this is the index that
        // ReadDeviceMessage and DeleteDeviceMessage expect.
        messages.setValue(QStringLiteral("Message_id"), i);
        messages.setValue(QStringLiteral("Message_SDate"), date(at + 5));
        messages.setValue(QStringLiteral("Message_EDate"), date(at + 8));
        messages.setValue(QStringLiteral("Message_Flag"),
                          id != 0 ? MessageText("Msg144", "私人消息") : MessageText("Msg143", "公共消息"));
        // A row that cannot be stored is dropped, so the table is not left in the middle of an
        // insert when the next head is appended.
        if (!messages.post())
            messages.cancel();
    }
}
