#pragma once
// Connecting, authenticating and counting the terminal being worked on (CurrentTerminal).
#include "devicecomm/devicesession.h"

#include <QString>
#include <optional>

// Makes sure CurrentTerminal (loaded, with its password in clear) is connected and answers. Link
// mode 1: the program dials it (3 s); link mode 4: it must have dialled the program already.
bool ConnectCurrentDevice();
// Proves that the connected terminal answers: the connection authentication when it has a password,
// otherwise (or when that is not confirmed) a counter request.
bool AuthenticateDevice();
// Forgets the connection of the current terminal (link modes 1 and 4).
void ResetCurrentDevice();
// Model designation, serial number and counters of the current terminal into its FingerClient row.
void SaveDeviceCounts();
// Asks the counters, writes them to the FingerClient row and returns them; logs a failure with label.
std::optional<TCountInfo> ReadDeviceCounts(const QString &label);
// Reads the terminal's serial number into CurrentTerminal.SN.
bool GetDeviceSerial(const QString &label);
// The rows of the device list that are checked, handling events once per row.
int CountCheckedDevices();
