/*
 * Turns USB-disk files already held in memory into records, users and templates, and packs a user
 * row into the bytes of one layout. A parser first weighs the three-byte count against the file
 * size, then reserves memory and reads at fixed offsets, because the byte helpers do no bounds
 * checks. Refusals go through Refuse, which fills the optional fault and yields nullopt. Reading
 * takes user offsets from Info, while EncodeUDiskUser relies on the order of its appends, so a
 * layout change has to be made in both. No state is kept between calls.
 */
#include "devicecomm/udiskformat.h"

#include "core/texthelpers.h"
#include "devicecomm/terminaltime.h"
#include "platform/codepage.h"

#include <algorithm>

namespace {
constexpr int CountWidth = 3;
constexpr int IdWidth = 5;

// The largest number three count bytes can hold; UDiskLargestFile multiplies it by the entry size.
constexpr std::uint64_t MaxCount = 0xFFFFFF;

// Notes why a file is refused; the parsers return what this returns.
std::nullopt_t Refuse(UDiskFault *fault, UDiskFault::Kind kind, qint64 a = 0, qint64 b = 0)
{
    if (fault)
        *fault = {kind, a, b};
    return std::nullopt;
}

// The caller must have checked that offset + width lies inside the array.
bool AllFF(const QByteArray &bytes, qsizetype offset, int width)
{
    for (int i = 0; i < width; ++i)
        if (static_cast<std::uint8_t>(bytes[offset + i]) != 0xFF)
            return false;
    return true;
}

// A field without a zero byte is returned whole, so a name that fills its field to the last byte
// is kept.
QByteArray UpToZero(const QByteArray &bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}

// A zero-filled field of exactly `width` bytes.
void AppendField(QByteArray &out, const QByteArray &value, int width)
{
    // A longer value is cut and a shorter one padded (4 bytes in a field of 10 get 6 zeros), so
    // the fields behind it stay at their offsets.
    out += value.left(width);
    out += QByteArray(width - std::min<int>(width, static_cast<int>(value.size())), '\0');
}

// The first `maxBytes` of UTF-8 text without splitting a character.
QByteArray CutUtf8(const QByteArray &utf8, int maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8;
    // utf8[end] is the first byte to be dropped. While it is a continuation byte (10xxxxxx) the
    // cut would split a character, so it moves back to the lead byte: with maxBytes 64 and a
    // three-byte character at 63 to 65, end stops at 63.
    int end = maxBytes;
    while (end > 0 && (static_cast<std::uint8_t>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return utf8.left(end);
}

// Byte offsets count from the start of a record, not of the file; header is the number of bytes
// before the first record.
struct UserLayoutInfo
{
    int size, header, passwordAt, passwordWidth, cardAt, nameAt, groupAt, userFlagAt;
};

// The numbers must agree with what EncodeUDiskUser appends. For Yg5: id 0-4, password 5-8, card
// 9-12, name 13-32, a zero at 33, group 34, user flag 35, two zeros, and the flag byte last at 38,
// which makes 39.
UserLayoutInfo Info(UDiskUserLayout layout)
{
    switch (layout) {
    case UDiskUserLayout::Yg5: return {39, 3, 5, 4, 9, 13, 34, 35};
    case UDiskUserLayout::Yg: return {82, 6, 5, 3, 8, 12, 77, 78};
    case UDiskUserLayout::Yg2: return {28, 3, 5, 3, 8, 12, 23, 24};
    }
    return {};
}

// Yg5 and Yg names pass through the given code page on their way to a QString; Yg2 names are read
// in the system ANSI code page and ignore codePage.
QString DecodeName(UDiskUserLayout layout, const QByteArray &record, int codePage)
{
    switch (layout) {
    case UDiskUserLayout::Yg5: {
        // The array is longer than the ten units read and starts zeroed, so zeros follow even a
        // name of full length.
        char16_t chars[64] = {};
        for (int i = 0; i < 10; ++i)
            chars[i] = static_cast<char16_t>(ReadBigEndian(record, 13 + 2 * i, 2));
        return CodePageDecode(WideToCodePage(chars, 10, codePage), codePage);
    }
    case UDiskUserLayout::Yg: return CodePageDecode(Utf8ToCodePage(codePage, UpToZero(record.mid(12, 64))), codePage);
    case UDiskUserLayout::Yg2: return CodePageDecode(UpToZero(record.mid(12, 10)), SystemAnsiCodePage);
    }
    return {};
}

// Appends the full width of the name field in each layout (20, 64 or 10 bytes), whatever the
// length of the name.
void AppendName(QByteArray &out, UDiskUserLayout layout, const QString &name, int codePage)
{
    const QByteArray ansi = CodePageEncode(name, SystemAnsiCodePage);
    switch (layout) {
    case UDiskUserLayout::Yg5: {
        // The terminal reads the name as text of the language's code page.
        const QString wide =
            EffectiveCodePage(codePage) == EffectiveCodePage(SystemAnsiCodePage) ? name : CodePageDecode(ansi, codePage);
        // Names longer than ten UTF-16 units are cut, shorter ones filled with zero units.
        for (int i = 0; i < 10; ++i)
            AppendBigEndian(out, i < wide.size() ? wide[i].unicode() : 0, 2);
        return;
    }
    case UDiskUserLayout::Yg: AppendField(out, CutUtf8(CodePageToUtf8(codePage, ansi), 64), 64); return;
    case UDiskUserLayout::Yg2: AppendField(out, ansi, 10); return;
    }
}
} // namespace

int UDiskUserRecordSize(UDiskUserLayout layout)
{
    return Info(layout).size;
}

int UDiskUserHeaderSize(UDiskUserLayout layout)
{
    return Info(layout).header;
}

// Width may be at most 8. The cast to an unsigned byte matters where char is signed: 0xFF would
// otherwise widen to all ones and overwrite the higher bytes. Bytes 00 01 2C give 300.
std::uint64_t ReadBigEndian(const QByteArray &bytes, qsizetype offset, int width)
{
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
    return value;
}

// Writes the highest byte first, so 300 in three bytes becomes 00 01 2C. Bits above the width are
// dropped without notice; callers have to check the range where that matters.
void AppendBigEndian(QByteArray &out, std::uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

QString DecodeUDiskPassword(const QByteArray &bytes, qsizetype offset, int width)
{
    // This has to come before the split, since all FF would otherwise read as a 15-digit password.
    if (AllFF(bytes, offset, width))
        return {};
    const std::uint64_t raw = ReadBigEndian(bytes, offset, width);
    // The length nibble takes the top four bits, leaving 20 value bits for width 3 and 28 for
    // width 4.
    const int valueBits = width * 8 - 4;
    const int digits = static_cast<int>(raw >> valueBits);
    const std::uint64_t value = raw & ((std::uint64_t{1} << valueBits) - 1);
    if (digits == 0)
        return {};
    // The number has lost its leading zeros and the digit count restores them: 40 00 7B holds 4
    // digits and the value 123, which gives "0123". If the value has more digits than the count,
    // the last ones are kept, so count 2 with 123 gives "23".
    const QString text = QString::number(value);
    if (text.size() < digits)
        return (QStringLiteral("00000") + text).left(10).right(digits);
    return text.right(digits);
}

void AppendUDiskPassword(QByteArray &out, const QString &password, int width)
{
    const int valueBits = width * 8 - 4;
    // The length must fit four bits, hence at most 15 characters; that many digits also fit
    // toULongLong.
    bool digitsOnly = !password.isEmpty() && password.size() <= 15;
    for (QChar c : password)
        digitsOnly = digitsOnly && c >= '0' && c <= '9';
    const std::uint64_t value = digitsOnly ? password.toULongLong() : 0;
    // A value that needs more than the value bits would spill into the length nibble. With width 3
    // the limit is 1048576, so "999999" is carried and "1048576" becomes all FF.
    if (!digitsOnly || value >= (std::uint64_t{1} << valueBits)) {
        out += QByteArray(width, static_cast<char>(0xFF));
        return;
    }
    AppendBigEndian(out, (static_cast<std::uint64_t>(password.size()) << valueBits) | value, width);
}

// Starts from 0xC0 for mgFlag 3 and 0x40 for the rest, and adds 0x10 when the top byte of the
// four-byte card is in use: card 0x01000000 with mgFlag 1 gives 0x50.
std::uint8_t UDiskFlagByte(std::int32_t mgFlag, std::uint64_t card)
{
    std::uint8_t flag = mgFlag == 3 ? 0xC0 : 0x40;
    if (card != 0 && ((card >> 24) & 0xFF) != 0)
        flag += 0x10;
    return flag;
}

std::int32_t MgFlagFromFlagByte(std::uint8_t flag)
{
    // Comparing with >= lets the added 0x10 through: 0xC0 and 0xD0 both give 3, 0x40 and 0x50 give
    // 1. An mgFlag other than 3 therefore comes back as 1.
    return flag >= 0xC0 ? 3 : 1;
}

std::uint8_t EncodeUserFlag(std::int32_t userFlag, UDiskUserLayout layout)
{
    switch (userFlag) {
    case 1: return 0x10;
    case 2: return 0x03;
    case 3: return 0x08;
    case 4: return 0x02;
    case 5: return 0x18;
    // Both bytes are absent from DecodeUserFlag's cases, so they read back as 0.
    default: return layout == UDiskUserLayout::Yg ? 0xFC : 0x06;
    }
}

// Reverses EncodeUserFlag for 1 to 5. Yg5 files bypass both functions and carry the flag
// unchanged.
std::uint8_t DecodeUserFlag(std::uint8_t byte)
{
    switch (byte) {
    case 0x02: return 4;
    case 0x03: return 2;
    case 0x08: return 3;
    case 0x10: return 1;
    case 0x18: return 5;
    default: return 0;
    }
}

std::optional<UDiskRecordFile> ParseUDiskRecordFile(const QByteArray &file, UDiskFault *fault)
{
    if (file.size() <= 2 || file.size() < CountWidth)
        return Refuse(fault, UDiskFault::TooShort, file.size(), CountWidth);
    const std::uint64_t count = ReadBigEndian(file, 0, CountWidth);
    if (count == 0)
        return Refuse(fault, UDiskFault::NoEntries);
    const std::uint64_t body = static_cast<std::uint64_t>(file.size() - CountWidth);
    // Must precede the search below: a single 16-byte record would pass there as a 14-byte one
    // with 2 stray bytes.
    if (body == count * 16)
        return Refuse(fault, UDiskFault::ForeignRecords, qint64(count)); // the 16-byte form, which these terminals do not write
    // The larger form whose records all fit with fewer stray bytes than one more record: for a file
    // that could be read either way, it leaves fewer stray bytes.
    std::uint64_t length = 0;
    // With count 1 and 20 bytes behind it, 18 leaves 2 stray bytes and 14 would leave 6, so 18
    // wins. With count 10 and 145 bytes, 18 needs 180 and fails, and 14 fits with 5 left over.
    for (std::uint64_t form : {18u, 14u})
        if (count * form <= body && body - count * form < form) {
            length = form;
            break;
        }
    if (length == 0)
        return Refuse(fault, UDiskFault::CountMismatch, qint64(count), qint64(body));
    UDiskRecordFile parsed;
    parsed.strayBytes = static_cast<int>(body - count * length);
    std::vector<UDiskAttRecord> &records = parsed.records;
    // The search has shown that all records lie within the file, so the count cannot ask for more
    // memory than the file's size warrants.
    records.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const qsizetype at = CountWidth + static_cast<qsizetype>(i * length);
        UDiskAttRecord r;
        r.Userid = ReadBigEndian(file, at, IdWidth);
        r.CheckTime = TerminalTimeToDateTime(static_cast<std::uint32_t>(ReadBigEndian(file, at + 5, 4)));
        r.Verify = static_cast<std::uint8_t>(file[at + 9]);
        r.Status = static_cast<std::uint8_t>(file[at + 10]);
        r.WorkCode = static_cast<std::uint32_t>(ReadBigEndian(file, at + 11, 3));
        if (length == 18) {
            const auto temperature = static_cast<std::uint16_t>(ReadBigEndian(file, at + 14, 2));
            // 0xFFFF in the file stands for no reading and is stored as 0, the struct's value for
            // none.
            r.Temperature = temperature == 0xFFFF ? 0 : temperature;
            r.Mask = static_cast<std::uint8_t>(file[at + 16]);
            r.WhyNoOpen = static_cast<std::uint8_t>(file[at + 17]);
        } else {
            // The 14-byte form ends after the work code. Mask is set to 2 here, while Temperature
            // and WhyNoOpen keep their default 0.
            r.Mask = 2;
        }
        records.push_back(r);
    }
    return parsed;
}

std::optional<std::vector<UDiskUserFields>> ParseUDiskUserFile(UDiskUserLayout layout, const QByteArray &file, int codePage,
                                                               UDiskFault *fault)
{
    const UserLayoutInfo info = Info(layout);
    if (file.size() < info.header)
        return Refuse(fault, UDiskFault::TooShort, file.size(), info.header);
    // Unlike record and template files, a user file may not carry stray bytes behind its last
    // whole record.
    if ((file.size() - info.header) % info.size != 0)
        return Refuse(fault, UDiskFault::PartialRecord, file.size() - info.header, info.size);
    // The count occupies the last three header bytes: offset 0 in Yg5 and Yg2, offset 3 in Yg,
    // whose first three bytes are not read.
    const std::uint64_t count = ReadBigEndian(file, info.header - CountWidth, CountWidth);
    // A count below the number of records present is accepted and the rest left unread; a count of
    // 0 gives an empty list, not a refusal.
    if (count > static_cast<std::uint64_t>((file.size() - info.header) / info.size))
        return Refuse(fault, UDiskFault::CountBeyondFile, qint64(count), (file.size() - info.header) / info.size);
    std::vector<UDiskUserFields> users;
    users.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const QByteArray record = file.mid(info.header + static_cast<qsizetype>(i) * info.size, info.size);
        UDiskUserFields u;
        u.Userid = ReadBigEndian(record, 0, IdWidth);
        u.Password = DecodeUDiskPassword(record, info.passwordAt, info.passwordWidth);
        u.Card = AllFF(record, info.cardAt, 4) ? 0 : ReadBigEndian(record, info.cardAt, 4);
        u.Name = DecodeName(layout, record, codePage);
        u.Groupid = static_cast<std::uint8_t>(record[info.groupAt]);
        const auto userFlag = static_cast<std::uint8_t>(record[info.userFlagAt]);
        u.UserFlag = layout == UDiskUserLayout::Yg5 ? userFlag : DecodeUserFlag(userFlag);
        // The flag byte is the last byte of the record in all three layouts.
        u.MgFlag = MgFlagFromFlagByte(static_cast<std::uint8_t>(record[info.size - 1]));
        users.push_back(u);
    }
    return users;
}

namespace {
// Shared by fingerprints and faces. The caller must already have made sure that the file holds the
// count bytes and that templateLength is positive.
std::optional<std::vector<UDiskTemplate>> ParseTemplates(const QByteArray &file, std::uint64_t count, qsizetype templateLength,
                                                         bool withFingerNumber, int fixedFinger, UDiskFault *fault)
{
    // An ordinary fingerprint entry takes 5 + 1 + 338 = 344 bytes; a face entry has no finger
    // byte.
    const qsizetype entry = IdWidth + (withFingerNumber ? 1 : 0) + templateLength;
    if (count > static_cast<std::uint64_t>((file.size() - CountWidth) / entry))
        return Refuse(fault, UDiskFault::CountBeyondFile, qint64(count), (file.size() - CountWidth) / entry);
    std::vector<UDiskTemplate> templates;
    templates.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const qsizetype at = CountWidth + static_cast<qsizetype>(i) * entry;
        UDiskTemplate t;
        t.Userid = ReadBigEndian(file, at, IdWidth);
        t.FingerNumber = withFingerNumber ? static_cast<std::uint8_t>(file[at + IdWidth]) : fixedFinger;
        // Measured back from the end of the entry, so the same expression works with and without
        // the finger byte.
        t.Template = file.mid(at + entry - templateLength, templateLength);
        templates.push_back(std::move(t));
    }
    return templates;
}
} // namespace

std::optional<std::vector<UDiskTemplate>> ParseUDiskFingerprintFile(const QByteArray &file, bool largeTemplates,
                                                                    UDiskFault *fault)
{
    if (file.size() <= 2)
        return Refuse(fault, UDiskFault::TooShort, file.size(), CountWidth);
    // A count of 0 yields an empty list here, whereas the face parser refuses it.
    return ParseTemplates(file, ReadBigEndian(file, 0, CountWidth),
                          largeTemplates ? UDiskLargeFingerprintLength : UDiskFingerprintLength, true, 0, fault);
}

std::optional<std::vector<UDiskTemplate>> ParseUDiskFaceFile(const QByteArray &file, UDiskFault *fault)
{
    if (file.size() <= 2)
        return Refuse(fault, UDiskFault::TooShort, file.size(), CountWidth);
    const std::uint64_t count = ReadBigEndian(file, 0, CountWidth);
    // Zero has to be turned away before the division below.
    if (count == 0)
        return Refuse(fault, UDiskFault::NoEntries);
    // Face files do not state their template length, so it follows from the size: 2069 bytes with
    // count 2 give 2066 / 2 - 5 = 1028.
    const qint64 length = static_cast<qint64>((file.size() - CountWidth) / count) - IdWidth;
    // A count too large for the file drives the length to zero or below and is caught here.
    if (length <= 0 || length > UDiskMaxFaceLength)
        return Refuse(fault, UDiskFault::FaceLength, length);
    return ParseTemplates(file, count, length, false, 11, fault);
}

qint64 UDiskLargestFile(UDiskFileLayout layout)
{
    // The sum is formed in 64 bits before it is capped. Records reach 3 + 16777215 * 18 + 17 =
    // 301989890 bytes and stay under the cap, while Yg5 users would exceed it.
    const auto most = [](qint64 header, qint64 entry, qint64 stray) {
        return std::min(UDiskMaxFileBytes, header + qint64(MaxCount) * entry + stray);
    };
    switch (layout) {
    case UDiskFileLayout::Records: return most(CountWidth, 18, 17);
    case UDiskFileLayout::UsersYg5: return most(Info(UDiskUserLayout::Yg5).header, Info(UDiskUserLayout::Yg5).size, 0);
    case UDiskFileLayout::UsersYg: return most(Info(UDiskUserLayout::Yg).header, Info(UDiskUserLayout::Yg).size, 0);
    case UDiskFileLayout::UsersYg2: return most(Info(UDiskUserLayout::Yg2).header, Info(UDiskUserLayout::Yg2).size, 0);
    // Template files may carry bytes behind their entries (less than one more entry).
    case UDiskFileLayout::Fingerprints:
        // The stray allowance is one byte less than an entry: 344 - 1 = 5 + 338.
        return most(CountWidth, IdWidth + 1 + UDiskFingerprintLength, IdWidth + UDiskFingerprintLength);
    case UDiskFileLayout::LargeFingerprints:
        return most(CountWidth, IdWidth + 1 + UDiskLargeFingerprintLength, IdWidth + UDiskLargeFingerprintLength);
    case UDiskFileLayout::Faces: return most(CountWidth, IdWidth + UDiskMaxFaceLength, IdWidth + UDiskMaxFaceLength - 1);
    }
    return 0;
}

QByteArray EncodeUDiskUser(UDiskUserLayout layout, const UDiskUserRow &user, int codePage)
{
    const UserLayoutInfo info = Info(layout);
    QByteArray out;
    out.reserve(info.size);
    AppendBigEndian(out, user.Userid, IdWidth);
    AppendUDiskPassword(out, user.Password, info.passwordWidth);
    // A card the four bytes cannot hold is written as "no card".
    if (user.Card == 0 || user.Card > 0xFFFFFFFEu)
        out += QByteArray(4, static_cast<char>(0xFF));
    else
        AppendBigEndian(out, user.Card, 4);
    AppendName(out, layout, user.Name, codePage);
    // The zero byte closes the name field and brings the group to groupAt; leaving it out would
    // shift the rest of the record.
    out += '\0';
    if (layout == UDiskUserLayout::Yg5) {
        out += static_cast<char>(user.Groupid);
        out += static_cast<char>(user.UserFlag);
        out += QByteArray(2, '\0');
    } else {
        // Yg records get group 1 whatever the user's Groupid is; the other layouts keep its low
        // byte.
        out += static_cast<char>(layout == UDiskUserLayout::Yg ? 1 : user.Groupid);
        out += static_cast<char>(EncodeUserFlag(user.UserFlag, layout));
        out += QByteArray(2, '\0');
    }
    // Repeats the test used for the card field, so a card written as "no card" does not set the
    // 0x10 bit.
    const std::uint64_t card = (user.Card == 0 || user.Card > 0xFFFFFFFEu) ? 0 : user.Card;
    out += static_cast<char>(UDiskFlagByte(user.MgFlag, card));
    return out;
}
