#pragma once
// One wrapper per settings, information and maintenance command of the terminal being worked on:
// each takes the session it works on, builds its argument block, sends it, waits and returns whether
// the terminal accepted it or what the terminal answered; the terminal dialogs pass in and get back the
// plain values below. The label is the terminal's text for progress lines.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>
#include <optional>

#include "devicecomm/devicesession.h"
#include "devicelib/vantrel_sdk.h"

// The bell dialog: one row per bell, in order, and one more than the number of bells it loaded from
// MachineInfo.dat (0 when it loaded all 30).
struct TFrmSetRingValues
{
    struct Bell
    {
        QString time;     // "HH:MM"
        int weekdays = 0; // bit 0 Sunday ... bit 6 Saturday
    };
    QList<Bell> rows;
    int RingTimes = 0;
};

// The status-switch dialog by slot: slot index (0-15), status index, and per weekday i (1 Monday to
// 7 Sunday) the start in picker 2i-1 and the end in picker 2i (index 2i-2 and 2i-1 here).
struct TFrmSetStatusValues
{
    int C_sn = 0;
    int C_Status = -1;
    std::array<QTime, 14> DateTimePicker{};
};

// The status-switch dialog by weekday: weekday index (0 Sunday - 6 Saturday), per period q (1-8) its
// status index (-1 = period unused) and its start and end pickers 2q-1 and 2q.
struct TFrmSetStatus2Values
{
    int C_sn = 0;
    std::array<int, 8> C_Status{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<QTime, 16> DateTimePicker{};
};

// The message dialog: employee id of a private message (0 public), first and last day, text.
struct TFrmMessageValues
{
    QString E_Userid;
    QDate S_Date, E_Date;
    QString E_Text;
};

// One door-access time period: number and the fourteen "HH:MM" texts Monday begin, Monday end ...
// Sunday end.
struct TAccessPeriod
{
    int number = 0;
    std::array<QString, 14> times;
};
// One door-access group: number and its four period numbers.
struct TAccessGroup
{
    int number = 0;
    std::array<int, 4> periods{};
};

// How long the terminal may take to install a firmware file before the update counts as failed.
inline constexpr std::uint32_t FirmwarePollDeadlineMs = 10 * 60 * 1000;

// Appends the heads of the last message-head list (session answers.messageHeads) to TDM.MemMessage: fifty 11-byte heads from byte 12, empty slots
// (id FF FF FF FF FF) skipped.
void AddMessageHead(TDeviceSession &session);

bool SetDeviceAdminCard(TDeviceSession &session, const QString &label, const TAdminCard &admin);
std::optional<TAdminCard> GetDeviceAdminCard(TDeviceSession &session, const QString &label);
bool RestartDevice(TDeviceSession &session, const QString &label);
// The firmware state: byte 0 is 1 once the terminal has handled the file, byte 1 is then 1 on failure.
std::optional<std::array<std::uint8_t, 2>> QueryFirmwareStatus(TDeviceSession &session, const QString &label);
// Sends a firmware file, polls the terminal until it has handled it (at most pollDeadlineMs, and only
// while BusyFlag is set), then restarts it. A file that cannot be read is reported in a box and
// nothing is sent.
bool UploadFirmware(TDeviceSession &session, const QString &label, const QString &file,
                    std::uint32_t pollDeadlineMs = FirmwarePollDeadlineMs);
bool SyncDeviceTime(TDeviceSession &session, const QString &label, qint64 machineId);
bool InitializeDevice(TDeviceSession &session, const QString &label);
bool SetDeviceBell(TDeviceSession &session, const QString &label, int number, const QString &time, int weekdays);
// Writes the dialog's bells, then clears the ones it deleted (up to RingTimes).
bool UploadBellTimes(TDeviceSession &session, const QString &label, const TFrmSetRingValues &bells);
bool UploadStatusList(TDeviceSession &session, const QString &label);
bool SetAccessPeriod(TDeviceSession &session, const QString &label, const TAccessPeriod &period);
bool SetAccessGroup(TDeviceSession &session, const QString &label, const TAccessGroup &group);
std::optional<TDDNS> GetDeviceServiceUrl(TDeviceSession &session, const QString &label);
// False, and nothing sent, when the DNS text has fewer than four parts.
bool SetDeviceServiceUrl(TDeviceSession &session, const QString &label, const TDDNS &ddns);
std::optional<TNetConfig> GetDeviceNetConfig(TDeviceSession &session, const QString &label);
bool SetDeviceNetConfig(TDeviceSession &session, const QString &label, const TNetConfig &config);
bool OpenDeviceDoor(TDeviceSession &session, const QString &label);
bool ClearDeviceAdmins(TDeviceSession &session, const QString &label);
// The machine number as decimal text.
std::optional<QString> GetDeviceMachineId(TDeviceSession &session, const QString &label);
bool SetDeviceMachineId(TDeviceSession &session, const QString &label, std::uint32_t newMachineId);
bool AddDeviceMessage(TDeviceSession &session, const QString &label, const TFrmMessageValues &message);
bool ReadMessageHeads(TDeviceSession &session, const QString &label);
bool DeleteDeviceMessage(TDeviceSession &session, const QString &label, int index);
// The text of the message in slot index.
std::optional<QString> ReadDeviceMessage(TDeviceSession &session, const QString &label, int index);
std::optional<int> GetDevicePictureCount(TDeviceSession &session, const QString &label);
// The heads of the terminal's pictures into heads (also those that came before a failure).
bool GetDevicePictureHeads(TDeviceSession &session, const QString &label, TPhotoDialogValues &heads);
// A picture by the 18 hex digits of its key (employee id and time).
bool GetDevicePicture(TDeviceSession &session, const QString &key);
bool DeleteDevicePicture(TDeviceSession &session, const QString &key);
// The status switch of the slot (C_sn) or the weekday (C_sn) the values name, read into the values
// (pickers that get no valid time keep theirs) and written from them.
bool ReadStatusSwitch(TDeviceSession &session, const QString &label, TFrmSetStatusValues &values);
bool ReadStatusSwitchWeek(TDeviceSession &session, const QString &label, TFrmSetStatus2Values &values);
bool WriteStatusSwitch(TDeviceSession &session, const QString &label, const TFrmSetStatusValues &values);
bool WriteStatusSwitchWeek(TDeviceSession &session, const QString &label, const TFrmSetStatus2Values &values);
// These terminals' Wi-Fi and GPRS settings are not exchanged: always false, nothing sent.
bool GetDeviceWifi(const QString &label, QString &name, QString &password);
bool SetDeviceWifi(const QString &label, const QString &name, const QString &password);
bool GetDeviceGprs(std::array<std::uint8_t, 128> &config, const QString &label);
bool SetDeviceGprs(const std::array<std::uint8_t, 128> &config, const QString &label);

// The argument blocks, for the wrappers and their tests.
std::array<std::uint8_t, 13> AdminCardBlock(const QString &card, const QString &password);
// The message block: id, start and end day (two-digit year, month, day), then the text, 8-bit on
// terminals of message format 0x100, else UTF-16 high byte first; at most 48 characters.
QByteArray MessageBlock(const TFrmMessageValues &values, std::uint32_t devFlag);
STLX_PICTURE_KEY_STRU PictureKeyBytes(const QString &key);
std::array<std::uint8_t, 29> AccessPeriodBlock(const TAccessPeriod &period);
std::array<std::uint8_t, 5> AccessGroupBlock(const TAccessGroup &group);
// False when the DNS text has fewer than four dot-separated parts.
bool ServiceUrlBlock(const QString &dns, const QString &url, std::array<std::uint8_t, 104> &block);
std::array<std::uint8_t, 32> StatusSwitchBlock(const TFrmSetStatusValues &values);
std::array<std::uint8_t, 44> StatusSwitchWeekBlock(const TFrmSetStatus2Values &values);
// The terminal's status-switch answers (the whole result payloads) into the dialogs' values.
void ReadStatusSwitchAnswer(const QByteArray &payload, TFrmSetStatusValues &values);
void ReadStatusSwitchWeekAnswer(const QByteArray &payload, TFrmSetStatus2Values &values);
// The status list of the states 0-7 with their texts; the list ends at the first state without a
// name of its own (empty, or its number as text).
std::array<std::uint8_t, 168> StatusListBlock(const std::array<QString, 8> &texts, bool unicode);
