/*
 * Answers the main window's questions from plain arguments: which dashboard page, what geometry,
 * which help file, what status texts. Nothing is kept between calls except a constant tab table;
 * beyond the arguments, the answers depend on the files in the program folder and the current
 * translation.
 */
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
    // Only the width decided above; a null rectangle (no screen) has width 0 and was left to
    // maximising. A 1920 x 1080 screen at 0,0 has its centre at 959,539, which puts the window's
    // top left corner at 277,156.
    window.moveCenter(screen.center());
    return window;
}

QString HelpPagePath(const QString &appDir, const QString &language)
{
    // An empty language would make this Help//index.html; the test below keeps such a match from
    // being used.
    const QString own = FindPathIgnoringCase(appDir, QStringLiteral("Help/%1/index.html").arg(language));
    if (!language.isEmpty() && QFile::exists(own))
        return own;
    // Returned without a look at whether it exists, so the caller has to check before showing it.
    return FindPathIgnoringCase(appDir, QStringLiteral("Help/English/index.html"));
}

QString MissingHelpPage(const QString &appDir, const QString &language)
{
    QStringList missing;
    // The paths are joined without a separator: appDir must end with a slash.
    if (!language.isEmpty())
        missing << appDir + QStringLiteral("Help/%1/index.html").arg(language);
    const QString english = appDir + QStringLiteral("Help/English/index.html");
    if (!missing.contains(english))
        missing << english;
    const QString title = TranslateText(MainSection, QStringLiteral("S_Help.Caption"), QStringLiteral("帮助"));
    const QString lack =
        TranslateText(QStringLiteral("Resource"), QStringLiteral("LackFile"), QStringLiteral("缺少文件：")).trimmed();
    QString items;
    for (const QString &path : std::as_const(missing))
        items += QStringLiteral("<li>%1</li>").arg(path.toHtmlEscaped());
    // The three texts go in with a single arg call, so a percent sign in a path or translation is
    // not taken for a placeholder.
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
                          "<body style=\"font-family: sans-serif; margin: 24px\"><h2>%1</h2><p>%2</p><ul>%3</ul></body></html>")
        .arg(title.toHtmlEscaped(), lack.toHtmlEscaped(), items);
}

QString ClockText(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyy-MM-dd ")) + WeekdayName(now.date()) + now.toString(QStringLiteral(" HH:mm:ss"));
}

QStringList StatusPanelTexts(const QString &operatorName, const QString &version, const QString &companyLine)
{
    const QString main = QStringLiteral("FrmMain");
    // RefreshStatusPanels reads exactly three texts by position, so their number and order must
    // stay.
    return {FormatText(TranslateText(main, QStringLiteral("SB_.Panels[0].Text"), QStringLiteral("登录用户[%s]")), {operatorName}),
            FormatText(TranslateText(main, QStringLiteral("SB_.Panels[1].Text"), QStringLiteral("软件版本[%s]")), {version}),
            TranslateText(main, QStringLiteral("SB_.Panels[2].Text"), companyLine)};
}
