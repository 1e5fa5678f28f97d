// The updater with real programs: a running Tallyra closed in order and started again, and a second
// Update ending at once.
#include "updater/mainprogram.h"
#include "updater_fixture.h"
#include "../support/tallyra_process.h"

#include <csignal>

namespace {
using Check = UpdateSession::CheckResult;
using Upgrade = UpdateSession::UpgradeResult;

class UpdaterProcess : public UpdaterTest
{
protected:
    void SetUp() override
    {
        UpdaterTest::SetUp();
        QFile::remove(m_program + "Tallyra");
        QDir(m_program).removeRecursively();
        ASSERT_TRUE(CopyFolder(QStringLiteral(STLX_PROGRAM_DIR), m_program));
        for (const char *folder : {"DB", "Log", "Text", "BackUp"})
            QDir(m_program + folder).removeRecursively();
        IniFile client(m_program + "UpdateClient.ini");
        client.writeString("Server", "URL", server->baseUrl() + "upd/");
        client.writeString("Server", "MainProgName", "Tallyra");
        client.writeString("CurrentVer", "Version", "4.1");
        client.writeString("CurrentVer", "VerNumber", "41");
    }
    void TearDown() override
    {
        // The Tallyra the updater started is asked to quit like the first one, and ended if it does not.
        MainProgramControl control;
        control.lockFolder = m_temp;
        if (const qint64 pid = MainProgramPid(control)) {
            // A request that arrives while it is still starting is not heard yet: ask until it goes.
            QElapsedTimer timer;
            timer.start();
            while (ProcessAlive(pid) && timer.elapsed() < 15000) {
                RequestTallyraQuit(m_temp);
                for (int i = 0; i < 10 && ProcessAlive(pid); ++i)
                    QThread::msleep(50);
            }
            if (ProcessAlive(pid) && ProcessExecutable(pid) == QFileInfo(m_program + "Tallyra").canonicalFilePath())
                ::kill(pid_t(pid), SIGKILL);
        }
        if (m_tallyra.state() != QProcess::NotRunning) {
            m_tallyra.kill();
            m_tallyra.waitForFinished(5000);
        }
        UpdaterTest::TearDown();
    }

    QProcess m_tallyra;
    QByteArray m_log;
};

TEST_F(UpdaterProcess, RunningTallyraIsClosedInOrderAndStartedAgain)
{
    Offer("42", {{"F3", "Reports/My Report.fr3"}}, {{"Reports/My Report.fr3", "new report"}});
    ASSERT_TRUE(StartTallyra(m_tallyra, m_program, m_temp));
    ASSERT_TRUE(WaitForLine(m_tallyra, m_log, "login window shown")) << m_log.constData();
    const qint64 first = m_tallyra.processId();

    UpdateSessionOptions options = Options();
    options.mainProgram.quitWaitMs = 20000;
    auto session = Session(options);
    ASSERT_EQ(session->checkNewVersion(), Check::Offered);
    ASSERT_EQ(session->upgrade(), Upgrade::Installed) << view.lines.join('\n').toStdString();

    // Tallyra ran its orderly exit: its state saved, exit code 0, no termination.
    ASSERT_TRUE(m_tallyra.state() == QProcess::NotRunning || m_tallyra.waitForFinished(10000));
    m_log += m_tallyra.readAllStandardError();
    EXPECT_EQ(m_tallyra.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_tallyra.exitCode(), 0);
    EXPECT_TRUE(m_log.contains("main state saved")) << m_log.constData();
    EXPECT_EQ(ReadFile(m_program + "Reports/My Report.fr3"), "new report");
    EXPECT_EQ(Installed("VerNumber"), "42");

    // A new Tallyra from the program folder holds the lock again.
    MainProgramControl control;
    control.lockFolder = m_temp;
    QElapsedTimer timer;
    timer.start();
    qint64 second = 0;
    while ((second == 0 || second == first) && timer.elapsed() < 20000) {
        QThread::msleep(50);
        second = MainProgramPid(control);
    }
    ASSERT_NE(second, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(ProcessExecutable(second), QFileInfo(m_program + "Tallyra").canonicalFilePath());
}

TEST_F(UpdaterProcess, ASecondUpdaterEndsAtOnceAndLeavesTheFirstAlone)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", m_temp);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess first, second;
    for (QProcess *p : {&first, &second})
        p->setProcessEnvironment(env);
    first.start(m_program + "Update", {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The first holds its lock once it runs.
    QElapsedTimer timer;
    timer.start();
    while (InstanceLock::HolderPid("AttUpdate_2010-07-20", m_temp) != first.processId() && timer.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_EQ(InstanceLock::HolderPid("AttUpdate_2010-07-20", m_temp), first.processId());

    second.start(m_program + "Update", {});
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(second.readAllStandardOutput().isEmpty());
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);
}
} // namespace
