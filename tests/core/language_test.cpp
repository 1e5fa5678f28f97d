#include "core/language.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class LanguageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAppDir(dir.path());
        QDir(dir.path()).mkpath("Languages");
        SetCurrentLanguage("Test");
    }
    void TearDown() override { SetCurrentLanguage({}); }

    void WriteLanguage(const QByteArray &text, const QString &name = "Test.lng")
    {
        QFile f(dir.filePath("Languages/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QTemporaryDir dir;
};
} // namespace

TEST_F(LanguageTest, LineBreakEscapes)
{
    WriteLanguage("[Message]\n"
                  "Twice=A\\r\\n\\r\\nB\n"
                  "Leading=\\r\\nA\n"
                  "Trailing=A\\r\\n\n"
                  "Alone=\\r\\n\n"
                  "LeadingTwice=\\r\\n\\r\\nA\\r\\nB\n"
                  "Empty=\n");
    struct Case
    {
        const char *key, *expected;
    };
    const Case cases[] = {
        {"Twice", "A\r\n\r\nB"},    {"Leading", "A"},     {"Trailing", "A\r\n"},  {"Alone", "default"},
        {"LeadingTwice", "A\r\nB"}, {"Empty", "default"}, {"Missing", "default"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TranslateText("Message", c.key, "default").toStdString(), c.expected) << c.key;
}

TEST_F(LanguageTest, KeysAndSectionsIgnoreCaseAndChangesCountAtOnce)
{
    WriteLanguage("[Message]\nMsg278=Saved\n");
    EXPECT_EQ(TranslateText("message", "msg278", "d"), "Saved");
    WriteLanguage("[Message]\nMsg278=Stored\n");
    EXPECT_EQ(TranslateText("Message", "Msg278", "d"), "Stored");
}

TEST_F(LanguageTest, MissingOrBrokenFileGivesTheDefault)
{
    SetCurrentLanguage("Nowhere");
    EXPECT_EQ(TranslateText("Message", "Msg1", QString::fromUtf8("默认")), QString::fromUtf8("默认"));
    SetCurrentLanguage("Test");
    WriteLanguage(QByteArray("\x00\x00garbage\xff\n[Message\nMsg1\n", 24));
    EXPECT_EQ(TranslateText("Message", "Msg1", "d"), "d");
    QDir(dir.path()).mkpath("Languages/Folder.lng");
    SetCurrentLanguage("Folder");
    EXPECT_EQ(TranslateText("Message", "Msg1", "d"), "d");
}

TEST_F(LanguageTest, LongValuesAreCutAt2047Characters)
{
    WriteLanguage("[Resource]\nLong=" + QByteArray(3000, 'x') + "\n");
    EXPECT_EQ(TranslateText("Resource", "Long", "d").size(), 2047);
}

TEST_F(LanguageTest, ListsLanguageFilesInNameOrder)
{
    WriteLanguage("[x]\n", "English.lng");
    WriteLanguage("[x]\n", "Chinese.lng");
    WriteLanguage("[x]\n", "notes.txt");
    WriteLanguage("[x]\n");
    EXPECT_EQ(ListLanguages(), QStringList({"Chinese", "English", "Test"}));
}

TEST(DeliveredLanguages, EnglishAndChineseCarryTheSameKeys)
{
    const QString delivered = QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/");
    ASSERT_TRUE(QFile::exists(delivered + "English.lng"));
    ASSERT_TRUE(QFile::exists(delivered + "Chinese.lng"));
    SetAppDir(delivered + "..");
    SetCurrentLanguage("English");
    EXPECT_EQ(TranslateText("Message", "MsgCaption1", "?"), "Information");
    SetCurrentLanguage("Chinese");
    EXPECT_EQ(TranslateText("Message", "MsgCaption1", "?"), QString::fromUtf8("系统提示"));
    SetCurrentLanguage({});
    // Every key of one delivered language exists in the other.
    const IniFile english(delivered + "English.lng"), chinese(delivered + "Chinese.lng");
    EXPECT_EQ(english.sections(), chinese.sections());
    for (const QString &section : english.sections())
        EXPECT_EQ(english.keys(section), chinese.keys(section)) << section.toStdString();
}

TEST(FormatText, FillsPlaceholdersInOrder)
{
    struct Case
    {
        const char *format;
        QStringList args;
        const char *expected;
    };
    const Case cases[] = {
        {"考勤记录总数：%d ；读取成功：%d", {"5", "4"}, "考勤记录总数：5 ；读取成功：4"},
        {"正在审核员工 %s 的考勤数据……", {"Li(7)"}, "正在审核员工 Li(7) 的考勤数据……"},
        {"%5.1f%% done", {"97.7"}, "97.7% done"},
        {"%d and %d", {"1"}, "1 and "},
        {"none", {"x"}, "none"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatText(QString::fromUtf8(c.format), c.args), QString::fromUtf8(c.expected)) << c.format;
}
