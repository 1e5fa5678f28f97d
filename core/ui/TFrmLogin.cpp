/*
 * Asks for a name and a password and turns each login result into a message, a focus change or the
 * end of the dialog. S_OKClick hands both texts to m_login.Attempt; m_login lives as long as the
 * form, so its count spans the tries made in one dialog. Only a successful login accepts. Escape,
 * the close picture and too many wrong passwords reject, and the other results leave the form
 * open. Making a new form resets the shared LoginUser.LoggedIn.
 */
#include "core/ui/TFrmLogin.h"

#include "core/language.h"
#include "core/settings.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/brandpicture.h"
#include "core/ui/formtranslation.h"
#include "platform/appdir.h"
#include "platform/filelookup.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// The built-in banner; Images/Login.png replaces it when delivered.
QPixmap BuiltInBanner(const QSize &size)
{
    return BrandPicture(size, QColor(0x1f, 0x4e, 0x8c), QColor(0x3f, 0x86, 0xc8), 18);
}

// Works on its own copy, as replace changes the text in place; a text without %d comes back
// unchanged.
QString WithCount(QString text, int count)
{
    return text.replace(QStringLiteral("%d"), QString::number(count));
}
} // namespace

TFrmLogin::TFrmLogin(QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmLogin"), QStringLiteral("系统登录..."), QSize(360, 250), true, parent)
{
    // FormCreate: a new form counts its own wrong passwords and starts without a login.
    LoginUser.LoggedIn = false;

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Starts right under the 30-pixel bar and leaves one pixel free on each side for the edges.
    Image1->setGeometry(1, 30, 358, 86);
    Image1->setScaledContents(true);
    Image1->setPixmap(BuiltInBanner(Image1->size()));

    // A right-aligned caption and its field on one row.
    const auto row = [this](const char *labelName, const QString &caption, const char *fieldName, int top) {
        QLabel *label = AddLabel(QString::fromLatin1(labelName), caption, QPoint(20, top));
        // Replaces the size AddLabel measured, so that both rows share their columns whatever the
        // caption's length: labels end at 120, fields start at 126.
        label->setGeometry(20, top, 100, 24);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto *field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(fieldName));
        field->setGeometry(126, top, 190, 24);
        field->setMaxLength(50);
        return std::pair{label, field};
    };
    // tie assigns the returned pair straight to the two members.
    std::tie(Label1, U_Name) = row("Label1", QStringLiteral("用户名称："), "U_Name", 134);
    std::tie(Label2, U_Pass) = row("Label2", QStringLiteral("密码："), "U_Pass", 168);
    U_Pass->setEchoMode(QLineEdit::Password);

    S_OK = new QPushButton(this);
    S_OK->setObjectName(QStringLiteral("S_OK"));
    S_OK->setGeometry(126, 206, 190, 30);
    // A button in a QDialog is auto-default and would answer Enter by itself; here FormKeyDown
    // decides what Enter does.
    S_OK->setAutoDefault(false);
    S_OK->setStyleSheet(QStringLiteral("QPushButton { background: #2d6db5; border: none; border-radius: 3px; }"
                                       "QPushButton:hover { background: #3a80cc; }"
                                       "QPushButton:pressed { background: #245a96; }"));
    // The caption lies on the button and lets clicks through to it.
    Label3 = new QLabel(QStringLiteral("登录"), S_OK);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(0, 0, 190, 30);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));
    Label3->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(S_OK, &QPushButton::clicked, this, &TFrmLogin::S_OKClick);
}

TFrmLogin::~TFrmLogin()
{
    // Empties the field on the other ways out too, such as Escape, where S_OKClick has not cleared
    // it.
    U_Pass->clear();
}

// Replaces the base version, so it translates the form and sets up the bar itself. A form that is
// not reopened takes its name from BaseSet.LoginUserName. The focus goes to the name when it is
// enabled and empty, otherwise to the password.
void TFrmLogin::FormShow()
{
    TranslateForm(this);
    InitCaptionBar(this, L_Caption, I_Caption);
    const QString banner = FindPathIgnoringCase(AppDir(), QStringLiteral("Images/Login.png"));
    if (QFile::exists(banner)) {
        const QPixmap picture(banner);
        // A file that exists but cannot be read as a picture gives a null pixmap; the built-in
        // banner then stays.
        if (!picture.isNull())
            Image1->setPixmap(picture);
    }
    // Locking fills and disables the name itself.
    if (!reopened)
        U_Name->setText(BaseSet.LoginUserName);
    (U_Name->isEnabled() && U_Name->text().isEmpty() ? U_Name : U_Pass)->setFocus();
}

bool TFrmLogin::FormKeyDown(QKeyEvent *event)
{
    // The main Enter key arrives as Key_Return, the keypad's as Key_Enter.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    if (enter && U_Name->hasFocus()) {
        U_Pass->setFocus();
        return true;
    }
    if (enter && U_Pass->hasFocus()) {
        // click() raises the same signal as the mouse, so both ways end in S_OKClick.
        S_OK->click();
        return true;
    }
    // Enter with the focus elsewhere, and other keys, go on to the control.
    return false;
}

void TFrmLogin::S_OKClick()
{
    QString password = U_Pass->text();
    // Cleared before the attempt, so the field is already empty while a message is open and for
    // the next try.
    U_Pass->clear();
    const TLoginResult result = m_login.Attempt(U_Name->text(), password);
    switch (result) {
    // No message here: the focus in the name field is the whole answer.
    case TLoginResult::EmptyName: U_Name->setFocus(); break;
    case TLoginResult::UnknownName:
        ShowInfo(MsgBoxCaption,
                 TranslateText(QStringLiteral("Resource"), QStringLiteral("ErrorUser"), QStringLiteral("用户名输入错误！")), 2);
        U_Name->setFocus();
        break;
    case TLoginResult::WrongPassword:
        // The chances are read after Attempt has judged this password, and WithCount puts them in
        // place of %d.
        ShowInfo(MsgBoxCaption,
                 WithCount(TranslateText(QStringLiteral("Resource"), QStringLiteral("ErrorPwd"),
                                         QStringLiteral("管理员密码输入错误，还有 %d 次机会，\r\n请重新输入您的密码！")),
                           m_login.RemainingChances()),
                 1);
        U_Pass->setFocus();
        break;
    case TLoginResult::TooManyWrongPasswords:
        ShowInfo(MsgBoxCaption,
                 TranslateText(QStringLiteral("Resource"), QStringLiteral("AutoExitSystem"),
                               QStringLiteral("管理员密码输入错误，系统终止运行！")),
                 2);
        // Ends the dialog with the same result as Escape.
        reject();
        break;
    // The form stays open with the name kept, so the operator can try again.
    case TLoginResult::DatabaseError: ShowInfo(MsgBoxCaption, m_login.Error(), 2); break;
    case TLoginResult::LoggedIn:
        // Emitted before accept, so directly connected slots run while the form is still open.
        emit loggedIn();
        accept();
        break;
    }
}
