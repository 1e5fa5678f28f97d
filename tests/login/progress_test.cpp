#include "core/messagepump.h"
#include "core/ui/TFrmProcess.h"
#include "../support/test_application.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// A long operation the way every caller runs one: returns how many items it worked on.
int RunOperation(TFrmProcess &process, int items, int stopDuringItem)
{
    int worked = 0;
    process.BeginOperation("Backup", "Starting", items);
    for (int i = 1; i <= items; ++i) {
        if (!process.NextItem(QStringLiteral("Item %1").arg(i)))
            break;
        ++worked;
        if (i == stopDuringItem) {
            // The operator presses Stop while this item is being worked on.
            QMetaObject::invokeMethod(process.S_Stop, &QPushButton::click, Qt::QueuedConnection);
        }
    }
    process.EndOperation("Finished", "Stopped");
    return worked;
}

QString LastLine(const QPlainTextEdit *memo)
{
    return memo->toPlainText().split('\n').last();
}
} // namespace

TEST(ProgressWindow, StopEndsTheLoopAtItsNextItem)
{
    TestApplication();
    QWidget ribbon;
    TFrmProcess process;
    process.SetGuardedWidgets({&ribbon});

    bool ribbonDisabledDuringRun = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { ribbonDisabledDuringRun |= !ribbon.isEnabled() && BusyFlag; });
    probe.start(0);

    EXPECT_EQ(RunOperation(process, 5, 2), 2);
    EXPECT_EQ(process.L_Caption->text(), "Backup");
    probe.stop();
    EXPECT_TRUE(ribbonDisabledDuringRun);
    EXPECT_FALSE(BusyFlag);
    EXPECT_TRUE(ribbon.isEnabled());
    EXPECT_TRUE(LastLine(process.Memo1).endsWith("Stopped"));
    EXPECT_TRUE(
        QRegularExpression(R"(^\[\d\d:\d\d:\d\d\]Backup$)").match(process.Memo1->toPlainText().split('\n').first()).hasMatch());
    EXPECT_EQ(process.Label1->text(), "Stopped");
    EXPECT_FALSE(process.S_Stop->isEnabled());
    EXPECT_TRUE(process.S_Exit->isEnabled());
    EXPECT_EQ(process.Gauge1->value(), 2);

    // Closing readies the window for the next operation.
    process.S_Exit->click();
    EXPECT_FALSE(process.isVisible());
    EXPECT_TRUE(process.Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(process.S_Stop->isEnabled());
    EXPECT_FALSE(process.S_Exit->isEnabled());

    EXPECT_EQ(RunOperation(process, 3, 0), 3);
    EXPECT_TRUE(LastLine(process.Memo1).endsWith("Finished"));
    EXPECT_EQ(process.Gauge1->value(), 3);
    EXPECT_EQ(process.Gauge1->maximum(), 3);
}

// Neither while an operation runs nor after its end does a key stop it or close the window: Return
// typed into the window (a download that takes a while) leaves the run going.
TEST(ProgressWindow, NoKeyStopsTheRunOrClosesTheWindow)
{
    TestApplication();
    TFrmProcess process;
    process.BeginOperation("Download", "Terminal 1", 3);
    process.activateWindow();
    QCoreApplication::processEvents();
    for (const bool running : {true, false}) {
        if (!running)
            process.EndOperation("Done", "Stopped");
        // The key goes where the focus is: on either button while it is enabled, or in the log.
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            for (QWidget *target : {static_cast<QWidget *>(process.S_Stop), static_cast<QWidget *>(process.S_Exit),
                                    static_cast<QWidget *>(process.Memo1)}) {
                if (!target->isEnabled())
                    continue;
                target->setFocus();
                QTest::keyClick(target, key);
                QCoreApplication::processEvents();
                EXPECT_EQ(BusyFlag, running) << key << " " << target->objectName().toStdString();
                EXPECT_TRUE(process.isVisible()) << key << " " << target->objectName().toStdString();
            }
        }
    }
    EXPECT_EQ(process.Label1->text(), "Done");
    EXPECT_EQ(process.I_Caption2, nullptr);
}

TEST(DelayWithMessages, HandlesEventsWhileWaitingOnTheMainThreadOnly)
{
    TestApplication();
    bool delivered = false;
    QTimer::singleShot(5, [&] { delivered = true; });
    DelayWithMessages(40);
    EXPECT_TRUE(delivered);

    // Zero still handles what is pending.
    bool pending = false;
    QMetaObject::invokeMethod(
        qApp, [&] { pending = true; }, Qt::QueuedConnection);
    DelayWithMessages(0);
    EXPECT_TRUE(pending);

    // On another thread it only waits: the main thread's queued call stays queued.
    bool fromWorker = false;
    QMetaObject::invokeMethod(
        qApp, [&] { fromWorker = true; }, Qt::QueuedConnection);
    QThread *worker = QThread::create([] { DelayWithMessages(10); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_FALSE(fromWorker);
    QCoreApplication::processEvents();
    EXPECT_TRUE(fromWorker);
}
