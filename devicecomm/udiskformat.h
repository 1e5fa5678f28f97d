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

// Why a file was refused, with the numbers its message names. The exchange turns it into the line
// the operator sees and the log keeps.
struct UDiskFault
{
    enum Kind {
        None,
        TooShort,        // a: the file's bytes, b: the fewest a file of the layout has
        NoEntries,       // the count at the start is 0 where the layout needs one
        ForeignRecords,  // a: the count; the records are of the 16-byte form of another terminal family
        CountMismatch,   // a: the count, b: the bytes behind it, which no record length fits
        CountBeyondFile, // a: the count, b: the entries the file holds
        PartialRecord,   // a: the bytes behind the header, b: the record size they are no multiple of
        FaceLength,      // a: the template length the count gives, which no face template has
        TooLarge,        // a: the file's bytes, b: the most its layout allows
        Unreadable,      // the file could not be read
    } kind = None;
    qint64 a = 0, b = 0;
};

// The file layouts of the disk, for the size check made before a file is read whole.
enum class UDiskFileLayout { Records, UsersYg5, UsersYg, UsersYg2, Fingerprints, LargeFingerprints, Faces };
// The most bytes a file of the layout can hold: the count at its largest, every entry at its largest
// length (and, for records, the stray bytes behind them); never more than UDiskMaxFileBytes, the most
// the program reads into memory for one file (more than any terminal writes).
inline constexpr qint64 UDiskMaxFileBytes = qint64(512) * 1024 * 1024;
qint64 UDiskLargestFile(UDiskFileLayout layout);

// Parsed files. nullopt: size, count or record length do not fit the layout ("file content not
// correct"); nothing of such a file is used. The count is checked against the size before any entry
// is read. A record file holds the count, then that many records of 14 or 18 bytes; fewer bytes behind
// them than one more record are stray and left unread. A file that holds fewer bytes than its count
// promises, or exactly that many 16-byte records (another terminal family's form), is refused.
// The reason of a refusal goes to fault when one is given.
std::optional<UDiskRecordFile> ParseUDiskRecordFile(const QByteArray &file, UDiskFault *fault = nullptr);
std::optional<std::vector<UDiskUserFields>> ParseUDiskUserFile(UDiskUserLayout layout, const QByteArray &file, int codePage,
                                                               UDiskFault *fault = nullptr);
std::optional<std::vector<UDiskTemplate>> ParseUDiskFingerprintFile(const QByteArray &file, bool largeTemplates,
                                                                    UDiskFault *fault = nullptr);
std::optional<std::vector<UDiskTemplate>> ParseUDiskFaceFile(const QByteArray &file, UDiskFault *fault = nullptr);

QByteArray EncodeUDiskUser(UDiskUserLayout layout, const UDiskUserRow &user, int codePage);
