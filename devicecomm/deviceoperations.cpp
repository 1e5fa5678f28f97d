#include "devicecomm/deviceoperations.h"

#include "attendance/rules.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
#include "core/progress.h"
#include "core/settings.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/downloadschedule.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/persontransfer.h"
#include "devicecomm/recorddownload.h"
#include "devicecomm/recordexport.h"
#include "devicecomm/settingswrappers.h"
#include "devicecomm/terminalparams.h"
#include "devicecomm/terminalrow.h"
#include "platform/appdir.h"

#include <functional>

namespace {

QString Resource(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Resource"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

bool MTypeStartsWithAny(std::initializer_list<const char *> prefixes)
{
    for (const char *p : prefixes)
        if (CurrentTerminal.MType.startsWith(QLatin1String(p)))
            return true;
    return false;
}

bool MTypeContainsAny(std::initializer_list<const char *> parts)
{
    for (const char *p : parts)
        if (CurrentTerminal.MType.contains(QLatin1String(p)))
            return true;
    return false;
}

bool Supports(ModelFeature feature)
{
    return ModelSupports(CurrentTerminal.MType, feature);
}

// Real-time sending of records switched on through the second basic configuration.
bool StartRealTimeSending(const QString &label)
{
    if (!GetBasicConfig2(label))
        return false;
    if (BasicConfig2[4] == 1)
        return true;
    BasicConfig2[4] = 1;
    if (SetBasicConfig2(label))
        return true;
    LogMessageLine(label, "Msg13", "设置考勤机高级参数失败");
    return false;
}

// A routine of the batch that takes no dialog values.
template <bool (*Routine)(const QString &)> bool Plain(const QString &label, const TBatchValues &)
{
    return Routine(label);
}

struct BatchOperation
{
    int op;
    const char *titleKey;
    const char *titleDefault;
    std::function<bool(const QString &label, const TBatchValues &values)> routine;
    std::function<bool()> capable; // empty: every model
};

const std::vector<BatchOperation> &BatchOperations()
{
    static const std::vector<BatchOperation> ops = {
        {doBackupUsers,
         "BackupUser",
         "备份人员信息",
         [](const QString &label, const TBatchValues &) { return BackupDeviceUsers(label, 0); },
         {}},
        {doDownloadTemplates,
         "DownloadFP",
         "下载人员指纹",
         [](const QString &label, const TBatchValues &values) { return DownloadUserTemplates(label, values.employees); },
         {}},
        {doUploadUsers,
         "UploadUser",
         "上传人员资料",
         [](const QString &label, const TBatchValues &values) { return UploadUsers(label, 0, values.employees); },
         {}},
        {doUploadUsersWithTemplates,
         "UploadFP",
         "上传人员及指纹",
         [](const QString &label, const TBatchValues &values) { return UploadUsers(label, 1, values.employees); },
         {}},
        {doDeleteUsers,
         "DeleteUser",
         "从设备删除人员",
         [](const QString &label, const TBatchValues &values) { return DeleteUsersFromDevice(label, values.employees); },
         {}},
        {doBackupUsersWithTemplates,
         "BackupUser",
         "备份人员信息",
         [](const QString &label, const TBatchValues &) { return BackupDeviceUsers(label, 1); },
         {}},
        {doRestoreUsers,
         "RestoreUser",
         "恢复人员信息",
         [](const QString &label, const TBatchValues &) { return RestoreDeviceUsers(label, 1); },
         {}},
        {doUpdateAccess, "UpdateAccessPower", "更新门禁设置到终端", Plain<UploadAccessSettings>,
         [] {
             return Supports(ModelFeature::AccessBellsMessages) || MTypeContainsAny({"J8LUMA", "KO-E6"});
         }},
        {doReadNewRecords, "ReadNewRecord", "读取新记录", Plain<DownloadNewRecords>, {}},
        {doReadAllRecords, "ReadRecord", "读取全部记录", Plain<DownloadAllRecords>, {}},
        {doReadRecordsByUser, "ReadRecord", "读取记录", Plain<DownloadRecordsByUserAndTime>,
         [] { return Supports(ModelFeature::FirmwareUpload); }},
        {doSyncTime,
         "SyncTime",
         "同步考勤机时间",
         [](const QString &label, const TBatchValues &) { return SyncDeviceTime(label, CurrentTerminal.SID); },
         {}},
        {doInitDevice, "InitDevice", "初始化考勤机", Plain<InitializeDevice>, {}},
        {doSetParameters,
         "SetDevicePara",
         "设置考勤机参数",
         [](const QString &label, const TBatchValues &values) {
             TFrmSetValues parameters = values.parameters;
             return WriteDeviceParameters(label, parameters);
         },
         {}},
        {doSetBells, "SetRingPara", "设置打铃时间",
         [](const QString &label, const TBatchValues &values) { return UploadBellTimes(label, values.bells); },
         [] { return Supports(ModelFeature::AccessBellsMessages) && !CurrentTerminal.MType.startsWith(QLatin1String("Z4")); }},
        {doClearRecords, "ClearRecord", "清除考勤记录", Plain<ClearDeviceRecords>, {}},
        {doUpdateStatus, "UpdateStatus", "更新考勤状态", Plain<UploadStatusList>,
         [] {
             return !(CurrentTerminal.MType.startsWith(QLatin1String("UKTA")) || Supports(ModelFeature::NoMessagesNoStatusTable));
         }},
        {doStartRealTime, nullptr, nullptr, Plain<StartRealTimeSending>, {}},
    };
    return ops;
}

const BatchOperation *FindBatchOperation(int op)
{
    for (const BatchOperation &b : BatchOperations())
        if (b.op == op)
            return &b;
    return nullptr;
}

QString OperationTitle(const BatchOperation *b)
{
    if (!b)
        return {};
    if (b->op == doStartRealTime)
        return RibbonCaption(QStringLiteral("S_Start"))
            .replace(QLatin1String("\r\n"), QLatin1String(" "))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return Resource(b->titleKey, b->titleDefault);
}

QString TerminalLabel(TDataSet &row, QChar open, QChar close)
{
    return row.fieldByName(QStringLiteral("clientnumber")).asString() + open
           + row.fieldByName(QStringLiteral("clientname")).asString() + close;
}

void ForgetTerminal()
{
    ResetCurrentDevice();
    CurrentTerminal.IsLinked = false;
}

QString EndText()
{
    return BusyFlag ? Resource("CommProcess2", "操作完成") : Resource("CommProcess3", "操作被终止");
}

void PushCounters()
{
    if (DeviceCommEvents.pushCardDeviceChange)
        DeviceCommEvents.pushCardDeviceChange(2, CurrentClientNumber, QStringLiteral("1"));
}

// One checked terminal of a batch.
void RunOnTerminal(int op, const BatchOperation *b, const QString &title, const QString &label, const TBatchValues &values)
{
    const bool gaugeSteps = op >= 30;
    auto step = [&] {
        if (gaugeSteps)
            StepProgressGauge();
    };
    DeviceOperator().ProgressLabel(Resource("CurrentUnit", "正在处理终端：") + label);
    DM->MemUser.close();
    DM->MemUser.open();
    LoadCurrentTerminal(DM->MemDeviceCard);
    if (op < 30)
        LogPlainLine(StampedLine(title + QLatin1Char(' ') + label));
    if (!ConnectCurrentDevice()) {
        LogMessageLine(label, "Msg42", "连接不到机器");
        step();
        return;
    }
    if (CurrentTerminal.DeviceType != 0) {
        step();
        return;
    }
    if (!GetBasicConfig(label)) {
        LogMessageLine(label, "Msg42", "连接不到机器");
        step();
        ForgetTerminal();
        return;
    }
    if (op == doDownloadTemplates && Supports(ModelFeature::CardOnly)) {
        // Card-only terminals hold no templates: passed over without a line.
        step();
        ForgetTerminal();
        return;
    }
    if (b && b->capable && !b->capable()) {
        LogMessageLine(label, "Msg99", "该机型无此功能");
        step();
        ForgetTerminal();
        return;
    }
    const bool ok = b ? b->routine(label, values) : true;
    if (b && ok && op != doReadRecordsByUser)
        WriteOperatorLog(LoginUser.ID, title + QLatin1Char(' ') + label);
    if (op >= 1 && op <= 9) {
        SaveDeviceCounts();
        PushCounters();
    } else if (op == doInitDevice) {
        WriteTerminalRow(CurrentTerminal.SID, {{QStringLiteral("usercount"), 0},
                                               {QStringLiteral("tmpcount"), 0},
                                               {QStringLiteral("recordcount"), 0},
                                               {QStringLiteral("passwordcount"), 0},
                                               {QStringLiteral("cardcount"), 0}});
        PushCounters();
        // These models restart after an initialisation; give them time before the next terminal.
        if (Supports(ModelFeature::StatusSwitchByWeekday))
            for (int k = 0; k < 50; ++k) {
                ProcessMessages();
                DelayWithMessages(50);
            }
    }
    ForgetTerminal();
    step();
}

} // namespace

QString CheckedTerminalList(const QStringList &labels, int checkedCount)
{
    const int columns = checkedCount <= 40 ? 1 : checkedCount <= 80 ? 2 : checkedCount <= 120 ? 3 : checkedCount <= 160 ? 4 : 5;
    QString list = QStringLiteral("\r\n");
    int count = 0;
    for (const QString &label : labels) {
        ++count;
        if (count > 10) {
            list += QStringLiteral("......\r\n");
            break;
        }
        list += label + (count % columns == 0 ? QStringLiteral("\r\n") : QStringLiteral(" , "));
    }
    if (list.endsWith(QLatin1Char(' ')))
        list += QStringLiteral("\r\n");
    return list;
}

void RunDeviceOperation(int operation, OperatorInterface &op, bool confirmed, const TBatchValues &values)
{
    // A command that comes while another long operation runs (its waits handle events) starts nothing.
    if (ClosingFlag || BusyFlag)
        return;
    TDeviceOperatorScope scope(op);
    const int n = CountCheckedDevices();
    if (n == 0) {
        if (!confirmed)
            op.Inform(MsgBoxCaption, MessageText("Msg40", "尚未选择考勤机！"));
        return;
    }
    if (operation >= doDownloadTemplates && operation <= doDeleteUsers && values.employees.isEmpty()) {
        if (!confirmed)
            op.Inform(MsgBoxCaption, Resource("NoSelected", "尚未选择人员！"));
        return;
    }
    TMemTable &cards = DM->MemDeviceCard;
    if (!confirmed) {
        QStringList labels;
        for (cards.first(); !cards.eof() && labels.size() <= 10; cards.next())
            if (cards.fieldByName(QStringLiteral("checked")).asBoolean())
                labels << TerminalLabel(cards, QLatin1Char('('), QLatin1Char(')'));
        const QString question =
            FormatText(MessageText("Msg00", "本操作将处理所有选择的机器：%s确定要继续吗？"), {CheckedTerminalList(labels, n)});
        if (!op.Confirm(SureBoxCaption, question))
            return;
    }

    // The question handled events too: an operation may have started meanwhile.
    if (ClosingFlag || BusyFlag)
        return;
    const BatchOperation *b = FindBatchOperation(operation);
    const QString title = OperationTitle(b);
    op.BeginProgress(title, operation >= 30 ? n : 0);

    for (cards.first(); !cards.eof() && op.KeepGoing(); cards.next()) {
        if (!cards.fieldByName(QStringLiteral("checked")).asBoolean())
            continue;
        const QString label = TerminalLabel(cards, QLatin1Char('('), QLatin1Char(')'));
        CurrentClientNumber = cards.fieldByName(QStringLiteral("clientnumber")).asString();
        RunOnTerminal(operation, b, title, label, values);
    }

    if (BusyFlag && operation == doStartRealTime)
        RealTimeStarted = true;
    op.EndProgress(EndText());
    if (operation >= doBackupUsers && operation <= doDeleteUsers && !confirmed && DeviceCommEvents.refreshEmployees)
        DeviceCommEvents.refreshEmployees();
    if (operation == doStartRealTime)
        op.CloseProgress();
}

namespace {

// The condition of a single operation on the loaded terminal's model.
bool TerminalOperationCapable(int op)
{
    switch (op) {
    case toOpenDoor: return Supports(ModelFeature::RemoteDoorOpening);
    case toMessages: return Supports(ModelFeature::AccessBellsMessages) && !Supports(ModelFeature::NoMessagesNoStatusTable);
    case toClearAdmins:
        return !(Supports(ModelFeature::ClearAdminsRefused) && !CurrentTerminal.MType.startsWith(QLatin1String("J347")));
    case toMachineNumber: return !MTypeStartsWithAny({"B3", "D2", "L7", "D6O", "DYO", "J8LUMA", "KO-E6"});
    case toAdminCard: return Supports(ModelFeature::AdminCard);
    case toComparePhotos: return Supports(ModelFeature::ComparisonPhotos);
    case toGprs: return Supports(ModelFeature::Gprs);
    case toFirmware: return Supports(ModelFeature::FirmwareUpload) && !(CurrentTerminal.Mode == 3 && MTypeContainsAny({"RU19E"}));
    case toStatusSwitch: return Supports(ModelFeature::StatusSwitchBySlot) || Supports(ModelFeature::StatusSwitchByWeekday);
    case toTemperaturePhotos: return Supports(ModelFeature::TemperaturePhotos);
    default: return true;
    }
}

// The firmware files each model takes.
QString FirmwareFileFilter()
{
    const QString aup = QStringLiteral("Firmware file (*.aup)");
    const QString zip = QStringLiteral("Firmware file (*.zip)");
    if (MTypeStartsWithAny({"YUMOR", "YU38", "YI71", "SUXO", "Z6"}))
        return aup;
    if (CurrentTerminal.MType.startsWith(QLatin1String("J8QEX")))
        return CurrentTerminal.FirmwareVersion.mid(3, 2) == QLatin1String("A4") ? aup : zip;
    return zip;
}

bool FirstRequest(int op, const QString &label, OperatorInterface &operatorInterface)
{
    switch (op) {
    case toNetwork:
        if (!GetDeviceNetConfig(label))
            return false;
        if (CurrentNetConfig[25] >= 3 && CurrentNetConfig[25] <= 7)
            return GetDeviceWifi(label, CurrentWifiName, CurrentWifiPassword);
        return true;
    case toOpenDoor: return OpenDeviceDoor(label);
    case toClearAdmins: return ClearDeviceAdmins(label);
    case toMachineNumber: return GetDeviceMachineId(label);
    case toAdminCard: return GetDeviceAdminCard(label);
    case toGprs:
        if (GetDeviceGprs(CurrentGprsConfig, label))
            return true;
        // The terminal answers its GPRS settings in a block whose fields this program does not know;
        // rather than show guessed fields and write them back, the operator is told why nothing opens.
        operatorInterface.Inform(MsgBoxCaption,
                                 label + MessageText("GprsNotExchanged", "：本软件无法读取此终端的GPRS设置，请在终端上设置。"));
        return false;
    default: return true;
    }
}

} // namespace

bool ConnectForOperation(int operation, OperatorInterface &op)
{
    if (ClosingFlag || BusyFlag)
        return false;
    TDeviceOperatorScope scope(op);
    op.SetBusy(true);
    BusyFlag = true;
    bool result = false;
    TMemTable &cards = DM->MemDeviceCard;
    LoadCurrentTerminal(cards);
    const QString label = TerminalLabel(cards, QLatin1Char('('), QLatin1Char(')'));
    if (!ConnectCurrentDevice()) {
        op.Inform(MsgBoxCaption, MessageText("Msg42", "连接不到机器"));
    } else if (CurrentTerminal.DeviceType != 0) {
        // Not a terminal these operations talk to; it stays loaded, without a message.
    } else if (!GetBasicConfig(label)) {
        ForgetTerminal();
    } else if (!TerminalOperationCapable(operation)) {
        ForgetTerminal();
        op.Inform(MsgBoxCaption, label + MessageText("Msg99", "该机型无此功能"));
    } else if (operation == toFirmware) {
        const QString file = op.ChooseOpenFile(QString(), FirmwareFileFilter(), AppDir());
        if (file.isEmpty()) {
            ForgetTerminal();
        } else {
            result = UploadFirmware(label, file);
            if (!result)
                ForgetTerminal();
        }
    } else {
        result = FirstRequest(operation, label, op);
        if (!result)
            ForgetTerminal();
    }
    BusyFlag = false;
    op.SetBusy(false);
    return result;
}

void StopRealTimeMonitor()
{
    RealTimeStarted = false;
}

bool AutoReadNewRecords(OperatorInterface &op, const QTime &now)
{
    // The timer ticks every second; a tick that comes late still takes the time it skipped.
    static QTime previousTick;
    const QTime previous = std::exchange(previousTick, now);
    const auto schedule = [] { ScheduleNextDownload(DeviceCommEvents.armDownloadTimer); };
    if (!ScheduledDownloadDue(previous, now, BaseSet.NextDownloadTime)) {
        if (DeviceCommEvents.armDownloadTimer)
            DeviceCommEvents.armDownloadTimer(true);
        return false;
    }
    if (BusyFlag || (DeviceCommEvents.realTimeMonitorRunning && DeviceCommEvents.realTimeMonitorRunning())) {
        schedule();
        return false;
    }
    TQuery terminals(DM);
    terminals.setSql(QStringLiteral("Select * from FingerClient where deviceflag<>1 order by ClientNumber"));
    if (!terminals.open() || terminals.isEmpty()) {
        schedule();
        return false;
    }
    TDeviceOperatorScope scope(op);
    const QString title = Resource("ReadNewRecord", "读取新记录");
    op.BeginProgress(title, 0);
    for (terminals.first(); !terminals.eof() && op.KeepGoing(); terminals.next()) {
        const QString label = TerminalLabel(terminals, QLatin1Char('['), QLatin1Char(']'));
        op.ProgressLabel(Resource("CurrentUnit", "正在处理终端：") + label);
        op.ProgressLine(StampedLine(title + QLatin1Char(' ') + label));
        LoadCurrentTerminal(terminals);
        if (ConnectCurrentDevice()) {
            if (CurrentTerminal.DeviceType == 0)
                DownloadNewRecords(label);
            ForgetTerminal();
        } else {
            LogMessageLine(label, "Msg42", "连接不到机器");
        }
    }
    if (BusyFlag)
        ExportRecordsToText();
    op.ProgressLabel(EndText());
    DelayWithMessages(100);
    op.EndProgress();
    op.CloseProgress();
    schedule();
    return false;
}
