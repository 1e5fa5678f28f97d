#pragma once
// The editor's two card buttons: "Card" reads a card's number (from the desktop reader, else from a
// terminal attached by USB) and "Write Card" writes the employee's card data onto a card on the
// reader. Messages go to the operator; the numbers come back to the caller for the card field.
#include "management/enrolment/carddata.h"

#include <QString>

#include <cstdint>
#include <optional>

class CardReaderLibrary;
class EnrolmentClock;
class OperatorInterface;
class ScsiDrives;

// Results of g_writecard besides 0 (written) and the number of the block where writing stopped.
enum CardWriteCode : int {
    CardTextTooShort = 256,
    CardNoReader = 257,
    CardConfigFailed = 258,
    CardNotPresent = 259,
    // The key of the first sector was refused: block 0 would read as success.
    CardFirstSectorRefused = 260,
};

// What the operator is told of a g_writecard result other than 0: what was missing or refused.
QString CardWriteFailureText(int result);

// The card number of a reader serial: its four bytes in memory order read as one big-endian number.
std::uint32_t CardNumberFromSerial(std::uint32_t serial);

class CardCommands
{
public:
    // How long a terminal on USB has to report a card, and the pause between its polls.
    static constexpr int UsbCardTimeoutMs = 10000;
    static constexpr int UsbPollMs = 100;
    static constexpr int ReplyBytes = 64;

    // reader: the card-reader library, null when there is none.
    CardCommands(CardReaderLibrary *reader, ScsiDrives &drives, EnrolmentClock &clock);

    // Writes a card text to the card on the reader with the sector key (12 hex digits): 0 written
    // (cardNumber then holds the card's number), else a CardWriteCode or the failing block number.
    int g_writecard(const QString &text, const QString &sectorKey, std::uint32_t *cardNumber = nullptr);
    void CloseCardReader();

    // The "Card" button: the number of the card on the reader, else of the card held to a terminal on
    // USB; nothing (after "Msg42" or "Msg254" where due) when there is none.
    std::optional<std::uint32_t> ReadCardNumber(OperatorInterface &op);

    // The "Write Card" button for an employee (holder without terminal password and templates: they
    // are looked up here). The number of the written card, or nothing after the message.
    std::optional<std::uint32_t> WriteEmployeeCard(TCardHolder holder, OperatorInterface &op);

private:
    std::optional<std::uint32_t> readOverUsb(OperatorInterface &op);

    CardReaderLibrary *m_reader;
    ScsiDrives &m_drives;
    EnrolmentClock &m_clock;
    std::int32_t m_handle = -1;
};
