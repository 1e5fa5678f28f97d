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
#include "management/photos/ui/TFrmphotomang2.h"
#include "management/photos/ui/Tfrmphotomang.h"
#include "management/udisk/ui/udiskbar.h"
#include "management/udp/ui/udpsearchpanel.h"
#include "management/ui/terminalrecordwindows.h"
#include "platform/inifile.h"

#include <QDesktopServices>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

const QString SearchItem = QStringLiteral("S_SearchC");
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

    m_udisk = std::make_unique<TUDiskBar>(*context().op, ConfiguredRemovableDrives(ini),
                                          [&frame = frame()](const QString &item) { return frame.ribbonItem(item); });

    m_tab->setDialogOpener(toComparePhotos, [this](const TOperationAnswer &) { OpenComparePhotos(); });
    m_tab->setDialogOpener(toTemperaturePhotos, [this](const TOperationAnswer &) { OpenTemperaturePhotos(); });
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

// The found terminal is not stored as it is: the operator completes it in the add-terminal dialog
// (name, group, type, password) and only its OK stores it.
void TDevicePage::AddFoundTerminal(const TFoundTerminal &, const TNewTerminalFromSearch &fields)
{
    m_tab->AddTerminal([this, fields](int nextNumber) {
        TFrmNew dialog(*context().op, window());
        dialog.PrepareNew(nextNumber);
        dialog.FillFound(fields);
        dialog.logic.showDeviceList = [this] {
            ShowDevicePanel();
            cxTreeView2Click();
        };
        dialog.exec();
    });
}

void TDevicePage::OpenComparePhotos()
{
    Tfrmphotomang dialog(*context().op, CurrentTerminalLabel(), window());
    dialog.deviceid = DeviceSession().terminal.SID;
    dialog.exec();
}

void TDevicePage::OpenTemperaturePhotos()
{
    UsbFrameExchange exchange;
    TFrmphotomang2 dialog(*context().op, exchange, AttPicFolder(), window());
    dialog.logic.deviceid = DeviceSession().terminal.SID;
    dialog.exec();
}
