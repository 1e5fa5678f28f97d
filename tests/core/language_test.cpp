/*
 * Tests looking up translated texts in the .lng files of a Languages folder under the application
 * directory. The fixture points that directory at a fresh temporary folder and selects the
 * language Test; a test writes a file, then asks TranslateText for a section, a key and a default.
 * Directory and language are global state, so a look-up depends on the calls made before it. The
 * last tests leave the fixture and check the delivered files and placeholder formatting.
 */
#include "core/language.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

    // Replaces the whole file. It is closed when f goes out of scope, so the text is on disk
    // before the next look-up. A failed ASSERT leaves just this helper, not the calling test.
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
    // The doubled backslashes put the characters \r\n into the file as text; turning them into
    // real line breaks is the job of the look-up.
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
    // Breaks at the start are dropped, however many, while those in the middle or at the end stay.
    // A value that is nothing but breaks becomes empty, and an empty value gives the default just
    // as a missing key does.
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

// The parsed file is kept between look-ups; every kind of edit still shows at the next one.
TEST_F(LanguageTest, AnEditedFileIsSeenAtTheNextLookUp)
{
    const QString path = dir.filePath("Languages/Test.lng");
    WriteLanguage("[Message]\nMsg1=Before\n");
    ASSERT_EQ(TranslateText("Message", "Msg1", "d"), "Before");
    // Taken after the first look-up, so the cases can give a changed file the very time of the one
    // already parsed.
    const QDateTime written = QFileInfo(path).lastModified();

    struct Case
    {
        const char *what;
        QByteArray text;
        bool sameModificationTime;
        const char *expected;
    };
    // The order matters, since each case is an edit of the one before. The first keeps the time
    // and grows the value from 6 to 12 characters; the second keeps those 12 and moves the time;
    // the third goes back to the first time with a shorter file. Comparing size alone or time
    // alone would miss one of them.
    const Case cases[] = {
        {"a longer value within the same second", "[Message]\nMsg1=Longer value\n", true, "Longer value"},
        {"a value of the same length, a later time", "[Message]\nMsg1=Changed-text\n", false, "Changed-text"},
        {"the key removed", "[Message]\nMsg2=Other\n", true, "d"},
    };
    for (const Case &c : cases) {
        WriteLanguage(c.text);
        QFile file(path);
        // Setting a file time needs an open file, and ReadWrite opens it without emptying it.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(c.sameModificationTime ? written : written.addSecs(5), QFileDevice::FileModificationTime));
        file.close();
        EXPECT_EQ(TranslateText("Message", "Msg1", "d").toStdString(), c.expected) << c.what;
    }

    // A file saved by renaming a new one into place.
    const QString saved = dir.filePath("Languages/Saved.tmp");
    QFile::remove(saved);
    {
        // The inner scope closes the file before it is renamed.
        QFile file(saved);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Message]\nMsg1=Renamed\n");
    }
    // QFile::rename does not overwrite, so the old file has to go first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(saved, path));
    EXPECT_EQ(TranslateText("Message", "Msg1", "d"), "Renamed");
    ASSERT_TRUE(QFile::remove(path));
    // Once the file is gone the default returns, not the text kept from the last parse.
    EXPECT_EQ(TranslateText("Message", "Msg1", "d"), "d");
}

// Switching the language reads the other file, even one of the same size and time as the first.
TEST_F(LanguageTest, ASwitchedLanguageReadsItsOwnFile)
{
    WriteLanguage("[Message]\nMsg1=One\n", "One.lng");
    WriteLanguage("[Message]\nMsg1=Two\n", "Two.lng");
    const QDateTime time = QFileInfo(dir.filePath("Languages/One.lng")).lastModified();
    for (const char *name : {"One.lng", "Two.lng"}) {
        QFile file(dir.filePath("Languages/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // Going back and forth shows that the path counts too, as size and time are equal for both
    // files. Passing through a language without a file must not leave the earlier texts behind.
    // Each file's value equals its language name.
    for (const char *language : {"One", "Two", "One", "Nowhere", "Two"}) {
        SetCurrentLanguage(language);
        const QString expected = QString(language) == "Nowhere" ? "d" : language;
        EXPECT_EQ(TranslateText("Message", "Msg1", "d"), expected) << language;
    }
}

TEST_F(LanguageTest, MissingOrBrokenFileGivesTheDefault)
{
    SetCurrentLanguage("Nowhere");
    EXPECT_EQ(TranslateText("Message", "Msg1", QString::fromUtf8("默认")), QString::fromUtf8("默认"));
    SetCurrentLanguage("Test");
    // The explicit length is needed because the data starts with zero bytes. The section header
    // lacks its closing bracket and the key its equals sign, so there is nothing to find.
    WriteLanguage(QByteArray("\x00\x00garbage\xff\n[Message\nMsg1\n", 24));
    EXPECT_EQ(TranslateText("Message", "Msg1", "d"), "d");
    // A folder with a language file's name exists but cannot be read as a file.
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
    // Names come without their extension and sorted, not in the order written. Test is the
    // helper's default file, and notes.txt is left out.
    EXPECT_EQ(ListLanguages(), QStringList({"Chinese", "English", "Test"}));
}

TEST(DeliveredLanguages, EnglishAndChineseCarryTheSameKeys)
{
    const QString delivered = QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/");
    ASSERT_TRUE(QFile::exists(delivered + "English.lng"));
    ASSERT_TRUE(QFile::exists(delivered + "Chinese.lng"));
    // Look-ups append Languages to the application directory, so this must be the folder above it.
    SetAppDir(delivered + "..");
    SetCurrentLanguage("English");
    EXPECT_EQ(TranslateText("Message", "MsgCaption1", "?"), "Information");
    SetCurrentLanguage("Chinese");
    EXPECT_EQ(TranslateText("Message", "MsgCaption1", "?"), QString::fromUtf8("系统提示"));
    SetCurrentLanguage({});
    // Every key of one delivered language exists in the other.
    const IniFile english(delivered + "English.lng"), chinese(delivered + "Chinese.lng");
    // Comparing the section lists first matters: the loop walks the English sections and would not
    // notice one that exists in Chinese alone.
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
    // Arguments are ready-made text put in as they are: %5.1f takes 97.7 without padding it to
    // five characters. A doubled percent sign becomes one, a placeholder without an argument
    // becomes empty, and a surplus argument is ignored.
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
