// The record-maintenance pages of the data tab, driven by mouse and keys on a real database: each page
// made from its registration, its editors filled, its buttons pressed, its grid read back.
#include "attendance/report/reportopening.h"
#include "attendance/ui/TFrmReportPreview.h"
#include "attendance/maintenance/databasecommands.h"
#include "devicecomm/devicestate.h"
#include "attendance/ui/maintenancepages.h"
#include "core/ui/TFrmProcess.h"
#include "core/ui/windowoperator.h"
#include "core/ui/gridview.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "core/tabids.h"
#include "platform/inifile.h"
#include "maintenance_fixture.h"
#include "artefacts.h"
#include "gridtext.h"
#include "platform/appdir.h"
#include "test_application.h"
#include "testframe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTimeEdit>
#include <QScopeGuard>
#include <QTreeWidget>

#include <memory>

namespace {

// m_page owns the one page under test. A further Open destroys the page before it, so a reference
// from an earlier Open must not be used after that.
class MaintenancePages : public MaintenanceTest
{
protected:
    // The widgets' application comes before the database fixture would make a plain one.
    static void SetUpTestSuite() { TestApplication(); }
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // The company above the fixture's departments, so that the pickers show them as a tree.
        if (Scalar("select count(*) from Dept where Deptid = 1").toInt() == 0)
            Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(1,'Company',0)");
        // Each test has its own fixture object, so the registry starts empty and holds just the
        // pages registered here.
        RegisterMaintenancePages(registry);
    }
    void TearDown() override
    {
        // The page was given DM when it was made, so it goes before the base class takes the
        // database down.
        m_page.reset();
        MaintenanceTest::TearDown();
    }

    // The page registered for the ribbon item, made and shown as the main window would; with ribbon
    // items, in a frame that offers them.
    template <class T> T &Open(const char *button, const QHash<QString, QWidget *> &ribbonItems = {})
    {
        for (const TTabPageEntry &entry : registry.pagesOfTab(Tab::Data))
            if (entry.showButton == QString::fromLatin1(button)) {
                // The frame pointer stays null unless ribbon items are given, so most tests run
                // their page without a frame around it.
                TPageContext context{DM, &op, nullptr};
                frame.ribbonItems = ribbonItems;
                if (!ribbonItems.isEmpty())
                    context.frame = &frame;
                m_page.reset(entry.create(context));
                break;
            }
        // Checks that the button's registration made a page of the type the test expects, and
        // gives access to its public widgets.
        auto *page = dynamic_cast<T *>(m_page.get());
        EXPECT_NE(page, nullptr) << button;
        m_page->resize(1100, 560);
        m_page->show();
        m_page->pageShown();
        // Clicks are aimed at rectangles of rows and nodes, which are settled only once the window
        // is laid out and on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_page.get()));
        return *page;
    }
    // A click on the department of that id in a picker.
    static void ClickDepartment(QTreeWidget *tree, int deptId)
    {
        // The department's id is kept as the node's image number, so nodes are compared by that
        // and not by their text.
        for (QTreeWidgetItem *node : TreeNodes(tree))
            if (NodeImage(node) == deptId) {
                // The node's rectangle is in viewport coordinates; without scrolling first, the
                // click on a node out of view would land outside the tree.
                tree->scrollToItem(node);
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
                return;
            }
        // On a miss, the failure lists every node as "text=id", which shows whether the tree was
        // empty or held other departments.
        QStringList seen;
        for (QTreeWidgetItem *node : TreeNodes(tree))
            seen << node->text(0) + QLatin1Char('=') + QString::number(NodeImage(node));
        ADD_FAILURE() << "no department " << deptId << " among " << seen.join(' ').toStdString();
    }
    // findText gives -1 for a text that is not in the list. The ASSERT then leaves only this
    // helper, so the calling test goes on with the old choice.
    static void Choose(QComboBox *combo, const QString &text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
    }
    static void Click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
    // A grid's cells as shown, one text per row with "|" between the columns.
    static QStringList Shown(TGridView *grid) { return ::Shown(grid->model()); }
    // Clicks the middle of the cell in column 1. The row counts as the model has it, from 0, and
    // keys allows a click with Ctrl or Shift held.
    static void ClickRow(TGridView *grid, int row, Qt::KeyboardModifiers keys = {})
    {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys, grid->visualRect(grid->model()->index(row, 1)).center());
    }
    void Save(const char *name)
    {
        // Lets pending layout and paint events run, so that the picture shows the state after the
        // last click.
        QCoreApplication::processEvents();
        EXPECT_TRUE(SaveArtefact(m_page->grab().toImage(), QString::fromLatin1(name)));
    }

    TPageRegistry registry;
    TTestFrame frame;
    // Declared after frame, so that it is destroyed before the frame its page may point to.
    std::unique_ptr<TTabPage> m_page;
};

TEST_P(MaintenancePages, EachCommandOfTheTabHasItsPage)
{
    QStringList buttons;
    for (const TTabPageEntry &entry : registry.entries()) {
        EXPECT_EQ(entry.tab, Tab::Data);
        buttons << entry.showButton;
    }
    // The order counts too: it is the one in which the pages were registered.
    EXPECT_EQ(buttons, QStringList({"S_Leave", "S_ForgetAtt", "S_GroupAtt", "S_DeleteDB", "S_ManagerLog", "S_ModifyLog"}));
    auto &purge = Open<TPurgePage>("S_DeleteDB");
    purge.retranslate(); // the captions come from the language file, the designed texts by default
    EXPECT_EQ(purge.S_Clean->text(), QStringLiteral("清除"));
    // Three keys in all, and each of the three names below is found, so there can be no other
    // handler.
    EXPECT_EQ(purge.ribbonHandlers().keys().size(), 3);
    for (const char *item : {"S_BackupToDB", "S_RestoreFromDB", "s_cloud"})
        EXPECT_TRUE(purge.ribbonHandlers().contains(QString::fromLatin1(item))) << item;
}

TEST_P(MaintenancePages, TheLeavePageAddsListsAndRefusesAnOverlap)
{
    auto &page = Open<TLeaveMaintenancePage>("S_Leave");
    ClickDepartment(page.U_dept, 2); // Sales with North below it
    EXPECT_EQ(page.U_Code->itemText(0), QStringLiteral("<全部>"));
    EXPECT_EQ(page.U_Code->count(), 4); // Bob, Ann, Cid by id as a number
    Choose(page.U_Code, QStringLiteral("12    Ann"));
    Choose(page.U_type, QStringLiteral("公出"));
    QTest::keyClicks(page.U_why, QStringLiteral("doctor"));
    page.SDate2->setDate(QDate(2024, 3, 5));
    page.EDate2->setDate(QDate(2024, 3, 5));
    // The beginning goes to 00:00 before the end is set, so the editors at no moment show a
    // beginning after the end, whatever period stood there before.
    const auto period = [&](QTime begin, QTime end) {
        page.Stime2->setTime(QTime(0, 0));
        page.Etime2->setTime(end);
        page.Stime2->setTime(begin);
    };
    period(QTime(8, 0), QTime(12, 0));
    Click(page.F_Add);
    // Shares only the moment 12:00 with the first leave and is accepted: periods that touch do not
    // overlap. The next one, from 11:00, cuts into both and is refused.
    period(QTime(12, 0), QTime(17, 30));
    Click(page.F_Add);
    EXPECT_TRUE(op.informed.isEmpty()) << op.informed.join('\n').toStdString();
    period(QTime(11, 0), QTime(17, 30));
    Click(page.F_Add);
    EXPECT_EQ(op.informed, QStringList{Box("选择的请假时间范围与已有的请假记录重复！")});

    // The list: the day's periods of Ann.
    period(QTime(0, 0), QTime(23, 59));
    Click(page.F_Search);
    QStringList rows = Shown(page.cxGrid17);
    // Two rows, not three: the refused leave was not stored.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Sales|12|Ann|2024-03-05 08:00:00|2024-03-05 12:00:00|公出|doctor|")))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("Sales|12|Ann|2024-03-05 12:00:00|2024-03-05 17:30:00|")));

    // A click on a row puts it into the editors.
    page.U_why->clear();
    // The reason was cleared just before, so "doctor" can only have come from the clicked row. Row
    // 1 is the afternoon leave, hence 12:00 and 17:30.
    ClickRow(page.cxGrid17, 1);
    EXPECT_EQ(page.Stime2->time(), QTime(12, 0));
    EXPECT_EQ(page.Etime2->time(), QTime(17, 30));
    EXPECT_EQ(page.U_why->text(), QStringLiteral("doctor"));
    EXPECT_EQ(page.U_Code->currentText(), QStringLiteral("12    Ann"));

    // Unticking North (a press on its tick picture) leaves only Sales's own employee in the list.
    QTreeWidgetItem *north = nullptr;
    for (QTreeWidgetItem *node : TreeNodes(page.U_dept))
        if (NodeImage(node) == 3)
            north = node;
    ASSERT_NE(north, nullptr);
    // The press is 4 pixels from the left edge of the node, on the tick picture; a click in the
    // middle, as ClickDepartment makes it, selects the node and leaves the tick alone.
    QTest::mouseClick(page.U_dept->viewport(), Qt::LeftButton, {},
                      page.U_dept->visualItemRect(north).topLeft() + QPoint(4, page.U_dept->visualItemRect(north).height() / 2));
    EXPECT_EQ(NodeState(north), NodeUnchecked);
    ClickDepartment(page.U_dept, 2);
    // With North ticked this would include 3 as well; its employees Bob and Cid therefore drop out
    // of the list, which shrinks from 4 items to 2.
    EXPECT_EQ(DeptPickerIds(page.U_dept, LoginUser.DeptS), QStringLiteral("2"));
    EXPECT_EQ(page.U_Code->count(), 2); // "<全部>" and Ann

    // Deleting the selected row, after the question.
    Click(page.F_Del);
    // asked holds this one question, so none of the steps before the deletion asked anything.
    EXPECT_EQ(op.asked, QStringList{Sure("确定要继续吗？")});
    EXPECT_EQ(Shown(page.cxGrid17).size(), 1);
    Save("maintenance-leave");
}

// The leave report's period line is the statistics tab's period, whatever dates the leave page shows.
TEST_P(MaintenancePages, TheLeaveReportHeadsItsListWithTheStatisticsPeriod)
{
    // The statistics period lies in February and the leave page's dates in March, so the printed
    // line shows which of the two was used.
    QDateEdit from(QDate(2024, 2, 1)), to(QDate(2024, 2, 29));
    auto &page = Open<TLeaveMaintenancePage>("S_Leave", {{"E_From2", &from}, {"E_To2", &to}});
    // Adds bit 0 and the bit of the report's item to the word and keeps the rights already there.
    LoginUser.Power[ReportRightsWord] |= 1 | (1 << ReportRightsItem);
    page.SDate2->setDate(QDate(2024, 3, 5));
    page.EDate2->setDate(QDate(2024, 3, 9));
    QStringList printed;
    QTimer poll;
    // The preview is modal, so the click on F_Report does not return while it is open. This timer
    // fires inside the dialog's event loop, collects the texts of its pages and then closes it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *preview = qobject_cast<TFrmReportPreview *>(QApplication::activeModalWidget())) {
            for (const TPreparedPage &p : preview->Report().Pages)
                for (const TLayoutItem &item : p.Items)
                    printed << item.Text;
            preview->reject();
        }
    });
    poll.start(20);
    // A way out after 20 seconds: a modal window the poll does not recognise is closed, so the
    // test fails instead of hanging.
    QTimer::singleShot(20000, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    Click(page.F_Report);
    ASSERT_FALSE(printed.isEmpty()) << "no preview";
    EXPECT_TRUE(printed.contains(QStringLiteral("2024-02-01 至 2024-02-29"))) << printed.join('|').toStdString();
    EXPECT_FALSE(printed.join('|').contains(QStringLiteral("2024-03-05 至"))) << printed.join('|').toStdString();
}

TEST_P(MaintenancePages, AForgottenPunchIsAddedOnceAndUndoneOnTheLogPage)
{
    // The attendance states as the login reads them.
    const auto states = StatusTexts;
    // StatusTexts is shared by the whole program; the guard puts it back even when an ASSERT
    // leaves the test early.
    const auto restore = qScopeGuard([states] { StatusTexts = states; });
    // Clears all states first, so that only 0 and 1 have a text and U_Type2 offers exactly two.
    StatusTexts = {};
    StatusTexts[0] = {QStringLiteral("0"), QString(), QStringLiteral("上班签到")};
    StatusTexts[1] = {QStringLiteral("1"), QString(), QStringLiteral("下班签退")};
    auto &punch = Open<TForgottenPunchPage>("S_ForgetAtt");
    ClickDepartment(punch.U_Dept2, 4);
    // Works has one employee, and this list has no "<全部>" item: a punch is added for one named
    // person.
    ASSERT_EQ(punch.U_Code2->count(), 1);
    EXPECT_EQ(punch.U_Code2->currentText(), QStringLiteral("7    Dee"));
    EXPECT_EQ(punch.U_workcode2->itemText(0), QStringLiteral("0"));
    const QDate today = QDate::currentDate();
    // Today, because the log page further down is searched with the period it opens with, and the
    // entry has to fall into it.
    punch.U_date2->setDate(today);
    punch.U_time2->setTime(QTime(8, 5));
    ASSERT_EQ(punch.U_Type2->count(), 2);
    Choose(punch.U_Type2, QStringLiteral("下班签退"));
    // Pressed twice with the same editors: the first press stores the punch, the second finds it
    // present and reports a failure without adding another.
    Click(punch.Button7);
    Click(punch.Button7);
    EXPECT_EQ(op.informed, QStringList({Box("增加记录成功！"), Box("增加记录失败，可能是该记录已经存在！")}));
    const QString time = today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 08:05:00");
    // State 1 is the one chosen by its text, Checked is 0 and mask is 2.
    EXPECT_EQ(Checkins(QStringLiteral("7")), QStringList{time + QStringLiteral(" 1 0 2")});
    Save("maintenance-punch");

    // Replaces the punch page; from here on punch refers to a destroyed page.
    auto &log = Open<TModificationLogMaintenancePage>("S_ModifyLog");
    ClickDepartment(log.U_dept6, 4);
    Click(log.Button11);
    const QStringList rows = Shown(log.cxGrid20);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("Works|7|Dee|") + time + QLatin1Char('|'))) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains(QStringLiteral("|增加|忘记签到/签退处理|CLERK|"))) << rows[0].toStdString();
    Save("maintenance-modifylog");
    // Button12 works on the selected rows, so the row has to be clicked first. The undo then
    // removes the added punch and its log entry together.
    ClickRow(log.cxGrid20, 0);
    Click(log.Button12);
    EXPECT_EQ(op.asked.last(), Sure("确定要恢复选中的记录吗？"));
    EXPECT_TRUE(Checkins(QStringLiteral("7")).isEmpty());
    EXPECT_TRUE(Shown(log.cxGrid20).isEmpty());
}

TEST_P(MaintenancePages, GroupLatenessReplacesTheWindowOfTheSelectedEmployees)
{
    auto &page = Open<TGroupLatenessPage>("S_GroupAtt");
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Three records around the end of the window: 08:00:00 lies inside, 10:00:00 on its last
    // second, 10:00:01 just past it.
    AddCheckin(QStringLiteral("3"), day + QStringLiteral(" 08:00:00"));
    AddCheckin(QStringLiteral("3"), day + QStringLiteral(" 10:00:00"));
    AddCheckin(QStringLiteral("3"), day + QStringLiteral(" 10:00:01"));
    ClickDepartment(page.U_dept3, 3); // North: Bob and Cid
    EXPECT_EQ(Shown(page.cxGrid18), QStringList({"3|Bob", "100|Cid"}));
    // Aims at the tick square at the left edge, since the middle of a wide check box may lie
    // beside its text.
    QTest::mouseClick(page.C_Selall, Qt::LeftButton, {}, QPoint(4, page.C_Selall->height() / 2));
    ASSERT_TRUE(page.C_Selall->isChecked());
    EXPECT_EQ(page.Model()->selectedCount(), 2);
    Click(page.Button9);
    EXPECT_EQ(op.asked, QStringList{Sure("确实要对选中的员工进行 “集体迟到” 处理吗？")});
    EXPECT_EQ(op.informed, QStringList{Box("操作完成！")});
    // The bar ends at 2, the number of selected employees.
    EXPECT_EQ(page.Process->value(), 2);
    // The records at 08:00:00 and 10:00:00 are replaced by a single one at 07:50:00 with state 0,
    // Checked 1 and mask 0; the one at 10:00:01 stays as it was. Cid had no record and gets the
    // same new one.
    EXPECT_EQ(Checkins(QStringLiteral("3")),
              QStringList({day + QStringLiteral(" 07:50:00 0 1 0"), day + QStringLiteral(" 10:00:01 0 0 2")}));
    EXPECT_EQ(Checkins(QStringLiteral("100")), QStringList{day + QStringLiteral(" 07:50:00 0 1 0")});
    Save("maintenance-group");
}

TEST_P(MaintenancePages, ThePurgePageRefusesAYoungCutoffAndTheOperatorLogListsThePurge)
{
    auto &purge = Open<TPurgePage>("S_DeleteDB");
    // The page opens with yesterday as its cutoff, which is too recent, so the first press is
    // refused; a cutoff 30 days back is accepted.
    EXPECT_EQ(purge.EDate4->date(), QDate::currentDate().addDays(-1));
    Click(purge.S_Clean);
    EXPECT_EQ(op.informed, QStringList{Box("只能清除一个月以前的数据，请重新选择截止日期！")});
    purge.EDate4->setDate(QDate::currentDate().addDays(-30));
    Click(purge.S_Clean);
    EXPECT_EQ(purge.Label119->text(), QStringLiteral("清除过期数据完成！"));
    Save("maintenance-purge");

    auto &log = Open<TOperatorLogMaintenancePage>("S_ManagerLog");
    EXPECT_EQ(log.U_Code5->itemText(0), QStringLiteral("<全部>"));
    // Searched with the choices the page opens with, which must therefore cover an entry written a
    // moment ago.
    Click(log.S_Found);
    const QStringList rows = Shown(log.cxGrid19);
    ASSERT_FALSE(rows.isEmpty());
    const QString line =
        QStringLiteral("清除 “ %1 ” 之前的数据").arg(QDate::currentDate().addDays(-30).toString(QStringLiteral("yyyy-MM-dd")));
    // The list runs from oldest to newest, so the purge just made stands last, and its line names
    // the cutoff date and not today's.
    EXPECT_TRUE(rows.last().endsWith(QLatin1Char('|') + line)) << rows.last().toStdString();
    Save("maintenance-operatorlog");
}

TEST_P(MaintenancePages, ARestoreThroughTheRibbonEndsTheProgramOnlyWhenItSucceeded)
{
    auto &page = Open<TPurgePage>("S_DeleteDB");
    int ends = 0;
    // Replaces the end of the program by a counter, so that the test survives a successful restore
    // and can tell how often the end was called for.
    page.setProgramEnd([&ends] { ++ends; });
    page.ribbonHandlers().value(QStringLiteral("S_BackupToDB"))();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // The backup is named after the day and the kind of database: on 5 March 2024 it would be
    // BackUp/20240305.db for SQLite and BackUp/Sql_20240305.dat otherwise.
    const QString backup = AppDir()
                           + (kind() == DbKind::SQLite ? QStringLiteral("BackUp/") + day + QStringLiteral(".db")
                                                       : QStringLiteral("BackUp/Sql_") + day + QStringLiteral(".dat"));
    ASSERT_TRUE(QFile::exists(backup));
    // Drops what the backup reported, so that the next check sees only the message of the restore.
    op.informed.clear();
    // Queues the answer to the file question: a file that does not exist, so the restore fails and
    // the program must go on.
    op.files.push_back(m_dir.path() + QStringLiteral("/missing.db"));
    page.ribbonHandlers().value(QStringLiteral("S_RestoreFromDB"))();
    EXPECT_EQ(op.informed, QStringList{Box("恢复数据库失败！")});
    EXPECT_EQ(ends, 0);
    op.files.push_back(backup);
    page.ribbonHandlers().value(QStringLiteral("S_RestoreFromDB"))();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(DM->connected());
    // The successful restore left the connection closed; opening it again also shows that the
    // restored database can be used.
    ASSERT_TRUE(DM->openConnection(connectionString()));
}

// The data tab's backup in the program's progress window: its title line once, and Stop disabled
// from the start of the run to its end, since pressing it would not stop the copy.
TEST_P(MaintenancePages, TheBackupWindowShowsItsTitleOnceAndNeverOffersStop)
{
    // In the delivered Chinese, as the program shows it.
    ASSERT_TRUE(QDir().mkpath(AppDir() + QStringLiteral("Languages")));
    // QFile::copy does not overwrite, so this also requires that no Chinese.lng is there yet.
    ASSERT_TRUE(QFile::copy(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/Chinese.lng"),
                            AppDir() + QStringLiteral("Languages/Chinese.lng")));
    const QString language = CurrentLanguage();
    SetCurrentLanguage(QStringLiteral("Chinese"));
    const auto restoreLanguage = qScopeGuard([language] { SetCurrentLanguage(language); });
    TFrmProcess window;
    FrmProcess = &window;
    // Declared after window, so it runs first on leaving and FrmProcess never points to a
    // destroyed window.
    const auto noWindow = qScopeGuard([] { FrmProcess = nullptr; });
    // The window's operator, noting whether Stop was offered whenever the run showed something.
    struct StopWatch : TWindowOperator
    {
        QList<bool> stopOffered;
        void ProgressLabel(const QString &text) override
        {
            // Notes the button's state before passing the call on, so it is the state in force
            // when the run reported. The two overrides below do the same.
            stopOffered << FrmProcess->S_Stop->isEnabled();
            TWindowOperator::ProgressLabel(text);
        }
        void ProgressLine(const QString &line) override
        {
            stopOffered << FrmProcess->S_Stop->isEnabled();
            TWindowOperator::ProgressLine(line);
        }
        void SetProgress(int position, int maximum) override
        {
            stopOffered << FrmProcess->S_Stop->isEnabled();
            TWindowOperator::SetProgress(position, maximum);
        }
    } op;
    // op is the local StopWatch here, which hides the fixture's op of the same name.
    TDatabaseCommands commands(*DM, op);
    ASSERT_TRUE(commands.Backup());

    const QString title = RibbonCaption(MaintenanceItem::Backup);
    const QStringList log = window.Memo1->toPlainText().split(QLatin1Char('\n'));
    EXPECT_EQ(log.filter(title).size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(log.first().endsWith(title + QStringLiteral("..."))) << log.first().toStdString();
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("数据库已成功备份到："))) << log.join('\n').toStdString();
    // Without this the count of true below would be 0 even if the run had shown nothing at all.
    ASSERT_FALSE(op.stopOffered.isEmpty());
    EXPECT_EQ(op.stopOffered.count(true), 0);
    // After the run Stop remains disabled and only Exit can be pressed.
    EXPECT_FALSE(window.S_Stop->isEnabled());
    EXPECT_TRUE(window.S_Exit->isEnabled());
    EXPECT_TRUE(SaveArtefact(window.grab().toImage(), QStringLiteral("backup-progress")));
}

// Every page and every captioned control of the pages has its caption in both delivered languages.
TEST_P(MaintenancePages, EveryCaptionIsInBothLanguageFiles)
{
    const QString languages = QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/");
    for (const char *file : {"English.lng", "Chinese.lng"}) {
        const IniFile language(languages + QString::fromLatin1(file));
        QStringList missing;
        for (const TTabPageEntry &entry : registry.entries()) {
            // Made without a frame and not shown; captions and names are there from construction,
            // and the page is deleted at the end of each pass.
            std::unique_ptr<TTabPage> page(entry.create(TPageContext{DM, &op, nullptr}));
            EXPECT_EQ(page->objectName(), entry.objectName);
            QStringList names{page->objectName()};
            for (QWidget *w : page->findChildren<QWidget *>()) {
                const auto *label = qobject_cast<QLabel *>(w);
                const auto *button = qobject_cast<QAbstractButton *>(w);
                // Labels and buttons count only when they have a text, group boxes in any case.
                // Widgets without a name, and those Qt names itself with "qt_", have no entry in
                // the language file.
                if (((label && !label->text().isEmpty()) || (button && !button->text().isEmpty()) || qobject_cast<QGroupBox *>(w))
                    && !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
                    names << w->objectName();
            }
            // Grid columns are not widgets, so findChildren misses them and their names come from
            // the grid's model.
            for (TGridView *grid : page->findChildren<TGridView *>())
                for (const TGridColumn &column : grid->gridModel()->columns())
                    names << column.name;
            for (const QString &name : names)
                if (!language.hasKey(QStringLiteral("FrmMain"), name + QStringLiteral(".Caption")))
                    missing << name;
        }
        // Checked once for each file, after all pages, so one run reports every missing name of
        // both languages.
        EXPECT_TRUE(missing.isEmpty()) << file << " lacks: " << missing.join(' ').toStdString();
    }
}

} // namespace

STLX_BOTH_KINDS(MaintenancePages);
