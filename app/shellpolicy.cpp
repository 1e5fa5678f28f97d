#include "app/shellpolicy.h"

#include "core/datehelpers.h"
#include "core/language.h"
#include "core/tabids.h"
#include "platform/filelookup.h"

#include <QFile>
#include <QHash>

std::optional<DashboardPage> DashboardPageForTab(const QString &tab)
{
    // Data management and help show the guide page with the kanban page, as the system tab does.
    static const QHash<QString, DashboardPage> pages = {
        {Tab::Settings, DashboardPage::Kanban},
        {Tab::Devices, DashboardPage::Device},
        {Tab::Data, DashboardPage::Kanban},
        {Tab::Help, DashboardPage::Kanban},
    };
    if (const auto it = pages.find(tab); it != pages.end())
        return *it;
    return std::nullopt;
}

std::optional<QRect> MainWindowGeometry(const QRect &screen)
{
    constexpr int Width = 1366, Height = 768;
    if (screen.width() <= Width)
        return std::nullopt;
    QRect window(0, 0, Width, Height);
    window.moveCenter(screen.center());
    return window;
}

QString HelpPagePath(const QString &appDir, const QString &language)
{
    const QString own = FindPathIgnoringCase(appDir, QStringLiteral("Help/%1/index.html").arg(language));
    if (!language.isEmpty() && QFile::exists(own))
        return own;
    return FindPathIgnoringCase(appDir, QStringLiteral("Help/English/index.html"));
}

QString ClockText(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd ")) + WeekdayName(now.date()) + now.toString(QStringLiteral(" HH:mm:ss"));
}

QStringList StatusPanelTexts(const QString &operatorName, const QString &version, const QString &companyLine)
{
    const QString main = QStringLiteral("FrmMain");
    return {FormatText(TranslateText(main, QStringLiteral("SB_.Panels[0].Text"), QStringLiteral("登录用户[%s]")), {operatorName}),
            FormatText(TranslateText(main, QStringLiteral("SB_.Panels[1].Text"), QStringLiteral("软件版本[%s]")), {version}),
            TranslateText(main, QStringLiteral("SB_.Panels[2].Text"), companyLine)};
}
