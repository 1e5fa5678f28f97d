// The card number from the reader or, without one, from a terminal on USB through the CD-ROM tunnel.
#include "gui_environment.h"
#include "management/enrolment/cardcommands.h"
#include "management/enrolment/usbterminal.h"
#include "platform/scsidrives.h"
#include "tools/cardreader_sim.h"
#include "tools/usbterminal_sim.h"

#include <QTemporaryDir>

using stlx::sim::CardReaderSimulator;
using stlx::sim::UsbTerminalSimulator;

namespace {

// Neither a reader nor a terminal on USB: the box names what is missing, not a terminal.
QString NothingToReadWith()
{
    return MsgBoxCaption + "|" + Msg("CardReaderOrUsbTerminalMissing", "未找到读卡器，也没有通过USB连接的考勤机。");
}

// Zero-filled bytes with the given ones set by position. Positions must lie below `size`, as the
// index isn't checked.
std::vector<std::uint8_t> Reply(std::initializer_list<std::pair<int, std::uint8_t>> bytes, std::size_t size = 64)
{
    std::vector<std::uint8_t> r(size, 0);
    for (auto [at, value] : bytes)
        r[static_cast<std::size_t>(at)] = value;
    return r;
}

} // namespace

TEST(CardReadTest, TheCardNumberIsTheReaderSerialInMemoryOrder)
{
    std::uint32_t serial = 0;
    std::memcpy(&serial, "\x11\x22\x33\x44", 4);
    // The byte at the lowest address counts highest, as the number is printed: 11 22 33 44 becomes
    // hex 11223344.
    EXPECT_EQ(CardNumberFromSerial(serial), 287454020u);

    ManualClock clock;
    UsbTerminalSimulator drives;
    PictureOperator op;
    CardReaderSimulator reader;
    reader.serial = serial;
    CardCommands cards(&reader, drives, clock);
    EXPECT_EQ(cards.ReadCardNumber(op), std::optional<std::uint32_t>(287454020u));
    EXPECT_FALSE(reader.readerOpen);
    EXPECT_EQ(reader.beeps, 1);

    // A reader without a card, or that cannot be configured: the operator is told which, and the
    // reader is closed.
    const struct
    {
        // The setups change the one shared reader, so a case has to undo what the case before it
        // did; the second puts the card back before it breaks the configuring.
        std::function<void()> setup;
        const char *key, *text;
    } readerCases[] = {
        {[&] { reader.cardPresent = false; }, "CardNotOnReader", "读卡器上没有卡，请把卡放到读卡器上。"},
        {[&] {
             reader.cardPresent = true;
             reader.failConfig = true;
         },
         "CardReaderNotReady", "读卡器无法读取此类卡。"},
    };
    for (const auto &c : readerCases) {
        SCOPED_TRACE(c.key);
        op.informed.clear();
        c.setup();
        EXPECT_EQ(cards.ReadCardNumber(op), std::nullopt);
        EXPECT_FALSE(reader.readerOpen);
        EXPECT_EQ(op.informed, QStringList({MsgBoxCaption + "|" + Msg(c.key, c.text)}));
    }
    // Covers the three readings above. A reader that is present but fails ends the attempt with
    // its own message; the terminal is a substitute for a missing reader only.
    EXPECT_EQ(drives.commands.size(), 0u) << "with a reader the tunnel is not tried";
}

TEST(CardReadTest, WithoutAReaderATerminalOnUsbReportsTheCardLate)
{
    struct Case
    {
        const char *name;
        stlx::sim::CardReplyForm form;
        std::uint32_t number;
    } cases[] = {{"number in bytes 10-13", stlx::sim::CardReplyForm::Short, 666666},
                 {"number in bytes 24-27", stlx::sim::CardReplyForm::Long, 4000000001u}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        UsbTerminalSimulator drives;
        // The terminal comes last, so the search has to get past a drive that isn't one and a
        // drive that won't open.
        drives.drives = {
            {"sr0", false, true}, {"sr1", true, false}, {"sr2", true, true}}; // a plain drive, a locked one, the terminal
        drives.form = c.form;
        drives.cardNumber = c.number;
        drives.cardAfterPolls = 4;
        PictureOperator op;
        CardReaderSimulator reader;
        // The library is loaded but finds no device, which has to lead to the terminal just as a
        // missing library does.
        reader.attached = false;
        CardCommands cards(&reader, drives, clock);

        EXPECT_EQ(cards.ReadCardNumber(op), std::optional<std::uint32_t>(c.number));
        EXPECT_TRUE(op.informed.isEmpty());
        EXPECT_EQ(drives.requests, 4);
        // The wait comes before each request, the first included: four polls take 4 * 100 ms. The
        // manual clock counts this without real delay.
        EXPECT_EQ(clock.waited, 400) << "a poll every 100 ms";
        EXPECT_EQ(drives.openDrives, 0) << "the terminal's drive is closed again";
        ASSERT_EQ(drives.framesSent.size(), 4u);
        EXPECT_EQ(drives.framesSent.front(),
                  std::vector<std::uint8_t>({0xA5, 0x00, 0x00, 0x00, 0x00, 0x79, 0x00, 0x00, 0x39, 0x8A}));
    }
}

TEST(CardReadTest, TunnelCommandsCarryTheVendorCommandBlocks)
{
    UsbTerminalSimulator drives;
    // Opening already sends a command, the query for two bytes, and that is the first of the three
    // commands expected below.
    std::unique_ptr<ScsiDrive> terminal = OpenUsbTerminal(drives, "sr0");
    ASSERT_NE(terminal, nullptr);
    const QByteArray request = CardNumberRequest();
    EXPECT_TRUE(UsbTerminalSend(*terminal, request.size(), reinterpret_cast<const std::uint8_t *>(request.constData())));
    std::uint8_t reply[64];
    EXPECT_TRUE(UsbTerminalReceive(*terminal, sizeof reply, reply));

    struct Expected
    {
        // Byte 0 is the command: 87 when opening, 86 to send, 85 to receive. Byte 5 carries the
        // transfer length, the same value as `length` below.
        std::array<std::uint8_t, 10> cdb;
        ScsiDirection direction;
        std::uint32_t length;
    } expected[] = {
        {{0x87, 0, 0, 0, 0, 2, 0, 2, 0, 0}, ScsiDirection::FromDevice, 2},
        {{0x86, 0, 0, 0, 0, 10, 0, 2, 0, 0}, ScsiDirection::ToDevice, 10},
        {{0x85, 0, 0, 0, 0, 64, 0, 2, 0, 0}, ScsiDirection::FromDevice, 64},
    };
    // Fatal, because the loop indexes three entries.
    ASSERT_EQ(drives.commands.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(drives.commands[k].cdb, expected[k].cdb) << k;
        EXPECT_EQ(drives.commands[k].direction, expected[k].direction) << k;
        EXPECT_EQ(drives.commands[k].length, expected[k].length) << k;
        EXPECT_EQ(drives.commands[k].timeoutMs, 2000u) << k;
    }
}

TEST(CardReadTest, TunnelFailuresAndTheTimeOut)
{
    struct Case
    {
        const char *name;
        std::function<void(UsbTerminalSimulator &)> setup;
        const char *key, *text;
        // Bounds on the simulated wait, equal where the moment is exact. A second request that
        // fails has had two waits, 200 ms; a first reply that fails has had one. The time-out must
        // lie beyond 10000 ms but no more than one poll later, at 10100.
        qint64 minWait, maxWait;
    } cases[] = {
        {"no CD-ROM drive", [](UsbTerminalSimulator &d) { d.drives.clear(); }, "CardReaderOrUsbTerminalMissing",
         "未找到读卡器，也没有通过USB连接的考勤机。", 0, 0},
        {"no terminal behind the drives",
         [](UsbTerminalSimulator &d) {
             d.drives = {{"sr0", false, true}};
         },
         "CardReaderOrUsbTerminalMissing", "未找到读卡器，也没有通过USB连接的考勤机。", 0, 0},
        {"the request cannot be sent", [](UsbTerminalSimulator &d) { d.failSendAt = 2; }, "Msg42",
         "Can not connect to the T&A machine.", 200, 200},
        {"the reply cannot be read", [](UsbTerminalSimulator &d) { d.failReceiveAt = 1; }, "Msg42",
         "Can not connect to the T&A machine.", 100, 100},
        {"no card within ten seconds", [](UsbTerminalSimulator &d) { d.cardAfterPolls.reset(); }, "Msg254", "Time out.", 10001,
         10100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        UsbTerminalSimulator drives;
        c.setup(drives);
        PictureOperator op;
        // No reader library, so the terminal is tried at once.
        CardCommands cards(nullptr, drives, clock);
        EXPECT_EQ(cards.ReadCardNumber(op), std::nullopt);
        EXPECT_EQ(op.informed, QStringList({MsgBoxCaption + "|" + Msg(c.key, c.text)}));
        EXPECT_GE(clock.waited, c.minWait);
        EXPECT_LE(clock.waited, c.maxWait);
        // The drive is given back on the failing paths too.
        EXPECT_EQ(drives.openDrives, 0);
    }
}

TEST(CardReadTest, RepliesAreReadOnlyWithinTheBytesReceived)
{
    struct Case
    {
        const char *name;
        // Byte 5 must be F9. Byte 9 then selects the form: 2 puts the number in bytes 10 to 13; 0
        // puts it in bytes 24 to 27, provided byte 19 is 8. The highest byte comes first, so 00 0A
        // 2C 2A is 666666.
        std::vector<std::uint8_t> reply;
        // Empty when there is no number. The short form needs 14 bytes and the long one 28, so
        // replies of 13 and 27 bytes give nothing although their marks are right.
        std::optional<std::uint32_t> number;
    } cases[] = {
        {"short form", Reply({{5, 0xF9}, {9, 2}, {10, 0x00}, {11, 0x0A}, {12, 0x2C}, {13, 0x2A}}), 666666},
        {"long form", Reply({{5, 0xF9}, {9, 0}, {19, 8}, {24, 0xFF}, {25, 0xFF}, {26, 0xFF}, {27, 0xFE}}), 4294967294u},
        {"another command's reply", Reply({{5, 0xF8}, {9, 2}, {13, 1}}), std::nullopt},
        {"no card yet", Reply({{5, 0xF9}, {9, 1}, {13, 1}}), std::nullopt},
        {"long form without its mark", Reply({{5, 0xF9}, {9, 0}, {19, 7}, {27, 1}}), std::nullopt},
        {"short form cut before its number", Reply({{5, 0xF9}, {9, 2}}, 13), std::nullopt},
        {"short form just long enough", Reply({{5, 0xF9}, {9, 2}, {13, 5}}, 14), 5},
        {"long form cut before its number", Reply({{5, 0xF9}, {9, 0}, {19, 8}}, 27), std::nullopt},
        {"cut before the mark", Reply({{5, 0xF9}, {9, 0}}, 19), std::nullopt},
        {"nothing", Reply({}, 0), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CardNumberFromReply(c.reply.data(), c.reply.size()), c.number) << c.name;
    // A null pointer gives no number whatever length comes with it.
    EXPECT_EQ(CardNumberFromReply(nullptr, 64), std::nullopt);

    // A terminal whose reply is junk is polled until the time-out, never read past its 64 bytes.
    ManualClock clock;
    UsbTerminalSimulator drives;
    // Byte 5 has the expected F9, but byte 9 is F9 too and selects neither form, so each reply
    // counts as "no card yet".
    drives.replyOverride = std::vector<std::uint8_t>(200, 0xF9);
    PictureOperator op;
    CardCommands cards(nullptr, drives, clock);
    EXPECT_EQ(cards.ReadCardNumber(op), std::nullopt);
    EXPECT_EQ(op.informed, QStringList({MsgBoxCaption + "|" + Msg("Msg254", "Time out.")}));
}

TEST(CardReadTest, RealDrivesWithoutATerminalAreNoDevice)
{
    // A device folder with a file named like a drive (not a SCSI device) and other names.
    QTemporaryDir dev;
    // The first two are names of CD-ROM drives, "sr" and a number. The others lack the number,
    // have a letter in its place or belong to another kind of device.
    for (const char *name : {"sr0", "sr12", "sda", "srx", "sr"}) {
        QFile f(dev.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    SgioDrives drives(dev.path());
    EXPECT_EQ(drives.ListCdromDrives(), QStringList({"sr0", "sr12"}));
    EXPECT_EQ(drives.Open("../sr0"), nullptr) << "only drive names";
    EXPECT_EQ(drives.Open("sda"), nullptr);
    // Opening goes by the name and succeeds on a plain file; that there is no device behind it
    // shows with the first command.
    std::unique_ptr<ScsiDrive> file = drives.Open("sr0");
    ASSERT_NE(file, nullptr);
    std::uint8_t answer[2] = {};
    EXPECT_FALSE(UsbTerminalCommand(*file, 0x87, 2, answer)) << "no pass-through on a plain file";
    // The query made on opening fails, so the drive is passed over as no terminal and the operator
    // below gets the box for missing devices.
    EXPECT_EQ(OpenUsbTerminal(drives, "sr0"), nullptr);

    ManualClock clock;
    PictureOperator op;
    CardCommands cards(nullptr, drives, clock);
    EXPECT_EQ(cards.ReadCardNumber(op), std::nullopt);
    EXPECT_EQ(op.informed, QStringList({NothingToReadWith()}));

    // The computer's own drives: whatever is there, asking never fails hard.
    SgioDrives system;
    // Depends on the computer that runs the test, so nothing is asserted about the list or the
    // result of opening; the drives found are just put into the message.
    const QStringList present = system.ListCdromDrives();
    for (const QString &drive : present)
        OpenUsbTerminal(system, drive);
    SUCCEED() << present.join(',').toStdString();
}
