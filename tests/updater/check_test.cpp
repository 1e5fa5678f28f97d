// The version check: the installed number sent, the offered one compared, the manifest stored as it
// came, the readme of the offered version shown, and every bad answer ending in a failure line.
#include "platform/codepage.h"
#include "updater/manifest.h"
#include "updater_fixture.h"

namespace {
using Check = UpdateSession::CheckResult;

// Each round writes the installed number, publishes an offer and runs a new session against the
// same server and program folder. Server requests and ini keys carry over between rounds, so a
// round must set or remove its own key and count requests from its own start. The lines in the
// view must not carry over: an offered round expects none, even right after a round that ended in
// "No new version."
TEST_F(UpdaterTest, ComparesTheInstalledNumberWithTheOfferedOne)
{
    struct Case
    {
        const char *installed;
        QByteArray offered;
        Check result;
        // Path and query of the first request. It carries the parsed number, not the raw ini text,
        // so an installed "12x" goes out as v=12.
        const char *sent;
    };
    // The two sides are parsed differently: the installed text falls back to its leading digits or
    // 0, while an offered "4x2" is refused as a whole. The pair 5000000000 and 5000000001 lies
    // beyond 32 bits, so a narrower integer would break both the comparison and the number sent.
    const Case cases[] = {
        {"41", "41", Check::NoNewVersion, "/upd/Upgrade.html?v=41"},
        {"41", "42", Check::Offered, "/upd/Upgrade.html?v=41"},
        {"41", "40", Check::NoNewVersion, "/upd/Upgrade.html?v=41"},
        {"12x", "13", Check::Offered, "/upd/Upgrade.html?v=12"},  // leading digits only
        {"x", "0", Check::NoNewVersion, "/upd/Upgrade.html?v=0"}, // no digits: 0
        {nullptr, "1", Check::Offered, "/upd/Upgrade.html?v=0"},  // nothing installed: 0
        {"-1", "0", Check::Offered, "/upd/Upgrade.html?v=-1"},    // signed comparison
        {"5000000000", "5000000001", Check::Offered, "/upd/Upgrade.html?v=5000000000"},
        {"41", "4x2", Check::BadVersionNumber, "/upd/Upgrade.html?v=41"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offered.toStdString());
        IniFile client(m_program + "UpdateClient.ini");
        // A null entry has to remove the key, since the ini file still holds the number written by
        // the round before.
        if (c.installed)
            client.writeString("CurrentVer", "VerNumber", c.installed);
        else
            client.removeKey("CurrentVer", "VerNumber");
        Offer(c.offered);
        // Index of this round's first request, because the server's list keeps growing over the
        // rounds.
        const qsizetype before = server->requests().size();
        auto session = Session();
        EXPECT_EQ(session->checkNewVersion(), c.result);
        // Fatal on purpose: the next lines index the list at before, which is out of range if
        // nothing was sent.
        ASSERT_GT(server->requests().size(), before);
        EXPECT_EQ(server->requests()[before].target, c.sent);
        EXPECT_EQ(server->requests()[before].headers.value("accept"), "text/html, */*");
        EXPECT_EQ(server->requests()[before].headers.value("user-agent"), "Mozilla/3.0 (compatible; Indy Library)");
        // The same text in every round, even with no number installed: the status shows the
        // Version texts, while only VerNumber is varied and compared.
        EXPECT_EQ(view.statuses.value(0), "Current version: 4.1 , Latest version: 4.2");
        EXPECT_EQ(view.upgradeEnabled, c.result == Check::Offered);
        EXPECT_TRUE(view.exitEnabled);
        if (c.result == Check::Offered) {
            // The readme comes from the offered version's folder; from now on that version is the one
            // to install.
            EXPECT_EQ(server->requests().back().target, "/upd/Upgrade/download/file/" + c.offered + "/Readme_English.txt");
            EXPECT_EQ(view.readme, "Readme of " + c.offered);
            EXPECT_EQ(session->verN(), c.offered.toLongLong());
            EXPECT_EQ(session->verS(), "4.2");
            EXPECT_TRUE(view.lines.isEmpty());
        } else {
            // Without an offer the manifest is the single request; the readme is not fetched.
            EXPECT_EQ(server->requests().size(), before + 1);
            EXPECT_EQ(view.lines,
                      QStringList(c.result == Check::NoNewVersion ? "No new version."
                                                                  : "The offered version number is not a whole number: 4x2"));
        }
    }
}

TEST_F(UpdaterTest, StoresTheManifestByteForByteAndRunsOnce)
{
    // Mixed line ends and two closing bytes that are not valid UTF-8 would change in any text-mode
    // write or decoding and encoding again, so equality below proves a raw copy.
    const QByteArray manifest =
        "; from the server\r\n[NewVersion]\r\nVersion=4.2\r\nVerNumber=42\r\n[FileList]\r\nF1=a=b.txt\n\xff\xfe";
    WriteFile(m_serverRoot + "Upgrade.html", manifest);
    WriteFile(m_serverRoot + "Upgrade/download/file/42/Readme_English.txt", "notes");
    auto session = Session();
    EXPECT_EQ(session->checkNewVersion(), Check::Offered);
    EXPECT_EQ(ReadFile(m_program + "Upgrade.html"), manifest);
    EXPECT_EQ(ReadFileList(m_program + "Upgrade.html"), QStringList({"a=b.txt"})); // after the first "="
    // A later activation compares nothing and sends nothing.
    const qsizetype sent = server->requests().size();
    // The second call on the same session returns the stored result and leaves the button enabled.
    EXPECT_EQ(session->checkNewVersion(), Check::Offered);
    EXPECT_EQ(server->requests().size(), sent);
    EXPECT_TRUE(view.upgradeEnabled);
}

TEST_F(UpdaterTest, ReadmeByLanguageAndByteOrderMark)
{
    struct Case
    {
        const char *language;
        const char *file;
        QByteArray bytes;
        QString shown;
    };
    const QString text = QStringLiteral("新版本 3.2");
    // Both start with their byte order mark, then take each UTF-16 unit in their own byte order:
    // U+65B0 becomes B0 65 in le and 65 B0 in be.
    QByteArray le("\xff\xfe"), be("\xfe\xff");
    for (QChar c : text) {
        le += char(c.unicode() & 0xff);
        le += char(c.unicode() >> 8);
        be += char(c.unicode() >> 8);
        be += char(c.unicode() & 0xff);
    }
    // Language picks the file without regard to case, and German gets the English one. The bytes
    // alone decide the decoding, so each encoding must give the same text.
    const Case cases[] = {
        {"English", "Readme_English.txt", "\xEF\xBB\xBF" + text.toUtf8(), text},
        {"ChineseTraditional", "Readme_Chinese.txt", le, text},
        {"chinese", "Readme_Chinese.txt", be, text},
        {"German", "Readme_English.txt", text.toUtf8(), text},                       // UTF-8 without a mark
        {"Chinese", "Readme_Chinese.txt", CodePageEncode(text, 936), text},          // the older servers' code page
        {"English", "Readme_English.txt", "\xff\xfe\x41", QStringLiteral("\uFFFD")}, // a broken UTF-16 text
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        IniFile(m_program + "Att.ini").writeString("System", "Language", c.language);
        Offer("42");
        // Must follow Offer, which publishes a readme of its own that would otherwise be served
        // instead of these bytes.
        WriteFile(m_serverRoot + "Upgrade/download/file/42/" + c.file, c.bytes);
        auto session = Session();
        EXPECT_EQ(session->checkNewVersion(), Check::Offered);
        EXPECT_EQ(server->requests().back().target, QByteArray("/upd/Upgrade/download/file/42/") + c.file);
        EXPECT_EQ(view.readme, c.shown);
    }
}

TEST_F(UpdaterTest, OneRetryForTheManifestNoneForTheReadme)
{
    Offer("42");
    // One scripted answer is used up by the first request; the retry then gets the real manifest,
    // which makes two requests.
    server->script("/upd/Upgrade.html", {503, "busy"});
    EXPECT_EQ(Session()->checkNewVersion(), Check::Offered);
    EXPECT_EQ(server->targets("/upd/Upgrade.html").size(), 2);

    // Two failures cover the first attempt and its retry. The failure line still appears once, not
    // once for each attempt.
    server->failNext(2);
    EXPECT_EQ(Session()->checkNewVersion(), Check::ServerFailed);
    EXPECT_EQ(view.lines, QStringList("Failed to connect to the server."));
    EXPECT_FALSE(view.upgradeEnabled);

    // A single bad answer is enough here: a second request would have received the good readme and
    // ended in Offered.
    server->script("/upd/Upgrade/download/file/42/Readme_English.txt", {500, "broken"});
    auto session = Session();
    EXPECT_EQ(session->checkNewVersion(), Check::ReadmeFailed);
    EXPECT_EQ(view.lines, QStringList("Failed to connect to the server."));
    EXPECT_FALSE(view.upgradeEnabled);
    EXPECT_EQ(session->verN(), 42); // the offered version is known, though nothing can be installed
}

TEST_F(UpdaterTest, BadAnswersEndInTheFailureLines)
{
    using Action = HttpsTestServer::Action;
    const QByteArray good = "[NewVersion]\nVersion=4.2\nVerNumber=42\n";
    struct Case
    {
        const char *what;
        HttpsTestServer::Reply manifest;
        // Served only in the rounds that expect ReadmeFailed; the others get a working readme, so
        // their result comes from the manifest alone.
        HttpsTestServer::Reply readme;
        Check result;
        const char *line;
    };
    // A manifest without the number counts as no new version, but a number that is present and
    // empty is a bad one, with nothing after the colon in its line. The oversized manifest is
    // padded with ";", a comment in ini text, so only its size can make it fail. The binary case
    // passes an explicit length to keep the bytes after its first zero.
    const Case cases[] = {
        {"truncated manifest",
         {200, good, "text/html", Action::Truncate},
         {},
         Check::ServerFailed,
         "Failed to connect to the server."},
        {"dropped connection",
         {200, good, "text/html", Action::Drop},
         {},
         Check::ServerFailed,
         "Failed to connect to the server."},
        {"no answer at all", {200, good, "text/html", Action::Hang}, {}, Check::ServerFailed, "Failed to connect to the server."},
        {"oversized manifest",
         {200, good + QByteArray(2 * 1024 * 1024, ';')},
         {},
         Check::ServerFailed,
         "Failed to connect to the server."},
        {"an HTML page", {200, "<html><body>Moved</body></html>"}, {}, Check::NoNewVersion, "No new version."},
        {"binary bytes",
         {200, QByteArray("\x00\x01\x02\xff[NewVersion\x00VerNumber=9", 24)},
         {},
         Check::NoNewVersion,
         "No new version."},
        {"empty number",
         {200, "[NewVersion]\nVerNumber=\n"},
         {},
         Check::BadVersionNumber,
         "The offered version number is not a whole number: "},
        {"truncated readme",
         {200, good},
         {200, "Readme text", "text/plain", Action::Truncate},
         Check::ReadmeFailed,
         "Failed to connect to the server."},
        {"oversized readme",
         {200, good},
         {200, QByteArray(2 * 1024 * 1024, 'r')},
         Check::ReadmeFailed,
         "Failed to connect to the server."},
    };
    auto options = Options();
    // Keeps the round without an answer short, since an attempt there ends only by this time-out.
    options.requestTimeoutMs = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every attempt meets the same answer.
        server->setReply("/upd/Upgrade.html", c.manifest);
        server->setReply("/upd/Upgrade/download/file/42/Readme_English.txt",
                         c.result == Check::ReadmeFailed ? c.readme : HttpsTestServer::Reply{200, "Readme"});
        auto session = Session(options);
        EXPECT_EQ(session->checkNewVersion(), c.result);
        EXPECT_EQ(view.lines, QStringList(c.line));
        EXPECT_FALSE(view.upgradeEnabled);
        EXPECT_TRUE(view.exitEnabled);
        // A failed transfer must not leave a partial manifest in the program folder.
        if (c.result == Check::ServerFailed) {
            EXPECT_FALSE(QFile::exists(m_program + "Upgrade.html"));
        }
        // Clears what a round that did receive a manifest stored, so the check above cannot meet
        // an older file.
        QFile::remove(m_program + "Upgrade.html");
    }
}

TEST_F(UpdaterTest, OnlyAVerifiedHttpsServerIsAsked)
{
    Offer("42");
    auto untrusting = Options();
    untrusting.ssl.reset(); // the system's roots do not know the test authority
    EXPECT_EQ(Session(untrusting)->checkNewVersion(), Check::ServerFailed);
    // The handshake fails before any HTTP request is sent, so the server records nothing.
    EXPECT_TRUE(server->requests().isEmpty());

    // Same host and port with only the scheme changed: the address is refused for being plain
    // http, not for being unreachable.
    IniFile(m_program + "UpdateClient.ini")
        .writeString("Server", "URL", QStringLiteral("http://127.0.0.1:%1/upd/").arg(server->port()));
    EXPECT_EQ(Session()->checkNewVersion(), Check::ServerFailed);
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_EQ(view.lines, QStringList("Failed to connect to the server."));
}
} // namespace
