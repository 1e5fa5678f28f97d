#include "core/operatorrights.h"
#include "core/barids.h"
#include "core/ribbondeclaration.h"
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

// The bits of a bar's items that the bar's own word governs, as the ribbon declares their rights;
// -1 leaves the item as it is (no right, or one of another word).
QVector<int> BarBits(const QString &bar)
{
    QVector<int> bits;
    const TRibbonBarDeclaration *declared = FindRibbonBar(bar);
    if (!declared)
        return bits;
    for (const TRibbonItemDeclaration &item : declared->items)
        bits << (item.right.word != 0 && item.right.word == declared->word ? item.right.bit : -1);
    return bits;
}

// The declared rights of a bar's items (or of the items outside the bars) whose `word` decides.
template <typename Word> void ApplyItemRights(TRibbonModel &ribbon, const QVector<TRibbonItemDeclaration> &items, Word word)
{
    for (const TRibbonItemDeclaration &item : items) {
        const TItemRight &right = item.right;
        if (right.word == 0 || (right.onlyWithArea && !Bit(word(right.word), 0)))
            continue;
        ribbon.setItemVisible(item.name, Bit(word(right.word), right.bit));
    }
}

const QVector<TRibbonItemDeclaration> &BarItems(const QString &bar)
{
    static const QVector<TRibbonItemDeclaration> none;
    const TRibbonBarDeclaration *declared = FindRibbonBar(bar);
    return declared ? declared->items : none;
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

bool HasItemRight(const QString &item, const TLoginUser &user)
{
    const TRibbonItemDeclaration *declared = FindRibbonItem(item);
    return declared && declared->right.word != 0 && HasPower(declared->right.word, declared->right.bit, user);
}

void ApplyBarRights(TRibbonModel &ribbon, const QString &bar, std::int32_t word)
{
    const QVector<int> bits = BarBits(bar);
    for (int i = 0; i < bits.size(); ++i) {
        if (bits[i] >= 0)
            ribbon.setItemVisibleAt(bar, i, Bit(word, bits[i]));
    }
    ribbon.setBarVisible(bar, Bit(word, 0));
}

void ApplyOperatorRights(TRibbonModel &ribbon, const TLoginUser &user)
{
    // A word whose area is not granted counts as 0: the operators page shows such a word with nothing
    // ticked, so none of its item bits may show anything either.
    const auto word = [&user](int n) { return RightsAreaGranted(user.Power[n]) ? user.Power[n] : 0; };
    const QVector<TRibbonBarDeclaration> &bars = RibbonDeclaration().bars;

    // System management: the settings pages by word 1, scheduling by word 2.
    if (Bit(word(1), 0) || Bit(word(2), 0)) {
        ribbon.setBarVisible(Bar::Settings, true);
        ApplyItemRights(ribbon, BarItems(Bar::Settings), word);
        if (user.Name == AdminOperatorName)
            ribbon.setItemVisible(QStringLiteral("S_ManagerUser"), true);
    } else {
        ribbon.setBarVisible(Bar::Settings, false);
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

    // Statistics: the commands by their bits while the area is granted; the filter editors always.
    if (Bit(word(8), 0)) {
        ribbon.setBarVisible(Bar::Statistics, true);
        ApplyItemRights(ribbon, BarItems(Bar::Statistics), word);
    } else {
        ribbon.setBarVisible(Bar::Statistics, false);
    }
    ribbon.setTabVisible(Tab::Statistics, ribbon.barVisible(Bar::Statistics));

    // Devices. The terminal commands' bar shows while any of its governed commands is granted.
    ApplyBarRights(ribbon, Bar::Terminals, word(9));
    ribbon.setBarVisible(Bar::UsbDisk, Bit(word(10), 10));
    ribbon.setBarVisible(Bar::Monitor, Bit(word(10), 9));
    ApplyItemRights(ribbon, BarItems(Bar::TerminalOperations), word);
    bool anyOperation = false;
    for (const TRibbonItemDeclaration &item : BarItems(Bar::TerminalOperations))
        anyOperation = anyOperation || (item.right.word != 0 && Bit(word(item.right.word), item.right.bit));
    ribbon.setBarVisible(Bar::TerminalOperations, anyOperation);
    // The device menu's commands and the scheduling page's sheets.
    ApplyItemRights(ribbon, RibbonDeclaration().loose, word);
    ribbon.setTabVisible(Tab::Devices, ribbon.barVisible(Bar::Terminals) || ribbon.barVisible(Bar::TerminalOperations)
                                           || ribbon.barVisible(Bar::Monitor) || ribbon.barVisible(Bar::UsbDisk));

    // Data management, then the items that sit on another bar but belong to one of its word's items
    // (the employee export and import).
    ApplyBarRights(ribbon, Bar::DataMaintenance, word(13));
    for (const TRibbonBarDeclaration &bar : bars) {
        if (bar.word == 0)
            continue;
        for (const TRibbonItemDeclaration &item : bar.items)
            if (item.right.word != 0 && item.right.word != bar.word)
                ribbon.setItemVisible(item.name, Bit(word(item.right.word), item.right.bit));
    }
    ribbon.setTabVisible(Tab::Data, ribbon.barVisible(Bar::AttendanceEntries) || ribbon.barVisible(Bar::DataMaintenance));

    // Help.
    ApplyBarRights(ribbon, Bar::Help, word(14));
    ribbon.setTabVisible(Tab::Help, ribbon.barVisible(Bar::Help));

    // Commands that this edition does not offer from the ribbon, whatever the words say.
    for (const TRibbonBarDeclaration &bar : bars)
        for (const TRibbonItemDeclaration &item : bar.items)
            if (!item.offered)
                ribbon.setItemVisible(item.name, false);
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
