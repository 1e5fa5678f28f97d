// A downloaded file that says by itself that bytes are missing: a program cut short, an archive cut
// short or damaged. Files that say nothing about their length count as whole.
#include "updater/filecheck.h"
#include "updater_fixture.h"

namespace {
struct Case
{
    const char *what;
    QByteArray bytes;
    bool incomplete;
};

TEST(FileCheck, ProgramsAndArchivesThatLackBytesAreIncomplete)
{
    const QByteArray program = ReadFile(PeerBinary);
    ASSERT_GT(program.size(), 4096);
    QTemporaryDir dir;
    const QByteArray archive =
        ZipBytes(dir.filePath("a.zip"), {{"Reports/a.fr3", std::string(5000, 'r')}, {"dist/b.js", "let b = 1;"}});
    // A byte of the first entry's data, which follows its local header, name and extra field.
    QByteArray damaged = archive;
    const auto u16 = [&](int at) { return uchar(archive[at]) | uchar(archive[at + 1]) << 8; };
    const int data = 30 + u16(26) + u16(28);
    damaged[data + 2] = char(damaged[data + 2] ^ 0x5a);

    const Case cases[] = {
        {"program", program, false},
        {"program, last byte missing", program.chopped(1), true},
        {"program, half", program.left(program.size() / 2), true},
        {"program, header only", program.left(64), true},
        {"program, magic only", program.left(4), true},
        {"archive", archive, false},
        {"archive, last byte missing", archive.chopped(1), true},
        {"archive, half", archive.left(archive.size() / 2), true},
        {"archive, an entry's byte changed", damaged, true},
        {"empty archive", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'), false},
        {"text", "[FrmMain]\nFrmMain.Caption=Stellanox", false},
        {"empty", QByteArray(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsIncompleteFile(c.bytes), c.incomplete) << c.what;
}
} // namespace
