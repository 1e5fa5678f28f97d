/*
 * Pins down which terminal models support which features, and how clock times are converted
 * between UTC and the entries of a table of Windows time zones. ModelSupports is checked as a
 * plain function of model, feature and firmware text. TTimeZones is built from a zone the test
 * names, which fixes its default entry whatever zone the machine is in; the entries then convert
 * wall-clock times to UTC and back through output parameters.
 */
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/timezones.h"

#include <gtest/gtest.h>

TEST(ModelSupports, EdgeRules)
{
    struct Case
    {
        const char *model;
        ModelFeature feature;
        bool expected;
    };
    // Neighbouring rows show where a match stops: YO57 has FirmwareUpload and YO578 does not, Z8
    // has CountersOnlyWhenAsked and Z8QEX does not. RemoteDoorOpening is granted even to the model
    // XYZ and refused to Z4 and R100, yet an empty model does not get it. The feature values -1, 0
    // and 39 give false.
    const Case cases[] = {
        {"", ModelFeature::AccessBellsMessages, false},
        {"", ModelFeature::RemoteDoorOpening, false},
        {"OJ24", ModelFeature(0), false},
        {"OJ24", ModelFeature::Never15, false},
        {"OJ24", ModelFeature::Never16, false},
        {"OJ24", ModelFeature(39), false},
        {"OJ24", ModelFeature(-1), false},
        {"B3", ModelFeature::RemoteDoorOpening, true},
        {"Z4", ModelFeature::RemoteDoorOpening, false},
        {"RU62X", ModelFeature::RemoteDoorOpening, true},
        {"R100", ModelFeature::RemoteDoorOpening, false},
        {"XYZ", ModelFeature::RemoteDoorOpening, true},
        {"J347", ModelFeature::TenTemplatesPerUser, false},
        {"J8", ModelFeature::TenTemplatesPerUser, true},
        {"ZJ347", ModelFeature::TenTemplatesPerUser, false},
        {"KRU475", ModelFeature::TenTemplatesPerUser, true},
        {"Z8", ModelFeature::CountersOnlyWhenAsked, true},
        {"Z8QEX", ModelFeature::CountersOnlyWhenAsked, false},
        {"J8 QEX", ModelFeature::CountersOnlyWhenAsked, true},
        {"H736A", ModelFeature::CountersOnlyWhenAsked, true},
        {"J8", ModelFeature::AccessBellsMessages, true},
        {"H1", ModelFeature::AccessBellsMessages, true},
        {"A1", ModelFeature::AccessBellsMessages, false},
        {"KO-E6", ModelFeature::AccessBellsMessages, true},
        {"OJ24", ModelFeature::Unused2, false},
        {"RU47", ModelFeature::Unused2, true},
        {"J5", ModelFeature::Unused2, false},
        {"IG100", ModelFeature::CardOnly, true},
        {"RU19E", ModelFeature::CardOnly, true},
        {"RU19", ModelFeature::CardOnly, false},
        {"J8", ModelFeature::Unused7, true},
        {"J8LUMA", ModelFeature::Unused7, false},
        {"J8QEX", ModelFeature::Unused7, false},
        {"KR4927", ModelFeature::BellCodedZeroThree, true},
        {"KR4927K", ModelFeature::BellCodedZeroThree, false},
        {"KO-E6", ModelFeature::Unused9, true},
        {"KO-E6J347", ModelFeature::Unused9, false},
        {"J8", ModelFeature::NoUtf16Texts, true},
        {"D6Q", ModelFeature::NoUtf16Texts, false},
        {"D2KORA", ModelFeature::NoUtf16Texts, false},
        {"D2", ModelFeature::NoUtf16Texts, true},
        {"B3", ModelFeature::AdminCard, true},
        {"J8", ModelFeature::NetworkFingerEnrolment, false},
        {"J8QEX", ModelFeature::NetworkFingerEnrolment, true},
        {"OJ24", ModelFeature::NetworkFingerEnrolment, true},
        {"LIQ1", ModelFeature::NoThirdConfigBlock, true},
        {"UKTA4617", ModelFeature::NoThirdConfigBlock, true},
        {"UKTA", ModelFeature::NoThirdConfigBlock, false},
        {"ABCQEX", ModelFeature::FirmwareUpload, true},
        {"YO57", ModelFeature::FirmwareUpload, true},
        {"YO578", ModelFeature::FirmwareUpload, false},
        {"Z1", ModelFeature::FirmwareUpload, true},
        {"MIRU2YX", ModelFeature::TemperaturePhotos, true},
        {"MIRU2", ModelFeature::TemperaturePhotos, false},
        {"SUXO9KYA", ModelFeature::TemperaturePhotos, true},
        {"YU38", ModelFeature::FaceTerminal, true},
        {"YI71", ModelFeature::FaceTerminal, true},
        {"OJ24", ModelFeature::FaceTerminal, false},
        {"j8", ModelFeature::AccessBellsMessages, false}, // designations are compared case-sensitively
    };
    // The firmware argument stays empty, so these answers rest on model and feature alone.
    for (const Case &c : cases)
        EXPECT_EQ(ModelSupports(c.model, c.feature, {}), c.expected) << c.model << " feature " << int(c.feature);
}

// Both parts have to fit: R5.39.81 fails for the right model, and KR4927K fails with the right
// firmware, so a model that merely begins with KR4927 is not enough.
TEST(ModelSupports, FirmwareDecidesFirmwareR53980)
{
    EXPECT_TRUE(ModelSupports("KR4927", ModelFeature::FirmwareR53980, "R5.39.80"));
    EXPECT_FALSE(ModelSupports("KR4927", ModelFeature::FirmwareR53980, "R5.39.81"));
    EXPECT_FALSE(ModelSupports("KR4927K", ModelFeature::FirmwareR53980, "R5.39.80"));
}

TEST(TimeZones, ListIsKeyedByWindowsDisplayNames)
{
    const TTimeZones zones(QTimeZone("Asia/Shanghai"));
    // The lower-case spelling finds the same entry as the capitalised one used further down, so
    // the lookup ignores case.
    const TTimeZone *beijing = zones.FindTimeZone("(utc+08:00) beijing, chongqing, hong kong, urumqi");
    ASSERT_NE(beijing, nullptr);
    EXPECT_EQ(beijing->TimeZoneName(), "China Standard Time");
    EXPECT_EQ(beijing->Dlt(), "China Daylight Time");
    ASSERT_NE(zones.DefaultTimeZone(), nullptr);
    // The pointers are equal, so the default is the list's own entry and not a copy of it.
    EXPECT_EQ(zones.DefaultTimeZone(), beijing);
    // An unknown name gives a null pointer, even though its (UTC+08:00) part fits an existing
    // entry.
    EXPECT_EQ(zones.FindTimeZone("(UTC+08:00) Nowhere"), nullptr);
    EXPECT_GT(zones.TimeZoneList().size(), 120u);
}

// The computer's own zone is found whatever name its time-zone database gives it: the current names
// that the Windows table does not list (Asia/Kolkata where it lists Asia/Calcutta), UTC, and zones
// known only by their offsets and rules.
TEST(TimeZones, TheComputersZoneIsFoundUnderAnyOfItsNames)
{
    // Several names may lead to one entry: Asia/Kolkata and Asia/Calcutta both give India Standard
    // Time.
    const struct
    {
        const char *iana;
        const char *windows;
    } cases[] = {
        {"Europe/Berlin", "W. Europe Standard Time"},
        {"Asia/Kolkata", "India Standard Time"},
        {"Asia/Calcutta", "India Standard Time"},
        {"Asia/Ho_Chi_Minh", "SE Asia Standard Time"},
        {"Europe/Kyiv", "FLE Standard Time"},
        {"America/Argentina/Buenos_Aires", "Argentina Standard Time"},
        {"America/Argentina/Cordoba", "Argentina Standard Time"},
        {"Asia/Kathmandu", "Nepal Standard Time"},
        {"Asia/Yangon", "Myanmar Standard Time"},
        {"UTC", "UTC"},
        {"Etc/UTC", "UTC"},
        {"America/New_York", "Eastern Standard Time"},
        {"Asia/Shanghai", "China Standard Time"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.iana);
        const QTimeZone own(c.iana);
        // Whether a name exists depends on the time-zone data Qt finds on the machine. An invalid
        // zone ends the test here instead of showing up later as a wrong default.
        ASSERT_TRUE(own.isValid());
        const TTimeZones zones(own);
        ASSERT_NE(zones.DefaultTimeZone(), nullptr);
        EXPECT_EQ(zones.DefaultTimeZone()->TimeZoneName(), QString::fromLatin1(c.windows));
    }
    // A zone of no name the table knows: found by its offsets and daylight-saving rules.
    const TTimeZones custom(QTimeZone(QByteArray("Stellanox/Custom"), 5 * 3600 + 1800, "custom", "IST"));
    // 5 * 3600 + 1800 is 19800 seconds, that is UTC+05:30, and a zone made this way has no
    // daylight saving. Windows also has Sri Lanka Standard Time at this offset, so the expected
    // name fixes which entry is taken.
    ASSERT_NE(custom.DefaultTimeZone(), nullptr);
    EXPECT_EQ(custom.DefaultTimeZone()->TimeZoneName(), "India Standard Time");
}

// Wall-clock times of any zone are handed over as they stand, also where they fall into the
// computer's own daylight-saving gap (the suite runs this test under several TZ values).
TEST(TimeZones, ConvertedTimesNeverPassThroughTheComputersZone)
{
    const TTimeZones zones(QTimeZone("UTC"));
    const TTimeZone *tokyo = zones.FindTimeZone("(UTC+09:00) Osaka, Sapporo, Tokyo");
    ASSERT_NE(tokyo, nullptr);
    // 17:30 UTC plus nine hours is 02:30 on the next day: 31 March 2024, when Berlin skips 02:00
    // to 03:00, and 10 March 2024, when New York does.
    for (const QDateTime &utc :
         {QDateTime(QDate(2024, 3, 30), QTime(17, 30), Qt::UTC), QDateTime(QDate(2024, 3, 9), QTime(17, 30), Qt::UTC)}) {
        QDateTime local;
        ASSERT_TRUE(tokyo->UTCToLocalDateTime(utc, local));
        ASSERT_TRUE(local.isValid());
        EXPECT_EQ(local.time(), QTime(2, 30)); // Berlin's and New York's gap hour
        EXPECT_EQ(local.date(), utc.date().addDays(1));
        QDateTime back;
        ASSERT_TRUE(tokyo->LocalDateTimeToUTC(local, back));
        // Date and time are compared separately, because == on QDateTime compares points in time,
        // which would bring in the computer's zone for a value marked as local time.
        EXPECT_EQ(back.date(), utc.date());
        EXPECT_EQ(back.time(), utc.time());
    }
}

TEST(TimeZones, TerminalClockConversion)
{
    // The computer one hour ahead of UTC, the terminal eight hours ahead, neither with daylight saving.
    const TTimeZones zones(QTimeZone("Africa/Lagos"));
    ASSERT_NE(zones.DefaultTimeZone(), nullptr);
    const TTimeZone *terminal = zones.FindTimeZone("(UTC+08:00) Beijing, Chongqing, Hong Kong, Urumqi");
    ASSERT_NE(terminal, nullptr);
    // No zone is given, so Qt marks this value as the machine's local time; the conversion has to
    // read its digits as Lagos time all the same.
    const QDateTime now(QDate(2026, 7, 1), QTime(10, 0));
    QDateTime utc, sent;
    ASSERT_TRUE(zones.DefaultTimeZone()->LocalDateTimeToUTC(now, utc));
    EXPECT_EQ(utc, QDateTime(QDate(2026, 7, 1), QTime(9, 0), Qt::UTC));
    // 10:00 in Lagos is 09:00 UTC, and eight hours more make 17:00 at the terminal, still on 1
    // July.
    ASSERT_TRUE(terminal->UTCToLocalDateTime(utc, sent));
    EXPECT_EQ(sent.date(), QDate(2026, 7, 1));
    EXPECT_EQ(sent.time(), QTime(17, 0));

    // The computer's own zone converts there and back to the same wall-clock time.
    const TTimeZones berlin(QTimeZone("Europe/Berlin"));
    const TTimeZone *own = berlin.DefaultTimeZone();
    ASSERT_NE(own, nullptr);
    // One winter and one summer date cover both offsets of Berlin: 08:30 is 07:30 UTC in January
    // and 06:30 UTC in July. Both lie far from a clock change, where a wall-clock time can be
    // missing or occur twice.
    for (const QDateTime &t : {QDateTime(QDate(2026, 1, 15), QTime(8, 30)), QDateTime(QDate(2026, 7, 15), QTime(8, 30))}) {
        QDateTime back;
        ASSERT_TRUE(own->LocalDateTimeToUTC(t, utc));
        ASSERT_TRUE(own->UTCToLocalDateTime(utc, back));
        EXPECT_EQ(back.date(), t.date());
        EXPECT_EQ(back.time(), t.time());
    }
}
