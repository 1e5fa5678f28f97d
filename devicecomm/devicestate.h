#pragma once
// The program's one device session, the operator scope, and the helpers that log and inform through a
// session's operator. Every function of this layer gets the session it works on passed in; the windows
// and the frame still reach the program's one instance through DeviceSession().
#include "devicecomm/devicesession.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <set>

class OperatorInterface;
class TDataSet;

// The program's one session (the windows' and the frame's; a test arranges it as it needs).
TDeviceSession &DeviceSession();

// The operator the layer asks and informs: messages, questions, the firmware file, the progress
// window. The entry points that take an OperatorInterface & (RunDeviceOperation, ConnectForOperation,
// AutoReadNewRecords, the dialogs' operations) hold it in a TDeviceOperatorScope for as long as they
// run, and the answers that arrive meanwhile report to it too. Outside every scope the layer reports
// to nobody: its lines are dropped and its questions answered "no".
OperatorInterface &DeviceOperator(TDeviceSession &session);
class TDeviceOperatorScope
{
public:
    TDeviceOperatorScope(TDeviceSession &session, OperatorInterface &op);
    ~TDeviceOperatorScope();
    TDeviceOperatorScope(const TDeviceOperatorScope &) = delete;
    TDeviceOperatorScope &operator=(const TDeviceOperatorScope &) = delete;

private:
    TDeviceSession &m_session;
    OperatorInterface *m_previous;
};

// Milliseconds of a monotonic clock, as the wait and the dispatcher count them (wraps at 2^32).
std::uint32_t TickCount();

// Loads the session's terminal and client number from a terminal row (the device list's or a
// FingerClient row): clientid, clientnumber, clientname, linkmode, ipaddress, devicetype, CommPWD
// (stored scrambled), CommPort. The connection fields start empty, IsLinked false.
void LoadCurrentTerminal(TDeviceSession &session, TDataSet &row);

// The progress line "[hh:mm:ss]" + label + text in the operator's progress log.
void LogProgressLine(TDeviceSession &session, const QString &label, const QString &text);
// A write the database refused: the line "[hh:mm:ss]" + label + text in the progress log, the same in
// the operator log, and the database's own words (error) in err.log under the table's name.
void LogRefusedWrite(TDeviceSession &session, const QString &label, const QString &text, const QString &table,
                     const QString &error);
// A ribbon button's caption from the language file.
QString RibbonCaption(const QString &item);

// A line of the progress log without the stamp, and the gauge.
void LogPlainLine(TDeviceSession &session, const QString &text);
void SetProgressGauge(TDeviceSession &session, int position, int maximum);
void StepProgressGauge(TDeviceSession &session);

// The text of section "Message" by key, with the default given at this use (UTF-8).
QString MessageText(const char *key, const char *defaultText);
// The stamped progress line of a message text.
void LogMessageLine(TDeviceSession &session, const QString &label, const char *key, const char *defaultText);
// The information box with MsgBoxCaption (icon 1 information, 2 failure).
void ShowDeviceInfo(TDeviceSession &session, const QString &text, int icon);
