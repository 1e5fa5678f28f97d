/*
 * Talks to a terminal through SCSI commands on a drive and reads card numbers out of its replies.
 * Probe, send and receive all go through UsbTerminalCommand, which builds the command block and
 * sets the direction. OpenUsbTerminal hands out a drive only after a successful probe;
 * CardNumberRequest and CardNumberFromReply deal with bytes alone and leave the transfer to the
 * caller.
 */
#include "management/enrolment/usbterminal.h"

#include "devicelib/frame.h"

#include <array>

namespace {
constexpr std::uint8_t ProbeCommand = 0x87, DataOutCommand = 0x86, DataInCommand = 0x85;
constexpr std::uint8_t CommandFlagByte = 2;
constexpr std::uint32_t CommandTimeoutMs = 2000;
constexpr std::uint8_t CardNumberCommand = 0x79;
} // namespace

bool UsbTerminalCommand(ScsiDrive &drive, std::uint8_t command, std::uint32_t n, std::uint8_t *data)
{
    ScsiCommand c;
    c.cdb[0] = command;
    // The length goes out highest byte first: n = 0x0102 puts 0, 0, 1, 2 into bytes 2 to 5.
    c.cdb[2] = static_cast<std::uint8_t>(n >> 24);
    c.cdb[3] = static_cast<std::uint8_t>(n >> 16);
    c.cdb[4] = static_cast<std::uint8_t>(n >> 8);
    c.cdb[5] = static_cast<std::uint8_t>(n);
    c.cdb[7] = CommandFlagByte;
    // Only the data-out command writes; every other command value is treated as a read into data,
    // which must hold n bytes.
    c.direction = command == DataOutCommand ? ScsiDirection::ToDevice : ScsiDirection::FromDevice;
    c.data = data;
    c.length = n;
    c.timeoutMs = CommandTimeoutMs;
    return drive.Execute(c);
}

bool ProbeUsbTerminal(ScsiDrive &drive)
{
    // Zeroed beforehand, so a command that succeeds without filling the buffer does not pass for a
    // terminal.
    std::array<std::uint8_t, 2> answer{};
    return UsbTerminalCommand(drive, ProbeCommand, answer.size(), answer.data()) && answer[0] == 0xAA && answer[1] == 0x55;
}

bool UsbTerminalSend(ScsiDrive &drive, std::uint32_t n, const std::uint8_t *data)
{
    // The pass-through takes one buffer for both directions; data out is only read.
    return UsbTerminalCommand(drive, DataOutCommand, n, const_cast<std::uint8_t *>(data));
}

bool UsbTerminalReceive(ScsiDrive &drive, std::uint32_t n, std::uint8_t *buffer)
{
    return UsbTerminalCommand(drive, DataInCommand, n, buffer);
}

std::unique_ptr<ScsiDrive> OpenUsbTerminal(ScsiDrives &drives, const QString &drive)
{
    std::unique_ptr<ScsiDrive> opened = drives.Open(drive);
    // Dropping the pointer destroys the drive object, and the caller gets the same null as for a
    // drive that did not open.
    if (opened && !ProbeUsbTerminal(*opened))
        opened.reset();
    return opened;
}

QByteArray CardNumberRequest()
{
    QByteArray frame(static_cast<int>(stlx::frame::kRequestFixed), '\0');
    stlx::frame::BuildRequest(reinterpret_cast<std::uint8_t *>(frame.data()), static_cast<std::size_t>(frame.size()), 0,
                              CardNumberCommand, nullptr, 0);
    return frame;
}

std::optional<std::uint32_t> CardNumberFromReply(const std::uint8_t *reply, std::size_t length)
{
    // An offset beyond the reply gives an empty optional, which equals no number, so the
    // comparisons below simply fail on short replies.
    auto at = [&](std::size_t offset) -> std::optional<std::uint8_t> {
        if (!reply || offset >= length)
            return std::nullopt;
        return reply[offset];
    };
    auto number = [&](std::size_t offset) -> std::optional<std::uint32_t> {
        if (!reply || offset + 4 > length)
            return std::nullopt;
        return stlx::frame::BeToInt(reply + offset, 4);
    };
    // A reply carries the request's command plus 0x80: 0x79 becomes 0xF9.
    if (at(5) != CardNumberCommand + 0x80)
        return std::nullopt;
    // This form needs at least 14 bytes and the next one 28; with fewer, number() returns empty.
    if (at(9) == 2)
        return number(10);
    if (at(9) == 0 && at(19) == 8)
        return number(24);
    return std::nullopt;
}
