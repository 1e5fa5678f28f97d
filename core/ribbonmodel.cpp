#include "core/ribbonmodel.h"
#include "core/barids.h"
#include "core/tabids.h"

#include <QDebug>

void TRibbonModel::addTab(const QString &tab)
{
    if (!m_tabs.contains(tab))
        m_tabOrder << tab;
    m_tabs.insert(tab, true);
}

void TRibbonModel::addBar(const QString &bar, const QString &tab, const QStringList &items)
{
    if (!m_bars.contains(bar))
        m_barOrder << bar;
    m_bars.insert(bar, BarEntry{tab, items, true});
    for (const QString &item : items)
        m_items.insert(item, Item{bar, true});
}

void TRibbonModel::addLooseItem(const QString &item)
{
    m_items.insert(item, Item{{}, true});
}

QStringList TRibbonModel::barNames(const QString &tab) const
{
    QStringList names;
    for (const QString &bar : m_barOrder) {
        if (m_bars.value(bar).tab == tab)
            names << bar;
    }
    return names;
}

QStringList TRibbonModel::barItems(const QString &bar) const
{
    return m_bars.value(bar).items;
}

QString TRibbonModel::barTab(const QString &bar) const
{
    return m_bars.value(bar).tab;
}

bool TRibbonModel::tabVisible(const QString &tab) const
{
    return m_tabs.value(tab, false);
}

void TRibbonModel::setTabVisible(const QString &tab, bool visible)
{
    auto it = m_tabs.find(tab);
    if (it == m_tabs.end()) {
        qWarning() << "ribbon: no tab" << tab;
        return;
    }
    *it = visible;
}

bool TRibbonModel::barVisible(const QString &bar) const
{
    return m_bars.value(bar).visible && m_bars.contains(bar);
}

void TRibbonModel::setBarVisible(const QString &bar, bool visible)
{
    auto it = m_bars.find(bar);
    if (it == m_bars.end()) {
        qWarning() << "ribbon: no bar" << bar;
        return;
    }
    it->visible = visible;
}

bool TRibbonModel::itemVisible(const QString &item) const
{
    return m_items.contains(item) && m_items.value(item).visible;
}

void TRibbonModel::setItemVisible(const QString &item, bool visible)
{
    auto it = m_items.find(item);
    if (it == m_items.end()) {
        qWarning() << "ribbon: no item" << item;
        return;
    }
    it->visible = visible;
}

void TRibbonModel::setItemVisibleAt(const QString &bar, int index, bool visible)
{
    const QStringList items = barItems(bar);
    if (index < 0 || index >= items.size()) {
        qWarning() << "ribbon: no item" << index << "on" << bar;
        return;
    }
    setItemVisible(items.at(index), visible);
}

bool TRibbonModel::itemShown(const QString &item) const
{
    if (!itemVisible(item))
        return false;
    const QString bar = m_items.value(item).bar;
    if (bar.isEmpty())
        return true;
    return barVisible(bar) && tabVisible(barTab(bar));
}

TRibbonModel TRibbonModel::Standard()
{
    TRibbonModel ribbon;
    // Tabs in ribbon order.
    for (const QString &tab : {Tab::Settings, Tab::Personnel, Tab::Devices, Tab::Records, Tab::Statistics, Tab::Data, Tab::Help})
        ribbon.addTab(tab);

    const auto bar = [&ribbon](const QString &name, const QString &tab, const QStringList &items) {
        ribbon.addBar(name, tab, items);
    };
    bar(Bar::Settings, Tab::Settings,
        {"S_DB", "S_SystemPara", "S_AttPara", "S_Dept", "S_Status", "S_LeaveClass", "S_WorkCode", "S_Holiday", "S_ClassSet",
         "S_AccessSet", "S_ManagerUser"});
    bar(Bar::Employees, Tab::Personnel,
        {"S_AddU", "S_ModifyU", "S_DelU", "S_ExportUser", "S_ImportUser", "S_Move", "S_Leaving", "S_SetPower", "S_Copypower"});
    bar(Bar::EmployeeTransfers, Tab::Personnel, {"S_DownUser", "S_DownFP", "S_UPUser", "S_UpFP", "S_DelU2"});
    bar(Bar::EmployeeSearch, Tab::Personnel, {"E_Dept3", "E_Uid", "E_Umachine", "S_SearchU"});
    bar(Bar::Terminals, Tab::Devices, {"S_AddC", "S_ModifyC", "S_DelC", "S_SearchC"});
    bar(Bar::TerminalOperations, Tab::Devices,
        {"S_SyncTime", "S_Init", "S_Set", "S_SetRing", "S_ReadNewRec", "S_ReadRec", "S_DelRec", "S_Backup", "S_Restore",
         "E_From3", "E_To3", "E_Uid3", "S_ReadRecord"});
    bar(Bar::Monitor, Tab::Devices, {"S_Start", "S_End"});
    bar(Bar::UsbDisk, Tab::Devices, {"C_U", "U_Refresh", "U_excute", "U_Record", "U_Restore", "U_Backup"});
    bar(Bar::RecordSearch, Tab::Records, {"E_From", "E_To", "E_Dept", "E_User", "E_RecordFlag", "E_deviceno", "S_Search"});
    bar(Bar::RecordExport, Tab::Records,
        {"E_Field", "E_Format", "E_DTFormat", "E_Space", "E_SLength", "E_ULength", "S_Export", "S_ClearInvalid"});
    bar(Bar::Statistics, Tab::Statistics,
        {"E_From2", "E_To2", "E_Dept2", "E_User2", "S_Check", "S_Select", "S_Report", "S_ExportData", "S_SaveResult"});
    bar(Bar::AttendanceEntries, Tab::Data, {"S_Leave", "S_ForgetAtt", "S_GroupAtt"});
    bar(Bar::DataMaintenance, Tab::Data,
        {"S_ExportRecord", "S_ImportRecord", "S_BackupToDB", "S_RestoreFromDB", "S_DeleteDB", "S_ManagerLog", "S_ModifyLog",
         "s_cloud"});
    bar(Bar::Help, Tab::Help, {"S_UpdateProg", "S_AskQuestion", "S_Question", "S_About", "S_Help"});

    // The terminal commands of the device context menu and the scheduling page's tab sheets.
    for (const char *item :
         {"S_Setlan", "S_UnitInfo", "S_OpenDoor", "S_Message", "S_ClearMG", "TabSheet27", "TabSheet28", "TabSheet29"})
        ribbon.addLooseItem(QString::fromLatin1(item));
    return ribbon;
}
