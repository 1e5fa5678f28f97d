#pragma once
// The conversation with the terminals as the rest of the layer still reaches it: names for the parts of
// the one device session, the operator scope, and the helpers that log and inform.
#include "devicecomm/devicesession.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <set>

class OperatorInterface;
class TDataSet;

// The one session every part of the program works on.
TDeviceSession &DeviceSession();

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
