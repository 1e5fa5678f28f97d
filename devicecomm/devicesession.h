#pragma once
// One conversation with the terminals: the terminal being worked on, the library handle, the operator
// it reports to, the counters of the running transfer, the wait of the running request and the buffers
// the dispatcher copies answers into. It is handed by reference to the wrappers and the operations, as
// a context handle is passed through a C library; the result pump dispatches into the session it was
// made for. Used on the main thread only.
#include "devicelib/vantrel_sdk.h"

#include <QByteArray>
#include <QDateTime>
#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>

class OperatorInterface;
class QEventLoop;

// What TMachineInfo::commRet holds.
enum : int { CommPending = 0, CommSuccess = 1, CommFailure = 9 };

// The terminal being worked on.
struct TMachineInfo
{
    int ID = 0;      // the program's device number (FingerClient.ClientNumber)
    qint64 SID = -1; // the terminal's machine id (FingerClient.Clientid); -1 = forgotten
    QString Name;
    int Mode = 0; // 1: the program dials the terminal; 4: the terminal dials the program
    QString Text; // IP address
    bool IsLinked = false;
    QString MType; // model designation as the library reported it
    QString FirmwareVersion;
    bool IsUnicode = false;
    int DeviceType = 0; // only 0 is a terminal the record and person operations talk to
    QString CommPWD;    // communication password in clear; never logged or shown
    int CommPort = 0;
    QString SN;
    int devIndex = 0; // the library's client index; 0 = not connected
    std::uint32_t devFlag = 0;
    int commRet = CommPending;
};

struct TCountInfo
{
    int Usercount = 0, FPCount = 0, PwdCount = 0, CardCount = 0, RecCount = 0, NewRecCount = 0;
    QString FirmVer, SN;
};

struct TDDNS
{
    QString serverurl, dns;
};

// Company data printed by terminals that print (8-bit code-page text).
struct ExtendedInfo
{
    QByteArray Name, Address, TaxNumber;
};

// The terminal's network block: address, mask, MAC, gateway, port and working mode (byte 25).
using TNetConfig = std::array<std::uint8_t, 27>;

// The card and password of the terminal's administrator (empty: none set).
struct TAdminCard
{
    QString card, password;
};

// One head of the terminal's picture list.
struct TPhotoHead
{
    int id = 0;
    qint64 g_usercode = 0;
    QDateTime g_datetime; // the terminal's wall-clock time, carried in UTC (terminaltime.h)
    QString g_filename;   // the 18-hex-digit picture key
    bool g_saved = false;
};

// The photo dialog's table of the terminal's pictures, filled by the dispatcher, and its gauge.
struct TPhotoDialogValues
{
    QList<TPhotoHead> kbmtbl1;
    int nextId = 1;
    int gPB_1 = 0;
};

// What the device ribbon's query controls hold for a download by employee and time: the employee id
// ("考勤号") and the first and last day. Empty means every employee, or no bound.
struct TRecordQueryInput
{
    QString employeeId;
    std::optional<QDate> from, to;
};

// What the layer tells the rest of the program that is no question to the operator. Each may stay
// empty (tests, tools).
struct TDeviceCommEvents
{
    std::function<void(qint64 machineId)> pushDeviceUpdate; // dashboard: that terminal's row changed
    std::function<void(int kind, const QString &terminalNumber, const QString &checked)> pushCardDeviceChange;
    std::function<bool()> deviceTabActive;                // the device tab is the active ribbon tab
    std::function<void(const QString &message)> logError; // a dispatch that failed
    std::function<void()> refreshEmployees;               // re-run the personnel grid's query
    std::function<bool()> realTimeMonitorRunning;         // the ribbon's S_Start is disabled
    std::function<void(bool on)> armDownloadTimer;        // Timer3
};

// The buffers the dispatcher fills with the terminal's answers. Only the wrapper that asked reads one,
// right after its request ended, and returns what it read; nothing else looks here.
struct TDeviceAnswers
{
    TCountInfo counts;
    TDDNS ddns;
    ExtendedInfo extInfo;
    TNetConfig netConfig{};
    TAdminCard admin;
    QString machineIdText, messageText;
    int pictureCount = 0;
    int recordCount = 0; // records a query by employee and time matches
    std::array<std::uint8_t, 16> basicConfig1{}, basicConfig2{};
    std::array<std::uint8_t, 6> basicConfig3{};
    std::array<std::uint8_t, 2> firmwareState{};
    QByteArray fingerprint, enroll; // the whole fingerprint payloads (15,380 bytes)
    QByteArray faceTemplate;        // the last face template, faceTemplateLength bytes
    int faceTemplateLength = 0;
    QByteArray messageHeads; // the last message-head list (the whole result payload)
    QByteArray statusSwitch, statusSwitchWeek;
    TPhotoDialogValues photos;
};

class TDeviceSession
{
public:
    TDeviceSession() = default;
    TDeviceSession(const TDeviceSession &) = delete;
    TDeviceSession &operator=(const TDeviceSession &) = delete;

    TMachineInfo terminal;
    QString clientNumber;
    STLX_HANDLE library = nullptr;

    // The running transfer.
    int expectedCount = 0;
    int receivedCount = 0;
    std::uint32_t waitStartTick = 0;
    bool countsRequested = false;
    bool realTimeStarted = false; // the real-time monitor is on (its progress lines are then left out)
    bool closing = false;         // the program is shutting down: the result pump stands still
    int unreadPersonLength = 0;   // the length of a listed person the stores could not read (0: none)
    TRecordQueryInput recordQuery;
    // The scheduled download timer's last tick; invalid while the timer is switched off, so that a timer
    // armed again (after hours, a day) never takes the time in between for a tick that came late.
    QTime lastDownloadTick;

    // The result types that may end the wait now running; empty while no request waits. A result of
    // another type (a late answer to an earlier request, say) never completes the wait.
    std::set<int> waitingResultTypes;
    // The event loop of the 10 ms step the innermost wait sleeps in.
    QEventLoop *waitStep = nullptr;
    // The gauge as the results of this pump turn leave it; shown once per turn, not once per record.
    struct PendingGauge
    {
        bool set = false;
        int position = 0, maximum = 0;
    } pendingGauge;

    TDeviceAnswers answers;
    TDeviceCommEvents events;

    // The operator the session asks and informs (see TDeviceOperatorScope); nobody outside every scope.
    OperatorInterface *scopedOperator = nullptr;
};
