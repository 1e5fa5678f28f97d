#include "bridge_fixture.h"

#include "core/db/dbvalues.h"
#include "core/login/operatorlogin.h"
#include "core/messagepump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QUrlQuery>

namespace {

const char *const DeviceList =
    R"({"cmd":"send/devicelist","itemcount":"3","data":[)"
    R"({"listid":"1","deviceno":"5","devicename":"Front desk","groupname":"Gate","devicetype":"YU100","topflag":"1","doorflag":"0","linkflag":"1","linkmemo":"在线"},)"
    R"({"listid":"2","deviceno":"7","devicename":"Store","groupname":"Gate","devicetype":"K10","topflag":"0","doorflag":"0","linkflag":"1","linkmemo":"在线"},)"
    R"({"listid":"3","deviceno":"3","devicename":"Back door","groupname":"Gate","devicetype":"IG200","topflag":"0","doorflag":"0","linkflag":"0","linkmemo":"离线"}]})";

class DashboardBridgeTest : public BridgeTest
{
protected:
    // Sends a page command, then one whose effect is known, and returns what the first one did.
    QStringList CommandEffect(PageClient &page, const QString &json)
    {
        host.calls.clear();
        page.send(json);
        page.send(R"({"cmd":"send/attendance"})");
        EXPECT_TRUE(WaitFor([&] { return !host.calls.isEmpty() && host.calls.back() == "ForgottenPunch"; }))
            << json.toStdString();
        host.calls.removeLast();
        return host.calls;
    }

    QStringList TickedCards()
    {
        QStringList ticked;
        TMemTable &cards = DM->MemDeviceCard;
        for (cards.first(); !cards.eof(); cards.next())
            ticked << cards.fieldByName("clientnumber").asString() + (cards.fieldByName("checked").asBoolean() ? "+" : "-");
        return ticked;
    }
};

TEST_P(DashboardBridgeTest, ConnectingOverviewReceivesTheGreetingInOrder)
{
    Exec("insert into d_day (udate, item1, item2, item3, item4) values (:d, 2, 1, 0, 3)",
         {{"d", QDateTime(QDate(2026, 12, 2), QTime(0, 0))}});
    Exec("insert into d_month (udate, item) values (:d, 4)", {{"d", QDateTime(QDate(2026, 12, 1), QTime(0, 0))}});
    Exec("insert into d_month (udate, item) values (:d, 6)", {{"d", QDateTime(QDate(2026, 12, 3), QTime(0, 0))}});
    Exec("insert into d_month (udate, item) values (:d, 9)", {{"d", QDateTime(QDate(2026, 11, 30), QTime(0, 0))}});
    for (const auto &[user, finger] :
         std::initializer_list<std::pair<const char *, int>>{{"1", 0}, {"1", 1}, {"2", 10}, {"3", 13}, {"3", 9}})
        Exec("insert into UserFinger (Userid, Fingerid) values (:u, :f)", {{"u", user}, {"f", finger}});
    Exec("insert into Userinfo (Userid, Name, Cardnum, Pwd) values ('1', 'A', '123', '9'), ('2', 'B', '456', ''), ('3', 'C', '', "
         "null)");

    StartOverview();
    EXPECT_EQ(host.calls, QStringList({"LoadOverview"}));
    const QUrlQuery address(host.loaded[DashboardPage::Kanban]);
    EXPECT_EQ(address.queryItemValue("token"), bridge->server().token());
    EXPECT_EQ(address.queryItemValue("lang"), "English");
    EXPECT_TRUE(host.loaded[DashboardPage::Kanban].path().endsWith("/dist/kanban.html"));
    EXPECT_EQ(TickedCards(), QStringList({"3+", "5+", "7+"}));

    const QStringList expected = {
        R"({"cmd":"send/setlanguage","language":"English"})",
        R"({"cmd":"send/deviceinfo","data":{"item1":"2","item2":"1"}})",
        R"({"cmd":"send/userinfo","data":{"item1":"2","item2":"1","item3":"0","item4":"3"}})",
        R"({"cmd":"send/registerinfo","data":{"item1":"3","item2":"2","item3":"2","item4":"1"}})",
        R"({"cmd":"send/activeinfo","itemcount":"3","data":{"itme1":"4","itme2":"0","itme3":"6"}})",
        DeviceList,
    };
    EXPECT_EQ(Overview().received, expected);

    // On the first of a month the chart has one day.
    bridge->setToday(QDate(2026, 12, 1));
    bridge->PushActiveInfo();
    ASSERT_TRUE(WaitFor([&] { return Overview().received.size() == 7; }));
    EXPECT_EQ(Overview().received.back(), R"({"cmd":"send/activeinfo","itemcount":"1","data":{"itme1":"4"}})");

    // The page's own address without its token is refused, and the page keeps its connection.
    QUrlQuery noToken(address);
    noToken.removeAllQueryItems("token");
    QUrl stranger = host.loaded[DashboardPage::Kanban];
    stranger.setQuery(noToken);
    PageClient refused(stranger);
    EXPECT_TRUE(WaitFor([&] { return refused.closed; }));
    bridge->PushLanguage();
    ASSERT_TRUE(WaitFor([&] { return Overview().received.size() == 8; }));
    EXPECT_TRUE(refused.received.isEmpty());
}

TEST_P(DashboardBridgeTest, TerminalPageIsFedByTheDeviceGroupTree)
{
    StartOverview();
    bridge->SwitchToPage(DashboardPage::Device);
    EXPECT_TRUE(bridge->DevicePageLoaded());
    EXPECT_EQ(host.loaded.count(DashboardPage::Kanban), 0u); // blanked
    ASSERT_TRUE(WaitFor([&] { return bridge->HasConnection(); }));
    DelayWithMessages(200);
    EXPECT_TRUE(host.page(DashboardPage::Device)->received.isEmpty());

    // The tree opened the terminals of group 1 (terminal 9 is in another group).
    Exec("insert into DeviceGroup (devicegroupid, devicegroupname, supdevicegroupid) values (2, 'Stock', 0)");
    AddTerminal(9, "Warehouse", "K10", 0, 0, 2);
    ASSERT_TRUE(bridge->OpenDeviceCards(1));
    bridge->ShowTerminalCards();
    PageClient &cards = *host.page(DashboardPage::Device);
    ASSERT_TRUE(WaitFor([&] { return cards.received.size() == 1; }));
    EXPECT_EQ(
        cards.received[0],
        R"({"cmd":"send/carddevicelist","itemcount":"3","data":[)"
        R"({"listid":"1","deviceno":"3","checked":"1","devicename":"Back door","groupname":"Gate","devicetype":"IG200","ip":"192.168.1.3","usercount":"30","tmpcount":"12","recordcount":"40","linkflag":"0","deviceflag":"2"},)"
        R"({"listid":"2","deviceno":"5","checked":"1","devicename":"Front desk","groupname":"Gate","devicetype":"YU100","ip":"192.168.1.5","usercount":"50","tmpcount":"12","recordcount":"40","linkflag":"1","deviceflag":"1"},)"
        R"({"listid":"3","deviceno":"7","checked":"1","devicename":"Store","groupname":"Gate","devicetype":"K10","ip":"192.168.1.7","usercount":"70","tmpcount":"12","recordcount":"40","linkflag":"1","deviceflag":"0"}]})");
    EXPECT_EQ(TickedCards(), QStringList({"3+", "5+", "7+"}));

    bridge->PushCardDeviceChange(DashboardBridge::CardUpdate, "5", "0");
    bridge->PushCardDeviceChange(DashboardBridge::CardNew, "99", "1"); // no such terminal
    // Terminal 3 comes online while the page is open: its card turns, with the operator's tick.
    Exec("update FingerClient set linkstatus=1 where ClientNumber=3");
    bridge->PushDeviceUpdate(103);
    bridge->PushCardDeviceDelete("7");
    ASSERT_TRUE(WaitFor([&] { return cards.received.size() == 4; }));
    EXPECT_EQ(
        cards.received[1],
        R"({"cmd":"send/carddeviceupdate","data":{"deviceno":"5","checked":"0","devicename":"Front desk","groupname":"Gate","devicetype":"YU100","ip":"192.168.1.5","usercount":"50","tmpcount":"12","recordcount":"40","linkflag":"1","deviceflag":"1"}})");
    EXPECT_EQ(
        cards.received[2],
        R"({"cmd":"send/carddeviceupdate","data":{"deviceno":"3","checked":"1","devicename":"Back door","groupname":"Gate","devicetype":"IG200","ip":"192.168.1.3","usercount":"30","tmpcount":"12","recordcount":"40","linkflag":"1","deviceflag":"2"}})");
    EXPECT_EQ(cards.received[3], R"({"cmd":"send/carddevicedelete","deviceno":"7"})");
    Exec("update FingerClient set linkstatus=0 where ClientNumber=3");

    // Without a page connecting in time the list is only taken into DM.MemDeviceCard.
    host.openClients = false;
    ASSERT_TRUE(bridge->OpenDeviceCards(1));
    bridge->ShowTerminalCards();
    EXPECT_EQ(TickedCards(), QStringList({"3+", "5+", "7+"}));
    host.openClients = true;

    // Back on the overview, a terminal's row carries its real link and door state, then the counts.
    bridge->SwitchToPage(DashboardPage::Kanban);
    EXPECT_FALSE(bridge->DevicePageLoaded());
    ASSERT_TRUE(WaitFor([&] { return Overview().received.size() == 6; }));
    Exec("update FingerClient set linkstatus=0 where ClientNumber=5");
    bridge->PushDeviceUpdate(105);                                       // its machine id
    bridge->PushCardDeviceChange(DashboardBridge::CardUpdate, "5", "1"); // a terminal-page message
    ASSERT_TRUE(WaitFor([&] { return Overview().received.size() == 8; }));
    EXPECT_EQ(
        Overview().received[6],
        R"({"cmd":"send/deviceupdate","data":{"deviceno":"5","devicename":"Front desk","groupname":"Gate","devicetype":"YU100","topflag":"1","doorflag":"1","linkflag":"0","linkmemo":"离线"}})");
    EXPECT_EQ(Overview().received[7], R"({"cmd":"send/deviceinfo","data":{"item1":"1","item2":"3"}})");
    DelayWithMessages(100);
    EXPECT_EQ(Overview().received.size(), 8);
}

// A terminal that connected before its row was written: the library's connection list says it is
// online, and so do the overview, the counts and its card.
TEST_P(DashboardBridgeTest, TerminalConnectedBeforeItsRowShowsOnline)
{
    TMemTable &connected = DM->MemDeviceList;
    connected.open();
    ASSERT_TRUE(connected.append());
    connected.setValue("devIndex", 4);
    connected.setValue("devID", 109);
    ASSERT_TRUE(connected.post());
    AddTerminal(9, "Annex", "K10", 0, 0);
    StartOverview();
    const QString list = Overview().received.value(5);
    EXPECT_TRUE(list.contains(
        R"("deviceno":"9","devicename":"Annex","groupname":"Gate","devicetype":"K10","topflag":"0","doorflag":"0","linkflag":"1")"))
        << list.toStdString();
    EXPECT_EQ(Overview().received.value(1), R"({"cmd":"send/deviceinfo","data":{"item1":"3","item2":"1"}})");
    ASSERT_TRUE(bridge->OpenDeviceCards(1));
    bridge->ShowTerminalCards();
    PageClient &cards = *host.page(DashboardPage::Device);
    ASSERT_TRUE(WaitFor([&] { return cards.received.size() == 1; }));
    EXPECT_TRUE(cards.received[0].contains(
        R"("deviceno":"9","checked":"1","devicename":"Annex","groupname":"Gate","devicetype":"K10","ip":"192.168.1.9","usercount":"90","tmpcount":"12","recordcount":"40","linkflag":"1")"))
        << cards.received[0].toStdString();
}

// The terminal page gets its cards whenever its browser connects, however late; a page it replaced
// that goes only afterwards does not take the connection with it.
TEST_P(DashboardBridgeTest, TerminalPageThatConnectsLateGetsItsCards)
{
    StartOverview();
    ASSERT_TRUE(bridge->OpenDeviceCards(1));
    host.openClients = false; // the browser is slow to start
    bridge->ShowTerminalCards();
    DelayWithMessages(200);
    PageClient late(host.loaded.at(DashboardPage::Device));
    ASSERT_TRUE(WaitFor([&] { return late.received.size() == 1; }));
    EXPECT_EQ(late.commands(), QStringList({"send/carddevicelist"}));
    EXPECT_TRUE(late.received[0].contains(R"("itemcount":"3")"));

    // The list again, with the operator's tick kept: the older page is still open and closes late.
    ASSERT_TRUE(DM->MemDeviceCard.locate("clientnumber", {5}));
    DM->MemDeviceCard.setValue("checked", false);
    DM->MemDeviceCard.post();
    host.openClients = true;
    bridge->SwitchToPage(DashboardPage::Kanban);
    ASSERT_TRUE(WaitFor([&] { return Overview().received.size() >= 6; }));
    ASSERT_TRUE(bridge->OpenDeviceCards(1));
    bridge->ShowTerminalCards();
    PageClient &current = *host.page(DashboardPage::Device);
    ASSERT_TRUE(WaitFor([&] { return current.received.size() == 1; }));
    EXPECT_TRUE(current.received[0].contains(R"("deviceno":"5","checked":"1")")) << current.received[0].toStdString();
    late.socket.close();
    ASSERT_TRUE(WaitFor([&] { return late.closed; }));
    DelayWithMessages(100);
    EXPECT_TRUE(bridge->HasConnection());
    bridge->PushCardDeviceDelete("7");
    ASSERT_TRUE(WaitFor([&] { return current.received.size() == 2; }));
    EXPECT_EQ(current.received[1], R"({"cmd":"send/carddevicedelete","deviceno":"7"})");

    // A reload of the page brings the cards as the operator ticked them.
    DM->MemDeviceCard.locate("clientnumber", {5});
    DM->MemDeviceCard.setValue("checked", false);
    DM->MemDeviceCard.post();
    PageClient reloaded(host.loaded.at(DashboardPage::Device));
    ASSERT_TRUE(WaitFor([&] { return reloaded.received.size() == 1; }));
    EXPECT_TRUE(reloaded.received[0].contains(R"("deviceno":"5","checked":"0")")) << reloaded.received[0].toStdString();
}

// A command that asks a question waits in a nested event loop; the page that sent it reloads meanwhile
// and its connection goes. The command finishes, the new page is served.
TEST_P(DashboardBridgeTest, PageReloadedDuringACommandsQuestion)
{
    class AskingHost : public TestHost
    {
    public:
        std::function<void()> duringQuestion;
        void OpenDoor() override
        {
            TestHost::OpenDoor();
            if (duringQuestion)
                duringQuestion();
        }
    };
    AskingHost asking;
    struct DropBridgeFirst
    {
        std::unique_ptr<DashboardBridge> &bridge;
        ~DropBridgeFirst() { bridge.reset(); }
    } dropBridgeFirst{bridge};
    bridge = std::make_unique<DashboardBridge>(asking, op, QStringLiteral(STLX_SOURCE_DIR "/data/delivered"));
    bridge->SetDeviceCommands(&asking);
    bridge->setToday(QDate(2026, 12, 3));
    ASSERT_TRUE(bridge->Start(0));
    ASSERT_TRUE(WaitFor([&] { return asking.page(DashboardPage::Kanban)->received.size() >= 6; }));
    std::unique_ptr<PageClient> reloaded;
    asking.duringQuestion = [&] {
        // The question's own loop: the page reloads (old connection closed, a new one opened).
        QEventLoop question;
        asking.pages[DashboardPage::Kanban].reset();
        reloaded = std::make_unique<PageClient>(asking.loaded.at(DashboardPage::Kanban));
        QTimer::singleShot(0, &question, [&] {
            WaitFor([&] { return reloaded->received.size() >= 6; });
            DelayWithMessages(100);
            question.quit();
        });
        question.exec();
    };
    asking.page(DashboardPage::Kanban)->send(R"({"cmd":"send/opendoor","deviceno":"5"})");
    ASSERT_TRUE(WaitFor([&] { return reloaded && reloaded->received.size() >= 6; }));
    DelayWithMessages(100);
    EXPECT_EQ(asking.calls.filter("OpenDoor"), QStringList({"OpenDoor 5"}));
    EXPECT_TRUE(bridge->HasConnection());
    bridge->PushLanguage();
    ASSERT_TRUE(WaitFor([&] { return reloaded->commands().count("send/setlanguage") == 2; }));
}

TEST_P(DashboardBridgeTest, PageCommandsAndTheirEffects)
{
    StartOverview();
    PageClient &page = Overview();
    struct Case
    {
        const char *json;
        QStringList calls;
    };
    const Case cases[] = {
        {R"({"cmd":"send/opendoor","deviceno":"5"})", {"OpenDoor 5"}},
        {R"({"cmd":"send/opendoor","deviceno":99})", {}},
        {R"({"cmd":"send/deviceInfo","id":7})", {"TerminalInfo 7"}},
        {R"({"cmd":"send/rightClick","data":{"id":"3"}})", {"PopupMenu 3"}},
        {R"({"cmd":"send/rightClick","data":"3"})", {}},
        {R"({"cmd":"send/changeState","data":{"id":5,"data":0}})", {"RefreshButtons"}},
        {R"({"cmd":"send/changeState","data":{"id":42,"data":"1"}})", {"RefreshButtons"}},
        {R"({"cmd":"send/unknown"})", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CommandEffect(page, c.json), c.calls) << c.json;
    EXPECT_EQ(TickedCards(), QStringList({"3+", "5-", "7+"}));

    // The batch operations reload the list with every terminal ticked, then send the counts.
    for (const auto &[cmd, operation] : {std::pair{"send/download", 8}, std::pair{"send/correctionTime", 30}}) {
        const qsizetype before = page.received.size();
        EXPECT_EQ(CommandEffect(page, QStringLiteral(R"({"cmd":"%1"})").arg(cmd)),
                  QStringList({QStringLiteral("RunDeviceOperation %1 on 3,5,7").arg(operation)}));
        ASSERT_TRUE(WaitFor([&] { return page.received.size() == before + 1; }));
        EXPECT_EQ(page.commands().back(), "send/deviceinfo");
    }

    // Pinning, with the terminal number as a number or as text.
    const auto pinned = [&] { return Scalar("select topflag from FingerClient where ClientNumber=3").toInt(); };
    CommandEffect(page, R"({"cmd":"send/topflag","data":{"deviceno":3,"topflag":"1"}})");
    EXPECT_EQ(pinned(), 1);
    EXPECT_GT(DbDateTime(Scalar("select toptime from FingerClient where ClientNumber=3")), CurrentWallClock().addSecs(-60));
    CommandEffect(page, R"({"cmd":"send/topflag","data":{"deviceno":"3","topflag":0}})");
    EXPECT_EQ(pinned(), 0);
    CommandEffect(page, R"({"cmd":"send/topflag","data":{"deviceno":"3","topflag":"1; drop table FingerClient"}})");
    EXPECT_EQ(pinned(), 0);

    // Without a device tab the terminal commands are left unrun (the frame's own command, which
    // CommandEffect waits for, still runs).
    bridge->SetDeviceCommands(nullptr);
    for (const char *json : {R"({"cmd":"send/opendoor","deviceno":"5"})", R"({"cmd":"send/deviceInfo","id":7})",
                             R"({"cmd":"send/rightClick","data":{"id":"3"}})", R"({"cmd":"send/download"})"})
        EXPECT_EQ(CommandEffect(page, json), QStringList()) << json;
}

TEST_P(DashboardBridgeTest, CommandsRunOnlyForALoggedInOperatorWithTheRight)
{
    StartOverview();
    PageClient &page = Overview();
    const QString door = R"({"cmd":"send/opendoor","deviceno":"5"})";

    host.calls.clear();
    LoginUser.LoggedIn = false; // locked or logged off
    page.send(door);
    DelayWithMessages(200);
    LogInAs(AdminOperatorName, 1, true);
    BusyFlag = true; // a long operation runs
    page.send(door);
    DelayWithMessages(200);
    BusyFlag = false;
    EXPECT_EQ(host.calls, QStringList());
    EXPECT_EQ(CommandEffect(page, door), QStringList({"OpenDoor 5"}));

    // An operator whose group grants nothing may tick cards but not open a door.
    LogInAs("CLERK", 2, false);
    host.calls.clear();
    page.send(door);
    page.send(R"({"cmd":"send/changeState","data":{"id":5,"data":"1"}})");
    ASSERT_TRUE(WaitFor([&] { return host.calls.contains("RefreshButtons"); }));
    EXPECT_EQ(host.calls, QStringList({"RefreshButtons"}));

    // An operator without terminals: the download does nothing and the list is empty, not the
    // previous operator's; with one terminal granted, the download runs on that one.
    LogInAs("CLERK", 2, true);
    EXPECT_EQ(CommandEffect(page, R"({"cmd":"send/download"})"), QStringList());
    EXPECT_EQ(TickedCards(), QStringList());
    Exec("insert into OpClient (OPid, ClientNumber) values (2, 7)");
    EXPECT_EQ(CommandEffect(page, R"({"cmd":"send/download"})"), QStringList({"RunDeviceOperation 8 on 7"}));
}

} // namespace

STLX_BOTH_KINDS(DashboardBridgeTest);
