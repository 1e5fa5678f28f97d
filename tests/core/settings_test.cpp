/*
 * Checks how LoadSettings turns Att.ini into the global BaseSet and a LoadedSettings result, and
 * what it writes back to the file. The fixture points the application folder at a fresh temporary
 * folder, so AttIniPath() leads there and the tests don't see each other's files. BaseSet is
 * shared by the whole process, so its values are checked straight after the load that set them.
 * Tests either write the ini text themselves or use LoadWith, which adds a firstTime entry to make
 * the installation count as configured.
 */
#include "core/language.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class SettingsTest : public ::testing::Test
{
protected:
    // Has to run before anything asks for AttIniPath(), which depends on the folder set here.
    void SetUp() override { SetAppDir(dir.path()); }

    void WriteIni(const QByteArray &text)
    {
        QFile f(AttIniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // A configured installation: not the first run.
    LoadedSettings LoadWith(const QByteArray &extra, const QStringList &languages = {"Chinese", "English"})
    {
        // The extra text follows inside [System]. Keys placed before its first section header,
        // such as "Timezone=7" or "DBConnection=...", therefore belong to [System].
        WriteIni("[System]\nfirstTime=2024-01-01 10:00:00\n" + extra);
        return LoadSettings(languages,
                            {{}, [](const QString &) { ADD_FAILURE() << "wizard on a configured installation"; }, "en_US"});
    }

    QTemporaryDir dir;
};
} // namespace

TEST_F(SettingsTest, FirstStartWithoutAttIniWritesTheDefaults)
{
    QString wizardLanguage;
    // -2 is neither a list index nor the -1 that stands for no match, so the 1 expected below can
    // only come from the callback: "English" is at index 1.
    int applied = -2;
    const LoadedSettings loaded =
        LoadSettings({"Chinese", "English"}, {[&](int index) { applied = index; },
                                              [&](const QString &language) { wizardLanguage = language; }, "en_US.UTF-8"});
    EXPECT_TRUE(loaded.firstRun);
    EXPECT_EQ(wizardLanguage, "English"); // 1033 has no [LanguageId] entry: "English"
    EXPECT_EQ(applied, 1);
    IniFile ini(AttIniPath());
    EXPECT_EQ(ini.readString("System", "Language"), "English");
    EXPECT_EQ(ini.readString("CommSetting", "DelayTime"), "20");
    EXPECT_EQ(ini.readString("CommSetting", "RealTimeRecordCount"), "20");
    EXPECT_EQ(ini.readString("System", "Timezone"), "-1");
    // Neither the group nor other users may read the file, which also holds the database
    // connection.
    EXPECT_EQ(QFile::permissions(AttIniPath()) & (QFile::ReadOther | QFile::ReadGroup), 0);

    EXPECT_EQ(BaseSet.NET_RespTimeout, 5u);
    EXPECT_EQ(BaseSet.NetPort, 5010);
    EXPECT_EQ(BaseSet.FACENETPORT, 33302);
    EXPECT_EQ(BaseSet.RealTimeSecond, 5);
    EXPECT_EQ(BaseSet.RealTimeRecordCount, 20);
    EXPECT_EQ(BaseSet.LoginUserName, "ADMIN");
    EXPECT_TRUE(BaseSet.AutoBackupDB);
    EXPECT_TRUE(BaseSet.Enable1N);
    EXPECT_TRUE(BaseSet.ViewTenFinger);
    EXPECT_EQ(BaseSet.SpaceCharIndex, 1);
    EXPECT_EQ(BaseSet.TimezoneIndex, -1);
    EXPECT_EQ(loaded.dbConnection, "Provider=SQLite;Data Source=" + dir.path() + "/DB/Stellanox.db");
}

// An empty firstTime counts as a first run, just like a missing file. The locale is turned into a
// Windows language id, and [LanguageId] gives the name for that id: zh_CN becomes 2052, and 2052
// becomes "Chinese".
TEST_F(SettingsTest, FirstRunLanguageComesFromTheLocaleThroughLanguageId)
{
    struct Case
    {
        const char *locale;
        const char *languageIdSection;
        const char *expected;
    };
    const Case cases[] = {
        {"zh_CN.UTF-8", "[LanguageId]\n2052=Chinese\n1033=English\n", "Chinese"},
        {"zh_CN.UTF-8", "[LanguageId]\n1033=English\n", "English"}, // an id without an entry
        {"xx_YY", "[LanguageId]\n1033=Whatever\n", "Whatever"},     // unknown locale counts as 1033
        {"fr_FR@euro", "[LanguageId]\n1036=French\n", "French"},
    };
    for (const Case &c : cases) {
        WriteIni(QByteArray("[System]\nfirstTime=\n") + c.languageIdSection);
        // No language list and no callbacks are given, so a first run has to get by without them
        // and still choose and store a language.
        const LoadedSettings loaded = LoadSettings({}, {{}, {}, c.locale});
        EXPECT_TRUE(loaded.firstRun);
        EXPECT_EQ(loaded.language.toStdString(), c.expected) << c.locale;
        EXPECT_EQ(IniFile(AttIniPath()).readString("System", "Language").toStdString(), c.expected);
    }
    // The encoding after the dot is ignored, "C" falls back to 1033, and a language without a
    // country still has an id.
    EXPECT_EQ(WindowsLanguageId("zh_TW.Big5"), 1028);
    EXPECT_EQ(WindowsLanguageId("C"), 1033);
    EXPECT_EQ(WindowsLanguageId("de"), 1031);
}

// The record count is held between 20 and 2000 and the corrected number is saved: 5 becomes 20,
// 5000 becomes 2000. Text that is no number gives 20 and is replaced in the file too.
TEST_F(SettingsTest, ClampsAndWriteBacks)
{
    struct Case
    {
        const char *stored;
        int record;
        const char *fileAfter;
    };
    const Case cases[] = {{"5", 20, "20"}, {"5000", 2000, "2000"}, {"100", 100, "100"}, {"junk", 20, "20"}};
    for (const Case &c : cases) {
        LoadWith(QByteArray("[CommSetting]\nRealTimeRecordCount=") + c.stored + "\nRealTimeSecond=0\n");
        EXPECT_EQ(BaseSet.RealTimeRecordCount, c.record) << c.stored;
        IniFile ini(AttIniPath());
        EXPECT_EQ(ini.readString("CommSetting", "RealTimeRecordCount").toStdString(), c.fileAfter);
        // The seconds are raised from 0 to 1 in memory only, unlike the record count.
        EXPECT_EQ(BaseSet.RealTimeSecond, 1);
        EXPECT_EQ(ini.readString("CommSetting", "RealTimeSecond"), "0"); // not written back
    }
    const LoadedSettings loaded = LoadWith("[CommSetting]\nRealTimeSecond=0\n");
    // The interval comes from the corrected second, not the stored 0, so it is 1000 ms.
    EXPECT_EQ(loaded.realTimeIntervalMs, 1000);
}

TEST_F(SettingsTest, DelayTimeAndTimezoneWriteBacks)
{
    // Both values differ from the defaults 20 and -1, so a load that wrote defaults over existing
    // entries would show up here.
    LoadWith("Timezone=7\n[CommSetting]\nDelayTime=35\n");
    IniFile ini(AttIniPath());
    EXPECT_EQ(BaseSet.DelayTime, 35u);
    EXPECT_EQ(BaseSet.TimezoneIndex, 7);
    EXPECT_EQ(ini.readString("CommSetting", "DelayTime"), "35");
    EXPECT_EQ(ini.readString("System", "Timezone"), "7");
}

// A path to an existing folder ends in exactly one slash, whether or not the file has it. A
// missing folder empties the path and turns the export off in BaseSet.
TEST_F(SettingsTest, ExportPathIsNormalised)
{
    QDir(dir.path()).mkpath("exports");
    const QByteArray existing = dir.filePath("exports").toUtf8();
    LoadWith("[CommSetting]\nExportPath=" + existing + "/\nEnableExport=1\n");
    EXPECT_EQ(BaseSet.ExportPath.toUtf8(), existing + "/");
    EXPECT_TRUE(BaseSet.EnableExport);
    LoadWith("[CommSetting]\nExportPath=" + existing + "\nEnableExport=1\n");
    EXPECT_EQ(BaseSet.ExportPath.toUtf8(), existing + "/");
    LoadWith("[CommSetting]\nExportPath=" + existing + "/gone/\nEnableExport=1\n");
    EXPECT_EQ(BaseSet.ExportPath, "");
    EXPECT_FALSE(BaseSet.EnableExport);
    EXPECT_EQ(IniFile(AttIniPath()).readString("CommSetting", "EnableExport"), "1"); // the record only
}

TEST_F(SettingsTest, LanguageMatchIsCaseSensitiveAndMinCloseIsExactlyOne)
{
    // applied starts at -1, so a callback that is skipped and one called with -1 look the same in
    // the first half.
    int applied = -1;
    WriteIni("[System]\nfirstTime=x\nLanguage=english\nMinClose=2\n");
    LoadedSettings loaded = LoadSettings({"Chinese", "English"}, {[&](int i) { applied = i; }, {}, "en_US"});
    EXPECT_EQ(BaseSet.LanguageIndex, -1);
    EXPECT_EQ(applied, -1);
    EXPECT_FALSE(loaded.minimiseOnClose);

    WriteIni("[System]\nfirstTime=x\nLanguage=English\nMinClose=1\n");
    loaded = LoadSettings({"Chinese", "English"}, {[&](int i) { applied = i; }, {}, "en_US"});
    EXPECT_EQ(BaseSet.LanguageIndex, 1);
    EXPECT_EQ(applied, 1);
    EXPECT_TRUE(loaded.minimiseOnClose);
    SaveMinimiseOnClose(false);
    EXPECT_EQ(IniFile(AttIniPath()).readString("System", "MinClose"), "0");
}

TEST_F(SettingsTest, ConnectionStringIsUnscrambled)
{
    const QString clear = "Provider=PostgreSQL;Data Source=127.0.0.1:5432;Initial Catalog=att;User ID=u;Password=p";
    const LoadedSettings loaded = LoadWith("DBConnection=" + ScrambleText(clear, ConnectionStringKey).toUtf8() + "\n");
    EXPECT_EQ(loaded.dbConnection, clear);
}

// An Att.ini that is there but cannot be read: the defaults for this run, the reason for the operator,
// and no first start (no wizard, no language chosen anew, nothing written over the file).
TEST_F(SettingsTest, UnreadableAttIniYieldsDefaultsAndStaysInPlace)
{
    // A folder at the path of Att.ini exists but cannot be opened for reading as a file.
    ASSERT_TRUE(QDir().mkpath(AttIniPath()));
    bool wizard = false;
    const LoadedSettings loaded = LoadSettings({"Chinese"}, {{}, [&](const QString &) { wizard = true; }, "en_US"});
    EXPECT_EQ(BaseSet.NetPort, 5010);
    EXPECT_EQ(BaseSet.RealTimeRecordCount, 20);
    EXPECT_EQ(loaded.language, DefaultLanguage);
    EXPECT_FALSE(loaded.firstRun);
    EXPECT_FALSE(wizard);
    EXPECT_FALSE(loaded.unreadable.isEmpty());
    EXPECT_TRUE(QFileInfo(AttIniPath()).isDir());

    // rmdir removes only an empty folder, which makes room for a real file. The next load must
    // then report nothing unreadable.
    QDir().rmdir(AttIniPath());
    WriteIni("[System]\nfirstTime=2024-01-01 10:00:00\n");
    EXPECT_TRUE(LoadSettings({"Chinese"}).unreadable.isEmpty());
}

TEST_F(SettingsTest, MalformedValuesFallBackToDefaults)
{
    // "50x0" and an empty value fall back to the defaults 5010 and 5, while "0x2" is valid
    // hexadecimal and gives 2. The garbage line without "=" must not disturb the entries before
    // it.
    LoadWith("[CommSetting]\nNETPort=50x0\nNET_RespTimeout=\nSpaceCharIndex=0x2\n\x01\x02 garbage\n");
    EXPECT_EQ(BaseSet.NetPort, 5010);
    EXPECT_EQ(BaseSet.NET_RespTimeout, 5u);
    EXPECT_EQ(BaseSet.SpaceCharIndex, 2);
}
