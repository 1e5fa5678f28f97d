/*
 * Fills a device tab's callback slots with code that builds and runs the modal terminal windows.
 * For a single-terminal command the tab passes an operation answer; the callback creates the
 * window on the stack, copies in what that window needs from the answer and blocks in exec() until
 * it closes. Adding, modifying and the bells use callbacks of their own that take no answer. The
 * callbacks share the operator interface and one function that looks up the parent window at the
 * moment of opening.
 */
#include "management/ui/terminaldialogs.h"

#include "devicecomm/deviceoperations.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/modelcapabilities.h"
#include "management/devices/devicetab.h"
#include "management/terminaldialogs/terminallabels.h"
#include "management/ui/terminalrecordwindows.h"
#include "management/ui/terminalsettingswindows.h"
#include "platform/appdir.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

// op is captured by reference, so it must outlive the callbacks stored in tab; showDeviceList is
// copied into the one for adding.
void InstallTerminalDialogs(TDeviceTab &tab, OperatorInterface &op, QWidget *owner, std::function<void()> showDeviceList)
{
    // A callback may outlive the page. The guarded pointer then reads null, and the window opens
    // without a parent instead of through a dangling pointer.
    QPointer<QWidget> page(owner);
    const auto parent = [page]() -> QWidget * { return page ? page->window() : nullptr; };

    tab.setDialogOpener(toParameters, [&op, parent](const TOperationAnswer &) {
        TFrmSet dialog(op, CurrentRowMachineLabel(), parent());
        dialog.Prepare();
        dialog.exec();
    });
    tab.setDialogOpener(toNetwork, [&op, parent](const TOperationAnswer &answer) {
        TFrmNetinfo dialog(op, CurrentRowLabel(), parent());
        dialog.Fill(answer.netConfig, answer.wifiName, answer.wifiPassword);
        dialog.exec();
    });
    tab.setDialogOpener(toUnitInfo, [&op, parent](const TOperationAnswer &) {
        TFrmUnitInfo dialog(op, CurrentRowLabel(), parent());
        dialog.exec();
    });
    tab.setDialogOpener(toMessages, [&op, parent](const TOperationAnswer &) {
        TFrmMessage dialog(op, CurrentTerminalBracketLabel(), parent());
        dialog.exec();
    });
    tab.setDialogOpener(toStatusSwitch, [&op, parent](const TOperationAnswer &) {
        // The model is read when the command runs, not at installation, so the choice follows the
        // terminal then in the device session.
        if (ModelSupports(DeviceSession().terminal.MType, ModelFeature::StatusSwitchByWeekday)) {
            TFrmSetStatus2 dialog(op, CurrentRowMachineLabel(), parent());
            dialog.exec();
        } else {
            TFrmSetStatus dialog(op, CurrentRowMachineLabel(), parent());
            dialog.exec();
        }
    });
    tab.setDialogOpener(toMachineNumber, [&op, parent](const TOperationAnswer &answer) {
        TfrmChSid dialog(op, CurrentRowLabel(), parent());
        dialog.edt1->setText(answer.machineId);
        dialog.exec();
    });
    tab.setDialogOpener(toAdminCard, [&op, parent](const TOperationAnswer &answer) {
        TfrmChCard dialog(op, CurrentRowLabel(), parent());
        dialog.edt1->setText(answer.admin.card);
        dialog.edt2->setText(answer.admin.password);
        dialog.exec();
    });
    tab.setDialogOpener(toGprs, [&op, parent](const TOperationAnswer &answer) {
        Tfrmgprs dialog(op, CurrentRowLabel(), parent());
        dialog.Fill(answer.gprsConfig);
        dialog.exec();
    });
    tab.addTerminalDialog = [&op, parent, showDeviceList](int nextNumber) {
        TFrmNew dialog(op, parent());
        dialog.PrepareNew(nextNumber);
        dialog.logic.showDeviceList = showDeviceList;
        dialog.exec();
    };
    tab.modifyTerminalDialog = [&op, parent](int clientNumber) {
        TFrmNew dialog(op, parent());
        // When the record cannot be loaded, no window is shown.
        if (dialog.PrepareModify(clientNumber))
            dialog.exec();
    };
    tab.bellDialog = [&op, parent] {
        TFrmSetRing dialog(op, AppDir() + QStringLiteral("MachineInfo.dat"), parent());
        dialog.exec();
    };
}
