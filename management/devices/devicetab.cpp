/*
 * Keeps the list of terminals with their ticks and runs the device commands on them. The ticks
 * live in the shared table DM->MemDeviceCard; each change is posted there, passed to the
 * dashboard's card when there is a bridge, and followed by a recount that decides which buttons
 * are enabled. Commands arrive by item name: RunBatchCommand handles operations over the ticked
 * terminals, RunTerminalCommand connects to one terminal and may open a dialog on it. Both check
 * the operator's right before they start, and the dialogs themselves are callbacks set from
 * outside.
 */
#include "management/devices/devicetab.h"

#include "dashboard/dashboardbridge.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
#include "core/ribbondeclaration.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/recorddownload.h"
#include "devicecomm/terminalrow.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDeviceTab, "stlx.devicetab")

namespace {

const QString Checked = QStringLiteral("checked");
const QString Number = QStringLiteral("clientnumber");

// Reads the row the cursor is on, so the caller positions it first; terminal 5 named Gate gives
// "5(Gate)".
QString Label(TDataSet &row)
{
    return row.fieldByName(Number).asString() + QLatin1Char('(') + row.fieldByName(QStringLiteral("clientname")).asString()
           + QLatin1Char(')');
}

// A closed query stays closed, since nothing is showing its rows; a failed refresh is logged and
// the caller goes on.
void Requery(TQuery &q)
{
    if (q.isOpen() && !q.refresh())
        qCWarning(lcDeviceTab) << "requery failed:" << q.lastError();
}

} // namespace

const QStringList &TerminalButtons()
{
    // These are the buttons whose state depends on the number of ticks. A batch item that is not
    // listed here, such as S_Init, gets no state from TerminalButtonStates.
    static const QStringList buttons = {
        QStringLiteral("S_ModifyC"), QStringLiteral("S_DelC"),       QStringLiteral("S_SyncTime"), QStringLiteral("S_Set"),
        QStringLiteral("S_SetRing"), QStringLiteral("S_ReadNewRec"), QStringLiteral("S_ReadRec"),  QStringLiteral("S_ReadRecord"),
        QStringLiteral("S_Backup"),  QStringLiteral("S_Restore")};
    return buttons;
}

QHash<QString, bool> TerminalButtonStates(int ticked)
{
    QHash<QString, bool> states;
    for (const QString &button : TerminalButtons()) {
        // These two work on exactly one terminal: with no tick every button is off, with one tick
        // all are on, with three all but these two.
        const bool single = button == QLatin1String("S_ModifyC") || button == QLatin1String("S_Set");
        states.insert(button, single ? ticked == 1 : ticked >= 1);
    }
    return states;
}

bool DeviceCommandAllowed(const QString &item)
{
    // The declared right, also where the ribbon never shows the command's button (S_Set, S_Restore).
    if (const TTerminalCommand *command = FindTerminalCommand(item))
        return HasItemRight(QString::fromLatin1(command->rightOf));
    // An item that is declared but not offered is judged by its own right instead of by
    // OperatorMay; the terminal commands have been dealt with before this, by the right their
    // table entry names.
    if (const TRibbonItemDeclaration *declared = FindRibbonItem(item); declared && !declared->offered)
        return HasItemRight(item);
    if (item == QLatin1String("S_All") || item == QLatin1String("S_Other"))
        return true;
    return OperatorMay(item);
}

const QHash<QString, int> &BatchCommands()
{
    // The table is read in both directions: RunBatchCommand goes from item to operation and
    // RunDeviceOperation from operation to item. Each operation may therefore appear once only, or
    // the second search would pick whichever item the hash yields first.
    static const QHash<QString, int> commands = {
        {QStringLiteral("S_SyncTime"), doSyncTime},      {QStringLiteral("S_Init"), doInitDevice},
        {QStringLiteral("S_DelRec"), doClearRecords},    {QStringLiteral("S_ReadNewRec"), doReadNewRecords},
        {QStringLiteral("S_ReadRec"), doReadAllRecords}, {QStringLiteral("S_Backup"), doBackupUsersWithTemplates},
        {QStringLiteral("S_Restore"), doRestoreUsers},   {QStringLiteral("S_ReadRecord"), doReadRecordsByUser},
    };
    return commands;
}

TDeviceTab::TDeviceTab(OperatorInterface &op, DashboardBridge *bridge) : m_op(op), m_bridge(bridge)
{
    if (m_bridge)
        m_bridge->SetDeviceCommands(this);
    const QDate today = QDate::currentDate();
    // The record filter starts as the current month up to today: opened on the 17th, it covers the
    // 1st to the 17th.
    m_filter.from = QDate(today.year(), today.month(), 1);
    m_filter.to = today;
}

// The registration is withdrawn only if it is still this tab's, so another object registered since
// then stays in place.
TDeviceTab::~TDeviceTab()
{
    // The bridge may outlive the tab (the main window's pages go after its members) or go first.
    if (m_bridge && m_bridge->DeviceCommands() == this)
        m_bridge->SetDeviceCommands(nullptr);
}

QString TDeviceTab::TabText(const char *section, const char *key, const char *defaultText) const
{
    // The default texts are UTF-8 literals with Chinese characters, which fromLatin1 would garble;
    // sections and keys are plain ASCII.
    return TranslateText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

void TDeviceTab::setDialogOpener(int terminalOperation, std::function<void(const TOperationAnswer &)> open)
{
    // RunTerminalCommand looks the opener up by the operation of the command once the terminal has
    // answered.
    m_openers.insert(terminalOperation, std::move(open));
}

void TDeviceTab::LoadTerminalList(std::optional<int> groupId)
{
    TMemTable &cards = DM->MemDeviceCard;
    if (!m_bridge) {
        // Without a dashboard there is nothing to read the terminals through, so the table is just
        // left open and empty for the other methods to work on.
        cards.close();
        cards.open();
    } else {
        // No group given means the terminals of all groups. A failed read is logged, and the cards
        // and buttons are still brought in line with whatever the table holds.
        if (!m_bridge->OpenDeviceCards(groupId.value_or(DashboardBridge::AllGroups)))
            qCWarning(lcDeviceTab) << "the terminals of the device group were not read";
        m_bridge->ShowTerminalCards();
    }
    cards.setIndexName(QStringLiteral("PKey"));
    cards.first();
    RefreshDeviceButtons();
}

int TDeviceTab::TickedCount() const
{
    return CountCheckedDevices();
}

QHash<QString, bool> TDeviceTab::ButtonStates() const
{
    return TerminalButtonStates(TickedCount());
}

void TDeviceTab::RefreshDeviceButtons()
{
    if (buttonsChanged)
        buttonsChanged(ButtonStates());
}

bool TDeviceTab::SelectTerminal(int clientNumber)
{
    TMemTable &cards = DM->MemDeviceCard;
    // Besides answering, this moves the cursor of the shared table to the terminal: SetTick and
    // DeleteTickedTerminals then change the current row and rely on that.
    return cards.isOpen() && cards.locate(Number, {clientNumber});
}

void TDeviceTab::SetTick(int clientNumber, bool checked)
{
    TMemTable &cards = DM->MemDeviceCard;
    if (!SelectTerminal(clientNumber))
        return;
    cards.setValue(Checked, checked);
    cards.post();
    // The dashboard gets the tick as text, "1" or "0", after the row has been posted.
    if (m_bridge)
        m_bridge->PushCardDeviceChange(DashboardBridge::CardUpdate, QString::number(clientNumber),
                                       checked ? QStringLiteral("1") : QStringLiteral("0"));
    RefreshDeviceButtons();
}

void TDeviceTab::TickAll()
{
    TMemTable &cards = DM->MemDeviceCard;
    if (cards.isOpen()) {
        for (cards.first(); !cards.eof(); cards.next()) {
            // Rows already ticked are neither posted nor sent: with terminals 1, 2 and 3 and only
            // 2 ticked, the dashboard gets two messages.
            if (cards.fieldByName(Checked).asBoolean())
                continue;
            cards.setValue(Checked, true);
            cards.post();
            if (m_bridge)
                m_bridge->PushCardDeviceChange(DashboardBridge::CardUpdate, cards.fieldByName(Number).asString(),
                                               QStringLiteral("1"));
        }
    }
    RefreshDeviceButtons();
}

void TDeviceTab::InvertTicks()
{
    TMemTable &cards = DM->MemDeviceCard;
    if (cards.isOpen()) {
        for (cards.first(); !cards.eof(); cards.next()) {
            // The new value is taken before the row is written, because the same value also goes
            // to the dashboard. Unlike in TickAll, every row changes and is sent.
            const bool checked = !cards.fieldByName(Checked).asBoolean();
            cards.setValue(Checked, checked);
            cards.post();
            if (m_bridge)
                m_bridge->PushCardDeviceChange(DashboardBridge::CardUpdate, cards.fieldByName(Number).asString(),
                                               checked ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    RefreshDeviceButtons();
}

void TDeviceTab::AddTerminal(const std::function<void(int nextNumber)> &dialog)
{
    if (!DeviceCommandAllowed(QStringLiteral("S_AddC"))) {
        m_op.Inform(MsgBoxCaption, TabText("Resource", "Information14", "没有操作权限！"));
        return;
    }
    // A dialog passed by the caller goes before the tab's own addTerminalDialog. When
    // NextClientNumber yields no number, the dialog is offered 1.
    if (const auto &open = dialog ? dialog : addTerminalDialog)
        open(NextClientNumber(*DM).value_or(1));
    RefreshDeviceButtons();
}

bool TDeviceTab::ModifyTerminal()
{
    if (!DeviceCommandAllowed(QStringLiteral("S_ModifyC"))) {
        m_op.Inform(MsgBoxCaption, TabText("Resource", "Information14", "没有操作权限！"));
        return false;
    }
    if (TickedCount() != 1) {
        m_op.Inform(MsgBoxCaption, TabText("Message", "Msg52", "请只选择一个考勤机！"));
        return false;
    }
    TMemTable &cards = DM->MemDeviceCard;
    int number = 0;
    // The count above was exactly 1, so the first ticked row is the one wanted and the walk can
    // stop there.
    for (cards.first(); !cards.eof(); cards.next())
        if (cards.fieldByName(Checked).asBoolean()) {
            number = cards.fieldByName(Number).asInteger();
            break;
        }
    // The query has to stand on the terminal's row before the dialog opens. If it is closed or
    // does not have the terminal, the command ends without a message.
    if (!DM->QryDeviceCard.isOpen() || !DM->QryDeviceCard.locate(Number, {number}))
        return false;
    if (modifyTerminalDialog)
        modifyTerminalDialog(number);
    return true;
}

bool TDeviceTab::DeleteTickedTerminals()
{
    if (!DeviceCommandAllowed(QStringLiteral("S_DelC"))) {
        m_op.Inform(MsgBoxCaption, TabText("Resource", "Information14", "没有操作权限！"));
        return false;
    }
    const int n = TickedCount();
    if (n == 0) {
        m_op.Inform(MsgBoxCaption, TabText("Message", "Msg40", "尚未选择考勤机！"));
        return false;
    }
    TMemTable &cards = DM->MemDeviceCard;
    QStringList labels;
    QList<int> numbers;
    // Numbers and labels are collected before anything is deleted: the question needs them, and
    // deleting rows during the walk would move the cursor under it.
    for (cards.first(); !cards.eof(); cards.next()) {
        if (!cards.fieldByName(Checked).asBoolean())
            continue;
        numbers << cards.fieldByName(Number).asInteger();
        // The test lets in an eleventh label at size 10 and none after it, so a long list does not
        // swell the question; numbers has no such limit, and n carries the full count.
        if (labels.size() <= 10)
            labels << Label(cards);
    }
    const QString question =
        FormatText(TabText("Message", "Msg00", "本操作将处理所有选择的机器：%s确定要继续吗？"), {CheckedTerminalList(labels, n)});
    if (!m_op.Confirm(SureBoxCaption, question))
        return false;

    const QString logText = TabText("Resource", "WriteOPLog17", "删除终端");
    for (int number : numbers) {
        bool deleted = true;
        // A table name cannot be a bound parameter, so it is put into the text from this fixed
        // list, while the number is bound. The first refused statement ends the work on this
        // terminal: it gets no log entry and keeps its card, and the loop goes on with the next
        // number.
        for (const char *table : {"FingerClient", "UserPower", "OPClient"}) {
            TQuery q(DM);
            q.setSql(QStringLiteral("delete from %1 where ClientNumber=:n").arg(QLatin1String(table)));
            q.setParam(QStringLiteral("n"), number);
            if (!q.execSql()) {
                qCWarning(lcDeviceTab) << "deleting terminal" << number << "failed:" << q.lastError();
                deleted = false;
                break;
            }
        }
        if (!deleted)
            continue;
        WriteOperatorLog(LoginUser.ID, logText + QLatin1Char(' ') + QString::number(number));
        if (m_bridge)
            m_bridge->PushCardDeviceDelete(QString::number(number));
        // The row has to be found again, since the cursor stands wherever the last walk or
        // deletion left it.
        if (SelectTerminal(number))
            cards.deleteRecord();
    }
    RefreshDeviceButtons();
    // These are refreshed only if they are open, whereas QryRecStatus is closed and opened again
    // whatever its state, so it is normally open afterwards.
    Requery(DM->QryDeviceCard);
    Requery(DM->QryDeviceList);
    Requery(DM->QryDevice);
    DM->QryRecStatus.close();
    if (!DM->QryRecStatus.open())
        qCWarning(lcDeviceTab) << "the record states were not read again";
    // True means that the operator confirmed and the deletion was carried through the list, even
    // if single terminals were refused by the database.
    return true;
}

bool TDeviceTab::RunBatchCommand(const QString &item)
{
    // The bell command has a dialog instead of an operation in BatchCommands, so its right and its
    // ticks are checked here.
    if (item == QLatin1String("S_SetRing")) {
        if (!DeviceCommandAllowed(item)) {
            m_op.Inform(MsgBoxCaption, TabText("Resource", "Information14", "没有操作权限！"));
            return false;
        }
        if (TickedCount() == 0) {
            m_op.Inform(MsgBoxCaption, TabText("Message", "Msg40", "尚未选择考勤机！"));
            return false;
        }
        if (bellDialog)
            bellDialog();
        return true;
    }
    const auto found = BatchCommands().find(item);
    if (found == BatchCommands().end())
        return false;
    // A period that ends before it starts, such as the 10th to the 5th, is turned down without a
    // message. If either date is invalid the test does not apply, as that end is then open.
    if (item == QLatin1String("S_ReadRecord") && m_filter.from.isValid() && m_filter.to.isValid() && m_filter.from > m_filter.to)
        return false;
    if (!DeviceCommandAllowed(item)) {
        m_op.Inform(MsgBoxCaption, TabText("Resource", "Information14", "没有操作权限！"));
        return false;
    }
    if (found.value() == doReadRecordsByUser) {
        // The session carries the filter to the operation, so it has to be set before the run. An
        // invalid date becomes nullopt, which leaves that end of the period unset; other items do
        // not touch the stored query.
        DeviceSession().recordQuery.employeeId = m_filter.employeeId;
        DeviceSession().recordQuery.from = m_filter.from.isValid() ? std::optional<QDate>(m_filter.from) : std::nullopt;
        DeviceSession().recordQuery.to = m_filter.to.isValid() ? std::optional<QDate>(m_filter.to) : std::nullopt;
    }
    ::RunDeviceOperation(DeviceSession(), found.value(), m_op);
    // The backup brings users and templates into the database, so the open queries that show them
    // are read again before afterBackup is called.
    if (found.value() == doBackupUsersWithTemplates) {
        Requery(DM->QryFingerView);
        Requery(DM->QryMachine);
        Requery(DM->QrySearchUser);
        Requery(DM->QryUser);
        if (afterBackup)
            afterBackup();
    }
    return true;
}

bool TDeviceTab::RunTerminalCommand(const QString &item)
{
    const TTerminalCommand *command = FindTerminalCommand(item);
    if (!command)
        return false;
    if (!DeviceCommandAllowed(item)) {
        m_op.Inform(MsgBoxCaption, TabText("Resource", "Information14", "没有操作权限！"));
        return false;
    }
    // Only commands with a confirmation text ask. All refusals up to here return before any state
    // is changed, so they need no cleaning up.
    if (command->confirm.key && !m_op.Confirm(SureBoxCaption, TabText("Message", command->confirm.key, command->confirm.text)))
        return false;
    const bool itemOff = command->itemOffWhileRunning;
    // From here to the cleaning up there is no return, so an item switched off here is switched on
    // again even when the connection fails.
    if (itemOff && setItemEnabled)
        setItemEnabled(item, false);

    const std::optional<TOperationAnswer> answer = ConnectForOperation(DeviceSession(), command->operation, m_op);
    const bool ok = answer.has_value();
    if (ok) {
        // Keeps other long operations from starting while the dialog is open, for instance
        // RunOnOperatorTerminals, which gives up when BusyFlag is set.
        if (command->busyWhileOpen)
            BusyFlag = true;
        if (command->hasDialog) {
            // A command whose opener was never set is only logged; it still counts as done,
            // because the terminal was reached.
            const auto opener = m_openers.value(command->operation);
            if (opener)
                opener(*answer);
            else
                qCInfo(lcDeviceTab) << "no dialog for" << item;
        }
    }
    // However the command went: the terminal forgotten, nothing busy, the ribbon and panels enabled.
    ResetCurrentDevice(DeviceSession());
    BusyFlag = false;
    DeviceSession().terminal.IsLinked = false;
    m_op.SetBusy(false);
    if (itemOff && setItemEnabled)
        setItemEnabled(item, true);

    // Comes after the cleaning up, so the terminal is released and the ribbon usable while the
    // message waits for the operator.
    if (ok && command->done.key)
        m_op.Inform(MsgBoxCaption, TabText("Message", command->done.key, command->done.text));
    return ok;
}

// The operation runs only after the selection dialog was accepted; the false passed to the device
// layer keeps its own questions, which the rights dialogs skip with true.
bool TDeviceTab::RunOnSelectedTerminals(int operation, const std::function<bool()> &showSelectionDialog,
                                        const TBatchValues &values)
{
    // An unloaded device page is shown first, and messages are pumped for a further 100 ms to give
    // it time to appear before the dialog covers it.
    if (m_bridge && !m_bridge->DevicePageLoaded()) {
        m_bridge->ShowPage(DashboardPage::Device);
        ProcessMessages();
        DelayWithMessages(100);
    }
    if (!showSelectionDialog || !showSelectionDialog())
        return false;
    ::RunDeviceOperation(DeviceSession(), operation, m_op, false, values);
    return true;
}

void TDeviceTab::OpenDoor()
{
    RunTerminalCommand(QStringLiteral("S_OpenDoor"));
}

void TDeviceTab::ShowTerminalInformation()
{
    RunTerminalCommand(QStringLiteral("S_UnitInfo"));
}

void TDeviceTab::ShowTerminalMenu()
{
    if (terminalMenu)
        terminalMenu();
}

void TDeviceTab::RunDeviceOperation(int operation)
{
    // As the ribbon's own command, where the ribbon has one: the same right and the same after-work.
    const QHash<QString, int> &commands = BatchCommands();
    // A search by value: doSyncTime finds S_SyncTime and runs as that item, while an operation
    // without an item goes straight to the device layer below.
    for (auto command = commands.begin(); command != commands.end(); ++command)
        if (command.value() == operation) {
            RunBatchCommand(command.key());
            return;
        }
    ::RunDeviceOperation(DeviceSession(), operation, m_op);
}
