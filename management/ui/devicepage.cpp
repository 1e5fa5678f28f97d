#include "core/dashboard/dashboardbridge.h"
#include "core/login/operatorlogin.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "management/ui/managementpages.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QTreeWidget>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcDevicePage, "stlx.devicepage")

namespace {
// The terminals: the operator's device groups in cxTreeView2 beside the dashboard's device page
// (WebBrowser3), which shows the terminal cards of the chosen group.
class TDevicePage : public TTabPage
{
public:
    explicit TDevicePage(const TPageContext &context) : TTabPage(context)
    {
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_groups = new QTreeWidget(this);
        m_groups->setObjectName(QStringLiteral("cxTreeView2"));
        m_groups->setHeaderHidden(true);
        m_groups->setFixedWidth(220);
        QObject::connect(m_groups, &QTreeWidget::itemClicked, this, [this] { ShowGroupTerminals(); });
        layout->addWidget(m_groups);
        auto *browser = new QWebEngineView(this);
        browser->setObjectName(QStringLiteral("WebBrowser3"));
        layout->addWidget(browser);
    }

    void pageShown() override { ShowGroupTerminals(); }

    // The device groups are the operator's own.
    void rightsChanged() override
    {
        if (TryLogin)
            FillDeviceGroupTree(m_groups);
    }

private:
    // The selected group's terminals (the first node: all of the operator's) listed and shown.
    void ShowGroupTerminals()
    {
        DashboardBridge *dashboard = context().dashboard;
        if (!TryLogin || !dashboard)
            return;
        QTreeWidgetItem *node = m_groups->currentItem();
        if (!node && m_groups->topLevelItemCount() > 0) {
            node = m_groups->topLevelItem(0);
            m_groups->setCurrentItem(node);
        }
        const bool all = !node || node == m_groups->topLevelItem(0);
        if (!dashboard->OpenDeviceCards(all ? DashboardBridge::AllGroups : NodeImage(node)))
            qCWarning(lcDevicePage) << "the terminals of the device group were not read";
        dashboard->ShowTerminalCards();
    }

    QTreeWidget *m_groups = nullptr;
};
} // namespace

TTabPage *CreateDevicePage(const TPageContext &context)
{
    return new TDevicePage(context);
}
