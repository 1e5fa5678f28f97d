#pragma once
// The terminal operations the user interface starts: a batch over the checked terminals of the device
// list, the preparation of the selected terminal for one of its dialogs, and the scheduled download.
// All run on the main thread and pump events while they wait; BusyFlag keeps a second one out.
#include <QString>
#include <QStringList>
#include <QTime>

#include "devicecomm/persontransfer.h"
#include "devicecomm/settingswrappers.h"
#include "devicecomm/terminalparams.h"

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
void RunDeviceOperation(int operation, OperatorInterface &op, bool confirmed = false, const TBatchValues &values = {});

// Loads and connects the selected terminal of the device list, checks that it answers and has the
// model's capability, and makes the operation's first request. True leaves CurrentTerminal connected
// for the caller's dialog, which calls ResetCurrentDevice when done.
bool ConnectForOperation(int operation, OperatorInterface &op);

// The real-time monitor stops (the device tab's "禁用实时", also when the tab is left): the downloads
// write their progress lines again. The terminals keep sending their records at once.
void StopRealTimeMonitor();

// The handler of the scheduled-download timer: downloads the new records of every terminal at the
// scheduled time, exports them and arms the next time, in the operator's progress window, which it
// closes at the end. Always false.
bool AutoReadNewRecords(OperatorInterface &op, const QTime &now = QTime::currentTime());

// The list of the confirmation question: at most ten labels, in as many columns as the number of
// checked terminals asks for.
QString CheckedTerminalList(const QStringList &labels, int checkedCount);
