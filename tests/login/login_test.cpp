/*
 * Tests the login against a database, both through the dialog and through TOperatorLogin directly,
 * and defines the InfoBoxCatcher that answers message boxes. The setup gives Admin a hashed
 * password, a group with two right words and two departments. A successful attempt fills the
 * global LoginUser, so the tests look for the outcome there, in the stored password and in the
 * messages caught. A catcher must be alive before a step that opens a box, since the box waits
 * until it is closed.
 */
#include "logindb.h"

#include "core/db/operatorpassword.h"
#include "core/db/upgrade.h"
#include "platform/inifile.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/TFrmLogin.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Looks for an open message box every 5 ms. The timer also fires in the box's own event loop, so
// the box can be closed while the code that opened it is waiting. Ticks without a TFrmInfo in
// front do nothing.
InfoBoxCatcher::InfoBoxCatcher()
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (auto *info = qobject_cast<TFrmInfo *>(QApplication::activeModalWidget())) {
            messages << info->Label1->text();
            info->accept();
        }
    });
    m_timer.start(5);
}

namespace {
class LoginTest : public LoginDbTest
{
protected:
    void SetUp() override
    {
        LoginDbTest::SetUp();
        // The stored "Admin" of a new database, in a group with area 1 but not its operators item.
        groupId = AddGroup("Operators", {{1, 1 | 2}, {4, 1 | 2}});
        Exec("update OPInfo set OPPwd = :pwd, OPGroupID = :grp where OPName = 'Admin'",
             {{"pwd", HashOperatorPassword("secret")}, {"grp", groupId}});
        adminId = Scalar("select OPID from OPInfo where OPName = 'Admin'").toInt();
        // Inserted as 5 and then 3, so that the "0,3,5" expected after a login shows the ids in
        // ascending order.
        for (int dept : {5, 3})
            Exec("insert into OpDept (OPid, Deptid) values (:op, :dept)", {{"op", adminId}, {"dept", dept}});
    }

    // The click runs the login before it returns, including any message box, so callers can check
    // the outcome at once.
    static void Attempt(TFrmLogin &form, const QString &name, const QString &password)
    {
        form.U_Name->setText(name);
        form.U_Pass->setText(password);
        form.S_OK->click();
    }

    int groupId = 0;
    int adminId = 0;
};
} // namespace

// A new installation: the operator the database starts with logs in as ADMIN with the initial
// operator password, the setting's default when Att.ini sets none; an empty password is refused.
class FirstLoginTest : public LoginDbTest
{
};

TEST_P(FirstLoginTest, NewDatabaseLetsAdminInWithTheInitialPasswordOnly)
{
    for (const auto &[setting, password] : {std::pair{QString(), QStringLiteral("917364")},
                                            std::pair{ScrambleText("24680", OperatorPasswordKey), QStringLiteral("24680")}}) {
        SCOPED_TRACE(password.toStdString());
        AttIni().writeString("System", "InitialOperatorPassword", setting);
        // The upgrade creates the first operator, using the setting in force at that moment. The
        // table must be empty and the setting written before it runs.
        Exec("delete from OPInfo");
        QString error;
        ASSERT_TRUE(UpgradeDatabase({}, &error)) << error.toStdString();
        TOperatorLogin login;
        for (QString wrong : {QString(), QStringLiteral("917364x")}) {
            EXPECT_EQ(login.Attempt("ADMIN", wrong), TLoginResult::WrongPassword);
        }
        // Passed as a copy because a login empties the text it is given, and password is const
        // here.
        QString right = password;
        EXPECT_EQ(login.Attempt("ADMIN", right), TLoginResult::LoggedIn);
        EXPECT_EQ(LoginUser.Name, QStringLiteral("ADMIN"));
    }
}

TEST_P(LoginTest, ThreeWrongPasswordsEndTheProgramAndAWrongNameDoesNotCount)
{
    InfoBoxCatcher boxes;
    TFrmLogin form;
    form.show();
    // The first wrong password leaves 2 chances, the unknown name costs none and the empty
    // password leaves 1. "Secret" differs from "secret" only in case and still uses up the last.
    Attempt(form, "Admin", "wrong");
    Attempt(form, "nobody", "secret");
    Attempt(form, "Admin", "");
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.U_Pass->text().isEmpty()) << "the typed password does not stay";
    Attempt(form, "Admin", "Secret");

    ASSERT_EQ(boxes.messages.size(), 4);
    EXPECT_TRUE(boxes.messages[0].contains(QString::fromUtf8("还有 2 次机会"))) << boxes.messages[0].toStdString();
    EXPECT_EQ(boxes.messages[1], QString::fromUtf8("用户名输入错误！"));
    EXPECT_TRUE(boxes.messages[2].contains(QString::fromUtf8("还有 1 次机会")));
    EXPECT_EQ(boxes.messages[3], QString::fromUtf8("管理员密码输入错误，系统终止运行！"));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_FALSE(LoginUser.LoggedIn) << "no login: the opener ends the program";
}

TEST_P(LoginTest, NameTypedInOtherCaseLogsInAsTheStoredOperator)
{
    InfoBoxCatcher boxes;
    BaseSet.LoginUserName = "somebody";
    TFrmLogin form;
    bool signalled = false;
    QObject::connect(&form, &TFrmLogin::loggedIn, [&] { signalled = true; });
    form.show();
    // A field reports the keyboard focus only in an active window, so the test waits for that
    // before it sends keys.
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    EXPECT_EQ(form.U_Name->text(), "somebody") << "the start-up fills the last operator's name";

    // Enter in the name moves to the password; Enter in the password logs in.
    form.U_Name->setFocus();
    form.U_Name->setText("admin");
    QTest::keyClick(form.U_Name, Qt::Key_Return);
    ASSERT_TRUE(form.U_Pass->hasFocus());
    form.U_Pass->setText("secret");
    QTest::keyClick(form.U_Pass, Qt::Key_Return);

    EXPECT_TRUE(boxes.messages.isEmpty()) << boxes.messages.join(' ').toStdString();
    EXPECT_TRUE(signalled);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(LoginUser.LoggedIn);
    EXPECT_EQ(LoginUser.Name, "ADMIN");
    EXPECT_EQ(LoginUser.ID, adminId);
    // Word 1 comes from the group as 1 | 2 = 3; the group has no word 2, so that one stays 0.
    EXPECT_EQ(LoginUser.Power[1], 3);
    EXPECT_EQ(LoginUser.Power[2], 0);
    EXPECT_EQ(LoginUser.DeptS, "0,3,5");
    EXPECT_TRUE(OperatorMay("S_ManagerUser")) << "ADMIN sees the operators button without item 10";
    EXPECT_TRUE(form.U_Pass->text().isEmpty());
}

TEST_P(LoginTest, LegacyScrambledPasswordIsAcceptedOnceAndReplaced)
{
    // The operator is stored with the scrambled form of the password, which the first login
    // accepts and replaces with a hash.
    const int id = AddOperator("Clerk", ScrambleText("old", OperatorPasswordKey), groupId);
    TOperatorLogin login;
    QString typed = "old";
    EXPECT_EQ(login.Attempt("Clerk", typed), TLoginResult::LoggedIn);
    EXPECT_TRUE(typed.isEmpty()) << "the password is wiped";
    const QString stored = Scalar("select OPPwd from OPInfo where OPID = :id", {{"id", id}}).toString();
    EXPECT_TRUE(IsHashedOperatorPassword(stored)) << stored.toStdString();
    EXPECT_EQ(LoginUser.DeptS, "0");

    // The first login emptied the variable, so it is set again. This login meets the hash and must
    // leave the stored text as it is.
    typed = "old";
    EXPECT_EQ(login.Attempt("clerk", typed), TLoginResult::LoggedIn);
    EXPECT_EQ(Scalar("select OPPwd from OPInfo where OPID = :id", {{"id", id}}).toString(), stored) << "hashed once";
    EXPECT_TRUE(OperatorPasswordMatches(id, "old"));
    EXPECT_FALSE(OperatorPasswordMatches(id, "Old"));
    EXPECT_FALSE(OperatorPasswordMatches(id + 1000, "old"));
}

TEST_P(LoginTest, OperatorWithoutGroupHasNoRights)
{
    // 999 is the id of no group, so there are no rights to load and words 1 to 14 are 0.
    AddOperator("Loner", HashOperatorPassword("pw"), 999);
    TOperatorLogin login;
    QString typed = "pw";
    ASSERT_EQ(login.Attempt("Loner", typed), TLoginResult::LoggedIn);
    for (int word = 1; word <= 14; ++word)
        EXPECT_EQ(LoginUser.Power[word], 0) << word;
    EXPECT_FALSE(OperatorMay("S_DB"));
    // An empty name is reported as such and does not count as a failed attempt.
    QString empty;
    EXPECT_EQ(login.Attempt("", empty), TLoginResult::EmptyName);
    EXPECT_EQ(login.Count(), 0);
}

TEST_P(LoginTest, EscapeClosesWithoutLogin)
{
    // Locking: the opener fills and disables the name; the form does not replace it.
    BaseSet.LoginUserName = "ADMIN";
    TFrmLogin form;
    // Has to be set before the form is shown, because showing it is what otherwise fills in the
    // last operator's name.
    form.reopened = true;
    form.U_Name->setText("CLERK");
    form.U_Name->setEnabled(false);
    form.show();
    EXPECT_EQ(form.U_Name->text(), "CLERK");
    EXPECT_TRUE(form.U_Pass->hasFocus() || form.focusWidget() == form.U_Pass);
    // A disabled field cannot take the focus, so the name is enabled again before Escape is sent
    // to it.
    form.U_Name->setEnabled(true);
    form.U_Name->setFocus();
    QTest::keyClick(form.U_Name, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(LoginUser.LoggedIn);
}

// Parameterised tests run only when their fixture is instantiated, so each of the two needs its
// own line.
STLX_BOTH_KINDS(LoginTest);
STLX_BOTH_KINDS(FirstLoginTest);
