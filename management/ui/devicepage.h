#pragma once
// The device tab's work area: the device panel (group tree with its buttons and menu beside the
// terminal grid of the chosen group, the terminal menu) and the real-time monitor's live panel, with
// the ribbon commands of the tab. The logic is management/devices; this page wires widgets to it.
#include "core/ui/tabpage.h"
#include "management/devices/devicegroups.h"
#include "management/devices/devicetab.h"
#include "management/devices/realtimemonitor.h"

#include <QHash>
#include <QPoint>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class TGridModel;
class TGridView;
class TUDiskBar;
class TUdpSearchPanel;
struct TFoundTerminal;
struct TNewTerminalFromSearch;

class TDevicePage : public TTabPage, public TTerminalSelection
{
    Q_OBJECT
public:
    explicit TDevicePage(const TPageContext &context, QWidget *parent = nullptr);
    ~TDevicePage() override;

    QHash<QString, std::function<void()>> ribbonHandlers() override;
    void pageShown() override;
    void pageHidden() override;
    void rightsChanged() override;
    void retranslate() override;

    // The terminal menu on the current terminal (a right click on the grid or on a terminal card).
    void ShowDevicePopupMenu(const QPoint &globalPosition);

    // The device selection for another command: the terminals ticked in TFrmSelectDevice, the batch
    // operation run over them when the dialog was left with OK.
    bool SelectTerminalsAndRun(int operation, const QStringList &employeeIds = {}) override;

    TDeviceTab &Tab() { return *m_tab; }
    TRealTimeMonitor &Monitor() { return *m_monitor; }
    QAction *MenuAction(const QString &name) const { return m_menuActions.value(name); }
    // The enabled state of the ten terminal buttons as last set.
    const QHash<QString, bool> &TerminalButtonsEnabled() const { return m_buttons; }

    // Widgets, by the names the language file and the tests use.
    QStackedWidget *Front = nullptr;
    QWidget *Panel15 = nullptr, *pnl3 = nullptr, *Panel12 = nullptr;
    QTreeWidget *cxTreeView2 = nullptr;
    QLabel *L_groupname = nullptr;
    QLineEdit *E_groupname = nullptr;
    QPushButton *S_newgroup = nullptr, *S_modgroup = nullptr, *S_delgroup = nullptr;
    TGridView *DeviceGrid = nullptr;
    QMenu *dxPopupMenu1 = nullptr, *dxPopupMenu5 = nullptr;
    QWidget *Panel6 = nullptr, *Panel4 = nullptr;
    QLineEdit *R_Userid = nullptr, *R_Name = nullptr, *R_Dept = nullptr;
    QLabel *ImageEn1 = nullptr;
    TGridView *cxGrid1 = nullptr; // the live grid
    QTimer *Timer2 = nullptr;

    // The terminal search (S_SearchC), the USB-disk bar and the photo windows (devicepagetools.cpp).
    TUdpSearchPanel *pnl5 = nullptr;
    TUDiskBar &UDiskBar() { return *m_udisk; }
    void S_SearchCClick();
    void ShowDevicePanel();
    void AddFoundTerminal(const TFoundTerminal &row, const TNewTerminalFromSearch &fields);
    void OpenComparePhotos();
    void OpenTemperaturePhotos();

    // Handlers.
    void cxTreeView2Click();
    void S_newgroupClick();
    void S_modgroupClick();
    void S_delgroupClick();
    void OpenGroupDialog(int opFlag);
    void S_StartClick();
    void S_EndClick();
    void Timer2Timer();
    void cxGrid1CellClick(int row);

private:
    void BuildDevicePanel();
    void BuildMonitorPanel();
    void BuildMenus();
    QWidget *RibbonItem(const QString &name) const;
    void SetItemEnabled(const QString &name, bool enabled);
    void ApplyGroupCommands(GroupCommands commands);
    GroupCommands CurrentGroupCommands() const;
    void MonitorStateChanged(bool running);
    void ShowLiveRows();
    void ReadRecordFilter();
    void GridClicked(const QModelIndex &index);
    void GridMenu(const QPoint &position);

    void BuildSearchAndDiskTools();
    void AddSearchAndDiskHandlers(QHash<QString, std::function<void()>> &handlers);
    void RetranslateSearchAndDiskTools();

    std::unique_ptr<TDeviceTab> m_tab;
    std::unique_ptr<TUDiskBar> m_udisk;
    std::unique_ptr<TRealTimeMonitor> m_monitor;
    std::unique_ptr<TGridModel> m_model;
    std::unique_ptr<TGridModel> m_liveModel;
    std::shared_ptr<void> m_connections; // DM.MemDeviceList observed for the terminal list
    QHash<QString, QAction *> m_menuActions;
    QHash<QString, bool> m_buttons;
    bool m_shown = false;
};

// Registers the device tab's page.
void RegisterDevicePages(TPageRegistry &pages);
