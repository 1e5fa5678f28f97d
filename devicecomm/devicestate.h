#pragma once
// The state of the conversation with the terminals: the terminal being worked on, the buffers the
// dispatcher copies answers into, and the counters of the running download. One instance of each,
// used on the main thread only. The dispatcher fills this plain state; the dialogs that show it later
// copy from here.
#include "devicelib/vantrel_sdk.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <set>

class OperatorInterface;
class TDataSet;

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

extern TMachineInfo CurrentTerminal;
extern QString CurrentClientNumber;
extern STLX_HANDLE LibraryHandle;
extern int ExpectedCount;
extern int ReceivedCount;
extern int QueriedRecordCount;
extern std::uint32_t WaitStartTick;
extern bool CountsRequested;
extern bool RealTimeStarted; // the real-time monitor is on (its progress lines are then left out)
extern bool ClosingFlag;     // the program is shutting down: the result pump stands still
extern TCountInfo CurrentCounts;
extern TDDNS CurrentDdns;
extern ExtendedInfo CurrentExtInfo;
extern std::array<std::uint8_t, 27> CurrentNetConfig;
extern QString CurrentAdminCard, CurrentAdminPassword, CurrentMachineIdText, CurrentMessageText;
extern int CurrentPictureCount;
extern std::array<std::uint8_t, 16> BasicConfig1, BasicConfig2;
extern std::array<std::uint8_t, 6> BasicConfig3;
extern std::array<std::uint8_t, 2> FirmwareState;
extern QByteArray FingerprintResult, EnrollResult; // the whole fingerprint payloads (15,380 bytes)
extern QByteArray FaceTemplateBuffer;              // the last face template, FaceTemplateLength bytes
extern int FaceTemplateLength;

// The result types that may end the wait now running; empty while no request waits. A result of
// another type (a late answer to an earlier request, say) never completes the wait.
extern std::set<int> WaitingResultTypes;

// The operator the layer asks and informs: messages, questions, the firmware file, the progress
// window. The entry points that take an OperatorInterface & (RunDeviceOperation, ConnectForOperation,
// AutoReadNewRecords, the dialogs' operations) hold it in a TDeviceOperatorScope for as long as they
// run, and the answers that arrive meanwhile report to it too. Outside every scope the layer reports
// to nobody: its lines are dropped and its questions answered "no".
OperatorInterface &DeviceOperator();
class TDeviceOperatorScope
{
public:
    explicit TDeviceOperatorScope(OperatorInterface &op);
    ~TDeviceOperatorScope();
    TDeviceOperatorScope(const TDeviceOperatorScope &) = delete;
    TDeviceOperatorScope &operator=(const TDeviceOperatorScope &) = delete;

private:
    OperatorInterface *m_previous;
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
extern TDeviceCommEvents DeviceCommEvents;

// Milliseconds of a monotonic clock, as the wait and the dispatcher count them (wraps at 2^32).
std::uint32_t TickCount();

// Loads CurrentTerminal and CurrentClientNumber from a terminal row (the device list's or a
// FingerClient row): clientid, clientnumber, clientname, linkmode, ipaddress, devicetype, CommPWD
// (stored scrambled), CommPort. The connection fields start empty, IsLinked false.
void LoadCurrentTerminal(TDataSet &row);

// The progress line "[hh:mm:ss]" + label + text in the operator's progress log.
void LogProgressLine(const QString &label, const QString &text);
// A ribbon button's caption from the language file.
QString RibbonCaption(const QString &item);

// A line of the progress log without the stamp, and the gauge.
void LogPlainLine(const QString &text);
void SetProgressGauge(int position, int maximum);
void StepProgressGauge();

// The text of section "Message" by key, with the default given at this use (UTF-8).
QString MessageText(const char *key, const char *defaultText);
// The stamped progress line of a message text.
void LogMessageLine(const QString &label, const char *key, const char *defaultText);
// The information box with MsgBoxCaption (icon 1 information, 2 failure).
void ShowDeviceInfo(const QString &text, int icon);
