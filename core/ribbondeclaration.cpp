/*
 * Builds the fixed table that describes the ribbon and answers lookups in it by name. Declare
 * fills the tabs, bars, loose items and quick-access buttons through small row helpers;
 * RibbonDeclaration runs it on first use and hands out the same constant object from then on. The
 * two finders scan that object and return pointers into it, so callers must not free the result.
 * Rights appear here only as word and bit numbers: nothing in this code tests them against an
 * operator.
 */
#include "core/ribbondeclaration.h"
#include "core/barids.h"
#include "core/tabids.h"

namespace {

// An item of a bar: caption, icon and right.
TRibbonItemDeclaration Command(const char *name, const char *caption, const char *icon, TItemRight right = {})
{
    // The name goes through fromLatin1 and has to stay within Latin-1. Caption and icon are kept
    // as bare pointers without a copy, so pass string literals, which live as long as the table.
    // Leaving out the right gives word 0, and the unlisted offered flag keeps its default, true.
    return {QString::fromLatin1(name), caption, icon, right};
}

// An editor of a bar (a date, a department picker, a field) that a page reads its filter from.
TRibbonItemDeclaration Editor(const char *name, const char *caption)
{
    return {QString::fromLatin1(name), caption, nullptr, {}};
}

// A command whose button this edition leaves off the ribbon.
TRibbonItemDeclaration NotOffered(TRibbonItemDeclaration item)
{
    // Works on its own copy and changes only the flag, so the right given to Command survives and
    // FindRibbonItem still reports it. TRibbonModel::Standard adds such an item without looking at
    // the flag, so the hiding has to happen elsewhere.
    item.offered = false;
    return item;
}

// The order of the rows matters: the model takes over the order of tabs, bars and items, and
// TRibbonModel::setItemVisibleAt addresses items by position, so moving a row shifts the indexes
// of its neighbours.
TRibbonDeclaration Declare()
{
    TRibbonDeclaration d;
    // Bars name their tab by these same constants. A tab missing here would leave its bars out of
    // reach, because the model treats an unknown tab as not visible.
    d.tabs = {{Tab::Settings, "系统管理"},   {Tab::Personnel, "人员管理"}, {Tab::Devices, "设备管理"}, {Tab::Records, "记录管理"},
              {Tab::Statistics, "考勤统计"}, {Tab::Data, "数据管理"},      {Tab::Help, "系统帮助"}};
    // Each row gives bar, tab, caption, rights word, frameOwn and items. An item's pair is word
    // and bit, and its word may differ from the bar's: S_ModifyU with {4, 2} depends on bit 2 of
    // word 4, value 4, while S_ExportUser on the same bar has {13, 3}, bit 3 of word 13, value 8.
    // Items may share a right, as S_ReadNewRec and S_ReadRec do with {10, 5}.
    d.bars = {
        // The settings pages: shown by words 1 (the pages) or 2 (scheduling).
        {Bar::Settings,
         Tab::Settings,
         "系统设置",
         0,
         false,
         {Command("S_DB", "数据库设置", "network-server", {1, 1}),
          Command("S_SystemPara", "基本参数", "preferences-system", {1, 2}),
          Command("S_AttPara", "考勤参数", "preferences-other", {1, 3}), Command("S_Dept", "部门管理", "folder", {1, 4}),
          Command("S_Status", "考勤状态", "preferences-desktop-keyboard", {1, 5}),
          Command("S_LeaveClass", "假类设置", "appointment-missed", {1, 6}),
          Command("S_WorkCode", "工作代码", "insert-text", {1, 7}), Command("S_Holiday", "节假日", "x-office-calendar", {1, 8}),
          Command("S_ClassSet", "排班管理", "appointment-new", {2, 0}),
          Command("S_AccessSet", "门禁管理", "security-high", {1, 9}),
          Command("S_ManagerUser", "用户管理", "preferences-desktop-personal", {1, 10})}},
        {Bar::Shell,
         Tab::Settings,
         "系统",
         0,
         true,
         {Command("S_Guide", "首页导航", "go-home"), Command("S_ModifyPWD", "修改密码", "dialog-password"),
          Command("S_Lock", "锁定管理员", "system-lock-screen"), Command("S_ReLoad", "注销管理员", "system-log-out"),
          Command("S_Exit", "退出系统", "system-shutdown")}},
        // The employee commands follow the check boxes' meanings, not their positions; export and
        // import belong to the data-management word.
        {Bar::Employees,
         Tab::Personnel,
         "人员",
         4,
         false,
         {Command("S_AddU", "添加人员", "list-add", {4, 1}), Command("S_ModifyU", "修改人员", "document-properties", {4, 2}),
          Command("S_DelU", "删除人员", "edit-delete", {4, 3}), Command("S_ExportUser", "导出人员", "document-save-as", {13, 3}),
          Command("S_ImportUser", "导入人员", "document-open", {13, 4}), Command("S_Move", "人员调动", "go-jump", {4, 4}),
          Command("S_Leaving", "离职", "user-offline", {4, 8}), Command("S_SetPower", "设备权限", "security-medium", {4, 5}),
          Command("S_Copypower", "复制权限", "edit-copy", {4, 6})}},
        {Bar::EmployeeTransfers,
         Tab::Personnel,
         "设备传输",
         5,
         false,
         {NotOffered(Command("S_DownUser", "下载人员", "go-down", {5, 1})),
          NotOffered(Command("S_DownFP", "下载指纹", "go-bottom", {5, 2})),
          NotOffered(Command("S_UPUser", "上传人员", "go-up", {5, 3})), Command("S_UpFP", "上传指纹", "go-top", {5, 4}),
          Command("S_DelU2", "删除设备人员", "user-trash", {5, 5})}},
        {Bar::EmployeeSearch,
         Tab::Personnel,
         "查询",
         0,
         false,
         {Editor("E_Dept3", "部门"), Editor("E_Uid", "工号"), Editor("E_Umachine", "设备"),
          Command("S_SearchU", "查询", "edit-find"), Command("S_AllU", "全部选择", "system-users"),
          Command("S_NoneU", "取消选择", "edit-clear")}},
        // The search for terminals is offered to everyone who sees the bar.
        {Bar::Terminals,
         Tab::Devices,
         "设备",
         9,
         false,
         {Command("S_AddC", "添加设备", "list-add", {9, 1}), Command("S_ModifyC", "修改设备", "document-properties", {9, 2}),
          Command("S_DelC", "删除设备", "edit-delete", {9, 3}), Command("S_SearchC", "搜索设备", "system-search")}},
        // Shown while any of its governed commands is granted.
        {Bar::TerminalOperations,
         Tab::Devices,
         "设备操作",
         0,
         false,
         {Command("S_SyncTime", "同步时间", "appointment-soon", {10, 1}), Command("S_Init", "初始化", "edit-clear-all"),
          NotOffered(Command("S_Set", "设备参数", "preferences-desktop-peripherals", {10, 3})),
          Command("S_SetRing", "定时响铃", "preferences-system-notifications", {10, 4}),
          Command("S_ReadNewRec", "下载新记录", "mail-send-receive", {10, 5}),
          Command("S_ReadRec", "下载全部记录", "folder-download", {10, 5}), Command("S_DelRec", "清除记录", "edit-clear"),
          Command("S_Backup", "备份设备", "document-save", {10, 6}),
          NotOffered(Command("S_Restore", "恢复设备", "document-revert", {10, 7})), Editor("E_From3", "从"),
          Editor("E_To3", "到"), Editor("E_Uid3", "工号"), Command("S_ReadRecord", "按时间下载", "folder-saved-search")}},
        {Bar::Monitor,
         Tab::Devices,
         "实时监控",
         0,
         false,
         {Command("S_Start", "开始监控", "media-playback-start"), Command("S_End", "停止监控", "media-playback-stop")}},
        {Bar::UsbDisk,
         Tab::Devices,
         "U盘",
         0,
         false,
         {Editor("C_U", "U盘"), Command("U_Refresh", "刷新", "view-refresh"), Command("U_excute", "导入人员", "contact-new"),
          Command("U_Record", "导入记录", "document-open"), Command("U_Restore", "恢复", "document-revert"),
          Command("U_Backup", "备份", "drive-removable-media")}},
        {Bar::RecordSearch,
         Tab::Records,
         "查询",
         0,
         false,
         {Editor("E_From", "从"), Editor("E_To", "到"), Editor("E_Dept", "部门"), Editor("E_User", "人员"),
          Editor("E_RecordFlag", "记录类型"), Editor("E_deviceno", "设备号"), Command("S_Search", "查询", "edit-find")}},
        {Bar::RecordExport,
         Tab::Records,
         "导出",
         0,
         false,
         {Editor("E_Field", "导出字段"), Editor("E_Format", "格式"), Editor("E_DTFormat", "时间格式"),
          Editor("E_Space", "分隔符"), Editor("E_SLength", "状态长度"), Editor("E_ULength", "工号长度"),
          Command("S_Export", "导出记录", "document-save-as"), Command("S_ClearInvalid", "清除无效记录", "edit-clear")}},
        {Bar::Statistics,
         Tab::Statistics,
         "统计",
         0,
         false,
         {Editor("E_From2", "从"), Editor("E_To2", "到"), Editor("E_Dept2", "部门"), Editor("E_User2", "人员"),
          Command("S_Check", "考勤计算", "system-run", {8, 1}), Command("S_Select", "查询结果", "view-restore", {8, 2}),
          Command("S_Report", "考勤报表", "document-print-preview", {8, 3}),
          Command("S_ExportData", "导出数据", "x-office-spreadsheet", {8, 4}),
          Command("S_SaveResult", "保存结果", "document-save", {8, 5})}},
        {Bar::AttendanceEntries,
         Tab::Data,
         "考勤处理",
         7,
         false,
         {Command("S_Leave", "请假登记", "appointment-missed", {7, 1}),
          Command("S_ForgetAtt", "忘签到", "appointment-new", {7, 2}),
          Command("S_GroupAtt", "集体迟到早退", "system-users", {7, 3})}},
        // By meaning too: by position the items would follow the wrong boxes (the database backup
        // would show the operator log). The cloud migration is offered to everyone who sees the bar.
        {Bar::DataMaintenance,
         Tab::Data,
         "数据维护",
         13,
         false,
         {Command("S_ExportRecord", "导出记录", "document-send", {13, 1}),
          Command("S_ImportRecord", "导入记录", "document-open", {13, 2}),
          Command("S_BackupToDB", "备份数据库", "document-save", {13, 6}),
          Command("S_RestoreFromDB", "恢复数据库", "document-revert", {13, 7}),
          Command("S_DeleteDB", "清理数据", "user-trash-full", {13, 5}),
          Command("S_ManagerLog", "操作日志", "x-office-document", {13, 8}),
          Command("S_ModifyLog", "修改日志", "accessories-text-editor", {13, 9}), Command("s_cloud", "云迁移", "folder-remote")}},
        {Bar::Help,
         Tab::Help,
         "帮助",
         14,
         false,
         {Command("S_UpdateProg", "在线升级", "system-software-update", {14, 1}),
          Command("S_AskQuestion", "提交问题", "mail-send", {14, 2}), Command("S_Question", "常见问题", "help-faq", {14, 3}),
          Command("S_About", "关于", "help-about", {14, 4}), Command("S_Help", "帮助", "help-browser", {14, 5})}},
    };
    // The device menu's commands that have a right of their own (the others borrow one of these, see
    // devicecomm/deviceoperations.h), and the scheduling page's sheets.
    const TItemRight extendedCommands{10, 8};
    // These items share bit 8 of word 10, value 256, so that right is granted or refused for all
    // of them together. No bar shows them, hence no caption or icon, but they must be listed for
    // FindRibbonItem and the model to know them.
    for (const char *item : {"S_Setlan", "S_UnitInfo", "S_OpenDoor", "S_Message", "S_ClearMG"})
        d.loose.push_back({QString::fromLatin1(item), nullptr, nullptr, extendedCommands});
    // Sheets 1 to 3 become TabSheet27, TabSheet28 and TabSheet29 and take bits 1, 2 and 3 of word
    // 2. The final true is onlyWithArea, which ties judging them to bit 0 of that word.
    for (int sheet = 1; sheet <= 3; ++sheet)
        d.loose.push_back({QStringLiteral("TabSheet%1").arg(26 + sheet), nullptr, nullptr, {2, sheet, true}});
    // TRibbonModel::Standard does not pass these on, so the model it builds does not hold them and
    // itemShown answers false for both; FindRibbonItem does find them.
    d.quickAccess = {Command("S_Home", "首页", "go-home"), Command("S_Language", "语言", "preferences-desktop-locale")};
    return d;
}

} // namespace

const TRibbonDeclaration &RibbonDeclaration()
{
    // Built on the first call, and only once even if several threads arrive together. The object
    // is const and never rebuilt, which keeps the pointers from the finders valid until static
    // objects are destroyed at exit.
    static const TRibbonDeclaration declaration = Declare();
    return declaration;
}

// Compares names exactly, including letter case. It also finds the frame's own bar, which
// TRibbonModel::Standard leaves out, so a hit here does not mean the model has the bar.
const TRibbonBarDeclaration *FindRibbonBar(const QString &bar)
{
    for (const TRibbonBarDeclaration &b : RibbonDeclaration().bars)
        if (b.bar == bar)
            return &b;
    return nullptr;
}

// Bars are searched first, then loose items, then quick-access buttons, and the first match wins:
// a name used twice would hide the later row, so names must be unique across all three. Letter
// case counts, as in s_cloud with its small s.
const TRibbonItemDeclaration *FindRibbonItem(const QString &name)
{
    const TRibbonDeclaration &d = RibbonDeclaration();
    for (const TRibbonBarDeclaration &b : d.bars)
        for (const TRibbonItemDeclaration &item : b.items)
            if (item.name == name)
                return &item;
    for (const QVector<TRibbonItemDeclaration> *list : {&d.loose, &d.quickAccess})
        for (const TRibbonItemDeclaration &item : *list)
            if (item.name == name)
                return &item;
    return nullptr;
}
