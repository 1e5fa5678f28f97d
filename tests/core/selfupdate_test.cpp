/*
 * Runs the self-update steps in throwaway folders and checks what is on disk afterwards.
 * SwapInUpdater puts a waiting Update.tmp in the place of Update, UnpackUpgradeArchive unpacks
 * upgrade.zip over a program folder, and CreateDataFolders makes the data folders. The tests build
 * their input with WriteFile, MakeZip and links, call one step and compare its result with the
 * files. Refused input has to end up under its old name plus ".refused", with the installed files
 * unchanged.
 */
#include "core/selfupdate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>
#include "tests/support/testfiles.h"

namespace {
// A file that cannot be opened reads as empty, so comparing with a non-empty text also proves that
// the file exists.
QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Has to return void, because ASSERT_* leaves a function with a plain return. A failure here ends
// only this helper; the calling test goes on.
void MakeZip(const QString &path, const std::vector<std::pair<std::string, std::string>> &entries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, content] : entries) {
        // The extra byte keeps the request above zero for an empty entry such as "dist/", since
        // malloc(0) may return null.
        char *copy = static_cast<char *>(malloc(content.size() + 1));
        memcpy(copy, content.data(), content.size());
        // The final 1 hands the copy over to libzip, which releases it with free(), hence malloc
        // and not new. The data is read only when zip_close writes the archive, so it has to
        // outlive this loop.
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
    EXPECT_EQ(SwapInUpdater(dir.path()).outcome, UpdaterSwap::Swapped);
    EXPECT_FALSE(QFile::exists(dir.filePath("Update.tmp")));
    EXPECT_EQ(ReadFile(dir.filePath("Update")), "new");
    // The first call used up Update.tmp, so the second finds nothing to swap.
    EXPECT_EQ(SwapInUpdater(dir.path()).outcome, UpdaterSwap::None);
}

// Update.tmp that is a folder or a link never becomes the updater: it is put aside and reported.
TEST(SelfUpdate, TemporaryUpdaterThatIsNoFileIsRefused)
{
    for (const char *kind : {"folder", "link"}) {
        QTemporaryDir dir, elsewhere;
        WriteFile(dir.filePath("Update"), "old");
        WriteFile(elsewhere.filePath("tool"), "not ours");
        if (QByteArray(kind) == "folder")
            ASSERT_TRUE(QDir(dir.path()).mkdir("Update.tmp"));
        else
            ASSERT_TRUE(QFile::link(elsewhere.filePath("tool"), dir.filePath("Update.tmp")));
        const UpdaterSwap swap = SwapInUpdater(dir.path());
        EXPECT_EQ(swap.outcome, UpdaterSwap::Refused) << kind;
        EXPECT_FALSE(swap.detail.isEmpty()) << kind;
        EXPECT_EQ(ReadFile(dir.filePath("Update")), "old") << kind;
        EXPECT_FALSE(QFileInfo(dir.filePath("Update")).isSymLink()) << kind;
        // exists() follows links and says false for one whose target is gone, so isSymLink() is
        // asked as well.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("Update.tmp")) || QFileInfo(dir.filePath("Update.tmp")).isSymLink()) << kind;
        EXPECT_TRUE(QFileInfo(dir.filePath("Update.tmp.refused")).isSymLink()
                    || QFileInfo(dir.filePath("Update.tmp.refused")).isDir())
            << kind;
        // The link itself is put aside; the file it points to keeps its text.
        EXPECT_EQ(ReadFile(elsewhere.filePath("tool")), "not ours") << kind;
    }
}

TEST(SelfUpdate, UpgradeArchiveIsUnpackedAndThenDeleted)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("Tallyra"), "old program");
    MakeZip(dir.filePath("upgrade.zip"), {{"Tallyra", "new program"}, {"Languages/English.lng", "[x]\n"}, {"dist/", ""}});
    const UnpackResult result = UnpackUpgradeArchive(dir.path());
    EXPECT_TRUE(result.unpacked) << result.error.toStdString();
    // The two files count; the folder entry "dist/" is created but not counted.
    EXPECT_EQ(result.files, 2);
    EXPECT_EQ(ReadFile(dir.filePath("Tallyra")), "new program");
    EXPECT_EQ(ReadFile(dir.filePath("Languages/English.lng")), "[x]\n");
    EXPECT_TRUE(QFileInfo(dir.filePath("dist")).isDir());
    EXPECT_FALSE(QFile::exists(dir.filePath("upgrade.zip")));
}

TEST(SelfUpdate, EntriesLeavingTheFolderRefuseTheWholeArchive)
{
    // "sub/../../outside" climbs one level more than it descends: sub/.. is prog again and the
    // second .. is its parent. The other names climb at once, start at the root or name a drive.
    for (const char *evil : {"../outside", "sub/../../outside", "/etc/stlx-test", "C:/x"}) {
        QTemporaryDir parent;
        QDir(parent.path()).mkpath("prog");
        const QString prog = parent.filePath("prog");
        // The harmless entry comes first, so an unpacker that wrote entries before it had checked
        // them all would leave Tallyra behind.
        MakeZip(prog + "/upgrade.zip", {{"Tallyra", "new"}, {evil, "bad"}});
        const UnpackResult result = UnpackUpgradeArchive(prog);
        EXPECT_FALSE(result.unpacked) << evil;
        EXPECT_TRUE(result.refused) << evil;
        EXPECT_FALSE(QFile::exists(prog + "/Tallyra")) << evil; // nothing written
        EXPECT_FALSE(QFile::exists(parent.filePath("outside"))) << evil;
        // Put aside for a look, and not tried again at the next start.
        EXPECT_FALSE(QFile::exists(prog + "/upgrade.zip")) << evil;
        EXPECT_EQ(result.movedTo, prog + "/upgrade.zip.refused") << evil;
        EXPECT_TRUE(QFile::exists(prog + "/upgrade.zip.refused")) << evil;
    }
}

// Links already in the program folder do not carry an entry out of it: a folder link or a file link
// that leads outside refuses the archive; one that stays inside is written through.
TEST(SelfUpdate, LinksInTheFolderDoNotLeadEntriesOutOfIt)
{
    struct Case
    {
        const char *entry;
        bool unpacked;
    };
    // The entries pass through a folder link, through the same link with a subfolder still to be
    // made, onto a file link, onto a link without a target, and through a link that stays inside
    // prog.
    for (const Case &c : {Case{"Reports/evil.txt", false}, Case{"Reports/deeper/evil.txt", false}, Case{"Tallyra", false},
                          Case{"Ghost", false}, Case{"Mirror/inside.txt", true}}) {
        QTemporaryDir parent;
        const QString prog = parent.filePath("prog"), outside = parent.filePath("outside");
        QDir().mkpath(prog + "/Real");
        QDir().mkpath(outside);
        WriteFile(outside + "/passwd", "kept");
        ASSERT_TRUE(QFile::link(outside, prog + "/Reports"));
        ASSERT_TRUE(QFile::link(outside + "/passwd", prog + "/Tallyra"));
        ASSERT_TRUE(QFile::link(outside + "/new-file", prog + "/Ghost")); // leads nowhere yet
        ASSERT_TRUE(QFile::link(prog + "/Real", prog + "/Mirror"));
        MakeZip(prog + "/upgrade.zip", {{"Languages/English.lng", "[x]\n"}, {c.entry, "bad"}});
        const UnpackResult result = UnpackUpgradeArchive(prog);
        EXPECT_EQ(result.unpacked, c.unpacked) << c.entry << " " << result.error.toStdString();
        EXPECT_EQ(ReadFile(outside + "/passwd"), "kept") << c.entry;
        // The exact list catches evil.txt and deeper as well as a new-file created through Ghost.
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({"passwd"})) << c.entry;
        EXPECT_EQ(QFile::exists(prog + "/Languages/English.lng"), c.unpacked) << c.entry; // all or nothing
        if (c.unpacked) {
            EXPECT_EQ(ReadFile(prog + "/Real/inside.txt"), "bad");
        }
    }
}

TEST(SelfUpdate, BrokenArchiveIsPutAside)
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("upgrade.zip"), "not a zip");
    const UnpackResult result = UnpackUpgradeArchive(dir.path());
    EXPECT_FALSE(result.unpacked);
    EXPECT_TRUE(result.refused);
    EXPECT_FALSE(QFile::exists(dir.filePath("upgrade.zip")));
    EXPECT_EQ(ReadFile(dir.filePath("upgrade.zip.refused")), "not a zip");
}

TEST(SelfUpdate, DataFolders)
{
    QTemporaryDir dir;
    EXPECT_TRUE(CreateDataFolders(dir.path()));
    for (const char *folder : {"Log", "DB", "Text"})
        EXPECT_TRUE(QFileInfo(dir.filePath(folder)).isDir()) << folder;
    // A plain file stands where the parent folder should be, so nothing can be created below it
    // and the call has to return false.
    WriteFile(dir.filePath("blocked"), "");
    EXPECT_FALSE(CreateDataFolders(dir.filePath("blocked")));
}
