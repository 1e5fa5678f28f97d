#include "core/operatorrights.h"
#include "core/barids.h"
#include "core/tabids.h"

#include <QHash>
#include <QVector>

TLoginUser LoginUser;

namespace {
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

bool Bit(std::int32_t word, int bit)
{
    return bit >= 0 && bit < 32 && ((static_cast<std::uint32_t>(word) >> bit) & 1u) != 0;
}

// Which bit of the word governs each item of a bar; -1 leaves the item as it is. Most bars count
// positions (item i from bit i + 1). The personnel bar follows the check-box meanings, and the
// data-management bar too: by position its items would follow the wrong boxes ("备份数据库" would
// show the operator log and the exit backup would follow the restore right).
QVector<int> BarBits(const TRibbonModel &ribbon, const QString &bar)
{
    if (bar == Bar::Employees)
        return {1, 2, 3, -1, -1, 4, 8, 5, 6};
    if (bar == Bar::DataMaintenance)
        return {1, 2, 6, 7, 5, 8, 9, -1};
    QVector<int> bits;
    for (int i = 0; i < ribbon.barItems(bar).size(); ++i)
        bits << i + 1;
    return bits;
}
} // namespace

const QVector<TRightsArea> &RightsAreas()
{
    static const QVector<TRightsArea> areas = {
        {1,
         S("系统参数"),
         {S("数据库设置"), S("基本参数"), S("考勤参数"), S("部门管理"), S("考勤状态"), S("假类设置"), S("工种设置"),
          S("节假日设置"), S("门禁管理"), S("用户管理")}},
        {2, S("排班管理"), {S("时间段设置"), S("班次设置"), S("人员排班")}},
        {4,
         S("人员管理"),
         {S("增加"), S("修改"), S("删除"), S("调动"), S("设置权限"), S("复制权限"), S("查询"), S("离职管理"),
          S("Show Password")}},
        {5, S("人员通讯管理"), {S("下载人员"), S("下载指纹"), S("上传人员"), S("上传指纹"), S("从设备删除")}},
        {6, S("记录管理"), {S("查询"), S("导出")}},
        {7, S("考勤异常处理"), {S("公出/请假"), S("忘记签到/签退"), S("集体迟到/早退")}},
        {8, S("考勤统计"), {S("统计分析"), S("查询结果"), S("报表预览打印"), S("导出数据"), S("保存结果")}},
        {9, S("设备管理"), {S("增加"), S("修改"), S("删除")}},
        {10,
         S("设备通讯"),
         {S("同步时间"), S("初始化"), S("考勤机参数"), S("打铃设置"), S("读取记录"), S("备份人员"), S("恢复人员"), S("扩展功能"),
          S("实时监控"), S("U 盘管理")}},
        {13,
         S("数据管理"),
         {S("导出记录"), S("导入记录"), S("导出人员"), S("导入人员"), S("清除过期数据"), S("备份数据库"), S("恢复数据库"),
          S("管理日志"), S("记录修改日志")}},
        {14, S("系统帮助"), {S("在线升级"), S("在线提交问题"), S("常见问题"), S("关于软件"), S("帮助文件")}},
    };
    return areas;
}

std::int32_t RightsWordFromBoxes(bool areaTicked, std::uint32_t itemBits)
{
    const std::int32_t word = static_cast<std::int32_t>((itemBits & ~1u) | (areaTicked ? 1u : 0u));
    return word == 1 ? 0 : word;
}

bool RightsAreaGranted(std::int32_t word)
{
    return Bit(word, 0) && word != 1;
}

bool HasPower(int word, int bit, const TLoginUser &user)
{
    if (word < 1 || word > 14)
        return false;
    const std::int32_t value = user.Power[word];
    return RightsAreaGranted(value) && Bit(value, bit);
}

void ApplyBarRights(TRibbonModel &ribbon, const QString &bar, std::int32_t word)
{
    const QVector<int> bits = BarBits(ribbon, bar);
    for (int i = 0; i < bits.size(); ++i) {
        if (bits[i] >= 0)
            ribbon.setItemVisibleAt(bar, i, Bit(word, bits[i]));
    }
    if (bar == Bar::DataMaintenance)
        ribbon.setItemVisible(QStringLiteral("s_cloud"), true);
    if (bar == Bar::Terminals)
        ribbon.setItemVisible(QStringLiteral("S_SearchC"), true);
    ribbon.setBarVisible(bar, Bit(word, 0));
}

void ApplyOperatorRights(TRibbonModel &ribbon, const TLoginUser &user)
{
    // A word whose area is not granted counts as 0: the operators page shows such a word with nothing
    // ticked, so none of its item bits may show anything either.
    const auto word = [&user](int n) { return RightsAreaGranted(user.Power[n]) ? user.Power[n] : 0; };
    const auto show = [&ribbon](const char *item, bool visible) { ribbon.setItemVisible(QString::fromLatin1(item), visible); };
    const QString bar4 = Bar::Settings;

    // System management.
    if (Bit(word(1), 0) || Bit(word(2), 0)) {
        ribbon.setBarVisible(bar4, true);
        for (int i = 0; i <= 7; ++i)
            ribbon.setItemVisibleAt(bar4, i, Bit(word(1), i + 1));
        show("S_AccessSet", Bit(word(1), 9));
        show("S_ManagerUser", Bit(word(1), 10) || user.Name == AdminOperatorName);
        if (Bit(word(2), 0)) {
            show("S_ClassSet", true);
            show("TabSheet27", Bit(word(2), 1));
            show("TabSheet28", Bit(word(2), 2));
            show("TabSheet29", Bit(word(2), 3));
        } else {
            show("S_ClassSet", false);
        }
    } else {
        ribbon.setBarVisible(bar4, false);
    }

    // Personnel.
    ApplyBarRights(ribbon, Bar::Employees, word(4));
    ribbon.setBarVisible(Bar::EmployeeSearch, Bit(word(4), 7));
    ApplyBarRights(ribbon, Bar::EmployeeTransfers, word(5));
    ribbon.setTabVisible(Tab::Personnel, ribbon.barVisible(Bar::Employees) || ribbon.barVisible(Bar::EmployeeTransfers)
                                             || ribbon.barVisible(Bar::EmployeeSearch));

    // Records.
    if (Bit(word(6), 0)) {
        ribbon.setTabVisible(Tab::Records, true);
        ribbon.setBarVisible(Bar::RecordSearch, Bit(word(6), 1));
        ribbon.setBarVisible(Bar::RecordExport, Bit(word(6), 2));
    } else {
        ribbon.setTabVisible(Tab::Records, false);
    }

    // Attendance exceptions.
    ApplyBarRights(ribbon, Bar::AttendanceEntries, word(7));

    // Statistics.
    const QString bar15 = Bar::Statistics;
    if (Bit(word(8), 0)) {
        ribbon.setBarVisible(bar15, true);
        for (int i = 4; i <= 8; ++i)
            ribbon.setItemVisibleAt(bar15, i, Bit(word(8), i - 3));
    } else {
        ribbon.setBarVisible(bar15, false);
    }
    ribbon.setTabVisible(Tab::Statistics, ribbon.barVisible(bar15));

    // Devices.
    ApplyBarRights(ribbon, Bar::Terminals, word(9));
    const std::int32_t w10 = word(10);
    ribbon.setBarVisible(Bar::UsbDisk, Bit(w10, 10));
    ribbon.setBarVisible(Bar::Monitor, Bit(w10, 9));
    show("S_SyncTime", Bit(w10, 1));
    show("S_Set", Bit(w10, 3));
    show("S_SetRing", Bit(w10, 4));
    show("S_ReadNewRec", Bit(w10, 5));
    show("S_ReadRec", Bit(w10, 5));
    show("S_Backup", Bit(w10, 6));
    show("S_Restore", Bit(w10, 7));
    for (const char *item : {"S_Setlan", "S_UnitInfo", "S_OpenDoor", "S_Message", "S_ClearMG"})
        show(item, Bit(w10, 8));
    bool bar18 = false;
    for (int bit : {1, 3, 4, 5, 6, 7})
        bar18 = bar18 || Bit(w10, bit);
    ribbon.setBarVisible(Bar::TerminalOperations, bar18);
    ribbon.setTabVisible(Tab::Devices, ribbon.barVisible(Bar::Terminals) || ribbon.barVisible(Bar::TerminalOperations)
                                           || ribbon.barVisible(Bar::Monitor) || ribbon.barVisible(Bar::UsbDisk));

    // Data management. The employee export and import buttons sit on the personnel bar but belong
    // to this word's items 3 and 4.
    ApplyBarRights(ribbon, Bar::DataMaintenance, word(13));
    show("S_ExportUser", Bit(word(13), 3));
    show("S_ImportUser", Bit(word(13), 4));
    ribbon.setTabVisible(Tab::Data, ribbon.barVisible(Bar::AttendanceEntries) || ribbon.barVisible(Bar::DataMaintenance));

    // Help.
    ApplyBarRights(ribbon, Bar::Help, word(14));
    ribbon.setTabVisible(Tab::Help, ribbon.barVisible(Bar::Help));

    // Commands that this edition does not offer from the ribbon, whatever the words say.
    for (const char *item : {"S_DownUser", "S_DownFP", "S_UPUser", "S_Set", "S_Restore"})
        show(item, false);
}

void ApplyNoOperatorRights(TRibbonModel &ribbon, bool databaseOpen)
{
    ApplyOperatorRights(ribbon, TLoginUser{});
    if (databaseOpen)
        return;
    const QString bar4 = Bar::Settings;
    ribbon.setBarVisible(bar4, true);
    for (const QString &item : ribbon.barItems(bar4))
        ribbon.setItemVisible(item, item == QLatin1String("S_DB"));
}

bool OperatorMay(const QString &item, const TLoginUser &user)
{
    // The same rules that decide what the ribbon shows, on a ribbon of its own, so a command
    // started from anywhere is judged exactly as its button is.
    TRibbonModel ribbon = TRibbonModel::Standard();
    ApplyOperatorRights(ribbon, user);
    return ribbon.itemShown(item);
}

QString DeptSelectionIds(TDeptNodeKind kind, int deptId, bool ticked, const QList<int> &tickedBelow, const TLoginUser &user)
{
    switch (kind) {
    case TDeptNodeKind::FirstNode: return user.DeptS;
    case TDeptNodeKind::Department: {
        QString ids = ticked ? QString::number(deptId) : QStringLiteral("0");
        for (int id : tickedBelow)
            ids += QLatin1Char(',') + QString::number(id);
        return ids;
    }
    case TDeptNodeKind::OtherTopLevel: break;
    }
    return QStringLiteral("-1");
}
