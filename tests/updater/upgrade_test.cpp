// The upgrade: every listed file fetched in order into its .tmp copy, the main program closed, the
// copies renamed into place, the archive unpacked, the version recorded, the main program started.
#include "updater/mainprogram.h"
#include "updater_fixture.h"

#include <QDirIterator>

namespace {
using Check = UpdateSession::CheckResult;
using Upgrade = UpdateSession::UpgradeResult;

// The stand-in ended (the session's waits may already have seen it go).
bool Ended(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(5000);
}

QStringList TemporaryFiles(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, {"*.tmp"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

TEST_F(UpdaterTest, FilesArriveInPlaceAndTheUpdaterStaysAsUpdateTmp)
{
    WriteFile(m_program + "Reports/My Report.fr3", "old report");
    QFile::setPermissions(m_program + "Reports/My Report.fr3", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    WriteFile(m_program + "Update", "running updater");
    QFile::setPermissions(m_program + "Update",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    Offer("42", {{"F3", "Reports/My Report.fr3"}, {"F9", "update.exe"}, {"F1", "a=b.txt"}, {"F4", "bin/update.exe"}},
          {{"Reports/My Report.fr3", "new report"}, {"update.exe", "new updater"}, {"a=b.txt", "ab"}, {"bin/update.exe", "bin"}});
    auto session = Session();
    ASSERT_EQ(session->checkNewVersion(), Check::Offered);
    EXPECT_EQ(session->upgrade(), Upgrade::Installed) << view.lines.join('\n').toStdString();

    EXPECT_EQ(
        server->targets("/upd/Upgrade/download/file/"),
        QList<QByteArray>({"/upd/Upgrade/download/file/42/Readme_English.txt",
                           "/upd/Upgrade/download/file/42/Reports/My%20Report.fr3", "/upd/Upgrade/download/file/42/update.exe",
                           "/upd/Upgrade/download/file/42/a=b.txt", "/upd/Upgrade/download/file/42/bin/update.exe"}));
    EXPECT_TRUE(view.statuses.contains("Downloading Reports/My Report.fr3"));
    EXPECT_EQ(ReadFile(m_program + "Reports/My Report.fr3"), "new report");
    EXPECT_EQ(QFileInfo(m_program + "Reports/My Report.fr3").permissions() & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    EXPECT_EQ(ReadFile(m_program + "a=b.txt"), "ab");
    EXPECT_EQ(ReadFile(m_program + "bin/update.exe"), "bin"); // only the top-level name is the updater
    // The running updater is not replaced; its new copy waits for the main program's next start.
    EXPECT_EQ(ReadFile(m_program + "Update"), "running updater");
    EXPECT_EQ(ReadFile(m_program + "Update.tmp"), "new updater");
    EXPECT_TRUE(QFileInfo(m_program + "Update.tmp").permissions() & QFile::ExeOwner);
    EXPECT_EQ(TemporaryFiles(m_program), QStringList("Update.tmp"));
    EXPECT_EQ(Installed("Version"), "4.2");
    EXPECT_EQ(Installed("VerNumber"), "42");
    // The main program was not running; it is started in its folder without arguments.
    ASSERT_TRUE(WaitForStarts(1));
    EXPECT_EQ(Starts(), QStringList("cwd=" + QDir(m_program).absolutePath() + " args="));
}

TEST_F(UpdaterTest, AFailedDownloadLeavesEverythingRunningAndStartsOverOnTheNextPress)
{
    QList<std::pair<QByteArray, QByteArray>> list;
    std::map<QString, QByteArray> files;
    for (const char *name : {"a", "b", "c", "d", "e"}) {
        list.append({QByteArray("F") + name, QByteArray(name) + ".txt"});
        files[QString::fromLatin1(name) + ".txt"] = QByteArray("new ") + name;
        WriteFile(m_program + name + ".txt", QByteArray("old ") + name);
    }
    Offer("42", list, files);
    QProcess *running = StartHoldingPeer(m_program + "Tallyra");
    server->script("/upd/Upgrade/download/file/42/c.txt", {404, "gone"});
    auto session = Session();
    ASSERT_EQ(session->checkNewVersion(), Check::Offered);
    EXPECT_EQ(session->upgrade(), Upgrade::DownloadFailed);
    EXPECT_EQ(view.statuses.back(), "c.txt Download failed");
    EXPECT_EQ(TemporaryFiles(m_program), QStringList({"a.txt.tmp", "b.txt.tmp"}));
    EXPECT_EQ(ReadFile(m_program + "a.txt"), "old a");
    EXPECT_EQ(running->state(), QProcess::Running);
    EXPECT_TRUE(view.upgradeEnabled);
    EXPECT_TRUE(view.exitEnabled);
    EXPECT_EQ(Installed("VerNumber"), "41");

    // The next press fetches all five again. The running program ignores the quit request; it runs
    // the folder's main program, so it is terminated.
    const qsizetype before = server->targets("/upd/Upgrade/download/file/42/").size();
    EXPECT_EQ(session->upgrade(), Upgrade::Installed) << view.lines.join('\n').toStdString();
    EXPECT_EQ(server->targets("/upd/Upgrade/download/file/42/").size(), before + 5);
    EXPECT_TRUE(Ended(*running));
    for (const char *name : {"a", "b", "c", "d", "e"})
        EXPECT_EQ(ReadFile(m_program + name + ".txt"), QByteArray("new ") + name);
    EXPECT_TRUE(TemporaryFiles(m_program).isEmpty());
    EXPECT_EQ(Installed("VerNumber"), "42");
    EXPECT_TRUE(WaitForStarts(1));
}

TEST_F(UpdaterTest, AnEmptyFileListStillClosesRecordsAndRestarts)
{
    Offer("42");
    InstallOverRunningProgram();
    EXPECT_EQ(Installed("Version"), "4.2");
    EXPECT_EQ(Installed("VerNumber"), "42");
    EXPECT_TRUE(WaitForStarts(1));
}

TEST_F(UpdaterTest, TheDeliveredClientFileNeedsOnlyTheServerAddress)
{
    // The program folder as the build makes it: the server is left to the administrator, the main
    // program is named, so that the updater can close it and start it again.
    const QString delivered = QStringLiteral(STLX_PROGRAM_DIR "/UpdateClient.ini");
    ASSERT_TRUE(QFile::exists(delivered));
    const IniFile file(delivered);
    EXPECT_EQ(file.readString("Server", "URL", "absent"), "");
    EXPECT_EQ(file.readString("Server", "MainProgName"), "Tallyra");

    // The administrator adds the URL, as the README says, and nothing else.
    ASSERT_TRUE(QFile::remove(m_program + "UpdateClient.ini"));
    ASSERT_TRUE(QFile::copy(delivered, m_program + "UpdateClient.ini"));
    IniFile(m_program + "UpdateClient.ini").writeString("Server", "URL", server->baseUrl() + QStringLiteral("upd/"));
    Offer("42");
    InstallOverRunningProgram();
    EXPECT_TRUE(WaitForStarts(1)) << "the main program is started again";
}

TEST_F(UpdaterTest, APathLeavingTheFolderRefusesTheWholeList)
{
    const QByteArray paths[] = {"../x", "/etc/passwd", "a\\b.txt", "a//b.txt", "a/../../x", "a/", ".."};
    QProcess *running = StartHoldingPeer(m_program + "Tallyra");
    for (const QByteArray &bad : paths) {
        SCOPED_TRACE(bad.toStdString());
        Offer("42", {{"F1", "good.txt"}, {"F2", bad}}, {{"good.txt", "good"}});
        auto session = Session();
        ASSERT_EQ(session->checkNewVersion(), Check::Offered);
        EXPECT_EQ(session->upgrade(), Upgrade::RefusedFileList);
        EXPECT_EQ(view.lines, QStringList("The file list names a path outside the program folder: " + QString::fromLatin1(bad)));
        EXPECT_FALSE(view.upgradeEnabled);
        EXPECT_TRUE(view.exitEnabled);
    }
    EXPECT_EQ(server->targets("/upd/Upgrade/download/file/42/").size(), std::size(paths)); // the readmes only
    EXPECT_TRUE(TemporaryFiles(m_program).isEmpty());
    EXPECT_EQ(running->state(), QProcess::Running);
    EXPECT_EQ(Installed("VerNumber"), "41");
    EXPECT_TRUE(Starts().isEmpty());
}

TEST_F(UpdaterTest, AFailedReplacementIsReportedAndRecordsNoVersion)
{
    WriteFile(m_program + "Busy/inside.txt", "a folder where a file should go");
    Offer("42", {{"F1", "good.txt"}, {"F2", "Busy"}}, {{"good.txt", "good"}, {"Busy", "file"}});
    auto session = Session();
    ASSERT_EQ(session->checkNewVersion(), Check::Offered);
    EXPECT_EQ(session->upgrade(), Upgrade::InstallFailed);
    EXPECT_EQ(session->failures(), QStringList("Busy"));
    EXPECT_TRUE(view.lines.contains("Not put in place: Busy"));
    EXPECT_EQ(ReadFile(m_program + "good.txt"), "good");
    EXPECT_EQ(Installed("VerNumber"), "41"); // offered again at the next check
    EXPECT_FALSE(view.upgradeEnabled);
    EXPECT_TRUE(view.exitEnabled);
    EXPECT_TRUE(WaitForStarts(1)); // started again all the same
}

TEST_F(UpdaterTest, TheArchiveIsUnpackedOnlyWhenEveryEntryStaysInside)
{
    struct Case
    {
        const char *what;
        std::vector<std::pair<std::string, std::string>> entries;
        bool unpacked;
    };
    const Case cases[] = {
        {"inside", {{"Reports/new.fr3", "report"}, {"dist/", ""}}, true},
        {"leaving", {{"Reports/new.fr3", "report"}, {"../evil.txt", "evil"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(m_program + "Reports/new.fr3");
        IniFile(m_program + "UpdateClient.ini").writeString("CurrentVer", "VerNumber", "41");
        Offer("42", {{"F1", "upgrade.zip"}}, {{"upgrade.zip", ZipBytes(m_dir.filePath("made.zip"), c.entries)}});
        auto session = Session();
        ASSERT_EQ(session->checkNewVersion(), Check::Offered);
        EXPECT_EQ(session->upgrade(), c.unpacked ? Upgrade::Installed : Upgrade::InstallFailed);
        EXPECT_EQ(QFile::exists(m_program + "Reports/new.fr3"), c.unpacked);
        EXPECT_FALSE(QFile::exists(m_dir.filePath("evil.txt")));
        EXPECT_FALSE(QFile::exists(m_program + "upgrade.zip"));
        EXPECT_EQ(QFile::exists(m_program + "upgrade.zip.refused"), !c.unpacked); // a refused archive is kept aside
        EXPECT_EQ(Installed("VerNumber"), c.unpacked ? "42" : "41");
    }
}

TEST_F(UpdaterTest, AHolderThatIsNotTheFoldersProgramIsLeftAloneAndNothingIsReplaced)
{
    WriteFile(m_program + "a.txt", "old");
    Offer("42", {{"F1", "a.txt"}}, {{"a.txt", "new"}});
    QProcess *stranger = StartHoldingPeer(PeerBinary); // holds the lock, but runs from elsewhere
    auto session = Session();
    ASSERT_EQ(session->checkNewVersion(), Check::Offered);
    EXPECT_EQ(session->upgrade(), Upgrade::MainProgramRunning);
    EXPECT_EQ(view.lines, QStringList("Tallyra did not close; no file was replaced."));
    EXPECT_EQ(stranger->state(), QProcess::Running);
    EXPECT_EQ(ReadFile(m_program + "a.txt"), "old");
    EXPECT_EQ(TemporaryFiles(m_program), QStringList("a.txt.tmp"));
    EXPECT_EQ(Installed("VerNumber"), "41");
    EXPECT_TRUE(view.upgradeEnabled);
    EXPECT_TRUE(view.exitEnabled);
    EXPECT_TRUE(Starts().isEmpty());
}
} // namespace

namespace {
// Links already in the program folder never make the updater write outside it: a folder link that
// leads out refuses the list before anything is fetched; a link or second name planted at a file's
// temporary name is replaced by a file of its own.
TEST_F(UpdaterTest, LinksInTheFolderNeverLeadAWriteOutside)
{
    const QString outside = m_dir.filePath("outside/");
    WriteFile(outside + "x.fr3", "outside report");
    WriteFile(outside + "victim.txt", "victim");
    WriteFile(outside + "victim2.txt", "victim2");
    struct Case
    {
        const char *what;
        QByteArray path;
        std::function<void()> plant;
        Upgrade result;
    };
    const Case cases[] = {
        {"folder link leading out", "Reports/x.fr3", [&] { ASSERT_TRUE(QFile::link(outside, m_program + "Reports")); },
         Upgrade::RefusedFileList},
        {"link at the temporary name", "a.txt",
         [&] { ASSERT_TRUE(QFile::link(outside + "victim.txt", m_program + "a.txt.tmp")); }, Upgrade::Installed},
        {"second name at the temporary name", "b.txt",
         [&] { ASSERT_EQ(::link(QFile::encodeName(outside + "victim2.txt"), QFile::encodeName(m_program + "b.txt.tmp")), 0); },
         Upgrade::Installed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        IniFile(m_program + "UpdateClient.ini").writeString("CurrentVer", "VerNumber", "41");
        c.plant();
        Offer("42", {{"F1", c.path}}, {{QString::fromLatin1(c.path), "new " + c.path}});
        auto session = Session();
        ASSERT_EQ(session->checkNewVersion(), Check::Offered);
        EXPECT_EQ(session->upgrade(), c.result) << view.lines.join('\n').toStdString();
        if (c.result == Upgrade::Installed)
            EXPECT_EQ(ReadFile(m_program + c.path), "new " + c.path);
        else
            EXPECT_EQ(view.lines,
                      QStringList("The file list names a path outside the program folder: " + QString::fromLatin1(c.path)));
    }
    EXPECT_EQ(ReadFile(outside + "x.fr3"), "outside report");
    EXPECT_EQ(ReadFile(outside + "victim.txt"), "victim");
    EXPECT_EQ(ReadFile(outside + "victim2.txt"), "victim2");
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList({"victim.txt", "victim2.txt", "x.fr3"}));
}

// A file that arrives shorter than the length the server announced is a failed download, however the
// answer ended: nothing of the upgrade is put in place.
TEST_F(UpdaterTest, AFileShorterThanAnnouncedIsNotInstalled)
{
    using Action = HttpsTestServer::Action;
    WriteFile(m_program + "Tallyra.bin", "old program");
    Offer("42", {{"F1", "Tallyra.bin"}}, {{"Tallyra.bin", QByteArray(200000, 'p')}});
    for (const Action action : {Action::Truncate, Action::ShortChunked}) {
        SCOPED_TRACE(int(action));
        server->script("/upd/Upgrade/download/file/42/Tallyra.bin",
                       {200, QByteArray(200000, 'p'), "application/octet-stream", action});
        auto session = Session();
        ASSERT_EQ(session->checkNewVersion(), Check::Offered);
        EXPECT_EQ(session->upgrade(), Upgrade::DownloadFailed);
        EXPECT_TRUE(ReadFile(m_program + "Tallyra.bin") == "old program");
        EXPECT_FALSE(QFile::exists(m_program + "Tallyra.bin.tmp"));
        EXPECT_EQ(Installed("VerNumber"), "41");
    }
}
} // namespace

// A server that announces half the file's length ends the answer there without any error. A program
// or an archive says by itself that it is cut short: the download fails and nothing is replaced. Served
// whole, the same files are installed.
TEST_F(UpdaterTest, AProgramOrArchiveCutByATooShortLengthIsNotInstalled)
{
    using Action = HttpsTestServer::Action;
    const QByteArray program = ReadFile(PeerBinary);
    const QByteArray archive = ZipBytes(m_dir.filePath("made.zip"), {{"Reports/a.fr3", std::string(3000, 'n')}});
    WriteFile(m_program + "Reports/a.fr3", "old report");
    const QByteArray oldProgram = ReadFile(m_program + "Tallyra");
    Offer("42", {{"F1", "Tallyra"}, {"F2", "upgrade.zip"}}, {{"Tallyra", program}, {"upgrade.zip", archive}});
    for (const auto &[path, bytes] : {std::pair{"Tallyra", program}, std::pair{"upgrade.zip", archive}}) {
        SCOPED_TRACE(path);
        server->script(QByteArray("/upd/Upgrade/download/file/42/") + path,
                       {200, bytes, "application/octet-stream", Action::ShortLength});
        auto session = Session();
        ASSERT_EQ(session->checkNewVersion(), Check::Offered);
        EXPECT_EQ(session->upgrade(), Upgrade::DownloadFailed);
        EXPECT_EQ(view.statuses.back(), QString(path) + " Download failed");
        EXPECT_EQ(view.lines,
                  QStringList(
                      QStringLiteral("%1 arrived incomplete (%2 bytes); nothing was replaced.").arg(path).arg(bytes.size() / 2)));
        EXPECT_TRUE(ReadFile(m_program + "Tallyra") == oldProgram);
        EXPECT_EQ(ReadFile(m_program + "Reports/a.fr3"), "old report");
        EXPECT_FALSE(QFile::exists(m_program + "upgrade.zip"));
        // Files fetched whole before the cut one stay as their copies, as after any failed download.
        EXPECT_EQ(TemporaryFiles(m_program), path == QLatin1String("Tallyra") ? QStringList() : QStringList("Tallyra.tmp"));
        EXPECT_EQ(Installed("VerNumber"), "41");
        EXPECT_TRUE(Starts().isEmpty());
    }

    auto session = Session();
    ASSERT_EQ(session->checkNewVersion(), Check::Offered);
    EXPECT_EQ(session->upgrade(), Upgrade::Installed) << view.lines.join('\n').toStdString();
    EXPECT_TRUE(ReadFile(m_program + "Tallyra") == program);
    EXPECT_EQ(ReadFile(m_program + "Reports/a.fr3"), QByteArray(3000, 'n'));
    EXPECT_EQ(Installed("VerNumber"), "42");
    EXPECT_TRUE(WaitForStarts(1));
}
