/*
 * Answers SCSI commands from memory, so that the card-number read can run without a drive or
 * terminal. Open hands out a drive object that keeps a copy of its settings and passes each
 * command back to the simulator, which logs it, checks its length and acts on its first byte.
 * Sends, receives and card requests are counted in the simulator, not per drive, and these counts
 * decide the staged failures and what Reply gives. The simulator must outlive the drives it has
 * opened.
 */
#include "tools/usbterminal_sim.h"

#include "devicelib/frame.h"

#include <algorithm>
#include <cstring>

namespace stlx::sim {

namespace {
constexpr std::uint8_t ProbeCode = 0x87, DataOutCode = 0x86, DataInCode = 0x85;
constexpr std::uint8_t CardNumberCommand = 0x79;
constexpr std::size_t ReplyBytes = 64, ReplyBody = 20;
} // namespace

class SimulatedScsiDrive : public ScsiDrive
{
public:
    SimulatedScsiDrive(UsbTerminalSimulator &host, SimulatedDrive drive) : m_host(host), m_drive(std::move(drive))
    {
        ++m_host.openDrives;
    }
    ~SimulatedScsiDrive() override { --m_host.openDrives; }
    bool Execute(const ScsiCommand &c) override { return m_host.execute(m_drive, c); }

private:
    UsbTerminalSimulator &m_host;
    SimulatedDrive m_drive;
};

UsbTerminalSimulator::UsbTerminalSimulator() : drives{SimulatedDrive{}}
{
}

QStringList UsbTerminalSimulator::ListCdromDrives()
{
    QStringList names;
    for (const SimulatedDrive &d : drives)
        names << QString::fromStdString(d.name);
    return names;
}

std::unique_ptr<ScsiDrive> UsbTerminalSimulator::Open(const QString &drive)
{
    for (const SimulatedDrive &d : drives)
        if (QString::fromStdString(d.name) == drive)
            return d.opens ? std::make_unique<SimulatedScsiDrive>(*this, d) : nullptr;
    return nullptr;
}

std::vector<std::uint8_t> UsbTerminalSimulator::Reply() const
{
    if (!replyOverride.empty())
        return replyOverride;
    std::vector<std::uint8_t> reply(ReplyBytes, 0);
    if (requests == 0)
        return reply;
    std::uint8_t body[ReplyBody] = {};
    // With cardAfterPolls at 3, requests 1 and 2 get the no-card reply, the third and later ones
    // the card.
    const bool card = cardAfterPolls && requests >= *cardAfterPolls;
    if (!card) {
        body[0] = 1; // no card at the terminal yet
    } else if (form == CardReplyForm::Short) {
        body[0] = 2;
        frame::PutBe(body + 1, cardNumber, 4);
    } else {
        body[0] = 0;
        body[10] = 8;
        frame::PutBe(body + 15, cardNumber, 4);
    }
    frame::BuildAnswer(reply.data(), reply.size(), 0, CardNumberCommand + 0x80, 0, body, sizeof body);
    return reply;
}

bool UsbTerminalSimulator::execute(const SimulatedDrive &drive, const ScsiCommand &c)
{
    commands.push_back(c);
    // CDB bytes 2 to 5 hold the transfer length, high byte first, and must agree with the buffer's
    // length. The command is logged before this test, so refused ones show in commands too.
    const std::uint32_t n = frame::BeToInt(c.cdb.data() + 2, 4);
    if (n != c.length || !c.data)
        return false;
    switch (c.cdb[0]) {
    case ProbeCode: {
        if (c.direction != ScsiDirection::FromDevice || n < 2)
            return false;
        const std::uint8_t answer[2] = {drive.terminal ? std::uint8_t(0xAA) : std::uint8_t(0x00),
                                        drive.terminal ? std::uint8_t(0x55) : std::uint8_t(0x00)};
        std::memcpy(c.data, answer, 2);
        return true;
    }
    case DataOutCode: {
        if (!drive.terminal || c.direction != ScsiDirection::ToDevice)
            return false;
        // A failing send still counts: with failSendAt at 2 the second send fails and the third
        // goes through. The failed frame is neither kept nor counted as a request.
        if (++sends == failSendAt)
            return false;
        framesSent.emplace_back(c.data, c.data + n);
        if (n >= frame::kRequestFixed && c.data[0] == frame::kStartByte && c.data[5] == CardNumberCommand)
            ++requests;
        return true;
    }
    case DataInCode: {
        if (!drive.terminal || c.direction != ScsiDirection::FromDevice)
            return false;
        if (++receives == failReceiveAt)
            return false;
        const std::vector<std::uint8_t> reply = Reply();
        // A buffer longer than the reply ends in zeros; a shorter one gets only the reply's
        // beginning.
        std::memset(c.data, 0, n);
        std::memcpy(c.data, reply.data(), std::min<std::size_t>(n, reply.size()));
        return true;
    }
    default: return false;
    }
}

} // namespace stlx::sim
