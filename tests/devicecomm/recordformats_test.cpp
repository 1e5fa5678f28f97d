// The pure pieces of the record road: verify-mode texts, the query block, the export line, the
// scheduled download time, and the answer codings the dispatcher reads.
#include "core/settings.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/dispatcher.h"
#include "devicecomm/downloadschedule.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/recorddownload.h"
#include "devicecomm/recordexport.h"
#include "devicecomm/recordstore.h"
#include "export_settings.h"

#include <gtest/gtest.h>

// The values are bit sums: 6 is 4 + 2, password and finger 2, and 72 is 8 + 64, card and iris.
// When both low bits are set, the finger number comes from the upper four bits: 0x53 gives 5, 99
// (0x63) gives 6 and 7 gives 0. The value 3 alone is an exception to this.
TEST(VerifyModeFlags, TextsOfTheValues)
{
    const struct
    {
        int value;
        // The live grid words some values differently from the stored records, so 3, 16 and 192
        // appear once with each setting.
        bool liveGrid;
        const char *text;
    } cases[] = {
        {1, false, "指纹1"},
        {2, false, "指纹2"},
        {3, false, ""},
        {3, true, "Bluetooth"},
        {4, false, "密码"},
        {8, false, "卡"},
        {16, false, "面部"},
        {16, true, "人脸"},
        {64, false, "虹膜"},
        {6, false, "密码+指纹2"},
        {9, false, "卡+指纹1"},
        {12, false, "卡+密码"},
        {24, false, "卡+面部"},
        {72, false, "卡+虹膜"},
        {128, false, "Invalid record"},
        {192, false, ""},
        {192, true, "Open the door via software"},
        {0x53, false, "指纹5"},
        {0x57, false, "密码+指纹5"},
        {0x5B, false, "卡+指纹5"},
        {7, false, "密码+指纹0"},
        {99, false, "指纹6"},
        {100, false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VerifyModeFlags(c.value, c.liveGrid), QString::fromUtf8(c.text)) << c.value;
}

TEST(RecordQuery, EmployeeAndDays)
{
    // An employee or day that is not given is sent as all FF bytes, which stands for no limit.
    const auto query = BuildRecordQuery({});
    for (std::uint8_t b : query.EmployeeId)
        EXPECT_EQ(b, 0xFF);
    for (std::uint8_t b : query.StartTime)
        EXPECT_EQ(b, 0xFF);
    for (std::uint8_t b : query.EndTime)
        EXPECT_EQ(b, 0xFF);

    const auto bounded = BuildRecordQuery({"4711", QDate(2024, 3, 1), QDate(2024, 3, 1)});
    // 4711 is 0x1267, written high byte first into five bytes.
    const std::uint8_t id[5] = {0, 0, 0, 0x12, 0x67};
    EXPECT_EQ(0, std::memcmp(bounded.EmployeeId, id, 5));
    // The first byte is widened before its shift, because a byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    auto be = [](const std::uint8_t *p) { return (std::uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; };
    // 762480000 seconds are 8825 days of 86400, so the count starts at 2000-01-02 00:00. The end
    // lies 86400 later, at the midnight after the last day; that way a range with the same first
    // and last day covers the whole day.
    EXPECT_EQ(be(bounded.StartTime), 762480000u);
    EXPECT_EQ(be(bounded.EndTime), 762566400u);

    // Text that is no number asks for employee 0, not for all employees as a missing id does.
    const auto notANumber = BuildRecordQuery({"abc", std::nullopt, std::nullopt});
    for (std::uint8_t b : notANumber.EmployeeId)
        EXPECT_EQ(b, 0);
}

// ExportRecordLine takes its layout from the global BaseSet, so the fixture saves and restores it.
// No database is needed.
class ExportLineTest : public ::testing::Test
{
protected:
    void SetUp() override { saved = BaseSet; }
    void TearDown() override { BaseSet = saved; }
    TBaseSet saved;
};

// The steps change one shared set of settings and build on each other, so their order matters: the
// widths and switches set in one step still hold in the next.
TEST_F(ExportLineTest, FieldsOrderPaddingAndSeparator)
{
    const QDateTime t(QDate(2024, 3, 1), QTime(8, 0));
    UseExampleExportSettings();
    EXPECT_EQ(ExportRecordLine("4711", t, "3", "I"), "004711;2024-03-01 08:00:00;0I;3");

    // Order 1 puts the terminal before the state, the width of 3 turns 3 into 003, and separator
    // index 6 is a tab.
    BaseSet.ExportOrder = 1;
    BaseSet.LenSensorID = 3;
    BaseSet.SpaceCharIndex = 6;
    EXPECT_EQ(ExportRecordLine("4711", t, "3", "I"), "004711\t2024-03-01 08:00:00\t003\t0I");

    // With both optional fields off, no padding and separator index 0 for none, the id runs
    // straight into the time. In FormatTime mm is the month and nn the minutes, unlike in Qt's own
    // format strings.
    BaseSet.EnableStatus = BaseSet.EnableSensorID = false;
    BaseSet.LenNumber = 0;
    BaseSet.SpaceCharIndex = 0;
    BaseSet.FormatTime = "yyyy/mm/dd hh:nn";
    EXPECT_EQ(ExportRecordLine("4711", t, "3", "I"), "47112024/03/01 08:00");

    // Without a format the time is written in full, but at exactly midnight only the date remains,
    // as the last check shows. Separator index 1 is a comma.
    BaseSet.FormatTime.clear();
    BaseSet.SpaceCharIndex = 1;
    EXPECT_EQ(ExportRecordLine("4711", t, "3", "I"), "4711,2024-03-01 08:00:00");
    EXPECT_EQ(ExportRecordLine("4711", QDateTime(QDate(2024, 3, 1), QTime(0, 0)), "3", "I"), "4711,2024-03-01");
}

// A download is due when its time lies after the previous tick and not after the current one. So
// 08:00 fires for 07:59:58 to 08:00:02, but not for 08:00:00 to 08:00:01. A range that runs past
// midnight wraps around. With no previous tick only the exact second counts, so a program started
// at 08:00:01 does not fire late.
TEST(ScheduledDownload, FiresOnceItsTimeHasPassed)
{
    const struct
    {
        QTime previous, now;
        const char *at;
        bool due;
    } cases[] = {
        {QTime(7, 59, 59), QTime(8, 0, 0), "08:00", true},
        {QTime(7, 59, 58), QTime(8, 0, 2), "08:00", true}, // the exact second was skipped
        {QTime(8, 0, 0), QTime(8, 0, 1), "08:00", false},  // already fired by the tick before
        {QTime(7, 0, 0), QTime(7, 0, 1), "08:00", false},
        {QTime(23, 59, 59), QTime(0, 0, 1), "00:00", true}, // across midnight
        {QTime(23, 59, 58), QTime(0, 0, 1), "23:59", false},
        {QTime(), QTime(8, 0, 0), "08:00", true},
        {QTime(), QTime(8, 0, 1), "08:00", false},
        {QTime(7, 59, 59), QTime(8, 0, 0), "", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ScheduledDownloadDue(c.previous, c.now, c.at), c.due)
            << c.previous.toString().toStdString() << " " << c.now.toString().toStdString() << " " << c.at;
}

TEST(AnswerCodings, PasswordDigitsAdminCardAndPictureKey)
{
    std::uint8_t b[3];
    // The upper four bits hold the number of digits and the lower 20 the value: 1234 has 4 digits
    // and is 0x004D2, giving 40 04 D2; 999999 has 6 and is 0xF423F, giving 6F 42 3F.
    PasswordDigitBytes(0, b);
    EXPECT_EQ(b[0] | b[1] | b[2], 0);
    PasswordDigitBytes(1234, b);
    EXPECT_EQ(b[0], 0x40);
    EXPECT_EQ(b[1], 0x04);
    EXPECT_EQ(b[2], 0xD2);
    PasswordDigitBytes(999999, b);
    EXPECT_EQ(b[0], 0x6F);
    EXPECT_EQ(b[1], 0x42);
    EXPECT_EQ(b[2], 0x3F);

    const std::uint8_t picture[] = {0, 0, 1, 0xE2, 0x40, 0x2A, 0x1B, 0x3C, 0x4D};
    // Each byte becomes two uppercase hex digits with leading zeros kept, so nine bytes give a key
    // of 18 characters.
    EXPECT_EQ(PictureKey(ResultPayload(picture, 9), 0), "000001E2402A1B3C4D");
}

TEST(AnswerCodings, AdminCardAndPassword)
{
    // Result 59 for the current terminal: card 00 00 00 10, password all FF.
    DeviceSession().terminal = TMachineInfo();
    // The index must equal the 5 passed to DispatchDeviceEvent, and the result type must be among
    // those waited for, so that the event counts as the current terminal's awaited answer.
    DeviceSession().terminal.devIndex = 5;
    DeviceSession().waitingResultTypes = {STLX_RES_GET_ADMIN_NUM_PWD};
    const std::uint8_t payload[24] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0xFF, 0xFF, 0xFF, 0xFF};
    DispatchDeviceEvent(DeviceSession(), 5, ResultPayload(payload, 24), STLX_RES_GET_ADMIN_NUM_PWD);
    // The card is read high byte first and kept as decimal text: 00 00 00 10 is 16.
    EXPECT_EQ(DeviceSession().answers.admin.card, "16");
    EXPECT_EQ(DeviceSession().answers.admin.password, "");
    EXPECT_EQ(DeviceSession().terminal.commRet, CommSuccess);
    // The session is shared between tests, so the awaited type is removed again.
    DeviceSession().waitingResultTypes.clear();
}

// This feature depends on the current terminal's firmware as well as the model name: the same
// KR4927 has it with R5.39.80 and not with R5.39.81. It is therefore not a check for that version
// or later.
TEST(ModelSupports, CurrentTerminalsFirmwareForFirmwareR53980)
{
    DeviceSession().terminal = TMachineInfo();
    DeviceSession().terminal.FirmwareVersion = "R5.39.80";
    EXPECT_TRUE(ModelSupports("KR4927", ModelFeature::FirmwareR53980));
    DeviceSession().terminal.FirmwareVersion = "R5.39.81";
    EXPECT_FALSE(ModelSupports("KR4927", ModelFeature::FirmwareR53980));
}
