#pragma once
// The updater's tests: a program folder of their own, the HTTPS test server serving the update
// server's folder (with a certificate authority made for the run and trusted only through the
// session's test hook), and the main program's stand-in of tools/ as the folder's main program.
#include "platform/inifile.h"
#include "tools/https/https_test_server.h"
#include "updater/updatesession.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>
#include <map>
#include <memory>

inline const QString PeerBinary = QStringLiteral(STLX_BINARY_DIR "/tools/stlx_instance_peer");

// Everything the session shows, in order.
struct RecordingView : UpdateView
{
    QStringList lines;
    QString readme;
    QStringList statuses;
    bool upgradeEnabled = false;
    bool exitEnabled = true;

    void addLine(const QString &line) override { lines << line; }
    void showReadme(const QString &text) override { readme = text; }
    void setStatus(const QString &text) override { statuses << text; }
    void setProgress(qint64, qint64) override {}
    void setButtons(bool upgrade, bool exit) override
    {
        upgradeEnabled = upgrade;
        exitEnabled = exit;
    }
};

inline void WriteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

inline QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An archive of the entries (name, content), written to path; its bytes.
inline QByteArray ZipBytes(const QString &path, const std::vector<std::pair<std::string, std::string>> &entries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    for (const auto &[name, content] : entries) {
        auto *copy = static_cast<char *>(malloc(content.size() + 1));
        memcpy(copy, content.data(), content.size());
        zip_file_add(zip, name.c_str(), zip_source_buffer(zip, copy, content.size(), 1), ZIP_FL_OVERWRITE);
    }
    EXPECT_EQ(zip_close(zip), 0);
    return ReadFile(path);
}

class UpdaterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "updater_tests";
            static char *argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        if (!certificates)
            certificates = new TestCertificates(MakeTestCertificates());
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.path() + QStringLiteral("/Stellanox/");
        m_serverRoot = m_dir.path() + QStringLiteral("/server/");
        m_temp = m_dir.path() + QStringLiteral("/tmp");
        for (const QString &folder : {m_program, m_serverRoot, m_temp})
            ASSERT_TRUE(QDir().mkpath(folder));
        // The lock and socket of every main program the test starts (or the updater starts again) are
        // the test's own; a started stand-in only notes its start.
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", m_temp.toLocal8Bit());
        qputenv("STLX_PEER_MODE", "mark");
        server = std::make_unique<HttpsTestServer>(*certificates);
        server->serveFolder("/upd/", m_serverRoot);
        IniFile client(m_program + QStringLiteral("UpdateClient.ini"));
        client.writeString("Server", "URL", server->baseUrl() + QStringLiteral("upd/"));
        client.writeString("Server", "MainProgName", "Tallyra");
        client.writeString("CurrentVer", "Version", "4.1");
        client.writeString("CurrentVer", "VerNumber", "41");
        ASSERT_TRUE(QFile::copy(PeerBinary, m_program + QStringLiteral("Tallyra")));
    }

    void TearDown() override
    {
        for (auto &peer : m_peers) {
            if (peer->state() != QProcess::NotRunning) {
                peer->kill();
                peer->waitForFinished(5000);
            }
        }
        qputenv("TMPDIR", m_oldTemp);
        qunsetenv("STLX_PEER_MODE");
    }

    // The server's folder offers a version: its manifest, the readme and the listed files.
    void Offer(const QByteArray &verNumber, const QList<std::pair<QByteArray, QByteArray>> &fileList = {},
               const std::map<QString, QByteArray> &files = {})
    {
        QByteArray manifest = "[NewVersion]\r\nVersion=4.2\r\nVerNumber=" + verNumber + "\r\n[FileList]\r\n";
        for (const auto &[key, path] : fileList)
            manifest += key + "=" + path + "\r\n";
        WriteFile(m_serverRoot + QStringLiteral("Upgrade.html"), manifest);
        const QString folder = m_serverRoot + QStringLiteral("Upgrade/download/file/") + QString::fromLatin1(verNumber) + '/';
        WriteFile(folder + QStringLiteral("Readme_English.txt"), "Readme of " + verNumber);
        for (const auto &[path, bytes] : files)
            WriteFile(folder + path, bytes);
    }

    UpdateSessionOptions Options() const
    {
        UpdateSessionOptions o;
        o.ssl = TrustingTestAuthority(*certificates);
        o.requestTimeoutMs = 2000;
        o.retryDelayMs = 50;
        o.settleDelayMs = 0;
        o.mainProgram.lockFolder = m_temp;
        o.mainProgram.quitWaitMs = 1500;
        o.mainProgram.terminateWaitMs = 3000;
        return o;
    }

    std::unique_ptr<UpdateSession> Session(const UpdateSessionOptions &options)
    {
        view = RecordingView{};
        return std::make_unique<UpdateSession>(LoadUpdaterSettings(m_program), view, options);
    }
    std::unique_ptr<UpdateSession> Session() { return Session(Options()); }

    // A stand-in that holds the main program's lock and ignores the quit request, started from the
    // given file; returns once it holds the lock.
    QProcess *StartHoldingPeer(const QString &file)
    {
        m_peers.push_back(std::make_unique<QProcess>());
        QProcess *peer = m_peers.back().get();
        peer->start(file, {QStringLiteral("hold")});
        EXPECT_TRUE(peer->waitForReadyRead(10000)) << peer->readAllStandardError().toStdString();
        EXPECT_EQ(peer->readAllStandardOutput().trimmed(), "ready");
        return peer;
    }

    // The offered version checked and installed while a stand-in holds the main program's lock: the
    // updater must close it on the way.
    void InstallOverRunningProgram()
    {
        QProcess *running = StartHoldingPeer(m_program + QStringLiteral("Tallyra"));
        auto session = Session();
        ASSERT_EQ(session->checkNewVersion(), UpdateSession::CheckResult::Offered);
        EXPECT_EQ(session->upgrade(), UpdateSession::UpgradeResult::Installed);
        EXPECT_TRUE(running->state() == QProcess::NotRunning || running->waitForFinished(5000));
    }

    // The starts of the folder's main program that the updater made (one line each).
    QStringList Starts() const
    {
        return QString::fromUtf8(ReadFile(m_program + QStringLiteral("started.log"))).split('\n', Qt::SkipEmptyParts);
    }
    // Waits (handling events) until the updater's starts of the main program have been noted.
    bool WaitForStarts(int count) const
    {
        QElapsedTimer timer;
        timer.start();
        while (Starts().size() < count && timer.elapsed() < 10000)
            QThread::msleep(20);
        return Starts().size() == count;
    }
    QString Installed(const char *key) const
    {
        return IniFile(m_program + QStringLiteral("UpdateClient.ini")).readString("CurrentVer", key);
    }

    static inline TestCertificates *certificates = nullptr;
    QTemporaryDir m_dir;
    QString m_program, m_serverRoot, m_temp;
    QByteArray m_oldTemp;
    std::unique_ptr<HttpsTestServer> server;
    RecordingView view;
    std::vector<std::unique_ptr<QProcess>> m_peers;
};
