#pragma once
#include "dbtest.h"
#include "dashboard/dashboardbridge.h"
#include "../support/scriptedoperator.h"

#include <QStringList>
#include <QWebSocket>
#include <functional>
#include <map>
#include <memory>

bool WaitFor(const std::function<bool()> &done, int ms = 5000);

// A page as the embedded browser opens it: the page's address with its token, Origin "null".
struct PageClient
{
    explicit PageClient(const QUrl &pageUrl);
    bool connected() const { return socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QString &json) { socket.sendTextMessage(json); }
    // The "cmd" of every message received so far.
    QStringList commands() const;

    QWebSocket socket{QStringLiteral("null")};
    QStringList received;
    bool closed = false;
};

// The main window as the bridge sees it: each browser opens its page like the embedded browser does,
// and each command is written down with the terminal that was current in DM.MemDeviceCard.
class TestHost : public DashboardHost, public DashboardDeviceCommands
{
public:
    void LoadPage(DashboardPage page, const QUrl &url) override;
    void BlankPage(DashboardPage page) override;
    QString LanguageName() const override { return language; }
    void OpenDoor() override { Record(QStringLiteral("OpenDoor")); }
    void ShowTerminalMenu() override { Record(QStringLiteral("PopupMenu")); }
    void ShowTerminalInformation() override { Record(QStringLiteral("TerminalInfo")); }
    void RunDeviceOperation(int operation) override;
    void ShowForgottenPunchPage() override { calls << QStringLiteral("ForgottenPunch"); }
    void RefreshDeviceButtons() override { calls << QStringLiteral("RefreshButtons"); }

    PageClient *page(DashboardPage which) { return pages[which].get(); }

    QString language = QStringLiteral("English");
    bool openClients = true; // the browsers connect as they load
    // A real browser instead of the WebSocket clients: called with each page the bridge loads.
    std::function<void(DashboardPage, const QUrl &)> browser;
    QStringList calls;
    std::map<DashboardPage, QUrl> loaded;
    std::map<DashboardPage, std::unique_ptr<PageClient>> pages;

private:
    void Record(const QString &what);
};

// A database with a device group, three terminals and an operator who may do everything.
class BridgeTest : public DbTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    void AddTerminal(int number, const QString &name, const QString &model, int linkstatus, int topflag, int group = 1);
    void LogInAs(const QString &name, int id, bool allRights);
    // Starts the bridge on a free port with the overview loaded and connected.
    void StartOverview();
    PageClient &Overview() { return *host.page(DashboardPage::Kanban); }

    TestHost host;
    ScriptedOperator op;
    std::unique_ptr<DashboardBridge> bridge;
};
