// The updater's window off screen: the check when it shows, the upgrade on its button, its texts in
// both delivered languages, a close asked for during a check, and its picture.
#include "core/selfupdate.h"
#include "platform/appdir.h"
#include "updater/ui/TFrmUpdate.h"
#include "updater_fixture.h"
#include "../support/tallyra_process.h"
#include "../support/artefacts.h"
#include "../support/test_application.h"

#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>

namespace {
// Every test gets the prepared program folder in m_program plus its own copy of the language
// files. A test builds its window through Window(), which fixes the language first.
class UpdateWindow : public UpdaterTest
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
        UpdaterTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        UpdaterTest::SetUp();
        // A failed copy ends the test here, before its body can report misleading text
        // differences.
        ASSERT_TRUE(CopyFolder(QStringLiteral(STLX_PROGRAM_DIR "/Languages"), m_program + "Languages"));
        SetAppDir(m_program);
    }
    std::unique_ptr<TFrmUpdate> Window(const char *language, UpdateSessionOptions options)
    {
        // The language must be in Att.ini before the next line loads the settings and builds the
        // window from them.
        IniFile(m_program + "Att.ini").writeString("System", "Language", language);
        return std::make_unique<TFrmUpdate>(LoadUpdaterSettings(m_program), options);
    }
};

TEST_F(UpdateWindow, ChecksWhenShownAndUpgradesOnItsButton)
{
    Offer("42", {{"F1", "Reports/new.fr3"}}, {{"Reports/new.fr3", "report"}});
    auto window = Window("English", Options());
    EXPECT_EQ(window->windowTitle(), "Online Upgrade");
    // The check begins with show(), so before it there is no version to install and the button
    // must be off.
    EXPECT_FALSE(window->S_update->isEnabled());
    window->show();
    // The button becoming enabled is the sign that the check has ended with a newer version. The
    // wait handles events for up to 10 seconds, and a time-out prints the readme box, where the
    // window reports its outcome.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->S_update->isEnabled(); }, 10000))
        << window->Memo1->toPlainText().toStdString();
    EXPECT_EQ(window->Memo1->toPlainText(), "Readme of 42");
    EXPECT_EQ(window->Label1->text(), "Current version: 4.1 , Latest version: 4.2");
    EXPECT_EQ(window->lblL_Caption->text(), "Online Upgrade");
    EXPECT_EQ(window->S_update->toolTip(), "Download and install the new version");

    window->S_update->click();
    // The window hides itself once the upgrade is through, so the files, the installed number and
    // the program start are looked at only after this wait.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000)) << window->Label1->text().toStdString();
    EXPECT_EQ(ReadFile(m_program + "Reports/new.fr3"), "report");
    EXPECT_EQ(Installed("VerNumber"), "42");
    EXPECT_TRUE(WaitForStarts(1));
}

TEST_F(UpdateWindow, TheUpgradeButtonLooksDisabledUntilThereIsAVersion)
{
    // Drawn, not only flagged: the disabled button's text must not be the enabled button's green.
    Offer("42");
    auto window = Window("English", Options());
    window->show();
    // Collects each distinct pixel colour of the button as drawn, background and smoothed letter
    // edges included. The text colour is found only if some pixel carries it unblended.
    const auto textColours = [](QPushButton *button) {
        QSet<QRgb> colours;
        const QImage picture = button->grab().toImage();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        return colours;
    };
    // Makes certain that the first picture shows the disabled state; the events of the check are
    // handled only in the wait further down.
    ASSERT_FALSE(window->S_update->isEnabled());
    const QSet<QRgb> disabled = textColours(window->S_update);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->S_update->isEnabled(); }, 10000));
    const QSet<QRgb> enabled = textColours(window->S_update);
    const QRgb green = qRgb(0x00, 0x80, 0x00);
    // This expectation gives the next one its meaning: if the green never appeared in any picture,
    // its absence from the disabled button would prove nothing.
    EXPECT_TRUE(enabled.contains(green)) << "the enabled button's text is green";
    EXPECT_FALSE(disabled.contains(green)) << "the disabled button is drawn in the enabled button's green";
    EXPECT_NE(window->S_update->palette().color(QPalette::Disabled, QPalette::ButtonText), QColor(green));
}

// Qt's own texts (here the menu of the readme box) follow the language of Att.ini as well.
TEST_F(UpdateWindow, QtsOwnTextsFollowTheLanguageOfAttIni)
{
    // Chinese comes a second time after English, so a translation that stays installed from an
    // earlier window, or is not loaded again, shows up.
    struct
    {
        const char *language;
        QString copy, selectAll;
    } const cases[] = {
        {"Chinese", "复制(&C)", "全选"},
        {"English", "&Copy", "Select All"},
        {"Chinese", "复制(&C)", "全选"},
    };
    for (const auto &c : cases) {
        auto window = Window(c.language, Options());
        // The caller owns this menu. Declared after the window, it is destroyed first, while the
        // box it was made for still exists.
        const std::unique_ptr<QMenu> menu(window->Memo1->createStandardContextMenu());
        QStringList texts;
        // Qt puts the shortcut behind a tab in the action's text, so "&Copy" followed by a tab and
        // "Ctrl+C" is compared as "&Copy".
        for (const QAction *action : menu->actions())
            texts << action->text().section(QLatin1Char('\t'), 0, 0); // without the shortcut
        EXPECT_TRUE(texts.contains(c.copy)) << c.language << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(c.selectAll)) << c.language << texts.join('|').toStdString();
    }
}

TEST_F(UpdateWindow, SpeaksTheLanguageOfAttIni)
{
    // 41 is the number already installed, so the check finds nothing new although the label below
    // still names 4.2 as the latest version. The number decides, not the version text.
    Offer("41");
    auto window = Window("Chinese", Options());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("在线升级"));
    EXPECT_EQ(window->S_update->text(), QStringLiteral("升级"));
    EXPECT_EQ(window->S_exit->text(), QStringLiteral("取消"));
    EXPECT_EQ(window->S_exit->toolTip(), QStringLiteral("关闭窗口"));
    // family() returns the name that was asked for, so this holds even where the font is not
    // installed.
    EXPECT_EQ(window->font().family(), QStringLiteral("宋体"));
    window->show();
    // The upgrade button stays disabled in this case and cannot mark the end of the check; the
    // first text in the readme box does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->Memo1->toPlainText().isEmpty(); }, 10000));
    EXPECT_EQ(window->Memo1->toPlainText(), QStringLiteral("没有新版本。"));
    EXPECT_EQ(window->Label1->text(), QStringLiteral("当前版本：4.1 ，最新版本：4.2"));
    EXPECT_FALSE(window->S_update->isEnabled());
    EXPECT_TRUE(window->S_exit->isEnabled());
}

TEST_F(UpdateWindow, AClosingAskedForDuringTheCheckWaitsForItsEnd)
{
    Offer("42");
    // The server takes the request and leaves it unanswered, so only the request's own time-out
    // can end the check. With 700 ms for that and the click at 300 ms, the click falls inside the
    // check.
    server->setReply("/upd/Upgrade.html", {200, "", "text/plain", HttpsTestServer::Action::Hang});
    auto options = Options();
    options.requestTimeoutMs = 700;
    auto window = Window("English", options);
    // The close glyph is clicked while the request waits for its answer.
    bool busyAtClick = false, visibleAfterClick = false;
    // The lambda only records what it sees, and the expectations follow after the wait. The window
    // is the timer's context object, so the click is dropped if the window is gone.
    QTimer::singleShot(300, window.get(), [&] {
        busyAtClick = window->busy();
        QTest::mouseClick(window->imgI_Caption2, Qt::LeftButton);
        visibleAfterClick = window->isVisible();
    });
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 10000));
    EXPECT_TRUE(busyAtClick);
    EXPECT_TRUE(visibleAfterClick);
    // The failure text shows that the check ran to its time-out and was not cut off by the click.
    // The window is only hidden, so its box can still be read.
    EXPECT_EQ(window->Memo1->toPlainText(), "Failed to connect to the server.");
}

// A cut-short upgrade whose file still cannot be put in place: the main program is started all the
// same, and the window shows what is missing instead of checking again; the version is left to be
// offered at the next start. Without a cut-short upgrade nothing happens.
TEST_F(UpdateWindow, ShowsWhatACutShortUpgradeCouldNotPutInPlace)
{
    Offer("42");
    // The journal names two files whose new contents wait beside them as .tmp files. The folder
    // created at b.txt blocks that one, while a.txt can still be put in place.
    ASSERT_TRUE(WriteUpgradeJournal(m_program, {"4.2", "42", {"a.txt", "b.txt"}}));
    WriteFile(m_program + "a.txt.tmp", "new a");
    WriteFile(m_program + "b.txt.tmp", "new b");
    WriteFile(m_program + "b.txt/inside", "b.txt has become a folder");

    auto window = Window("English", Options());
    EXPECT_EQ(window->FinishInterruptedUpgrade(), UpdateSession::UpgradeResult::InstallFailed);
    window->show();
    // Gives a check wrongly started by show() time to reach the server; otherwise the empty
    // request list below would prove little.
    QTest::qWait(100);
    EXPECT_EQ(window->Memo1->toPlainText(), "Not put in place: b.txt");
    EXPECT_EQ(window->Label1->text(), "The upgrade is not complete; it will be offered again.");
    EXPECT_FALSE(window->S_update->isEnabled());
    EXPECT_TRUE(window->S_exit->isEnabled());
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_EQ(ReadFile(m_program + "a.txt"), "new a");
    // The number stays at 41 although a.txt is already new, which is why 4.2 counts as newer at
    // the next start.
    EXPECT_EQ(Installed("VerNumber"), "41");
    EXPECT_TRUE(WaitForStarts(1));

    // The failed attempt has used up the journal's upgrade: a second window finds nothing to
    // finish and does not try again.
    EXPECT_EQ(Window("English", Options())->FinishInterruptedUpgrade(), std::nullopt);
}

TEST_F(UpdateWindow, Screenshot)
{
    Offer("42");
    WriteFile(
        m_serverRoot + "Upgrade/download/file/42/Readme_English.txt",
        "Stellanox 4.2\r\n\r\n- Faster downloads from the terminals\r\n- Reports in PDF\r\n- Fixes in the scheduling page\r\n");
    auto window = Window("English", Options());
    window->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->S_update->isEnabled(); }, 10000));
    QTest::qWait(100);
    const QImage picture = window->grab().toImage();
    // grab() delivers device pixels: at a ratio of 2 the picture is 1164 by 644.
    ASSERT_EQ(picture.size(), QSize(582, 322) * window->devicePixelRatio());
    // Saved ahead of the colour checks, so the picture is there to look at when one of them fails.
    ASSERT_TRUE(SaveArtefact(picture, "update"));
    // The readme box is white on the blue background.
    const QPoint memo = window->Memo1->geometry().center() * window->devicePixelRatio();
    // The point lies right of and below the centre, away from the few readme lines at the top
    // left.
    EXPECT_GT(picture.pixelColor(memo.x() + 150, memo.y() + 80).lightness(), 240);
    EXPECT_LT(picture.pixelColor(40, 200).lightness(), 160);
}
} // namespace
