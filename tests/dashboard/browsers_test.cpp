/*
 * Drives two real TWebView widgets through the bridge, with BrowserHost passing the bridge's page
 * loads and blanks on to TDashboardBrowsers. The test starts the overview, reads its DOM by
 * script, then switches to the terminal cards and checks that the first view has been blanked.
 * Page loads are asynchronous, so row counts are polled rather than read once.
 */
#include "bridge_fixture.h"
#include "dashboard/ui/TDashboardBrowsers.h"
#include "../support/process_deadlines.h"
#include "../support/webviewscript.h"

#include <QApplication>

namespace {

[[maybe_unused]] const auto *const EndDeadline = ::testing::AddGlobalTestEnvironment(new ProgramEndDeadline);

// The main window's own browsers (Qt WebEngine) showing the pages the bridge loads.
class DashboardBrowsersTest : public BridgeTest
{
protected:
    static void SetUpTestSuite()
    {
        // The embedded browser runs as root here, and shares its GL contexts as WebEngine requires.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --disable-quic");
        // Qt reads this attribute when the application object is built, so it must be set before
        // the QApplication below.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // QApplication keeps references to argc and argv, so both must outlive this function;
        // hence static.
        static int argc = 1;
        static char name[] = "dashboard_browsers_tests";
        static char *argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
        BridgeTest::SetUpTestSuite();
    }

    // Runs a script in a view and returns its value as text once it has come back.
    static QString Evaluate(TWebView *view, const QString &script) { return EvaluateInPage(view, script, 5000); }
};

class BrowserHost : public TestHost
{
public:
    explicit BrowserHost(TDashboardBrowsers &browsers) : m_browsers(browsers) {}
    void LoadPage(DashboardPage page, const QUrl &url) override { m_browsers.LoadPage(page, url); }
    void BlankPage(DashboardPage page) override { m_browsers.BlankPage(page); }

private:
    TDashboardBrowsers &m_browsers;
};

TEST_P(DashboardBrowsersTest, EmbeddedBrowsersShowBothPages)
{
    // Declared before the browsers, host and bridge that use them, so the views are destroyed
    // last.
    TWebView webBrowser2, webBrowser3;
    webBrowser2.resize(1100, 700);
    webBrowser3.resize(900, 600);
    TDashboardBrowsers browsers(&webBrowser2, &webBrowser3);
    BrowserHost browserHost(browsers);
    DashboardBridge embedded(browserHost, op, QStringLiteral(STLX_SOURCE_DIR "/data/delivered"));
    embedded.setToday(QDate(2026, 12, 3));

    ASSERT_TRUE(embedded.Start(0));
    const auto rows = [&](TWebView *view, const char *selector) {
        // String() makes the count text, which is why callers compare with "3" and not a number.
        return Evaluate(view, QStringLiteral("String(document.querySelectorAll('%1').length)").arg(selector));
    };
    EXPECT_TRUE(WaitFor([&] { return rows(&webBrowser2, "#devices tr") == "3"; }, 30000));
    EXPECT_EQ(Evaluate(&webBrowser2, "document.documentElement.style.overflow"), "hidden");

    ASSERT_TRUE(embedded.OpenDeviceCards());
    embedded.ShowTerminalCards();
    EXPECT_TRUE(WaitFor([&] { return rows(&webBrowser3, ".card") == "3"; }, 30000));
    EXPECT_EQ(webBrowser2.url().toString(), "about:blank");
}

} // namespace

STLX_BOTH_KINDS(DashboardBrowsersTest);
