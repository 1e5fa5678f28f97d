/*
 * Stands in for the main window and its embedded browsers, so that the dashboard bridge can be
 * tested over real WebSocket connections. When the bridge loads a page, TestHost opens a
 * PageClient on that address, which collects what the bridge sends, while the host's own calls are
 * logged as text. Everything runs on one thread, so messages move only while events are processed,
 * which is what WaitFor does. The terminal commands and the tests share the cursor and rows of
 * DM->MemDeviceCard.
 */
#include "bridge_fixture.h"

#include "core/login/operatorlogin.h"
#include "core/messagepump.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

// The condition is tested before the first wait and once more after the last, so one that turns
// true in the final slice still counts. It runs many times and must have no side effects.
bool WaitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

PageClient::PageClient(const QUrl &pageUrl)
{
    // Both handlers are connected before open(), and they capture this, so the object has to stay
    // where it was built.
    QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &m) { received << m; });
    QObject::connect(&socket, &QWebSocket::disconnected, [this] { closed = true; });
    // The page connects to the port and with the token its own address names.
    const QUrlQuery query(pageUrl);
    socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/?token=%2")
                         .arg(query.queryItemValue(QStringLiteral("port")), query.queryItemValue(QStringLiteral("token")))));
}

QStringList PageClient::commands() const
{
    QStringList list;
    for (const QString &m : received)
        list << QJsonDocument::fromJson(m.toUtf8()).object().value(QStringLiteral("cmd")).toString();
    return list;
}

void TestHost::LoadPage(DashboardPage page, const QUrl &url)
{
    loaded[page] = url;
    calls << QStringLiteral("Load%1").arg(page == DashboardPage::Kanban ? "Overview" : "Terminals");
    if (browser)
        browser(page, url);
    // The new client starts connecting before the assignment destroys the old one. With a real
    // browser, or with openClients off, the entry is null and page() returns null.
    pages[page] = openClients && !browser ? std::make_unique<PageClient>(url) : nullptr;
}

void TestHost::BlankPage(DashboardPage page)
{
    loaded.erase(page);
    pages.erase(page);
}

// Walks the whole table and leaves the cursor at its end. With terminals 3, 5 and 7 ticked,
// operation 8 is logged as "RunDeviceOperation 8 on 3,5,7".
void TestHost::RunDeviceOperation(int operation)
{
    QStringList ticked;
    TMemTable &cards = DM->MemDeviceCard;
    for (cards.first(); !cards.eof(); cards.next())
        if (cards.fieldByName(QStringLiteral("checked")).asBoolean())
            ticked << cards.fieldByName(QStringLiteral("clientnumber")).asString();
    calls << QStringLiteral("RunDeviceOperation %1 on %2").arg(operation).arg(ticked.join(','));
}

// The number comes from the current row, so "OpenDoor 5" also proves that the bridge moved the
// cursor to terminal 5 before the call.
void TestHost::Record(const QString &what)
{
    calls << what + QStringLiteral(" ") + DM->MemDeviceCard.fieldByName(QStringLiteral("clientnumber")).asString();
}

void BridgeTest::SetUp()
{
    DbTest::SetUp();
    OpenFreshDatabase();
    Exec("delete from DeviceGroup");
    Exec("insert into DeviceGroup (devicegroupid, devicegroupname, supdevicegroupid) values (1, 'Gate', 0)");
    // Terminal 3 is offline, 5 online and pinned, 7 online: the overview lists online and pinned first.
    AddTerminal(3, "Back door", "IG200", 0, 0);
    AddTerminal(5, "Front desk", "YU100", 1, 1);
    AddTerminal(7, "Store", "K10", 1, 0);
    LogInAs(AdminOperatorName, 1, true);
    // The bridge is built but not started, so a test can still add rows that the greeting should
    // contain.
    bridge = std::make_unique<DashboardBridge>(host, op, QStringLiteral(STLX_SOURCE_DIR "/data/delivered"));
    bridge->SetDeviceCommands(&host);
}

void BridgeTest::TearDown()
{
    // The clients go first, while the bridge they are connected to still exists. The login and the
    // busy flag are globals that tests change, so they are reset for the next test.
    host.pages.clear();
    bridge.reset();
    LoginUser = TLoginUser();
    LoginUser.LoggedIn = false;
    BusyFlag = false;
    DbTest::TearDown();
}

void BridgeTest::AddTerminal(int number, const QString &name, const QString &model, int linkstatus, int topflag, int group)
{
    Exec("insert into FingerClient (Clientid, ClientNumber, ClientName, FloorID, DeviceType, CommPWD, LinkMode, IPaddress, "
         "CommPort, devicememo, usercount, recordcount, tmpcount, linkstatus, topflag, toptime, doorflag) values "
         "(:id, :number, :name, :grp, 1, '', 1, :ip, 5010, :model, :users, 40, 12, :link, :top, :toptime, 1)",
         {{"id", 100 + number},
          {"number", number},
          {"name", name},
          {"grp", group},
          {"ip", QStringLiteral("192.168.1.%1").arg(number)},
          {"model", model},
          {"users", number * 10},
          {"link", linkstatus},
          {"top", topflag},
          {"toptime", QDateTime(QDate(2026, 12, 1), QTime(9, 0))}});
}

void BridgeTest::LogInAs(const QString &name, int id, bool allRights)
{
    // Starting from a fresh record keeps nothing of the previous operator.
    LoginUser = TLoginUser();
    LoginUser.ID = id;
    LoginUser.Name = name;
    LoginUser.Power.fill(allRights ? -1 : 0);
    LoginUser.LoggedIn = true;
}

void BridgeTest::StartOverview()
{
    // The day is set before the start because the greeting's activity chart runs up to it, here
    // three days.
    bridge->setToday(QDate(2026, 12, 3));
    ASSERT_TRUE(bridge->Start(0));
    // The greeting is six messages ending with the terminal list, so what a test triggers
    // afterwards begins at index 6.
    ASSERT_TRUE(WaitFor([&] { return Overview().received.size() >= 6; }));
}
