/*
 * Builds the request frames for a terminal's pictures and takes the replies apart. Requests put
 * their body together here and leave the framing to TerminalRequest. Each reply parser goes
 * through ReplyBody, which accepts a frame only after IsPictureReply has checked it, and then
 * tests the body's own length before reading fields. An empty optional means a refused or short
 * reply, which callers can tell from a valid count of 0 or an empty list.
 */
#include "management/photos/temperaturephotoframes.h"

#include "devicecomm/terminaltime.h"
#include "management/terminalrequest.h"

namespace {

constexpr int ReplyHeader = 9;
// One head is 8 id bytes, 4 time, 2 temperature, 1 type and 1 mask.
constexpr int HeadBytes = 16;
constexpr int KeyBytes = 9;

// Highest byte first: 0x01 0x2C gives 300. The caller must have checked that the bytes exist, and
// more than 4 would overflow the result.
std::uint32_t BigEndian(const QByteArray &b, int offset, int bytes)
{
    std::uint32_t value = 0;
    for (int k = 0; k < bytes; ++k)
        value = (value << 8) | static_cast<std::uint8_t>(b[offset + k]);
    return value;
}

// The 9 key bytes of 18 hexadecimal digits; missing or unreadable digits give zero bytes.
QByteArray KeyBytesOf(const QString &key18)
{
    QByteArray key = QByteArray::fromHex(key18.left(2 * KeyBytes).toLatin1());
    key.resize(KeyBytes, '\0');
    return key;
}

// The declared body of an accepted reply, or nothing.
std::optional<QByteArray> ReplyBody(const QByteArray &reply, std::uint8_t command)
{
    if (!IsPictureReply(reply, command))
        return std::nullopt;
    // Cut to the declared length, so bytes after the body are dropped.
    return reply.mid(ReplyHeader, static_cast<qsizetype>(BigEndian(reply, 7, 2)));
}

} // namespace

QByteArray PictureCountRequest(std::uint32_t deviceId, std::uint8_t typeCode)
{
    return TerminalRequest(deviceId, PictureCountCommand, QByteArray(1, static_cast<char>(typeCode)));
}

QByteArray PictureHeadsRequest(std::uint32_t deviceId, std::uint8_t pageFlag, std::uint8_t count, std::uint8_t typeCode)
{
    QByteArray body;
    body += static_cast<char>(pageFlag);
    body += static_cast<char>(count);
    body += static_cast<char>(typeCode);
    return TerminalRequest(deviceId, PictureHeadsCommand, body);
}

QByteArray PicturePacketRequest(std::uint32_t deviceId, std::uint8_t packetFlag, const QString &key18)
{
    return TerminalRequest(deviceId, PicturePacketCommand, QByteArray(1, static_cast<char>(packetFlag)) + KeyBytesOf(key18));
}

QByteArray PictureDeleteRequest(std::uint32_t deviceId, const QString &key18)
{
    return TerminalRequest(deviceId, PictureDeleteCommand, KeyBytesOf(key18));
}

// Appends the type as two uppercase hex digits, so 10 becomes "0A"; a 16-digit id from a head thus
// gives the 18 digits KeyBytesOf expects.
QString PictureRecordKey(const QString &id, int typeCode)
{
    return id + QStringLiteral("%1").arg(typeCode & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

bool IsPictureReply(const QByteArray &reply, std::uint8_t command)
{
    // Must come first, because the tests below index into the header.
    if (reply.size() < ReplyHeader)
        return false;
    if (static_cast<std::uint8_t>(reply[5]) != (command | 0x80) || reply[6] != 0)
        return false;
    // A declared length of 32 needs at least 41 bytes; a longer reply also passes.
    return ReplyHeader + static_cast<qsizetype>(BigEndian(reply, 7, 2)) <= reply.size();
}

std::optional<int> PictureCountFromReply(const QByteArray &reply)
{
    const auto body = ReplyBody(reply, PictureCountCommand);
    if (!body || body->size() < 3)
        return std::nullopt;
    return static_cast<int>(BigEndian(*body, 1, 2));
}

std::optional<QList<TTemperatureRecordHead>> PictureHeadsFromReply(const QByteArray &reply)
{
    const auto body = ReplyBody(reply, PictureHeadsCommand);
    if (!body || body->isEmpty())
        return std::nullopt;
    const int n = static_cast<std::uint8_t>(body->at(0));
    // Two heads need 33 body bytes; a shorter body rejects the whole reply instead of giving a
    // partial list.
    if (1 + n * HeadBytes > body->size())
        return std::nullopt;
    QList<TTemperatureRecordHead> heads;
    for (int k = 0; k < n; ++k) {
        const QByteArray h = body->mid(1 + k * HeadBytes, HeadBytes);
        TTemperatureRecordHead head;
        head.id = QString::fromLatin1(h.left(8).toHex().toUpper());
        head.time = TerminalTimeToDateTime(BigEndian(h, 8, 4));
        const std::uint32_t tenths = BigEndian(h, 12, 2);
        // Sent in tenths, so 365 becomes 36.5; 0xFFFF is stored as 0.0 rather than 6553.5.
        head.temperature = tenths == 0xFFFF ? 0.0 : tenths / 10.0;
        head.type = static_cast<std::uint8_t>(h[14]);
        head.mask = static_cast<std::uint8_t>(h[15]);
        heads.append(head);
    }
    return heads;
}

std::optional<TPicturePacket> PicturePacketFromReply(const QByteArray &reply)
{
    const auto body = ReplyBody(reply, PicturePacketCommand);
    if (!body || body->isEmpty())
        return std::nullopt;
    // Only a first byte of 1 sets the flag; the rest is the packet's data and may be empty.
    return TPicturePacket{body->at(0) == 1, body->mid(1)};
}
