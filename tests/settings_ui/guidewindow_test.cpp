// The set-up wizard's window driven as the operator drives it (on the embedded file), its pages'
// texts in both language files, and a screenshot of each step's page.
#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/settings.h"
#include "dbtest.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "settings/ui/guidewindow.h"
#include "core/ui/gridview.h"
#include "tests/support/captionkeys.h"
#include "tests/support/gridtext.h"
#include "tests/support/windowinspection.h"
#include "tests/support/test_application.h"
#include "tools/terminal_sim_udp.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Handles events until the condition holds; false when it does not within the time.
template <class Condition> bool WaitFor(Condition condition, int milliseconds = 10000)
{
    // The condition is tested before the clock, so one that already holds returns true without
    // handling an event, and one that comes true during the last slice of up to 20 ms still counts
    // as met.
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class GuideWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_TRUE(m_dir.isValid());
        // Set before the window is made, so that what the tests put under AppDir() lands in a
        // temporary folder of this test's own and nothing is left over for the next one.
        SetAppDir(m_dir.path());
        DM = &m_dm;
        m_window = std::make_unique<TFrmGuid>(m_dm);
        m_window->csh(QStringLiteral("English"));
    }
    void TearDown() override
    {
        // The window was built on m_dm, so it goes first, while the connection is still open. DM
        // is cleared last, so that the global pointer does not outlive the fixture's module.
        m_window.reset();
        m_dm.closeConnection();
        DM = nullptr;
    }
    // Next pressed and the run to the following marker waited for.
    bool Next()
    {
        // The target is read before the click, because the click may already move the step number.
        // Both conditions are needed: the number alone could change while the button is still
        // disabled, and the following click would then do nothing. A step that does not advance
        // gives false after ten seconds.
        const int target = m_window->host().stepnum() + 1;
        m_window->btn1->click();
        return WaitFor([&] { return m_window->host().stepnum() == target && m_window->btn1->isEnabled(); });
    }
    template <class T> T *Control(int step, const char *name)
    {
        // The search is limited to one step's page because names repeat: btn1 is a button of the
        // window and also one on page 3, and edt1 is on pages 1 and 3. The result is null when the
        // page is missing, or when no child has both this name and this type.
        QWidget *page = m_window->pageWidget(step);
        return page ? page->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    }
    void Shoot(int step, const QString &detail = {})
    {
        // The platform name keeps runs on different platforms from overwriting each other:
        // Shoot(5, "-items") on the offscreen platform writes FrmGuid-step5-items-offscreen.png.
        const QString folder = QStringLiteral(STLX_BINARY_DIR "/tests/artefacts");
        QDir().mkpath(folder);
        QCoreApplication::processEvents();
        const QImage shot = m_window->grab().toImage();
        ASSERT_FALSE(shot.isNull());
        EXPECT_TRUE(shot.save(
            folder + QStringLiteral("/FrmGuid-step%1%2-%3.png").arg(step).arg(detail).arg(QGuiApplication::platformName())));
    }
    // The program speaks English, from the delivered language file.
    void UseEnglish()
    {
        // QFile::copy makes no folders and refuses to overwrite, so the folder comes first and the
        // target must not exist yet. The paths are joined without a separator, which relies on
        // AppDir() ending with one.
        ASSERT_TRUE(QDir().mkpath(AppDir() + QStringLiteral("Languages")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/English.lng"),
                                AppDir() + QStringLiteral("Languages/English.lng")));
        // The language outlives the window, so a test that calls this sets it back with an empty
        // name at its end.
        SetCurrentLanguage(QStringLiteral("English"));
    }
    // Steps 1 to 3 as the operator goes through them, a screenshot of each.
    void WalkToDepartments(bool shoot)
    {
        // Leaves the wizard on step 3 with the department Sales added below the company. The tests
        // that need a later step go on from there with Next().
        m_window->show();
        ASSERT_TRUE(WaitFor([&] { return m_window->host().stepnum() == 1 && m_window->btn1->isEnabled(); }));
        // At the first step btn3 is disabled; the first test finds it enabled at step 4.
        EXPECT_FALSE(m_window->btn3->isEnabled());
        // The text of edt3 comes back in step 3, where "Acme" is the root of the department tree.
        const std::pair<const char *, const char *> fields[] = {
            {"edt1", "Ann"}, {"edt3", "Acme"}, {"edt9", "NZ"}, {"edt6", "ann@acme.test"}, {"edt4", "555"}};
        for (const auto &[name, text] : fields) {
            auto *edit = Control<QLineEdit>(1, name);
            ASSERT_TRUE(edit) << name;
            edit->setText(QString::fromUtf8(text));
        }
        if (shoot)
            Shoot(1);
        ASSERT_TRUE(Next());
        // Step 2 is passed with its proposed database file unchanged, so the later steps work on
        // the default connection.
        EXPECT_EQ(Control<QLineEdit>(2, "edtDB_1")->text(), SqliteFilePath(DefaultConnectionString()));
        EXPECT_EQ(m_window->pnl2->height(), 400);
        if (shoot)
            Shoot(2);
        ASSERT_TRUE(Next());
        auto *tree = Control<QTreeWidget>(3, "cxTreeView3");
        ASSERT_TRUE(tree);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Acme"));
        // These are the page's own buttons, not the window's: btn1 opens the entry, the name is
        // typed, and btn3 adds it. The child is checked without waiting, so it has to appear
        // within the click itself.
        Control<QPushButton>(3, "btn1")->click();
        Control<QLineEdit>(3, "edt1")->setText(QStringLiteral("Sales"));
        Control<QPushButton>(3, "btn3")->click();
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
        if (shoot)
            Shoot(3);
    }

    // Members are destroyed in reverse order, so the window goes before the module it uses, and
    // the folder is removed last, after the database in use has been let go.
    QTemporaryDir m_dir;
    TDM m_dm;
    std::unique_ptr<TFrmGuid> m_window;
};

TEST_F(GuideWindowTest, StepsThroughTheDepartmentsAndEndsTheProgramWhenClosed)
{
    WalkToDepartments(false);
    ASSERT_TRUE(Next());
    QSqlQuery q(m_dm.database());
    // Reads the table itself, so a department that was shown only in the tree of step 3 would fail
    // here.
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from Dept where DeptName = 'Sales'")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(m_window->btn3->isEnabled());
    // Closing part way gives up the start-up, while finishing step 7 with Next lets it go on. The
    // two settings checked below are in Att.ini even though the wizard was not finished.
    m_window->close();
    EXPECT_FALSE(m_window->startUpGoesOn());
    EXPECT_FALSE(AttIni().readString(QStringLiteral("System"), QStringLiteral("firstTime")).isEmpty());
    EXPECT_EQ(AttIni().readString(QStringLiteral("System"), QStringLiteral("DBConnection")).isEmpty(), false);
}

TEST_F(GuideWindowTest, PagesHaveTheirTextsInBothLanguages)
{
    WalkToDepartments(false);
    for (int step = 4; step <= 6; ++step)
        ASSERT_TRUE(Next()) << step;
    // Each page's object name doubles as its section in the language files. The seventh page,
    // FrmSBset, is checked in the terminals test.
    const std::pair<int, const char *> sections[] = {{1, "FrmGSset"}, {2, "FrmDataSet"}, {3, "FrmBMset"},
                                                     {4, "FrmYGset"}, {5, "FrmKQset"},   {6, "FrmPBset"}};
    for (const char *file : {"English.lng", "Chinese.lng"}) {
        // The files are read straight from the source tree, so both can be checked in one run
        // without switching the program's language.
        const IniFile language(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/") + QString::fromLatin1(file));
        for (const auto &[step, section] : sections) {
            QWidget *page = m_window->pageWidget(step);
            ASSERT_TRUE(page) << step;
            EXPECT_EQ(page->objectName(), QString::fromLatin1(section));
            // Comparing with an empty list, rather than testing for emptiness, makes a failure
            // print the keys that are missing.
            EXPECT_EQ(MissingCaptionKeys(page, language, QString::fromLatin1(section)), QStringList()) << file << " " << section;
        }
        // The window's own controls (the pages' have their sections).
        QStringList missing;
        // A missing key and an empty caption both read as empty here, so either one is reported.
        for (QWidget *control : {static_cast<QWidget *>(m_window->btn1), static_cast<QWidget *>(m_window->btn3)})
            if (language.readString(QStringLiteral("FrmGuid"), control->objectName() + QStringLiteral(".Caption")).isEmpty())
                missing << control->objectName();
        for (QLabel *name : m_window->steplbl)
            if (language.readString(QStringLiteral("FrmGuid"), name->objectName() + QStringLiteral(".Caption")).isEmpty())
                missing << name->objectName();
        EXPECT_EQ(missing, QStringList()) << file;
    }
}

// The rules step's item list selects the item whose settings its editors show, from the first entry
// on (item 0, "正常", on a first run).
TEST_F(GuideWindowTest, TheRulesStepSelectsTheItemItsEditorsShow)
{
    WalkToDepartments(false);
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    auto *items = Control<QListWidget>(5, "T_xm");
    ASSERT_TRUE(items);
    EXPECT_EQ(items->currentRow(), 0);
    // In a list widget the current row and the selection are separate states, so a current row of
    // 0 alone would not prove that the item is highlighted.
    EXPECT_EQ(items->selectedItems(), QList<QListWidgetItem *>{items->item(0)});
    Control<QTabWidget>(5, "PageControl1")->setCurrentIndex(1);
    Shoot(5, QStringLiteral("-items"));
}

// In English the scheduling step's employee list shows each employee's schedule whole ("No scheduling"),
// not cut short by the column's designed width.
TEST_F(GuideWindowTest, TheSchedulingStepShowsEverySchedulesNameWhole)
{
    // Done before the window is shown, so that the pages are filled in English from the start.
    UseEnglish();
    WalkToDepartments(false);
    ASSERT_TRUE(Next());
    QSqlQuery q(m_dm.database());
    // The employee is added at step 4, before the scheduling step is reached. If Sales were
    // missing, the select would yield no row, the insert would still succeed, and the wait for one
    // grid row would fail instead.
    ASSERT_TRUE(q.exec(QStringLiteral(
        "insert into Userinfo (Userid, Name, Deptid) select '1', 'Ann', Deptid from Dept where DeptName = 'Sales'")));
    ASSERT_TRUE(Next());
    ASSERT_TRUE(Next());
    Control<QTabWidget>(6, "PageControl4")->setCurrentIndex(2);
    auto *tree = Control<QTreeWidget>(6, "cxTreeView4");
    ASSERT_TRUE(tree);
    // MatchRecursive is needed because Sales sits below the company and not at the top level.
    // value(0) gives null when nothing matches, which the next check catches.
    QTreeWidgetItem *sales = tree->findItems(QStringLiteral("Sales"), Qt::MatchRecursive).value(0);
    ASSERT_TRUE(sales);
    tree->setCurrentItem(sales);
    // setCurrentItem does not emit itemClicked, so the signal is sent by hand, as a mouse click
    // would cause it.
    Q_EMIT tree->itemClicked(sales, 0);
    auto *grid = Control<TGridView>(6, "cxGridDBTableView11");
    ASSERT_TRUE(grid);
    ASSERT_TRUE(WaitFor([&] { return grid->model()->rowCount() == 1; }));
    // The bars on both sides make the whole cell match, so a longer text that merely contains
    // these words would not pass.
    EXPECT_TRUE(Shown(grid->model()).first().contains(QStringLiteral("|No scheduling|")))
        << Shown(grid->model()).first().toStdString();
    // The column may get its width only after further events, so the check is repeated for up to
    // two seconds before the cut cells are listed.
    EXPECT_TRUE(WaitFor([&] { return CellsCutShort(*grid).isEmpty(); }, 2000)) << CellsCutShort(*grid).join(' ').toStdString();
    SetCurrentLanguage(QString());
}

// In English every step fits the window: no caption wider than its room, none covered.
TEST_F(GuideWindowTest, EveryStepFitsItsCaptions)
{
    UseEnglish();
    WalkToDepartments(false);
    // Chinese text is no finding here; the test is about room and covering. Findings gather over
    // steps 4 to 6 and are compared once after the loop.
    WindowInspector inspector(InspectionRules{.forbidChinese = false});
    for (int step = 4; step <= 6; ++step) {
        ASSERT_TRUE(Next()) << step;
        inspector.inspectWindow(m_window.get(), QStringLiteral("step %1").arg(step));
    }
    EXPECT_EQ(inspector.findings(), QStringList());
    SetCurrentLanguage(QString());
}

// The terminals step finds a simulated terminal on loopback (the search settings of Att.ini point
// there), fills its set-up and add tabs from the chosen row, and frees its port on Next.
TEST_F(GuideWindowTest, TerminalsStepSearchesOnLoopbackAndFreesItsPortOnNext)
{
    stlx::sim::UdpSegment segment;
    stlx::sim::UdpTerminal terminal;
    // The values set here are traced through the page: 0x2A shows as terminal number 42, the MAC
    // bytes as 00-1A-2B-3C-4D-07, and the final 77 of the answer as the address 192.168.1.77.
    terminal.machineId = 0x2A;
    terminal.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x07};
    terminal.searchAnswers = {stlx::sim::SearchAnswerBody("J8QEX", "SN-7", terminal.mac, true, 77)};
    segment.Add(terminal);
    segment.Start();
    // A loopback port of the test's own, released before the step binds it.
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The zeroed port makes bind pick a free one, and getsockname writes it back into addr. The
    // same addr then supplies LocalPort and serves the final check that the port is free again.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(probe);
    // Written before the window is shown, so the settings are in place when the terminals step
    // reads them. The simulator must already be running for its port to be known.
    IniFile ini = AttIni();
    ini.writeString(QStringLiteral("UdpSearch"), QStringLiteral("TargetAddress"), QStringLiteral("127.0.0.1"));
    ini.writeInteger(QStringLiteral("UdpSearch"), QStringLiteral("TargetPort"), segment.Port());
    ini.writeString(QStringLiteral("UdpSearch"), QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    // sin_port is in network byte order, so without ntohs the setting would name a different port
    // on a little-endian machine.
    ini.writeInteger(QStringLiteral("UdpSearch"), QStringLiteral("LocalPort"), ntohs(addr.sin_port));

    WalkToDepartments(false);
    // Four steps from 3 to 7. A failed Next() leaves the test at once, so the loop cannot run on
    // forever.
    while (m_window->host().stepnum() < 7)
        ASSERT_TRUE(Next());
    QWidget *page = m_window->pageWidget(7);
    ASSERT_TRUE(page);
    for (const char *file : {"English.lng", "Chinese.lng"}) {
        const IniFile language(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/") + QString::fromLatin1(file));
        EXPECT_EQ(MissingCaptionKeys(page, language, QStringLiteral("FrmSBset")), QStringList()) << file;
    }
    auto *tabs = Control<QTabWidget>(7, "pgc1");
    auto *list = Control<QTreeWidget>(7, "ListView");
    ASSERT_TRUE(tabs && list);
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Set-up needs a chosen row: the button is off while the list is empty and comes on once the
    // found terminal is made current.
    EXPECT_FALSE(Control<QPushButton>(7, "B_Set")->isEnabled());

    Control<QPushButton>(7, "B_Sel")->click();
    // The answer arrives over a real socket, so the row appears only after events have been
    // handled.
    ASSERT_TRUE(WaitFor([&] { return list->topLevelItemCount() == 1; }));
    EXPECT_EQ(list->topLevelItem(0)->text(7), QStringLiteral("00-1A-2B-3C-4D-07"));
    EXPECT_EQ(list->topLevelItem(0)->text(13), QStringLiteral("http://cloud.example"));
    list->setCurrentItem(list->topLevelItem(0));
    ASSERT_TRUE(Control<QPushButton>(7, "B_Set")->isEnabled());
    Shoot(7);

    Control<QPushButton>(7, "B_Set")->click();
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(Control<QLineEdit>(7, "Edit4")->text(), QStringLiteral("192.168.1.77"));
    EXPECT_EQ(Control<QLineEdit>(7, "Edit3")->text(), QStringLiteral("42"));
    EXPECT_TRUE(Control<QLineEdit>(7, "edt2")->isEnabled());
    const auto shootTab = [&](const char *tab) {
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_window->grab().toImage().save(QStringLiteral(STLX_BINARY_DIR "/tests/artefacts/FrmSBset-%1-%2.png")
                                                        .arg(QLatin1String(tab), QGuiApplication::platformName())));
    };
    shootTab("ts3");
    Control<QPushButton>(7, "B_Add")->click();
    EXPECT_EQ(tabs->currentIndex(), 2);
    // The two numbers are separate: E_ID proposes 1, while E_SID takes over the 42 that the
    // terminal answered with.
    EXPECT_EQ(Control<QLineEdit>(7, "E_ID")->text(), QStringLiteral("1"));
    EXPECT_EQ(Control<QLineEdit>(7, "E_SID")->text(), QStringLiteral("42"));
    EXPECT_EQ(Control<QLineEdit>(7, "E_IP")->text(), QStringLiteral("192.168.1.77"));
    shootTab("ts1");

    // Next ends the wizard and frees the port for the main window's listener.
    m_window->btn1->click();
    // Next() would not do here, since it waits for a following step number and no step comes after
    // the seventh. The hidden window marks the end instead.
    ASSERT_TRUE(WaitFor([&] { return !m_window->isVisible(); }));
    EXPECT_TRUE(m_window->startUpGoesOn());
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // Binding the same address and port works only once the page has closed its own socket;
    // otherwise the system refuses it as already in use.
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::close(fd);
}

// On a real X server (the xvfb test): the window at each of the first six steps; the rules step stores
// its values on Next, and the scheduling step shows a week and the tree of every department.
TEST_F(GuideWindowTest, Screenshot)
{
    WalkToDepartments(true);
    ASSERT_TRUE(Next());
    Shoot(4);
    ASSERT_TRUE(Next());
    auto *items = Control<QListWidget>(5, "T_xm");
    ASSERT_TRUE(items);
    EXPECT_EQ(items->count(), 9);
    // Nothing is edited on this page, so the figures read from BasePara after Next are the ones
    // the page itself proposed.
    EXPECT_EQ(Control<QLineEdit>(5, "T_xxr")->text(), QStringLiteral("2"));
    Shoot(5);
    ASSERT_TRUE(Next());
    QSqlQuery q(m_dm.database());
    // Queried after the move to step 6, because leaving step 5 is what stores the values.
    ASSERT_TRUE(q.exec(QStringLiteral("select Workdaylong, RestDays, HOvertime from BasePara")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 480);
    EXPECT_EQ(q.value(1).toInt(), 96);
    EXPECT_EQ(q.value(2).toDouble(), 2.0);
    auto *grid = Control<QTableWidget>(6, "B_List");
    ASSERT_TRUE(grid);
    // One row for each day of the week.
    EXPECT_EQ(grid->rowCount(), 7);
    auto *tree = Control<QTreeWidget>(6, "cxTreeView4");
    ASSERT_TRUE(tree);
    // The company is the single root, so the tree has not been filled twice.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1) << "Sales under the company";
    Control<QTabWidget>(6, "PageControl4")->setCurrentIndex(1);
    Shoot(6);
}

} // namespace
