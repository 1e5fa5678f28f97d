#pragma once
// Simulated CD-ROM drives with a terminal attached by USB behind one of them, for the card-number
// read over the USB tunnel. The terminal answers the vendor commands: 0x87 (probe: AA 55), 0x86 (a
// terminal frame to it), 0x85 (its reply, read in 64 bytes). A card-number request (command 0x79)
// is answered with the card only once the card is held to the terminal: after a number of polls,
// so that it answers late; before that its reply says "no card" (byte 9 = 1).
#include "platform/scsidrives.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stlx::sim {

struct SimulatedDrive
{
    std::string name = "sr0";
    bool terminal = true; // false: an ordinary drive, whose probe answers something else
    bool opens = true;    // false: the drive cannot be opened
};

// The two places a terminal's reply carries the card number.
enum class CardReplyForm { Short, Long };

class UsbTerminalSimulator : public ScsiDrives
{
public:
    UsbTerminalSimulator();

    std::vector<SimulatedDrive> drives;
    std::uint32_t cardNumber = 666666;
    CardReplyForm form = CardReplyForm::Short;
    std::optional<int> cardAfterPolls = 3;        // the card is there from this request on; none: never
    std::optional<int> failSendAt, failReceiveAt; // the n-th send or receive (1-based) fails
    std::vector<std::uint8_t> replyOverride;      // when set, every receive gives these bytes

    QStringList ListCdromDrives() override;
    std::unique_ptr<ScsiDrive> Open(const QString &drive) override;

    // Observations: every command as it came (ten CDB bytes, direction, length, timeout), the frames
    // sent to the terminal, and how many drives are open now.
    std::vector<ScsiCommand> commands;
    std::vector<std::vector<std::uint8_t>> framesSent;
    int sends = 0, receives = 0, requests = 0, openDrives = 0;

    // The 64-byte reply the terminal gives now.
    std::vector<std::uint8_t> Reply() const;

private:
    friend class SimulatedScsiDrive;
    bool execute(const SimulatedDrive &drive, const ScsiCommand &c);
};

} // namespace stlx::sim
