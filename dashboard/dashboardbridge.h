#pragma once
#include "dashboard/dashboardhost.h"
#include "dashboard/dashboardmessage.h"
#include "dashboard/dashboardserver.h"
#include "core/operatorinterface.h"

#include <QDate>
#include <QJsonObject>
#include <QObject>

class TDataSet;

// The main window's side of the two dashboard pages: which page is loaded, what the program pushes
// to it, what the page's commands do, and the terminal list DM.MemDeviceCard that both the pages
// and the device commands work on. Runs on the main thread with the global data module DM.
class DashboardBridge : public QObject
{
    Q_OBJECT
public:
    // The batch operations the page starts.
    static constexpr int DownloadNewRecords = 8;
    static constexpr int SynchroniseClocks = 30;
    // Kinds of PushCardDeviceChange.
    static constexpr int CardNew = 1;
    static constexpr int CardUpdate = 2;

    DashboardBridge(DashboardHost &host, OperatorInterface &op, QString programDir, QObject *parent = nullptr);

    DashboardServer &server() { return m_server; }
    // The device tab that runs the terminal cards' commands; null (no device tab) leaves them unrun.
    void SetDeviceCommands(DashboardDeviceCommands *commands) { m_device = commands; }
    DashboardDeviceCommands *DeviceCommands() const { return m_device; }
    // Tests fix the day the figures are counted from; an invalid date means today.
    void setToday(QDate today) { m_today = today; }

    // The first show after the login: the terminal list, the server on and the overview loaded.
    // False when the port cannot be opened (the program then ends with "Msg300").
    bool Start(quint16 port = DashboardServer::DefaultPort);

    // DevicePageLoaded: the terminal page is the loaded page (else the overview is).
    bool DevicePageLoaded() const { return m_devicePageLoaded; }
    // DashboardConnection exists.
    bool HasConnection() const { return m_server.hasConnection(); }
    // The address a page is loaded from: the program folder's dist/ with this run's token, the port
    // and the language.
    QUrl PageUrl(DashboardPage page) const;

    // A ribbon tab wants a page: switches only when the other one is loaded.
    void SwitchToPage(DashboardPage page);
    // Loads a page afresh: the other browser blanked, no connection, the server restarted (failures
    // ignored), the page loaded; it connects by itself.
    void ShowPage(DashboardPage page);
    // The device-group tree opened its terminals into DM.QryDeviceCard: DM.MemDeviceCard filled with
    // them (all ticked) and the terminal page loaded; the page gets them as its list when it connects,
    // whenever that is.
    void ShowTerminalCards();

    // DM.QryDeviceCard opened on the operator's terminals (ADMIN: every terminal) with their group
    // names, by terminal number; with a group id, only that group's. The device-group tree opens its
    // list with it before ShowTerminalCards.
    static constexpr int AllGroups = -1;
    bool OpenDeviceCards(int groupId = AllGroups);
    // DM.MemDeviceCard filled with the operator's terminals, all ticked; an operator without
    // terminals leaves it empty. False when the query fails.
    bool LoadDeviceCards();

    // The pushes; each does nothing without a connection.
    void PushLanguage();
    void PushDeviceInfo();
    void PushUserInfo();
    void PushRegisterInfo();
    void PushActiveInfo();
    void PushDeviceList();
    // A terminal's row of FingerClient changed (link state, model, counters): its row on the overview,
    // or its card on the terminal page; found by the terminal's machine id (Clientid), which every
    // writer of the row holds.
    void PushDeviceUpdate(qint64 machineId);
    // The terminals of DM.QryDeviceCard as the terminal page's list, each with its tick from
    // DM.MemDeviceCard; sent when the terminal page connects.
    void PushCardDeviceList();
    void PushCardDeviceChange(int kind, const QString &clientNumber, const QString &checked);
    void PushCardDeviceDelete(const QString &clientNumber);
    // The greeting of the overview page.
    void PushDashboard();

    // Yesterday's figures computed into d_day, the month's counts into d_month, both pushed.
    void UpdateDashboardDay();

    // One command of the page. Runs only for a logged-in operator whose rights reach the command and
    // while no long operation runs.
    void HandleCommand(const QString &cmd, const QJsonObject &message);

private:
    QDate Today() const { return m_today.isValid() ? m_today : QDate::currentDate(); }
    void Send(const DashboardMessage &message) { m_server.sendText(message.toJson()); }
    void PageConnected();
    // Makes a terminal the current row of DM.MemDeviceCard; false when it is not listed.
    bool SelectDeviceCard(const QString &clientNumber);
    // One ticked row of DM.MemDeviceCard from the current row of a terminal query.
    void AddDeviceCardRow(TDataSet &terminal);
    // The card fields of a terminal row (the query's current row); listId 0 for a single card.
    DashboardMessage CardData(TDataSet &terminal, const QString &checked, int listId);
    // The overview fields of a terminal row; with a list position the list's form, else a single row's.
    DashboardMessage DeviceData(TDataSet &terminal, int listId);
    void ReloadCardsAndRun(int operation);
    // Terminals in the library's connection list marked online in FingerClient, whatever their row said.
    void MarkConnectedTerminals();
    // DM.QryDeviceList read afresh, with the link states of the connected terminals.
    bool ReadDeviceList();
    void SetTopFlag(const QString &clientNumber, const QString &topflag);

    DashboardHost &m_host;
    DashboardDeviceCommands *m_device = nullptr;
    OperatorInterface &m_op;
    QString m_programDir;
    DashboardServer m_server;
    bool m_devicePageLoaded = false;
    bool m_deviceCardsChosen = false; // the device-group tree listed the loaded terminal page's cards
    QDate m_today;
};
