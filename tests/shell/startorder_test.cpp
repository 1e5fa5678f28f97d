// The pages in the order the program builds them: every page is made while the database is still
// closed and nobody is logged in; then the start-up opens the database, the operator logs in and the
// window is shown. What the pages show and run must come from that database and that operator. On a
// database of each kind, with an operator who may use only some tabs.
#include "attendance/ui/statisticspage.h"
#include "core/db/operatorpassword.h"
#include "core/login/operatorlogin.h"
#include "app/programpages.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/tabids.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/TFrmLogin.h"
#include "app/ui/TFrmMain.h"
#include "core/ui/TFrmProcess.h"
#include "core/ui/TFrmSure.h"
#include "core/ui/formtranslation.h"
#include "core/language.h"
#include "core/ui/gridview.h"
#include "core/ui/treehelpers.h"
#include "devicecomm/devicestate.h"
#include "platform/inifile.h"
#include "statistics_fixture.h"
#include "../support/mainwindow_program.h"
#include "../support/mainwindowdriver.h"
#include "../support/process_deadlines.h"
#include "../support/tallyra_process.h"
#include "../support/testframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMap>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

[[maybe_unused]] const auto *const EndDeadline = ::testing::AddGlobalTestEnvironment(new ProgramEndDeadline);

// The clerk's group: the time slots and the employees' schedules (not the shifts), personnel, records,
// the attendance entries and the two logs of the data tab, statistics and the terminals; no other
// settings and no help.
constexpr int AllItems = 0x7fe; // items 1 to 10
const QVector<std::pair<int, int>> ClerkRights = {{2, 1 | 2 | 8},
                                                  {4, 1 | AllItems},
                                                  {6, 1 | AllItems},
                                                  {7, 1 | AllItems},
                                                  {8, 1 | AllItems},
                                                  {9, 1 | AllItems},
                                                  {13, 1 | (1 << 8) | (1 << 9)}};
const QString ClerkPassword = QStringLiteral("clerk-2026");

class ProgramStartOrder : public StatisticsDbTest
{
protected:
    static void SetUpTestSuite()
    {
        MainWindowApplication();
        DbTest::SetUpTestSuite();
    }

    void SetUp() override
    {
        // The company of the statistics tests, and the clerk; he and the administrator may see its department.
        StatisticsDbTest::SetUp();
        if (HasFatalFailure())
            return;
        QStringList columns{"OPGroupName"}, values{"'Clerks'"};
        for (int word = 1; word <= 14; ++word) {
            int power = 0;
            for (const auto &[w, p] : ClerkRights)
                power = w == word ? p : power;
            columns << QStringLiteral("OPGroupPower%1").arg(word);
            values << QString::number(power);
        }
        Exec(QStringLiteral("insert into OPGroup(%1) values(%2)").arg(columns.join(','), values.join(',')));
        Exec("insert into OPInfo(OPName,OPPwd,OPGroupID) values('Clerk',:pwd,"
             "(select OPGroupID from OPGroup where OPGroupName='Clerks'))",
             {{"pwd", HashOperatorPassword(ClerkPassword)}});
        Exec("insert into OpDept(OPid,Deptid) select OPID, 1 from OPInfo");
        // The program opens the database itself, after its pages are made.
        DM->closeConnection();
        LoginUser = {};

        m_unanswered = std::make_unique<UnansweredModalGuard>();
        const QString program = m_dir.path() + QStringLiteral("/");
        for (const char *folder : {"Languages", "dist"})
            ASSERT_TRUE(
                CopyFolder(QStringLiteral(STLX_PROGRAM_DIR "/") + QLatin1String(folder), program + QLatin1String(folder)));
        IniFile ini = AttIni();
        ini.writeString("System", "Language", "English");
        ini.writeString("System", "firstTime", "2026-01-01 00:00:00");
        ini.writeInteger("System", "AutoBackupDB", 0);
        ini.writeString("System", "DBConnection", ScrambleText(connectionString(), ConnectionStringKey));
        ini.writeInteger("CommSetting", "NETPort", 0);
        MakeMainWindow(m_process, m_window);
    }

    void TearDown() override
    {
        m_unanswered.reset();
        m_window.reset();
        m_process.reset();
        FrmProcess = nullptr;
        LoginUser.LoggedIn = false;
        DeviceSession().closing = false;
        StatisticsDbTest::TearDown();
    }

    // The start-up as main() runs it, the clerk logging in, then the first show.
    void StartAsClerk()
    {
        AnswerNextLogin(ClerkPassword, false, QStringLiteral("Clerk"));
        m_window->FormCreate(nullptr);
        ASSERT_TRUE(m_window->ISlinkdb);
        ASSERT_TRUE(LoginUser.LoggedIn);
        ASSERT_EQ(LoginUser.Name, QStringLiteral("CLERK"));
        m_window->show();
        QCoreApplication::processEvents();
    }

    // Questions are confirmed; information boxes are recorded and closed.
    void AnswerBoxes()
    {
        auto *timer = new QTimer(m_window.get());
        QObject::connect(timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *sure = qobject_cast<TFrmSure *>(modal))
                sure->Button1->click();
            else if (auto *info = qobject_cast<TFrmInfo *>(modal)) {
                m_informed << info->Label1->text();
                info->reject();
            }
        });
        timer->start(20);
    }

    QStringList VisibleTabs() const
    {
        QStringList tabs;
        for (int i = 0; i < m_window->dxRibbon1->count(); ++i)
            if (m_window->dxRibbon1->isTabVisible(i))
                tabs << m_window->dxRibbon1->tabData(i).toString();
        return tabs;
    }

    std::unique_ptr<UnansweredModalGuard> m_unanswered;
    std::unique_ptr<TFrmProcess> m_process;
    std::unique_ptr<TFrmMain> m_window;
    QStringList m_informed;
};

// Each shown tab of the row has room on it, and the room a fresh layout of the row gives it.
void ExpectLaidOut(QTabBar *tabs)
{
    ASSERT_NE(tabs, nullptr);
    QList<QRect> before;
    for (int i = 0; i < tabs->count(); ++i)
        before << (tabs->isTabVisible(i) ? tabs->tabRect(i) : QRect());
    tabs->setIconSize(tabs->iconSize()); // the row lays its tabs out again
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i))
            continue;
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        EXPECT_FALSE(before[i].isEmpty());
        EXPECT_EQ(before[i], tabs->tabRect(i));
    }
}

TEST_P(ProgramStartOrder, TheOperatorSeesTheTabsHeIsGrantedRightAfterTheFirstLogin)
{
    StartAsClerk();
    const QStringList granted = {Tab::Settings, Tab::Personnel, Tab::Records, Tab::Statistics, Tab::Devices, Tab::Data};
    QStringList expected;
    for (const QString &tab : m_window->Ribbon().tabNames())
        if (granted.contains(tab))
            expected << tab;
    EXPECT_EQ(VisibleTabs(), expected);
    // Shown, not only marked: each has its room on the tab row, where the row's own layout puts it.
    ExpectLaidOut(m_window->dxRibbon1);
    // Each of them can be chosen and shows its work.
    for (const QString &tab : {Tab::Personnel, Tab::Records, Tab::Statistics, Tab::Devices}) {
        m_window->SetActiveTab(tab);
        EXPECT_EQ(m_window->ActiveTab(), tab);
    }
    // The same on the scheduling page, whose sheets follow the rights: the shifts' sheet between the
    // two granted ones is hidden.
    m_window->SetActiveTab(Tab::Settings);
    m_window->RibbonButton("S_ClassSet")->click();
    auto *sheets = m_window->FrontPage()->findChild<QTabWidget *>(QStringLiteral("PageControl4"));
    ASSERT_NE(sheets, nullptr);
    QStringList shown;
    for (int i = 0; i < sheets->count(); ++i)
        if (sheets->isTabVisible(i))
            shown << sheets->widget(i)->objectName();
    EXPECT_EQ(shown, (QStringList{"TabSheet27", "TabSheet29"}));
    ExpectLaidOut(sheets->findChild<QTabBar *>());

    // The administrator logs in instead: every tab and sheet comes back, laid out.
    AnswerNextLogin(InitialOperatorPassword(), false, QStringLiteral("Admin"));
    m_window->S_ReLoadClick();
    ASSERT_EQ(LoginUser.Name, QStringLiteral("ADMIN"));
    QCoreApplication::processEvents();
    ExpectLaidOut(m_window->dxRibbon1);
    m_window->RibbonButton("S_ClassSet")->click();
    EXPECT_EQ(m_window->FrontPage()->findChild<QTabWidget *>(QStringLiteral("PageControl4")), sheets);
    for (int i = 0; i < sheets->count(); ++i)
        EXPECT_TRUE(sheets->isTabVisible(i)) << i;
    ExpectLaidOut(sheets->findChild<QTabBar *>());
}

TEST_P(ProgramStartOrder, StatisticsRunSaveAndSetNormalOnTheDatabaseOpenedAfterThePageWasMade)
{
    StartAsClerk();
    AnswerBoxes();
    m_window->SetActiveTab(Tab::Statistics);
    auto *page = dynamic_cast<TStatisticsPage *>(m_window->Page(QStringLiteral("StatisticsPage")));
    ASSERT_NE(page, nullptr);
    qobject_cast<QDateEdit *>(m_window->RibbonItem("E_From2"))->setDate(Monday());
    qobject_cast<QDateEdit *>(m_window->RibbonItem("E_To2"))->setDate(Monday().addDays(2));
    auto *users = qobject_cast<QComboBox *>(m_window->RibbonItem("E_User2"));
    ASSERT_EQ(users->count(), 4) << "all and the department's three employees";
    // A command as the clerk gives it: he reads the progress window's log and closes it before the next.
    const auto command = [&](const char *item) {
        QToolButton *button = m_window->RibbonButton(item);
        ASSERT_TRUE(button->isEnabled()) << item;
        button->click();
        if (FrmProcess->isVisible())
            FrmProcess->S_Exit->click();
    };

    command("S_Check");
    EXPECT_EQ(m_informed, QStringList{});
    EXPECT_EQ(page->model(AnalysisView::Totals).rowCount(), 3);
    EXPECT_EQ(page->model(AnalysisView::Slots).rowCount(), 9);
    // The report menu's list of the page shown speaks the language loaded after the page was made.
    EXPECT_EQ(page->currentReport()->text(), QStringLiteral("Current data report"));

    // One employee picked: his results alone.
    users->setCurrentIndex(1);
    command("S_Check");
    EXPECT_EQ(page->model(AnalysisView::Totals).rowCount(), 1);

    // The saved results and a slot made normal go to the same database.
    users->setCurrentIndex(0);
    command("S_Check");
    command("S_SaveResult");
    EXPECT_EQ(m_informed, QStringList{});
    EXPECT_EQ(Count("select count(*) from Z_MemUClass"), 9);
    command("S_Select");
    EXPECT_EQ(page->model(AnalysisView::Totals).rowCount(), 3);
    const TUClassRow *late = nullptr;
    for (const TUClassRow &slot : page->tab().Tables().MemUClass)
        if (slot.TLate == QStringLiteral("00:15:00"))
            late = &slot;
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(page->tab().SetSlotNormal(late->Lsh, LoginUser), StatisticsResult::Done);
    EXPECT_EQ(m_informed, QStringList{});
}

// Each page of the data tab with a department tree: the tree, and the employee box it fills, after
// the first show.
struct PickerPage
{
    const char *showButton;
    const char *tree;
    const char *employees; // null: the page lists the employees in its grid on a click
};
const PickerPage PickerPages[] = {
    {"S_Leave", "U_dept", "U_Code"},
    {"S_ForgetAtt", "U_Dept2", "U_Code2"},
    {"S_GroupAtt", "U_dept3", nullptr},
    {"S_ModifyLog", "U_dept6", "U_Code6"},
};

TEST_P(ProgramStartOrder, DataPagesFillTheirDepartmentTreesAndEmployeeBoxesAtTheFirstShowAfterLogin)
{
    StartAsClerk();
    m_window->SetActiveTab(Tab::Data);
    const auto tree = [&](const PickerPage &entry) {
        m_window->RibbonButton(QString::fromLatin1(entry.showButton))->click();
        return m_window->FrontPage()->findChild<QTreeWidget *>(QString::fromLatin1(entry.tree));
    };
    for (const PickerPage &entry : PickerPages) {
        SCOPED_TRACE(entry.showButton);
        m_window->RibbonButton(QString::fromLatin1(entry.showButton))->click();
        TTabPage *page = m_window->FrontPage();
        ASSERT_EQ(page, m_window->PageShownBy(QString::fromLatin1(entry.showButton)));
        auto *tree = page->findChild<QTreeWidget *>(QString::fromLatin1(entry.tree));
        ASSERT_NE(tree, nullptr);
        QStringList ticked;
        for (QTreeWidgetItem *node : TreeNodes(tree))
            if (NodeState(node) == NodeChecked)
                ticked << node->text(0);
        EXPECT_TRUE(ticked.contains(QStringLiteral("Works"))) << ticked.join(',').toStdString();
        if (!entry.employees)
            continue;
        auto *box = page->findChild<QComboBox *>(QString::fromLatin1(entry.employees));
        ASSERT_NE(box, nullptr);
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        // The department's three employees (after the "all" item where the page has one).
        EXPECT_EQ(items.filter(QStringLiteral("E4")).size(), 3) << items.join(',').toStdString();
    }

    // The lists read at each show: the shifts of group lateness, the operators of the operator log.
    const struct
    {
        const char *showButton, *box, *item;
    } lists[] = {{"S_GroupAtt", "U_Class3", "Daily"}, {"S_ManagerLog", "U_Code5", "Clerk"}};
    for (const auto &list : lists) {
        SCOPED_TRACE(list.showButton);
        m_window->RibbonButton(QString::fromLatin1(list.showButton))->click();
        auto *box = m_window->FrontPage()->findChild<QComboBox *>(QString::fromLatin1(list.box));
        ASSERT_NE(box, nullptr);
        EXPECT_GE(box->findText(QString::fromLatin1(list.item)), 0);
    }

    // A department added on the settings tab (which marks the pickers) is in every tree at the next show.
    Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(2,'Yard',1)");
    m_window->EditedDeptFlag = true;
    m_window->SetActiveTab(Tab::Records);
    m_window->SetActiveTab(Tab::Data);
    for (const PickerPage &entry : PickerPages) {
        SCOPED_TRACE(entry.showButton);
        QStringList names;
        for (QTreeWidgetItem *node : TreeNodes(tree(entry)))
            names << node->text(0);
        EXPECT_TRUE(names.contains(QStringLiteral("Yard"))) << names.join(',').toStdString();
    }
}

// What a page's lists hold, by the object names of its list boxes and trees (the items, and for a tree
// each node with its tick), and which of its buttons the operator may press.
QMap<QString, QStringList> PageLists(const QWidget *page)
{
    QMap<QString, QStringList> lists;
    for (const QComboBox *box : page->findChildren<QComboBox *>()) {
        if (box->objectName().isEmpty())
            continue;
        QStringList &items = lists[QStringLiteral("box ") + box->objectName()];
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
    }
    for (const QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        // The scroll buttons of a tab row follow its width, not the page.
        if (!button->objectName().isEmpty() && !qobject_cast<const QTabBar *>(button->parentWidget()))
            lists[QStringLiteral("button ") + button->objectName()] = {button->isEnabled() ? "enabled" : "disabled"};
    }
    for (const QTreeWidget *tree : page->findChildren<QTreeWidget *>()) {
        if (tree->objectName().isEmpty())
            continue;
        QStringList &nodes = lists[QStringLiteral("tree ") + tree->objectName()];
        for (QTreeWidgetItem *node : TreeNodes(tree))
            nodes << node->text(0) + QLatin1Char('/') + QString::number(NodeState(node));
    }
    return lists;
}

// Every registered page, made as the program makes it and shown after the login, lists what the same
// page made after the login lists and enables the same buttons: no page keeps what it read, or failed
// to read, when it was made.
TEST_P(ProgramStartOrder, EveryPageListsWhatAPageMadeAfterTheLoginLists)
{
    AnswerNextLogin(InitialOperatorPassword(), false, QStringLiteral("Admin"));
    m_window->FormCreate(nullptr);
    ASSERT_TRUE(LoginUser.LoggedIn);
    m_window->show();
    QCoreApplication::processEvents();
    AnswerBoxes();

    TPageRegistry registry;
    RegisterProgramPages(registry);
    TPageContext context;
    context.dm = DM;
    context.op = &m_window->Operator();
    context.ribbon = &m_window->Ribbon();
    bool editedDepartments = false;
    context.editedDeptFlag = &editedDepartments;
    TTestFrame frame; // no selection offered, no ribbon items: the reference pages stand alone
    context.frame = &frame;
    context.dashboard = &m_window->Bridge();
    int compared = 0;
    for (const TTabPageEntry &entry : registry.entries()) {
        SCOPED_TRACE(entry.objectName.toStdString());
        TTabPage *made = m_window->Page(entry.objectName);
        ASSERT_NE(made, nullptr);
        m_window->ShowPage(made);
        QCoreApplication::processEvents();
        const std::unique_ptr<TTabPage> reference(entry.create(context));
        // Translated as the window translates its pages, in the language the program runs in.
        TranslateControls(reference.get(), MainSection);
        reference->retranslate();
        reference->pageShown();
        const QMap<QString, QStringList> expected = PageLists(reference.get()), actual = PageLists(made);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (!actual.contains(it.key()))
                continue; // an editor the page finds on the ribbon in the window
            EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
            ++compared;
        }
    }
    EXPECT_GT(compared, 10);
}

STLX_BOTH_KINDS(ProgramStartOrder);

} // namespace
