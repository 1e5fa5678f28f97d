// Every text key the program's code and its pages use is in both delivered language files, and the
// English file says it in English.
#include "textkeys.h"

#include "core/language.h"
#include "core/ribbonmodel.h"
#include "platform/inifile.h"
#include "tests/support/englishwords.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString Languages = QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/");
const QStringList LanguageFiles = {QStringLiteral("English.lng"), QStringLiteral("Chinese.lng")};

bool HasChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}

// The keys of a section of a language file that match a numbered family.
QStringList FamilyKeys(const IniFile &file, const TextKeyFamily &family)
{
    QStringList keys;
    for (const QString &key : file.keys(family.section))
        if (family.pattern.match(key).hasMatch())
            keys << key.toLower();
    keys.sort();
    return keys;
}

} // namespace

// The collector on a small body of code: literal keys, wrappers of wrappers, a wrapper that builds its
// key from a number, a table of rows read through a member, a numbered family, and what it leaves.
TEST(TextKeyCollector, FollowsWrappersTablesAndFamilies)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("part/texts.h"), "QString MessageText(const char *key, const char *defaultText);\n"
                                            "inline const QString Section = QStringLiteral(\"Resource\");\n");
    WriteFile(dir.filePath("part/texts.cpp"), R"(
#include "texts.h"
QString MessageText(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}
void LogLine(const QString &label, const char *key, const char *text) { Log(label, MessageText(key, text)); }
namespace {
QString Flag(int n, const char *defaultText) { return TranslateText(Section, QStringLiteral("AttFlag%1").arg(n), defaultText); }
struct Row { int op; const char *titleKey; const char *titleDefault; };
const Row rows[] = {{1, "BackupUser", "x"}, {2, "ReadRecord", "y"}};
}
void Use(const Row *b, int i)
{
    const QString name = NameOf(b);
    LogLine("l", "Msg42", "d");   // two wrappers deep
    Flag(3, "card");
    TranslateText(Section, b->titleKey, "t");
    TranslateText("Resource", QStringLiteral("Week%1").arg(i + 1), "w");
    TranslateText("FrmMain", name + QStringLiteral(".Hint"), name);
}
)");
    WriteFile(dir.filePath("part/other.cpp"),
              "QString Flag(int n) { return n; }\nvoid F() { Flag(7); MessageText(\"Msg5\", \"d\"); }\n");
    WriteFile(dir.filePath("tests/skipped.cpp"), "void T() { MessageText(\"MsgTest\", \"d\"); }\n");

    const TextKeyUses uses = CollectTextKeys(dir.path(), {QStringLiteral("tests")});
    QStringList keys;
    for (const TextKey &k : uses.keys)
        keys << k.section + '/' + k.key;
    keys.sort();
    EXPECT_EQ(keys,
              QStringList({"Message/Msg42", "Message/Msg5", "Resource/AttFlag3", "Resource/BackupUser", "Resource/ReadRecord"}));
    ASSERT_EQ(uses.families.size(), 1);
    EXPECT_TRUE(uses.families[0].pattern.match("Week7").hasMatch());
    EXPECT_FALSE(uses.families[0].pattern.match("Week").hasMatch());
    EXPECT_EQ(uses.dynamic.size(), 1);
}

TEST(LanguageFiles, HoldEveryKeyTheCodeUsesInBothLanguages)
{
    const TextKeyUses uses = CollectTextKeys(QStringLiteral(STLX_SOURCE_DIR), {"tests", "tools", "bench", "data", "cmake"});
    // The collector reaches the keys of every kind of use: direct, through a wrapper in another folder,
    // through a table of operations, and a numbered family.
    QSet<QString> found;
    for (const TextKey &k : uses.keys)
        found.insert(k.section.toLower() + '/' + k.key.toLower());
    for (const char *expected : {"resource/linkstatus1", "message/msg300", "resource/readnewrecord", "resource/attflag0"})
        EXPECT_TRUE(found.contains(QString::fromLatin1(expected))) << expected;
    EXPECT_FALSE(uses.families.isEmpty());

    for (const QString &name : LanguageFiles) {
        // Thousands of keys: the file is read once, not once a key.
        const IniValues file = IniFile(Languages + name).readValues();
        QStringList missing, untranslated;
        for (const TextKey &k : uses.keys) {
            const QString entry = QStringLiteral("[%1] %2 (%3)").arg(k.section, k.key, k.where);
            const std::optional<QString> text = file.value(k.section, k.key);
            if (!text)
                missing << entry;
            else if (name == QLatin1String("English.lng") && HasChinese(*text))
                untranslated << entry;
        }
        missing.removeDuplicates();
        untranslated.removeDuplicates();
        EXPECT_TRUE(missing.isEmpty()) << name.toStdString() << " lacks " << missing.size() << ":\n"
                                       << missing.join('\n').toStdString();
        EXPECT_TRUE(untranslated.isEmpty()) << name.toStdString() << " is not English in:\n"
                                            << untranslated.join('\n').toStdString();
    }
    // A numbered family has the same members in both files.
    const IniFile english(Languages + LanguageFiles[0]), chinese(Languages + LanguageFiles[1]);
    for (const TextKeyFamily &family : uses.families) {
        const QStringList inEnglish = FamilyKeys(english, family);
        EXPECT_FALSE(inEnglish.isEmpty()) << family.pattern.pattern().toStdString() << " " << family.where.toStdString();
        EXPECT_EQ(inEnglish, FamilyKeys(chinese, family)) << family.pattern.pattern().toStdString();
    }
}

// The Chinese file speaks Chinese in every value, keys the code reaches by a window's object names
// included: an English word left in it shows as written.
TEST(LanguageFiles, ChineseHasNoEnglishWords)
{
    const IniFile chinese(Languages + LanguageFiles[1]);
    const IniValues values = chinese.readValues();
    QStringList english;
    for (const QString &section : chinese.sections())
        for (const QString &key : chinese.keys(section))
            if (const QStringList words = EnglishWords(ExpandLineBreaks(values.value(section, key).value_or(QString())));
                !words.isEmpty())
                english << QStringLiteral("[%1] %2: %3").arg(section, key, words.join(QLatin1Char(' ')));
    EXPECT_TRUE(english.isEmpty()) << english.size() << " values hold English words:\n" << english.join('\n').toStdString();
    // The words the check lets through and those it finds.
    EXPECT_EQ(EnglishWords(QString::fromUtf8("服务器 URL：Port(*.xlsx) Update.tmp Stellanox yyyy-mm-dd hh:nn:ss yyyymmddhhmmss "
                                             "RS485 https://x.y/z 缺少文件：/tmp/qt_temp-x/Update")),
              QStringList({"Port"}));
    EXPECT_EQ(EnglishWords(QStringLiteral("Server IP, Comm PWD, No. Gate")),
              QStringList({"Server", "Comm", "PWD", "No", "Gate"}));
}

TEST(LanguageFiles, CaptionEveryRibbonTabAndItemInBothLanguages)
{
    const TRibbonModel ribbon = TRibbonModel::Standard();
    QStringList names = ribbon.tabNames();
    for (const QString &tab : ribbon.tabNames())
        for (const QString &bar : ribbon.barNames(tab))
            names << ribbon.barItems(bar);
    for (const QString &name : LanguageFiles) {
        const IniValues file = IniFile(Languages + name).readValues();
        QStringList missing;
        for (const QString &item : names)
            if (file.value(QStringLiteral("FrmMain"), item + QStringLiteral(".Caption")).value_or(QString()).isEmpty())
                missing << item;
        EXPECT_TRUE(missing.isEmpty()) << name.toStdString() << ": " << missing.join(' ').toStdString();
    }
}

TEST(LanguageFiles, PagesHaveEveryTextInBothLanguages)
{
    const QString dist = QStringLiteral(STLX_SOURCE_DIR "/data/delivered/dist");
    const auto tables = PageLanguageTables(dist + QStringLiteral("/static/i18n.js"));
    ASSERT_TRUE(tables.contains("English") && tables.contains("Chinese"));
    EXPECT_EQ(tables.value("English"), tables.value("Chinese"));
    const QSet<QString> used = CollectPageTextKeys(dist);
    EXPECT_TRUE(used.contains("noterminals"));
    for (const QString &key : used)
        EXPECT_TRUE(tables.value("English").contains(key) && tables.value("Chinese").contains(key)) << key.toStdString();
}
