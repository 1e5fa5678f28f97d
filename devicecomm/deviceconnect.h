#pragma once
// Connecting, authenticating and counting the terminal being worked on (the session's terminal).
#include "devicecomm/devicesession.h"

#include <QString>
#include <optional>

// Makes sure the session's terminal (loaded, with its password in clear) is connected and answers. Link
// mode 1: the program dials it (3 s); link mode 4: it must have dialled the program already.
bool ConnectCurrentDevice(TDeviceSession &session);
// Proves that the connected terminal answers: the connection authentication when it has a password,
// otherwise (or when that is not confirmed) a counter request.
bool AuthenticateDevice(TDeviceSession &session);
// Forgets the connection of the current terminal (link modes 1 and 4).
void ResetCurrentDevice(TDeviceSession &session);
// Model designation, serial number and counters of the current terminal into its FingerClient row.
void SaveDeviceCounts(TDeviceSession &session);
// Asks the counters, writes them to the FingerClient row and returns them; logs a failure with label.
std::optional<TCountInfo> ReadDeviceCounts(TDeviceSession &session, const QString &label);
// Reads the terminal's serial number into the session's terminal.SN.
bool GetDeviceSerial(TDeviceSession &session, const QString &label);
// The rows of the device list that are checked, handling events once per row.
int CountCheckedDevices();
