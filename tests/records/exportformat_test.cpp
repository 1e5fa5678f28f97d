// The texts of the record export: options, fields, lines and headers.
#include "attendance/records/exportwriter.h"
#include "attendance/records/recordexportformat.h"
#include "core/db/query.h"
#include "platform/inifile.h"
#include "tests/support/scriptedoperator.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One V_Record row as the record query loads it.
struct RecordRowFixture
{
    // FormatRecordLine is given the whole table and formats its current row, which is the one row
    // posted here.
    TMemTable rows;
    // Only the id and the code vary; the expected lines of the tests rest on the fixed values
    // below.
    explicit RecordRowFixture(const QString &userId = "42", const QString &userCode = "E7")
    {
        rows.defineFields("Logid i; Userid s20; UserCode s20; Name s50; CheckTime s19; Sensorid i; ClientName s50;"
                          "StatusChar s10; StatusText s50; DeptName s50; Duty s50; WorkType i; AttFlag i; OpenDoorFlag i;"
                          "temperature f; mask i; whynoopen i");
        rows.open();
        rows.append();
        rows.setValue("Logid", 1);
        rows.setValue("Userid", userId);
        rows.setValue("UserCode", userCode);
        rows.setValue("Name", QString::fromUtf8("张三"));
        // Month, day, hour, minute and second are all single digits, so a pattern that pads can be
        // told from one that does not.
        rows.setValue("CheckTime", "2024-03-05 08:07:09");
        rows.setValue("Sensorid", 3);
        // The comma makes this value need quotes in a CSV file, but not in a text file.
        rows.setValue("ClientName", "Gate, north");
        rows.setValue("StatusChar", "I");
        rows.setValue("StatusText", QString::fromUtf8("上班"));
        rows.setValue("WorkType", 4);
        rows.setValue("AttFlag", 8);
        rows.setValue("OpenDoorFlag", 1);
        rows.setValue("temperature", 36.5);
        rows.setValue("mask", 0);
        rows.setValue("whynoopen", 2);
        rows.post();
    }
};

// The fields are a sum of bits, one for each column: 89 is 64 + 16 + 8 + 1, which gives the id,
// time, device number and status, in rising order of the bits. The repeat count and the id length
// are texts, as the options hold them. The file format is not set here, since FormatRecordLine
// takes it as an argument of its own.
RecordExportOptions Options(int fields, int separator, const QString &repeat, const QString &idLength = "0",
                            const QString &pattern = "yyyy-mm-dd hh:mm:ss")
{
    RecordExportOptions o;
    o.fields = fields;
    o.separatorIndex = separator;
    o.separatorLength = repeat;
    o.userIdLength = idLength;
    o.dateTimeFormat = pattern;
    return o;
}

// Positions in the list of separators, as separatorIndex holds them.
constexpr int Tab = 5, Space = 6, Comma = 0;

TEST(RecordExportFormat, ExportLines)
{
    // An id length of 0 leaves the id as stored. Otherwise nine zeros go in front and the last
    // characters up to that length are kept: 6 turns 42 into 000042, 2 cuts 345 to 45, and 12
    // finds no more than the eleven characters 00000000042. The code is treated the same way only
    // where it is the first field of a text file.
    const struct
    {
        const char *what;
        // In a time pattern mm means the month, but the minute when it follows the hour:
        // yyyy/mm/dd hh:mm gives 2024/03/05 08:07. The letter n is always the minute, and capitals
        // work like small letters. A separator length of 0 joins the fields directly, so 42 and
        // 2024 run together as 422024.
        RecordExportOptions options;
        // CSV uses a single comma whatever the options say: Tab with a length of 3 still gives one
        // comma. It also quotes fields that hold a comma, which a text file leaves bare.
        RecordFileFormat format;
        const char *userId;
        const char *line;
    } cases[] = {
        {"mask 89, Tab once", Options(89, Tab, "1"), RecordFileFormat::Text, "42", "42\t2024-03-05 08:07:09\t3\tI"},
        {"mask 89, three blanks", Options(89, Space, "3"), RecordFileFormat::Text, "42", "42   2024-03-05 08:07:09   3   I"},
        {"separator length 0", Options(89, Comma, "0"), RecordFileFormat::Text, "42", "422024-03-05 08:07:093I"},
        {"id padded to 6", Options(1, Comma, "1", "6"), RecordFileFormat::Text, "42", "000042"},
        {"id cut to 2", Options(1, Comma, "1", "2"), RecordFileFormat::Text, "345", "45"},
        {"id as stored with 0", Options(1, Comma, "1", "0"), RecordFileFormat::Text, "42", "42"},
        {"id longer than nine zeros", Options(1, Comma, "1", "12"), RecordFileFormat::Text, "42", "00000000042"},
        {"work code and flags", Options(3072, Comma, "1"), RecordFileFormat::Text, "42", "4,8"},
        {"pattern with slashes", Options(8, Comma, "1", "0", "yyyy/mm/dd hh:mm"), RecordFileFormat::Text, "42",
         "2024/03/05 08:07"},
        {"fourteen digits", Options(8, Comma, "1", "0", "yyyymmddhhmmss"), RecordFileFormat::Text, "42", "20240305080709"},
        {"month and day unpadded", Options(8, Comma, "1", "0", "yyyy-m-d hh:mm:ss"), RecordFileFormat::Text, "42",
         "2024-3-5 08:07:09"},
        {"two-digit year, capitals", Options(8, Comma, "1", "0", "YY-MM-DD HH:NN"), RecordFileFormat::Text, "42",
         "24-03-05 08:07"},
        {"time unpadded", Options(8, Comma, "1", "0", "d/m/yyyy h:n:s"), RecordFileFormat::Text, "42", "5/3/2024 8:7:9"},
        {"CSV quotes a comma of the time pattern", Options(1 | 8, Comma, "1", "0", "yyyy,mm"), RecordFileFormat::Csv, "42",
         "42,\"2024,03\""},
        {"code first: padded", Options(2, Comma, "1", "6"), RecordFileFormat::Text, "42", "0000E7"},
        {"code after the id: not padded", Options(3, Comma, "1", "6"), RecordFileFormat::Text, "42", "000042,E7"},
        {"code in a workbook: not padded", Options(2, Comma, "1", "6"), RecordFileFormat::Excel, "42", "E7"},
        {"CSV quotes a comma", Options(1 | 32, Tab, "3"), RecordFileFormat::Csv, "42", "42,\"Gate, north\""},
        {"text keeps the comma", Options(1 | 32, Comma, "1"), RecordFileFormat::Text, "42", "42,Gate, north"},
        {"door, temperature, mask, remark", Options(4096 | 8192 | 16384 | 32768, Comma, "1"), RecordFileFormat::Text, "42",
         "1,36.5,没戴,未戴口罩"},
        {"name and status name", Options(4 | 128, Comma, "1"), RecordFileFormat::Text, "42", "张三,上班"},
    };
    for (const auto &c : cases) {
        // A new table for every case, since the id is set when the row is built.
        RecordRowFixture f(QString::fromUtf8(c.userId));
        EXPECT_EQ(FormatRecordLine(f.rows, c.options, c.format, false), QString::fromUtf8(c.line)) << c.what;
    }
}

TEST(RecordExportFormat, StoredTimesInOtherFormsAndNone)
{
    // A stored time that can be read is written anew with the pattern: the T, the blanks around it
    // and missing seconds do no harm, and a missing time becomes midnight. 30 February is no date,
    // so it is passed on as stored and not moved into March.
    const struct
    {
        const char *stored;
        const char *line;
    } cases[] = {
        {"2024-03-05 08:07:09", "2024-3-5 08:07:09"},
        {"2024-03-05", "2024-3-5 00:00:00"},
        {"2024-03-05T08:07:09", "2024-3-5 08:07:09"},
        {" 2024-03-05 08:07 ", "2024-3-5 08:07:00"},
        {"2024-02-30 08:07:09", "2024-02-30 08:07:09"},
        {"not a time", "not a time"},
        {"", ""},
    };
    for (const auto &c : cases) {
        RecordRowFixture f;
        f.rows.edit();
        f.rows.setValue("CheckTime", QString::fromUtf8(c.stored));
        f.rows.post();
        // The pattern has an unpadded month and day, so a time that was formatted (2024-3-5)
        // differs from one passed through (2024-02-30).
        EXPECT_EQ(FormatRecordLine(f.rows, Options(8, Comma, "1", "0", "yyyy-m-d hh:mm:ss"), RecordFileFormat::Text, false),
                  QString::fromUtf8(c.line))
            << c.stored;
    }
}

TEST(RecordExportFormat, FahrenheitAndEmptyValues)
{
    RecordRowFixture f;
    EXPECT_EQ(FormatRecordLine(f.rows, Options(8192, Comma, "1"), RecordFileFormat::Text, true), "97.7");
    f.rows.edit();
    f.rows.setValue("UserCode", QVariant());
    f.rows.setValue("Duty", QVariant());
    // Null is not the same as the stored 0, which gives "not worn" in the lines above.
    f.rows.setValue("mask", QVariant());
    f.rows.post();
    // An empty code gives the id; an empty value an empty text; an empty mask "not checked".
    EXPECT_EQ(FormatRecordLine(f.rows, Options(2 | 512 | 16384, Comma, "1"), RecordFileFormat::Text, false),
              QString::fromUtf8("42,,没检测"));
}

TEST(RecordExportFormat, HeadersAndCsvQuoting)
{
    // Headings are joined by single commas, whatever separator the options hold: a tab here, two
    // blanks in the next check.
    EXPECT_EQ(FormatRecordHeader(Options(89, Tab, "1")), QString::fromUtf8("考勤号,日期/时间,机器号,状态"));
    EXPECT_EQ(FormatRecordHeader(Options(3072, Space, "2")), QString::fromUtf8("工作码,验证方式编码"));
    EXPECT_EQ(CsvField("plain"), "plain");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    // Quotes inside a field are doubled before the whole is put in quotes.
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    // A line break needs quotes as well, or the record would end in the middle of the field.
    EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
}

TEST(RecordExportFormat, SettingsInAttIni)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("Att.ini"));
    // Nothing has been written to the file yet, so these are the values used for missing keys.
    const RecordExportOptions defaults = LoadExportSettings(ini);
    EXPECT_EQ(defaults.fields, 89); // the default 45 is read as 89
    EXPECT_EQ(defaults.formatIndex, 0);
    EXPECT_EQ(defaults.dateTimeFormat, "yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(defaults.userIdLength, "0");
    EXPECT_EQ(defaults.separatorIndex, 0);
    EXPECT_EQ(defaults.separatorLength, "1");

    // A 45 that really stands in the file is read as 89 too, so a choice of exactly those fields
    // does not come back from the settings.
    ini.writeInteger("ExportSetting", "FieldsValue", 45);
    EXPECT_EQ(LoadExportSettings(ini).fields, 89);

    // These values all differ from the defaults above, so a key that was not saved or not loaded
    // would be noticed.
    RecordExportOptions o = Options(3072 | 8, Tab, "2", "6", "yyyymmddhhmmss");
    o.formatIndex = 2;
    ASSERT_TRUE(SaveExportSettings(ini, o));
    const RecordExportOptions back = LoadExportSettings(ini);
    EXPECT_EQ(back.fields, 3072 | 8);
    EXPECT_EQ(back.formatIndex, 2);
    EXPECT_EQ(back.separatorIndex, Tab);
    EXPECT_EQ(back.separatorLength, "2");
    EXPECT_EQ(back.userIdLength, "6");
    EXPECT_EQ(back.dateTimeFormat, "yyyymmddhhmmss");

    // Values a hand-edited file may hold: out of range or absurd.
    ini.writeInteger("ExportSetting", "FormatIndex", 9);
    ini.writeInteger("ExportSetting", "SpaceCharIndex", -3);
    ini.writeString("ExportSetting", "LengthSpace", "999999999");
    const RecordExportOptions odd = LoadExportSettings(ini);
    // An index outside its list, 9 or -3 here, falls back to 0, the first choice.
    EXPECT_EQ(odd.formatIndex, 0);
    EXPECT_EQ(odd.separatorIndex, 0);
    EXPECT_EQ(RecordSeparator(odd), ",,,,,,,,,"); // at most nine
}

// The window's events are handled for a stretch of rows, not for each: Stop is looked at before the
// first row and then every RowStopCheck::EveryRows rows, while the gauge still steps for every row.
TEST(ExportRows, StopLookedAtPerStretchGaugeSteppedPerRow)
{
    QTemporaryDir dir;
    for (const RowProgress progress : {RowProgress::StopAndStep, RowProgress::Uninterrupted}) {
        ScriptedOperator op;
        op.stopAfter = 1000000; // never pressed; the looks are counted
        op.BeginProgress("export", 1000);
        // Starts from 0 again for each mode; the row callback counts it up through its reference.
        int next = 0;
        auto writer = MakeTextRowWriter(",", false, 936);
        const ExportOutcome outcome = WriteExportRows(
            *writer, dir.filePath("rows.txt"), {},
            [&next](QList<WorkbookCell> &row) {
                // The row is filled on the last call too, but the false returned with it ends the
                // export: the call that finds 1000 adds no row, which leaves the rows 0 to 999.
                row = {WorkbookCell::Text(QString::number(next))};
                return next++ < 1000;
            },
            op, progress);
        EXPECT_EQ(outcome.result, ExportOutcome::Result::Written);
        EXPECT_EQ(outcome.rows, 1000);
        // The division rounds up, because the look before the first row counts as well. If the
        // stretch were 64 rows, the looks would come before rows 0, 64 and so on up to 960: (1000
        // + 63) / 64 = 16. The number is the same in both modes.
        EXPECT_EQ(op.keepGoingCalls, (1000 + RowStopCheck::EveryRows - 1) / RowStopCheck::EveryRows);
        // Uninterrupted leaves the gauge alone, though the operator is still asked whether to go
        // on.
        EXPECT_EQ(op.steps, progress == RowProgress::StopAndStep ? 1000 : 0);
    }
}

} // namespace
