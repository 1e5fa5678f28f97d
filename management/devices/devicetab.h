#pragma once
// The device tab without its window: the terminal list of the chosen device group (DM.MemDeviceCard,
// shown as cards on the device page and as the tab's grid), its ticks and the buttons that follow
// them, adding, changing and deleting terminals, the batch commands over the ticked terminals, the
// single-terminal commands on the current row, and the device selection that other commands borrow.
// Every command checks the operator's right where it runs, whoever sent it (ribbon, menu, device page).
#include "dashboard/dashboardhost.h"
#include "devicecomm/deviceoperations.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class DashboardBridge;
class OperatorInterface;

// Set when the device-selection dialog was left with OK; each caller clears it before showing it.

// The ten terminal buttons whose state follows the number of ticked terminals.
const QStringList &TerminalButtons();
// With one tick all ten; with several all but S_ModifyC and S_Set; with none, none.
QHash<QString, bool> TerminalButtonStates(int ticked);

// The right a device-tab command needs, checked where it runs: a single-terminal command the right
// its row names (TerminalCommands, devicecomm/deviceoperations.h), a ribbon command its item's.
// Commands the rights do not govern (ticking) are always allowed.
bool DeviceCommandAllowed(const QString &item);

// The batch commands of the ribbon's terminal bar, by item name (DeviceOperation).
const QHash<QString, int> &BatchCommands();

// The record download by employee and time of the ribbon (E_From3, E_To3, E_Uid3).
struct TRecordDownloadFilter
{
    QDate from, to;
    QString employeeId; // digits only
};

// The device tab's logic. It runs the terminal cards' commands too: it registers itself with the
// dashboard bridge for as long as it lives.
class TDeviceTab : public DashboardDeviceCommands
{
public:
    // bridge: the dashboard's, which shows the list as cards; may be null (no device page).
    TDeviceTab(OperatorInterface &op, DashboardBridge *bridge);
    ~TDeviceTab() override;

    // What the windows plug in. A dialog opener runs after the command's first step succeeded, with
    // the terminal still connected and what the first step read; the command resets the terminal when
    // it returns.
    void setDialogOpener(int terminalOperation, std::function<void(const TOperationAnswer &)> open);
    std::function<void(int nextNumber)> addTerminalDialog;      // TFrmNew for a new terminal
    std::function<void(int clientNumber)> modifyTerminalDialog; // TFrmNew for QryDeviceCard's current row
    std::function<void()> bellDialog;                           // TFrmSetRing over the ticked terminals
    std::function<void()> afterBackup;                          // the personnel page's detail refreshed
    std::function<void(const QHash<QString, bool> &enabled)> buttonsChanged;
    std::function<void(const QString &item, bool enabled)> setItemEnabled;
    std::function<void()> terminalMenu; // the terminal menu at the mouse position

    // The terminal list of a group (nullopt: the root, every terminal of the operator), all ticked,
    // the device page reloaded with it.
    void LoadTerminalList(std::optional<int> groupId);
    void RefreshDeviceButtons() override;
    QHash<QString, bool> ButtonStates() const;
    int TickedCount() const;

    // Ticks, with the device page told.
    void SetTick(int clientNumber, bool checked);
    void TickAll();
    void InvertTicks();
    // Makes a terminal the current row; false when it is not listed.
    bool SelectTerminal(int clientNumber);

    // S_AddC, S_ModifyC, S_DelC. AddTerminal opens `dialog` (a terminal found by the search, filled in)
    // instead of addTerminalDialog when one is given; the right is checked either way.
    void AddTerminal(const std::function<void(int nextNumber)> &dialog = {});
    bool ModifyTerminal();
    bool DeleteTickedTerminals();

    // A batch command of the terminal bar (S_SyncTime ... S_ReadRecord, S_SetRing).
    bool RunBatchCommand(const QString &item);
    void setRecordDownloadFilter(const TRecordDownloadFilter &filter) { m_filter = filter; }
    const TRecordDownloadFilter &recordDownloadFilter() const { return m_filter; }

    // A single-terminal command on the current row. True when its first step succeeded. Afterwards,
    // however it went, the terminal is reset, BusyFlag clear and the ribbon enabled.
    bool RunTerminalCommand(const QString &item);

    // The device selection: the device page loaded, the selection dialog shown (true when the operator
    // left it with OK), and the batch operation run over the ticked terminals only then.
    bool RunOnSelectedTerminals(int operation, const std::function<bool()> &showSelectionDialog, const TBatchValues &values = {});

    // The terminal cards' commands (the rest of DashboardDeviceCommands is above).
    void OpenDoor() override;
    void ShowTerminalMenu() override;
    void ShowTerminalInformation() override;
    void RunDeviceOperation(int operation) override;

private:
    QString TabText(const char *section, const char *key, const char *defaultText) const;

    OperatorInterface &m_op;
    QPointer<DashboardBridge> m_bridge;
    QHash<int, std::function<void(const TOperationAnswer &)>> m_openers;
    TRecordDownloadFilter m_filter;
};
