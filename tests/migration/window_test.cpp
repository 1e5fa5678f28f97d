// The migration tool's window off screen: its texts, the boxes' rule for Start, the message boxes, a
// run filling the log, Cancel and closing during a run, the help picture, and its picture.
#include "migration/ui/TFrmCirrolift.h"
#include "migration/ui/TFrmhelp.h"
#include "migration/ui/helppicture.h"
#include "migration_fixture.h"
#include "../support/tallyra_process.h"
#include "../support/artefacts.h"
#include "../support/test_application.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
// Hands the next modal window of the given kind to check, then closes it.
template <typename Window> void OnNextModal(std::function<void(Window *)> check)
{
    // The helper returns at once, before the window exists. The click that opens the window does
    // not return until it is closed, so the check has to run from a timer inside the modal event
    // loop.
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, check] {
        auto *window = qobject_cast<Window *>(QApplication::activeModalWidget());
        // Nothing of this kind is open yet, so the timer keeps polling. It has no time limit and
        // takes the first match, so arm it right before the click that opens the window.
        if (!window)
            return;
        // Stopped before the check, so that a check that lets events through is not entered twice.
        // deleteLater() is needed because the timer is still sending its own signal here.
        timer->stop();
        timer->deleteLater();
        check(window);
        window->close();
    });
    timer->start(20);
}

// Each test works in its own program folder and builds the real window there through Window(),
// which takes the language as the tool does, from Att.ini.
class CirroliftWindow : public MigrationTest
{
protected:
    static void SetUpTestSuite()
    {
        // Comes first, as Qt needs an application object before a test can build a widget.
        TestApplication();
        MigrationTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        MigrationTest::SetUp();
        ASSERT_TRUE(CopyFolder(QStringLiteral(STLX_PROGRAM_DIR "/Languages"), AppDir() + "Languages"));
    }
    std::unique_ptr<TFrmCirrolift> Window(const char *language)
    {
        // Written before LoadMigrationSettings() runs, since the window is built from what that
        // call returns. Other keys a test has put in Att.ini stay as they are.
        IniFile(AppDir() + "Att.ini").writeString("System", "Language", language);
        auto window = std::make_unique<TFrmCirrolift>(LoadMigrationSettings(), Options());
        window->show();
        return window;
    }
    static QStringList Log(const TFrmCirrolift &window) { return window.Memo1->toPlainText().split('\n', Qt::SkipEmptyParts); }
    void WritePicture(const QString &name, QColor colour)
    {
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(colour);
        // ASSERT_TRUE leaves this helper only, not the test that called it, and compiles only
        // because the helper returns void.
        ASSERT_TRUE(picture.save(AppDir() + name, "JPG"));
    }
};

// The first click has no credentials and must end in the box without a call to the cloud. The
// second has them and runs the whole import before click() returns, so the log can be read on the
// next line.
TEST_P(CirroliftWindow, StartAsksForTheCredentialsThenARunFillsTheLog)
{
    AddDept("Sales");
    auto window = Window("English");
    EXPECT_EQ(window->windowTitle(), "StellanoxCloud Import Tool");
    EXPECT_EQ(window->C_jl->text(), "Check-ins (last 2 months)");
    ASSERT_EQ(window->CB_fwq->count(), 4);
    EXPECT_EQ(window->CB_fwq->itemText(3), "Europe");
    EXPECT_EQ(window->CB_fwq->currentIndex(), 0);
    EXPECT_EQ(window->E_txmm->echoMode(), QLineEdit::Password);

    QString box, caption;
    // The references to locals hold because the click below returns only after the box has been
    // closed.
    OnNextModal<QMessageBox>([&](QMessageBox *m) {
        box = m->text();
        caption = m->windowTitle();
    });
    window->Button1->click();
    EXPECT_EQ(box, "Please enter the company code and the password first!");
    EXPECT_EQ(caption, "Information");
    EXPECT_TRUE(cloud->calls().isEmpty());

    window->E_gsbh->setText("C1");
    window->E_txmm->setText("p");
    window->CB_fwq->setCurrentIndex(3);
    // Both start with the opposite of what is expected, so the checks also fail if the timer below
    // never fires during the run.
    bool startDuringRun = true, cancelDuringRun = false;
    // A zero timer waits for the next turn of the event loop, which comes inside the run started
    // by the click below. It therefore sees the buttons as they are during the run.
    QTimer::singleShot(0, window.get(), [&] {
        startDuringRun = window->Button1->isEnabled();
        cancelDuringRun = window->Button2->isEnabled();
    });
    window->Button1->click();
    EXPECT_FALSE(startDuringRun);
    EXPECT_TRUE(cancelDuringRun);
    // All five boxes are ticked at the start, so each kind leaves its trace: departments a
    // starting line and a count, the four kinds without rows one line each.
    EXPECT_EQ(Log(*window), QStringList({"Importing departments...", "Departments imported: 1", "No employees", "No templates",
                                         "No photos", "No check-ins"}));
    EXPECT_EQ(cloud->calls().front().region, "eu");
    EXPECT_TRUE(window->Button1->isEnabled());
    EXPECT_FALSE(window->Button2->isEnabled());
    // The last four kinds had no rows, yet the gauge ends at 1 and not at 0.
    EXPECT_EQ(window->Gauge1->value(), 1);
}

// Qt's own texts (here the button of the message box) follow the language the tool reads at its start.
TEST_P(CirroliftWindow, QtsOwnTextsFollowTheLanguage)
{
    // Chinese comes a second time to show that the texts also change back after English.
    for (const auto &[language, ok] : {std::pair{"Chinese", "确定"}, std::pair{"English", "OK"}, std::pair{"Chinese", "确定"}}) {
        auto window = Window(language);
        QStringList buttons;
        OnNextModal<QMessageBox>([&](QMessageBox *m) {
            for (QAbstractButton *button : m->buttons())
                buttons << button->text();
        });
        // No credentials were entered, so this click opens the message box instead of starting a
        // run.
        window->Button1->click();
        EXPECT_EQ(buttons, QStringList{QString::fromUtf8(ok)}) << language;
        EXPECT_TRUE(cloud->calls().isEmpty());
    }
}

TEST_P(CirroliftWindow, StartNeedsATickedBox)
{
    auto window = Window("Chinese");
    for (QCheckBox *box : {window->C_bm, window->C_ry, window->C_mb, window->C_zp, window->C_jl}) {
        EXPECT_TRUE(box->isChecked());
        // click() rather than setChecked(), as only a click sends the clicked signal a user's
        // click would send.
        box->click();
    }
    EXPECT_FALSE(window->Button1->isEnabled());
    // One ticked box out of five is enough to allow Start again.
    window->C_zp->click();
    EXPECT_TRUE(window->Button1->isEnabled());
}

// The boxes take the width of their captions: in either language each one is whole, inside the form's
// fields and clear of the others.
TEST_P(CirroliftWindow, TheKindsBoxesNeverOverlap)
{
    for (const char *language : {"Chinese", "English"}) {
        auto window = Window(language);
        const QList<QCheckBox *> boxes{window->C_bm, window->C_ry, window->C_mb, window->C_zp, window->C_jl};
        for (int i = 0; i < boxes.size(); ++i) {
            // QRect counts right() and bottom() as the last pixel inside. A box may therefore end
            // in the same column as the entry field, but has to end above the gauge's first row.
            EXPECT_LE(boxes[i]->geometry().right(), window->E_txmm->geometry().right()) << language << " " << i;
            EXPECT_LT(boxes[i]->geometry().bottom(), window->Gauge1->y()) << language << " " << i;
            // Starting at i + 1 compares each pair once, ten pairs for the five boxes.
            for (int j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i]->geometry().intersects(boxes[j]->geometry())) << language << " " << i << " " << j;
        }
    }
}

TEST_P(CirroliftWindow, AMissingDatabaseIsReportedInABox)
{
    // The connection string is kept scrambled in Att.ini, so the test scrambles its own with the
    // same key. It names a database file that does not exist.
    IniFile(AppDir() + "Att.ini")
        .writeString("System", "DBConnection", ScrambleText("Provider=SQLite;Data Source=DB/none.db", ConnectionStringKey));
    auto window = Window("Chinese");
    // With these left empty the box asking for them would come up instead.
    window->E_gsbh->setText("C1");
    window->E_txmm->setText("p");
    QString box;
    OnNextModal<QMessageBox>([&](QMessageBox *m) { box = m->text(); });
    window->Button1->click();
    EXPECT_EQ(box, QStringLiteral("连接数据库失败，需要在 Stellanox Standard 安装目录运行！"));
    EXPECT_TRUE(window->Button1->isEnabled());
    EXPECT_TRUE(cloud->calls().isEmpty());
}

TEST_P(CirroliftWindow, CancelAndClosingStopARunBetweenRows)
{
    for (int i = 0; i < 25; ++i)
        AddDept(QStringLiteral("D%1").arg(i));
    auto window = Window("Chinese");
    window->E_gsbh->setText("C1");
    window->E_txmm->setText("p");
    // Fires at the run's first turn of the event loop. No department has been sent by then, so the
    // log holds only the starting line and the cancel line.
    QTimer::singleShot(0, window.get(), [&] { window->Button2->click(); });
    window->Button1->click();
    EXPECT_EQ(Log(*window), QStringList({"导入部门...", "取消导入"}));
    EXPECT_TRUE(cloud->calls("department/add").isEmpty());
    EXPECT_TRUE(window->isVisible());

    // Closing during a run acts as Cancel; the window goes once the run has stopped.
    bool visibleAfterClose = false;
    // close() comes back with the window still showing, because the run has to unwind first. By
    // the time the click below returns, the window is gone.
    QTimer::singleShot(0, window.get(), [&] {
        window->close();
        visibleAfterClose = window->isVisible();
    });
    window->Button1->click();
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_FALSE(window->isVisible());
    // The log is not cleared between runs: its first two lines are from the cancelled run above.
    // It can still be read after closing, as the unique_ptr keeps the window object.
    EXPECT_EQ(Log(*window).mid(2), QStringList({"导入部门...", "取消导入"}));
    EXPECT_TRUE(cloud->calls("department/add").isEmpty());
}

TEST_P(CirroliftWindow, HelpShowsThePictureOfTheLanguage)
{
    // Plain colours let a single pixel tell which picture is shown.
    WritePicture("cn.jpg", Qt::red);
    WritePicture("en.jpg", Qt::blue);
    struct Case
    {
        const char *language;
        const char *picture;
    };
    // The language matches without regard to case but as a whole name: ChineseTraditional begins
    // with Chinese and still takes en.jpg.
    for (const Case &c : {Case{"CHINESE", "cn.jpg"}, Case{"chinese", "cn.jpg"}, Case{"English", "en.jpg"},
                          Case{"ChineseTraditional", "en.jpg"}}) {
        auto window = Window(c.language);
        EXPECT_EQ(window->HelpPicturePath(), AppDir() + c.picture) << c.language;
    }
    auto window = Window("CHINESE");
    QSize shown;
    QColor colour;
    OnNextModal<TFrmhelp>([&](TFrmhelp *help) {
        shown = help->size();
        // The middle of the 120 by 80 picture.
        colour = help->Image1->pixmap().toImage().pixelColor(60, 40);
    });
    window->SpeedButton1->click();
    EXPECT_EQ(shown, QSize(120, 80));
    // A threshold and not an exact red, since JPG does not keep colours exactly.
    EXPECT_GT(colour.red(), 200);
    // Without the picture nothing opens.
    QFile::remove(AppDir() + "cn.jpg");
    // No check is armed here, so a help window that opened would have nothing to close it.
    window->SpeedButton1->click();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The pictures the build delivers, drawn from this window: the help button shows the one of the
// language, the window with the company code and the password framed in red, and the lines on them.
TEST_P(CirroliftWindow, HelpShowsTheDeliveredPictureOfTheLanguage)
{
    QList<QImage> delivered;
    for (const auto &[language, name] : {std::pair{"Chinese", "cn.jpg"}, std::pair{"English", "en.jpg"}}) {
        SCOPED_TRACE(name);
        const QString file = QStringLiteral(STLX_PROGRAM_DIR "/") + name;
        // Brought to one pixel format, as QImage finds pictures of different formats unequal.
        delivered << QImage(file).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(delivered.back().isNull());
        ASSERT_TRUE(QFile::copy(file, AppDir() + name));
        auto window = Window(language);
        QImage shown;
        OnNextModal<TFrmhelp>([&](TFrmhelp *help) { shown = help->Image1->pixmap().toImage(); });
        window->SpeedButton1->click();
        // Exact equality can be asked here, because both sides are decoded from copies of the same
        // file.
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), delivered.back());

        const QImage drawn = DrawHelpPicture(*window);
        // Against the fresh drawing only the size and the frame's colour are compared, as the
        // delivered picture has been through JPG compression.
        EXPECT_EQ(delivered.back().size(), drawn.size());
        EXPECT_GT(drawn.height(), window->Button1->geometry().bottom()) << "the window down to its buttons, and the lines";
        for (const QWidget *field : {static_cast<QWidget *>(window->E_gsbh), static_cast<QWidget *>(window->E_txmm)}) {
            // The left edge of the frame, a little left of the entry's label.
            const QPoint edge(window->Label2->x() - 4, field->geometry().center().y());
            for (const QImage &picture : {drawn, delivered.back()}) {
                const QColor colour = picture.pixelColor(edge);
                // Wide bounds, because compression blurs a thin red line into its surroundings.
                EXPECT_TRUE(colour.red() > 150 && colour.green() < 110 && colour.blue() < 110) << colour.name().toStdString();
            }
        }
    }
    // Catches one language's picture being delivered under both names.
    EXPECT_NE(delivered[0], delivered[1]);
}

TEST_P(CirroliftWindow, Screenshot)
{
    AddDept(QStringLiteral("研发部"));
    AddEmployee("1", {{"name", QStringLiteral("张三")}});
    auto window = Window("Chinese");
    window->E_gsbh->setText("C1");
    window->E_txmm->setText("p");
    window->Button1->click();
    // Keeps the event loop turning so that pending repaints are done before the picture is taken.
    QTest::qWait(100);
    const QImage picture = window->grab().toImage();
    // The grabbed picture is measured in device pixels: at a ratio of 2 it is 908 by 982.
    ASSERT_EQ(picture.size(), QSize(454, 491) * window->devicePixelRatio());
    ASSERT_TRUE(SaveArtefact(picture, "cirrolift"));
    // The progress bar shows the last phase done in blue.
    const QPoint bar = window->Gauge1->geometry().center() * window->devicePixelRatio();
    EXPECT_GT(picture.pixelColor(bar).blue(), 150);
    // The low red matters, since a white or light grey pixel would pass the test for blue alone.
    EXPECT_LT(picture.pixelColor(bar).red(), 100);
}

// Runs every test above once, on SQLite. A further kind in this list would run them all again on
// that kind.
INSTANTIATE_TEST_SUITE_P(Kinds, CirroliftWindow, ::testing::Values(DbKind::SQLite), KindName());
} // namespace
