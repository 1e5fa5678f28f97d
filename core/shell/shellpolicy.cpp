/*
 * Turns plain values (a tab name, a screen rectangle, a folder, a time) into the choices the shell
 * acts on, without touching a widget. The functions do not depend on each other and need no order
 * of calls; the fixed tables are built on first use and live until the program ends. Empty values
 * and list positions carry meaning for the caller.
 */
#include "core/shell/shellpolicy.h"

#include "core/language.h"
#include "platform/filelookup.h"

#include <QFile>
#include <QHash>

TabPlan PlanForTab(const QString &tab)
{
    static const QHash<QString, TabPlan> plans = {
        {QStringLiteral("dxRibbon1Tab2"), {DashboardPage::Kanban, QStringLiteral("Panel16"), QStringLiteral("PageControl2")}},
        {QStringLiteral("dxRibbon1Tab3"), {std::nullopt, QStringLiteral("Panel2"), {}}},
        {QStringLiteral("dxRibbon1Tab4"), {std::nullopt, QStringLiteral("Panel16"), QStringLiteral("cxGrid3")}},
        {QStringLiteral("dxRibbon1Tab5"), {std::nullopt, QStringLiteral("Panel16"), QStringLiteral("PageControl1")}},
        {QStringLiteral("dxRibbon1Tab6"), {DashboardPage::Device, QStringLiteral("Panel15"), {}}},
        // Data management and help show the guide page of the settings pages.
        {QStringLiteral("dxRibbon1Tab7"), {DashboardPage::Kanban, QStringLiteral("Panel16"), QStringLiteral("PageControl2")}},
        {QStringLiteral("dxRibbon1Tab8"), {DashboardPage::Kanban, QStringLiteral("Panel16"), QStringLiteral("PageControl2")}},
    };
    // An unknown name gets a default TabPlan: no page and two empty strings.
    return plans.value(tab);
}

std::optional<QRect> MainWindowGeometry(const QRect &screen)
{
    constexpr int Width = 1366, Height = 768;
    // Only the width decides, and exactly 1366 still counts as too narrow.
    if (screen.width() <= Width)
        return std::nullopt;
    QRect window(0, 0, Width, Height);
    // On a 1920 x 1080 screen at the origin the centre is (959, 539), which puts the window's
    // corner at (277, 156).
    window.moveCenter(screen.center());
    return window;
}

QString HelpPagePath(const QString &appDir, const QString &language)
{
    // An empty language would make this Help//index.html, so the test below refuses it whatever
    // was found.
    const QString own = FindPathIgnoringCase(appDir, QStringLiteral("Help/%1/index.html").arg(language));
    if (!language.isEmpty() && QFile::exists(own))
        return own;
    // Returned without a check that the page exists.
    return FindPathIgnoringCase(appDir, QStringLiteral("Help/English/index.html"));
}

QString ClockText(const QDateTime &now)
{
    // dddd is the day's name in the default locale, so it follows QLocale::setDefault.
    return QLocale().toString(now, QStringLiteral("yyyy-MM-dd dddd HH:mm:ss"));
}

QStringList StatusPanelTexts(const QString &operatorName, const QString &version, const QString &companyLine)
{
    const QString main = QStringLiteral("FrmMain");
    // The order of the list is the order of the panels.
    return {FormatText(TranslateText(main, QStringLiteral("SB_.Panels[0].Text"), QStringLiteral("登录用户[%s]")), {operatorName}),
            FormatText(TranslateText(main, QStringLiteral("SB_.Panels[1].Text"), QStringLiteral("软件版本[%s]")), {version}),
            TranslateText(main, QStringLiteral("SB_.Panels[2].Text"), companyLine)};
}

const QStringList &SettingsPageButtons()
{
    static const QStringList buttons = {
        QStringLiteral("S_SystemPara"), QStringLiteral("S_AttPara"), QStringLiteral("S_Dept"), QStringLiteral("S_Status"),
        QStringLiteral("S_LeaveClass"), QStringLiteral("S_WorkCode"), QStringLiteral("S_Holiday"), QStringLiteral("S_ClassSet"),
        QStringLiteral("S_AccessSet"), QStringLiteral("S_ManagerUser"), QStringLiteral("S_DB"), QStringLiteral("S_ModifyPWD"),
        QStringLiteral("S_Guide")};
    // The index is the page number: S_ModifyPWD stands at PasswordPage (11) and S_Guide at
    // GuidePage (12), so a new order must change those constants too.
    return buttons;
}

const QStringList &DataPageButtons()
{
    static const QStringList buttons = {QStringLiteral("S_Leave"), QStringLiteral("S_ForgetAtt"), QStringLiteral("S_GroupAtt"),
                                        QStringLiteral("S_ExportRecord"), QStringLiteral("S_DeleteDB"),
                                        QStringLiteral("S_ManagerLog"), QStringLiteral("S_ModifyLog")};
    // Numbered from 0 separately from the settings pages: S_Leave is 0, S_ModifyLog is 6.
    return buttons;
}
