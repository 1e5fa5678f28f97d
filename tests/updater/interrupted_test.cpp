// Upgrades cut short: the updater killed while it renames the new copies into place, and an archive
// that does not fit on the disk. The next start finds the folder whole, old or new, never a mix.
#include "core/selfupdate.h"
#include "updater_fixture.h"

#include <csignal>
#include <sys/resource.h>

namespace {
using Check = UpdateSession::CheckResult;
using Upgrade = UpdateSession::UpgradeResult;

const QString RunnerBinary = QStringLiteral(STLX_BINARY_DIR "/tests/stlx_upgrade_runner");

class InterruptedUpgrade : public UpdaterTest
{
protected:
    // Runs one upgrade in a process of its own that kills itself at the named step; handles this
    // process's events meanwhile, since the update server runs here.
    void RunKilledAt(const QString &step)
    {
        const QString ca = m_dir.filePath("ca.pem");
        WriteFile(ca, certificates->caPem);
        QProcess runner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STLX_KILL_AT_UPGRADE_STEP", step);
        runner.setProcessEnvironment(env);
        runner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        runner.start(RunnerBinary, {m_program, ca, m_temp});
        ASSERT_TRUE(runner.waitForStarted(5000));
        QElapsedTimer timer;
        timer.start();
        while (runner.state() != QProcess::NotRunning && timer.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            runner.waitForFinished(10);
        }
        ASSERT_EQ(runner.state(), QProcess::NotRunning) << "the upgrade did not end";
        EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit) << "not killed at " << step.toStdString();
    }
};

TEST_F(InterruptedUpgrade, AReplacementKilledMidwayIsCompletedAtTheNextStart)
{
    const char *names[] = {"a.txt", "b.txt", "Reports/c.fr3"};
    QList<std::pair<QByteArray, QByteArray>> list;
    std::map<QString, QByteArray> files;
    for (const char *name : names) {
        list.append({QByteArray("F") + name, name});
        files[QString::fromLatin1(name)] = QByteArray("new ") + name;
    }
    Offer("42", list, files);
    struct Case
    {
        const char *step;
        int replacedWhenKilled;
    };
    const Case cases[] = {{"journal written", 0}, {"renamed 1", 1}, {"renamed 2", 2}, {"renamed 3", 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        for (const char *name : names)
            WriteFile(m_program + name, QByteArray("old ") + name);
        IniFile(m_program + "UpdateClient.ini").writeString("CurrentVer", "VerNumber", "41");
        RunKilledAt(QString::fromLatin1(c.step));

        // What the kill left: the first files new, the rest old beside their new copies.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(ReadFile(m_program + names[k]), QByteArray(k < c.replacedWhenKilled ? "new " : "old ") + names[k]);
        EXPECT_TRUE(QFile::exists(m_program + "upgrade.journal"));
        EXPECT_EQ(Installed("VerNumber"), "41");

        // The next start completes the replacement and records the version.
        const ResumedUpgrade resumed = FinishInterruptedUpgrade(m_program);
        EXPECT_TRUE(resumed.found);
        EXPECT_EQ(resumed.failures, QStringList());
        for (const char *name : names)
            EXPECT_EQ(ReadFile(m_program + name), QByteArray("new ") + name);
        EXPECT_FALSE(QFile::exists(m_program + "a.txt.tmp"));
        EXPECT_FALSE(QFile::exists(m_program + "Reports/c.fr3.tmp"));
        EXPECT_FALSE(QFile::exists(m_program + "upgrade.journal"));
        EXPECT_EQ(Installed("VerNumber"), "42");
        EXPECT_EQ(Installed("Version"), "4.2");
        // A start without a journal changes nothing.
        EXPECT_FALSE(FinishInterruptedUpgrade(m_program).found);
    }
}

// Update started after the kill completes the renames and ends as an upgrade that ran through: the
// main program is started again and the updater ends without showing its window.
TEST_F(InterruptedUpgrade, TheNextUpdaterCompletesTheUpgradeAndStartsTheMainProgram)
{
    Offer("42", {{"F1", "a.txt"}, {"F2", "b.txt"}}, {{"a.txt", "new a"}, {"b.txt", "new b"}});
    WriteFile(m_program + "a.txt", "old a");
    WriteFile(m_program + "b.txt", "old b");
    RunKilledAt("renamed 1");
    ASSERT_EQ(ReadFile(m_program + "b.txt"), "old b");
    ASSERT_TRUE(Starts().isEmpty());

    ASSERT_TRUE(QFile::copy(QStringLiteral(STLX_PROGRAM_DIR "/Update"), m_program + "Update"));
    QProcess updater;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    updater.setProcessEnvironment(env);
    updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    updater.start(m_program + "Update", {});
    const bool ended = updater.waitForFinished(20000);
    if (!ended)
        updater.kill();
    ASSERT_TRUE(ended) << "the updater stayed open";
    EXPECT_EQ(updater.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(updater.exitCode(), 0);
    EXPECT_EQ(ReadFile(m_program + "a.txt"), "new a");
    EXPECT_EQ(ReadFile(m_program + "b.txt"), "new b");
    EXPECT_FALSE(QFile::exists(m_program + "upgrade.journal"));
    EXPECT_EQ(Installed("VerNumber"), "42");
    ASSERT_TRUE(WaitForStarts(1));
    EXPECT_EQ(Starts(), QStringList("cwd=" + QDir(m_program).absolutePath() + " args="));
}

// The disk is "full" for files beyond 1 MB (the file size limit of this process): the archive's
// second entry cannot be written, so none of it is put in place; the archive stays and is unpacked
// whole at a start with room.
TEST_F(InterruptedUpgrade, AnArchiveThatDoesNotFitChangesNothing)
{
    WriteFile(m_program + "Reports/a.fr3", "old report");
    const std::string big(3 * 1024 * 1024, 'x');
    Offer("42", {{"F1", "upgrade.zip"}},
          {{"upgrade.zip", ZipBytes(m_dir.filePath("made.zip"), {{"Reports/a.fr3", "new report"}, {"dist/big.bin", big}})}});
    auto session = Session();
    ASSERT_EQ(session->checkNewVersion(), Check::Offered);

    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1024 * 1024;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Upgrade result = session->upgrade();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, Upgrade::InstallFailed);
    EXPECT_EQ(ReadFile(m_program + "Reports/a.fr3"), "old report");
    EXPECT_FALSE(QFile::exists(m_program + "dist/big.bin"));
    EXPECT_FALSE(QFile::exists(m_program + "Reports/a.fr3.unpack"));
    EXPECT_FALSE(QFile::exists(m_program + "dist/big.bin.unpack"));
    EXPECT_TRUE(QFile::exists(m_program + "upgrade.zip")) << "kept for the next start";
    EXPECT_EQ(Installed("VerNumber"), "41");
    EXPECT_TRUE(WaitForStarts(1));

    const UnpackResult next = UnpackUpgradeArchive(m_program);
    EXPECT_TRUE(next.unpacked) << next.error.toStdString();
    EXPECT_EQ(ReadFile(m_program + "Reports/a.fr3"), "new report");
    EXPECT_EQ(ReadFile(m_program + "dist/big.bin").size(), qsizetype(big.size()));
    EXPECT_FALSE(QFile::exists(m_program + "upgrade.zip"));
}
} // namespace
