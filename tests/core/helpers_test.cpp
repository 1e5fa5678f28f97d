/*
 * Pins the results of small stand-alone helpers: a checksum, a reversible text scrambler, text and
 * code page conversions, date parsing and file dialog filters. Most tests are tables of inputs and
 * exact outputs, with the input printed on failure. The helpers take their input as arguments,
 * except that date formatting also reads the global UserFormatSettings, which its test has to put
 * back.
 */
#include "core/datehelpers.h"
#include "core/scrambler.h"
#include "core/texthelpers.h"
#include "platform/codepage.h"
#include "platform/crc16.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

TEST(Crc16, CheckValues)
{
    struct Case
    {
        QByteArray bytes;
        std::uint16_t crc;
    };
    // Empty input returns 0xFFFF, the starting value. Inputs holding zero bytes are built with an
    // explicit length, because a plain literal would end at its first zero.
    const Case cases[] = {
        {"123456789", 0x6F91}, // the MCRF4XX check value
        {"", 0xFFFF},          {QByteArray(1, '\0'), 0x0F87},
        {"A", 0x5C0A},         {QByteArray("\xA5\x00\x00\x00\x01\x30\x00\x00", 8), 0x0CEA},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalcCrc16(reinterpret_cast<const std::uint8_t *>(c.bytes.constData()), c.bytes.size()), c.crc)
            << c.bytes.toHex().toStdString();
}

TEST(Crc16, CountLimitsTheBytes)
{
    // The buffer holds 17 bytes and the count covers 9, so the result must equal that of the
    // digits alone.
    const QByteArray bytes("123456789trailing");
    EXPECT_EQ(CalcCrc16(reinterpret_cast<const std::uint8_t *>(bytes.constData()), 9), 0x6F91);
}

TEST(Scrambler, RoundTripsAsciiAndChinese)
{
    for (const QString &text : {QString(), QString("admin"), QString("Provider=SQLite;Data Source=/x/DB/Stellanox.db"),
                                QString::fromUtf8("管理员密码"), QString::fromUtf8("mixed 中文 text")}) {
        for (std::uint16_t key : {OperatorPasswordKey, TerminalPasswordKey, ConnectionStringKey}) {
            const QString scrambled = ScrambleText(text, key);
            // Each UTF-8 byte becomes two letters: five Chinese characters are 15 bytes and give
            // 30 letters. Empty text stays empty.
            EXPECT_EQ(scrambled.size(), text.toUtf8().size() * 2);
            EXPECT_EQ(UnscrambleText(scrambled, key), text);
        }
    }
}

TEST(Scrambler, OutputIsPairsOfCapitalLetters)
{
    // Ten first letters times 26 second letters give 260 pairs, enough for the 256 values of a
    // byte.
    static const QRegularExpression pairs("^([A-J][A-Z])*$");
    // QChar(0xFF) brings in bytes above the ASCII range: in UTF-8 it is the two bytes C3 BF.
    for (const QString &text : {QString("0123456789~!@#"), QString::fromUtf8("考勤系统"), QString(QChar(0xFF))}) {
        const QString scrambled = ScrambleText(text, ConnectionStringKey);
        EXPECT_TRUE(pairs.match(scrambled).hasMatch()) << scrambled.toStdString();
    }
}

TEST(Scrambler, KeyAndOddLengthBehaviour)
{
    const QString scrambled = ScrambleText("secret", OperatorPasswordKey);
    EXPECT_NE(ScrambleText("secret", TerminalPasswordKey), scrambled);
    // A wrong key is not reported as an error; the caller merely gets different text.
    EXPECT_NE(UnscrambleText(scrambled, TerminalPasswordKey), "secret");
    EXPECT_EQ(UnscrambleText(scrambled + "Q", OperatorPasswordKey), "secret"); // a last single letter is ignored
    EXPECT_EQ(UnscrambleText(scrambled.left(4), OperatorPasswordKey), "se");   // the key sequence is per byte
}

TEST(TextHelpers, IntToBin)
{
    struct Case
    {
        std::int64_t value;
        int digits;
        const char *expected;
    };
    // The digit count is a minimum, not a width: 20 with 3 digits still gives all five, 10100, and
    // 0 with 0 digits gives an empty string.
    const Case cases[] = {{5, 8, "00000101"}, {0, 4, "0000"}, {0, 0, ""}, {20, 3, "10100"}, {65535, 16, "1111111111111111"}};
    for (const Case &c : cases)
        EXPECT_EQ(IntToBin(c.value, c.digits).toStdString(), c.expected) << c.value;
}

TEST(TextHelpers, Md5Hex)
{
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex(QString::fromUtf8("中")), "aed1dfbc31703955e64806b799b67645"); // digest of the UTF-8 bytes
}

TEST(TextHelpers, WideToCodePageStopsAtZeroAndLimit)
{
    // The rest of the array is zero, so conversion ends after six characters although the limit
    // allows ten.
    const char16_t name[64] = u"张三丰ABC";
    EXPECT_EQ(WideToCodePage(name, 10, 936), CodePageEncode(QString::fromUtf8("张三丰ABC"), 936));
    // Two bytes per character at most: 3 x 2 bytes leave no room for the fourth character.
    EXPECT_EQ(WideToCodePage(name, 3, 936), CodePageEncode(QString::fromUtf8("张三丰"), 936));
    char16_t full[64];
    std::fill(std::begin(full), std::end(full), u'x');
    EXPECT_EQ(WideToCodePage(full, 64, 1252).size(), 64); // no terminator: the 64 characters and no more
}

TEST(TextHelpers, CodePageToWideFitsOrReturnsZero)
{
    char16_t buffer[64];
    // The returned count includes the terminator: two characters give 3. Zero is thereby free to
    // mean failure.
    EXPECT_EQ(CodePageToWide(CodePageEncode(QString::fromUtf8("李四"), 936), 936, buffer, 63), 3);
    EXPECT_EQ(QString::fromUtf16(buffer), QString::fromUtf8("李四"));
    char16_t small[20];
    // Filling with z first shows that the zeros checked below were written by the call.
    std::fill(std::begin(small), std::end(small), u'z');
    // 25 characters do not fit in 19, so the result is empty rather than cut. Element 19 is
    // cleared as well, which means the buffer must have one element more than the size passed.
    EXPECT_EQ(CodePageToWide(QByteArray(25, 'a'), 936, small, 19), 0);
    EXPECT_EQ(small[0], u'\0');
    EXPECT_EQ(small[19], u'\0');
}

TEST(TextHelpers, Utf8AndCodePageConversions)
{
    const QString text = QString::fromUtf8("王五 Ltd");
    EXPECT_EQ(CodePageToUtf8(936, CodePageEncode(text, 936)), text.toUtf8());
    EXPECT_EQ(Utf8ToCodePage(936, text.toUtf8()), CodePageEncode(text, 936));
    // Conversion ends at the first zero byte even when the array goes on.
    EXPECT_EQ(CodePageToUtf8(936, QByteArray("ab\0cd", 5)), QByteArray("ab"));
    // Output is cut without an error: 2000 bytes come back as 511.
    EXPECT_EQ(CodePageToUtf8(1252, QByteArray(2000, 'a')).size(), 511);
}

TEST(DateHelpers, ParseDateText)
{
    struct Case
    {
        const char *text;
        QDate expected;
    };
    // Slashes and single-digit parts are accepted. An impossible day, a trailing time or empty
    // text gives ZeroDate instead of an error.
    const Case cases[] = {
        {"2024-02-29", QDate(2024, 2, 29)},
        {"2024-2-9", QDate(2024, 2, 9)},
        {"2024/03/01", QDate(2024, 3, 1)},
        {"2023-02-29", ZeroDate()},
        {"not a date", ZeroDate()},
        {"2024-01-01 08:00:00", ZeroDate()},
        {"", ZeroDate()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseDateText(c.text), c.expected) << c.text;
    EXPECT_EQ(ZeroDate(), QDate(1899, 12, 30));
}

TEST(DateHelpers, FormatDateTextUsesTheOperatorsFormat)
{
    // The settings are global and restored on the last line, so the checks between are EXPECT: a
    // failed ASSERT would return early and leave the changed format to later tests.
    const TFormatSettings saved = UserFormatSettings;
    UserFormatSettings = {"dd.MM.yyyy", QChar('.')};
    EXPECT_EQ(FormatDateText("31.12.2024"), "2024-12-31");
    // Read as day 1, month 2, with the two-digit year 24 taken as 2024.
    EXPECT_EQ(FormatDateText("1.2.24"), "2024-02-01");
    EXPECT_EQ(FormatDateText("hello"), "hello");
    UserFormatSettings = {"M/d/yy", QChar('/')};
    EXPECT_EQ(FormatDateText("12/31/2024"), "2024-12-31");
    // Under month-first settings 31 cannot be a month, so the text comes back unchanged, just as
    // hello does.
    EXPECT_EQ(FormatDateText("31/12/2024"), "31/12/2024");
    UserFormatSettings = saved;
}

TEST(QtFileFilter, LanguageFileFiltersBecomeQtsAndQtsStayAsTheyAre)
{
    const struct
    {
        // A bar marks the label|mask form: pairs are joined with two semicolons, and masks are
        // separated by spaces. A label that already carries its mask does not get it twice. Text
        // without a bar passes through.
        const char *given, *expected;
    } cases[] = {
        {"Excel (*.xls)|*.xls", "Excel (*.xls)"},
        {"Excel|*.xlsx;*.xls|All files|*.*", "Excel (*.xlsx *.xls);;All files (*.*)"},
        {"Text files (*.txt)|*.txt|CSV|*.csv", "Text files (*.txt);;CSV (*.csv)"},
        {"SQLite (*.db)", "SQLite (*.db)"},
        {"Images (*.png *.jpg);;All (*)", "Images (*.png *.jpg);;All (*)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QtFileFilter(QString::fromUtf8(c.given)), QString::fromUtf8(c.expected)) << c.given;
}
