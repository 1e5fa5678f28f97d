#pragma once
// What the tests of the assembled main window share: the one application object the window and its web
// pages need, and the answer to the login form the start-up shows.
#include "core/ui/TFrmLogin.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The application, made once: the web engine's sandbox cannot run in the test's namespace, and off
// screen there is no graphics context to share.
inline QApplication &MainWindowApplication()
{
    static int argc = 1;
    static char name[] = "mainwindow-test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (qgetenv("QT_QPA_PLATFORM") != "offscreen")
            QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Answers the next login form with the password (and the name, when one is given: else the form's
// own), or presses Escape.
inline void AnswerNextLogin(const QString &password, bool escape = false, const QString &name = {})
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, password, escape, name] {
        auto *login = qobject_cast<TFrmLogin *>(QApplication::activeModalWidget());
        if (!login)
            return;
        timer->stop();
        timer->deleteLater();
        if (escape) {
            QTest::keyClick(login, Qt::Key_Escape);
            return;
        }
        if (!name.isEmpty())
            login->U_Name->setText(name);
        login->U_Pass->setText(password);
        login->S_OK->click();
    });
    timer->start(20);
}
