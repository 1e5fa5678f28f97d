#pragma once
// The frames of the temperature-screening records and their photos, as the program builds and reads
// them itself for terminals attached by USB: count 0x2A, heads 0x2B, photo packets 0x2C, delete
// 0x2D. Requests are terminal frames to the terminal's machine number; a reply counts only when it
// answers the command (command + 0x80) with result 0 and its declared body lies within what arrived.
// Nothing here reads past the reply it is given.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

enum : std::uint8_t {
    PictureCountCommand = 0x2A,
    PictureHeadsCommand = 0x2B,
    PicturePacketCommand = 0x2C,
    PictureDeleteCommand = 0x2D,
};

// The page and packet flags of the heads and photo requests.
enum : std::uint8_t { PictureFirst = 1, PictureNext = 0, PictureResent = 0x10 };

// Heads asked for in one page.
constexpr int PictureHeadsPerPage = 50;
// The key of the delete request that deletes every record: eight bytes 0xFF and 0x00.
inline const QString DeleteAllPicturesKey = QStringLiteral("FFFFFFFFFFFFFFFF00");

// One record head: record id (8 bytes, shown as 16 upper-case hexadecimal digits), time (terminal
// seconds), temperature in tenths of a degree (FFFF: none, read as 0), record type, mask code.
struct TTemperatureRecordHead
{
    QString id;
    QDateTime time;         // the terminal's wall clock, carried in UTC (devicecomm/terminaltime.h)
    double temperature = 0; // degrees Celsius
    int type = 0;
    int mask = 0;
};

// Requests. key18: 18 hexadecimal digits (the record id and the record type as two digits).
QByteArray PictureCountRequest(std::uint32_t deviceId, std::uint8_t typeCode); // 11 bytes
QByteArray PictureHeadsRequest(std::uint32_t deviceId, std::uint8_t pageFlag, std::uint8_t count, std::uint8_t typeCode); // 13
QByteArray PicturePacketRequest(std::uint32_t deviceId, std::uint8_t packetFlag, const QString &key18);                   // 20
QByteArray PictureDeleteRequest(std::uint32_t deviceId, const QString &key18);                                            // 19

// The key of a record: its id followed by its type code as two hexadecimal digits.
QString PictureRecordKey(const QString &id, int typeCode);

// Whether reply answers command with result 0 and holds its whole declared body.
bool IsPictureReply(const QByteArray &reply, std::uint8_t command);
// The record count of a count reply.
std::optional<int> PictureCountFromReply(const QByteArray &reply);
// The heads of a heads reply; nothing when the reply or one of its heads is cut short.
std::optional<QList<TTemperatureRecordHead>> PictureHeadsFromReply(const QByteArray &reply);
// One packet of a photo: its bytes and whether it is the last. Nothing for an empty body.
struct TPicturePacket
{
    bool last = false;
    QByteArray data;
};
std::optional<TPicturePacket> PicturePacketFromReply(const QByteArray &reply);
