#include "bridge_fixture.h"
#include "tools/chromium/headless_chromium.h"

#include <QDir>
#include <QFile>
#include <utility>

namespace {

// The delivered pages in headless Chromium, loaded from their files as the main window loads them,
// against the running bridge. What they show is read from the page; a screenshot of each is kept
// under the build tree (tests/artefacts) for a person to look at.
class DashboardPagesTest : public BridgeTest
{
protected:
    void SetUp() override
    {
        BridgeTest::SetUp();
        host.browser = [this](DashboardPage page, const QUrl &url) {
            auto &browser = browsers[page];
            browser = std::make_unique<HeadlessChromium>();
            const QString profile = m_dir.filePath(QStringLiteral("chromium-%1").arg(++starts));
            ASSERT_TRUE(browser->start(url, profile)) << browser->error().toStdString();
        };
        bridge->setToday(QDate(2026, 12, 3));
    }

    void TearDown() override
    {
        browsers.clear();
        BridgeTest::TearDown();
    }

    HeadlessChromium &Browser(DashboardPage page) { return *browsers.at(page); }

    void KeepScreenshot(DashboardPage page, const QString &name)
    {
        const QString dir = QStringLiteral(STLX_BINARY_DIR "/tests/artefacts");
        QDir().mkpath(dir);
        const QByteArray png = Browser(page).screenshot();
        EXPECT_TRUE(png.startsWith("\x89PNG")) << Browser(page).error().toStdString();
        QFile file(QStringLiteral("%1/%2-%3.png").arg(dir, name, GetParam() == DbKind::SQLite ? "sqlite" : "postgresql"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(png);
    }

    QString Text(DashboardPage page, const QString &expression)
    {
        return Browser(page).evaluate(expression).value_or("<failed>");
    }

    std::map<DashboardPage, std::unique_ptr<HeadlessChromium>> browsers;
    int starts = 0;
};

TEST_P(DashboardPagesTest, OverviewShowsTheFiguresAndTheTerminalList)
{
    Exec("insert into d_day (udate, item1, item2, item3, item4) values (:d, 2, 1, 0, 3)",
         {{"d", QDateTime(QDate(2026, 12, 2), QTime(0, 0))}});
    Exec("insert into d_month (udate, item) values (:d, 6)", {{"d", QDateTime(QDate(2026, 12, 3), QTime(0, 0))}});
    ASSERT_TRUE(bridge->Start(0));
    HeadlessChromium &page = Browser(DashboardPage::Kanban);
    ASSERT_TRUE(page.waitUntil("document.querySelectorAll('#devices tr').length == 3")) << page.error().toStdString();
    EXPECT_EQ(Text(DashboardPage::Kanban, "['online','offline','late','early','leave','overtime'].map(id => "
                                          "document.getElementById(id).textContent).join(',')"),
              "2,1,2,1,0,3");
    // Rows in the server's order, online and pinned first, with their status texts.
    EXPECT_EQ(Text(DashboardPage::Kanban, "[...document.querySelectorAll('#devices tr')].map(tr => "
                                          "[...tr.cells].slice(0, 5).map(td => td.textContent).join('|')).join(';')"),
              "5|Front desk|Gate|YU100|在线;7|Store|Gate|K10|在线;3|Back door|Gate|IG200|离线");
    EXPECT_EQ(Text(DashboardPage::Kanban, "document.querySelector('#devices tr.pinned').cells[0].textContent"), "5");
    EXPECT_EQ(Text(DashboardPage::Kanban, "document.querySelectorAll('#chart .bar').length"), "3");
    EXPECT_EQ(Text(DashboardPage::Kanban, "document.getElementById('status').className"), "status hidden");
    KeepScreenshot(DashboardPage::Kanban, "kanban");

    // A pushed change of one terminal reaches its row.
    Exec("update FingerClient set linkstatus=0 where ClientNumber=7");
    bridge->PushDeviceUpdate(107);
    ASSERT_TRUE(page.waitUntil("document.getElementById('online').textContent == '1'")) << page.error().toStdString();
    EXPECT_EQ(Text(DashboardPage::Kanban, "document.querySelectorAll('#devices tr')[1].cells[4].textContent"), "离线");

    // The page's buttons speak the protocol: Download and Pin reach the program as their commands.
    ASSERT_TRUE(page.evaluate("document.getElementById('download').click(), 'clicked'"));
    ASSERT_TRUE(WaitFor([&] { return host.calls.contains("RunDeviceOperation 8 on 3,5,7"); }));
    ASSERT_TRUE(page.evaluate("document.querySelectorAll('#devices tr')[2].querySelector('button').click(), 'clicked'"));
    EXPECT_TRUE(WaitFor([&] { return Scalar("select topflag from FingerClient where ClientNumber=3").toInt() == 1; }));
    EXPECT_EQ(Text(DashboardPage::Kanban, "document.querySelectorAll('#devices tr')[2].querySelector('button').textContent"),
              "Unpin");
}

TEST_P(DashboardPagesTest, TerminalPageShowsTheCardsOfTheGroup)
{
    // Only the page read here runs in a browser: the overview before it is a plain page client.
    const auto browser = std::exchange(host.browser, nullptr);
    ASSERT_TRUE(bridge->Start(0));
    ASSERT_TRUE(WaitFor([&] { return Overview().received.size() >= 6; }));
    host.browser = browser;
    ASSERT_TRUE(bridge->OpenDeviceCards());
    bridge->ShowTerminalCards();
    EXPECT_EQ(host.page(DashboardPage::Kanban), nullptr); // the overview's browser blanked
    HeadlessChromium &page = Browser(DashboardPage::Device);
    ASSERT_TRUE(page.waitUntil("document.querySelectorAll('.card').length == 3")) << page.error().toStdString();
    EXPECT_EQ(Text(DashboardPage::Device,
                   "[...document.querySelectorAll('.card')].map(c => "
                   "c.querySelector('strong').textContent + '/' + c.querySelector('.kind').textContent + '/' + "
                   "c.classList.contains('checked')).join(';')"),
              "3  Back door/Cards/true;5  Front desk/Faces/true;7  Store/Fingerprints/true");
    EXPECT_EQ(Text(DashboardPage::Device,
                   "[...document.querySelectorAll('.card')[1].querySelectorAll('dd')].map(d => d.textContent).join('|')"),
              "YU100|Gate|192.168.1.5|50|12|40");
    KeepScreenshot(DashboardPage::Device, "device");

    // Unticking a card reaches DM.MemDeviceCard and the device buttons.
    ASSERT_TRUE(page.evaluate("document.querySelectorAll('.card input')[0].click(), 'clicked'"));
    ASSERT_TRUE(WaitFor([&] { return host.calls.contains("RefreshButtons"); }));
    ASSERT_TRUE(DM->MemDeviceCard.locate("clientnumber", {3}));
    EXPECT_FALSE(DM->MemDeviceCard.fieldByName("checked").asBoolean());

    // A deleted terminal leaves the page.
    bridge->PushCardDeviceDelete("5");
    ASSERT_TRUE(page.waitUntil("document.querySelectorAll('.card').length == 2")) << page.error().toStdString();

    // A new terminal without model, group or address: those stay empty, its counts read 0.
    Exec("insert into FingerClient (Clientid, ClientNumber, ClientName, FloorID, LinkMode, devicememo, IPaddress) "
         "values (109, 9, 'Annex', 0, 0, '', '')");
    bridge->PushCardDeviceChange(DashboardBridge::CardNew, "9", "1");
    ASSERT_TRUE(page.waitUntil("document.querySelectorAll('.card').length == 3")) << page.error().toStdString();
    EXPECT_EQ(Text(DashboardPage::Device,
                   "[...document.querySelectorAll('.card')[2].querySelectorAll('dd')].map(d => d.textContent).join('|')"),
              "|||0|0|0");
}

} // namespace

STLX_BOTH_KINDS(DashboardPagesTest);
