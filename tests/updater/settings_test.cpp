// What the updater reads at start: UpdateClient.ini, Att.ini's language, the language file's texts
// and font, and the main program's file version.
#include "updater/languagestring.h"
#include "updater/updatersettings.h"
#include "updater_fixture.h"

namespace {
TEST_F(UpdaterTest, LanguageStringsWithTheirLineBreakRule)
{
    // In these C++ literals "\\r\\n" puts the four characters \r\n into the value, while a plain
    // "\n" ends the ini line, so turning the escapes into real line breaks is left to the reader
    // under test.
    WriteFile(m_program + "languages/Test.lng",
              "[FrmUpdate]\nTwo=Line one\\r\\nLine two\nLeading=\\r\\nText\nOnly=\\r\\n\\r\\n\nEmpty=\nGap=A\\r\\n\\r\\nB\n"
              "Trailing=A\\r\\n\n");
    const LanguageSource source{m_program, "TEST"}; // file and language names match without regard to case
    struct Case
    {
        const char *key;
        QString expected;
    };
    // Breaks at the start of a value are dropped, those inside or at its end stay. Only consists
    // of two breaks, so nothing remains and the default is returned, as for an empty or missing
    // key.
    const Case cases[] = {
        {"Two", "Line one\r\nLine two"}, {"Leading", "Text"},   {"Only", "default"},    {"Empty", "default"},
        {"Gap", "A\r\n\r\nB"},           {"Trailing", "A\r\n"}, {"Missing", "default"},
    };
    // The section is asked for in lower case although the file spells it FrmUpdate.
    for (const Case &c : cases)
        EXPECT_EQ(ReadLanguageString(source, "frmupdate", c.key, "default"), c.expected) << c.key;
    EXPECT_EQ(ReadLanguageString({m_program, "Nowhere"}, "FrmUpdate", "Two", "default"), "default");
    EXPECT_EQ(ReadLanguageString({m_program, ""}, "FrmUpdate", "Two", "default"), "default");
}

TEST_F(UpdaterTest, SettingsAndTheirDefaults)
{
    WriteFile(m_program + "Languages/English.lng", "[LanguageOptions]\nFontName=Segoe UI\nFontSize=11\nFontCharSet=junk\n");
    UpdaterSettings s = LoadUpdaterSettings(m_program);
    EXPECT_EQ(s.serverUrl, server->baseUrl() + "upd/");
    EXPECT_EQ(s.mainProg.ProgName, "Tallyra");
    EXPECT_EQ(s.mainProg.ProgVer, "4.1");
    EXPECT_EQ(s.verN, 41);
    EXPECT_EQ(s.mainProg.LanguageName, "English"); // no Att.ini
    EXPECT_EQ(s.font.Name, "Segoe UI");
    EXPECT_EQ(s.font.Size, 11);
    // FontCharSet=junk holds no number and yields 1, not the 0 that ParseLeadingInt64 returns for
    // text without leading digits.
    EXPECT_EQ(s.font.CharSet, 1);

    struct Case
    {
        const char *text;
        qint64 number;
    };
    // Parsing skips outer spaces and stops at the first character that is no digit, so "12x" gives
    // 12. The largest qint64 is still read exactly; a larger number gives 0 instead of being
    // clamped.
    for (const Case &c : {Case{"12x", 12}, Case{"x", 0}, Case{"-7", -7}, Case{" 42 ", 42}, Case{"99999999999999999999", 0},
                          Case{"9223372036854775807", 9223372036854775807LL}})
        EXPECT_EQ(ParseLeadingInt64(c.text), c.number) << c.text;
}

TEST_F(UpdaterTest, WithoutAnInstalledVersionTextTheProgramsFileVersionIsShown)
{
    // SetUp wrote Version=4.1, which would otherwise be shown instead of the file's version.
    IniFile(m_program + "UpdateClient.ini").removeKey("CurrentVer", "Version");
    QFile::remove(m_program + "Tallyra");
    ASSERT_TRUE(QFile::copy(QStringLiteral(STLX_PROGRAM_DIR "/Tallyra"), m_program + "Tallyra"));
    EXPECT_EQ(LoadUpdaterSettings(m_program).mainProg.ProgVer, "1.0.0.0");
    // A file without a version (the stand-in carries none, a text file is no program) shows nothing.
    EXPECT_EQ(GetFileVersionString(PeerBinary), "");
    EXPECT_EQ(GetFileVersionString(m_program + "UpdateClient.ini"), "");
    EXPECT_EQ(GetFileVersionString(m_program + "missing"), "");
}
} // namespace
