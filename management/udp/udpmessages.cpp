/*
 * Builds the search and set-up frames and takes the terminals' answers apart. A set-up request is
 * written field by field into a zero-filled body, which TerminalRequest() then frames. A received
 * datagram goes through ClassifyUdpDatagram() first, and only one it calls a SearchReply belongs
 * in ParseUdpSearchReply(). Both find the frame's end with DeclaredFrameEnd(), and the parser
 * reads through FrameReader, so a short reply gives zeros and empty texts. No state is kept
 * between calls.
 */
#include "management/udp/udpmessages.h"

#include "management/terminalrequest.h"
#include "platform/crc16.h"

#include <QStringList>
#include <algorithm>

namespace {

constexpr std::uint8_t StartByte = 0xA5;
constexpr std::uint8_t SearchCommand = 0x02;
constexpr std::uint8_t SetupCommand = 0x03;
constexpr std::uint8_t ReplyFlag = 0x80;
constexpr int ReplyHeader = 9; // start, id, command, result, body length
constexpr int MinimumDatagram = 10;
constexpr int ShortSetupBody = 57;
constexpr int LongSetupBody = 161;

// Fills the field from its last byte back: 5050 (0x13BA) in two bytes becomes 13 BA. Higher bits
// that do not fit are dropped, so the caller has to check the range first.
void PutBigEndian(QByteArray &out, int offset, std::uint32_t value, int bytes)
{
    for (int k = bytes - 1; k >= 0; --k, value >>= 8)
        out[offset + k] = static_cast<char>(value & 0xFF);
}

// One byte per character (its low byte), cut to the field.
void PutLowBytes(QByteArray &out, int offset, const QString &text, int field)
{
    const int n = std::min<int>(field, static_cast<int>(text.size()));
    for (int k = 0; k < n; ++k)
        out[offset + k] = static_cast<char>(text.at(k).unicode() & 0xFF);
}

bool PutAddress(QByteArray &out, int offset, const QString &text)
{
    const std::optional<std::uint32_t> address = ParseDottedAddress(text);
    if (!address)
        return false;
    PutBigEndian(out, offset, *address, 4);
    return true;
}

// Groups ahead of a wrong one are already written when this returns false, so the caller must
// discard the buffer.
bool PutMac(QByteArray &out, int offset, const QString &text)
{
    const QStringList groups = text.split(QLatin1Char('-'));
    if (groups.size() != 6)
        return false;
    for (int k = 0; k < 6; ++k) {
        bool ok = false;
        const uint value = groups[k].toUInt(&ok, 16);
        if (!ok || groups[k].size() != 2)
            return false;
        out[offset + k] = static_cast<char>(value);
    }
    return true;
}

// Reads a received frame without ever reaching past its header and body: bytes beyond read as 0.
class FrameReader
{
public:
    // Holds a reference to the datagram's bytes, so the datagram must outlive the reader. A
    // declared end beyond the copied bytes is lowered to their number.
    FrameReader(const TUdpDatagram &d, int end) : m_bytes(d.bytes), m_end(std::min<int>(end, static_cast<int>(d.bytes.size()))) {}

    std::uint8_t byte(int offset) const { return offset >= 0 && offset < m_end ? static_cast<std::uint8_t>(m_bytes[offset]) : 0; }
    std::uint32_t bigEndian(int offset, int bytes) const
    {
        std::uint32_t value = 0;
        for (int k = 0; k < bytes; ++k)
            value = (value << 8) | byte(offset + k);
        return value;
    }
    // Characters of a fixed field up to its first zero byte.
    QString text(int offset, int field) const
    {
        QByteArray out;
        for (int k = 0; k < field && byte(offset + k) != 0; ++k)
            out += static_cast<char>(byte(offset + k));
        return QString::fromLatin1(out);
    }
    QString address(int offset) const
    {
        return QStringLiteral("%1.%2.%3.%4").arg(byte(offset)).arg(byte(offset + 1)).arg(byte(offset + 2)).arg(byte(offset + 3));
    }

private:
    const QByteArray &m_bytes;
    int m_end;
};

// Header and body of the datagram's first frame, as its length field declares them.
int DeclaredFrameEnd(const TUdpDatagram &d)
{
    // A long search reply declares 167 body bytes (00 A7), so its end is 9 + 167 = 176 and the CRC
    // takes the two bytes after it. The result is only what the frame claims and can lie beyond
    // what arrived.
    const FrameReader header(d, ReplyHeader);
    return ReplyHeader + static_cast<int>(header.bigEndian(7, 2));
}

} // namespace

QByteArray UdpSearchRequest()
{
    return TerminalRequest(0, SearchCommand);
}

QByteArray UdpSetConfigRequest(const TDeviceInfo &info, UdpSetupField *failed)
{
    // Offsets below are those of the body, which starts at byte 8 of the frame.
    const bool withDns = !info.DeviceDNS.isEmpty();
    QByteArray body(withDns ? LongSetupBody : ShortSetupBody, '\0');
    // Returns a new empty array, so a half-filled body never leaves the function. The checks run
    // in the order below and the first wrong field is the one reported.
    auto refuse = [&](UdpSetupField field) {
        if (failed)
            *failed = field;
        return QByteArray();
    };
    if (info.DeviceID < 0 || info.DeviceID > 0xFFFFFFFFLL)
        return refuse(UdpSetupField::MachineNumber);
    if (!PutAddress(body, 0, info.DeviceIP))
        return refuse(UdpSetupField::Address);
    if (!PutAddress(body, 4, info.DeviceMask))
        return refuse(UdpSetupField::Mask);
    if (!PutAddress(body, 8, info.DeviceGate))
        return refuse(UdpSetupField::Gateway);
    if (!PutMac(body, 12, info.DeviceMac))
        return refuse(UdpSetupField::Mac);
    if (!PutAddress(body, 18, info.DeviceServerIP))
        return refuse(UdpSetupField::ServerAddress);
    PutBigEndian(body, 22, info.DevicePort, 2);
    body[24] = static_cast<char>(info.DeviceMode);
    PutBigEndian(body, 25, static_cast<std::uint32_t>(info.DeviceID), 4);
    PutLowBytes(body, 33, info.UserName, 12);
    PutLowBytes(body, 45, info.UserPWD, 12);
    if (withDns) {
        if (!PutAddress(body, 57, info.DeviceDNS))
            return refuse(UdpSetupField::Dns);
        // At most 100 characters; a shorter URL ends with the zero byte the body already holds.
        PutLowBytes(body, 61, info.DeviceServerUrl, 100);
    }
    if (failed)
        *failed = UdpSetupField::None;
    return TerminalRequest(0, SetupCommand, body);
}

TUdpAnswer ClassifyUdpDatagram(const TUdpDatagram &d)
{
    TUdpAnswer answer;
    const int copied = static_cast<int>(d.bytes.size());
    if (d.length < MinimumDatagram || copied < MinimumDatagram || static_cast<std::uint8_t>(d.bytes[0]) != StartByte)
        return answer;
    const int end = DeclaredFrameEnd(d);
    // Measured against the length on the wire, so a frame the listener cut is still classified,
    // only with its CRC unchecked. The program's own search request does not pass if it is
    // received: its bytes 7 and 8 are 00 47, which asks for 9 + 71 + 2 = 82 bytes where 10
    // arrived.
    if (end + 2 > d.length)
        return answer; // the declared body does not fit in what arrived
    answer.frameLength = end + 2;
    if (answer.frameLength <= copied) {
        answer.crcChecked = true;
        const std::uint16_t crc =
            CalcCrc16(reinterpret_cast<const std::uint8_t *>(d.bytes.constData()), static_cast<std::size_t>(end));
        answer.crcMatches =
            static_cast<std::uint8_t>(d.bytes[end]) == (crc & 0xFF) && static_cast<std::uint8_t>(d.bytes[end + 1]) == (crc >> 8);
    }
    // The result byte is looked at only for set-up replies; a non-zero one leaves the kind Ignored
    // although the length and CRC members are filled in.
    const std::uint8_t command = static_cast<std::uint8_t>(d.bytes[5]);
    const std::uint8_t result = static_cast<std::uint8_t>(d.bytes[6]);
    if (command == (SearchCommand | ReplyFlag))
        answer.kind = UdpAnswerKind::SearchReply;
    else if (command == (SetupCommand | ReplyFlag) && result == 0)
        answer.kind = UdpAnswerKind::SetupAccepted;
    return answer;
}

TFoundTerminal ParseUdpSearchReply(const TUdpDatagram &d)
{
    const int end = DeclaredFrameEnd(d);
    // Stopping at the declared end keeps the CRC and any bytes after the frame from being read as
    // fields of a short reply.
    const FrameReader r(d, std::min(end, d.length));
    TFoundTerminal t;
    t.machineNumber = r.bigEndian(1, 4);
    t.deviceType = r.text(9, 10);
    t.serialNumber = r.text(19, 16);
    t.ip = r.address(35);
    t.mask = r.address(39);
    t.gateway = r.address(43);
    QStringList mac;
    for (int k = 47; k < 53; ++k)
        mac << QStringLiteral("%1").arg(r.byte(k), 2, 16, QLatin1Char('0')).toUpper();
    t.mac = mac.join(QLatin1Char('-'));
    t.serverIp = r.address(53);
    t.port = static_cast<std::uint16_t>(r.bigEndian(57, 2));
    t.mode = r.byte(59);
    t.firmware = r.text(60, 8);
    if (end + 2 == UdpLongSearchReplyLength) {
        t.dns = r.address(72);
        t.serverUrl = r.text(76, 100);
    }
    return t;
}

QString UdpSetupAnswerKey(const TUdpDatagram &d)
{
    // Bytes 1 to 4 hold the terminal id, so answers with different ids get different keys. With an
    // empty body the last two of the 11 bytes are the CRC.
    const FrameReader r(d, 11);
    QString key;
    for (int k = 0; k < 11; ++k)
        key += QStringLiteral("%1").arg(r.byte(k), 2, 16, QLatin1Char('0')).toUpper();
    return key;
}

std::optional<std::uint32_t> ParseDottedAddress(const QString &text)
{
    // Empty parts are kept, so "1..2.3" also splits into four and is refused below for its empty
    // one.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return std::nullopt;
    std::uint32_t address = 0;
    for (const QString &part : parts) {
        // Decimal digits only, so that "+1", " 1" or "0x1" never pass as a number.
        if (part.isEmpty() || part.size() > 3
            || !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        const uint value = part.toUInt();
        if (value > 255)
            return std::nullopt;
        address = (address << 8) | value;
    }
    return address;
}
