// The shell's decisions, the language change and the start-up's folder steps, without a screen.
#include "../dashboard/bridge_fixture.h"
#include "core/tabids.h"
#include "core/datehelpers.h"
#include "core/language.h"
#include "core/selfupdate.h"
#include "core/settings.h"
#include "core/languagechange.h"
#include "app/mainservices.h"
#include "app/shellpolicy.h"
#include "app/startup.h"
#include "core/setupwizard.h"
#include "devicecomm/connectblocks.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <cstring>
#include <ctime>
#include <gtest/gtest.h>
#include "tests/support/testfiles.h"

namespace {
// Follows a walk through the tabs and counts the page loads it causes. A tab is first mapped to a
// page by DashboardPageForTab, and the bridge then decides whether that page has to be loaded or
// is already there.
TEST(ShellPolicy, DeviceToHelpLoadsKanbanOnceAndKanbanTabsDoNotReload)
{
    EnsureApplication();
    TestHost host;
    host.openClients = false;
    ScriptedOperator op;
    DashboardBridge bridge(host, op, QStringLiteral("/opt/stlx/"));
    ASSERT_TRUE(bridge.server().open(0)); // a free port of the test's own, kept by every restart
    // True when the tab's plan made the bridge load a page.
    const auto to = [&](const QString &tab) {
        // The host records the bridge's load requests in calls, so a longer list after the switch
        // means that a page was loaded.
        const qsizetype before = host.calls.size();
        if (const auto page = DashboardPageForTab(tab))
            bridge.SwitchToPage(*page);
        return host.calls.size() > before;
    };
    EXPECT_FALSE(to(Tab::Settings)); // the kanban page is already loaded by the first show
    EXPECT_TRUE(to(Tab::Devices));
    EXPECT_TRUE(bridge.DevicePageLoaded());
    EXPECT_FALSE(to(Tab::Devices));
    EXPECT_FALSE(to(Tab::Personnel)); // no page of its own: the device page stays
    EXPECT_TRUE(to(Tab::Help));
    // Settings, Data and Help share the page that the first Help loaded, so moving among them adds
    // no call.
    EXPECT_FALSE(to(Tab::Settings));
    EXPECT_FALSE(to(Tab::Data));
    EXPECT_FALSE(to(Tab::Help));
    // The whole list is compared: eight tab changes give exactly two loads, in this order.
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("LoadTerminals"), QStringLiteral("LoadOverview")}));
    EXPECT_FALSE(DashboardPageForTab(Tab::Statistics).has_value());
    EXPECT_FALSE(DashboardPageForTab("unknown").has_value());
}

// The limit is exclusive: a screen exactly 1366 wide gets no geometry, one of 1367 does.
TEST(ShellPolicy, WindowIsCentredOnlyOnScreensWiderThan1366)
{
    EXPECT_FALSE(MainWindowGeometry(QRect(0, 0, 1366, 768)).has_value());
    EXPECT_FALSE(MainWindowGeometry(QRect(0, 0, 1024, 768)).has_value());
    const auto wide = MainWindowGeometry(QRect(0, 0, 1367, 1000));
    ASSERT_TRUE(wide.has_value());
    EXPECT_EQ(wide->size(), QSize(1366, 768));
    // QRect rounds centres down to whole pixels. For this screen the centre is (683, 499), which
    // puts the top left corner of the 1366 by 768 window at (1, 116).
    EXPECT_EQ(wide->center(), QRect(0, 0, 1367, 1000).center());
}

TEST(ShellPolicy, DashboardAddressCarriesTokenPortAndLanguage)
{
    EnsureApplication();
    TestHost host;
    host.language = QStringLiteral("Chinese");
    ScriptedOperator op;
    DashboardBridge bridge(host, op, QStringLiteral("/opt/stlx/"));
    // The server is opened before the address is built, because the address carries the port it
    // really listens on.
    ASSERT_TRUE(bridge.server().open(0));
    const QUrl url = bridge.PageUrl(DashboardPage::Device);
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(url.path().endsWith("/dist/device.html"));
    const QUrlQuery query(url);
    // The token is compared fully decoded, since characters in it may be percent-encoded within
    // the address.
    EXPECT_EQ(query.queryItemValue("token", QUrl::FullyDecoded), bridge.server().token());
    EXPECT_EQ(query.queryItemValue("port"), QString::number(bridge.server().port()));
    EXPECT_EQ(query.queryItemValue("lang"), QStringLiteral("Chinese"));
}

TEST(ShellPolicy, HelpFallsBackToEnglish)
{
    QTemporaryDir dir;
    const QString app = dir.path() + "/";
    WriteFile(app + "Help/English/index.html", "en");
    EXPECT_EQ(HelpPagePath(app, "Chinese"), app + "Help/English/index.html");
    // The same call now gives the Chinese page, so the choice depends on which files exist at the
    // moment of the call.
    WriteFile(app + "Help/Chinese/index.html", "zh");
    EXPECT_EQ(HelpPagePath(app, "Chinese"), app + "Help/Chinese/index.html");
}

// The status bar's clock names the weekday in the program's language, and the wall time it is given
// is written as it is, whatever zone the computer is set to.
TEST(ShellPolicy, ClockNamesTheWeekdayInTheProgramsLanguageInEveryZone)
{
    SetAppDir(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/"));
    // The zone belongs to the whole process, so the old value is kept and put back at the end.
    const QByteArray zoneBefore = qgetenv("TZ");
    struct Case
    {
        const char *language;
        QDateTime at;
        const char *expected;
    };
    // The times lie close to midnight on purpose. A conversion that moved 23:30:05 forward by an
    // hour would show Friday the 18th, and one that moved 00:10:00 back by an hour would show
    // Saturday the 19th, so a zone shift shows in the date and the weekday too.
    const Case cases[] = {
        {"English", QDateTime(QDate(2026, 12, 17), QTime(23, 30, 5)), "2026-12-17 Thursday 23:30:05"},
        {"Chinese", QDateTime(QDate(2026, 12, 17), QTime(23, 30, 5)), "2026-12-17 星期四 23:30:05"},
        {"English", QDateTime(QDate(2026, 12, 20), QTime(0, 10, 0)), "2026-12-20 Sunday 00:10:00"},
        {"Chinese", QDateTime(QDate(2026, 12, 20), QTime(0, 10, 0)), "2026-12-20 星期日 00:10:00"},
    };
    for (const char *zone : {"UTC", "Asia/Shanghai", "America/Los_Angeles", "Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        qputenv("TZ", zone);
        // The C library takes over a changed TZ when tzset is called.
        tzset();
        for (const Case &c : cases) {
            SetCurrentLanguage(QString::fromLatin1(c.language));
            EXPECT_EQ(ClockText(c.at), QString::fromUtf8(c.expected)) << zone << " " << c.language;
        }
    }
    SetCurrentLanguage(QStringLiteral("Chinese"));
    QStringList week;
    // 14 December 2026 is a Monday, so the seven days cover each weekday name once, Monday to
    // Sunday.
    for (QDate d(2026, 12, 14); d <= QDate(2026, 12, 20); d = d.addDays(1))
        week << WeekdayName(d);
    EXPECT_EQ(week.join(QLatin1Char(' ')), QString::fromUtf8("星期一 星期二 星期三 星期四 星期五 星期六 星期日"));
    SetCurrentLanguage({});
    // A null value means that TZ was not set at all, which differs from an empty one, so the
    // variable is then removed.
    zoneBefore.isNull() ? qunsetenv("TZ") : qputenv("TZ", zoneBefore);
    tzset();
}

TEST(TerminalCalls, LinkModePortsAndAddresses)
{
    struct Case
    {
        int linkMode;
        const char *ip;
        int port;
        int calledPort; // 0: not called
    } cases[] = {
        {1, "192.168.1.20", 33302, 5010},
        {1, "192.168.1.20", 0, 5010},
        {1, "10.0.0.5", 4370, 4370},
        {0, "192.168.1.20", 5010, 0},
        {4, "192.168.1.20", 5010, 0},
        {1, "1234567890123456", 5010, 0},
        {1, "地址", 5010, 0},
    };
    for (const Case &c : cases) {
        const auto call = TerminalCallFor(c.linkMode, "T", QString::fromUtf8(c.ip), c.port);
        EXPECT_EQ(call.has_value(), c.calledPort != 0) << c.ip << " " << c.linkMode;
        if (!call)
            continue;
        EXPECT_EQ(call->port, c.calledPort);
        // The block has a fixed length of 16 whatever the address; the string comparison below
        // also relies on the zero after the text.
        ASSERT_EQ(call->address.size(), 16);
        EXPECT_STREQ(call->address.constData(), c.ip);
    }
}

TEST(TerminalCalls, AuthenticationFieldsAreZeroFilledAndLongPasswordsRefused)
{
    // Twelve characters are the longest password that fits; it fills the field and leaves no room
    // for a terminating zero, so the fields are compared as memory and not as strings. Thirteen
    // characters are refused rather than cut.
    const auto auth = AuthenticationBlock("admin", "123456789012");
    ASSERT_TRUE(auth.has_value());
    // Five letters and seven zeros make up the 12 bytes.
    EXPECT_EQ(std::memcmp(auth->UserName, "admin\0\0\0\0\0\0\0", 12), 0);
    EXPECT_EQ(std::memcmp(auth->Password, "123456789012", 12), 0);
    EXPECT_FALSE(AuthenticationBlock("admin", "1234567890123").has_value());
}

// Gives each test an empty temporary folder as the program folder, so Att.ini and the language
// files are the test's own. The folder is removed together with the fixture.
class ProgramFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The closing slash is part of the value, because paths are made by simply appending names
        // to it.
        m_app = m_dir.path() + "/";
        SetAppDir(m_app);
    }
    QTemporaryDir m_dir;
    QString m_app;
};

TEST_F(ProgramFolder, LanguageChangeStoresTheNameFirstAndStopsAtAFontValueThatIsNoNumber)
{
    WriteFile(m_app + "Languages/Good.lng", "[LanguageOptions]\nCodePage=1252\nFontName=Arial\nFontSize=11\nFontCharSet=0\n"
                                            "[Message]\nSelAll=<Every>\n[Resource]\nHour=h\n");
    WriteFile(m_app + "Languages/Bad.lng", "[LanguageOptions]\nCodePage=936\nFontSize=big\n");
    // The change itself sets the font; the texts follow when LoadMainTexts and ApplyMainTexts are
    // called.
    ASSERT_TRUE(ChangeLanguage("Good"));
    EXPECT_EQ(FontSet.CodePage, 1252);
    EXPECT_EQ(FontSet.Size, 11);
    EXPECT_EQ(FontSet.Name, QStringLiteral("Arial"));
    ApplyMainTexts(LoadMainTexts());
    EXPECT_EQ(SelAllText, QStringLiteral("<Every>"));
    EXPECT_EQ(SysHint.Hour, QStringLiteral("h"));
    // Good.lng has no entry for Day, so the built-in text is used.
    EXPECT_EQ(SysHint.Day, QStringLiteral("工作日"));

    QString error;
    // FontSize=big can't be read as a number, so the call fails and the error quotes the value. By
    // then the name "Bad" is already in Att.ini and is the current language, which the checks
    // below pin down.
    EXPECT_FALSE(ChangeLanguage("Bad", &error));
    EXPECT_TRUE(error.contains("big"));
    EXPECT_EQ(AttIni().readString("System", "Language"), QStringLiteral("Bad"));
    EXPECT_EQ(CurrentLanguage(), QStringLiteral("Bad"));
    EXPECT_EQ(FontSet.Size, 11); // the font stays as it was
}

TEST_F(ProgramFolder, LanguageChangeSwitchesQtsOwnTextsAndTheLocale)
{
    EnsureApplication();
    // The files hold nothing but a font size, so the dialog text and the day name checked below
    // can't come from them.
    for (const char *language : {"Chinese", "English", "Good"})
        WriteFile(m_app + "Languages/" + language + ".lng", "[LanguageOptions]\nFontSize=9\n");
    struct
    {
        const char *language;
        QString lookIn, thursday;
    } const cases[] = {
        {"Chinese", "查找范围：", "星期四"},
        {"English", "Look in:", "Thursday"},
        {"Chinese", "查找范围：", "星期四"},
        // A language Qt does not know keeps Qt's English texts.
        {"Good", "Look in:", "Thursday"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(ChangeLanguage(QString::fromLatin1(c.language))) << c.language;
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), c.lookIn) << c.language;
        // Qt counts weekdays from Monday as 1, so 4 is Thursday.
        EXPECT_EQ(QLocale().dayName(4), c.thursday) << c.language;
    }
}

TEST_F(ProgramFolder, MissingHelpNamesItsFilesInTheProgramsLanguage)
{
    WriteFile(m_app + "Languages/Chinese.lng", "[FrmMain]\nS_Help.Caption=帮助\n[Resource]\nLackFile=缺少文件：\n");
    // The doubled backslashes put the escape sequence itself into the file as characters. The page
    // is expected to show the text without the line break it stands for.
    WriteFile(m_app + "Languages/English.lng", "[FrmMain]\nS_Help.Caption=Help\n[Resource]\nLackFile=Missing file:\\r\\n\n");
    struct
    {
        const char *language;
        QString title, lack;
        QStringList files;
    } const cases[] = {
        {"Chinese", "帮助", "缺少文件：", {"Help/Chinese/index.html", "Help/English/index.html"}},
        {"English", "Help", "Missing file:", {"Help/English/index.html"}},
    };
    for (const auto &c : cases) {
        SetCurrentLanguage(QString::fromLatin1(c.language));
        // The folder name consists of characters that have a meaning in HTML and must appear
        // escaped in the page. The folder need not exist, since the page just names paths.
        const QString page = MissingHelpPage(m_app + "<&>/", CurrentLanguage());
        EXPECT_TRUE(page.contains("<title>" + c.title + "</title>")) << page.toStdString();
        EXPECT_TRUE(page.contains("<p>" + c.lack + "</p>")) << page.toStdString();
        // Counting the entries catches a file listed twice or one too many, which the search for
        // each path would miss.
        EXPECT_EQ(page.count("<li>"), c.files.size()) << page.toStdString();
        for (const QString &file : c.files)
            EXPECT_TRUE(page.contains("<li>" + m_app + "&lt;&amp;&gt;/" + file + "</li>")) << page.toStdString();
    }
    SetCurrentLanguage({});
}

TEST_F(ProgramFolder, SelfUpdateLeftoversAndFoldersAreTakenCareOf)
{
    // The updater's new copy waits under the .tmp name; the preparation must put it in place of
    // the old one and leave no .tmp behind.
    WriteFile(m_app + "Update", "old updater");
    WriteFile(m_app + "Update.tmp", "new updater");
    ASSERT_TRUE(PrepareProgramFolder(m_app));
    EXPECT_FALSE(QFile::exists(m_app + "Update.tmp"));
    QFile updater(m_app + "Update");
    ASSERT_TRUE(updater.open(QIODevice::ReadOnly));
    EXPECT_EQ(updater.readAll(), QByteArray("new updater"));
    for (const char *folder : {"Log", "DB", "Text"})
        EXPECT_TRUE(QFileInfo(m_app + folder).isDir()) << folder;

    // A file where a folder belongs: the start-up reports it and goes no further.
    QDir(m_app + "Text").removeRecursively();
    WriteFile(m_app + "Text", "in the way");
    QString error;
    EXPECT_FALSE(PrepareProgramFolder(m_app, &error));
    EXPECT_FALSE(error.isEmpty());
}

// An upgrade killed while it renamed its new copies into place: the start completes the replacement,
// records the version and says so.
TEST_F(ProgramFolder, AnInterruptedUpgradeIsCompletedAtTheStart)
{
    // The journal lists a.txt although it has no .tmp copy left. That means its rename was already
    // done, and it must not make the completion fail.
    WriteFile(m_app + "a.txt", "new a"); // renamed before the interruption
    WriteFile(m_app + "Reports/b.fr3", "old b");
    WriteFile(m_app + "Reports/b.fr3.tmp", "new b");
    ASSERT_TRUE(WriteUpgradeJournal(m_app, {"4.2", "42", {"a.txt", "Reports/b.fr3"}}));
    QStringList problems;
    // The call succeeds, yet the problems list gets one entry: the completed upgrade is reported
    // without stopping the start.
    ASSERT_TRUE(PrepareProgramFolder(m_app, nullptr, &problems));
    QFile b(m_app + "Reports/b.fr3");
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), QByteArray("new b"));
    EXPECT_FALSE(QFile::exists(m_app + "Reports/b.fr3.tmp"));
    // The journal goes once the work is done, so the next start finds nothing to complete.
    EXPECT_FALSE(QFile::exists(m_app + "upgrade.journal"));
    EXPECT_EQ(IniFile(m_app + "UpdateClient.ini").readString("CurrentVer", "VerNumber"), QStringLiteral("42"));
    EXPECT_EQ(problems.size(), 1);
    // value(0) gives an empty string on an empty list, so a missing report fails the check instead
    // of crashing the test.
    EXPECT_TRUE(problems.value(0).contains(QStringLiteral("已在本次启动时完成"))) << problems.value(0).toStdString();
}

TEST_F(ProgramFolder, FirstStartWithoutWizardRecordsItselfOnce)
{
    // Without a wizard the first start still succeeds and stores firstTime, which is what makes
    // LoadSettings report firstRun as false.
    ASSERT_TRUE(RunFirstStart("English", nullptr));
    const QString first = AttIni().readString("System", "firstTime");
    EXPECT_FALSE(first.isEmpty());
    EXPECT_FALSE(LoadSettings({"English"}).firstRun);

    struct Abandoned : TSetupWizard
    {
        bool run(const QString &) override { return false; }
    } wizard;
    // A wizard that returns false makes RunFirstStart return false too, even though firstTime is
    // already stored by the call above.
    EXPECT_FALSE(RunFirstStart("English", &wizard));
}
} // namespace
