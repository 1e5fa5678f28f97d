// The database page and the password page: a new connection is stored only when it opens on a
// connection of its own; the password changes only after the old one matched the stored hash.
#include "core/db/connectionstring.h"
#include "core/db/operatorpassword.h"
#include "core/login/operatorlogin.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/inifile.h"
#include "settings/databaseconnection.h"
#include "settings/passwordchange.h"
#include "settings_fixture.h"

#include <QFile>

namespace {

// Each test starts with operator CLERK logged in, his password known, and a marker value in the
// ini file. The database page's outcome is read from that ini file, the password page's from
// CLERK's row in OPInfo.
class AccountPages : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Rights word 1 gets item 1, which the database page checks; the refusal test later
        // replaces it with a word lacking that item.
        LoginUser.Power[1] = SystemWord({1});
        Exec("insert into OPInfo (OPName, OPPwd, OPGroupID) values ('CLERK', '', 1)");
        // The insert leaves OPID to the database, so it is read back here. This has to come before
        // the password is set, because SetOperatorPassword finds its row by this id.
        LoginUser.ID = Scalar("select OPID from OPInfo where OPName = 'CLERK'").toInt();
        ASSERT_TRUE(SetOperatorPassword(LoginUser.ID, "old pass"));
        AttIni().writeString("System", "DBConnection", "UNCHANGED");
    }
    // Raw bytes are compared instead of one parsed value, so a rewrite of another entry in the
    // file shows as well. A file that cannot be opened reads as empty.
    QByteArray AttIniBytes()
    {
        QFile file(AttIniPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A database other than the test's own that opens: a new file, or the server's own catalogue.
    TDatabaseForm OtherDatabase()
    {
        TDatabaseForm form;
        if (kind() == DbKind::SQLite) {
            // The name holds ';' and '=', the separators of a connection string, so it survives
            // storing and parsing only if the file name is quoted properly.
            form.file = m_dir.path() + "/other;name=x.db";
            return form;
        }
        const TestServer server = ReadTestServer();
        form.server = true;
        // The form has one box for server and port, joined by a colon: host "db" with port 5432 is
        // entered as "db:5432".
        form.host = server.host + ':' + QString::number(server.port);
        form.user = server.user;
        form.password = server.password;
        form.catalog = "postgres";
        return form;
    }
};

TEST_P(AccountPages, AWorkingConnectionIsStoredScrambledAndEndsTheProgram)
{
    TDatabaseForm form = OtherDatabase();
    const TDatabaseApplyResult result = ApplyDatabaseConnection(*DM, op, LoginUser, form);
    ASSERT_EQ(result.outcome, TActionOutcome::Done) << op.informed.join('\n').toStdString();
    EXPECT_TRUE(result.endProgram);
    const QString stored = AttIni().readString("System", "DBConnection");
    EXPECT_FALSE(stored.contains("Provider"));
    // The stored text is turned back with the same key and parsed, which checks what a later start
    // of the program would read.
    const TConnectionSettings settings = ParseConnectionString(UnscrambleText(stored, ConnectionStringKey));
    EXPECT_EQ(DatabaseFormFor(UnscrambleText(stored, ConnectionStringKey)).server, form.server);
    // The left side chooses by the parsed kind, the right side by the form, so a connection stored
    // as the wrong kind fails here too.
    EXPECT_EQ(settings.kind == DbKind::SQLite ? settings.file : settings.catalog, form.server ? form.catalog : form.file);
    EXPECT_EQ(op.informed, QStringList{Box("数据库设置成功，需要重新登录软件！")});
    EXPECT_TRUE(DM->connected()); // the program's own connection was never touched
    EXPECT_TRUE(LogLines().contains(QString::fromUtf8("改变数据库连接")));
}

TEST_P(AccountPages, ABadConnectionLeavesAttIniUnchanged)
{
    TDatabaseForm form = OtherDatabase();
    if (kind() == DbKind::SQLite) {
        // SQLite would simply create a missing file and open it, so the file must exist with
        // content that is no database. QFile closes and flushes at the end of this block, before
        // the connection is tried.
        QFile junk(form.file);
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("this is no database, only text that fills more than one page of bytes ...........");
    } else {
        form.password += "-wrong";
    }
    const QByteArray before = AttIniBytes();
    const TDatabaseApplyResult result = ApplyDatabaseConnection(*DM, op, LoginUser, form);
    EXPECT_EQ(result.outcome, TActionOutcome::Failed);
    EXPECT_FALSE(result.endProgram);
    EXPECT_EQ(AttIniBytes(), before);
    EXPECT_EQ(op.informed, QStringList{Box("数据库连接失败，请重新配置数据库！")});
    EXPECT_EQ(op.pictures, QList<InfoPicture>{InfoPicture::Failure});
    EXPECT_TRUE(DM->connected());
}

TEST_P(AccountPages, MissingBoxesTheOpenConnectionAndMissingRightsChangeNothing)
{
    const QByteArray before = AttIniBytes();
    // The form has a user but no catalogue. The call fills in the host on the form passed to it
    // even though it then stops without storing.
    TDatabaseForm server;
    server.server = true;
    server.user = "u";
    EXPECT_EQ(ApplyDatabaseConnection(*DM, op, LoginUser, server).outcome, TActionOutcome::Nothing); // no database name
    EXPECT_EQ(server.host, "."); // an empty server is this computer
    // A form built from the open connection's own string describes no change, so nothing is stored
    // and no message appears.
    TDatabaseForm same = DatabaseFormFor(DM->connectionString());
    EXPECT_EQ(ApplyDatabaseConnection(*DM, op, LoginUser, same).outcome, TActionOutcome::Nothing);
    EXPECT_TRUE(op.informed.isEmpty());

    // The form is the kind that succeeds in the first test; only item 1 is gone, so the refusal
    // comes from the right alone.
    LoginUser.Power[1] = SystemWord({2, 9, 10});
    TDatabaseForm other = OtherDatabase();
    EXPECT_EQ(ApplyDatabaseConnection(*DM, op, LoginUser, other).outcome, TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("没有操作权限！")});
    EXPECT_EQ(AttIniBytes(), before);
}

TEST_P(AccountPages, PasswordChangesOnlyAfterTheStoredOldOneMatches)
{
    // The cases run in order on one stored password. It stays "old pass" through the three
    // refusals, becomes "new pass" in the fourth, which makes "old pass" wrong in the fifth, and
    // ends empty in the sixth. Reordering them changes the expected outcomes.
    struct Case
    {
        const char *old, *fresh, *repeated;
        TActionOutcome outcome;
        const char *message;
    } cases[] = {
        {"wrong", "new", "new", TActionOutcome::Refused, "旧密码输入不正确，请重新输入！"},
        {"old pass", "new", "nwe", TActionOutcome::Refused, "输入的新密码和确认密码不一致，请重新输入！"},
        {"old pass", " new ", " new ", TActionOutcome::Refused, "新密码的开头和结尾不能有空格！"},
        {"old pass", "new pass", "new pass", TActionOutcome::Done, "管理员密码修改成功！"},
        {"old pass", "x", "x", TActionOutcome::Refused, "旧密码输入不正确，请重新输入！"}, // the old one is gone at once
        {"new pass", "", "", TActionOutcome::Done, "管理员密码修改成功！"},
    };
    for (const Case &c : cases) {
        // Clearing the list lets each case demand exactly one message of its own.
        op.informed.clear();
        EXPECT_EQ(ChangeOwnPassword(op, LoginUser, c.old, c.fresh, c.repeated).outcome, c.outcome) << c.fresh;
        EXPECT_EQ(op.informed, QStringList{Box(c.message)}) << c.fresh;
    }
    EXPECT_TRUE(OperatorPasswordMatches(LoginUser.ID, ""));
    // An empty password is hashed like any other, so the column does not go back to the empty text
    // the row was inserted with.
    EXPECT_TRUE(IsHashedOperatorPassword(Scalar("select OPPwd from OPInfo where OPID = :id", {{"id", LoginUser.ID}}).toString()));
}

STLX_BOTH_KINDS(AccountPages);

} // namespace
