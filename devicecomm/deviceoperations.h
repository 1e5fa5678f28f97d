#pragma once
// The terminal operations the user interface starts: a batch over the checked terminals of the device
// list, the preparation of the selected terminal for one of its dialogs, and the scheduled download.
// All run on the main thread and pump events while they wait; BusyFlag keeps a second one out.
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>
#include <vector>

#include "devicecomm/persontransfer.h"
#include "devicecomm/settingswrappers.h"
#include "devicecomm/terminalparams.h"

class TDeviceSession;

class OperatorInterface;

enum DeviceOperation : int {
    doBackupUsers = 1,
    doDownloadTemplates = 2,
    doUploadUsers = 3,
    doUploadUsersWithTemplates = 4,
    doDeleteUsers = 5,
    doBackupUsersWithTemplates = 6,
    doRestoreUsers = 7,
    doReadNewRecords = 8,
    doReadAllRecords = 9,
    doUpdateAccess = 10,
    doReadRecordsByUser = 11,
    doSyncTime = 30,
    doInitDevice = 31,
    doSetParameters = 32,
    doSetBells = 33,
    doClearRecords = 34,
    doUpdateStatus = 35,
    doStartRealTime = 36,
};

enum TerminalOperation : int {
    toNetwork = 1,
    toUnitInfo = 2,
    toOpenDoor = 3,
    toMessages = 4,
    toClearAdmins = 5,
    toMachineNumber = 6,
    toAdminCard = 7,
    toComparePhotos = 8,
    toGprs = 9,
    toFirmware = 10,
    toStatusSwitch = 11,
    toTemperaturePhotos = 12,
    toParameters = 13,
};

// A text of the [Message] section with its built-in wording; an empty one says nothing.
struct TMessageText
{
    const char *key = nullptr;
    const char *text = nullptr;
};

// The single-terminal commands, one row each: everything the program knows of a command is said in
// its row, and the device tab, its menu, the rights check and ConnectForOperation read it from here.
// A dialog that follows is plugged in by the windows (TDeviceTab::setDialogOpener).
struct TOperationAnswer;
struct TTerminalCommand
{
    const char *item = nullptr; // the menu's (or the ribbon's) item that starts it
    int operation = 0;          // TerminalOperation
    // The built-in caption of its entry in the terminal menu ([FrmMain] <item>.Caption); null: the
    // command is not in the menu. The menu lists the rows in this table's order.
    const char *menuCaption = nullptr;
    // The ribbon item whose declared right it needs (core/ribbondeclaration.h): its own, or the one
    // it goes with where the rights words name no bit for it.
    const char *rightOf = nullptr;
    // The condition on the loaded terminal's model (the feature it needs); null: every model.
    bool (*capable)(TDeviceSession &s) = nullptr;
    // The first request once the terminal answers; what it reads goes into the answer for the dialog.
    // False leaves the terminal. Null: none.
    bool (*request)(TDeviceSession &s, const QString &label, OperatorInterface &op, TOperationAnswer &answer) = nullptr;
    bool hasDialog = false;           // a dialog follows a successful first step
    bool busyWhileOpen = false;       // the dialog keeps BusyFlag set, so the monitor poll and scheduled download wait
    bool itemOffWhileRunning = false; // its item is disabled while the command runs (a door opens once)
    TMessageText confirm = {};        // asked before anything starts
    TMessageText done = {};           // told when the command succeeded
};
const std::vector<TTerminalCommand> &TerminalCommands();
const TTerminalCommand *FindTerminalCommand(const QString &item);

// What the dialogs that start a batch give it: the parameter dialog's values for doSetParameters, the
// bell dialog's for doSetBells, the employees selected for doDownloadTemplates ... doDeleteUsers.
struct TBatchValues
{
    TFrmSetValues parameters;
    TFrmSetRingValues bells;
    QList<TSelectedEmployee> employees;
};

// One batch operation over every checked terminal, reported in the operator's progress window. Nothing
// starts while another long operation runs (BusyFlag) or the program is closing. confirmed: the
// operator has already agreed (a dialog started the operation on his behalf), so the layer neither
// asks nor complains about an empty choice, and the personnel grid is not re-read.
void RunDeviceOperation(TDeviceSession &session, int operation, OperatorInterface &op, bool confirmed = false,
                        const TBatchValues &values = {});

// What the first request of a terminal operation read, for the dialog that shows it: the network block
// (and the Wi-Fi name and password of a Wi-Fi mode), the machine number, the administrator's card and
// password, the GPRS block.
struct TOperationAnswer
{
    TNetConfig netConfig{};
    QString wifiName, wifiPassword;
    QString machineId;
    TAdminCard admin;
    std::array<std::uint8_t, 128> gprsConfig{};
};

// Loads and connects the selected terminal of the device list, checks that it answers and has the
// model's capability, and makes the operation's first request (the command's row in
// TerminalCommands), whose answer it returns. An answer leaves the terminal connected for the caller's
// dialog, which calls ResetCurrentDevice when done.
std::optional<TOperationAnswer> ConnectForOperation(TDeviceSession &session, int operation, OperatorInterface &op);

// The real-time monitor stops (the device tab's "禁用实时", also when the tab is left): the downloads
// write their progress lines again. The terminals keep sending their records at once.
void StopRealTimeMonitor(TDeviceSession &session);

// The handler of the scheduled-download timer: downloads the new records of every terminal at the
// scheduled time, exports them and arms the next time, in the operator's progress window, which it
// closes at the end. Always false.
bool AutoReadNewRecords(TDeviceSession &session, OperatorInterface &op, const QTime &now = QTime::currentTime());

// The list of the confirmation question: at most ten labels, in as many columns as the number of
// checked terminals asks for.
QString CheckedTerminalList(const QStringList &labels, int checkedCount);
