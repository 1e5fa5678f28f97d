/*
 * Runs the modal message boxes, the translation of forms, the dragging of a caption bar and the
 * English texts of the core's windows on real widgets. The fixture points the application
 * directory at a temporary folder and selects a language file there, which a test rewrites before
 * it opens a window. ShowInfo and ShowSure return only when their box closes, so a test queues its
 * check with WhenShown first; the check runs inside the box's event loop and must close the box,
 * or the call would not return.
 */
#include "core/language.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/TFrmLogin.h"
#include "core/ui/TFrmProcess.h"
#include "core/ui/TFrmSure.h"
#include "core/ui/formtranslation.h"
#include "core/ui/messagegeometry.h"
#include "platform/appdir.h"
#include "../support/test_application.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace {
class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget. The language file starts with
        // an empty section, so texts stay as the program sets them until a test writes its own.
        TestApplication();
        ASSERT_TRUE(dir.isValid());
        SetAppDir(dir.path());
        QDir(dir.path()).mkpath("Languages");
        SetCurrentLanguage("Test");
        WriteLanguage("[Message]\n");
    }
    // The current language is global and would otherwise still name a file in a folder that is
    // removed with the fixture.
    void TearDown() override { SetCurrentLanguage({}); }

    // Opening with WriteOnly truncates the file, so the content replaces the earlier one. The file
    // closes on return, which flushes it before a window reads it.
    void WriteLanguage(const QByteArray &content)
    {
        QFile file(dir.path() + "/Languages/Test.lng");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Runs the check on the modal box once it is up; the check closes it.
    static void WhenShown(std::function<void(QWidget *)> check)
    {
        // A zero timer fires once an event loop runs, here the one the modal call starts. The
        // check is copied because WhenShown has returned by then; what it captures by reference
        // stays alive, as the test waits in the modal call.
        QTimer::singleShot(0, [check] {
            QWidget *box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            check(box);
        });
    }

    static void Press(QWidget *box, Qt::Key key)
    {
        // The key goes to the focused widget, as a user's would, and to the box itself only when
        // no widget in it has the focus.
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(target, key);
    }

    QTemporaryDir dir;
};
} // namespace

TEST(MessageGeometry, WideAndHighMessagesGrowTheBox)
{
    // A width above 210 adds the message's width less 190: 300 gives 292 + 110 = 402 and 211 gives
    // 313, while 210 leaves 292. The height grows by what exceeds 46: 60 gives 138 + 14 = 152.
    EXPECT_EQ(GrownMessageBoxSize({292, 138}, {300, 20}), QSize(402, 138));
    EXPECT_EQ(GrownMessageBoxSize({292, 138}, {200, 20}), QSize(292, 138));
    EXPECT_EQ(GrownMessageBoxSize({292, 138}, {210, 46}), QSize(292, 138));
    EXPECT_EQ(GrownMessageBoxSize({292, 138}, {211, 60}), QSize(313, 152));
}

TEST_F(DialogTest, ShowInfoWidensForALongMessageAndCentresItsButton)
{
    const QString longText = QString("A message much longer than the box is wide, ").repeated(2);
    // The expectations sit in a callback, so without this flag the test would pass even if no box
    // had opened.
    bool checked = false;
    WhenShown([&](QWidget *box) {
        auto *info = qobject_cast<TFrmInfo *>(box);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Label1->text(), longText);
        // The formula in the next line holds only for a label wider than 210; a narrower one would
        // leave the box at 292.
        ASSERT_GT(info->Label1->width(), 210);
        EXPECT_EQ(info->width(), 292 + info->Label1->width() - 190);
        EXPECT_EQ(info->Button1->x(), (info->width() - info->Button1->width()) / 2);
        EXPECT_EQ(info->L_Caption->text(), "Caption");
        checked = true;
        Press(info, Qt::Key_Escape);
    });
    ShowInfo("Caption", longText, 1);
    EXPECT_TRUE(checked);

    checked = false;
    WhenShown([&](QWidget *box) {
        auto *info = qobject_cast<TFrmInfo *>(box);
        // The growth for the long message must not carry over: a short one gets the plain size and
        // button position.
        EXPECT_EQ(info->size(), QSize(292, 138));
        EXPECT_EQ(info->Button1->pos(), QPoint(109, 100));
        checked = true;
        Press(info, Qt::Key_Return);
    });
    ShowInfo("Caption", "Short", 2);
    EXPECT_TRUE(checked);
}

TEST_F(DialogTest, ShowInfoKeepsTheMessageButTakesTheLanguagesCaption)
{
    // Label1.Caption is in the file to be ignored, since that label carries the caller's message.
    // The caller's caption, however, gives way to FrmInfo.Caption.
    WriteLanguage("[FrmInfo]\nFrmInfo.Caption=Notice\nLabel1.Caption=Replaced\nButton1.Caption=Close\n");
    WhenShown([](QWidget *box) {
        auto *info = qobject_cast<TFrmInfo *>(box);
        // The caller passes "\r\n", and the label holds a single "\n".
        EXPECT_EQ(info->Label1->text(), "Line one\nLine two");
        EXPECT_EQ(info->L_Caption->text(), "Notice");
        EXPECT_EQ(info->Button1->text(), "Close");
        EXPECT_GT(info->height(), 138 - 1);
        info->I_Caption2->setFocus();
        QTest::mouseClick(info->I_Caption2, Qt::LeftButton);
    });
    ShowInfo("Caption", "Line one\r\nLine two", 3);
}

TEST_F(DialogTest, ShowSureResults)
{
    enum Action { Ok, Enter, Escape, Cancel, ClosePicture };
    // The last four values are what the box and the answer must show. checkState is the tick as it
    // stood at closing; checked is true only if the box was also visible and the question
    // confirmed. Escape on a ticked box thus gives checked false and checkState true.
    struct
    {
        const char *what;
        bool showBox;
        const char *boxText;
        Action action;
        bool confirmed, checked, checkState;
        bool ticked; // how the box opened
    } const cases[] = {
        {"OK with the box ticked by default", true, "", Ok, true, true, true, true},
        {"Enter confirms", true, "", Enter, true, true, true, true},
        {"a caller's text opens unticked", true, "Do not remind me", Ok, true, false, false, false},
        {"Escape does not confirm but reports the box", true, "", Escape, false, false, true, true},
        {"Cancel", true, "Do not remind me", Cancel, false, false, false, false},
        {"close picture", true, "", ClosePicture, false, false, true, true},
        {"hidden box never counts as checked", false, "", Ok, true, false, true, true},
    };
    for (const auto &c : cases) {
        bool opened = false;
        WhenShown([&](QWidget *box) {
            auto *sure = qobject_cast<TFrmSure *>(box);
            ASSERT_NE(sure, nullptr);
            opened = true;
            EXPECT_EQ(sure->CheckBox1->isChecked(), c.ticked) << c.what;
            EXPECT_EQ(sure->CheckBox1->isVisible(), c.showBox) << c.what;
            // With an empty text the wording is the dialog's own, so there is nothing of the
            // caller's to compare.
            if (*c.boxText) {
                EXPECT_EQ(sure->CheckBox1->text(), c.boxText);
            }
            switch (c.action) {
            case Ok: QTest::mouseClick(sure->Button1, Qt::LeftButton); break;
            case Enter: Press(sure, Qt::Key_Return); break;
            case Escape: Press(sure, Qt::Key_Escape); break;
            case Cancel: QTest::mouseClick(sure->Button2, Qt::LeftButton); break;
            case ClosePicture: QTest::mouseClick(sure->I_Caption2, Qt::LeftButton); break;
            }
        });
        const SureAnswer answer = ShowSure("Sure?", "Delete it?", c.showBox, c.boxText);
        EXPECT_TRUE(opened) << c.what;
        EXPECT_EQ(answer.confirmed, c.confirmed) << c.what;
        EXPECT_EQ(answer.checked, c.checked) << c.what;
        EXPECT_EQ(answer.checkState, c.checkState) << c.what;
    }
}

TEST_F(DialogTest, ShowSureKeepsTheCallersQuestionAndCheckBoxText)
{
    // The file offers texts for the question and the check box, but both come from the caller
    // here. Only the caption is taken from the language.
    WriteLanguage("[FrmSure]\nLabel1.Caption=Every question\nCheckBox1.Caption=Translated box\n"
                  "FrmSure.Caption=Confirm\n");
    WhenShown([](QWidget *box) {
        auto *sure = qobject_cast<TFrmSure *>(box);
        EXPECT_EQ(sure->Label1->text(), "Delete the employees?");
        EXPECT_EQ(sure->CheckBox1->text(), "A caller's long check-box text that needs room");
        // The box needs the width of its text plus at least its own height for the tick square, or
        // the end of a long text would be cut off.
        EXPECT_GE(sure->CheckBox1->width(),
                  QFontMetrics(sure->font()).horizontalAdvance(sure->CheckBox1->text()) + sure->CheckBox1->height());
        EXPECT_EQ(sure->L_Caption->text(), "Confirm");
        sure->reject();
    });
    ShowSure("Sure?", "Delete the employees?", true, "A caller's long check-box text that needs room");

    // Without a text from the caller, the same language file does supply the check box's wording.
    WhenShown([](QWidget *box) {
        auto *sure = qobject_cast<TFrmSure *>(box);
        EXPECT_EQ(sure->CheckBox1->text(), "Translated box");
        sure->reject();
    });
    ShowSure("Sure?", "Delete?", true);
}

TEST_F(DialogTest, TranslateFormAppliesTextsByKind)
{
    WriteLanguage("[FrmTest]\nFrmTest.Caption=Translated form\nB1.Caption=Go\nL1.Caption=Label text\n"
                  "L2.Caption=Never\nC1.Caption=A much longer check box caption than before\n"
                  "List.Items.Text=one\\r\\ntwo\n");
    QWidget form;
    form.setObjectName("FrmTest");
    form.setWindowTitle("Form");
    auto *button = new QPushButton("Button", &form);
    button->setObjectName("B1");
    auto *label = new QLabel("Label", &form);
    label->setObjectName("L1");
    auto *kept = new QLabel("Kept", &form);
    kept->setObjectName("L2");
    // A tag of 1 keeps a control out of the translation, although the file has a caption for L2.
    kept->setProperty("tag", 1);
    auto *check = new QCheckBox("Box", &form);
    check->setObjectName("C1");
    check->resize(40, 17);
    auto *list = new QListWidget(&form);
    list->setObjectName("List");
    list->addItems({"a", "b", "c"});

    TranslateForm(&form);
    EXPECT_EQ(form.windowTitle(), "Translated form");
    EXPECT_EQ(button->text(), "Go");
    EXPECT_EQ(label->text(), "Label text");
    EXPECT_EQ(kept->text(), "Kept");
    EXPECT_EQ(check->text(), "A much longer check box caption than before");
    // The new width is the text's width plus the height of 17 set above plus 10; the initial 40
    // does not enter into it.
    EXPECT_EQ(check->width(), QFontMetrics(form.font()).horizontalAdvance(check->text()) + 17 + 10);
    // The file holds a backslash and a letter for each control character, not a real line break.
    // The translation turns them into one, so two items replace the three.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "two");
}

TEST_F(DialogTest, DraggingTheCaptionBarMovesTheWindow)
{
    TFrmInfo form;
    form.show();
    form.move(100, 100);
    const QPoint start = form.pos();
    // Local and global positions of all three events are derived from this point, so the window
    // has to move by exactly (30, 20).
    const QPoint grip(10, 10);
    const QPoint globalGrip = form.L_Caption->mapToGlobal(grip);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(grip), QPointF(globalGrip), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(form.L_Caption, &press);
    // A move names no button of its own and reports the left one as held; the release names the
    // left button and reports none as held.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 20)), QPointF(globalGrip + QPoint(30, 20)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.L_Caption, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(grip + QPoint(30, 20)), QPointF(globalGrip + QPoint(30, 20)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(form.L_Caption, &release);
    // The offscreen platform cannot move windows itself, so the dialog follows the mouse on its own.
    ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
    EXPECT_EQ(form.pos(), start + QPoint(30, 20));
    EXPECT_TRUE(form.isVisible()) << "a drag does not close the box";
}

namespace {
// The range from U+3000 to U+9FFF takes in East Asian punctuation and kana besides the main block
// of Chinese characters.
bool HasChinese(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x3000 && c.unicode() <= 0x9FFF)
            return true;
    return false;
}
} // namespace

// The core's windows in the delivered English: no Chinese left in a caption, label or button, except
// in controls the window fills with its operation's own texts.
TEST(WindowTexts, CoreWindowsSpeakTheDeliveredEnglish)
{
    TestApplication();
    QTemporaryDir dir;
    SetAppDir(dir.path());
    QDir(dir.path()).mkpath("Languages");
    ASSERT_TRUE(QFile::copy(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/English.lng"),
                            dir.path() + "/Languages/English.lng"));
    SetCurrentLanguage("English");
    // These are functions rather than windows, so each window is built after the language is set
    // and only one exists at a time.
    const std::vector<std::pair<const char *, std::function<QWidget *()>>> windows = {
        {"FrmInfo", [] { return new TFrmInfo; }},
        {"FrmSure", [] { return new TFrmSure; }},
        {"FrmProcess", [] { return new TFrmProcess; }},
        {"FrmLogin", [] { return new TFrmLogin; }},
    };
    for (const auto &[name, make] : windows) {
        std::unique_ptr<QWidget> window(make());
        window->show();
        // Lets the events queued by showing the window run before its texts are read.
        QCoreApplication::processEvents();
        QStringList chinese;
        if (HasChinese(window->windowTitle()))
            chinese << window->windowTitle();
        for (QWidget *w : window->findChildren<QWidget *>()) {
            // The same tag that keeps a control out of the translation marks texts the window
            // fills in itself.
            if (w->property("tag").toInt() == 1)
                continue;
            QString text;
            if (auto *label = qobject_cast<QLabel *>(w))
                text = label->text();
            else if (auto *button = qobject_cast<QAbstractButton *>(w))
                text = button->text();
            if (HasChinese(text))
                chinese << w->objectName() + "=" + text;
        }
        EXPECT_TRUE(chinese.isEmpty()) << name << ": " << chinese.join(", ").toStdString();
        window->hide();
    }
    // This test has no fixture to reset the language, and its folder goes away with dir.
    SetCurrentLanguage({});
}
