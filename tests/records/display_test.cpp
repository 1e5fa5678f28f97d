// The display rules of the records grid.
#include "attendance/records/recorddisplay.h"
#include "core/db/query.h"

#include <gtest/gtest.h>

namespace {

// The flag is given as text, as VerifyModeText takes it, and an empty expected text means nothing
// is shown.
struct VerifyCase
{
    const char *attFlag;
    const char *text;
};

TEST(RecordDisplay, VerificationModeTexts)
{
    const RecordTexts texts = RecordTexts::Load();
    // The flag is a sum of bits: 1 and 2 are fingers, 4 the password, 8 the card, 16 the face, 32
    // and 64 both the iris. So 20 is 16 + 4 and 72 is 64 + 8. When both low bits are set in a
    // value above 3, the finger number is the value divided by 16: 35 / 16 gives 2 and 147 / 16
    // gives 9. The bits 4 and 8 still count then, but 16 no longer means the face: 23 is password
    // and finger 1.
    const VerifyCase cases[] = {
        {"1", "指纹1"},
        {"2", "指纹2"},
        {"3", ""},
        {"4", "密码"},
        {"5", "密码+指纹1"},
        {"6", "密码+指纹2"},
        {"8", "卡"},
        {"9", "卡+指纹1"},
        {"10", "卡+指纹2"},
        {"12", "卡+密码"},
        {"16", "人脸"},
        {"20", "密码+人脸"},
        {"24", "卡+人脸"},
        {"32", "虹膜"},
        {"64", "虹膜"},
        {"40", "卡+虹膜"},
        {"72", "卡+虹膜"},
        {"128", "Invalid record"},
        {"0", ""},
        {"abc", ""},
        // Finger numbers above the mode bits: the override for values above 3 with both low bits.
        {"19", "指纹1"},
        {"23", "密码+指纹1"},
        {"27", "卡+指纹1"},
        {"35", "指纹2"},
        {"147", "指纹9"},
    };
    for (const VerifyCase &c : cases)
        EXPECT_EQ(VerifyModeText(QString::fromUtf8(c.attFlag), texts), QString::fromUtf8(c.text)) << c.attFlag;
}

TEST(RecordDisplay, TemperatureMaskAndReasonTexts)
{
    const RecordTexts texts = RecordTexts::Load();
    // 36.5 * 9 / 5 + 32 = 97.7.
    EXPECT_EQ(TemperatureText(36.5, true), "97.7");
    // A value that is no number counts as 0 degrees Celsius, hence 32.0; null does the same.
    EXPECT_EQ(TemperatureText(QStringLiteral("not a number"), true), "32.0");
    EXPECT_EQ(TemperatureText(QVariant(), true), "32.0");
    EXPECT_EQ(TemperatureText(36.5, false), "36.5");
    EXPECT_EQ(TemperatureText(-10.0, true), "14.0");

    // Grid and export differ for codes they do not know: for 7 the grid shows the stored text,
    // while the export says "not checked".
    const struct
    {
        const char *stored, *grid, *exported;
    } masks[] = {
        {"0", "没戴", "没戴"}, {"1", "戴了", "戴了"}, {"2", "没检测", "没检测"}, {"7", "7", "没检测"}, {"", "", "没检测"},
    };
    for (const auto &m : masks) {
        EXPECT_EQ(GridMaskText(QString::fromUtf8(m.stored), texts), QString::fromUtf8(m.grid)) << m.stored;
        EXPECT_EQ(ExportMaskText(QString::fromUtf8(m.stored), texts), QString::fromUtf8(m.exported)) << m.stored;
    }

    // The reasons are bits, joined in rising order: 5 is 1 + 4 and leaves out the middle text.
    const struct
    {
        const char *stored, *text;
    } reasons[] = {
        {"0", ""},
        {"1", "温度异常"},
        {"2", "未戴口罩"},
        {"4", "没有权限"},
        {"7", "温度异常 + 未戴口罩 + 没有权限"},
        {"5", "温度异常 + 没有权限"},
        {"x", ""},
    };
    for (const auto &r : reasons)
        EXPECT_EQ(WhyNoOpenText(QString::fromUtf8(r.stored), texts), QString::fromUtf8(r.text)) << r.stored;
}

TEST(RecordDisplay, TimesAreShownAsStoredWallClock)
{
    EXPECT_EQ(RecordTimeText("2024-03-31 02:30:00"), "2024-03-31 02:30:00"); // in a daylight-saving gap of Europe
    // A date without a time is shown as midnight, and a text that cannot be read as a time stays
    // as it is.
    EXPECT_EQ(RecordTimeText("2024-03-05"), "2024-03-05 00:00:00");
    EXPECT_EQ(RecordTimeText("garbled"), "garbled");
}

TEST(RecordDisplay, GridRowAndColumns)
{
    // The fields must be defined before the table is opened, and values are set between append and
    // post.
    TMemTable rows;
    rows.defineFields("Userid s20; UserCode s20; CheckTime s19; AttFlag i; temperature f; mask i; whynoopen i");
    rows.open();
    rows.append();
    rows.setValue("Userid", "42");
    rows.setValue("UserCode", "E42");
    rows.setValue("CheckTime", "2024-10-27 02:30:00");
    // One field feeds two columns: the number itself, and the mode text worked out from 23 = 16 +
    // 4 + 3.
    rows.setValue("AttFlag", 23);
    rows.setValue("temperature", 36.5);
    rows.setValue("mask", 1);
    rows.setValue("whynoopen", 3);
    rows.post();
    // The true asks for Fahrenheit, which turns the stored 36.5 into 97.7.
    const RecordGridDisplay display(rows, true);
    const DataRow &row = *rows.currentRow();
    EXPECT_EQ(display.text(ColUserCode, row), "E42");
    EXPECT_EQ(display.text(ColUserid, row), "42");
    EXPECT_EQ(display.text(ColCheckTime, row), "2024-10-27 02:30:00");
    EXPECT_EQ(display.text(ColAttFlag, row), "23");
    EXPECT_EQ(display.text(ColVerifyMode, row), QString::fromUtf8("密码+指纹1"));
    EXPECT_EQ(display.text(ColTemperature, row), "97.7");
    EXPECT_EQ(display.text(ColMask, row), QString::fromUtf8("戴了"));
    EXPECT_EQ(display.text(ColWhyNoOpen, row), QString::fromUtf8("温度异常 + 未戴口罩"));
    EXPECT_EQ(display.text(ColDuty, row), ""); // a column the rows lack

    // The rows have no field for this text, as it is derived from AttFlag.
    EXPECT_FALSE(RecordGridColumns()[ColVerifyMode].sortable);
    EXPECT_EQ(RecordGridCaption(ColCheckTime), QString::fromUtf8("日期/时间"));
    EXPECT_EQ(RecordGridCaption(ColAttFlag), "");
    // Temperature and mask each follow their own switch, and the reason column appears when either
    // is on. The verification column does not depend on them.
    const struct
    {
        bool temperature, mask, showTemperature, showMask, showExplain;
    } visibility[] = {
        {false, false, false, false, false},
        {true, false, true, false, true},
        {false, true, false, true, true},
        {true, true, true, true, true},
    };
    for (const auto &v : visibility) {
        EXPECT_EQ(RecordGridColumnVisible(ColTemperature, v.temperature, v.mask), v.showTemperature);
        EXPECT_EQ(RecordGridColumnVisible(ColMask, v.temperature, v.mask), v.showMask);
        EXPECT_EQ(RecordGridColumnVisible(ColWhyNoOpen, v.temperature, v.mask), v.showExplain);
        EXPECT_TRUE(RecordGridColumnVisible(ColVerifyMode, v.temperature, v.mask));
    }
}

} // namespace
