// The operator interface of the windows: its questions and messages in the program's boxes, its long
// operations in the progress window with Stop, its busy state on the guarded controls.
#include "core/messagepump.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/TFrmProcess.h"
#include "core/ui/TFrmSure.h"
#include "core/ui/windowoperator.h"
#include "../support/test_application.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the action on the modal box once it is up; the action closes it.
void WhenShown(std::function<void(QWidget *)> action)
{
    QTimer::singleShot(0, [action] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        action(box);
    });
}

} // namespace

TEST(WindowOperator, AsksAndInformsInTheProgramsBoxes)
{
    TestApplication();
    TWindowOperator op;
    struct
    {
        const char *what;
        bool tick, confirm;
        SureAnswer answer;
    } const cases[] = {
        {"confirmed with the caller's box ticked", true, true, {true, true, true}},
        {"confirmed, box left alone", false, true, {true, false, false}},
        {"cancelled with the box ticked", true, false, {false, false, true}},
    };
    for (const auto &c : cases) {
        QString shown;
        WhenShown([&](QWidget *box) {
            auto *sure = qobject_cast<TFrmSure *>(box);
            ASSERT_NE(sure, nullptr);
            shown = sure->Label1->text();
            EXPECT_TRUE(sure->CheckBox1->isVisible());
            EXPECT_EQ(sure->CheckBox1->text(), "Also on the terminals");
            sure->CheckBox1->setChecked(c.tick);
            QTest::mouseClick(c.confirm ? sure->Button1 : sure->Button2, Qt::LeftButton);
        });
        const SureAnswer a = op.AskSure("Sure?", "Delete them?", "Also on the terminals");
        EXPECT_EQ(shown, "Delete them?") << c.what;
        EXPECT_EQ(a.confirmed, c.answer.confirmed) << c.what;
        EXPECT_EQ(a.checked, c.answer.checked) << c.what;
        EXPECT_EQ(a.checkState, c.answer.checkState) << c.what;
    }

    QString informed;
    WhenShown([&](QWidget *box) {
        auto *info = qobject_cast<TFrmInfo *>(box);
        ASSERT_NE(info, nullptr);
        informed = info->Label1->text();
        QTest::mouseClick(info->Button1, Qt::LeftButton);
    });
    op.Inform("Caption", "Done.", InfoPicture::Failure);
    EXPECT_EQ(informed, "Done.");
}

TEST(WindowOperator, RunsALongOperationInTheProgressWindowUntilStop)
{
    TestApplication();
    TFrmProcess process;
    FrmProcess = &process;
    QWidget ribbon;
    TWindowOperator op;
    op.SetGuardedWidgets({&ribbon});

    op.BeginProgress("Sync", 3);
    EXPECT_TRUE(BusyFlag);
    EXPECT_FALSE(ribbon.isEnabled());
    EXPECT_TRUE(process.isVisible());
    EXPECT_EQ(process.L_Caption->text(), "Sync");
    EXPECT_TRUE(process.S_Stop->isEnabled());
    EXPECT_EQ(process.Gauge1->maximum(), 3);
    op.ProgressLabel("Terminal 1");
    op.ProgressLine("[08:00:00]first");
    op.StepProgress();
    EXPECT_EQ(process.Label1->text(), "Terminal 1");
    EXPECT_TRUE(process.Memo1->toPlainText().endsWith("[08:00:00]first"));
    EXPECT_EQ(process.Gauge1->value(), 1);
    EXPECT_TRUE(op.KeepGoing());

    // The operator presses Stop: the next KeepGoing ends the loop.
    QMetaObject::invokeMethod(process.S_Stop, &QPushButton::click, Qt::QueuedConnection);
    EXPECT_FALSE(op.KeepGoing());
    op.EndProgress("Stopped");
    EXPECT_FALSE(BusyFlag);
    EXPECT_TRUE(ribbon.isEnabled());
    EXPECT_EQ(process.Label1->text(), "Stopped");
    EXPECT_TRUE(process.Memo1->toPlainText().endsWith("Stopped"));
    EXPECT_FALSE(process.S_Stop->isEnabled());
    EXPECT_TRUE(process.S_Exit->isEnabled());

    // A second run starts with an empty log.
    op.BeginProgress("Again", 0);
    EXPECT_FALSE(process.Memo1->toPlainText().contains("first"));
    op.EndProgress();
    op.CloseProgress();
    EXPECT_FALSE(process.isVisible());

    op.SetBusy(true);
    EXPECT_FALSE(ribbon.isEnabled());
    op.SetBusy(false);
    EXPECT_TRUE(ribbon.isEnabled());
    FrmProcess = nullptr;
}
