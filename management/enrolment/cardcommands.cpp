/*
 * Writes an employee's data to a card and reads card numbers, through a card reader or, for
 * reading alone, a terminal on USB. WriteEmployeeCard completes the holder with password and
 * fingerprints, has the data laid out as hex digits and passes them to g_writecard, which stores
 * them block by block. m_handle is the open reader, shared by these methods; each path that opened
 * it ends in CloseCardReader.
 */
#include "management/enrolment/cardcommands.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/scrambler.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "management/enrolment/cardsettings.h"
#include "management/enrolment/enrolmentclock.h"
#include "management/enrolment/usbterminal.h"
#include "platform/cardreader.h"

#include <cstring>
#include <vector>

namespace {
constexpr int ReaderPort = 100;
constexpr long ReaderBaud = 115200;
constexpr int TypeACards = 0x41;
constexpr int BeepTime = 10;
// Hex digits, two to a byte: one block holds 16 bytes.
constexpr int BlockDigits = 32;
constexpr int BlocksPerSector = 4;

void Tell(OperatorInterface &op, const char *key, const char *defaultText)
{
    op.Inform(MsgBoxCaption, MessageText(key, defaultText));
}

QString NoCardText()
{
    return MessageText("CardNotOnReader", "读卡器上没有卡，请把卡放到读卡器上。");
}
QString ReaderNotReadyText()
{
    return MessageText("CardReaderNotReady", "读卡器无法读取此类卡。");
}
} // namespace

// Results other than the named codes are the number of the refused block, which goes into the
// message; CardFirstSectorRefused is shown as block 0.
QString CardWriteFailureText(int result)
{
    switch (result) {
    case CardNoReader: return MessageText("CardReaderMissing", "未找到读卡器，请连接读卡器。");
    case CardConfigFailed: return ReaderNotReadyText();
    case CardNotPresent: return NoCardText();
    case CardTextTooShort: return QStringLiteral("Error: ") + QString::number(result);
    default:
        // A refused key or a failed write: the wrong sector key, or the card was taken away.
        return FormatText(MessageText("CardBlockRefused", "卡片拒绝写入第 %d 块：扇区密钥不符，或卡片已被移开。"),
                          {QString::number(result == CardFirstSectorRefused ? 0 : result)});
    }
}

// Takes the bytes in memory order, the first as the highest. On a little-endian machine that
// reverses them: 0x12345678 becomes 0x78563412.
std::uint32_t CardNumberFromSerial(std::uint32_t serial)
{
    std::uint8_t bytes[4];
    std::memcpy(bytes, &serial, sizeof bytes);
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) | bytes[3];
}

CardCommands::CardCommands(CardReaderLibrary *reader, ScsiDrives &drives, EnrolmentClock &clock)
    : m_reader(reader), m_drives(drives), m_clock(clock)
{
}

// Resetting the handle to -1 makes a second call do nothing.
void CardCommands::CloseCardReader()
{
    if (m_reader && m_handle > 0) {
        m_reader->dc_reset(m_handle, BeepTime);
        m_reader->dc_exit(m_handle);
    }
    m_handle = -1;
}

// Returns 0 on success, otherwise a card code or the refused block's number. cardNumber is filled
// on success alone and may be null. Blocks written before a failure keep their new content.
int CardCommands::g_writecard(const QString &text, const QString &sectorKey, std::uint32_t *cardNumber)
{
    if (text.size() < BlockDigits)
        return CardTextTooShort;
    // A missing library counts as a missing reader.
    m_handle = m_reader ? m_reader->dc_init(ReaderPort, ReaderBaud) : -1;
    if (m_handle < 0)
        return CardNoReader;
    m_reader->dc_beep(m_handle, BeepTime);
    if (m_reader->dc_config_card(m_handle, TypeACards) != 0) {
        CloseCardReader();
        return CardConfigFailed;
    }
    std::uint32_t serial = 0;
    // Selects the card and gets its serial; without a selected card no sector could be unlocked
    // below.
    if (m_reader->dc_card(m_handle, 0, &serial) != 0) {
        CloseCardReader();
        return CardNotPresent;
    }

    const QByteArray key = sectorKey.toLatin1();
    const QByteArray digits = text.toLatin1();
    auto fail = [this](int block) {
        CloseCardReader();
        // Block 0 needs a code of its own, because 0 means success.
        return block == 0 ? static_cast<int>(CardFirstSectorRefused) : block;
    };
    int block = 0;
    // offset moves only when a block is written, block also when one is skipped. With 40 digits,
    // block 0 is skipped, block 1 takes digits 0 to 31, block 2 the last 8 and 24 zeros; offset 64
    // ends the loop.
    for (int offset = 0; offset <= digits.size();) {
        ProcessMessages();
        // Blocks 3, 7, 11 and so on. Writing data there would replace the sector's keys and could
        // lock it.
        if (block % BlocksPerSector == BlocksPerSector - 1) { // the sector trailer holds the keys
            ++block;
            continue;
        }
        // Each sector is unlocked once, at its first block, and that serves its remaining blocks.
        // This stands before the skip of block 0, since blocks 1 and 2 need sector 0 unlocked too.
        if (block % BlocksPerSector == 0) {
            const int sector = block / BlocksPerSector;
            if (m_reader->dc_load_key_hex(m_handle, 0, sector, key.constData()) != 0
                || m_reader->dc_authentication(m_handle, 0, sector) != 0)
                return fail(block);
        }
        if (block == 0) { // the maker's block
            ++block;
            continue;
        }
        const QByteArray piece = digits.mid(offset, BlockDigits).leftJustified(BlockDigits, '0');
        if (m_reader->dc_write_hex(m_handle, block, piece.constData()) != 0)
            return fail(block);
        ++block;
        offset += BlockDigits;
    }
    for (int k = 0; k < 3; ++k)
        m_reader->dc_beep(m_handle, BeepTime);
    CloseCardReader();
    if (cardNumber)
        *cardNumber = CardNumberFromSerial(serial);
    return 0;
}

// The USB terminal is tried just when no reader opens. A reader that is there but has no usable
// card ends the command with a message.
std::optional<std::uint32_t> CardCommands::ReadCardNumber(OperatorInterface &op)
{
    m_handle = m_reader ? m_reader->dc_init(ReaderPort, ReaderBaud) : -1;
    if (m_handle >= 0) {
        std::uint32_t serial = 0;
        if (m_reader->dc_config_card(m_handle, TypeACards) != 0) {
            CloseCardReader();
            op.Inform(MsgBoxCaption, ReaderNotReadyText());
            return std::nullopt;
        }
        if (m_reader->dc_card(m_handle, 0, &serial) != 0) {
            CloseCardReader();
            op.Inform(MsgBoxCaption, NoCardText());
            return std::nullopt;
        }
        m_reader->dc_beep(m_handle, BeepTime);
        CloseCardReader();
        return CardNumberFromSerial(serial);
    }
    return readOverUsb(op);
}

std::optional<std::uint32_t> CardCommands::readOverUsb(OperatorInterface &op)
{
    std::unique_ptr<ScsiDrive> terminal;
    // The first CD-ROM drive that opens as a terminal is taken; the others are not tried.
    for (const QString &drive : m_drives.ListCdromDrives())
        if ((terminal = OpenUsbTerminal(m_drives, drive)))
            break;
    if (!terminal) {
        // Neither a reader nor a terminal on USB: name what is missing, not a terminal.
        Tell(op, "CardReaderOrUsbTerminalMissing", "未找到读卡器，也没有通过USB连接的考勤机。");
        return std::nullopt;
    }
    const QByteArray request = CardNumberRequest();
    std::vector<std::uint8_t> reply(ReplyBytes);
    const qint64 start = m_clock.NowMs();
    // The request is sent anew each round until a reply carries a number. A failed transfer ends
    // the wait at once, while a reply without a number means another round. The time is checked
    // after the exchange, so at least one always takes place.
    for (;;) {
        m_clock.Delay(UsbPollMs);
        if (!UsbTerminalSend(*terminal, static_cast<std::uint32_t>(request.size()),
                             reinterpret_cast<const std::uint8_t *>(request.constData()))
            || !UsbTerminalReceive(*terminal, ReplyBytes, reply.data())) {
            Tell(op, "Msg42", "Can not connect to the T&A machine.");
            return std::nullopt;
        }
        if (const auto number = CardNumberFromReply(reply.data(), reply.size()))
            return number;
        if (m_clock.NowMs() - start > UsbCardTimeoutMs) {
            Tell(op, "Msg254", "Time out.");
            return std::nullopt;
        }
    }
}

// holder is a copy: the password and fingerprints filled in here do not reach the caller's record,
// and whatever it held in those fields is replaced.
std::optional<std::uint32_t> CardCommands::WriteEmployeeCard(TCardHolder holder, OperatorInterface &op)
{
    if (CountCheckedDevices() == 0) {
        Tell(op, "Msg40", "尚未选择考勤机！");
        return std::nullopt;
    }
    // The password of the terminal the list stands on; the card setting's when it has none.
    holder.terminalPassword.clear();
    TQuery &list = DM->QryDeviceList;
    if (list.isOpen() && !list.isEmpty())
        holder.terminalPassword = UnscrambleText(list.fieldByName(QStringLiteral("CommPWD")).asString(), TerminalPasswordKey);
    if (holder.terminalPassword.isEmpty())
        holder.terminalPassword = CardTerminalPassword();

    // Emptied first, so a finger without a row in UserFinger goes to the layout empty rather than
    // with the caller's data.
    holder.finger0.clear();
    holder.finger1.clear();
    TQuery fingers(DM);
    fingers.setSql(QStringLiteral("select Fingerid, FPTemplate from UserFinger where Userid=:u and Fingerid in (0, 1)"));
    fingers.setParam(QStringLiteral("u"), holder.userId);
    // The query admits fingers 0 and 1 alone, so whatever is not 0 is finger1. Templates are cut
    // to CardTemplateBytes, the share the card layout gives each.
    if (fingers.open())
        for (fingers.first(); !fingers.eof(); fingers.next())
            (fingers.fieldByName(QStringLiteral("Fingerid")).asInteger() == 0 ? holder.finger0 : holder.finger1) =
                fingers.fieldByName(QStringLiteral("FPTemplate")).asBytes().left(CardTemplateBytes);

    std::uint32_t number = 0;
    // number is set only when the result is 0, so it is returned after the failure check.
    const int result = g_writecard(CardDataLayout(holder), CardSectorKey(), &number);
    if (result != 0) {
        op.Inform(MsgBoxCaption, CardWriteFailureText(result));
        return std::nullopt;
    }
    Tell(op, "Msg269", "Write card completed.");
    return number;
}
