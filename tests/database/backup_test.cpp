/*
 * Runs the backup and error log routines and judges them by what they leave behind: the day's
 * backup file, the date in the settings, err.log and the reports to the progress window. The
 * BackupTest cases open a fresh database through DbTest, call BackupDatabase or
 * QuietBackupDatabase, and then read the results back from AppDir(). RecordingProgress takes the
 * place of the window and is inspected once the call has returned. The plain tests at the end need
 * no database and work in a temporary folder.
 */
#include "dbtest.h"

#include "core/db/maintenance.h"
#include "core/messagepump.h"
#include "core/settings.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <functional>
#include <sys/stat.h>

namespace {
// Stands in for the progress window. It keeps each log line but only the latest status and
// information text, and it counts starts and finishes so that a test can demand exactly one of
// each.
struct RecordingProgress : BackupProgress
{
    QStringList lines;
    QString status;
    QString info;
    int starts = 0, finishes = 0;
    // Holds BusyFlag as it was at the last logged line, because every line overwrites it. It stays
    // false when nothing is logged.
    bool busyWhileRunning = false;
    void start() override { ++starts; }
    void logLine(const QString &line) override
    {
        lines << line;
        busyWhileRunning = BusyFlag;
    }
    void information(const QString &text) override { info = text; }
    void finish(const QString &statusText, bool) override
    {
        ++finishes;
        status = statusText;
    }
};

// A file that cannot be opened reads as empty, so a missing backup fails the comparison with
// Magic() and needs no check of its own.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Adds the two things that depend on the kind of database: where today's backup lies and which
// bytes it begins with.
class BackupTest : public DbTest
{
protected:
    // On 1 May 2024 this gives BackUp/20240501.db for SQLite and BackUp/Sql_20240501.dat for
    // PostgreSQL, both below AppDir().
    QString Target() const
    {
        const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
        return AppDir()
               + (kind() == DbKind::SQLite ? QStringLiteral("BackUp/") + day + QStringLiteral(".db")
                                           : QStringLiteral("BackUp/Sql_") + day + QStringLiteral(".dat"));
    }
    // A SQLite file and a PostgreSQL custom-format dump begin with these bytes, so an empty file
    // or one holding an error text does not pass for a backup.
    QByteArray Magic() const { return kind() == DbKind::SQLite ? QByteArray("SQLite format 3") : QByteArray("PGDMP"); }
};

TEST_P(BackupTest, BackupWritesTheDaysFileAndReplacesItLater)
{
    OpenFreshDatabase();
    Exec(QStringLiteral("insert into Dept(DeptName,SupDeptid) values('Sales',0)"));
    RecordingProgress progress;
    ASSERT_TRUE(BackupDatabase(false, &progress)) << progress.lines.join('\n').toStdString();
    EXPECT_TRUE(ReadAll(Target()).startsWith(Magic()));
    EXPECT_FALSE(QFile::exists(Target() + QStringLiteral(".tmp")));
    ASSERT_FALSE(progress.lines.isEmpty());
    EXPECT_TRUE(progress.lines.last().endsWith(QStringLiteral("数据库已成功备份到：") + Target()));
    EXPECT_EQ(progress.status, QStringLiteral("操作完成"));
    // The time of the backup is kept twice, in the settings file and in BaseSet, and the two must
    // agree.
    const QString backDate = AttIni().readString(QStringLiteral("System"), QStringLiteral("DataBackDate"));
    EXPECT_EQ(backDate, BaseSet.lastBackupDB);
    EXPECT_LE(qAbs(QDateTime::fromString(backDate, QStringLiteral("yyyy-MM-dd HH:mm:ss")).secsTo(QDateTime::currentDateTime())),
              60);

    // The second backup of the day replaces the first and holds the newer data.
    Exec(QStringLiteral("insert into Dept(DeptName,SupDeptid) values('A much longer department name for a bigger file',0)"));
    // The added rows make the second backup differ from the first, so the comparison of bytes
    // below can tell a replaced file from one left in place.
    for (int i = 0; i < 200; ++i)
        Exec(QStringLiteral("insert into OPLog(OPid,OPlog) values(1,'entry')"));
    // Read before the second run, which writes to the same path.
    const QByteArray first = ReadAll(Target());
    // No progress object is given here: a run has to work without a window.
    ASSERT_TRUE(BackupDatabase(true));
    EXPECT_TRUE(ReadAll(Target()).startsWith(Magic()));
    EXPECT_NE(ReadAll(Target()), first);
    if (kind() == DbKind::SQLite) {
        // A data module of its own opens the copy, so DM stays on the source. Two departments,
        // "Sales" and the long name, show that the copy is a usable database with the newer row.
        TDM copy;
        ASSERT_TRUE(copy.openConnection(QStringLiteral("Provider=SQLite;Data Source=") + Target()));
        TQuery q(&copy);
        q.setSql(QStringLiteral("select count(*) from Dept"));
        ASSERT_TRUE(q.open());
        EXPECT_EQ(q.value(0).toInt(), 2);
    }
}

TEST_P(BackupTest, FailedBackupKeepsTheEarlierFile)
{
    OpenFreshDatabase();
    QDir().mkpath(AppDir() + QStringLiteral("BackUp"));
    {
        // The block closes the file, so its bytes are on disk before the backup runs.
        QFile f(Target());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("yesterday's backup");
    }
    // A date long past, so that a failed run which still stamped the current time would be
    // noticed.
    AttIni().writeString(QStringLiteral("System"), QStringLiteral("DataBackDate"), QStringLiteral("2020-01-01 00:00:00"));
    // The copy cannot be written: a folder stands where the temporary file would go.
    ASSERT_TRUE(QDir().mkpath(Target() + QStringLiteral(".tmp")));

    RecordingProgress progress;
    EXPECT_FALSE(BackupDatabase(false, &progress));
    EXPECT_TRUE(progress.info.isEmpty()); // the operator reads the log of the window he closes
    EXPECT_EQ(ReadAll(Target()), QByteArray("yesterday's backup"));
    EXPECT_EQ(AttIni().readString(QStringLiteral("System"), QStringLiteral("DataBackDate")), "2020-01-01 00:00:00");
    ASSERT_FALSE(progress.lines.isEmpty());
    EXPECT_TRUE(progress.lines.last().endsWith(QStringLiteral("备份数据库失败！")));
    IniFile log(AppDir() + QStringLiteral("err.log"));
    EXPECT_FALSE(log.readString(QStringLiteral("BackupDataBase"), QStringLiteral("err")).isEmpty());

    // At the exit the window closes by itself: the failure comes in a box.
    RecordingProgress atExit;
    // The blocking folder is still there, so this run fails in the same way; only the first
    // argument differs.
    EXPECT_FALSE(BackupDatabase(true, &atExit));
    EXPECT_EQ(atExit.info, QStringLiteral("备份数据库失败！"));
}

// Every end of a run, written or not, clears BusyFlag and finishes the progress window once.
TEST_P(BackupTest, EveryEndOfARunClearsTheBusyFlagAndFinishesTheWindow)
{
    OpenFreshDatabase();
    struct Case
    {
        const char *name;
        // Returns void because ASSERT_TRUE leaves the function it stands in with a plain return.
        std::function<void()> prepare;
        bool written;
    };
    // The order counts, since all cases share one folder: the first writes the file that the last
    // one opens, and the folder made by the second blocks the copy until the last one removes it.
    std::vector<Case> cases = {
        {"written", [] {}, true},
        {"copy failed", [this] { ASSERT_TRUE(QDir().mkpath(Target() + QStringLiteral(".tmp"))); }, false},
    };
    if (kind() == DbKind::SQLite) {
        // The database opened from today's backup file: nothing to copy it to.
        cases.push_back({"database is today's backup",
                         [this] {
                             // Without this the run would fail on the blocked temporary path and
                             // say nothing about a database that is its own target.
                             ASSERT_TRUE(QDir().rmpath(Target() + QStringLiteral(".tmp")));
                             QString error;
                             ASSERT_TRUE(DM->openConnection(QStringLiteral("Provider=SQLite;Data Source=") + Target(), &error));
                         },
                         false});
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        RecordingProgress progress;
        EXPECT_EQ(BackupDatabase(false, &progress), c.written);
        EXPECT_FALSE(BusyFlag);
        EXPECT_TRUE(progress.busyWhileRunning);
        EXPECT_EQ(progress.starts, 1);
        EXPECT_EQ(progress.finishes, 1);
        ASSERT_FALSE(progress.lines.isEmpty());
        EXPECT_EQ(progress.lines.last().contains(QStringLiteral("备份数据库失败！")), !c.written);
    }
}

// The database, its backups and err.log hold personal data: only their owner reads them, whatever
// the process's umask lets through.
TEST_P(BackupTest, DatabaseBackupAndErrorLogAreReadableByTheOwnerOnly)
{
    // With this mask a file created with mode 0666 ends up as 0644, so 0600 can only come from the
    // program itself. It is set before the database is opened, as files are created there too, and
    // put back afterwards because it holds for the whole process.
    const mode_t previous = ::umask(022);
    OpenFreshDatabase();
    ASSERT_TRUE(BackupDatabase(false));
    WriteErrorLog(QStringLiteral("BackupDataBase"), QStringLiteral("disk full"));
    ::umask(previous);
    // A missing file gives -1, which fails the comparison with 0600.
    const auto mode = [](const QString &path) {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    QStringList files = {Target(), AppDir() + QStringLiteral("err.log")};
    // The -wal file holds changes not yet moved into the database file, hence the same data.
    if (kind() == DbKind::SQLite)
        files << SqliteFilePath(connectionString()) << SqliteFilePath(connectionString()) + QStringLiteral("-wal");
    for (const QString &file : files)
        EXPECT_EQ(mode(file), 0600) << file.toStdString();
}

TEST_P(BackupTest, NoBackupWithoutConnectionAndServerIsLocal)
{
    EXPECT_FALSE(BackupDatabase(false));
    EXPECT_FALSE(QuietBackupDatabase());
    OpenFreshDatabase();
    EXPECT_EQ(IsLocalSqlServer(), kind() == DbKind::PostgreSQL);
    EXPECT_TRUE(QuietBackupDatabase());
    // The quiet backup reports success on both kinds, but only SQLite leaves the day's file at
    // Target().
    EXPECT_EQ(QFile::exists(Target()), kind() == DbKind::SQLite);
}

TEST(ErrorLog, KeepsTheLatestErrorAndThePreviousTime)
{
    QTemporaryDir dir;
    SetAppDir(dir.path());
    // The line break becomes a blank, as a value in an ini file takes a single line.
    WriteErrorLog(QStringLiteral("BackupDataBase"), QStringLiteral("first\nline two"));
    IniFile log(AppDir() + QStringLiteral("err.log"));
    const QString firstTime = log.readString(QStringLiteral("BackupDataBase"), QStringLiteral("errtime"));
    EXPECT_EQ(log.readString(QStringLiteral("BackupDataBase"), QStringLiteral("err")), "first line two");
    EXPECT_TRUE(QDateTime::fromString(firstTime, QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid());
    WriteErrorLog(QStringLiteral("BackupDataBase"), QStringLiteral("second"));
    EXPECT_EQ(log.readString(QStringLiteral("BackupDataBase"), QStringLiteral("err")), "second");
    // The second error moves the time of the first from errtime to lsttime. The same IniFile
    // object is read throughout, so it has to show what was written after it was made.
    EXPECT_EQ(log.readString(QStringLiteral("BackupDataBase"), QStringLiteral("lsttime")), firstTime);
}

// Files go at every depth, while the folders that held them, the root included, stay.
TEST(DeleteFolderTree, RemovesFilesAndKeepsFolders)
{
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/photos");
    QDir().mkpath(root + QStringLiteral("/a/b"));
    for (const char *file : {"/x.jpg", "/a/y.jpg", "/a/b/z.jpg", "/a/b/.hidden"}) {
        QFile f(root + QLatin1String(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(DeleteFolderTree(root));
    EXPECT_TRUE(QDir(root + QStringLiteral("/a/b")).exists());
    // Without QDir::Hidden a leftover ".hidden" would not be listed and the check would pass over
    // it.
    for (const char *folder : {"", "/a", "/a/b"})
        EXPECT_TRUE(QDir(root + QLatin1String(folder)).entryList(QDir::Files | QDir::Hidden).isEmpty()) << folder;
}

STLX_BOTH_KINDS(BackupTest);
