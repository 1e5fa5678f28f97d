#pragma once
// A terminal attached by USB, seen as a CD-ROM drive and spoken to with three vendor commands of ten
// bytes: 0x87 probe (two bytes in, AA 55 from a terminal), 0x86 data out (a terminal frame) and
// 0x85 data in (the terminal's reply). Byte 0 is the command, bytes 2-5 the data length big-endian,
// byte 7 the value 2; the drive has 2 s to answer.
#include "platform/scsidrives.h"

#include <QByteArray>
#include <cstdint>
#include <memory>
#include <optional>

// One command with n bytes of data (to the terminal for 0x86, from it otherwise).
bool UsbTerminalCommand(ScsiDrive &drive, std::uint8_t command, std::uint32_t n, std::uint8_t *data);

bool ProbeUsbTerminal(ScsiDrive &drive);
bool UsbTerminalSend(ScsiDrive &drive, std::uint32_t n, const std::uint8_t *data);
bool UsbTerminalReceive(ScsiDrive &drive, std::uint32_t n, std::uint8_t *buffer);
// The drive opened and probed; null when it cannot be opened or no terminal answers behind it.
std::unique_ptr<ScsiDrive> OpenUsbTerminal(ScsiDrives &drives, const QString &drive);

// The card-number request: a terminal frame to terminal 0 with command 0x79 and no body.
QByteArray CardNumberRequest();
// The card number of a terminal's reply, read only within the bytes received: byte 5 must be 0xF9;
// byte 9 = 2 puts the number in bytes 10-13, byte 9 = 0 with byte 19 = 8 in bytes 24-27 (big-endian).
std::optional<std::uint32_t> CardNumberFromReply(const std::uint8_t *reply, std::size_t length);
