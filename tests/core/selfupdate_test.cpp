#include "core/selfupdate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {
void WriteFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void MakeZip(const QString &path, const std::vector<std::pair<std::string, std::string>> &entries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, content] : entries) {
        char *copy = static_cast<char *>(malloc(content.size() + 1));
        memcpy(copy, content.data(), content.size());
        zip_source_t *source = zip_source_buffer(zip, copy, content.size(), 1);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(zip), 0);
}
} // namespace

TEST(SelfUpdate, TemporaryUpdaterReplacesTheOldOne)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("Update"), "old");
    WriteFile(dir.filePath("Update.tmp"), "new");
    SwapInUpdater(dir.path());
    EXPECT_FALSE(QFile::exists(dir.filePath("Update.tmp")));
    EXPECT_EQ(ReadFile(dir.filePath("Update")), "new");
}

TEST(SelfUpdate, UpgradeArchiveIsUnpackedAndThenDeleted)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("Tallyra"), "old program");
    MakeZip(dir.filePath("upgrade.zip"), {{"Tallyra", "new program"}, {"Languages/English.lng", "[x]\n"}, {"dist/", ""}});
    const UnpackResult result = UnpackUpgradeArchive(dir.path());
    EXPECT_TRUE(result.unpacked) << result.error.toStdString();
    EXPECT_EQ(result.files, 2);
    EXPECT_EQ(ReadFile(dir.filePath("Tallyra")), "new program");
    EXPECT_EQ(ReadFile(dir.filePath("Languages/English.lng")), "[x]\n");
    EXPECT_TRUE(QFileInfo(dir.filePath("dist")).isDir());
    EXPECT_FALSE(QFile::exists(dir.filePath("upgrade.zip")));
}

TEST(SelfUpdate, EntriesLeavingTheFolderRefuseTheWholeArchive)
{
    for (const char *evil : {"../outside", "sub/../../outside", "/etc/stlx-test", "C:/x"}) {
        QTemporaryDir parent;
        QDir(parent.path()).mkpath("prog");
        const QString prog = parent.filePath("prog");
        MakeZip(prog + "/upgrade.zip", {{"Tallyra", "new"}, {evil, "bad"}});
        const UnpackResult result = UnpackUpgradeArchive(prog);
        EXPECT_FALSE(result.unpacked) << evil;
        EXPECT_FALSE(QFile::exists(prog + "/Tallyra")) << evil;      // nothing written
        EXPECT_FALSE(QFile::exists(parent.filePath("outside"))) << evil;
        EXPECT_TRUE(QFile::exists(prog + "/upgrade.zip")) << evil;   // kept for a look
    }
}

TEST(SelfUpdate, BrokenArchiveIsKept)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("upgrade.zip"), "not a zip");
    EXPECT_FALSE(UnpackUpgradeArchive(dir.path()).unpacked);
    EXPECT_TRUE(QFile::exists(dir.filePath("upgrade.zip")));
}

TEST(SelfUpdate, DataFolders)
{
    QTemporaryDir dir;
    EXPECT_TRUE(CreateDataFolders(dir.path()));
    for (const char *folder : {"Log", "DB", "Text"})
        EXPECT_TRUE(QFileInfo(dir.filePath(folder)).isDir()) << folder;
    WriteFile(dir.filePath("blocked"), "");
    EXPECT_FALSE(CreateDataFolders(dir.filePath("blocked")));
}
