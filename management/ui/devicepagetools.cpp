// The device page's terminal search panel, USB-disk bar and photo windows: how the page builds them,
// which ribbon items they take and what their results change on the page.
#include "management/ui/devicepage.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/login/operatorlogin.h"
#include "core/settings.h"
#include "core/ui/treehelpers.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/terminalrow.h"
#include "management/photos/ui/TFrmphotomang2.h"
#include "management/photos/ui/Tfrmphotomang.h"
#include "management/udisk/ui/udiskbar.h"
#include "management/udp/ui/udpsearchpanel.h"
#include "platform/inifile.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

Q_LOGGING_CATEGORY(lcDevicePageTools, "stlx.devicepage.tools")

namespace {

const QString SearchItem = QStringLiteral("S_SearchC");
// The longest terminal name the add-terminal dialog takes.
constexpr int TerminalNameLength = 20;

// The terminal of the device list's current row: "<number>(<name>)".
QString CurrentTerminalLabel()
{
    TMemTable &cards = DM->MemDeviceCard;
    return cards.fieldByName(QStringLiteral("clientnumber")).asString() + QLatin1Char('(')
           + cards.fieldByName(QStringLiteral("clientname")).asString() + QLatin1Char(')');
}

} // namespace

void TDevicePage::BuildSearchAndDiskTools()
{
    const IniFile ini(AttIniPath());
    pnl5 = new TUdpSearchPanel(*context().op, LoadUdpSearchSettings(ini));
    Front->addWidget(pnl5);
    connect(pnl5, &TUdpSearchPanel::closeRequested, this, &TDevicePage::ShowDevicePanel);
    connect(pnl5, &TUdpSearchPanel::addRequested, this, &TDevicePage::AddFoundTerminal);
    connect(pnl5, &TUdpSearchPanel::webPageRequested, this, [](const QUrl &url) { QDesktopServices::openUrl(url); });
    if (auto *search = qobject_cast<QToolButton *>(RibbonItem(SearchItem)))
        search->setCheckable(true);

    m_udisk = std::make_unique<TUDiskBar>(*context().op, ConfiguredRemovableDrives(ini), context().ribbonItem);

    m_tab->setDialogOpener(toComparePhotos, [this] { OpenComparePhotos(); });
    m_tab->setDialogOpener(toTemperaturePhotos, [this] { OpenTemperaturePhotos(); });
}

void TDevicePage::AddSearchAndDiskHandlers(QHash<QString, std::function<void()>> &handlers)
{
    handlers.insert(SearchItem, [this] { S_SearchCClick(); });
    const auto disk = m_udisk->ribbonHandlers();
    for (auto it = disk.begin(); it != disk.end(); ++it)
        handlers.insert(it.key(), it.value());
}

void TDevicePage::RetranslateSearchAndDiskTools()
{
    pnl5->retranslate();
    m_udisk->retranslate();
}

void TDevicePage::S_SearchCClick()
{
    auto *button = qobject_cast<QToolButton *>(RibbonItem(SearchItem));
    // The button is a toggle; without one (a page on its own) each click switches the panel.
    const bool pressed = button && button->isCheckable() ? button->isChecked() : Front->currentWidget() != pnl5;
    if (!pressed) {
        ShowDevicePanel();
        return;
    }
    if (!DeviceCommandAllowed(SearchItem)) {
        ShowDevicePanel();
        context().op->Inform(MsgBoxCaption, TranslateText(QStringLiteral("Resource"), QStringLiteral("Information14"),
                                                          QString::fromUtf8("没有操作权限！")));
        return;
    }
    Front->setCurrentWidget(pnl5);
}

void TDevicePage::ShowDevicePanel()
{
    Front->setCurrentWidget(Panel15);
    if (auto *button = qobject_cast<QToolButton *>(RibbonItem(SearchItem))) {
        button->setCheckable(true);
        button->setChecked(false);
    }
}

void TDevicePage::AddFoundTerminal(const TFoundTerminal &row, const TNewTerminalFromSearch &fields)
{
    TNewTerminalRow terminal;
    terminal.clientNumber = NextClientNumber(*DM).value_or(1);
    terminal.clientId = row.machineNumber;
    // The operator names the terminal later (S_ModifyC); until then it goes by its model.
    terminal.name = (row.deviceType.isEmpty() ? fields.machineNumber : row.deviceType).left(TerminalNameLength);
    terminal.floorId = cxTreeView2->topLevelItemCount() > 0 ? NodeImage(cxTreeView2->topLevelItem(0)) : -1;
    terminal.linkMode = fields.linkMode;
    terminal.ipAddress = fields.ip;
    terminal.commPort = fields.port.toInt();
    switch (AddNewTerminal(terminal, LoginUser.ID)) {
    case NewTerminalResult::Exists:
        context().op->Inform(MsgBoxCaption, TranslateText(QStringLiteral("Message"), QStringLiteral("Msg86"),
                                                          QString::fromUtf8("机器编号或机器序号已经存在！")));
        return;
    case NewTerminalResult::Failed:
        context().op->Inform(MsgBoxCaption,
                             TranslateText(QStringLiteral("Message"), QStringLiteral("UdpTerminalNotAdded"),
                                           QStringLiteral("The terminal could not be added.")),
                             InfoPicture::Failure);
        return;
    case NewTerminalResult::Added: break;
    }
    for (TQuery *q : {&DM->QryDevice, &DM->QryDeviceList, &DM->QryDeviceCard})
        if (q->isOpen() && !q->refresh())
            qCWarning(lcDevicePageTools) << "requery failed:" << q->lastError();
    DM->QryRecStatus.close();
    if (!DM->QryRecStatus.open())
        qCWarning(lcDevicePageTools) << "the record states were not read again";
    // The search list gives way to the device list, which shows the new terminal.
    ShowDevicePanel();
    cxTreeView2Click();
}

void TDevicePage::OpenComparePhotos()
{
    Tfrmphotomang dialog(*context().op, CurrentTerminalLabel(), window());
    dialog.deviceid = CurrentTerminal.SID;
    dialog.exec();
}

void TDevicePage::OpenTemperaturePhotos()
{
    UsbFrameExchange exchange;
    TFrmphotomang2 dialog(*context().op, exchange, AttPicFolder(), window());
    dialog.logic.deviceid = CurrentTerminal.SID;
    dialog.exec();
}
