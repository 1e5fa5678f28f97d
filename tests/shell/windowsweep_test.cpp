// Every window of the program at the smallest supported screen, 1366x768, in each delivered language:
// each registered page, and every window the ribbon's commands and menus open, looked at as shown.
// In English no Chinese may show, in Chinese no English word; in every language no top-level window
// may be larger than the screen and no caption wider than the room it has. Qt's own file dialog is
// looked at for its words by a test of its own (it speaks the program's language once Qt's
// translations are loaded), and for its size and captions with every other window. The windows each command opens are listed in the dialog
// table below: a command missing from it, or opening other windows than it says, is a finding too.
// Each test prints its findings (which must be none) and its counts.
#include "../support/windowinspection.h"

#include "core/db/datamodule.h"
#include "core/db/operatorpassword.h"
#include "core/db/query.h"
#include "core/settings.h"
#include "devicecomm/devicestate.h"
#include "core/language.h"
#include "core/login/operatorlogin.h"
#include "app/programpages.h"
#include "core/tabids.h"
#include "core/ui/TFrmLogin.h"
#include "app/ui/TFrmMain.h"
#include "core/ui/TFrmProcess.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "../support/artefacts.h"
#include "../support/process_deadlines.h"
#include "../support/mainwindow_program.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QItemSelectionModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

QApplication &App()
{
    static int argc = 1;
    static char name[] = "windowsweep-test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The smallest screen the suite supports, on every platform run.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" STLX_SOURCE_DIR "/tests/shell/screen-1366x768.json");
        return new QApplication(argc, argv);
    }();
    return *app;
}

[[maybe_unused]] const auto *const EndDeadline = ::testing::AddGlobalTestEnvironment(new ProgramEndDeadline);

QString WindowName(const QWidget *w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// What each command of the ribbon and of the pages' menus opens on the fixture, in order: the
// program's windows by their form name, Qt's file dialog by its class. Questions are answered No and
// windows closed without saving, so each command leaves the fixture as it found it. Commands that
// leave the program (the web site in the browser) are not run.
const QStringList NotRun = {QStringLiteral("S_AskQuestion"), QStringLiteral("S_Question")};
const QHash<QString, QStringList> DialogTable = {
    {QStringLiteral("S_DB"), {}},
    {QStringLiteral("S_SystemPara"), {}},
    {QStringLiteral("S_AttPara"), {}},
    {QStringLiteral("S_Dept"), {}},
    {QStringLiteral("S_Status"), {}},
    {QStringLiteral("S_LeaveClass"), {}},
    {QStringLiteral("S_WorkCode"), {}},
    {QStringLiteral("S_Holiday"), {}},
    {QStringLiteral("S_ClassSet"), {}},
    {QStringLiteral("S_AccessSet"), {}},
    {QStringLiteral("S_ManagerUser"), {}},
    {QStringLiteral("S_Guide"), {}},
    {QStringLiteral("S_ModifyPWD"), {}},
    {QStringLiteral("S_Lock"), {QStringLiteral("FrmLogin")}},
    {QStringLiteral("S_ReLoad"), {QStringLiteral("FrmLogin")}},
    {QStringLiteral("S_Exit"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_AddU"), {QStringLiteral("FrmEditUser")}},
    {QStringLiteral("S_ModifyU"), {}},
    {QStringLiteral("S_DelU"), {}},
    {QStringLiteral("S_ExportUser"), {QStringLiteral("QFileDialog")}},
    {QStringLiteral("S_ImportUser"), {QStringLiteral("QFileDialog")}},
    {QStringLiteral("S_Move"), {}},
    {QStringLiteral("S_Leaving"), {}},
    {QStringLiteral("S_SetPower"), {}},
    {QStringLiteral("S_Copypower"), {}},
    {QStringLiteral("S_DownUser"), {}},
    {QStringLiteral("S_DownFP"), {}},
    {QStringLiteral("S_UPUser"), {}},
    {QStringLiteral("S_UpFP"), {}},
    {QStringLiteral("S_DelU2"), {}},
    {QStringLiteral("S_SearchU"), {}},
    {QStringLiteral("S_AllU"), {}},
    {QStringLiteral("S_NoneU"), {}},
    {QStringLiteral("S_AddC"), {QStringLiteral("FrmNew")}},
    {QStringLiteral("S_ModifyC"), {QStringLiteral("FrmNew")}},
    {QStringLiteral("S_DelC"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_SearchC"), {}},
    {QStringLiteral("S_SyncTime"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_Init"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_Set"), {}},
    {QStringLiteral("S_SetRing"), {QStringLiteral("FrmSetRing")}},
    {QStringLiteral("S_ReadNewRec"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_ReadRec"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_DelRec"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_Backup"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_Restore"), {}},
    {QStringLiteral("S_ReadRecord"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_Start"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_End"), {}},
    {QStringLiteral("U_Refresh"), {}},
    {QStringLiteral("U_excute/U2_Record"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("U_excute/U2_Restore"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("U_excute/U2_backup"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("U_Record"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("U_Restore"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("U_Backup"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/S_All"), {}},
    {QStringLiteral("DevicePage/S_Other"), {}},
    {QStringLiteral("DevicePage/S_UnitInfo"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/S_Setlan"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/S_set2"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/S_OpenDoor"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/S_Message"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/S_ClearMG"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("DevicePage/dxbrbtn1"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/dxbrbtn2"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/dxbrlrgbtn1"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/dxbrbtn4"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/S_updatever"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/S_switchstatus"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/S_tempRecord"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("DevicePage/S_Addgroup"), {QStringLiteral("FrmDGroup")}},
    {QStringLiteral("DevicePage/S_Modifygroup"), {QStringLiteral("FrmDGroup")}},
    {QStringLiteral("DevicePage/S_deletegroup"), {QStringLiteral("FrmDGroup")}},
    {QStringLiteral("DevicePage/S_searchgroup"), {QStringLiteral("FrmDGroup")}},
    {QStringLiteral("S_Search"), {}},
    {QStringLiteral("S_Export"), {}},
    {QStringLiteral("S_ClearInvalid"), {}},
    {QStringLiteral("S_Check"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_Select"), {QStringLiteral("FrmSure")}},
    {QStringLiteral("S_Report"), {}},
    {QStringLiteral("S_ExportData"), {}},
    {QStringLiteral("S_SaveResult"), {}},
    {QStringLiteral("StatisticsPage/N1"), {}},
    {QStringLiteral("StatisticsPage/N2"), {}},
    {QStringLiteral("StatisticsPage/N3"), {}},
    {QStringLiteral("StatisticsPage/N4"), {}},
    {QStringLiteral("StatisticsPage/N5"), {}},
    {QStringLiteral("StatisticsPage/N6"), {}},
    {QStringLiteral("StatisticsPage/N7"), {}},
    {QStringLiteral("StatisticsPage/N8"), {}},
    {QStringLiteral("StatisticsPage/dxbrbtn3"), {}},
    {QStringLiteral("StatisticsPage/R_Record"), {QStringLiteral("FrmReportDesigner")}},
    {QStringLiteral("StatisticsPage/R_DayRecord"), {QStringLiteral("FrmReportPreview")}},
    {QStringLiteral("StatisticsPage/R_StatReport"), {QStringLiteral("FrmReportPreview")}},
    {QStringLiteral("StatisticsPage/R_OtherReport2"), {QStringLiteral("FrmReportPreview")}},
    {QStringLiteral("StatisticsPage/R_OtherReport"), {QStringLiteral("FrmReportPreview")}},
    {QStringLiteral("StatisticsPage/R_Customreports"), {QStringLiteral("FrmCustomReports")}},
    {QStringLiteral("S_Leave"), {}},
    {QStringLiteral("S_ForgetAtt"), {}},
    {QStringLiteral("S_GroupAtt"), {}},
    {QStringLiteral("S_ExportRecord"), {}},
    {QStringLiteral("S_ImportRecord"), {QStringLiteral("QFileDialog")}},
    {QStringLiteral("S_BackupToDB"), {QStringLiteral("FrmProcess")}},
    {QStringLiteral("S_RestoreFromDB"), {QStringLiteral("QFileDialog")}},
    {QStringLiteral("S_DeleteDB"), {}},
    {QStringLiteral("S_ManagerLog"), {}},
    {QStringLiteral("S_ModifyLog"), {}},
    {QStringLiteral("s_cloud"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("S_UpdateProg"), {QStringLiteral("FrmInfo")}},
    {QStringLiteral("S_About"), {QStringLiteral("FrmAbout")}},
    {QStringLiteral("S_Help"), {}},
};

// The ribbon's tabs, one test each.
constexpr int SweptTabCount = 7;
const char *const SweptTabNames[SweptTabCount] = {"Settings", "Personnel", "Devices", "Records", "Statistics", "Data", "Help"};
QString SweptTab(int index)
{
    const QString tabs[SweptTabCount] = {Tab::Settings,   Tab::Personnel, Tab::Devices, Tab::Records,
                                         Tab::Statistics, Tab::Data,      Tab::Help};
    return tabs[index];
}

class WindowSweep : public ::testing::TestWithParam<std::tuple<const char *, int>>
{
protected:
    virtual const char *Language() const { return std::get<0>(GetParam()); }

    void SetUp() override
    {
        App();
        ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1366, 768))
            << "the sweep runs on a screen of 1366x768 (QT_QPA_PLATFORM offscreen with its screen file)";
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(PrepareProgramFolder(m_dir.path(), QString::fromLatin1(Language())));
        m_dm = std::make_unique<TDM>();
        DM = m_dm.get();
        MakeMainWindow(m_process, m_window);
        const bool chinese = QString::fromLatin1(Language()) == QLatin1String("Chinese");
        m_rules.forbidChinese = !chinese;
        m_rules.forbidEnglish = chinese;
        // The built-in operator's name and the language list's file names are data; the report
        // designer's property grid and band tree and the custom reports' data sources show the report
        // format's own names.
        m_rules.dataWords = ListLanguages() << QStringLiteral("ADMIN");
        m_rules.formatNameControls = {QStringLiteral("GridProperties"), QStringLiteral("TreeBands"), QStringLiteral("CB_datasc")};
        m_inspector = std::make_unique<WindowInspector>(m_rules);
        InspectQtDialogWords(false);

        m_answering = true;
        WatchModals();
        m_window->FormCreate(nullptr);
        m_answering = false;
        ASSERT_TRUE(m_window->ISlinkdb);
        ASSERT_TRUE(LoginUser.LoggedIn);
        m_window->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        m_watch.reset();
        m_window.reset();
        m_process.reset();
        m_dm.reset();
        ClearProgramGlobals();
    }

    // Qt's own dialogs are looked at for the words of the program's language only where asked (their
    // size and captions always).
    void InspectQtDialogWords(bool words)
    {
        InspectionRules rules = m_rules;
        rules.forbidEnglish = m_rules.forbidEnglish && words;
        m_qtDialogInspector = std::make_unique<WindowInspector>(rules);
    }
    WindowInspector &InspectorOf(QWidget *window)
    {
        return qobject_cast<QFileDialog *>(window) ? *m_qtDialogInspector : *m_inspector;
    }

    // Data the windows show, in the other language: whatever shows in the language checked comes
    // from the program. The operator's name, ADMIN, is data as well.
    void FillFixture()
    {
        const bool chinese = m_rules.forbidEnglish;
        const auto names = [chinese](const char *english, const char *other) {
            return chinese ? QString::fromUtf8(other) : QString::fromLatin1(english);
        };
        TQuery q(DM);
        for (const QString &sql : {
                 QStringLiteral("update Dept set DeptName='%1' where SupDeptid=0").arg(names("Head Office", "总部")),
                 QStringLiteral("insert into Dept (Deptid, DeptName, SupDeptid) values (2, '%1', 1)")
                     .arg(names("Sales", "销售部")),
                 QStringLiteral("insert into Userinfo (Userid, UserCode, Name, Deptid) values ('1', 'A001', '%1', 2)")
                     .arg(names("Alice Hart", "张丽")),
                 QStringLiteral("insert into Userinfo (Userid, UserCode, Name, Deptid) values ('2', 'A002', '%1', 2)")
                     .arg(names("Bruno Lee", "李博")),
                 QStringLiteral("insert into FingerClient (Clientid, ClientNumber, ClientName, LinkMode, IPaddress, CommPort)"
                                " values (1, 1, '%1', 0, '127.0.0.1', 5010)")
                     .arg(names("Gate 1", "大门 1")),
                 QStringLiteral("insert into Checkinout (Userid, CheckTime, Sensorid, CheckType)"
                                " values ('1', '2026-12-01 08:58:00', '1', 'I')"),
                 QStringLiteral("insert into Checkinout (Userid, CheckTime, Sensorid, CheckType)"
                                " values ('1', '2026-12-01 18:02:00', '1', 'O')"),
             }) {
            q.setSql(sql);
            EXPECT_TRUE(q.execSql()) << sql.toStdString() << ": " << q.lastError().toStdString();
        }
    }

    // Every modal window that comes up is looked at, pictured, and closed: a login is answered,
    // anything else cancelled (a question is a No). The closing is queued, so that a window asking
    // again on its way out is met by the next tick.
    void WatchModals()
    {
        m_watch = std::make_unique<QTimer>();
        m_watch->setInterval(10);
        QObject::connect(m_watch.get(), &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            // (A window's address may come again after it is gone: only living ones count.)
            m_handled.removeAll(QPointer<QWidget>());
            if (!modal || m_handled.contains(modal))
                return;
            m_handled << modal;
            std::fprintf(stderr, "sweep: window %s\n", qPrintable(WindowName(modal)));
            QCoreApplication::processEvents();
            const QString name = WindowName(modal);
            if (!m_answering) {
                m_opened << name;
                InspectorOf(modal).inspectWindow(modal, m_trigger + QStringLiteral(" > ") + name);
                SaveArtefact(modal->grab().toImage(), QStringLiteral("sweep-%1-%2").arg(Language(), name));
            }
            QTimer::singleShot(0, modal, [this, modal = QPointer<QWidget>(modal)] {
                if (!modal)
                    return;
                if (auto *login = qobject_cast<TFrmLogin *>(modal.data())) {
                    // The database is open: the fixture goes in before the window fills its lists.
                    if (m_answering && !m_filled) {
                        m_filled = true;
                        FillFixture();
                    }
                    if (login->U_Name->isEnabled())
                        login->U_Name->setText(QStringLiteral("ADMIN"));
                    login->U_Pass->setText(InitialOperatorPassword());
                    login->S_OK->click();
                } else if (auto *dialog = qobject_cast<QDialog *>(modal.data())) {
                    dialog->reject();
                } else {
                    modal->close();
                }
            });
        });
        m_watch->start();
    }

    // Runs one command and returns the windows it opened (modal ones, and others left shown).
    QStringList Run(const QString &trigger, const std::function<void()> &run)
    {
        m_trigger = trigger;
        m_opened.clear();
        std::fprintf(stderr, "sweep: %s\n", qPrintable(trigger));
        QSet<QWidget *> before;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible())
                before << w;
        run();
        QCoreApplication::processEvents();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || before.contains(w) || qobject_cast<QMenu *>(w) || w->windowType() == Qt::ToolTip)
                continue;
            const QString name = WindowName(w);
            m_opened << name;
            InspectorOf(w).inspectWindow(w, trigger + QStringLiteral(" > ") + name);
            w->close();
        }
        return m_opened;
    }

    void CompareWithTable(const QString &key, const QStringList &opened)
    {
        const auto expected = DialogTable.find(key);
        if (expected == DialogTable.end())
            m_tableFindings << QStringLiteral("%1: not in the dialog table (opens [%2])").arg(key, opened.join(", "));
        else if (*expected != opened)
            m_tableFindings
                << QStringLiteral("%1: opens [%2], the dialog table says [%3]").arg(key, opened.join(", "), expected->join(", "));
    }

    // The commands of the ribbon items on the tab's bars: the buttons, and the items of their menus.
    // Beside them the named menus of the tab's pages (the device page's terminal menus).
    void SweepTab(const QString &tab)
    {
        m_window->SetActiveTab(tab);
        QCoreApplication::processEvents();
        // The pages of the tab, each brought to the front by the tab or its ribbon item.
        TPageRegistry registry;
        RegisterProgramPages(registry);
        QList<TTabPage *> pages;
        for (const TTabPageEntry &entry : registry.pagesOfTab(tab))
            if (TTabPage *page = m_window->Page(entry.objectName))
                pages << page;
        const TRibbonModel &ribbon = m_window->Ribbon();
        QStringList items;
        for (const QString &bar : ribbon.barNames(tab))
            for (const QString &item : ribbon.barItems(bar))
                if (qobject_cast<QToolButton *>(m_window->RibbonItem(item)))
                    items << item;

        const auto lookAtFront = [&](const QString &by) {
            QCoreApplication::processEvents();
            m_inspector->inspectWindow(m_window.get(),
                                       QStringLiteral("%1 (%2) page %3").arg(tab, by, m_window->FrontPage()->objectName()));
            m_pagesSeen << m_window->FrontPage()->objectName();
        };
        lookAtFront(QStringLiteral("tab"));
        // The main window fills the screen (maximised, or centred at its full size on a larger one).
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        if (m_window->geometry() != screen && !m_window->isMaximized())
            m_tableFindings << QStringLiteral("the main window is %1x%2, the screen %3x%4")
                                   .arg(m_window->width())
                                   .arg(m_window->height())
                                   .arg(screen.width())
                                   .arg(screen.height());

        for (const QString &item : items) {
            auto *button = m_window->RibbonButton(item);
            const auto check = [&](const QString &key, const std::function<void()> &run) {
                ++m_commands;
                if (NotRun.contains(key))
                    return;
                CompareWithTable(key, Run(key, run));
            };
            if (QMenu *menu = button->menu()) {
                for (QAction *action : menu->actions())
                    if (!action->isSeparator() && !action->objectName().isEmpty())
                        check(item + QLatin1Char('/') + action->objectName(), [action] { action->trigger(); });
                continue;
            }
            check(item, [button] { button->click(); });
            if (m_window->PageShownBy(item) == m_window->FrontPage())
                lookAtFront(item);
        }
        // The menus the tab's pages open on their terminals and groups.
        for (TTabPage *page : pages) {
            for (QMenu *menu : page->findChildren<QMenu *>()) {
                if (menu->objectName().isEmpty() || menu->objectName().startsWith(QLatin1String("qt_")))
                    continue;
                m_inspector->inspectMenu(menu, page->objectName() + QLatin1Char('/') + menu->objectName());
                for (QAction *action : menu->actions())
                    if (!action->isSeparator() && !action->objectName().isEmpty() && action->isEnabled()) {
                        const QString key = page->objectName() + QLatin1Char('/') + action->objectName();
                        ++m_commands;
                        CompareWithTable(key, Run(key, [action] { action->trigger(); }));
                    }
            }
        }
    }

    void Report(const QString &group)
    {
        const QStringList findings = m_tableFindings + m_inspector->findings() + m_qtDialogInspector->findings();
        std::printf("window sweep %s, %s: %d windows opened, %d texts checked, %d commands run, pages %s, %lld findings\n",
                    Language(), qPrintable(group), m_inspector->windowsOpened() + m_qtDialogInspector->windowsOpened(),
                    m_inspector->textsChecked() + m_qtDialogInspector->textsChecked(), m_commands,
                    qPrintable(m_pagesSeen.join(QLatin1Char(' '))), static_cast<long long>(findings.size()));
        for (const QString &finding : findings)
            std::printf("  %s\n", qPrintable(finding));
        EXPECT_EQ(findings.size(), 0) << "the findings are listed above";
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TFrmProcess> m_process;
    std::unique_ptr<TFrmMain> m_window;
    InspectionRules m_rules;
    std::unique_ptr<WindowInspector> m_inspector;
    std::unique_ptr<WindowInspector> m_qtDialogInspector;
    std::unique_ptr<QTimer> m_watch;
    QList<QPointer<QWidget>> m_handled;
    bool m_answering = false;
    bool m_filled = false;
    QString m_trigger;
    QStringList m_opened;
    QStringList m_tableFindings;
    QStringList m_pagesSeen;
    int m_commands = 0;
};

TEST_P(WindowSweep, EveryWindowOfTheTab)
{
    const int tab = std::get<1>(GetParam());
    SweepTab(SweptTab(tab));
    Report(QString::fromLatin1(SweptTabNames[tab]));
}

INSTANTIATE_TEST_SUITE_P(Languages, WindowSweep,
                         ::testing::Combine(::testing::Values("English", "Chinese"), ::testing::Range(0, SweptTabCount)),
                         [](const ::testing::TestParamInfo<std::tuple<const char *, int>> &info) {
                             return std::string(std::get<0>(info.param)) + "_" + SweptTabNames[std::get<1>(info.param)];
                         });

// Qt's file dialog, opened to save and to open by the program's commands, speaks the program's
// language: in Chinese it shows no English word (besides the names of the files and folders it lists).
class QtDialogSweep : public WindowSweep
{
protected:
    const char *Language() const override { return "Chinese"; }
};

TEST_F(QtDialogSweep, FileDialogsSpeakTheProgramsLanguage)
{
    InspectQtDialogWords(true);
    const struct
    {
        QString tab;
        QString command;
    } commands[] = {{Tab::Personnel, QStringLiteral("S_ExportUser")}, {Tab::Data, QStringLiteral("S_ImportRecord")}};
    for (const auto &c : commands) {
        m_window->SetActiveTab(c.tab);
        QCoreApplication::processEvents();
        QToolButton *button = m_window->RibbonButton(c.command);
        ASSERT_NE(button, nullptr) << c.command.toStdString();
        EXPECT_EQ(Run(c.command, [button] { button->click(); }), QStringList{QStringLiteral("QFileDialog")})
            << c.command.toStdString();
    }
    EXPECT_EQ(m_qtDialogInspector->windowsOpened(), 2);
    const QStringList findings = m_qtDialogInspector->findings();
    std::printf("file dialogs in %s: %d texts checked, %lld findings\n", Language(), m_qtDialogInspector->textsChecked(),
                static_cast<long long>(findings.size()));
    for (const QString &finding : findings)
        std::printf("  %s\n", qPrintable(finding));
    EXPECT_EQ(findings.size(), 0) << "the findings are listed above";
}

} // namespace

namespace {

// The inspector on a small window of its own: each kind of fault is found, and a window without
// them has no finding.
TEST(WindowInspector, FindsChineseOversizeAndCutCaptions)
{
    App();
    QDialog window;
    window.setObjectName(QStringLiteral("Fixture"));
    window.setWindowTitle(QStringLiteral("Plain"));
    window.resize(1400, 300);
    const auto button = [&](const char *name, const QString &text, const QRect &at) {
        auto *b = new QPushButton(text, &window);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(at);
    };
    const auto label = [&](const char *name, const QString &text, const QRect &at) {
        auto *l = new QLabel(text, &window);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(at);
    };
    // An entry box beneath the label "Over" (made first, so drawn first).
    auto *box = new QLineEdit(&window);
    box->setObjectName(QStringLiteral("Box"));
    box->setGeometry(10, 180, 100, 24);
    button("Fits", QStringLiteral("OK"), {10, 10, 100, 30});
    button("Narrow", QStringLiteral("Delete the selected records"), {10, 50, 60, 30});
    label("Chinese", QString::fromUtf8("姓名"), {10, 90, 100, 20});
    label("From", QStringLiteral("From"), {10, 120, 100, 20});
    label("Edge", QStringLiteral("A caption that runs over the edge"), {1350, 150, 400, 20});
    label("Over", QStringLiteral("Over"), {12, 182, 60, 20});
    // A box placed over the start of the label "From".
    auto *cover = new QWidget(&window);
    cover->setObjectName(QStringLiteral("Cover"));
    cover->setGeometry(5, 115, 60, 30);
    window.show();
    QCoreApplication::processEvents();

    WindowInspector inspector(InspectionRules{});
    inspector.inspectWindow(&window, QStringLiteral("w"));
    QStringList kinds;
    for (const QString &finding : inspector.findings())
        kinds << finding.section(QStringLiteral(": "), 1, 1) + QLatin1Char('|')
                     + (finding.contains(QStringLiteral("larger than the screen")) ? QStringLiteral("size")
                        : finding.contains(QStringLiteral("Chinese"))              ? QStringLiteral("chinese")
                        : finding.contains(QStringLiteral("covered"))              ? QStringLiteral("covered")
                        : finding.contains(QStringLiteral("drawn over"))           ? QStringLiteral("over")
                        : finding.contains(QStringLiteral("edge"))                 ? QStringLiteral("edge")
                                                                                   : QStringLiteral("narrow"));
    EXPECT_EQ(kinds, QStringList({"the window is 1400x300, larger than the screen 1366x768|size", "Narrow|narrow",
                                  "Chinese|chinese", "From|covered", "Edge|edge", "Over|over"}));
    EXPECT_EQ(inspector.windowsOpened(), 1);
    EXPECT_EQ(inspector.textsChecked(), 7); // the title and six captions

    // The same window at a size that fits, its captions given room and the cover moved: nothing found.
    window.resize(1366, 300);
    window.findChild<QPushButton *>(QStringLiteral("Narrow"))->setFixedWidth(260);
    window.findChild<QLabel *>(QStringLiteral("Edge"))->move(10, 150);
    cover->move(200, 115);
    box->move(200, 180);
    WindowInspector chinese(InspectionRules{.forbidChinese = false});
    chinese.inspectWindow(&window, QStringLiteral("w"));
    EXPECT_EQ(chinese.findings(), QStringList());
}

// The English check on a window of its own: the program's words are found, names, units and date
// patterns are not; in a file dialog the files and folders it lists are data, the dialog's own texts
// are not (no translation of Qt's is loaded here).
TEST(WindowInspector, FindsEnglishWordsButNotNamesOrListedFiles)
{
    App();
    QDialog window;
    window.setObjectName(QStringLiteral("Fixture"));
    window.setWindowTitle(QString::fromUtf8("终端"));
    window.resize(600, 300);
    const auto label = [&](const char *name, const char *text, int y) {
        auto *l = new QLabel(QString::fromUtf8(text), &window);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(10, y, 400, 20);
    };
    label("Port", "Port", 10);
    label("Url", "服务器 URL：", 40);
    label("Units", "照片小于 500 KB，Stellanox 导出 (*.xlsx)", 70);
    label("Pwd", "Comm PWD", 100);
    auto *format = new QComboBox(&window);
    format->setObjectName(QStringLiteral("Format"));
    format->addItems({QStringLiteral("yyyy-mm-dd hh:nn:ss"), QString::fromUtf8("日期 Date")});
    format->setGeometry(10, 130, 200, 24);
    window.show();
    QCoreApplication::processEvents();
    WindowInspector inspector(InspectionRules{.forbidChinese = false, .forbidEnglish = true});
    inspector.inspectWindow(&window, QStringLiteral("w"));
    EXPECT_EQ(inspector.findings(),
              QStringList({"w: Port: English word \"Port\" in \"Port\"", "w: Pwd: English word \"Comm\", \"PWD\" in \"Comm PWD\"",
                           QString::fromUtf8("w: Format: English word \"Date\" in \"日期 Date\"")}));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Quarterly Reports")));
    QFile file(folder.path() + QStringLiteral("/Overtime.lng"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QFileDialog dialog(nullptr, QString::fromUtf8("导入"), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    QCoreApplication::processEvents();
    // The folder's entries appear once the model has read the folder.
    for (QDeadlineTimer deadline(5000); !deadline.hasExpired();) {
        auto *view = dialog.findChild<QAbstractItemView *>(QStringLiteral("treeView"));
        if (view && view->model()->rowCount(view->rootIndex()) == 2)
            break;
        QTest::qWait(20);
    }
    WindowInspector files(InspectionRules{.forbidChinese = false, .forbidEnglish = true});
    files.inspectWindow(&dialog, QStringLiteral("d"));
    const QString all = files.findings().join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("English word \"Cancel\""))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("English word \"Name\""))) << all.toStdString(); // the list's header
    for (const char *data : {"Quarterly", "Reports", "Overtime", "lng", "tmp"})
        EXPECT_FALSE(all.contains(QString::fromLatin1(data))) << data << "\n" << all.toStdString();
    EXPECT_GT(files.textsChecked(), 10);
}

} // namespace
