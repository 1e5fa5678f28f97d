/*
 * Exercises the update check end to end against a local HTTPS server, with its settings and its
 * stored answer in a temporary folder. A test writes UpdateClient.ini, sets the server's reply and
 * then calls Run, which gives back the check's verdict. Besides that verdict, the tests look at
 * the requests the server logged and at the Upgrade.html left in the folder, so a check that
 * wrongly stays silent or overwrites a stored answer shows up too. The last test leaves the server
 * alone and covers only how the operator's answer is saved.
 */
#include "core/updatecheck.h"
#include "platform/inifile.h"
#include "tools/https/https_test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "tests/support/core_application.h"

namespace {

class UpdateCheckTest : public ::testing::Test
{
protected:
    // One certificate set serves the whole suite; each test's server is built from it, and Run
    // takes the CA from the same set, so the two match.
    static void SetUpTestSuite()
    {
        EnsureCoreApplication();
        certificates = new TestCertificates(MakeTestCertificates());
    }

    void SetUp() override
    {
        server = std::make_unique<HttpsTestServer>(*certificates);
        client = std::make_unique<IniFile>(dir.filePath("UpdateClient.ini"));
        client->writeString("Server", "URL", server->baseUrl() + "upd/");
    }

    // Only VerNumber varies while Version stays 2.0, so a differing verdict comes from VerNumber.
    // The reply is stored under the bare path, although the check asks with ?v= appended.
    void Offer(const char *verNumber)
    {
        server->setReply("/upd/Upgrade.html", {200, QByteArray("[NewVersion]\nVersion=2.0\nVerNumber=") + verNumber + "\n"});
    }

    // Runs the check on its own thread, as the program does, while this thread serves the requests.
    bool Run(bool trustTestCa = true)
    {
        Tupdate thread(dir.path() + "/");
        thread.check().setDelays(0, 50);
        // A fixed day keeps the PromptDate cases independent of the real clock.
        thread.check().setToday(QDate(2026, 12, 16));
        if (trustTestCa) {
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            // This replaces the CA list, so the test CA is the only one accepted. With trustTestCa
            // false the default list stays and the handshake fails.
            ssl.setCaCertificates({QSslCertificate(certificates->caPem)});
            thread.check().setSslConfiguration(ssl);
        }
        thread.start();
        QElapsedTimer timer;
        timer.start();
        // The server lives on this thread and answers only while events are processed; going
        // straight to wait() would leave the check without a reply.
        while (!thread.isFinished() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // The verdict is read only after the thread has ended, and a QThread must not be destroyed
        // while it runs.
        thread.wait();
        return thread.upbl();
    }

    static TestCertificates *certificates;
    QTemporaryDir dir;
    std::unique_ptr<HttpsTestServer> server;
    std::unique_ptr<IniFile> client;
};
TestCertificates *UpdateCheckTest::certificates = nullptr;
} // namespace

TEST_F(UpdateCheckTest, ComparesOfferedWithInstalledVersion)
{
    struct Case
    {
        const char *installed;
        const char *offered;
        bool offer;
        const char *target;
    };
    const Case cases[] = {
        {"41", "42", true, "/upd/Upgrade.html?v=41"},
        {"42", "42", false, "/upd/Upgrade.html?v=42"},
        {"43", "42", false, "/upd/Upgrade.html?v=43"},
        {nullptr, "1", true, "/upd/Upgrade.html?v=0"},                        // nothing installed counts as 0
        {"5000000000", "5000000001", true, "/upd/Upgrade.html?v=5000000000"}, // 64-bit numbers
        {"41", "junk", false, "/upd/Upgrade.html?v=41"},
    };
    for (const Case &c : cases) {
        // The rows share one ini file, so the row without an installed version has to remove the
        // 43 left by an earlier row.
        if (c.installed)
            client->writeString("CurrentVer", "VerNumber", c.installed);
        else
            client->removeKey("CurrentVer", "VerNumber");
        Offer(c.offered);
        // The server's log grows across the rows, so each row is measured from its own starting
        // count.
        const qsizetype before = server->requests().size();
        EXPECT_EQ(Run(), c.offer) << c.installed << " " << c.offered;
        ASSERT_EQ(server->requests().size(), before + 1);
        EXPECT_EQ(server->requests().back().target.toStdString(), c.target);
        // The reply is stored whether or not it is an offer: 42 against 42 gives false, yet 42 is
        // in the file, and so is junk.
        EXPECT_EQ(IniFile(dir.filePath("Upgrade.html")).readString("NewVersion", "VerNumber"), QString(c.offered));
    }
}

TEST_F(UpdateCheckTest, GatesSendNoRequest)
{
    Offer("9");
    client->writeString("Server", "NeverPrompt", "1");
    EXPECT_FALSE(Run());
    client->writeString("Server", "NeverPrompt", "2");
    client->writeString("Server", "PromptDate", "20261217"); // tomorrow
    EXPECT_FALSE(Run());
    client->writeString("Server", "PromptDate", "not a date");
    EXPECT_FALSE(Run());
    // One check covers the three runs above: NeverPrompt 1, a date still ahead and an unreadable
    // date each end before a request goes out.
    EXPECT_TRUE(server->requests().isEmpty());
    client->writeString("Server", "PromptDate", "20261216"); // from that day on
    EXPECT_TRUE(Run());
    EXPECT_EQ(server->requests().size(), 1);
}

TEST_F(UpdateCheckTest, OneRetryAfterAFailure)
{
    Offer("9");
    server->failNext(1);
    EXPECT_TRUE(Run());
    // Failed requests count as well: one failure plus the retry makes 2. With two failures the
    // retry is used up too, giving 4 in total and no third attempt.
    EXPECT_EQ(server->requests().size(), 2);
    server->failNext(2);
    EXPECT_FALSE(Run());
    EXPECT_EQ(server->requests().size(), 4);
}

TEST_F(UpdateCheckTest, FailedChecksKeepTheStoredAnswer)
{
    // The stored 7 differs from the offered 9, so a failed run that touched the file would change
    // the value read at the end.
    QFile previous(dir.filePath("Upgrade.html"));
    ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
    previous.write("[NewVersion]\nVerNumber=7\n");
    previous.close();
    Offer("9");
    EXPECT_FALSE(Run(false)); // the server's certificate does not verify
    server->setReply("/upd/Upgrade.html", {500, "broken"});
    EXPECT_FALSE(Run());
    client->writeString("Server", "URL", "http://127.0.0.1:" + QString::number(server->port()) + "/upd/");
    const qsizetype sent = server->requests().size();
    EXPECT_FALSE(Run()); // plain http is not used at all
    EXPECT_EQ(server->requests().size(), sent);
    EXPECT_EQ(IniFile(dir.filePath("Upgrade.html")).readString("NewVersion", "VerNumber"), "7");
}

TEST_F(UpdateCheckTest, OperatorAnswerIsWrittenBack)
{
    RecordUpdatePromptAnswer(dir.path() + "/", 1, QDate(2026, 12, 16));
    EXPECT_EQ(client->readString("Server", "NeverPrompt"), "1");
    EXPECT_EQ(client->readString("Server", "PromptDate"), "20261216");
    // The second answer replaces the first. Its values, 2 with 20261217, are those that keep the
    // check silent on the 16th in GatesSendNoRequest.
    RecordUpdatePromptAnswer(dir.path() + "/", 2, QDate(2026, 12, 17));
    EXPECT_EQ(client->readString("Server", "NeverPrompt"), "2");
    EXPECT_EQ(client->readString("Server", "PromptDate"), "20261217");
}
