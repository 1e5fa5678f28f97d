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

void InstallTerminalDialogs(TDeviceTab &tab, OperatorInterface &op, QWidget *owner, std::function<void()> showDeviceList)
{
    QPointer<QWidget> page(owner);
    const auto parent = [page]() -> QWidget * { return page ? page->window() : nullptr; };

    tab.setDialogOpener(toParameters, [&op, parent] {
        TFrmSet dialog(op, CurrentRowMachineLabel(), parent());
        dialog.Prepare();
        dialog.exec();
    });
    tab.setDialogOpener(toNetwork, [&op, parent] {
        TFrmNetinfo dialog(op, CurrentRowLabel(), parent());
        dialog.Fill();
        dialog.exec();
    });
    tab.setDialogOpener(toUnitInfo, [&op, parent] {
        TFrmUnitInfo dialog(op, CurrentRowLabel(), parent());
        dialog.exec();
    });
    tab.setDialogOpener(toMessages, [&op, parent] {
        TFrmMessage dialog(op, CurrentTerminalBracketLabel(), parent());
        dialog.exec();
    });
    tab.setDialogOpener(toStatusSwitch, [&op, parent] {
        if (ModelSupports(CurrentTerminal.MType, ModelFeature::StatusSwitchByWeekday)) {
            TFrmSetStatus2 dialog(op, CurrentRowMachineLabel(), parent());
            dialog.exec();
        } else {
            TFrmSetStatus dialog(op, CurrentRowMachineLabel(), parent());
            dialog.exec();
        }
    });
    tab.setDialogOpener(toMachineNumber, [&op, parent] {
        TfrmChSid dialog(op, CurrentRowLabel(), parent());
        dialog.edt1->setText(CurrentMachineIdText);
        dialog.exec();
    });
    tab.setDialogOpener(toAdminCard, [&op, parent] {
        TfrmChCard dialog(op, CurrentRowLabel(), parent());
        dialog.edt1->setText(CurrentAdminCard);
        dialog.edt2->setText(CurrentAdminPassword);
        dialog.exec();
    });
    tab.setDialogOpener(toGprs, [&op, parent] {
        Tfrmgprs dialog(op, CurrentRowLabel(), parent());
        dialog.Fill();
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
        if (dialog.PrepareModify(clientNumber))
            dialog.exec();
    };
    tab.bellDialog = [&op, parent] {
        TFrmSetRing dialog(op, AppDir() + QStringLiteral("MachineInfo.dat"), parent());
        dialog.exec();
    };
}
