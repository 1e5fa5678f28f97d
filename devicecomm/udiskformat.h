#pragma once
// Byte layouts of the files that terminals without a network write to and read from a USB disk:
// check-in records, users in three layouts, fingerprint and face templates. Pure encoding and decoding;
// the database steps live in udiskexchange.h.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

struct UDiskAttRecord
{
    std::uint64_t Userid = 0;
    QDateTime CheckTime; // the terminal's wall-clock time, carried in UTC (terminaltime.h)
    std::uint8_t Status = 0;
    std::uint8_t Verify = 0;
    std::uint32_t WorkCode = 0;
    std::uint16_t Temperature = 0; // tenths of a degree, 0 = none
    std::uint8_t Mask = 0;
    std::uint8_t WhyNoOpen = 0;
};

struct UDiskUserFields
{
    std::uint64_t Userid = 0;
    QString Name;
    QString Password;
    std::uint64_t Card = 0; // 0 = none
    std::int32_t MgFlag = 1;
    std::int32_t Groupid = 0;
    std::uint8_t UserFlag = 0;
};

struct UDiskTemplate
{
    std::uint64_t Userid = 0;
    std::int32_t FingerNumber = 0; // 1-based; 11 for a face
    QByteArray Template;
};

// One user as the exports read it from the database.
struct UDiskUserRow
{
    std::uint64_t Userid = 0;
    QString Name;
    std::uint64_t Card = 0;
    std::int32_t MgFlag = 1;
    QString Password;
    std::int32_t Groupid = 0;
    std::int32_t UserFlag = 0;
};

enum class UDiskUserLayout {
    Yg5, // BAK.YG5: 39-byte records, UTF-16 names
    Yg,  // ORVAN-C/YG: 6-byte header, 82-byte records, UTF-8 names
    Yg2, // BAK.YG2: 28-byte records, ANSI names
};

inline constexpr int UDiskFingerprintLength = 338;
inline constexpr int UDiskLargeFingerprintLength = 6144;
// Face template lengths the terminals use; the export writes only these.
inline constexpr int UDiskFaceLengths[] = {15360, 2056, 20016, 1028, 2052};
inline constexpr int UDiskMaxFaceLength = 20016;

int UDiskUserRecordSize(UDiskUserLayout layout);
int UDiskUserHeaderSize(UDiskUserLayout layout);

// Big-endian numbers of the layouts.
std::uint64_t ReadBigEndian(const QByteArray &bytes, qsizetype offset, int width);
void AppendBigEndian(QByteArray &out, std::uint64_t value, int width);

// Password of the user layouts: high nibble the number of digits, the rest the value; all FF = none.
QString DecodeUDiskPassword(const QByteArray &bytes, qsizetype offset, int width);
// Empty, non-digit or too large passwords cannot be carried and are written as "no password".
void AppendUDiskPassword(QByteArray &out, const QString &password, int width);
std::uint8_t UDiskFlagByte(std::int32_t mgFlag, std::uint64_t card);
std::int32_t MgFlagFromFlagByte(std::uint8_t flag);
std::uint8_t EncodeUserFlag(std::int32_t userFlag, UDiskUserLayout layout);
std::uint8_t DecodeUserFlag(std::uint8_t byte);

// A record file as read: its records, and the stray bytes behind them that make no whole record.
struct UDiskRecordFile
{
    std::vector<UDiskAttRecord> records;
    int strayBytes = 0;
};

// Parsed files. nullopt: size, count or record length do not fit the layout ("file content not
// correct"); nothing of such a file is used. The count is checked against the size before any entry
// is read. A record file holds the count, then that many records of 14 or 18 bytes; fewer bytes behind
// them than one more record are stray and left unread. A file that holds fewer bytes than its count
// promises, or exactly that many 16-byte records (another terminal family's form), is refused.
std::optional<UDiskRecordFile> ParseUDiskRecordFile(const QByteArray &file);
std::optional<std::vector<UDiskUserFields>> ParseUDiskUserFile(UDiskUserLayout layout, const QByteArray &file, int codePage);
std::optional<std::vector<UDiskTemplate>> ParseUDiskFingerprintFile(const QByteArray &file, bool largeTemplates);
std::optional<std::vector<UDiskTemplate>> ParseUDiskFaceFile(const QByteArray &file);

QByteArray EncodeUDiskUser(UDiskUserLayout layout, const UDiskUserRow &user, int codePage);
