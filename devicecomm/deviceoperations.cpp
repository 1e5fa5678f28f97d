/*
 * Runs work on terminals in three ways: a batch over the checked rows of MemDeviceCard, one
 * command on that table's current row, and the timed reading of new records from the terminals in
 * FingerClient. Each way loads a terminal into the session, connects it and then runs the routine;
 * the first two find theirs in a table of batch operations and a table of terminal commands.
 * BusyFlag keeps them apart, since none starts while it is set, and a run over several terminals
 * also takes its being cleared as a stop. Waits and questions handle events, so a check of the
 * flag made before one has to be repeated after it.
 */
#include "devicecomm/deviceoperations.h"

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

// Compares with case, as MTypeContainsAny does, so the prefixes must be spelt just as the terminal
// reports its model.
bool MTypeStartsWithAny(TDeviceSession &s, std::initializer_list<const char *> prefixes)
{
    for (const char *p : prefixes)
        if (s.terminal.MType.startsWith(QLatin1String(p)))
            return true;
    return false;
}

bool MTypeContainsAny(TDeviceSession &s, std::initializer_list<const char *> parts)
{
    for (const char *p : parts)
        if (s.terminal.MType.contains(QLatin1String(p)))
            return true;
    return false;
}

bool Supports(TDeviceSession &s, ModelFeature feature)
{
    return ModelSupports(s.terminal.MType, feature);
}

// Real-time sending of records switched on through the second basic configuration.
bool StartRealTimeSending(TDeviceSession &s, const QString &label)
{
    // The block is read, changed in element 4 only and written back whole, so the terminal's other
    // settings in it survive. A terminal that already has 1 there is not written to at all.
    std::optional<TBasicConfig> block = GetBasicConfig2(s, label);
    if (!block)
        return false;
    if ((*block)[4] == 1)
        return true;
    (*block)[4] = 1;
    if (SetBasicConfig2(s, label, *block))
        return true;
    LogMessageLine(s, label, "Msg13", "设置考勤机高级参数失败");
    return false;
}

// A routine of the batch that takes no dialog values.
template <bool (*Routine)(TDeviceSession &, const QString &)>
bool Plain(TDeviceSession &s, const QString &label, const TBatchValues &)
{
    return Routine(s, label);
}

// One entry of the batch table. A routine that returns false counts the terminal as failed, while
// a capable that returns false only passes it over with a message. The title fields may be null
// only for doStartRealTime, whose title OperationTitle takes from the ribbon.
struct BatchOperation
{
    int op;
    const char *titleKey;
    const char *titleDefault;
    std::function<bool(TDeviceSession &s, const QString &label, const TBatchValues &values)> routine;
    std::function<bool(TDeviceSession &s)> capable; // empty: every model
};

// Built once on the first call and never changed afterwards, so the pointers FindBatchOperation
// hands out stay valid while the program runs.
const std::vector<BatchOperation> &BatchOperations()
{
    static const std::vector<BatchOperation> ops = {
        {doBackupUsers,
         "BackupUser",
         "备份人员信息",
         [](TDeviceSession &s, const QString &label, const TBatchValues &) { return BackupDeviceUsers(s, label, 0); },
         {}},
        {doDownloadTemplates,
         "DownloadFP",
         "下载人员指纹",
         [](TDeviceSession &s, const QString &label, const TBatchValues &values) {
             return DownloadUserTemplates(s, label, values.employees);
         },
         {}},
        {doUploadUsers,
         "UploadUser",
         "上传人员资料",
         [](TDeviceSession &s, const QString &label, const TBatchValues &values) {
             return UploadUsers(s, label, 0, values.employees);
         },
         {}},
        {doUploadUsersWithTemplates,
         "UploadFP",
         "上传人员及指纹",
         [](TDeviceSession &s, const QString &label, const TBatchValues &values) {
             return UploadUsers(s, label, 1, values.employees);
         },
         {}},
        {doDeleteUsers,
         "DeleteUser",
         "从设备删除人员",
         [](TDeviceSession &s, const QString &label, const TBatchValues &values) {
             return DeleteUsersFromDevice(s, label, values.employees);
         },
         {}},
        {doBackupUsersWithTemplates,
         "BackupUser",
         "备份人员信息",
         [](TDeviceSession &s, const QString &label, const TBatchValues &) { return BackupDeviceUsers(s, label, 1); },
         {}},
        {doRestoreUsers,
         "RestoreUser",
         "恢复人员信息",
         [](TDeviceSession &s, const QString &label, const TBatchValues &) { return RestoreDeviceUsers(s, label, 1); },
         {}},
        {doUpdateAccess, "UpdateAccessPower", "更新门禁设置到终端", Plain<UploadAccessSettings>,
         [](TDeviceSession &s) {
             // Two model families are let in by name, whether or not the feature table lists them.
             return Supports(s, ModelFeature::AccessBellsMessages) || MTypeContainsAny(s, {"J8LUMA", "KO-E6"});
         }},
        {doReadNewRecords, "ReadNewRecord", "读取新记录", Plain<DownloadNewRecords>, {}},
        {doReadAllRecords, "ReadRecord", "读取全部记录", Plain<DownloadAllRecords>, {}},
        {doReadRecordsByUser, "ReadRecord", "读取记录", Plain<DownloadRecordsByUserAndTime>,
         [](TDeviceSession &s) { return Supports(s, ModelFeature::FirmwareUpload); }},
        {doSyncTime,
         "SyncTime",
         "同步考勤机时间",
         [](TDeviceSession &s, const QString &label, const TBatchValues &) { return SyncDeviceTime(s, label, s.terminal.SID); },
         {}},
        {doInitDevice, "InitDevice", "初始化考勤机", Plain<InitializeDevice>, {}},
        {doSetParameters,
         "SetDevicePara",
         "设置考勤机参数",
         [](TDeviceSession &s, const QString &label, const TBatchValues &values) {
             // The values are shared by all terminals of the batch and are const here, so each
             // terminal gets a copy of its own to work with.
             TFrmSetValues parameters = values.parameters;
             return WriteDeviceParameters(s, label, parameters);
         },
         {}},
        {doSetBells, "SetRingPara", "设置打铃时间",
         [](TDeviceSession &s, const QString &label, const TBatchValues &values) {
             return UploadBellTimes(s, label, values.bells);
         },
         [](TDeviceSession &s) {
             // The Z4 models are kept out even where the feature table would let them in.
             return Supports(s, ModelFeature::AccessBellsMessages) && !s.terminal.MType.startsWith(QLatin1String("Z4"));
         }},
        {doClearRecords, "ClearRecord", "清除考勤记录", Plain<ClearDeviceRecords>, {}},
        {doUpdateStatus, "UpdateStatus", "更新考勤状态", Plain<UploadStatusList>,
         [](TDeviceSession &s) {
             return !(s.terminal.MType.startsWith(QLatin1String("UKTA")) || Supports(s, ModelFeature::NoMessagesNoStatusTable));
         }},
        {doStartRealTime, nullptr, nullptr, Plain<StartRealTimeSending>, {}},
    };
    return ops;
}

// Gives nullptr for a code without an entry. RunOnTerminal accepts that: it still connects the
// terminal and reads its basic configuration, but runs no routine and writes no operator log.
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
    // The ribbon caption may be broken over lines, and a title needs one. The pair "\r\n" has to
    // go first: if the single '\n' were replaced before it, a stray '\r' would stay behind.
    if (b->op == doStartRealTime)
        return RibbonCaption(QStringLiteral("S_Start"))
            .replace(QLatin1String("\r\n"), QLatin1String(" "))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return Resource(b->titleKey, b->titleDefault);
}

// With number 3, name Gate and round brackets this gives "3(Gate)". The batch and the single
// commands use round brackets, the timed reading square ones.
QString TerminalLabel(TDataSet &row, QChar open, QChar close)
{
    return row.fieldByName(QStringLiteral("clientnumber")).asString() + open
           + row.fieldByName(QStringLiteral("clientname")).asString() + close;
}

// ResetCurrentDevice does its work only in modes 1 and 4, but the link flag is cleared in every
// mode, so that the next operation does not take the terminal for connected.
void ForgetTerminal(TDeviceSession &s)
{
    ResetCurrentDevice(s);
    s.terminal.IsLinked = false;
}

// The status at the end of a run over the terminals: stopped, done, or done except on the terminals
// where it failed (their lines above say why), so that a failed or undone download is not reported
// as completed.
QString EndText(int failedTerminals)
{
    // A cleared BusyFlag means the run was stopped, and that outweighs any failures. The text
    // therefore has to be worked out while the flag still tells the run's outcome, before
    // EndProgress is carried out.
    if (!BusyFlag)
        return Resource("CommProcess3", "操作被终止");
    if (failedTerminals > 0)
        return FormatText(Resource("CommProcessFailed", "操作结束，%d 台终端未能完成，见上面的记录"),
                          {QString::number(failedTerminals)});
    return Resource("CommProcess2", "操作完成");
}

// Names the terminal by s.clientNumber, which RunDeviceOperation sets from the row before each
// call of RunOnTerminal.
void PushCounters(TDeviceSession &s)
{
    if (s.events.pushCardDeviceChange)
        s.events.pushCardDeviceChange(2, s.clientNumber, QStringLiteral("1"));
}

// One checked terminal of a batch; false when the operation failed there (not reached, no answer, or
// the operation's own failure). A terminal passed over by its kind or model has not failed.
bool RunOnTerminal(TDeviceSession &s, int op, const BatchOperation *b, const QString &title, const QString &label,
                   const TBatchValues &values)
{
    // Codes from 30 up show a gauge whose total is the number of checked terminals; those below 30
    // write a stamped line for each terminal instead. Every return below calls step() once,
    // whether the terminal failed, was passed over or was done, so that the gauge reaches its end.
    // A new early return has to do the same.
    const bool gaugeSteps = op >= 30;
    auto step = [&] {
        if (gaugeSteps)
            StepProgressGauge(s);
    };
    DeviceOperator(s).ProgressLabel(Resource("CurrentUnit", "正在处理终端：") + label);
    DM->MemUser.close();
    DM->MemUser.open();
    LoadCurrentTerminal(s, DM->MemDeviceCard);
    if (op < 30)
        LogPlainLine(s, StampedLine(title + QLatin1Char(' ') + label));
    if (!ConnectCurrentDevice(s)) {
        LogMessageLine(s, label, "Msg42", "连接不到机器");
        step();
        return false;
    }
    // This exit does not call ForgetTerminal, so a device of another kind stays loaded and linked
    // in the session.
    if (s.terminal.DeviceType != 0) {
        step();
        return true;
    }
    // A terminal that connects but does not hand over its basic configuration gets the same line
    // as one that could not be reached, and counts as failed.
    if (!GetBasicConfig(s, label)) {
        LogMessageLine(s, label, "Msg42", "连接不到机器");
        step();
        ForgetTerminal(s);
        return false;
    }
    if (op == doDownloadTemplates && Supports(s, ModelFeature::CardOnly)) {
        // Card-only terminals hold no templates: passed over without a line.
        step();
        ForgetTerminal(s);
        return true;
    }
    if (b && b->capable && !b->capable(s)) {
        LogMessageLine(s, label, "Msg99", "该机型无此功能");
        step();
        ForgetTerminal(s);
        return true;
    }
    const bool ok = b ? b->routine(s, label, values) : true;
    // Only a success is entered in the operator log, and reading records by user is left out of it
    // even then.
    if (b && ok && op != doReadRecordsByUser)
        WriteOperatorLog(LoginUser.ID, title + QLatin1Char(' ') + label);
    // For these codes the counters are asked for again even after a failed routine, since part of
    // its work may have been done. This needs the SID and the connection, so it has to come before
    // ForgetTerminal.
    if (op >= 1 && op <= 9) {
        SaveDeviceCounts(s);
        PushCounters(s);
    } else if (op == doInitDevice) {
        WriteTerminalRow(s.terminal.SID, {{QStringLiteral("usercount"), 0},
                                          {QStringLiteral("tmpcount"), 0},
                                          {QStringLiteral("recordcount"), 0},
                                          {QStringLiteral("passwordcount"), 0},
                                          {QStringLiteral("cardcount"), 0}});
        PushCounters(s);
        // These models restart after an initialisation; give them time before the next terminal.
        if (Supports(s, ModelFeature::StatusSwitchByWeekday))
            for (int k = 0; k < 50; ++k) {
                // 50 rounds of 50 ms make at least 2.5 seconds, during which events go on being
                // handled.
                ProcessMessages();
                DelayWithMessages(50);
            }
    }
    // Comes after the row writes above, because they find the row by the SID that this clears.
    ForgetTerminal(s);
    step();
    return ok;
}

} // namespace

QString CheckedTerminalList(const QStringList &labels, int checkedCount)
{
    // The more terminals are checked, the more labels share a line. With 50 checked there are two
    // columns: labels 1 and 2 are joined by " , ", a line break follows label 2, and so on, giving
    // five lines for the ten labels shown. The eleventh label is not written but turned into the
    // line of dots.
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

// Runs one batch operation from the first checks to the closing status. With confirmed set nobody
// is asked or told anything beforehand: an empty choice of terminals or employees simply ends the
// call, and the employee list is not refreshed afterwards.
void RunDeviceOperation(TDeviceSession &s, int operation, OperatorInterface &op, bool confirmed, const TBatchValues &values)
{
    // A command that comes while another long operation runs (its waits handle events) starts nothing.
    if (s.closing || BusyFlag)
        return;
    TDeviceOperatorScope scope(s, op);
    const int n = CountCheckedDevices();
    if (n == 0) {
        if (!confirmed)
            op.Inform(MsgBoxCaption, MessageText("Msg40", "尚未选择考勤机！"));
        return;
    }
    // Relies on the numeric order of the codes: each one from doDownloadTemplates to doDeleteUsers
    // needs chosen employees. A code inserted between them falls under this rule as well.
    if (operation >= doDownloadTemplates && operation <= doDeleteUsers && values.employees.isEmpty()) {
        if (!confirmed)
            op.Inform(MsgBoxCaption, Resource("NoSelected", "尚未选择人员！"));
        return;
    }
    TMemTable &cards = DM->MemDeviceCard;
    if (!confirmed) {
        QStringList labels;
        // Collects at most eleven labels: CheckedTerminalList shows ten, and the eleventh only
        // tells it that there are more. The full number goes along separately as n and decides the
        // columns.
        for (cards.first(); !cards.eof() && labels.size() <= 10; cards.next())
            if (cards.fieldByName(QStringLiteral("checked")).asBoolean())
                labels << TerminalLabel(cards, QLatin1Char('('), QLatin1Char(')'));
        const QString question =
            FormatText(MessageText("Msg00", "本操作将处理所有选择的机器：%s确定要继续吗？"), {CheckedTerminalList(labels, n)});
        if (!op.Confirm(SureBoxCaption, question))
            return;
    }

    // The question handled events too: an operation may have started meanwhile.
    if (s.closing || BusyFlag)
        return;
    const BatchOperation *b = FindBatchOperation(operation);
    const QString title = OperationTitle(b);
    // A total of 0 goes with the codes below 30, for which RunOnTerminal never steps the gauge.
    op.BeginProgress(title, operation >= 30 ? n : 0);

    int failed = 0;
    // The table's current row drives the loop, and RunOnTerminal loads the terminal from that same
    // row. Anything a routine runs must therefore leave MemDeviceCard where it stands, or
    // terminals are skipped or done twice. KeepGoing is asked between terminals, so a stop leaves
    // the remaining ones untouched.
    for (cards.first(); !cards.eof() && op.KeepGoing(); cards.next()) {
        if (!cards.fieldByName(QStringLiteral("checked")).asBoolean())
            continue;
        const QString label = TerminalLabel(cards, QLatin1Char('('), QLatin1Char(')'));
        s.clientNumber = cards.fieldByName(QStringLiteral("clientnumber")).asString();
        if (!RunOnTerminal(s, operation, b, title, label, values))
            ++failed;
    }

    // Set after the whole run and only if it was not stopped; terminals that failed do not prevent
    // it. From then on ReadDeviceCounts no longer logs its failures.
    if (BusyFlag && operation == doStartRealTime)
        s.realTimeStarted = true;
    op.EndProgress(EndText(failed));
    // This too is a range of codes, so their order decides which operations refresh the employee
    // list.
    if (operation >= doBackupUsers && operation <= doDeleteUsers && !confirmed && s.events.refreshEmployees)
        s.events.refreshEmployees();
    if (operation == doStartRealTime)
        op.CloseProgress();
}

namespace {

// The firmware files each model takes.
QString FirmwareFileFilter(TDeviceSession &s)
{
    const QString aup = QStringLiteral("Firmware file (*.aup)");
    const QString zip = QStringLiteral("Firmware file (*.zip)");
    if (MTypeStartsWithAny(s, {"YUMOR", "YU38", "YI71", "SUXO", "Z6"}))
        return aup;
    // For this family the characters at positions 3 and 4 of the firmware version decide: "123A4"
    // gives "A4" and so the aup file. A version too short to hold them falls to zip.
    if (s.terminal.MType.startsWith(QLatin1String("J8QEX")))
        return s.terminal.FirmwareVersion.mid(3, 2) == QLatin1String("A4") ? aup : zip;
    return zip;
}

// Fills answer with what the request read.
template <typename T> bool Answered(const std::optional<T> &read, T &answer)
{
    // When nothing was read, answer keeps what it held, so a caller must look at the return value
    // first.
    if (read)
        answer = *read;
    return read.has_value();
}

bool RequestNetwork(TDeviceSession &s, const QString &label, OperatorInterface &, TOperationAnswer &answer)
{
    if (!Answered(GetDeviceNetConfig(s, label), answer.netConfig))
        return false;
    // With element 25 from 3 to 7, both ends included, a second request fetches the WiFi name and
    // password. If that one fails the whole request fails, although the network settings were
    // read.
    if (answer.netConfig[25] >= 3 && answer.netConfig[25] <= 7)
        return GetDeviceWifi(label, answer.wifiName, answer.wifiPassword);
    return true;
}

bool RequestGprs(TDeviceSession &, const QString &label, OperatorInterface &operatorInterface, TOperationAnswer &answer)
{
    if (GetDeviceGprs(answer.gprsConfig, label))
        return true;
    // The terminal answers its GPRS settings in a block whose fields this program does not know;
    // rather than show guessed fields and write them back, the operator is told why nothing opens.
    operatorInterface.Inform(MsgBoxCaption,
                             label + MessageText("GprsNotExchanged", "：本软件无法读取此终端的GPRS设置，请在终端上设置。"));
    return false;
}

bool RequestFirmware(TDeviceSession &s, const QString &label, OperatorInterface &op, TOperationAnswer &)
{
    // Leaving the file choice empty counts as a failed request: ConnectForOperation then forgets
    // the terminal and shows no message of its own. The terminal is already connected and BusyFlag
    // set while the choice is open.
    const QString file = op.ChooseOpenFile(QString(), FirmwareFileFilter(s), AppDir());
    return !file.isEmpty() && UploadFirmware(s, label, file);
}

} // namespace

// The commands for a single terminal, described as data: the item that starts one, the right it
// goes with, the models that have it and the request made before anything opens. An entry without
// capable suits every model, and one without request succeeds as soon as the basic configuration
// has been read. The list is built once, so pointers to its entries stay valid.
const std::vector<TTerminalCommand> &TerminalCommands()
{
    using Op = OperatorInterface;
    // Named initialisers have to follow the order in which TTerminalCommand declares its fields,
    // and a field left out keeps its default.
    static const std::vector<TTerminalCommand> commands = {
        {.item = "S_UnitInfo",
         .operation = toUnitInfo,
         .menuCaption = "终端信息",
         .rightOf = "S_UnitInfo",
         .hasDialog = true,
         .busyWhileOpen = true},
        {.item = "S_Setlan",
         .operation = toNetwork,
         .menuCaption = "设置网络参数",
         .rightOf = "S_Setlan",
         .request = RequestNetwork,
         .hasDialog = true},
        {.item = "S_set2",
         .operation = toParameters,
         .menuCaption = "终端参数",
         .rightOf = "S_Set",
         .hasDialog = true,
         .busyWhileOpen = true},
        {.item = "S_OpenDoor",
         .operation = toOpenDoor,
         .menuCaption = "软件开门",
         .rightOf = "S_OpenDoor",
         .capable = [](TDeviceSession &s) { return Supports(s, ModelFeature::RemoteDoorOpening); },
         .request = [](TDeviceSession &s, const QString &label, Op &, TOperationAnswer &) { return OpenDeviceDoor(s, label); },
         .itemOffWhileRunning = true,
         .done = {"Msg6", "软件开门成功"}},
        {.item = "S_Message",
         .operation = toMessages,
         .menuCaption = "消息管理",
         .rightOf = "S_Message",
         .capable =
             [](TDeviceSession &s) {
                 return Supports(s, ModelFeature::AccessBellsMessages) && !Supports(s, ModelFeature::NoMessagesNoStatusTable);
             },
         .hasDialog = true},
        {.item = "S_ClearMG",
         .operation = toClearAdmins,
         .menuCaption = "清除管理员",
         .rightOf = "S_ClearMG",
         .capable =
             [](TDeviceSession &s) {
                 // Models with the ClearAdminsRefused feature are turned away, except those whose
                 // name starts with J347; models without the feature pass.
                 return !(Supports(s, ModelFeature::ClearAdminsRefused) && !s.terminal.MType.startsWith(QLatin1String("J347")));
             },
         .request = [](TDeviceSession &s, const QString &label, Op &, TOperationAnswer &) { return ClearDeviceAdmins(s, label); },
         .confirm = {"Msg162", "确定要清除设备上的管理员吗？"},
         .done = {"Msg164", "清除管理员成功"}},
        // The menu's further commands have no rights bit of their own: they go with the network settings.
        {.item = "dxbrbtn1",
         .operation = toMachineNumber,
         .menuCaption = "设置机器号",
         .rightOf = "S_Setlan",
         .capable =
             [](TDeviceSession &s) {
                 return !MTypeStartsWithAny(s, {"B3", "D2", "L7", "D6O", "DYO", "J8LUMA", "KO-E6"});
             },
         .request = [](TDeviceSession &s, const QString &label, Op &,
                       TOperationAnswer &answer) { return Answered(GetDeviceMachineId(s, label), answer.machineId); },
         .hasDialog = true},
        {.item = "dxbrbtn2",
         .operation = toAdminCard,
         .menuCaption = "设置管理卡",
         .rightOf = "S_Setlan",
         .capable = [](TDeviceSession &s) { return Supports(s, ModelFeature::AdminCard); },
         .request = [](TDeviceSession &s, const QString &label, Op &,
                       TOperationAnswer &answer) { return Answered(GetDeviceAdminCard(s, label), answer.admin); },
         .hasDialog = true},
        {.item = "dxbrlrgbtn1",
         .operation = toComparePhotos,
         .menuCaption = "比对图像管理",
         .rightOf = "S_Setlan",
         .capable = [](TDeviceSession &s) { return Supports(s, ModelFeature::ComparisonPhotos); },
         .hasDialog = true},
        {.item = "dxbrbtn4",
         .operation = toGprs,
         .menuCaption = "GPRS 设置",
         .rightOf = "S_Setlan",
         .capable = [](TDeviceSession &s) { return Supports(s, ModelFeature::Gprs); },
         .request = RequestGprs,
         .hasDialog = true},
        {.item = "S_updatever",
         .operation = toFirmware,
         .menuCaption = "Update Firmware",
         .rightOf = "S_Setlan",
         .capable =
             [](TDeviceSession &s) {
                 // The feature alone is not enough: a model with RU19E in its name is refused when
                 // it is linked in mode 3.
                 return Supports(s, ModelFeature::FirmwareUpload) && !(s.terminal.Mode == 3 && MTypeContainsAny(s, {"RU19E"}));
             },
         .request = RequestFirmware},
        {.item = "S_switchstatus",
         .operation = toStatusSwitch,
         .menuCaption = "T&A Status Auto Switch Settings",
         .rightOf = "S_Setlan",
         .capable =
             [](TDeviceSession &s) {
                 return Supports(s, ModelFeature::StatusSwitchBySlot) || Supports(s, ModelFeature::StatusSwitchByWeekday);
             },
         .hasDialog = true},
        {.item = "S_tempRecord",
         .operation = toTemperaturePhotos,
         .menuCaption = "测温记录管理",
         .rightOf = "S_Setlan",
         .capable = [](TDeviceSession &s) { return Supports(s, ModelFeature::TemperaturePhotos); },
         .hasDialog = true},
        // The ribbon's parameter command, the same as the menu's.
        {.item = "S_Set", .operation = toParameters, .rightOf = "S_Set", .hasDialog = true, .busyWhileOpen = true},
    };
    return commands;
}

// Matches the whole name with case, which keeps "S_Set" and "S_set2" apart. An unknown item gives
// nullptr.
const TTerminalCommand *FindTerminalCommand(const QString &item)
{
    for (const TTerminalCommand &c : TerminalCommands())
        if (item == QLatin1String(c.item))
            return &c;
    return nullptr;
}

namespace {

// Returns the first entry with the code. toParameters has two, "S_set2" and "S_Set", but neither
// has a capable or a request, so it makes no difference to ConnectForOperation which one is found.
const TTerminalCommand *CommandOfOperation(int operation)
{
    for (const TTerminalCommand &c : TerminalCommands())
        if (c.operation == operation)
            return &c;
    return nullptr;
}

} // namespace

// Works on the current row of MemDeviceCard, whether or not it is checked. On success the terminal
// stays loaded and connected, so that the caller can go on with it; an answer comes back even for
// a command that requests nothing, and then holds only its defaults.
std::optional<TOperationAnswer> ConnectForOperation(TDeviceSession &s, int operation, OperatorInterface &op)
{
    if (s.closing || BusyFlag)
        return std::nullopt;
    TDeviceOperatorScope scope(s, op);
    op.SetBusy(true);
    // Set by hand, as no progress run is begun here, and set before the first wait, so that a
    // command arriving with the handled events starts nothing. There must be no return between
    // here and the line that clears it, or every later operation would be turned away.
    BusyFlag = true;
    bool result = false;
    TOperationAnswer answer;
    TMemTable &cards = DM->MemDeviceCard;
    LoadCurrentTerminal(s, cards);
    const QString label = TerminalLabel(cards, QLatin1Char('('), QLatin1Char(')'));
    const TTerminalCommand *command = CommandOfOperation(operation);
    if (!ConnectCurrentDevice(s)) {
        op.Inform(MsgBoxCaption, MessageText("Msg42", "连接不到机器"));
    } else if (s.terminal.DeviceType != 0) {
        // Not a terminal these operations talk to; it stays loaded, without a message.
    } else if (!GetBasicConfig(s, label)) {
        ForgetTerminal(s);
    } else if (command && command->capable && !command->capable(s)) {
        ForgetTerminal(s);
        op.Inform(MsgBoxCaption, label + MessageText("Msg99", "该机型无此功能"));
    } else {
        // An operation without an entry, or whose entry has no request, succeeds here. Otherwise
        // the request decides, and it fills answer on the way.
        result = !command || !command->request || command->request(s, label, op, answer);
        if (!result)
            ForgetTerminal(s);
    }
    BusyFlag = false;
    op.SetBusy(false);
    if (!result)
        return std::nullopt;
    return answer;
}

// Only the session's flag is cleared; nothing is sent to the terminals, whose own setting stays as
// StartRealTimeSending left it.
void StopRealTimeMonitor(TDeviceSession &s)
{
    s.realTimeStarted = false;
}

bool AutoReadNewRecords(TDeviceSession &s, OperatorInterface &op, const QTime &now)
{
    // The timer ticks every second; a tick that comes late still takes the time it skipped.
    const QTime previous = std::exchange(s.lastDownloadTick, now);
    // Once the time has come, each way out has to call this, or the download after this one is
    // never arranged.
    const auto schedule = [&] { ScheduleNextDownload(s.events.armDownloadTimer); };
    if (!ScheduledDownloadDue(previous, now, BaseSet.NextDownloadTime)) {
        if (s.events.armDownloadTimer)
            s.events.armDownloadTimer(true);
        return false;
    }
    // A download that falls due during another operation or the real-time monitor is dropped, not
    // put off: only the next scheduled one is arranged.
    if (BusyFlag || (s.events.realTimeMonitorRunning && s.events.realTimeMonitorRunning())) {
        schedule();
        return false;
    }
    TQuery terminals(DM);
    // Goes by the stored terminals, in the order of their numbers, and not by what is checked in
    // the device list.
    terminals.setSql(QStringLiteral("Select * from FingerClient where deviceflag<>1 order by ClientNumber"));
    if (!terminals.open() || terminals.isEmpty()) {
        schedule();
        return false;
    }
    TDeviceOperatorScope scope(s, op);
    const QString title = Resource("ReadNewRecord", "读取新记录");
    op.BeginProgress(title, 0);
    int failed = 0;
    for (terminals.first(); !terminals.eof() && op.KeepGoing(); terminals.next()) {
        const QString label = TerminalLabel(terminals, QLatin1Char('['), QLatin1Char(']'));
        op.ProgressLabel(Resource("CurrentUnit", "正在处理终端：") + label);
        op.ProgressLine(StampedLine(title + QLatin1Char(' ') + label));
        LoadCurrentTerminal(s, terminals);
        if (ConnectCurrentDevice(s)) {
            // A device of another kind is connected but neither read nor counted as failed. Unlike
            // in the batch, the session forgets it afterwards as well.
            if (s.terminal.DeviceType == 0 && !DownloadNewRecords(s, label))
                ++failed;
            ForgetTerminal(s);
        } else {
            LogMessageLine(s, label, "Msg42", "连接不到机器");
            ++failed;
        }
    }
    // The export waits until all terminals are through and is left out when the run was stopped.
    // Failed terminals do not hold it back.
    if (BusyFlag)
        ExportRecordsToText(s);
    // The outcome is shown as the label for a moment, 100 ms with events handled, since the
    // progress window then closes by itself. EndText has to read BusyFlag before EndProgress ends
    // the run.
    op.ProgressLabel(EndText(failed));
    DelayWithMessages(100);
    op.EndProgress();
    op.CloseProgress();
    schedule();
    return false;
}
