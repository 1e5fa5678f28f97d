#pragma once
// The terminal's row in FingerClient as the conversation keeps it up to date: link status, model
// designation, serial number and counters, located by the machine id.
#include <QString>
#include <QVariantMap>
#include <optional>

class TDeviceSession;

struct TerminalRow
{
    int linkstatus = 0;
    QString devicememo;
    QString devicesn;
};

std::optional<TerminalRow> ReadTerminalRow(qint64 machineId);
// Writes the given columns (names fixed by the caller's code, values bound) of the terminal's row.
bool WriteTerminalRow(qint64 machineId, const QVariantMap &columns);
// Sets linkstatus when it differs and tells the dashboard; nothing when the terminal has no row.
void SetTerminalLinkStatus(TDeviceSession &session, qint64 machineId, int linkstatus);

// FingerClient.LinkMode of a terminal that dials the program (it is the client).
constexpr int DialInLinkMode = 4;
// The address a terminal's card and the terminal list show. A terminal that dials the program keeps
// no address of its own: while it is connected, the address and port its connection comes from, as
// the library reported them when it came online (DM.MemDeviceList); otherwise, and for every other
// link mode, the stored one.
QString ShownTerminalAddress(int linkMode, const QString &storedAddress, qint64 machineId);

class TDM;
// The next free terminal number: the highest ClientNumber plus one, 1 for an empty table; nothing when
// the query fails.
std::optional<int> NextClientNumber(TDM &dm);
