// The USB-disk menu on temporary folders standing in for drives, on a database of each kind: the
// order the folders are walked in, what counts as found, Stop, and the backup's four families.
#include "core/language.h"
#include "core/messagepump.h"
#include "dbtest.h"
#include "management/udisk/udiskmenu.h"
#include "platform/inifile.h"
#include "platform/removabledrives.h"
#include "tests/support/scriptedoperator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "tests/support/testfiles.h"

namespace {

// Writes the value high byte first into a fixed width, padded with zeros in front: 1001 in five
// bytes is 00 00 03 E9 behind one more 00. Bits that do not fit the width are dropped.
QByteArray BigEndian(std::uint64_t value, int bytes)
{
    QByteArray out(bytes, '\0');
    // Filled from the last byte backwards; the shift in the loop header brings the next higher
    // byte down after each write.
    for (int k = bytes - 1; k >= 0; --k, value >>= 8)
        out[k] = static_cast<char>(value & 0xFF);
    return out;
}

// A record file: 3-byte count, then 14-byte records (id, seconds after 2000-01-02, verify, status,
// work code).
QByteArray RecordFile(std::initializer_list<std::pair<std::uint64_t, std::uint32_t>> records)
{
    // The count is taken from the list, so header and records agree. Each record adds 5 + 4 + 5 =
    // 14 bytes, and two records make a file of 31.
    QByteArray out = BigEndian(records.size(), 3);
    for (const auto &[id, seconds] : records)
        out += BigEndian(id, 5) + BigEndian(seconds, 4) + QByteArray::fromHex("0100000000");
    return out;
}

// The paths of the files the readers announced, in order (each reader logs its path first).
QStringList ReadPaths(const QStringList &lines, const QString &disk)
{
    QStringList paths;
    // Progress lines do not begin with the disk path and are skipped. What is left of the others
    // is relative to the disk, in the letter case found there.
    for (const QString &l : lines)
        if (l.startsWith(disk))
            paths << l.mid(disk.size());
    return paths;
}

class UDiskMenuTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        // The trailing slash matters: the tests append file names directly, and ReadPaths cuts off
        // exactly this length.
        disk = m_dir.path() + "/disk/";
        QDir().mkpath(disk);
        BusyFlag = false;
        // Ribbon captions on two lines, as the language files may write them.
        WriteFile(m_dir.path() + "/Languages/Test.lng",
                  QString::fromUtf8("[FrmMain]\nU_Record.Caption=从U盘\\r\\n读取记录\nU_Restore.Caption=从U盘\\r\\n恢复人员\n"
                                    "U_Backup.Caption=备份人员\\r\\n到U盘\n")
                      .toUtf8());
        // Set after the file is written, since the captions are read from it. The file holds a
        // backslash and letters, not a real line break, and the window titles checked below must
        // show the caption on one line without them.
        SetCurrentLanguage("Test");
    }
    void TearDown() override
    {
        // Language and BusyFlag are global and would otherwise carry over into the next test.
        SetCurrentLanguage({});
        BusyFlag = false;
        DbTest::TearDown();
    }
    int Rows(const QString &where = "1=1") { return Scalar("select count(*) from Checkinout where " + where).toInt(); }

    QString disk;
    ScriptedOperator op;
};

} // namespace

TEST_P(UDiskMenuTest, NoDriveNoStartAndTheLastDriveIsChosen)
{
    // This folder is never created, which stands for a machine with no USB disk plugged in.
    FolderDrives none({m_dir.path() + "/missing"});
    TUDiskMenu menu(op, none);
    // Each of the three commands checks for a drive on its own, giving three equal messages. None
    // of them gets as far as the confirmation question.
    for (auto command : {&TUDiskMenu::U_RecordClick, &TUDiskMenu::U_RestoreClick, &TUDiskMenu::U_BackupClick})
        EXPECT_FALSE((menu.*command)().ran);
    EXPECT_EQ(op.informed, QStringList(3, QString::fromUtf8("系统提示|请先插入U盘！")));
    EXPECT_TRUE(op.asked.isEmpty());

    const QString second = m_dir.path() + "/second";
    QDir().mkpath(second);
    // One path ends in a slash and the other does not; the menu lists both with one and preselects
    // the last.
    FolderDrives two({disk, second});
    TUDiskMenu chosen(op, two);
    chosen.U_Refresh();
    EXPECT_EQ(chosen.driveItems(), QStringList({disk, second + "/"}));
    EXPECT_EQ(chosen.currentDrive(), second + "/");

    // Cancelled at the question: nothing starts.
    op.answers.push_back(SureAnswer{false, false, false});
    // The question comes before the progress window, so a refusal leaves no title behind.
    EXPECT_FALSE(chosen.U_RecordClick().ran);
    EXPECT_EQ(op.asked, QStringList(QString::fromUtf8("请确认...|确定要继续吗？")));
    EXPECT_TRUE(op.titles.isEmpty());
}

TEST_P(UDiskMenuTest, ADiskWithOnlyMachineFoldersIsReadFolderByFolder)
{
    // Machine number and terminal number differ on purpose: folder 00012 stands for machine 12,
    // whose records must be stored under terminal 3. Machine 7 has no row, and its records keep
    // the 7.
    Exec("insert into FingerClient(Clientid,ClientNumber,ClientName) values(12,3,'Gate')");
    // Users 1004 and 1005 exist as well, so their records can be missing for one reason alone:
    // their folders were not read.
    for (const char *id : {"1001", "1002", "1003", "1004", "1005"})
        Exec("insert into Userinfo(Userid,UserCode,Name) values(:u,:u,'x')", {{"u", id}});
    WriteFile(disk + "00012/bak.kq", RecordFile({{1001, 100}, {1002, 200}}));
    WriteFile(disk + "7/BAK.KQ", RecordFile({{1003, 300}}));
    WriteFile(disk + "abc/bak.kq", RecordFile({{1004, 400}}));         // not a machine folder
    WriteFile(disk + "12345678901/bak.kq", RecordFile({{1005, 500}})); // eleven digits: neither
    FolderDrives drives({disk});
    TUDiskMenu menu(op, drives);
    // No answer is queued here, and the scripted operator then agrees to the question by default.
    const TUDiskOutcome out = menu.U_RecordClick();
    EXPECT_TRUE(out.ran);
    EXPECT_FALSE(out.stopped || out.nothingFound);
    EXPECT_EQ(op.titles, QStringList(QString::fromUtf8("从U盘读取记录")));
    EXPECT_EQ(op.finished, QStringList(QString::fromUtf8("操作完成")));
    // The folders are walked in the order of their names as text: "00012" comes before "7",
    // although 12 is the larger number. The file name matches in either letter case.
    EXPECT_EQ(ReadPaths(op.lines, disk), QStringList({"00012/bak.kq", "7/BAK.KQ"}));
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Rows("Sensorid='3'"), 2); // machine 12 is terminal 3 here
    EXPECT_EQ(Rows("Sensorid='7'"), 1);
    EXPECT_FALSE(BusyFlag);
}

TEST_P(UDiskMenuTest, RecordsOfTheExportFolderFirstAndWhatCountsAsFound)
{
    struct Case
    {
        const char *name;
        // A plain function pointer, so the lambdas cannot capture the fixture's disk and receive
        // it as an argument.
        void (*prepare)(const QString &disk);
        bool nothingFound;
        QStringList read;
    };
    const Case cases[] = {
        {"empty disk", [](const QString &) {}, true, {}},
        {"unreadable files only",
         [](const QString &d) {
             QDir().mkpath(d + "5");
             // The entry shows up in the folder but fails to open, so it logs no path and does not
             // count as found. An empty file, two cases further on, does open and counts, even
             // though it holds no record.
             QFile::link(d + "5/gone", d + "5/bak.kq"); // a link to nothing cannot be opened
             QDir().mkpath(d + "ORVAN-C");
             QFile::link(d + "ORVAN-C/gone", d + "ORVAN-C/KQ0001");
             WriteFile(d + "ORVAN-C/BAK.KQ", "backup names are not read");
         },
         true,
         {}},
        {"an empty but readable file", [](const QString &d) { WriteFile(d + "5/bak.kq", QByteArray()); }, false, {"5/bak.kq"}},
        {"export folder then machine folders",
         [](const QString &d) {
             // Written in reverse, so that reading KQ0001 first shows sorting by name and not the
             // order of creation. The folder is found in mixed case as well.
             WriteFile(d + "Orvan-C/KQ0002", RecordFile({{1001, 60}}));
             WriteFile(d + "Orvan-C/KQ0001", RecordFile({{1002, 60}}));
             WriteFile(d + "9/bak.kq", RecordFile({{1003, 60}}));
         },
         false,
         {"Orvan-C/KQ0001", "Orvan-C/KQ0002", "9/bak.kq"}},
    };
    for (const Case &c : cases) {
        // Disk and operator both start afresh for each case; leftover files or lines would mix
        // into the next comparison.
        QDir(disk).removeRecursively();
        QDir().mkpath(disk);
        c.prepare(disk);
        op = ScriptedOperator();
        FolderDrives drives({disk});
        TUDiskMenu menu(op, drives);
        const TUDiskOutcome out = menu.U_RecordClick();
        EXPECT_EQ(out.nothingFound, c.nothingFound) << c.name;
        EXPECT_EQ(op.finished,
                  QStringList(c.nothingFound ? QString::fromUtf8("U盘中不存在考勤记录文件！") : QString::fromUtf8("操作完成")))
            << c.name;
        EXPECT_EQ(ReadPaths(op.lines, disk), c.read) << c.name;
    }
}

TEST_P(UDiskMenuTest, RestoreReadsTheExportFolderThenEveryBackupInItsOrder)
{
    FolderDrives drives({disk});
    TUDiskMenu menu(op, drives);
    TUDiskOutcome out = menu.U_RestoreClick();
    EXPECT_TRUE(out.nothingFound);
    EXPECT_EQ(op.finished, QStringList(QString::fromUtf8("U盘中不存在人员资料文件！")));

    // Users of the three layouts, written by the backup of a database that holds them.
    Exec("insert into Userinfo(Userid,UserCode,Name) values('1001','1001','Li')");
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('1001',0,:t)", {{"t", QByteArray(338, 'a')}});
    // The menu keeps working after this assignment, because it refers to the same operator object,
    // which merely gets new contents.
    op = ScriptedOperator();
    ASSERT_TRUE(menu.U_BackupClick().ran);
    ASSERT_TRUE(QFile::rename(disk + "BAK.YG2", disk + "bak.yg2")); // the letter case the terminal chose
    // A numbered folder with backup files of its own, to show that machine folders are read after
    // the files in the root of the disk.
    QDir().mkpath(disk + "42");
    ASSERT_TRUE(QFile::copy(disk + "bak.yg2", disk + "42/BAK.YG2"));
    ASSERT_TRUE(QFile::copy(disk + "BAK.ZW", disk + "42/BAK-M.ZW"));
    // With both tables empty, the name and the template checked at the end can come from the disk
    // alone.
    Exec("delete from UserFinger");
    Exec("delete from Userinfo");

    op = ScriptedOperator();
    out = menu.U_RestoreClick();
    EXPECT_FALSE(out.nothingFound || out.stopped);
    EXPECT_TRUE(out.employeesChanged);
    EXPECT_EQ(op.titles, QStringList(QString::fromUtf8("从U盘恢复人员")));
    EXPECT_EQ(op.finished, QStringList(QString::fromUtf8("操作完成")));
    // Export folder first, then the root files family by family, then folder 42. The renamed
    // bak.yg2 keeps its place between BAK.ZW and BAK.ZW2, so the order follows the kind of file
    // and not its spelling.
    EXPECT_EQ(ReadPaths(op.lines, disk),
              QStringList({"ORVAN-C/YG", "ORVAN-C/ZW", "BAK.YG5", "BAK.ZW", "bak.yg2", "BAK.ZW2", "42/BAK.YG2", "42/BAK-M.ZW"}));
    EXPECT_EQ(Scalar("select Name from Userinfo where Userid='1001'").toString(), "Li");
    // The same fingerprint arrives from several files, yet one row remains: restoring again
    // replaces it and adds no duplicate.
    EXPECT_EQ(Scalar("select count(*) from UserFinger").toInt(), 1);
}

TEST_P(UDiskMenuTest, BackupWritesTheFourFamiliesAndStopLeavesTheRestUntouched)
{
    FolderDrives drives({disk});
    TUDiskMenu menu(op, drives);
    // A backup without users is refused with a message and does not count as run.
    EXPECT_FALSE(menu.U_BackupClick().ran);
    EXPECT_EQ(op.informed, QStringList(QString::fromUtf8("系统提示|数据库中没有人员！")));

    // Inserted out of order, with lengths that make text and number order differ: as text they
    // would be 100, 20, 3.
    for (const char *id : {"20", "3", "100"})
        Exec("insert into Userinfo(Userid,UserCode,Name) values(:u,:u,'x')", {{"u", id}});
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('3',0,:t)", {{"t", QByteArray(338, 'a')}});
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('3',10,:t)", {{"t", QByteArray(2052, 'f')}});
    op = ScriptedOperator();
    TUDiskOutcome out = menu.U_BackupClick();
    ASSERT_TRUE(out.ran);
    EXPECT_EQ(op.titles, QStringList(QString::fromUtf8("备份人员到U盘")));
    EXPECT_EQ(op.finished, QStringList(QString::fromUtf8("操作完成")));
    for (const char *file : {"BAK.YG5", "BAK.ZW", "ORVAN-C/YG", "ORVAN-C/ZW", "BAK.YG2", "BAK.ZW2", "BAK.FAC"})
        EXPECT_TRUE(QFile::exists(disk + file)) << file;
    // Ordered by the number of the id: 3, 20, 100 (the YG5 layout: 3-byte count, 39-byte users).
    QFile yg5(disk + "BAK.YG5");
    ASSERT_TRUE(yg5.open(QIODevice::ReadOnly));
    const QByteArray users = yg5.readAll();
    // Three users give 3 + 3 * 39 = 120 bytes. User k, counted from 0, starts at 3 + 39 * k, hence
    // 3, 42 and 81, with the id in its first five bytes.
    ASSERT_EQ(users.size(), 3 + 3 * 39);
    EXPECT_EQ(users.mid(3, 5), BigEndian(3, 5));
    EXPECT_EQ(users.mid(42, 5), BigEndian(20, 5));
    EXPECT_EQ(users.mid(81, 5), BigEndian(100, 5));
    EXPECT_TRUE(op.lines.first().endsWith(QString::fromUtf8("开始 备份人员信息到U盘...")));
    // Guards the index size() - 2 used next.
    ASSERT_GE(op.lines.size(), 2);
    // The backup's own last line, then the window's completion line.
    EXPECT_TRUE(op.lines[op.lines.size() - 2].endsWith(QString::fromUtf8("备份人员信息到U盘 完成！")));
    EXPECT_TRUE(op.lines.last().endsWith(QString::fromUtf8("操作完成")));
    QStringList families;
    for (const QString &l : op.lines)
        if (l.startsWith("For "))
            families << l;
    EXPECT_EQ(families, QStringList({"For OJ24/EJ71/B82+/RU47...", "For J8/J5/J1", "For KR4927/KRU475", "For Mirusuxo 2"}));
    EXPECT_EQ(op.position, 100);

    // Stop pressed during the second family: the third and fourth are not written.
    QDir(disk).removeRecursively();
    QDir().mkpath(disk);
    op = ScriptedOperator();
    op.stopAfter = 3; // family 1 (users, templates), family 2's start
    out = menu.U_BackupClick();
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(op.finished, QStringList(QString::fromUtf8("操作被终止")));
    EXPECT_TRUE(QFile::exists(disk + "BAK.YG5"));
    EXPECT_TRUE(QFile::exists(disk + "BAK.ZW"));
    // ORVAN-C/YG is left out of this list because the second family had already begun when Stop
    // came; its ZW file must not exist.
    for (const char *file : {"ORVAN-C/ZW", "BAK.YG2", "BAK.ZW2", "BAK.FAC"})
        EXPECT_FALSE(QFile::exists(disk + file)) << file;
    EXPECT_FALSE(op.lines.last().contains(QString::fromUtf8("完成")));
}

STLX_BOTH_KINDS(UDiskMenuTest);

TEST(UDiskDrives, FoldersOfTheSettingsOrTheMountedDrives)
{
    QTemporaryDir dir;
    const QString a = dir.path() + "/a", b = dir.path() + "/b";
    QDir().mkpath(a);
    QDir().mkpath(b);
    IniFile ini(dir.path() + "/Att.ini");
    // Nothing has been written to the settings yet, and without a folder list the mounted drives
    // are used. The temporary pointer lives until the end of the statement, long enough for the
    // cast to be tested.
    EXPECT_NE(dynamic_cast<MountedRemovableDrives *>(ConfiguredRemovableDrives(ini).get()), nullptr);
    ASSERT_TRUE(ini.writeString("UDisk", "Folders", a + ";" + b + ";"));
    // Asked for again, since the choice is made from the settings at the time of the call.
    const auto drives = ConfiguredRemovableDrives(ini);
    // The closing semicolon adds no empty entry, the order of the setting is kept, and each folder
    // gains a trailing slash.
    EXPECT_EQ(drives->roots(), QStringList({a + "/", b + "/"}));
}
