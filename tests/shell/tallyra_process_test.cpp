// Tallyra as the operator starts it: a fresh copy of the delivered program folder, the off-screen
// platform, and the start-up's progress lines on stderr.
#include "platform/inifile.h"
#include "platform/instancelock.h"
#include "../support/tallyra_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "tallyra-process-test";
    static char *argv[] = {name, nullptr};
    static auto *app = new QCoreApplication(argc, argv);
    return *app;
}

class TallyraProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.path() + QStringLiteral("/Stellanox");
        m_temp = m_dir.path() + QStringLiteral("/tmp");
        ASSERT_TRUE(CopyFolder(QStringLiteral(STLX_PROGRAM_DIR), m_program));
        ASSERT_TRUE(QDir().mkpath(m_temp));
        // A fresh folder holds no database, no working folders and the delivered Att.ini only.
        QDir(m_program + QStringLiteral("/DB")).removeRecursively();
        for (const char *folder : {"Log", "Text", "BackUp"})
            QDir(m_program + QLatin1Char('/') + QLatin1String(folder)).removeRecursively();
    }

    void TearDown() override
    {
        for (QProcess *process : {&m_first, &m_second}) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    void Start(QProcess &process) { ASSERT_TRUE(StartTallyra(process, m_program, m_temp)); }

    QTemporaryDir m_dir;
    QString m_program, m_temp;
    QProcess m_first, m_second;
    QByteArray m_firstLog, m_secondLog;
};

TEST_F(TallyraProcess, FreshFolderReachesLoginSecondInstanceIsRefusedQuitRequestEndsInOrder)
{
    Start(m_first);
    ASSERT_TRUE(WaitForLine(m_first, m_firstLog, "login window shown")) << m_firstLog.constData();

    // The first start kept its settings file owner-only and made its folders and the embedded database
    // (the set-up's own record of the first start is the wizard's tests').
    const QString attIni = m_program + QStringLiteral("/Att.ini");
    EXPECT_EQ(QFileInfo(attIni).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    for (const char *folder : {"Log", "DB", "Text"})
        EXPECT_TRUE(QFileInfo(m_program + QLatin1Char('/') + QLatin1String(folder)).isDir()) << folder;
    EXPECT_TRUE(QFileInfo(m_program + QStringLiteral("/DB/Stellanox.db")).size() > 0);

    // A second start stops at its message box and creates nothing; the first runs on.
    Start(m_second);
    ASSERT_TRUE(WaitForLine(m_second, m_secondLog, "already running")) << m_secondLog.constData();
    EXPECT_FALSE(m_secondLog.contains("settings loaded"));
    m_second.kill();
    m_second.waitForFinished(5000);
    EXPECT_EQ(m_first.state(), QProcess::Running);

    // The updater's request: the exit path runs without its question, the state reaches Att.ini.
    ASSERT_TRUE(RequestTallyraQuit(m_temp));
    ASSERT_TRUE(m_first.waitForFinished(20000));
    m_firstLog += m_first.readAllStandardError();
    EXPECT_EQ(m_first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_first.exitCode(), 0);
    EXPECT_TRUE(m_firstLog.contains("main state saved")) << m_firstLog.constData();
    EXPECT_FALSE(IniFile(attIni).readString("System", "LastRunTime").isEmpty());
    EXPECT_EQ(IniFile(attIni).readString("System", "Language"), QStringLiteral("English"));
    // The lock is free again: a new start would not be refused.
    InstanceLock lock(QString::fromLatin1(InstanceLock::DefaultName), m_temp);
    EXPECT_TRUE(lock.acquire());
}

// The web engine is the largest part of the program and no page shows it before the login: the login
// window comes with no library of the engine in the process, while its module is there beside the
// program for the first web page.
TEST_F(TallyraProcess, LoginWindowComesWithoutTheWebEngine)
{
    Start(m_first);
    ASSERT_TRUE(WaitForLine(m_first, m_firstLog, "login window shown")) << m_firstLog.constData();
    QFile maps(QStringLiteral("/proc/%1/maps").arg(m_first.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_TRUE(mapped.contains("libQt6Widgets")); // the file lists the libraries the process holds
    for (const char *library : {"libQt6WebEngineCore", "libQt6WebEngineWidgets", "libstlx_webview"})
        EXPECT_FALSE(mapped.contains(library)) << library;
    EXPECT_TRUE(QFileInfo::exists(m_program + QStringLiteral("/libstlx_webview.so")));
    m_first.kill();
    m_first.waitForFinished(5000);
}

// Tallyra raises its open-file limit to what the system allows, and says in its log when even that
// leaves no room for every terminal the library may accept.
TEST_F(TallyraProcess, RaisesItsOpenFileLimitAndSaysWhenTerminalsCannotFit)
{
    struct Case
    {
        rlim_t soft, hard;
        bool note;
    };
    for (const Case &c : {Case{256, 1024, true}, Case{1024, 8192, false}}) {
        QProcess tallyra;
        tallyra.setChildProcessModifier([c] {
            const rlimit limit{c.soft, c.hard};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
        Start(tallyra);
        QByteArray log;
        EXPECT_TRUE(WaitForLine(tallyra, log, "login window shown")) << log.constData();
        EXPECT_TRUE(log.contains("open-file limit " + QByteArray::number(quint64(c.hard)))) << log.constData();
        EXPECT_EQ(log.contains("leaves room for 768 of 2047 terminals"), c.note) << log.constData();
        tallyra.kill();
        tallyra.waitForFinished(5000);
    }
}
} // namespace
