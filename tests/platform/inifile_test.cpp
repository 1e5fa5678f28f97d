/*
 * Checks reading and writing of ini files against real files in a temporary folder. The reading
 * tests compare values, while most writing tests compare the whole file byte by byte, so that
 * order, comments, blank lines and line ends are covered as well. IniFile can read a key at each
 * call or hand out all values at once through readValues(), and both ways have to agree.
 */
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Returns the bytes undecoded, so line ends and code pages can be compared.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void WriteAll(const QString &path, const QByteArray &bytes)
{
    // WriteOnly empties an existing file first, so the bytes given become its whole content.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class IniFileTest : public ::testing::Test
{
protected:
    // Has to stand before path, which is built from it: members are initialised in the order of
    // their declaration.
    QTemporaryDir dir;
    QString path = dir.filePath("Att.ini");
};
} // namespace

TEST_F(IniFileTest, ReadsWithProfileRules)
{
    WriteAll(path, "; a comment\n"
                   "[System]\n"
                   "Language = English \n"
                   "Url=http://a/b?c=d\n"
                   "Quoted=\"  spaced  \"\n"
                   "Empty=\n"
                   "Key=first\n"
                   "key=second\n"
                   "[commsetting]\r\n"
                   "NETPort=5011\n"
                   "[SYSTEM]\n"
                   "Later=ignored\n");
    IniFile ini(path);
    const IniValues values = ini.readValues();
    struct Case
    {
        const char *section, *key, *expected;
    };
    // An empty value differs from a missing key: Empty gives "" while Missing gives the default.
    const Case cases[] = {
        {"System", "Language", "English"},
        {"SYSTEM", "language", "English"},   // names match without regard to case
        {"System", "Url", "http://a/b?c=d"}, // split at the first "="
        {"System", "Quoted", "  spaced  "},  // matching quotes are removed
        {"System", "Empty", ""},
        {"System", "KEY", "first"}, // the first of two spellings wins
        {"CommSetting", "netport", "5011"},
        {"System", "Missing", "<default>"},
        {"Nothing", "Language", "<default>"},
        {"System", "; a comment", "<default>"},
        {"System", "Later", "<default>"}, // only the first section of a name is read
    };
    // The file read once answers as reading it at each call does.
    for (const Case &c : cases) {
        EXPECT_EQ(ini.readString(c.section, c.key, "<default>").toStdString(), c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(values.value(c.section, c.key).value_or("<default>").toStdString(), c.expected) << c.section << "/" << c.key;
    }
}

TEST(IniFileInteger, ParsesAsTheProfileCallDoes)
{
    struct Case
    {
        const char *text;
        int expected;
    };
    // The whole text has to be a number, so 12abc gives the default 99 and not 12. Hexadecimal
    // digits fill the 32 bits as they are, which makes 0xFFFFFFFF -1, while a decimal number too
    // large for an int gives the default.
    const Case cases[] = {
        {"12", 12},         {" 7 ", 7},  {"-3", -3},    {"+4", 4}, {"0x1F", 31}, {"0X10", 16},        {"$ff", 255},
        {"0xFFFFFFFF", -1}, {"abc", 99}, {"12abc", 99}, {"", 99},  {"1.5", 99},  {"99999999999", 99}, {"0x", 99},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IniFile::parseInteger(c.text, 99), c.expected) << c.text;
}

TEST_F(IniFileTest, WritesKeepOrderCommentsAndUnknownLines)
{
    WriteAll(path, "; settings of the program\n"
                   "[System]\n"
                   "Language=Chinese\n"
                   "some stray line\n"
                   "\n"
                   "[CommSetting]\n"
                   "NETPort=5010\n");
    IniFile ini(path);
    // The names match in any case. The line is replaced where it stands and takes the key's new
    // spelling, while the section's header keeps its own.
    ASSERT_TRUE(ini.writeString("system", "LANGUAGE", "English"));
    // A new key goes after the section's last line with text, before the blank line that parts it
    // from the next section.
    ASSERT_TRUE(ini.writeString("System", "MinClose", "1"));
    // A new section goes to the end of the file, after a blank line.
    ASSERT_TRUE(ini.writeInteger("Export", "FormatIndex", 2));
    EXPECT_EQ(ReadAll(path).toStdString(), "; settings of the program\n"
                                           "[System]\n"
                                           "LANGUAGE=English\n"
                                           "some stray line\n"
                                           "MinClose=1\n"
                                           "\n"
                                           "[CommSetting]\n"
                                           "NETPort=5010\n"
                                           "\n"
                                           "[Export]\n"
                                           "FormatIndex=2\n");
    EXPECT_EQ(ini.readInteger("EXPORT", "formatindex", 0), 2);
    // The stray line has no "=" and so is not listed as a key, though it stays in the file.
    EXPECT_EQ(ini.keys("system"), QStringList({"LANGUAGE", "MinClose"}));
    EXPECT_EQ(ini.sections(), QStringList({"System", "CommSetting", "Export"}));
}

TEST_F(IniFileTest, SeveralKeysInOneWriteAsOneByOne)
{
    const QByteArray start = "[Export]\nFormatIndex=1\n; kept\n\n[Other]\nx=1\n";
    // formatindex and FormatIndex are the same key, so it is written twice in one call. The later
    // value, 3, has to win, as it does when the keys are written one after another.
    const QList<std::pair<QString, QString>> values = {
        {"formatindex", "2"}, {"LengthUid", "9"}, {"FormatIndex", "3"}, {"New", "n"}};
    const QString single = dir.filePath("single.ini");
    WriteAll(single, start);
    IniFile one(single);
    for (const auto &[key, value] : values)
        ASSERT_TRUE(one.writeString("Export", key, value));
    WriteAll(path, start);
    ASSERT_TRUE(IniFile(path).writeStrings("Export", values));
    EXPECT_EQ(ReadAll(path).toStdString(), ReadAll(single).toStdString());
    // Into a file that does not exist yet, and into a section that does not.
    ASSERT_TRUE(IniFile(dir.filePath("new.ini")).writeStrings("S", {{"a", "1"}, {"b", "2"}}));
    // The first section of a new file gets no blank line before it.
    EXPECT_EQ(ReadAll(dir.filePath("new.ini")).toStdString(), "[S]\na=1\nb=2\n");
}

TEST_F(IniFileTest, WritingTheValuesAFileHoldsLeavesItUntouched)
{
    WriteAll(path, "[Export]\nFormatIndex=2\nLengthUid=9\n");
    // A write that reaches the disk puts a new file in place of the old one.
    const auto inode = [this] {
        struct stat st = {};
        // A failed stat gives 0, so a file that has gone missing shows up as a change.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    IniFile ini(path);
    // The section's name differs from the file's only in case, which is no reason to write.
    ASSERT_TRUE(ini.writeStrings("export", {{"FormatIndex", "2"}, {"LengthUid", "9"}}));
    EXPECT_EQ(inode(), before);
    // One changed value out of two is enough for the file to be written.
    ASSERT_TRUE(ini.writeStrings("Export", {{"FormatIndex", "3"}, {"LengthUid", "9"}}));
    EXPECT_NE(inode(), before);
    EXPECT_EQ(ReadAll(path).toStdString(), "[Export]\nFormatIndex=3\nLengthUid=9\n");
}

TEST_F(IniFileTest, KeepsWindowsLineEndsAndRemovesKeys)
{
    WriteAll(path, "[A]\r\nx=1\r\ny=2\r\n[B]\r\nz=3\r\n");
    IniFile ini(path);
    ASSERT_TRUE(ini.writeString("A", "x", "5"));
    ASSERT_TRUE(ini.removeKey("A", "y"));
    ASSERT_TRUE(ini.removeSection("b"));
    // The changed line keeps its \r\n, and removing section B takes its header and keys along.
    EXPECT_EQ(ReadAll(path).toStdString(), "[A]\r\nx=5\r\n");
}

TEST_F(IniFileTest, NewSecretFileIsPrivate)
{
    IniFile ini(path, IniFile::SecretMode);
    ASSERT_TRUE(ini.writeString("System", "DBConnection", "AB"));
    // The mask leaves out the owner's rights, so only those of the group and of others are
    // required to be absent.
    EXPECT_EQ(QFile::permissions(path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
}

TEST_F(IniFileTest, UnreadableFileGivesDefaultsAndIsNotWrittenOver)
{
    // A folder in the file's place: opening it for reading fails even for root.
    ASSERT_TRUE(QDir().mkpath(path));
    IniFile ini(path);
    EXPECT_EQ(ini.readString("System", "Language", "Chinese"), "Chinese");
    EXPECT_EQ(ini.readInteger("System", "Timezone", -1), -1);
    // A write has to keep the other lines of the file, which it cannot do without reading them. It
    // therefore reports failure and leaves what is at the path alone.
    EXPECT_FALSE(ini.writeString("System", "Language", "English"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

TEST_F(IniFileTest, LegacyAnsiFileIsReadInCodePage936)
{
    WriteAll(path, "[Resource]\nCompany=\xD7\xDC\xB9\xAB\xCB\xBE\n"); // 总公司 in GBK
    // The bytes are not valid UTF-8, and the text comes out right only when they are read as code
    // page 936.
    EXPECT_EQ(IniFile(path).readString("Resource", "Company"), QString::fromUtf8("总公司"));
}

TEST_F(IniFileTest, GarbageLinesAreIgnored)
{
    // The first byte is zero, so a QByteArray made without a length would be empty. sizeof also
    // counts the zero that ends the literal, hence the minus 1.
    static const char garbage[] = "\x00\x01[\x02\n=novalue\n[S]\nk=v\n\xff\xfe";
    WriteAll(path, QByteArray(garbage, sizeof garbage - 1)); // every byte of the literal, without its end
    IniFile ini(path);
    EXPECT_EQ(ini.readString("S", "k"), "v");
    // A line with nothing before its "=" gives no key, and asking for an empty name returns the
    // default.
    EXPECT_EQ(ini.readString("S", "", "d"), "d");
}
