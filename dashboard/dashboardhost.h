#pragma once
#include <QString>
#include <QUrl>

// The two dashboard pages and the browsers that show them: the kanban page (the overview) on the
// guide page of the system-management tab, the device page (terminal cards) beside the device-group
// tree.
enum class DashboardPage { Kanban, Device };

// What the dashboard asks of the main window: its browsers, the language shown and the frame's own
// navigation (the progress window of a long run goes through the operator interface the bridge is given).
// The bridge decides when; the main window does it with its own widgets.
class DashboardHost
{
public:
    virtual ~DashboardHost() = default;

    // The browsers.
    virtual void LoadPage(DashboardPage page, const QUrl &url) = 0;
    virtual void BlankPage(DashboardPage page) = 0;

    // The text of the language list C_Language.
    virtual QString LanguageName() const = 0;

    // The data-management tab made active and its forgotten-punch command clicked.
    virtual void ShowForgottenPunchPage() = 0;
};

// What the terminal cards ask of the device tab, which registers itself with the bridge. Commands
// act on the current row of DM.MemDeviceCard, which the bridge has just positioned.
class DashboardDeviceCommands
{
public:
    virtual ~DashboardDeviceCommands() = default;

    virtual void OpenDoor() = 0;                // the remote door-opening command S_OpenDoor
    virtual void ShowTerminalMenu() = 0;        // the terminal popup menu at the mouse position
    virtual void ShowTerminalInformation() = 0; // the terminal-information command S_UnitInfo
    // A batch operation over the ticked rows of DM.MemDeviceCard (8 new records, 30 clock).
    virtual void RunDeviceOperation(int operation) = 0;
    // The device buttons enabled by the number of ticked terminals.
    virtual void RefreshDeviceButtons() = 0;
};
