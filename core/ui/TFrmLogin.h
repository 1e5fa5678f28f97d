#pragma once
#include "core/login/operatorlogin.h"
#include "core/ui/TCaptionDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The login form: a name, a password and the login button. Shown modally at the start-up and again
// by locking or logging off. Closing it without a login means the program ends (its opener ends it:
// exec() returns Rejected and LoginUser.LoggedIn stays false).
class TFrmLogin : public TCaptionDialog
{
    Q_OBJECT
public:
    explicit TFrmLogin(QWidget *parent = nullptr);
    ~TFrmLogin() override;

    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *U_Name = nullptr;
    QLineEdit *U_Pass = nullptr;
    QPushButton *S_OK = nullptr;
    QLabel *Label3 = nullptr;
    // Opened by locking or logging off, not by the start-up: the remembered name is not filled in.
    bool reopened = false;

    void S_OKClick();

signals:
    // A login succeeded; after locking or logging off the main window shows itself again and rebuilds
    // its department trees.
    void loggedIn();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    TOperatorLogin m_login;
};
