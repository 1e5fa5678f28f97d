// The run's start: what it needs before it sends anything, the login body and address, and how the
// login's replies are judged.
#include "migration_fixture.h"

#include <QFileInfo>

namespace {
using End = MigrationRun::End;
using Action = HttpsTestServer::Action;
// Unticking all of these reduces a run to its login, which then decides the result alone.
const std::set<MigrationPhase> AllPhases = {MigrationPhase::Departments, MigrationPhase::Employees, MigrationPhase::Templates,
                                            MigrationPhase::Photos, MigrationPhase::Records};

class CloudLogin : public MigrationTest
{
};

TEST_P(CloudLogin, BodyAndRegionAddress)
{
    view.unticked = AllPhases;
    struct Case
    {
        int region;
        QByteArray code;
    };
    // Regions 0 and 1 both lead to "us", so the number cannot serve as a plain index into distinct
    // codes.
    for (const Case &c : {Case{0, "us"}, Case{1, "us"}, Case{2, "ap"}, Case{3, "eu"}}) {
        EXPECT_EQ(Run({"C1", "p", c.region}), End::Completed);
        const CloudService::Call &call = cloud->calls().back();
        EXPECT_EQ(call.region, c.code);
        EXPECT_EQ(call.endpoint, "login/check");
        // Compared as bytes, so the order of the keys and the absence of spaces are fixed too.
        EXPECT_EQ(call.body, R"({"company_code":"C1","password":"p"})");
        EXPECT_EQ(call.headers.value("content-type"), "application/json");
        EXPECT_EQ(call.headers.value("accept"), "text/html, */*");
    }
    // One request for each of the four runs: a login that succeeds is not repeated.
    EXPECT_EQ(cloud->calls().size(), 4);
    EXPECT_TRUE(view.lines.isEmpty()); // a run without phases logs in and ends quietly
}

TEST_P(CloudLogin, RepliesAreJudgedByTheirCodeAndData)
{
    const QString refused = QStringLiteral("登录失败，可能是公司编号或设备通讯密码错误！");
    const QString unreachable = QStringLiteral("登录服务器失败！");
    struct Case
    {
        const char *what;
        QList<HttpsTestServer::Reply> replies; // one per attempt
        End end;
        int attempts;
    };
    // An answer that arrives whole is final, even when it is refused: one attempt. A request that
    // fails, is cut short, grows too large or gets no answer is tried once more. Success needs
    // code 0, as a number or as exactly the text "0", together with an object in data; that object
    // may be empty when no phase needs the token.
    const Case cases[] = {
        {"number 0 with a token", {{200, R"({"code":0,"data":{"token":"T0K3N"}})"}}, End::Completed, 1},
        {"text 0 with data", {{200, R"({"code":"0","data":{}})"}}, End::Completed, 1},
        {"text 0 without data", {{200, R"({"code":"0"})"}}, End::LoginRefused, 1},
        {"data that is no object", {{200, R"({"code":0,"data":"T0K3N"})"}}, End::LoginRefused, 1},
        {"00", {{200, R"({"code":"00","data":{}})"}}, End::LoginRefused, 1},
        {"1", {{200, R"({"code":"1","data":{}})"}}, End::LoginRefused, 1},
        {"0.0", {{200, R"({"code":"0.0","data":{}})"}}, End::LoginRefused, 1},
        {"a boolean", {{200, R"({"code":false,"data":{}})"}}, End::LoginRefused, 1},
        {"null", {{200, R"({"code":null,"data":{}})"}}, End::LoginRefused, 1},
        {"no JSON", {{200, "<html>login</html>"}}, End::LoginRefused, 1},
        {"no UTF-8", {{200, "{\"code\":\"0\",\"data\":{},\"m\":\"\xff\xfe\"}"}}, End::LoginRefused, 1},
        {"an array", {{200, "[0]"}}, End::LoginRefused, 1},
        {"failed, then a success", {{503, "busy"}}, End::Completed, 2},
        {"truncated twice",
         {{200, R"({"code":0,"data":{}})", "application/json", Action::Truncate},
          {200, R"({"code":0,"data":{}})", "application/json", Action::Truncate}},
         End::LoginFailed,
         2},
        {"oversized twice", {{200, QByteArray(1100000, ' ')}, {200, QByteArray(1100000, ' ')}}, End::LoginFailed, 2},
        {"no answer twice", {{200, "", "text/plain", Action::Hang}, {200, "", "text/plain", Action::Hang}}, End::LoginFailed, 2},
    };
    view.unticked = AllPhases;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        view.lines.clear();
        // Each scripted reply serves one request. The case with a single 503 therefore gets the
        // service's own answer on its second attempt, and that one accepts the account.
        for (const HttpsTestServer::Reply &reply : c.replies)
            cloud->script("login/check", reply);
        // All cases share one service, so the attempts are counted from here.
        const qsizetype before = cloud->calls("login/check").size();
        EXPECT_EQ(Run(), c.end);
        EXPECT_EQ(cloud->calls("login/check").size() - before, c.attempts);
        // Success logs nothing, two failed attempts log that the server could not be reached, and
        // a refusal logs the hint about code or password.
        const QStringList expected =
            c.end == End::Completed ? QStringList() : QStringList(c.end == End::LoginFailed ? unreachable : refused);
        EXPECT_EQ(view.lines, expected);
    }
    // A wrong password is refused by the service.
    view.lines.clear();
    // No reply is scripted any more, so the service itself compares the password with its account.
    EXPECT_EQ(Run({"C1", "wrong", 0}), End::LoginRefused);
    EXPECT_EQ(view.lines, QStringList(refused));
}

TEST_P(CloudLogin, NothingIsSentWithoutCredentialsOrADatabase)
{
    // Either empty field ends the run before the login, as the empty call list shows.
    EXPECT_EQ(Run({"", "p", 0}), End::MissingCredentials);
    EXPECT_EQ(Run({"C1", "", 0}), End::MissingCredentials);
    EXPECT_TRUE(cloud->calls().isEmpty());
    // A company code of blanks is not empty.
    view.unticked = AllPhases;
    // The blanks pass the run's own check and reach the service, which knows no such company. This
    // is the one call that the last check below still counts.
    EXPECT_EQ(Run({"  ", "p", 0}), End::LoginRefused);
    EXPECT_EQ(cloud->calls().size(), 1);

    // A database that is not there is not created.
    QString missing = connectionString();
    const QString missingFile = m_dir.filePath("DB/missing.db");
    // SQLite creates a missing file when it is opened in its default mode, so the path points to a
    // file that must still be absent afterwards. For a server, only the database name in the
    // working connection string is exchanged.
    missing = kind() == DbKind::SQLite ? "Provider=SQLite;Data Source=" + missingFile
                                       : missing.replace(m_serverDatabase, "stlx_no_such_database");
    // Scrambled with the same key as in SetUp, so the run fails on the database itself and not on
    // an unreadable entry.
    IniFile(AppDir() + "Att.ini").writeString("System", "DBConnection", ScrambleText(missing, ConnectionStringKey));
    EXPECT_EQ(Run(), End::DatabaseUnavailable);
    EXPECT_FALSE(QFileInfo::exists(missingFile));
    // Still the one call from before: the database is opened ahead of the login, so a failure
    // there sends nothing.
    EXPECT_EQ(cloud->calls().size(), 1);
}

STLX_BOTH_KINDS(CloudLogin);
} // namespace
