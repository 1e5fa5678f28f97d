// The daily export file of unexported check-ins, and the live grid of the real-time monitor.
#include "core/language.h"
#include "core/settings.h"
#include "dbtest.h"
#include "export_settings.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/livegrid.h"
#include "devicecomm/recordexport.h"
#include "platform/appdir.h"
#include "../support/scriptedoperator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>

namespace {

// The fixture works on a fresh database and an export folder of its own. It leaves two unexported
// check-ins and one already exported, 4713. Of the two, the later one (4712 at 09:00) is inserted
// first, so a file that begins with 4711 shows that lines do not follow insertion order.
class RecordExportTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        // The copy must be taken before the settings below are changed, because TearDown puts it
        // back into the global BaseSet for the tests that follow.
        saved = BaseSet;
        BaseSet.EnableExport = true;
        BaseSet.ExportPath = m_dir.path() + "/export/";
        QDir().mkpath(BaseSet.ExportPath);
        UseExampleExportSettings();
        // Row 0 is replaced rather than added, so its StatusChar is 'I' whether or not the fresh
        // database came with a state 0. The expected "0I" in the file rests on it.
        Exec("delete from Status where Statusid=0");
        Exec("insert into Status(Statusid,StatusChar,StatusText) values(0,'I','In')");
        Exec("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,Exported) values('4712','2024-03-01 09:00:00',0,3,0)");
        Exec("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,Exported) values('4711','2024-03-01 08:00:00',0,3,0)");
        Exec("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,Exported) values('4713','2024-03-01 07:00:00',0,3,1)");
    }
    void TearDown() override
    {
        BaseSet = saved;
        DbTest::TearDown();
    }
    // The path is built anew on each call from the current date and the current
    // BaseSet.ExportPath, so a test that changes the path also changes where it looks.
    QString FilePath() const { return BaseSet.ExportPath + QDate::currentDate().toString("yyyyMMdd") + ".txt"; }
    // A file that cannot be opened reads as empty bytes, so a missing export fails the comparison
    // with the expected lines instead of stopping the test.
    QByteArray FileBytes() const
    {
        QFile f(FilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    TBaseSet saved;
};

} // namespace

TEST_P(RecordExportTest, UnexportedRecordsGoToTodaysFileOnce)
{
    // The export names itself in the progress window's label, not as a line of its log.
    ScriptedOperator op;
    {
        // The scope ties the scripted operator to the session for this block only. The second
        // export further down runs without it, so its label is not added to op.labels.
        TDeviceOperatorScope scope(DeviceSession(), op);
        ExportRecordsToText(DeviceSession());
    }
    EXPECT_EQ(op.labels, QStringList{QString::fromUtf8("导出考勤记录")});
    EXPECT_TRUE(op.lines.isEmpty()) << op.lines.join('\n').toStdString();
    EXPECT_EQ(FileBytes(), "004711;2024-03-01 08:00:00;0I;3\r\n004712;2024-03-01 09:00:00;0I;3\r\n");
    EXPECT_EQ(Scalar("select count(*) from Checkinout where Exported=0").toInt(), 0);

    // The second run must append: the two earlier lines stay, are not repeated, and only 4714 is
    // added. With EnableStatus off the state field goes together with its separator, so the time
    // is followed directly by terminal 4.
    Exec("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,Exported) values('4714','2024-03-01 10:00:00',5,4,0)");
    BaseSet.EnableStatus = false;
    ExportRecordsToText(DeviceSession());
    EXPECT_EQ(FileBytes(),
              "004711;2024-03-01 08:00:00;0I;3\r\n004712;2024-03-01 09:00:00;0I;3\r\n004714;2024-03-01 10:00:00;4\r\n");
}

// Stored times are wall-clock times: the export writes them as they stand in whatever zone the
// computer is (the suite runs this test under several TZ values), also in its daylight-saving gap.
TEST_P(RecordExportTest, TimesAroundClockChangesAreWrittenAsTheyStand)
{
    // The fixture's own rows are taken out of the way, so that the file holds just the four times
    // below.
    Exec("update Checkinout set Exported=1");
    // In 2024 the two March times fall in the hour skipped in the United States and in Central
    // Europe, and the two autumn times in the hour that occurs twice there. A conversion through
    // local time could move 02:30 to 03:30 or 01:30.
    const char *times[] = {"2024-03-10 02:30:00", "2024-03-31 02:30:00", "2024-10-27 02:30:00", "2024-11-03 01:30:00"};
    for (const char *t : times)
        Exec("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,Exported) values('4711',:t,0,3,0)", {{"t", t}});
    ExportRecordsToText(DeviceSession());
    EXPECT_EQ(FileBytes(), "004711;2024-03-10 02:30:00;0I;3\r\n004711;2024-03-31 02:30:00;0I;3\r\n"
                           "004711;2024-10-27 02:30:00;0I;3\r\n004711;2024-11-03 01:30:00;0I;3\r\n");
    EXPECT_EQ(Scalar("select count(*) from Checkinout where Exported=0").toInt(), 0);
}

// The file is in the system's ANSI code page whatever code page the language file names: a state
// written in Chinese reads back whole, by iconv from GBK, under a Western language (1252) too.
TEST_P(RecordExportTest, TheFileKeepsChineseWhateverTheLanguagesCodePage)
{
    // TearDown restores BaseSet but not FontSet. The guard does that, also when the ASSERT in the
    // loop leaves the test early.
    const auto restore = qScopeGuard([language = FontSet] { FontSet = language; });
    Exec("update Status set StatusChar=:c where Statusid=0", {{"c", QString::fromUtf8("上")}});
    for (const int codePage : {1252, 936, 65001}) {
        // Each round needs an empty start, since the export appends to the day's file and marks
        // what it wrote. Without the removal and the reset of Exported, the second round would
        // find the first round's line and nothing to export.
        QFile::remove(FilePath());
        Exec("update Checkinout set Exported=0 where Userid='4711'");
        Exec("update Checkinout set Exported=1 where Userid<>'4711'");
        FontSet.CodePage = codePage;
        ExportRecordsToText(DeviceSession());
        QProcess iconv;
        iconv.start("iconv", {"-f", "CP936", "-t", "UTF-8", FilePath()});
        // This is false as well when iconv could not be started, so a computer without it fails
        // here and not with a puzzling text difference.
        ASSERT_TRUE(iconv.waitForFinished(10000)) << "iconv";
        EXPECT_EQ(iconv.exitCode(), 0) << codePage << ": " << iconv.readAllStandardError().toStdString();
        // The padding counts characters, not bytes: 上 takes two bytes in GBK but still gets one
        // leading 0 to reach the width of two.
        EXPECT_EQ(QString::fromUtf8(iconv.readAllStandardOutput()), QString::fromUtf8("004711;2024-03-01 08:00:00;0上;3\r\n"))
            << codePage;
    }
}

// Rows may be marked as exported only after they are in the file, otherwise a failed write would
// lose them for good. Both the missing folder and the switched-off export must leave the two
// fixture rows at 0.
TEST_P(RecordExportTest, NothingIsMarkedWhenTheFileCannotBeWritten)
{
    BaseSet.ExportPath = m_dir.path() + "/missing/folder/";
    ExportRecordsToText(DeviceSession());
    EXPECT_EQ(Scalar("select count(*) from Checkinout where Exported=0").toInt(), 2);
    BaseSet.EnableExport = false;
    BaseSet.ExportPath = saved.ExportPath;
    ExportRecordsToText(DeviceSession());
    EXPECT_EQ(Scalar("select count(*) from Checkinout where Exported=0").toInt(), 2);
}

TEST_P(RecordExportTest, LiveGridRows)
{
    // The application folder is moved to the test's directory, so the grid looks for pictures
    // there and not in an installed program's folder.
    SetAppDir(m_dir.path() + "/");
    Exec("insert into Dept(Deptid,DeptName) values(5,'Works')");
    Exec("insert into Userinfo(Userid,UserCode,Name,Deptid,Duty) values('4711','E4711','Ann',5,'Fitter')");
    Exec("insert into FingerClient(Clientid,ClientNumber,ClientName) values(5001,3,'Door')");
    BaseSet.RealTimeRecordCount = 20;
    // The temperature arrives in tenths of a degree Celsius: 365 is 36.5, and 36.5 * 9 / 5 + 32
    // gives the 97.7 expected in column 14.
    BaseSet.IsFahrenheit = true;
    TLiveGrid grid;
    grid.statusText = [](int state) { return state == 0 ? QString("In") : QString(); };

    // The lambda returns a reference into the grid's rows, so it is called again after rows are
    // added. The first record is copied into row before its columns are checked.
    const auto last = [&grid]() -> const DataRow & { return *grid.rows.rowAt(grid.rows.recordCount() - 1); };

    // The call passes only numbers and a time; the names in the row come from the tables filled
    // above. Employee 4711 brings E4711, Ann, Works and Fitter, and machine id 5001 brings
    // terminal number 3 and Door. The verify value 0x53 becomes finger 5.
    grid.ShowMonitorRecord(DeviceSession().terminal, "2024-03-01 08:00:00", 0, 7, 4711, 0x53, true, 2, 5001, 365, 5, 1);
    ASSERT_EQ(grid.rows.recordCount(), 1);
    const DataRow row = last();
    EXPECT_EQ(row[0].toString(), "E4711");
    EXPECT_EQ(row[1].toString(), "4711");
    EXPECT_EQ(row[2].toString(), "Ann");
    EXPECT_EQ(row[3].toString(), "2024-03-01 08:00:00");
    EXPECT_EQ(row[4].toString(), "In");
    EXPECT_EQ(row[5].toString(), "3");
    EXPECT_EQ(row[7].toString(), "Door");
    EXPECT_EQ(row[8].toString(), "Works");
    EXPECT_EQ(row[9].toString(), "Fitter");
    EXPECT_EQ(row[10].toString(), "7");
    EXPECT_EQ(row[12].toString(), QString::fromUtf8("指纹5"));
    EXPECT_TRUE(row[13].toBool());
    EXPECT_EQ(row[14].toString(), "97.7");
    EXPECT_TRUE(row[15].toBool());
    EXPECT_EQ(row[16].toString(), QString::fromUtf8("温度异常 + 没有权限"));
    EXPECT_EQ(grid.R_Name, "Ann");
    EXPECT_FALSE(grid.pictureVisible); // no photo and no Images/NoPhoto.jpg

    // An unknown employee on an unknown terminal with a machine id beyond 32 bits.
    for (int k = 0; k < 20; ++k)
        grid.ShowMonitorRecord(DeviceSession().terminal, "2024-03-01 09:00:00", 1, 0, 99990 + k, 8, false, 2, 5000000000LL, 0, 0,
                               2);
    // One row plus 20 more makes 21, one over RealTimeRecordCount, so Ann's row is dropped and the
    // ids left run from 99990 to 99990 + 19 = 100009.
    ASSERT_EQ(grid.rows.recordCount(), 20);
    EXPECT_EQ(grid.rows.rowAt(0)->at(1).toString(), "99990"); // the first row went when the grid was full
    EXPECT_EQ(last()[1].toString(), "100009");                // the newest row is the last
    EXPECT_EQ(last()[5].toString(), "5000000000");
    EXPECT_EQ(last()[6].toString(), "");
    EXPECT_EQ(grid.R_Userid, "100009");
    // A raw temperature of 0 is not converted, although Fahrenheit is still on: the conversion
    // would show 32.
    EXPECT_EQ(last()[14].toDouble(), 0.0);
    EXPECT_FALSE(last()[15].toBool());
}

// A TEST_P body runs only once its suite is instantiated; this line does so for both kinds of
// database.
STLX_BOTH_KINDS(RecordExportTest);
