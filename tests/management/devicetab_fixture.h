#pragma once
// The device tab on a database of each kind with the real device library, simulated terminals over
// loopback and the dashboard bridge with a page connected over a real WebSocket. The operator is
// scripted; the device layer's boxes reach it as the main window's do.
#include "dashboard/dashboardbridge.h"
#include "core/language.h"
#include "core/login/operatorlogin.h"
#include "core/messagepump.h"
#include "core/operatorrights.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm_fixture.h"
#include "management/devices/devicetab.h"
#include "management/devices/realtimemonitor.h"
#include "scriptedoperator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <QWebSocket>
#include <map>
#include <memory>

inline bool WaitUntil(const std::function<bool()> &done, int ms = 5000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A page as the embedded browser opens it: its address's port and token, Origin "null".
struct DevicePageClient
{
    explicit DevicePageClient(const QUrl &pageUrl)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString &m) { received << m; });
        const QUrlQuery query(pageUrl);
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/?token=%2")
                             .arg(query.queryItemValue(QStringLiteral("port")), query.queryItemValue(QStringLiteral("token")))));
    }
    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QJsonObject &message) { socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson())); }
    QStringList commands() const
    {
        QStringList list;
        for (const QString &m : received)
            list << QJsonDocument::fromJson(m.toUtf8()).object().value(QStringLiteral("cmd")).toString();
        return list;
    }
    QWebSocket socket{QStringLiteral("null")};
    QStringList received;
};

// The main window's part as the bridge's host; the device page's commands reach the device tab, which
// registers itself with the bridge.
class DeviceTabHost : public DashboardHost
{
public:
    std::map<DashboardPage, std::unique_ptr<DevicePageClient>> pages;
    QStringList calls;

    void LoadPage(DashboardPage page, const QUrl &url) override { pages[page] = std::make_unique<DevicePageClient>(url); }
    void BlankPage(DashboardPage page) override { pages.erase(page); }
    QString LanguageName() const override { return QStringLiteral("English"); }
    void ShowForgottenPunchPage() override {}

    QString Current() const { return DM->MemDeviceCard.fieldByName(QStringLiteral("clientnumber")).asString(); }
};

class DeviceTabTest : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        DeviceCommTest::SetUp();
        BusyFlag = false;
        LogIn(AdminOperatorName, 1, -1);
        // The device layer's events, as the main window wires them; it asks and informs through the
        // scripted operator that the fixture hands it.
        DeviceSession().events.realTimeMonitorRunning = [this] { return monitor.running(); };
        DeviceSession().events.armDownloadTimer = [this](bool on) { arms.push_back(on); };
        bridge = std::make_unique<DashboardBridge>(host, op, QStringLiteral(STLX_SOURCE_DIR "/data/delivered"));
        tab = std::make_unique<TDeviceTab>(op, bridge.get());
        tab->terminalMenu = [this] { host.calls << QStringLiteral("menu ") + host.Current(); };
        tab->buttonsChanged = [this](const QHash<QString, bool> &states) { buttons = states; };
        ASSERT_TRUE(bridge->Start(0));
        StartLibrary();
    }
    void TearDown() override
    {
        host.pages.clear();
        tab.reset();
        bridge.reset();
        LoginUser = TLoginUser();
        LoginUser.LoggedIn = false;
        BusyFlag = false;
        DeviceCommTest::TearDown();
    }

    void LogIn(const QString &name, int id, std::int32_t word10)
    {
        LoginUser = TLoginUser();
        LoginUser.ID = id;
        LoginUser.Name = name;
        LoginUser.Power.fill(-1);
        LoginUser.Power[10] = word10;
        LoginUser.LoggedIn = true;
    }

    // A terminal row without a simulated terminal behind it.
    void AddRow(int number, int group)
    {
        Exec("insert into FingerClient (Clientid, ClientNumber, ClientName, FloorID, DeviceType, LinkMode, IPaddress, CommPort)"
             " values (:id, :n, :name, :g, 0, 1, '127.0.0.1', 1)",
             {{"id", 9000 + number}, {"n", number}, {"name", QString("T%1").arg(number)}, {"g", group}});
    }
    QStringList Listed()
    {
        QStringList numbers;
        TMemTable &cards = DM->MemDeviceCard;
        for (cards.first(); !cards.eof(); cards.next())
            numbers << cards.fieldByName("clientnumber").asString();
        return numbers;
    }

    ScriptedOperator op;
    DeviceTabHost host;
    std::unique_ptr<DashboardBridge> bridge;
    std::unique_ptr<TDeviceTab> tab;
    TRealTimeMonitor monitor{op};
    QHash<QString, bool> buttons;
    std::vector<bool> arms;
};
