#pragma once
// The terminal's row in FingerClient as the conversation keeps it up to date: link status, model
// designation, serial number and counters, located by the machine id.
#include <QString>
#include <QVariantMap>
#include <optional>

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
void SetTerminalLinkStatus(qint64 machineId, int linkstatus);

class TDM;
// The next free terminal number: the highest ClientNumber plus one, 1 for an empty table; nothing when
// the query fails.
std::optional<int> NextClientNumber(TDM &dm);

// A new terminal as the add-terminal command saves it (FingerClient and the operator's OpClient row).
struct TNewTerminalRow
{
    int clientNumber = 0; // the program's number of the terminal
    qint64 clientId = 0;  // the machine number the terminal reports
    QString name;
    int floorId = -1;   // the device group, -1 none
    int recStatus = 0;  // 0 the terminal's own state, 1 check-in, 2 check-out
    int deviceFlag = 0; // 0 attendance, 1 door access, 2 both
    int deviceType = 0; // 0 fingerprint and card, 1 face
    int linkMode = 1;   // 1 the program dials the terminal, 4 the terminal dials the program
    QString ipAddress;  // kept for a terminal the program dials
    int commPort = 5010;
    QString commPassword; // in the clear here; stored scrambled
    QString timeZone;
};
enum class NewTerminalResult { Added, Exists, Failed };
// Adds the terminal unless a row has its number or its machine number already; the operator gets
// its OpClient row (a duplicate there is ignored) and the operator log a line.
NewTerminalResult AddNewTerminal(const TNewTerminalRow &row, int operatorId);
