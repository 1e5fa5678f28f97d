/*
 * Drives the import and export of terminal files on a USB disk against a real database, with a
 * temporary folder standing in for the disk. Import tests build a file byte by byte, run one
 * importer on it and compare the returned counts, the stored rows and the progress lines. Export
 * tests fill the tables, write the files, empty or change the tables and read the files back. The
 * fixture opens a fresh database and sets the global BusyFlag before a test body runs; exports
 * also depend on that flag, and user exports read the query left open in DM->Qry2.
 */
#include "core/messagepump.h"
#include "core/progress.h"
#include "dbtest.h"
#include "devicecomm/udiskexchange.h"
#include "../support/scriptedoperator.h"

#include <QDir>
#include <QFile>
#include "tests/support/testfiles.h"

namespace {

QByteArray Count(int n)
{
    // Three bytes, high byte first, so Count(3) is 00 00 03 and the largest count a file can
    // announce is 16,777,215.
    QByteArray out;
    AppendBigEndian(out, n, 3);
    return out;
}

// A 14-byte terminal record: id, seconds after 2000-01-02, verify, status, work code.
QByteArray Record14(std::uint64_t id, std::uint32_t seconds, int verify, int status, int work = 0)
{
    // The widths 5 + 4 + 1 + 1 + 3 must add up to 14, because importers tell the record form from
    // the file's size and its count. The cast to char keeps the bit pattern of a status such as
    // 0x83.
    QByteArray r;
    AppendBigEndian(r, id, 5);
    AppendBigEndian(r, seconds, 4);
    r += static_cast<char>(verify);
    r += static_cast<char>(status);
    AppendBigEndian(r, work, 3);
    return r;
}

// Every test starts with two employees, 1001 and 1002, both named 'Stored'; a record for another
// number counts as one of an unknown employee.
class UDiskExchangeTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        disk = m_dir.path() + "/disk/";
        QDir().mkpath(disk);
        // An export gives up when this flag is false, as StoppedExportLeavesNoFile shows, so it
        // has to be set before a test body runs.
        BusyFlag = true;
        for (const char *id : {"1001", "1002"})
            Exec("insert into Userinfo(Userid,UserCode,Name) values(:u,:u,'Stored')", {{"u", id}});
    }
    void TearDown() override
    {
        // The flag is global and outlives the fixture; it is reset so that the next test does not
        // inherit it.
        BusyFlag = false;
        DbTest::TearDown();
    }
    int Rows(const QString &where = "1=1") { return Scalar("select count(*) from Checkinout where " + where).toInt(); }

    QString disk;
    // Collects lines over all imports of one test. Tests that repeat an import or loop over files
    // clear the lines first, or an earlier message could satisfy a later check.
    ScriptedOperator progress;
};
} // namespace

TEST_P(UDiskExchangeTest, RecordFileOfTheExportFolder)
{
    // 1001 twice at the same second (once already stored from another terminal), an unknown employee,
    // 1002 with a door opened (status 0x83).
    Exec("insert into Checkinout(Userid,CheckTime,Sensorid) values('1001','2000-01-02 00:01:40',7)");
    // The folder name is no number, so the import has no terminal to name and stores Sensorid 0,
    // unlike the numbered folders in MachineFolderNamesTheTerminal.
    const QString path = disk + "Orvan-C/KQ0001";
    WriteFile(path, Count(3) + Record14(1001, 100, 1, 0) + Record14(4711, 200, 1, 0) + Record14(1002, 300, 8, 0x83, 5));
    const std::optional<TImportCounts> counts = ImportUDiskRecords(path, progress);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->total, 3);
    // Only 1002's record is new. The duplicate and the unknown employee still move the progress
    // position to 3, and the two rows are the one stored beforehand plus this one.
    EXPECT_EQ(counts->succeeded, 1);
    EXPECT_EQ(progress.position, 3);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Rows("Userid='1001'"), 1); // stored once although the disk says terminal 0
    // Status 0x83 is split: the high bit 0x80 becomes OpenDoorFlag 1 and the remaining 3 becomes
    // CheckType.
    EXPECT_EQ(Scalar("select CheckType from Checkinout where Userid='1002'").toInt(), 3);
    EXPECT_EQ(Scalar("select OpenDoorFlag from Checkinout where Userid='1002'").toInt(), 1);
    EXPECT_EQ(Scalar("select Sensorid from Checkinout where Userid='1002'").toInt(), 0);
    EXPECT_EQ(Scalar("select WorkType from Checkinout where Userid='1002'").toInt(), 5);
    // A 14-byte record has no mask field; 2 is what the import stores in that case.
    EXPECT_EQ(Scalar("select mask from Checkinout where Userid='1002'").toInt(), 2);
    EXPECT_TRUE(progress.lines.contains(QString::fromUtf8("重复记录： 1001 2000-01-02 00:01:40")));
    EXPECT_TRUE(progress.lines.contains(QString::fromUtf8("人员编号不存在 4711 2000-01-02 00:03:20")));
    EXPECT_TRUE(progress.lines.last().endsWith(QString::fromUtf8("考勤记录总数：3 ；读取成功：1")));
}

// Record times are the terminal's wall-clock times: stored as they stand whatever zone the computer
// is in (the suite runs this test under several TZ values), also in its daylight-saving gap.
TEST_P(UDiskExchangeTest, RecordTimesAroundClockChangesAreStoredAsTheyStand)
{
    // The first three lie just before, inside and just after the European spring gap, the fourth
    // in the European hour that comes twice; the last two are the same two cases for the United
    // States. Going through local time could shift or lose such values.
    const struct
    {
        std::uint32_t seconds;
        const char *text;
    } times[] = {
        {765079199, "2024-03-31 01:59:59"}, {765081000, "2024-03-31 02:30:00"}, {765082800, "2024-03-31 03:00:00"},
        {783225000, "2024-10-27 02:30:00"}, {763266600, "2024-03-10 02:30:00"}, {783826200, "2024-11-03 01:30:00"},
    };
    const int n = static_cast<int>(std::size(times));
    QByteArray file = Count(n);
    for (const auto &t : times)
        file += Record14(1001, t.seconds, 1, 0);
    const QString path = disk + "ORVAN-C/KQ0003";
    WriteFile(path, file);
    std::optional<TImportCounts> counts = ImportUDiskRecords(path, progress);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->succeeded, n);
    EXPECT_EQ(Rows("CheckTime is null"), 0);
    // PostgreSQL's column is formatted to text first; on the other kind the column is compared
    // with the text directly.
    const QString text = kind() == DbKind::PostgreSQL ? "to_char(CheckTime,'YYYY-MM-DD HH24:MI:SS')" : "CheckTime";
    for (const auto &t : times)
        EXPECT_EQ(Rows(text + "='" + t.text + "'"), 1) << t.text;

    // The same file again: every record is a duplicate, named with its time.
    progress.lines.clear();
    // Duplicates are found by comparing with the stored times, so this second run also shows that
    // a time read back from the database equals the one in the file.
    counts = ImportUDiskRecords(path, progress);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->succeeded, 0);
    EXPECT_EQ(Rows(), n);
    for (const auto &t : times)
        EXPECT_TRUE(progress.lines.contains(QString::fromUtf8("重复记录： 1001 ") + t.text)) << t.text;
}

// A few bytes behind the records are no record: the records are imported and the stray bytes named.
TEST_P(UDiskExchangeTest, StrayBytesAfterTheRecordsAreReportedAndTheRecordsKept)
{
    const QString path = disk + "ORVAN-C/KQ0004";
    // After the count come 31 bytes. Two 14-byte records take 28 and leave 3, while two 18-byte
    // records would need 36, so only the short form fits.
    WriteFile(path, Count(2) + Record14(1001, 100, 1, 0) + Record14(1002, 200, 1, 0) + QByteArray("\r\n\x1a", 3));
    const std::optional<TImportCounts> counts = ImportUDiskRecords(path, progress);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->succeeded, 2);
    EXPECT_EQ(Rows(), 2);
    EXPECT_TRUE(progress.lines.join("\n").contains(QString::fromUtf8("文件末尾有 3 个多余的字节，未读取")))
        << progress.lines.join("\n").toStdString();
    EXPECT_TRUE(progress.lines.last().endsWith(QString::fromUtf8("考勤记录总数：2 ；读取成功：2")));
}

TEST_P(UDiskExchangeTest, MachineFolderNamesTheTerminal)
{
    // Folder 2000123 matches this Clientid, so its records get ClientNumber 7. Folder 555 has no
    // row here and its own number is stored instead.
    Exec("insert into FingerClient(Clientid,ClientNumber) values(2000123,7)");
    // The four extra bytes are the temperature in tenths of a degree (0x016d = 365, stored as
    // 36.5), the mask value 1 and a zero reason byte.
    const QByteArray t = Count(1) + Record14(1001, 100, 1, 0) + QByteArray::fromHex("016d0100"); // an 18-byte T-record
    WriteFile(disk + "2000123/bak.kq", t);
    WriteFile(disk + "555/bak.kq", Count(1) + Record14(1002, 100, 1, 0));
    QStringList folders;
    ListMachineFolders(disk, folders);
    // The expected order is that of text, not of number: 2000123 comes before 555. The paths end
    // in a slash, so a file name can be appended directly.
    EXPECT_EQ(folders, QStringList({disk + "2000123/", disk + "555/"}));
    for (const QString &folder : folders)
        ASSERT_TRUE(ImportUDiskRecords(folder + "bak.kq", progress));
    EXPECT_EQ(Scalar("select Sensorid from Checkinout where Userid='1001'").toInt(), 7);
    EXPECT_EQ(Scalar("select Sensorid from Checkinout where Userid='1002'").toInt(), 555);
    EXPECT_DOUBLE_EQ(Scalar("select temperature from Checkinout where Userid='1001'").toDouble(), 36.5);
    EXPECT_EQ(Scalar("select mask from Checkinout where Userid='1001'").toInt(), 1);
}

TEST_P(UDiskExchangeTest, FilesThatDoNotFitStoreNothing)
{
    const QString path = disk + "ORVAN-C/KQ9";
    // Two 14-byte records would fit into these 32 bytes with 4 left over, few enough to pass as
    // stray bytes. The exact fit of 2 * 16 has to win, or records of another form would be read at
    // wrong offsets.
    WriteFile(path, Count(2) + QByteArray(2 * 16, '\1'));
    EXPECT_FALSE(ImportUDiskRecords(path, progress));
    EXPECT_EQ(progress.lines.last(), QString::fromUtf8("文件内容不正确！"));
    WriteFile(path, Count(5) + Record14(1001, 1, 1, 0)); // promises more than it holds
    EXPECT_FALSE(ImportUDiskRecords(path, progress));
    EXPECT_EQ(Rows(), 0);
    // Each face starts with a 5-byte id, so two faces need 10 bytes before any template data; 9
    // leave no room for a template.
    WriteFile(disk + "BAK.FAC", Count(2) + QByteArray(9, '\0'));
    EXPECT_FALSE(ImportUDiskFaces(disk + "BAK.FAC", progress));
}

// The Qt message handler is a plain function pointer, so the lambda given to it can capture
// nothing; it reaches the list through this function.
QStringList &LoggedRefusals()
{
    static QStringList lines;
    return lines;
}

// A file that cannot be used says why, naming the part of the file that is wrong, on the progress
// window and in the log with the file; one larger than its layout can be is not read at all.
TEST_P(UDiskExchangeTest, RefusedFilesSayWhy)
{
    using Import = std::optional<TImportCounts> (*)(const QString &, OperatorInterface &);
    struct Case
    {
        const char *name;
        Import import;
        QByteArray bytes;
        qint64 sparseSize; // a file of this many bytes (holes), instead of bytes
        const char *why;
    };
    // Both are valid single records, so only the count or the extra byte around them is wrong.
    // User 7 is not in Userinfo, so storing it by mistake would change the final count of 2.
    const QByteArray yg5 = EncodeUDiskUser(UDiskUserLayout::Yg5, {7, "x", 0, 1, "", 1, 1}, 936);
    const QByteArray yg2 = EncodeUDiskUser(UDiskUserLayout::Yg2, {7, "x", 0, 1, "", 1, 1}, 936);
    const Case cases[] = {
        {"ORVAN-C/KQ1", ImportUDiskRecords, Count(2) + QByteArray(2 * 16, '\1'), 0,
         "文件中的 2 条记录是 16 字节格式，这类机器不写这种格式"},
        {"ORVAN-C/KQ2", ImportUDiskRecords, Count(5) + Record14(1001, 1, 1, 0), 0,
         "文件开头的数量 5 与其后的 14 字节不符（每条记录 14 或 18 字节）"},
        // 3 bytes of count, 16,777,215 records of 18 bytes and 17 stray bytes at most.
        {"ORVAN-C/KQ3", ImportUDiskRecords, {}, 400000000, "文件有 400000000 字节，超过此类文件最多的 301989890 字节，没有读取"},
        {"BAK.FAC", ImportUDiskFaces, Count(0), 0, "文件开头的数量为 0"},
        {"BAK.YG5", ImportUDiskUsersYG5, Count(2) + yg5, 0, "文件开头的数量 2 超过了文件实际包含的 1 条"},
        {"BAK.YG2", ImportUDiskUsers, Count(1) + yg2 + "x", 0, "文件头之后的 29 字节不是整数条 28 字节的记录"},
        {"BAK.ZW", ImportUDiskFingerprints, "\1", 0, "文件只有 1 字节，少于此类文件最少的 3 字节"},
        // Beyond what the program reads into memory for one file (512 MiB).
        {"BAK-M.ZW",
         ImportUDiskFingerprints,
         {},
         600000000,
         "文件有 600000000 字节，超过此类文件最多的 536870912 字节，没有读取"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = disk + c.name;
        WriteFile(path, c.bytes);
        // The empty file written above is only extended to the wanted size, so no test data of
        // hundreds of megabytes has to be built in memory.
        if (c.sparseSize > 0) {
            QFile file(path);
            ASSERT_TRUE(file.resize(c.sparseSize));
        }
        progress.lines.clear();
        LoggedRefusals().clear();
        // The handler is replaced just for the import call, and messages of other categories are
        // dropped meanwhile. The check on the import is an EXPECT because a failing ASSERT would
        // leave the test before the previous handler is restored.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
                if (QByteArray(context.category) == "stlx.udisk")
                    LoggedRefusals() << message;
            });
        EXPECT_FALSE(c.import(path, progress));
        qInstallMessageHandler(previous);
        // Guards the index size() - 2 below: the specific reason comes second to last, followed by
        // the general refusal.
        ASSERT_GE(progress.lines.size(), 2);
        EXPECT_EQ(progress.lines[progress.lines.size() - 2], QString::fromUtf8(c.why));
        EXPECT_EQ(progress.lines.last(), QString::fromUtf8("文件内容不正确！"));
        ASSERT_EQ(LoggedRefusals().size(), 1);
        EXPECT_TRUE(LoggedRefusals()[0].contains(path)) << LoggedRefusals()[0].toStdString();
        EXPECT_TRUE(LoggedRefusals()[0].contains(QString::fromUtf8(c.why))) << LoggedRefusals()[0].toStdString();
        QFile::remove(path);
    }
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 2);
}

TEST_P(UDiskExchangeTest, ListsTerminalExportFiles)
{
    // The content is no usable file of any kind, so the lists can only come from the names. KQ
    // matches in either case, while the BAK names are not listed.
    for (const char *name : {"KQ01", "kq02", "BAK.KQ", "YG", "bak.yg5", "ZW", "notes.txt"})
        WriteFile(disk + "ORVAN-C/" + name, "x");
    QStringList records, users, templates;
    ListDeviceExportFiles(UDiskFileKind::Records, disk + "ORVAN-C/", records);
    ListDeviceExportFiles(UDiskFileKind::Users, disk + "ORVAN-C/", users);
    ListDeviceExportFiles(UDiskFileKind::Templates, disk + "ORVAN-C/", templates);
    EXPECT_EQ(records, QStringList({disk + "ORVAN-C/KQ01", disk + "ORVAN-C/kq02"}));
    EXPECT_EQ(users, QStringList({disk + "ORVAN-C/YG"}));
    EXPECT_EQ(templates, QStringList({disk + "ORVAN-C/ZW"}));
}

TEST_P(UDiskExchangeTest, UsersGoToTheDiskAndBack)
{
    Exec("update Userinfo set Name='Zhang',Pwd='2468',Cardnum='10597076',MgFlag=3,UserFlag=2,Groupid=4 where Userid='1001'");
    Exec("insert into Userinfo(Userid,Name) values('not-a-number','x')");
    DM->Qry2.close();
    DM->Qry2.setSql("select * from Userinfo order by Userid");
    ASSERT_TRUE(DM->Qry2.open());
    // All three exports use the same open query, so each has to begin at its first row again and
    // not where the previous one stopped.
    for (int family : {1, 2, 3})
        ASSERT_TRUE(ExportUDiskUsers(family, disk, DM->Qry2, progress)) << family;
    QFile yg(disk + "ORVAN-C/YG");
    ASSERT_TRUE(yg.open(QIODevice::ReadOnly));
    // Three fixed bytes a5 01 25, then the count 2 for three rows in the table. The size check
    // below confirms it: 6 + 2 * 82 = 170 bytes.
    EXPECT_EQ(yg.read(6), QByteArray::fromHex("a50125000002")); // the id that is no number is left out
    EXPECT_EQ(yg.size(), 6 + 2 * 82);

    Exec("delete from Userinfo");
    // With 1001 gone and 1002 changed, one import has to both insert and update. The disk wins for
    // 1002: the name becomes 'Stored' again and card 55 is cleared.
    Exec("insert into Userinfo(Userid,Name,Cardnum) values('1002','Kept name','55')");
    const std::optional<TImportCounts> counts = ImportUDiskUsersYG5(disk + "BAK.YG5", progress);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->succeeded, 2);
    EXPECT_EQ(Scalar("select Name from Userinfo where Userid='1001'").toString(), "Zhang");
    EXPECT_EQ(Scalar("select UserCode from Userinfo where Userid='1001'").toString(), "1001");
    EXPECT_EQ(Scalar("select Pwd from Userinfo where Userid='1001'").toString(), "2468");
    EXPECT_EQ(Scalar("select Cardnum from Userinfo where Userid='1001'").toString(), "10597076");
    EXPECT_EQ(Scalar("select MgFlag from Userinfo where Userid='1001'").toInt(), 3);
    EXPECT_EQ(Scalar("select Groupid from Userinfo where Userid='1001'").toInt(), 4);
    EXPECT_EQ(Scalar("select Name from Userinfo where Userid='1002'").toString(), "Stored");
    EXPECT_EQ(Scalar("select Cardnum from Userinfo where Userid='1002'").toString(), ""); // no card on the disk
    ASSERT_TRUE(ImportUDiskUsersYG(disk + "ORVAN-C/YG", progress));
    // The 82-byte layout always carries group 1, so this import overwrites the 4 that the YG5 file
    // had just restored.
    EXPECT_EQ(Scalar("select Groupid from Userinfo where Userid='1001'").toInt(), 1);
    ASSERT_TRUE(ImportUDiskUsers(disk + "BAK.YG2", progress));
    EXPECT_EQ(Scalar("select UserFlag from Userinfo where Userid='1001'").toInt(), 2);
}

TEST_P(UDiskExchangeTest, TemplatesGoToTheDiskAndBack)
{
    // Fingerprints are exported at 338 or 6144 bytes, so the 100-byte one is left out. Number 10
    // marks a face, not a finger.
    const struct
    {
        const char *user;
        int finger;
        QByteArray tpl;
    } rows[] = {
        {"1001", 0, QByteArray(338, 'a')},   {"1001", 1, QByteArray(6144, 'b')}, {"1002", 3, QByteArray(100, 'c')},
        {"1002", 10, QByteArray(2052, 'f')}, {"1001", 10, QByteArray(999, 'g')},
    };
    for (const auto &r : rows)
        Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values(:u,:f,:t)",
             {{"u", r.user}, {"f", r.finger}, {"t", r.tpl}});
    ASSERT_TRUE(ExportUDiskFingerprints(1, disk, progress));
    // Count 3, id 5 and finger number 1 come before the template: 3 + 6 + 338 = 347 bytes, so
    // exactly one template was written. A face entry has no number byte, hence the 5 further down.
    EXPECT_EQ(QFileInfo(disk + "BAK.ZW").size(), 3 + 6 + 338);
    EXPECT_EQ(QFileInfo(disk + "BAK-M.ZW").size(), 3 + 6 + 6144);
    ASSERT_TRUE(ExportUDiskFingerprints(4, disk, progress));
    EXPECT_EQ(QFileInfo(disk + "BAK.FAC").size(), 3 + 5 + 2052); // the 999-byte face is no terminal's length

    Exec("delete from UserFinger");
    ASSERT_TRUE(ImportUDiskFingerprints(disk + "BAK.ZW", progress));
    ASSERT_TRUE(ImportUDiskFingerprints(disk + "BAK-M.ZW", progress));
    ASSERT_TRUE(ImportUDiskFaces(disk + "BAK.FAC", progress));
    // Five rows went in, but the 100-byte fingerprint and the 999-byte face never reached the
    // disk.
    EXPECT_EQ(Scalar("select count(*) from UserFinger").toInt(), 3);
    EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid='1001' and Fingerid=1").toByteArray(),
              QByteArray(6144, 'b'));
    EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid='1002' and Fingerid=10").toByteArray(),
              QByteArray(2052, 'f'));

    // Only 338-byte templates: no BAK-M.ZW is left.
    QFile::remove(disk + "BAK-M.ZW");
    Exec("delete from UserFinger where Fingerid=1");
    // Family 3 puts the 338-byte templates into BAK.ZW2, where family 1 used BAK.ZW.
    ASSERT_TRUE(ExportUDiskFingerprints(3, disk, progress));
    EXPECT_TRUE(QFile::exists(disk + "BAK.ZW2"));
    EXPECT_FALSE(QFile::exists(disk + "BAK-M.ZW"));
}

TEST_P(UDiskExchangeTest, StoppedExportLeavesNoFile)
{
    // An older export is put in place first: after a stopped run even this file must be gone, so
    // nobody takes it for the new one.
    WriteFile(disk + "BAK.YG2", "older");
    DM->Qry2.close();
    DM->Qry2.setSql("select * from Userinfo");
    ASSERT_TRUE(DM->Qry2.open());
    BusyFlag = false;
    EXPECT_FALSE(ExportUDiskUsers(3, disk, DM->Qry2, progress));
    EXPECT_FALSE(QFile::exists(disk + "BAK.YG2"));
}

// The tests above are parameterised by database kind and run only through this instantiation.
STLX_BOTH_KINDS(UDiskExchangeTest);
