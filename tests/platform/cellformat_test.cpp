/*
 * Checks the text a number takes under a spreadsheet format code, mostly with tables of value,
 * format and expected text. Dates are ordinary doubles counting days, with the time of day as the
 * fraction, so the format alone decides whether a value is shown as a date. FormatCellNumber takes
 * the code with each call, BuiltInNumberFormat supplies the code for a numbered format, and
 * CellNumberFormat reads a code once for many values. What day a number means depends on the date
 * system, which is the 1900 one unless From1904 is passed.
 */
#include "platform/cellformat.h"

#include <gtest/gtest.h>

namespace {

// Both texts are UTF-8 and have to go through QString::fromUtf8, as some hold characters such as
// the euro sign or Chinese weekdays.
struct FormatCase
{
    double value;
    const char *format;
    const char *shown;
};

// Serial day numbers of the 1900 system: 2024-03-05 is 45356.
double At(int hour, int minute, double second)
{
    // At(8, 30, 0) is 45356 + 8.5 / 24, about 45356.354167.
    return DateTimeSerial(2024, 3, 5, hour, minute, second);
}

TEST(CellFormat, NumbersShowAsTheSpreadsheetShowsThem)
{
    // Rounding goes by the decimal digits: 2.675 is stored slightly below that value and must
    // still give 2.68. A comma at the end of the digits divides by a thousand, so 1234567 becomes
    // 1234.567 and shows as 1,235. With three places before the point, the exponent moves in steps
    // of three: 12345 is 12.3E+3.
    const FormatCase cases[] = {
        {1234, "General", "1234"},
        {1234, "", "1234"},
        {1234.5, "General", "1234.5"},
        {-42, "General", "-42"},
        {0.1 + 0.2, "General", "0.3"},
        {1.0 / 3, "General", "0.333333333333333"},
        {13800138000, "General", "13800138000"},
        {1e20, "General", "1E+20"},
        {1.5e-10, "General", "1.5E-10"},
        {1234.5, "0.00", "1234.50"},
        {2.675, "0.00", "2.68"},
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {0, "#,##0", "0"},
        {999.999, "#,##0.00", "1,000.00"},
        {-1234.5, "#,##0.00;(#,##0.00)", "(1,234.50)"},
        {-5, "0", "-5"},
        {0, "0.00;-0.00;\"zero\"", "zero"},
        {0.125, "0.0%", "12.5%"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.00012, "0.0E+00", "1.2E-04"},
        {12345, "##0.0E+0", "12.3E+3"},
        {0.5, "#.##", ".5"},
        {1, "0.0#", "1.0"},
        {1.25, "0.0#", "1.25"},
        {5551234, "000-0000", "555-1234"},
        {7, "000", "007"},
        {1234567, "#,##0,", "1,235"},
        {3.5, "[$€-407]#,##0.00", "€3.50"},
        {12, "\"No. \"0", "No. 12"},
        {12, "[Red]0_);[Red](0)", "12"},
        {12, "@", "12"},
        {1.5, "# ?/?", "1.5"},
        {1, "\"TRUE\";\"TRUE\";\"FALSE\"", "TRUE"},
        {0, "\"TRUE\";\"TRUE\";\"FALSE\"", "FALSE"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(FormatCellNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.shown))
            << c.value << " as " << c.format;
}

// The letters mm mean minutes next to hours or seconds and the month elsewhere. A value that is no
// date in the system, such as -1 or one past the year 9999, shows as a plain number.
TEST(CellFormat, DatesAndTimesShowByTheirFormat)
{
    // Seconds round to the precision shown and carry upwards, so 10:59:59.6 becomes 11:00:00.
    // Without seconds in the format the time is cut, so 10:59:59.9 stays 10:59. [h] counts hours
    // beyond a day: 1.5 days are 36 hours.
    const FormatCase cases[] = {
        {45356, "yyyy-mm-dd", "2024-03-05"},
        {45356, "YYYY-MM-DD", "2024-03-05"},
        {45356, "yyyy\\-mm\\-dd", "2024-03-05"},
        {At(8, 30, 15), "yyyy/m/d h:mm:ss", "2024/3/5 8:30:15"},
        {At(8, 30, 0), "HH:MM", "08:30"},
        {At(13, 5, 0), "h:mm AM/PM", "1:05 PM"},
        {At(0, 5, 0), "h:mm AM/PM", "12:05 AM"},
        {At(13, 5, 0), "h:mm a/p", "1:05 p"},
        {45356, "dddd, mmmm d, yyyy", "Tuesday, March 5, 2024"},
        {45356, "ddd d mmm yy", "Tue 5 Mar 24"},
        {45356, "mmm-yy", "Mar-24"},
        {45356, "mmmmm", "M"},
        {1.5, "[h]:mm:ss", "36:00:00"},
        {(62.34) / 86400.0, "mm:ss.0", "01:02.3"},
        {At(10, 59, 59.9), "hh:mm", "10:59"},
        {At(10, 59, 59.6), "hh:mm:ss", "11:00:00"},
        {45356.3541666667, "yyyy/mm/dd hh:mm", "2024/03/05 08:30"},
        {45356, "aaaa", "星期二"},
        {-1, "yyyy-mm-dd", "-1"},
        {3e6, "yyyy-mm-dd", "3000000"},
        // The 1900 system: day 1 is 1900-01-01 and counts a 29 February 1900.
        {1, "yyyy-mm-dd", "1900-01-01"},
        {60, "yyyy-mm-dd", "1900-02-29"},
        {61, "yyyy-mm-dd", "1900-03-01"},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(FormatCellNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.shown))
            << c.value << " as " << c.format;
}

TEST(CellFormat, BuiltInFormatsFollowTheSuite)
{
    struct BuiltIn
    {
        int id;
        double value;
        const char *shown;
    };
    const BuiltIn cases[] = {
        {0, 1234, "1234"},
        {2, 1234, "1234.00"},
        {4, 1234.5, "1,234.50"},
        {10, 0.5, "50.00%"},
        {14, 45356, "2024-03-05"},
        {20, At(8, 30, 0), "8:30"},
        {22, At(8, 30, 0), "2024-03-05 8:30"},
        {31, 45356, "2024年3月5日"},
        {34, At(13, 5, 0), "下午1时05分"},
        {46, 1.25, "30:00:00"},
        {49, 12, "12"},
    };
    for (const BuiltIn &c : cases)
        EXPECT_EQ(FormatCellNumber(c.value, BuiltInNumberFormat(c.id)), QString::fromUtf8(c.shown)) << "id " << c.id;
    // An id without a format gives an empty string, which formats like General.
    EXPECT_EQ(BuiltInNumberFormat(200), QString());
    EXPECT_TRUE(IsDateFormat(BuiltInNumberFormat(14)));
    EXPECT_TRUE(IsDateFormat(QStringLiteral("[h]:mm")));
    EXPECT_FALSE(IsDateFormat(QStringLiteral("#,##0.00")));
    // Letters inside quotes are plain text, so the d and y of "day" do not make this a date
    // format.
    EXPECT_FALSE(IsDateFormat(QStringLiteral("\"day\" 0")));
}

// The two systems lie 1462 days apart: 2024-03-05 is 45356 in one and 43894 in the other. The 1904
// system starts at day 0, the 1900 system at day 1.
TEST(CellFormat, The1904SystemCountsFromItsOwnStart)
{
    EXPECT_EQ(FormatCellNumber(0, QStringLiteral("yyyy-mm-dd"), DateSystem::From1904), QStringLiteral("1904-01-01"));
    EXPECT_EQ(FormatCellNumber(43894, QStringLiteral("yyyy-mm-dd"), DateSystem::From1904), QStringLiteral("2024-03-05"));
    EXPECT_DOUBLE_EQ(DateTimeSerial(2024, 3, 5, 0, 0, 0, DateSystem::From1904), 43894);
    EXPECT_DOUBLE_EQ(DateTimeSerial(2024, 3, 5, 12, 0, 0), 45356.5);
    EXPECT_DOUBLE_EQ(DateTimeSerial(1900, 1, 1, 0, 0, 0), 1);
}

TEST(CellFormat, AFormatReadOnceShowsEveryValueByItsSection)
{
    // One reading serves every value, whichever of its sections a value takes, in any order.
    const CellNumberFormat sections(QStringLiteral("#,##0.00;(#,##0.00);\"zero\""));
    const CellNumberFormat stamp(QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    const CellNumberFormat general(QStringLiteral("General"));
    // The section is chosen by the value before rounding: 0.004 is above zero, so it takes the
    // first section and shows 0.00, not the text for zero.
    const struct
    {
        // A reference, so that the cases share the three readings above and do not work on copies.
        const CellNumberFormat &format;
        double value;
        const char *shown;
    } cases[] = {
        {sections, 1234.5, "1,234.50"},
        {sections, -2, "(2.00)"},
        {sections, 0, "zero"},
        {sections, 0.004, "0.00"},
        {sections, -1234.5, "(1,234.50)"},
        {stamp, 45356.5, "2024-03-05 12:00:00"},
        {stamp, 45357.25, "2024-03-06 06:00:00"},
        {stamp, -1, "-1"},
        {general, 0.5, "0.5"},
        {general, 1e20, "1E+20"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.format.Format(c.value), QString::fromUtf8(c.shown)) << c.shown;
    // IsDate() speaks of the format and not of a value: stamp is a date format although it showed
    // -1 as a plain number.
    EXPECT_TRUE(stamp.IsDate());
    EXPECT_FALSE(sections.IsDate());
    EXPECT_TRUE(general.IsGeneral());
    EXPECT_FALSE(general.IsDate());
    EXPECT_TRUE(CellNumberFormat().IsGeneral());
    EXPECT_EQ(CellNumberFormat(QStringLiteral("@")).Format(7), QStringLiteral("7"));
}

} // namespace
