#pragma once
// Deadlines for test programs that drive windows and the embedded browser: a modal window nobody
// answers fails the test and is closed instead of waiting for ever, and the program's end after its
// last test (the web engine's teardown) is bounded. Both report what they cut short.
#include "platform/exitdeadline.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

// Watches for a modal window that stays open longer than the tests answer theirs.
class UnansweredModalGuard : public QObject
{
public:
    explicit UnansweredModalGuard(int ms = 8000) : m_ms(ms)
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { check(); });
        m_timer.start(100);
    }

private:
    void check()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != m_seen) {
            m_seen = modal;
            m_since.start();
            return;
        }
        if (!modal || m_since.elapsed() < m_ms)
            return;
        QStringList texts{modal->windowTitle()};
        for (const QLabel *label : modal->findChildren<QLabel *>())
            texts << label->text();
        ADD_FAILURE() << "a modal window nobody answered: " << modal->metaObject()->className() << " "
                      << texts.join(QStringLiteral(" | ")).toStdString();
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        m_seen = nullptr;
    }

    int m_ms;
    QTimer m_timer;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
};

// After the last test: the program ends with the tests' outcome within the deadline, whatever the
// teardown of the web engine does.
class ProgramEndDeadline : public ::testing::Environment
{
public:
    void TearDown() override
    {
        EndProcessAfter(10, ::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
        ::testing::UnitTest::GetInstance()->listeners().Append(new EndOnceReported);
    }

private:
    // These programs keep one application object for all their tests and never destroy it, and the web
    // engine, loaded from its module when the first page was shown, stops its threads only with that
    // object. Left to the process's static clean-up, the engine's compositor thread ran on into
    // libraries already gone and the program crashed after its last test had passed. So the program
    // ends with the tests' outcome as soon as it is reported.
    class EndOnceReported : public ::testing::EmptyTestEventListener
    {
        void OnTestProgramEnd(const ::testing::UnitTest &tests) override
        {
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(tests.Passed() ? 0 : 1);
        }
    };
};
