#include "devicecomm/terminaltime.h"
#include "devicecomm/udiskformat.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {
QByteArray Hex(const char *hex)
{
    return QByteArray::fromHex(hex);
}

QByteArray Count(int n)
{
    QByteArray out;
    AppendBigEndian(out, n, 3);
    return out;
}
} // namespace

// Terminal times are wall-clock times with no zone: the same text whatever zone the computer is in,
// also inside its daylight-saving gap and its repeated hour (the suite runs under several TZ values).
TEST(TerminalTime, CountsFromTheSecondOfJanuary2000WithoutAnyZone)
{
    const struct
    {
        std::uint32_t seconds;
        const char *text;
    } cases[] = {
        {0, "2000-01-02 00:00:00"},           {86400 + 3661, "2000-01-03 01:01:01"},
        {762479999, "2024-02-29 23:59:59"},   {765079199, "2024-03-31 01:59:59"}, // Berlin: the second before the gap
        {765081000, "2024-03-31 02:30:00"},                                       // Berlin: inside the gap
        {765082800, "2024-03-31 03:00:00"},                                       // Berlin: the first second after it
        {783225000, "2024-10-27 02:30:00"},                                       // Berlin: the hour that comes twice
        {763266600, "2024-03-10 02:30:00"},                                       // New York: inside the gap
        {783826200, "2024-11-03 01:30:00"},                                       // New York: the hour that comes twice
        {4294967295u, "2136-02-08 06:28:15"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TerminalTimeText(c.seconds), QString::fromLatin1(c.text));
        const QDateTime t = TerminalTimeToDateTime(c.seconds);
        ASSERT_TRUE(t.isValid());
        EXPECT_EQ(t.toString("yyyy-MM-dd HH:mm:ss"), QString::fromLatin1(c.text));
        EXPECT_EQ(DateTimeToTerminalTime(t), c.seconds);
        EXPECT_EQ(WallClockFromText(QString::fromLatin1(c.text)), t);
        // A wall-clock date and time of any time spec counts the same seconds.
        EXPECT_EQ(DateTimeToTerminalTime(QDateTime(t.date(), t.time())), c.seconds);
    }
    EXPECT_EQ(DateTimeToTerminalTime(QDateTime(QDate(1999, 12, 31), QTime(0, 0), Qt::UTC)), 0u);
    EXPECT_FALSE(WallClockFromText("31.03.2024").isValid());
    EXPECT_EQ(WallClockFromText("2024-03-31").toString("yyyy-MM-dd HH:mm:ss"), "2024-03-31 00:00:00");
}

TEST(UDiskFormat, PasswordForms)
{
    struct Case
    {
        const char *hex;
        int width;
        const char *expected;
    };
    const Case cases[] = {
        {"ffffff", 3, ""},       {"600123", 3, "000291"}, // 6 digits, value 0x00123 = 291: padded to six
        {"40162e", 3, "5678"},                            // 4 digits, value 5678
        {"2004d2", 3, "34"},                              // value 1234 with 2 digits: the last two
        {"000005", 3, ""},                                // no digits: no password
        {"c00005", 3, "000005"},                          // 12 digits but a short value: only five zeros go in front
        {"ffffffff", 4, ""},     {"8000007b", 4, "00000123"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecodeUDiskPassword(Hex(c.hex), 0, c.width).toStdString(), c.expected) << c.hex;

    for (const char *pwd : {"1", "000291", "123456", "99999"}) {
        QByteArray out;
        AppendUDiskPassword(out, pwd, 3);
        EXPECT_EQ(DecodeUDiskPassword(out, 0, 3), QString(pwd)) << pwd;
    }
    for (const char *unfit : {"", "12a", "9999999"}) { // the last needs more than 20 bits
        QByteArray out;
        AppendUDiskPassword(out, unfit, 3);
        EXPECT_EQ(out, Hex("ffffff")) << unfit;
    }
}

TEST(UDiskFormat, FlagBytes)
{
    EXPECT_EQ(MgFlagFromFlagByte(0xD0), 3);
    EXPECT_EQ(MgFlagFromFlagByte(0x50), 1);
    EXPECT_EQ(UDiskFlagByte(3, 10597076), 0xC0); // first card byte 0
    EXPECT_EQ(UDiskFlagByte(1, 0x12345678), 0x50);
    EXPECT_EQ(UDiskFlagByte(1, 0), 0x40);
    struct Case
    {
        int flag;
        std::uint8_t yg, yg2;
    };
    const Case cases[] = {{1, 0x10, 0x10}, {2, 0x03, 0x03}, {3, 0x08, 0x08}, {4, 0x02, 0x02},
                          {5, 0x18, 0x18}, {0, 0xFC, 0x06}, {9, 0xFC, 0x06}};
    for (const Case &c : cases) {
        EXPECT_EQ(EncodeUserFlag(c.flag, UDiskUserLayout::Yg), c.yg);
        EXPECT_EQ(EncodeUserFlag(c.flag, UDiskUserLayout::Yg2), c.yg2);
        EXPECT_EQ(DecodeUserFlag(c.yg2), c.flag >= 1 && c.flag <= 5 ? c.flag : 0);
    }
}

TEST(UDiskFormat, RecordFilesOfBothLengths)
{
    QByteArray t = Count(2);
    // id 1001, 100 s after the epoch, verify 1, status 0x83, work code 7, 36.5 degrees, mask 1, reason 0
    t += Hex("00000003e9") + Hex("00000064") + Hex("01") + Hex("83") + Hex("000007") + Hex("016d") + Hex("01") + Hex("00");
    t += Hex("00000003ea") + Hex("00000000") + Hex("00") + Hex("00") + Hex("000000") + Hex("ffff") + Hex("00") + Hex("04");
    const auto file = ParseUDiskRecordFile(t);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->strayBytes, 0);
    const auto *records = &file->records;
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].Userid, 1001u);
    EXPECT_EQ((*records)[0].CheckTime.toString("yyyy-MM-dd HH:mm:ss"), "2000-01-02 00:01:40");
    EXPECT_EQ((*records)[0].Verify, 1);
    EXPECT_EQ((*records)[0].Status, 0x83);
    EXPECT_EQ((*records)[0].WorkCode, 7u);
    EXPECT_EQ((*records)[0].Temperature, 365);
    EXPECT_EQ((*records)[0].Mask, 1);
    EXPECT_EQ((*records)[1].Temperature, 0); // FFFF: none
    EXPECT_EQ((*records)[1].WhyNoOpen, 4);

    QByteArray s = Count(1) + Hex("00000003e9") + Hex("00000064") + Hex("0100000007");
    const auto plain = ParseUDiskRecordFile(s);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->records[0].Mask, 2);
    EXPECT_EQ(plain->records[0].Temperature, 0);
}

TEST(UDiskFormat, RecordFilesThatDoNotFitAreRefused)
{
    const QByteArray cases[] = {
        QByteArray(),
        Hex("0000"),
        Count(0) + QByteArray(14, '\0'),
        Count(2) + QByteArray(2 * 16, '\0'), // 16-byte records of another terminal family
        Count(1) + QByteArray(16, '\0'),
        Count(3) + QByteArray(2 * 14, '\0'), // fewer records than announced
        Count(3) + QByteArray(2 * 18, '\0'), // the same with a few bytes more
        Count(1) + QByteArray(13, '\0'),
    };
    for (const QByteArray &file : cases)
        EXPECT_FALSE(ParseUDiskRecordFile(file)) << file.toHex().toStdString();
}

// Bytes behind the announced records that make no whole record are stray: the records are read, the
// stray bytes counted for the progress lines. A short file that fits either form is read in the form
// that leaves fewer stray bytes.
TEST(UDiskFormat, StrayBytesAfterTheRecords)
{
    const QByteArray r14 = Hex("00000003e9") + Hex("00000064") + Hex("0100000007");
    const QByteArray r18 = r14 + Hex("016d0100");
    const struct
    {
        QByteArray file;
        std::size_t records;
        int recordSize, stray;
    } cases[] = {
        {Count(2) + r14 + r14, 2, 14, 0},
        {Count(2) + r14 + r14 + Hex("0d0a1a"), 2, 14, 3},
        {Count(4) + r14 + r14 + r14 + r14 + QByteArray(13, '\0'), 4, 14, 13},
        {Count(2) + r18 + r18 + Hex("00"), 2, 18, 1},
        {Count(2) + r18 + r18 + QByteArray(17, '\xff'), 2, 18, 17},
        {Count(1) + r14 + Hex("0d0a1a"), 1, 14, 3},
        {Count(1) + r14 + Hex("016d01000d0a"), 1, 18, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toHex().toStdString());
        const auto file = ParseUDiskRecordFile(c.file);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->records.size(), c.records);
        EXPECT_EQ(file->strayBytes, c.stray);
        EXPECT_EQ(file->records.back().Userid, 1001u);
        EXPECT_EQ(file->records.back().WorkCode, 7u);
        EXPECT_EQ(file->records.back().Mask, c.recordSize == 18 ? 1 : 2);
    }
}

TEST(UDiskFormat, UserLayoutsRoundTrip)
{
    const UDiskUserRow row{123456, QString::fromUtf8("张三"), 10597076, 3, "2468", 4, 2};
    for (UDiskUserLayout layout : {UDiskUserLayout::Yg5, UDiskUserLayout::Yg, UDiskUserLayout::Yg2}) {
        const QByteArray record = EncodeUDiskUser(layout, row, 936);
        ASSERT_EQ(record.size(), UDiskUserRecordSize(layout));
        const QByteArray header = layout == UDiskUserLayout::Yg ? Hex("a50125") : QByteArray();
        EXPECT_EQ(header.size() + Count(1).size(), UDiskUserHeaderSize(layout));
        const auto users = ParseUDiskUserFile(layout, header + Count(1) + record, 936);
        ASSERT_TRUE(users);
        ASSERT_EQ(users->size(), 1u);
        const UDiskUserFields &u = users->front();
        EXPECT_EQ(u.Userid, 123456u);
        EXPECT_EQ(u.Name, QString::fromUtf8("张三"));
        EXPECT_EQ(u.Password, "2468");
        EXPECT_EQ(u.Card, 10597076u);
        EXPECT_EQ(u.MgFlag, 3);
        EXPECT_EQ(u.UserFlag, 2);
        EXPECT_EQ(u.Groupid, layout == UDiskUserLayout::Yg ? 1 : 4); // the 82-byte export always writes group 1
    }
}

TEST(UDiskFormat, Yg5ExportBytes)
{
    const QByteArray record = EncodeUDiskUser(UDiskUserLayout::Yg5, {1, "A", 10597076, 3, "", 0, 0}, 936);
    EXPECT_EQ(record.mid(5, 4), Hex("ffffffff"));
    EXPECT_EQ(record.mid(9, 4), Hex("00a1b2d4"));
    EXPECT_EQ(static_cast<std::uint8_t>(record[38]), 0xC0);
    EXPECT_EQ(record.mid(13, 4), Hex("00410000"));
}

TEST(UDiskFormat, UserFileSizeChecks)
{
    const QByteArray record = EncodeUDiskUser(UDiskUserLayout::Yg2, {7, "x", 0, 1, "", 1, 1}, 936);
    EXPECT_TRUE(ParseUDiskUserFile(UDiskUserLayout::Yg2, Count(1) + record, 936));
    EXPECT_FALSE(ParseUDiskUserFile(UDiskUserLayout::Yg2, Count(1) + record + "x", 936));
    EXPECT_FALSE(ParseUDiskUserFile(UDiskUserLayout::Yg2, Count(2) + record, 936)); // count beyond the file
    EXPECT_FALSE(ParseUDiskUserFile(UDiskUserLayout::Yg, Hex("a501"), 936));
    const auto none = ParseUDiskUserFile(UDiskUserLayout::Yg2, Count(0), 936);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // Card FF FF FF FF reads as no card; user flag 0x06 as 0.
    QByteArray raw = record;
    raw.replace(8, 4, Hex("ffffffff"));
    raw[24] = 0x06;
    const auto users = ParseUDiskUserFile(UDiskUserLayout::Yg2, Count(1) + raw, 936);
    ASSERT_TRUE(users);
    EXPECT_EQ(users->front().Card, 0u);
    EXPECT_EQ(users->front().UserFlag, 0);
}

TEST(UDiskFormat, TemplateFiles)
{
    QByteArray fp = Count(2);
    fp += Hex("0000000001") + Hex("03") + QByteArray(338, 'a');
    fp += Hex("0000000002") + Hex("0a") + QByteArray(338, 'b');
    auto templates = ParseUDiskFingerprintFile(fp, false);
    ASSERT_TRUE(templates);
    ASSERT_EQ(templates->size(), 2u);
    EXPECT_EQ((*templates)[1].Userid, 2u);
    EXPECT_EQ((*templates)[1].FingerNumber, 10);
    EXPECT_EQ((*templates)[1].Template, QByteArray(338, 'b'));
    EXPECT_FALSE(ParseUDiskFingerprintFile(fp, true)); // the count promises 6144-byte templates
    EXPECT_FALSE(ParseUDiskFingerprintFile(fp.left(fp.size() - 1), false));

    QByteArray face = Count(2) + Hex("0000000009") + QByteArray(2052, 'f') + Hex("000000000a") + QByteArray(2052, 'g');
    const auto faces = ParseUDiskFaceFile(face);
    ASSERT_TRUE(faces);
    EXPECT_EQ((*faces)[1].FingerNumber, 11);
    EXPECT_EQ((*faces)[1].Template.size(), 2052);
    const QByteArray big = Count(1) + Hex("0000000009") + QByteArray(20016, 'f');
    EXPECT_TRUE(ParseUDiskFaceFile(big)); // every exported length
    EXPECT_FALSE(ParseUDiskFaceFile(Count(0)));
    EXPECT_FALSE(ParseUDiskFaceFile(Count(2) + QByteArray(9, '\0')));                        // length 0 or less
    EXPECT_FALSE(ParseUDiskFaceFile(Count(1) + Hex("0000000009") + QByteArray(20017, 'f'))); // beyond any template
}
