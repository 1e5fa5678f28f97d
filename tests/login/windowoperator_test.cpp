// The operator interface of the windows: its questions and messages in the program's boxes, its long
// operations in the progress window with Stop, its busy state on the guarded controls, its file dialogs
// in the program's language.
#include "core/messagepump.h"
#include "core/qttranslations.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/TFrmProcess.h"
#include "core/ui/TFrmSure.h"
#include "core/ui/windowoperator.h"
#include "../support/artefacts.h"
#include "../support/test_application.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the action on the modal box once it is up; the action closes it.
void WhenShown(std::function<void(QWidget *)> action)
{
    // A zero timer fires only when an event loop runs, and the first one to run is the modal loop
    // of the box the caller opens next. So WhenShown has to come before the blocking call. The
    // lambda holds its own copy of the action, but what the action captured by reference must live
    // until the box has closed.
    QTimer::singleShot(0, [action] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        action(box);
    });
}

} // namespace

// Each row of the table runs one question through the box: the callback reads the texts, sets the
// tick and clicks, and AskSure then returns the answer.
TEST(WindowOperator, AsksAndInformsInTheProgramsBoxes)
{
    TestApplication();
    TWindowOperator op;
    struct
    {
        const char *what;
        bool tick, confirm;
        // The cancelled row is where the last two values part: after Cancel the tick still comes
        // back in one of them but not in the other.
        SureAnswer answer;
    } const cases[] = {
        {"confirmed with the caller's box ticked", true, true, {true, true, true}},
        {"confirmed, box left alone", false, true, {true, false, false}},
        {"cancelled with the box ticked", true, false, {false, false, true}},
    };
    for (const auto &c : cases) {
        QString shown;
        // References are enough here, because AskSure does not return before the callback has
        // closed the box.
        WhenShown([&](QWidget *box) {
            auto *sure = qobject_cast<TFrmSure *>(box);
            ASSERT_NE(sure, nullptr);
            shown = sure->Label1->text();
            EXPECT_TRUE(sure->CheckBox1->isVisible());
            EXPECT_EQ(sure->CheckBox1->text(), "Also on the terminals");
            sure->CheckBox1->setChecked(c.tick);
            // The click comes last since it closes the box and lets AskSure return; the texts have
            // to be read before it.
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
    // The operator is never handed this window; it reaches it through the global pointer. The
    // window lives on the stack, so the pointer is cleared again before the test ends.
    FrmProcess = &process;
    QWidget ribbon;
    TWindowOperator op;
    op.SetGuardedWidgets({&ribbon});

    // One call has to set up everything the next lines check: the busy flag, the guarded widget,
    // the window with its caption and Stop, and a gauge that ends at 3.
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
    // One step moves the gauge from 0 to 1 of 3.
    EXPECT_EQ(process.Gauge1->value(), 1);
    EXPECT_TRUE(op.KeepGoing());

    // The operator presses Stop: the next KeepGoing ends the loop.
    QMetaObject::invokeMethod(process.S_Stop, &QPushButton::click, Qt::QueuedConnection);
    // The click is still waiting in the event queue at this point. KeepGoing can only return false
    // if it handles pending events itself before it looks at the stop state, which is what lets a
    // long loop notice the button.
    EXPECT_FALSE(op.KeepGoing());
    op.EndProgress("Stopped");
    EXPECT_FALSE(BusyFlag);
    EXPECT_EQ(process.Label1->text(), "Stopped");
    // Only the end is compared, because the completion line starts with the time of day.
    EXPECT_TRUE(process.Memo1->toPlainText().endsWith("Stopped"));
    EXPECT_FALSE(process.S_Stop->isEnabled());
    EXPECT_TRUE(process.S_Exit->isEnabled());
    // No second operation starts while the window shows the log: the ribbon comes back when the
    // operator closes it.
    EXPECT_FALSE(ribbon.isEnabled());
    // The busy flag was already down after EndProgress, while the ribbon waits for this click: the
    // two states end at different moments.
    QTest::mouseClick(process.S_Exit, Qt::LeftButton);
    EXPECT_FALSE(process.isVisible());
    EXPECT_TRUE(ribbon.isEnabled());

    // A second run starts with an empty log; an operation that closes the window itself gives the
    // ribbon back at once.
    op.BeginProgress("Again", 0);
    EXPECT_FALSE(process.Memo1->toPlainText().contains("first"));
    EXPECT_FALSE(ribbon.isEnabled());
    op.EndProgress();
    // Closing from code takes the place of the click on S_Exit and has to release the ribbon in
    // the same way.
    op.CloseProgress();
    EXPECT_FALSE(process.isVisible());
    EXPECT_TRUE(ribbon.isEnabled());

    // The busy state also works alone, with no progress window open.
    op.SetBusy(true);
    EXPECT_FALSE(ribbon.isEnabled());
    op.SetBusy(false);
    EXPECT_TRUE(ribbon.isEnabled());
    FrmProcess = nullptr;
}

// The window writes the completion line and nothing else of its own: the operation's lines, its title
// line among them, stand once in the log. Stop is offered unless the run withholds it.
TEST(WindowOperator, TheLogHoldsTheOperationsLinesAndOneCompletionLine)
{
    TestApplication();
    TFrmProcess process;
    FrmProcess = &process;
    TWindowOperator op;
    const struct
    {
        ProgressStop stop;
        bool stopEnabled;
    } cases[] = {{ProgressStop::Offered, true}, {ProgressStop::Withheld, false}};
    // Both rows share one window and one operator, so the second run also shows that the log was
    // emptied and that the enabled Stop of the first run does not carry over.
    for (const auto &c : cases) {
        op.BeginProgress("Backup", 10, c.stop);
        EXPECT_TRUE(process.Memo1->toPlainText().isEmpty()) << process.Memo1->toPlainText().toStdString();
        EXPECT_EQ(process.S_Stop->isEnabled(), c.stopEnabled);
        op.ProgressLine("[08:00:00]Backup...");
        op.SetProgress(5, 10);
        // Checked again after SetProgress, since moving the gauge must not enable a Stop that was
        // withheld.
        EXPECT_EQ(process.S_Stop->isEnabled(), c.stopEnabled);
        op.EndProgress("Done");
        const QStringList log = process.Memo1->toPlainText().split('\n');
        // The size is asserted before the lines are indexed. Two lines are right: the one passed
        // to ProgressLine and the one EndProgress writes.
        ASSERT_EQ(log.size(), 2) << log.join('\n').toStdString();
        EXPECT_EQ(log[0], "[08:00:00]Backup...");
        EXPECT_TRUE(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\]Done$)").match(log[1]).hasMatch()) << log[1].toStdString();
        EXPECT_EQ(process.Label1->text(), "Done");
        EXPECT_FALSE(process.S_Stop->isEnabled());
        // Leaving through S_Exit closes the window, so the next run begins from the closed state.
        process.S_Exit->click();
    }
    FrmProcess = nullptr;
}

TEST(WindowOperator, FileDialogsShowQtsTextsSizesAndDatesInTheProgramsLanguage)
{
    TestApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath("records.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("12345");
    ASSERT_TRUE(file.flush()); // written before the time is set, or the close would set it again
    // setFileTime works on an open file, so it stands between the flush and the close.
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    file.close();

    struct
    {
        const char *language;
        QString lookIn, open, save, cancel, nameColumn;
        bool latinInColumns; // the size, kind and date of the file, and the columns' names
    } const cases[] = {
        {"Chinese", "查找范围：", "打开(&O)", "保存(&S)", "取消", "名称", false},
        {"English", "Look in:", "&Open", "&Save", "Cancel", "Name", true},
        {"Chinese", "查找范围：", "打开(&O)", "保存(&S)", "取消", "名称", false},
    };
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    TWindowOperator op;
    for (const auto &c : cases) {
        const QString language = QString::fromLatin1(c.language);
        // The language is changed before the dialog is built. The table goes from Chinese to
        // English and back, so a text left over from the previous language would show up.
        UseQtTranslations(language);
        for (const bool saving : {false, true}) {
            QStringList labels, buttons, columns;
            QString lookIn;
            // Starts as true so that the check after the dialog fails if the callback never got
            // far enough to set it.
            bool native = true;
            WhenShown([&](QWidget *box) {
                auto *dialog = qobject_cast<QFileDialog *>(box);
                ASSERT_NE(dialog, nullptr);
                native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
                // These object names are the ones Qt gives the parts of its own dialog; a native
                // dialog would have no such child widgets to look into.
                auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
                ASSERT_NE(view, nullptr);
                // The file list is filled by a thread of its own.
                ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) == 1; }, 10000));
                const QAbstractItemModel &model = *view->model();
                // Column 0 gives only its heading, because its cell is the file name, which is in
                // Latin letters in every language. The other three columns give heading and cell,
                // so the list holds 4 + 3 = 7 texts with the name heading first.
                for (int column = 0; column < 4; ++column) {
                    columns << model.headerData(column, Qt::Horizontal).toString();
                    if (column > 0)
                        columns << model.index(0, column, view->rootIndex()).data().toString();
                }
                lookIn = dialog->findChild<QLabel *>(QStringLiteral("lookInLabel"))->text();
                for (QPushButton *button : dialog->findChildren<QPushButton *>())
                    buttons << button->text();
                if (!saving && language == QLatin1String("Chinese"))
                    EXPECT_TRUE(SaveArtefact(dialog->grab().toImage(), QStringLiteral("filedialog-chinese")));
                // Rejecting ends the modal loop, and the chooser then returns an empty path.
                // Everything read from the dialog is copied out before this.
                dialog->reject();
            });
            const QString chosen = saving ? op.ChooseSaveFile("Export", "Text|*.txt", dir.path())
                                          : op.ChooseOpenFile("Import", "Text|*.txt", dir.path());
            EXPECT_TRUE(chosen.isEmpty());
            EXPECT_FALSE(native) << c.language;
            EXPECT_EQ(lookIn, c.lookIn) << c.language;
            EXPECT_TRUE(buttons.contains(saving ? c.save : c.open)) << c.language << buttons.join('|').toStdString();
            EXPECT_TRUE(buttons.contains(c.cancel)) << c.language << buttons.join('|').toStdString();
            // Guards the call of first() below, which needs a non-empty list.
            ASSERT_FALSE(columns.isEmpty());
            EXPECT_EQ(columns.first(), c.nameColumn) << c.language;
            // The texts are joined so that a single Latin letter in any of the seven fails a
            // Chinese row; an English row must contain at least one.
            EXPECT_EQ(columns.join(' ').contains(latin), c.latinInColumns) << c.language << columns.join('|').toStdString();
        }
    }
    // Qt keeps translators on the application, not on the dialog or the operator, so the choice of
    // language outlives the objects of this test.
    UseQtTranslations(QString());
}
