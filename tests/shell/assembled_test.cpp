// The assembled program through an administrator's first day: Tallyra started by the code main() runs,
// on a fresh copy of the program folder, with a database of each kind; the login as the README says,
// then every step through the windows the way the operator goes: a terminal added in its dialog (a
// simulated terminal on loopback), its records downloaded from the ribbon and listed, a department
// and two employees entered and sent to the terminal, a time slot, a shift, the schedule, the month's
// statistics, the monthly report written as PDF and read back, a leave entered. Each step checks what
// the operator sees and keeps a picture of its window.
#include "attendance/report/builtinreports.h"
#include "attendance/ui/TFrmReportPreview.h"
#include "attendance/ui/maintenancepages.h"
#include "attendance/ui/recordspage.h"
#include "attendance/ui/reportmenu.h"
#include "attendance/ui/statisticspage.h"
#include "core/db/operatorpassword.h"
#include "app/mainservices.h"
#include "app/programstart.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/tabids.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/TFrmLogin.h"
#include "app/ui/TFrmMain.h"
#include "core/ui/TFrmProcess.h"
#include "core/ui/TFrmSure.h"
#include "dashboard/dashboardserver.h"
#include "core/ui/gridview.h"
#include "core/ui/treehelpers.h"
#include "dbtest.h"
#include "core/db/datamodule.h"
#include "devicecomm/devicestate.h"
#include "management/access/ui/TFrmSetPower.h"
#include "management/ui/TFrmEditUser.h"
#include "management/ui/devicedialogs.h"
#include "management/ui/personnelpage.h"
#include "management/ui/terminalrecordwindows.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "settings/shifts.h"
#include "settings/ui/departmentspage.h"
#include "settings/ui/schedulingdialogs.h"
#include "settings/ui/schedulingpage.h"
#include "settings/ui/timeeditor.h"
#include "testtimes.h"
#include "tools/terminal_sim.h"
#include "../support/artefacts.h"
#include "../support/mainwindowdriver.h"
#include "../support/gridtext.h"
#include "../support/modal_wait.h"
#include "../support/process_deadlines.h"
#include "../support/tallyra_process.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidgetAction>
#include <QMenu>
#include <functional>
#include <iostream>

using namespace stlx;

namespace {

[[maybe_unused]] const auto *const EndDeadline = ::testing::AddGlobalTestEnvironment(new ProgramEndDeadline);

// The month of the test's punches, and a terminal's seconds of a time in it (no zone, counted as the
// terminal counts them: T0 is 2024-03-01 08:00:00).
const QDate MonthStart(2024, 3, 1);
const QDate MonthEnd(2024, 3, 31);
std::uint32_t TerminalSeconds(const QDate &day, const QTime &time)
{
    return static_cast<std::uint32_t>(T0 - 8 * 3600 + MonthStart.daysTo(day) * 86400 + QTime(0, 0).secsTo(time));
}

// The boxes the program shows (messages and questions): each one's text is kept for the step that
// checks it, a message is closed and a question answered with OK, as an operator reading them would.
class BoxReader : public QObject
{
public:
    BoxReader()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] { answer(); });
        m_timer.start(20);
    }
    // The boxes shown since the last call.
    QStringList take() { return std::exchange(m_seen, {}); }

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *info = qobject_cast<TFrmInfo *>(modal)) {
            m_seen << info->Label1->text();
            info->Button1->click();
        } else if (auto *sure = qobject_cast<TFrmSure *>(modal)) {
            m_seen << sure->Label1->text();
            sure->Button1->click();
        }
    }
    QTimer m_timer;
    QStringList m_seen;
};

// The value a grid shows in the column of that caption, on the row whose texts contain key.
QString CellOf(const QAbstractItemModel *model, const QString &key, const QString &caption)
{
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == caption)
            column = c;
    if (column < 0)
        return QStringLiteral("<no column %1>").arg(caption);
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->index(r, c).data().toString() == key)
                return model->index(r, column).data().toString();
    return QStringLiteral("<no row %1>").arg(key);
}

void ClickTreeNode(QTreeWidget *tree, const QString &text)
{
    for (QTreeWidgetItem *node : TreeNodes(tree))
        if (node->text(0).trimmed() == text) {
            tree->scrollToItem(node);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
            return;
        }
    QStringList seen;
    for (QTreeWidgetItem *node : TreeNodes(tree))
        seen << node->text(0);
    ADD_FAILURE() << "no node " << text.toStdString() << " in " << tree->objectName().toStdString() << " among "
                  << seen.join(QStringLiteral(", ")).toStdString();
}

void Choose(QComboBox *combo, const QString &text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i).trimmed() == text) {
            combo->setCurrentIndex(i);
            return;
        }
    QStringList seen;
    for (int i = 0; i < combo->count(); ++i)
        seen << combo->itemText(i);
    ADD_FAILURE() << "no item " << text.toStdString() << " in " << combo->objectName().toStdString() << " among "
                  << seen.join(QStringLiteral(", ")).toStdString();
}

QString Shot(QWidget *window, const QString &name)
{
    QCoreApplication::processEvents();
    const QString file = QStringLiteral("assembled-") + name;
    EXPECT_TRUE(SaveArtefact(window->grab().toImage(), file)) << name.toStdString();
    return file;
}

class AssembledProgram : public DbTest
{
protected:
    static void SetUpTestSuite()
    {
        MainWindowApplication();
        DbTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        DbTest::SetUp();
        // The program makes its own data module; the fixture's is not used.
        m_dm.reset();
        DM = nullptr;
        m_unanswered = std::make_unique<UnansweredModalGuard>(10000);
        const QString program = m_dir.path() + QStringLiteral("/");
        ASSERT_TRUE(CopyFolder(QStringLiteral(STLX_PROGRAM_DIR), program));
        SetAppDir(program);
        // As the first start leaves the folder under this locale: set up, in English. Terminals listen on a
        // free port, nothing is backed up at the end.
        IniFile ini = AttIni();
        ini.writeString("System", "firstTime", "2026-01-01 00:00:00");
        ini.writeString("System", "Language", "English");
        ini.writeInteger("System", "AutoBackupDB", 0);
        ini.writeInteger("CommSetting", "NETPort", 0);
        if (kind() == DbKind::PostgreSQL)
            ini.writeString("System", "DBConnection", ScrambleText(connectionString(), ConnectionStringKey));
    }
    void TearDown() override
    {
        m_program.reset();
        m_sim.Stop();
        m_unanswered.reset();
        LoginUser.LoggedIn = false;
        DeviceSession().closing = false;
        LoginUser = {};
        DbTest::TearDown();
    }

    // The coming login answered as the README says: ADMIN with the initial operator password (the
    // login window kept as a picture when asked).
    void AnswerLoginAsAdmin(bool keepLoginPicture)
    {
        OnNextModal<TFrmLogin>(
            [keepLoginPicture](TFrmLogin *login) {
                if (keepLoginPicture)
                    Shot(login, QStringLiteral("login"));
                login->U_Name->setText(QStringLiteral("ADMIN"));
                login->U_Pass->setText(InitialOperatorPassword());
                login->S_OK->click();
            },
            20000);
    }
    TFrmMain &Window() { return m_program->Window(); }
    template <class Page> Page *FrontPage()
    {
        auto *page = dynamic_cast<Page *>(Window().FrontPage());
        EXPECT_NE(page, nullptr) << "front: "
                                 << (Window().FrontPage() ? Window().FrontPage()->objectName().toStdString() : "none");
        return page;
    }
    void Ribbon(const char *item)
    {
        QToolButton *button = Window().RibbonButton(QString::fromLatin1(item));
        ASSERT_NE(button, nullptr) << item;
        // A bar without room in the ribbon sits in the drop-down of its collapsed button: opened first.
        if (!button->isVisible())
            for (QToolButton *collapsed : Window().findChildren<QToolButton *>())
                if (collapsed->isVisible() && collapsed->menu())
                    for (QAction *action : collapsed->menu()->actions())
                        if (auto *holder = qobject_cast<QWidgetAction *>(action);
                            holder && holder->defaultWidget() && holder->defaultWidget()->isAncestorOf(button)) {
                            collapsed->menu()->popup(collapsed->mapToGlobal(QPoint(0, collapsed->height())));
                            QCoreApplication::processEvents();
                        }
        ASSERT_TRUE(button->isVisible()) << item << " is not shown";
        ASSERT_TRUE(button->isEnabled()) << item << " is disabled";
        button->click();
        QCoreApplication::processEvents();
    }
    // The operator reads the progress window's log and closes it: nothing else starts while it is open.
    static void CloseProgressWindow()
    {
        ASSERT_TRUE(QTest::qWaitFor([] { return FrmProcess->S_Exit->isEnabled(); }, 15000));
        FrmProcess->S_Exit->click();
    }
    template <class T> T *RibbonItem(const char *name) { return Window().findChild<T *>(QString::fromLatin1(name)); }
    void Tab(const QString &tab)
    {
        Window().SetActiveTab(tab);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<UnansweredModalGuard> m_unanswered;
    std::unique_ptr<TProgramStart> m_program;
    sim::SimHost m_sim;
    sim::Terminal *m_terminal = nullptr;
};

TEST_P(AssembledProgram, AnAdministratorsFirstDay)
{
    BoxReader boxes;

    SCOPED_TRACE("step: start and login");
    AnswerLoginAsAdmin(true);
    m_program = std::make_unique<TProgramStart>();
    ASSERT_TRUE(m_program->Start(nullptr));
    ASSERT_TRUE(LoginUser.LoggedIn);
    EXPECT_EQ(Window().SB_Panels[0]->text(), QStringLiteral("Operator [ADMIN]"));
    EXPECT_TRUE(boxes.take().isEmpty());
    // The journey's pictures at the smallest screen the program supports.
    Window().showNormal();
    Window().resize(1366, 768);
    Shot(&Window(), QStringLiteral("home"));

    {
        SCOPED_TRACE("step: terminal");
        std::uint16_t port = 0;
        sim::TerminalState state;
        state.machineId = 7;
        const QDate monday(2024, 3, 4), tuesday(2024, 3, 5);
        for (const auto &[id, day, time] :
             {std::tuple{1, monday, QTime(7, 55)}, std::tuple{1, monday, QTime(17, 5)}, std::tuple{1, tuesday, QTime(7, 50)},
              std::tuple{1, tuesday, QTime(17, 10)}, std::tuple{2, monday, QTime(8, 20)}, std::tuple{2, monday, QTime(17, 0)}})
            state.records.push_back(sim::MakeRecord(id, TerminalSeconds(day, time)));
        state.newRecords = state.records.size();
        m_terminal = &m_sim.AddListening(port, state);
        m_sim.Start();

        Tab(Tab::Devices);
        OnNextModal<TFrmNew>([port](TFrmNew *dialog) {
            EXPECT_EQ(dialog->E_ID->text(), QStringLiteral("1"));
            dialog->E_SID->setText(QStringLiteral("7"));
            QTest::keyClicks(dialog->E_Name, QStringLiteral("Gate"));
            dialog->RB2->click();
            dialog->E_IP->setText(QStringLiteral("127.0.0.1"));
            dialog->edt1->setText(QString::number(port));
            Shot(dialog, QStringLiteral("terminal"));
            dialog->S_OK->click();
        });
        Ribbon("S_AddC");
        EXPECT_TRUE(boxes.take().isEmpty());
        auto *grid = Window().findChild<TGridView *>(QStringLiteral("DeviceGrid"));
        ASSERT_NE(grid, nullptr);
        ASSERT_EQ(grid->model()->rowCount(), 1);
        EXPECT_TRUE(Shown(grid->model()).first().contains(QStringLiteral("|Gate|7|")))
            << Shown(grid->model()).first().toStdString();
        Shot(&Window(), QStringLiteral("devices"));
    }

    {
        SCOPED_TRACE("step: download");
        auto *grid = Window().findChild<TGridView *>(QStringLiteral("DeviceGrid"));
        // A new terminal comes ticked: "Download all records" at once.
        EXPECT_EQ(grid->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
        Ribbon("S_ReadRec");
        ASSERT_TRUE(QTest::qWaitFor([] { return FrmProcess->S_Exit->isEnabled(); }, 15000));
        const QString log = FrmProcess->Memo1->toPlainText();
        EXPECT_TRUE(log.contains(QStringLiteral("6"))) << log.toStdString();
        Shot(FrmProcess, QStringLiteral("download"));
        FrmProcess->S_Exit->click();
        EXPECT_EQ(Scalar("select count(*) from Checkinout").toInt(), 6);
        (void)boxes.take();
    }

    {
        SCOPED_TRACE("step: department");
        Tab(Tab::Settings);
        Ribbon("S_Dept");
        auto *page = FrontPage<TDepartmentsPage>();
        ASSERT_NE(page, nullptr);
        ASSERT_GE(page->cxTreeView3->topLevelItemCount(), 1);
        page->cxTreeView3->setCurrentItem(page->cxTreeView3->topLevelItem(0));
        page->U_Add->click();
        QTest::keyClicks(page->E_NewDept, QStringLiteral("Assembly"));
        page->btn20->click();
        EXPECT_TRUE(boxes.take().isEmpty());
        bool listed = false;
        for (QTreeWidgetItem *node : TreeNodes(page->cxTreeView3))
            listed = listed || node->text(0) == QStringLiteral("Assembly");
        EXPECT_TRUE(listed);
        Shot(&Window(), QStringLiteral("departments"));
    }

    {
        SCOPED_TRACE("step: employees");
        Tab(Tab::Personnel);
        auto *page = FrontPage<TPersonnelPage>();
        ASSERT_NE(page, nullptr);
        ClickTreeNode(page->E_Dept3, QStringLiteral("Assembly"));
        // Two employees in one opening of the editor: "continue adding" after the first.
        OnNextModal<TFrmEditUser>([](TFrmEditUser *editor) {
            for (const auto &[number, name] : {std::pair{"1", "Alice Moss"}, std::pair{"2", "Bob Stone"}}) {
                editor->L_bh->setText(QString::fromLatin1(number));
                editor->L_xm->setText(QString::fromLatin1(name));
                Choose(editor->U_Dept, QStringLiteral("Assembly"));
                if (QString::fromLatin1(number) == QLatin1String("1"))
                    Shot(editor, QStringLiteral("employee"));
                editor->S_OK->click();
            }
            editor->S_Exit->click();
        });
        Ribbon("S_AddU");
        const QStringList asked = boxes.take();
        EXPECT_EQ(asked.size(), 2) << asked.join('\n').toStdString(); // "continue adding?" after each
        ClickTreeNode(page->E_Dept3, QStringLiteral("Assembly"));
        const QStringList rows = Shown(page->cxGrid2DBTableView1->model());
        ASSERT_EQ(rows.size(), 2) << rows.join('\n').toStdString();
        EXPECT_TRUE(rows[0].contains(QStringLiteral("Alice Moss")));
        EXPECT_TRUE(rows[1].contains(QStringLiteral("Bob Stone")));
        // The ribbon's search fields choose whom the grid lists.
        RibbonItem<QLineEdit>("E_Uid")->setText(QStringLiteral("Bob"));
        Ribbon("S_SearchU");
        const QStringList found = Shown(page->cxGrid2DBTableView1->model());
        ASSERT_EQ(found.size(), 1) << found.join('\n').toStdString();
        EXPECT_TRUE(found[0].contains(QStringLiteral("Bob Stone")));
        Shot(&Window(), QStringLiteral("employee-search"));
        // Enter in the emptied field lists everyone again.
        RibbonItem<QLineEdit>("E_Uid")->clear();
        QTest::keyClick(RibbonItem<QLineEdit>("E_Uid"), Qt::Key_Return);
        ASSERT_EQ(Shown(page->cxGrid2DBTableView1->model()).size(), 2);

        // Both given the right on the terminal, which sends them there, then their fingerprints (none
        // yet) sent through the device selection.
        page->cxGrid2DBTableView1->selectAll();
        OnNextModal<TFrmSetPower>([](TFrmSetPower *dialog) {
            const int row = dialog->model.rowOfKey(1);
            ASSERT_GE(row, 0);
            EXPECT_TRUE(
                dialog->model.setData(dialog->model.index(row, dialog->model.yesnoColumn), Qt::Checked, Qt::CheckStateRole));
            Shot(dialog, QStringLiteral("terminal-rights"));
            dialog->S_OK->click();
        });
        Ribbon("S_SetPower");
        CloseProgressWindow();
        (void)boxes.take();
        OnNextModal<TFrmSelectDevice>([](TFrmSelectDevice *dialog) {
            Shot(dialog, QStringLiteral("select-terminal"));
            dialog->S_OK->click();
        });
        Ribbon("S_UpFP");
        ASSERT_TRUE(QTest::qWaitFor([] { return FrmProcess->S_Exit->isEnabled(); }, 15000));
        const QString log = FrmProcess->Memo1->toPlainText();
        EXPECT_TRUE(log.contains(QStringLiteral("1(Gate)The employees and fingerprints were uploaded"))) << log.toStdString();
        FrmProcess->S_Exit->click();
        const QStringList terminals = boxes.take();
        EXPECT_EQ(terminals.size(), 1) << terminals.join('\n').toStdString(); // the terminals it works on
        // The terminal holds them now.
        const std::vector<std::uint64_t> held = m_sim.Locked([&] {
            std::vector<std::uint64_t> ids;
            for (const sim::Bytes &person : m_terminal->state.people.persons)
                ids.push_back(sim::IdOf(person.data()));
            return ids;
        });
        EXPECT_EQ(held, (std::vector<std::uint64_t>{1, 2}));
        Shot(&Window(), QStringLiteral("personnel"));
    }

    {
        SCOPED_TRACE("step: records");
        // The downloaded punches, listed under the employees they belong to.
        Tab(Tab::Records);
        auto *page = FrontPage<TRecordsPage>();
        ASSERT_NE(page, nullptr);
        RibbonItem<QDateEdit>("E_From")->setDate(MonthStart);
        RibbonItem<QDateEdit>("E_To")->setDate(MonthEnd);
        Ribbon("S_Search");
        const QStringList rows = Shown(page->grid()->model());
        EXPECT_EQ(rows.size(), 6) << rows.join('\n').toStdString();
        EXPECT_TRUE(rows.join('\n').contains(QStringLiteral("2024-03-04 08:20:00"))) << rows.join('\n').toStdString();
        Shot(&Window(), QStringLiteral("records"));
        EXPECT_TRUE(boxes.take().isEmpty());
    }

    {
        SCOPED_TRACE("step: time slot");
        Tab(Tab::Settings);
        Ribbon("S_ClassSet");
        auto *page = FrontPage<TSchedulingPage>();
        ASSERT_NE(page, nullptr);
        page->PageControl4->setCurrentIndex(0);
        page->T_Name4->setText(QStringLiteral("Day"));
        page->T_intime->setTimeText(QStringLiteral("08:00"));
        page->T_intimeExit();
        page->T_outtime->setTimeText(QStringLiteral("17:00"));
        page->T_outtimeExit();
        page->Time_Add->click();
        EXPECT_TRUE(boxes.take().isEmpty());
        ASSERT_EQ(page->timeSlotModel.rowCount(), 1);
        Shot(&Window(), QStringLiteral("time-slot"));

        SCOPED_TRACE("step: shift");
        page->PageControl4->setCurrentIndex(1);
        page->B_name->setText(QStringLiteral("Office week"));
        page->B_dw->setCurrentIndex(CycleWeeks);
        page->B_zq->setValue(1);
        ASSERT_EQ(page->B_List->rowCount(), 7);
        OnNextModal<TFrmClassTime>([](TFrmClassTime *dialog) {
            dialog->TickRows({1, 2, 3, 4, 5});
            Shot(dialog, QStringLiteral("shift-days"));
            dialog->S_OKClick();
        });
        page->B_Add->click();
        page->Shift_Add->click();
        EXPECT_TRUE(boxes.take().isEmpty());
        ASSERT_EQ(page->shiftModel.rowCount(), 1);
        Shot(&Window(), QStringLiteral("shift"));

        SCOPED_TRACE("step: schedule");
        page->PageControl4->setCurrentIndex(2);
        ClickTreeNode(page->cxTreeView4, QStringLiteral("Assembly"));
        page->T_All->click();
        OnNextModal<TFrmSelClass>([](TFrmSelClass *dialog) {
            dialog->RB1->setChecked(true);
            dialog->C_bc->setCurrentText(QStringLiteral("Office week"));
            dialog->Sdate->setDate(MonthStart);
            dialog->Edate->setDate(MonthEnd);
            dialog->C_Add->click();
            EXPECT_EQ(dialog->assignmentModel.rowCount(), 1);
            Shot(dialog, QStringLiteral("schedule"));
            dialog->S_OK->click();
        });
        page->T_shift->click();
        const QStringList told = boxes.take();
        EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        const QStringList scheduled = Shown(&page->employeeModel);
        ASSERT_EQ(scheduled.size(), 2);
        for (const QString &row : scheduled)
            EXPECT_TRUE(row.contains(QStringLiteral("|Assembly|Shifts|"))) << row.toStdString();
        EXPECT_EQ(Scalar("select count(*) from Usershift").toInt(), 2);
    }

    QElapsedTimer calculateToPdf;
    {
        SCOPED_TRACE("step: statistics");
        Tab(Tab::Statistics);
        auto *page = FrontPage<TStatisticsPage>();
        ASSERT_NE(page, nullptr);
        RibbonItem<QDateEdit>("E_From2")->setDate(MonthStart);
        RibbonItem<QDateEdit>("E_To2")->setDate(MonthEnd);
        ClickTreeNode(RibbonItem<QTreeWidget>("E_Dept2"), QStringLiteral("Assembly"));
        calculateToPdf.start();
        Ribbon("S_Check");
        // The question before the run, and nothing else.
        const QStringList told = boxes.take();
        EXPECT_EQ(told, QStringList{QStringLiteral("Calculate the attendance results now?")}) << told.join('\n').toStdString();
        TGridModel &totals = page->model(AnalysisView::Totals);
        ASSERT_EQ(totals.rowCount(), 2) << Shown(&totals).join('\n').toStdString();
        page->pages()->setCurrentIndex(3);
        // Twenty-one working days of 540 minutes: Alice came on two, Bob on one and 20 minutes late.
        const struct
        {
            const char *name, *caption, *value;
        } figures[] = {
            {"Alice Moss", "Scheduled [minutes]", "11340"}, {"Alice Moss", "Attended [minutes]", "1080"},
            {"Alice Moss", "Late [minutes]", "0"},          {"Alice Moss", "Absent [minutes]", "10260"},
            {"Bob Stone", "Attended [minutes]", "540"},     {"Bob Stone", "Late [minutes]", "20"},
            {"Bob Stone", "Absent [minutes]", "10800"},
        };
        for (const auto &f : figures)
            EXPECT_EQ(CellOf(&totals, QString::fromLatin1(f.name), QString::fromLatin1(f.caption)), QString::fromLatin1(f.value))
                << f.name << ": " << f.caption;
        Shot(&Window(), QStringLiteral("statistics"));
        CloseProgressWindow();
        // Each page shows its texts whole (the records' verdicts among them).
        for (int view = 0; view < AnalysisViewCount; ++view) {
            page->pages()->setCurrentIndex(view);
            const TGridView &grid = *page->grid(AnalysisView(view));
            EXPECT_TRUE(QTest::qWaitFor([&] { return CellsCutShort(grid).isEmpty(); }, 2000))
                << view << ": " << CellsCutShort(grid).join(' ').toStdString();
        }
    }

    {
        SCOPED_TRACE("step: report");
        auto *page = FrontPage<TStatisticsPage>();
        ASSERT_NE(page, nullptr);
        QAction *report = page->reportMenu()->Command(BuiltinReport::DayReport);
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(report->isEnabled());
        const QString pdf = m_dir.filePath(QStringLiteral("month.pdf"));
        OnNextModal<TFrmReportPreview>(
            [pdf](TFrmReportPreview *preview) {
                Shot(preview, QStringLiteral("report"));
                OnNextModal<QFileDialog>([pdf](QFileDialog *dialog) {
                    // The name goes into the file name field, as the operator types it. selectFile would leave
                    // that field as it stands (the report's own name) whenever it already had the focus, and
                    // whether the focus came before this timer did was a race the PDF lost now and then.
                    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                    ASSERT_NE(name, nullptr);
                    name->setText(pdf);
                    ASSERT_EQ(dialog->selectedFiles(), QStringList{pdf});
                    static_cast<QDialog *>(dialog)->accept();
                });
                preview->B_ExportPdf->click();
                preview->B_Close->click();
            },
            20000); // the preview comes once the month's report is laid out
        report->trigger();
        const qint64 ms = calculateToPdf.elapsed();
        std::cout << "[ timing ] Calculate to the PDF of " << MonthStart.toString("yyyy-MM").toStdString() << ": " << ms << " ms"
                  << std::endl;
        ASSERT_TRUE(QFile::exists(pdf));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.waitForFinished(10000));
        const QString content = QString::fromUtf8(text.readAllStandardOutput());
        // Each employee takes three lines: the number with the days present and the times late, the
        // day cells' symbols of the working days (absent, normal, late), the name with the days absent.
        const QStringList lines = content.split(QLatin1Char('\n'));
        const struct
        {
            const char *name, *numberLine, *symbolLine, *nameLine;
        } rows[] = {{"Alice Moss", "1 2.00", "A / / A A A A A A A A A A A A A A A A A A", "Alice Moss 19.00"},
                    {"Bob Stone", "2 1.00 1", "A L A A A A A A A A A A A A A A A A A A A", "Bob Stone 20.00"}};
        for (const auto &row : rows) {
            const qsizetype at = lines.indexOf(
                QRegularExpression(QStringLiteral("^\\s*") + QString::fromLatin1(row.name) + QStringLiteral("\\b.*")));
            ASSERT_GT(at, 1) << row.name << " not in\n" << content.toStdString();
            EXPECT_EQ(lines[at - 2].simplified(), QString::fromLatin1(row.numberLine)) << content.toStdString();
            EXPECT_EQ(lines[at - 1].simplified(), QString::fromLatin1(row.symbolLine)) << content.toStdString();
            EXPECT_EQ(lines[at].simplified(), QString::fromLatin1(row.nameLine)) << content.toStdString();
        }
        EXPECT_TRUE(content.contains(QStringLiteral("Legend: Normal: / Late: L Early leave: E"))) << content.toStdString();
        const QStringList told = boxes.take();
        EXPECT_EQ(told.size(), 1) << told.join('\n').toStdString(); // where the file went
    }

    {
        SCOPED_TRACE("step: leave");
        Tab(Tab::Data);
        Ribbon("S_Leave");
        auto *page = FrontPage<TLeaveMaintenancePage>();
        ASSERT_NE(page, nullptr);
        ClickTreeNode(page->U_dept, QStringLiteral("Assembly"));
        Choose(page->U_Code, QStringLiteral("1    Alice Moss"));
        Choose(page->U_type, QStringLiteral("Business trip"));
        QTest::keyClicks(page->U_why, QStringLiteral("dentist"));
        page->SDate2->setDate(QDate(2024, 3, 6));
        page->EDate2->setDate(QDate(2024, 3, 6));
        page->Stime2->setTime(QTime(8, 0));
        page->Etime2->setTime(QTime(12, 0));
        page->F_Add->click();
        const QStringList told = boxes.take();
        EXPECT_TRUE(told.isEmpty()) << told.join('\n').toStdString();
        page->F_Search->click();
        const QStringList rows = Shown(page->cxGrid17->model());
        ASSERT_EQ(rows.size(), 1) << rows.join('\n').toStdString();
        EXPECT_TRUE(rows[0].contains(QStringLiteral("Alice Moss|2024-03-06 08:00:00|2024-03-06 12:00:00")))
            << rows[0].toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return CellsCutShort(*page->cxGrid17).isEmpty(); }, 2000))
            << CellsCutShort(*page->cxGrid17).join(' ').toStdString(); // the leave type among them
        Shot(&Window(), QStringLiteral("leave"));
    }
}

// Another program holds the dashboard's port: the start tells the operator and, after OK, ends with
// the device library stopped and its port free again, so that the next start finds nothing running.
TEST_P(AssembledProgram, ATakenDashboardPortEndsTheStartWithTheLibraryStopped)
{
    QTcpServer libraryPort;
    ASSERT_TRUE(libraryPort.listen(QHostAddress::Any));
    const quint16 terminalPort = libraryPort.serverPort();
    libraryPort.close();
    AttIni().writeInteger("CommSetting", "NETPort", terminalPort);
    QTcpServer otherProgram;
    ASSERT_TRUE(otherProgram.listen(QHostAddress::LocalHost, DashboardServer::DefaultPort));

    BoxReader boxes;
    AnswerLoginAsAdmin(false);
    m_program = std::make_unique<TProgramStart>();
    EXPECT_FALSE(m_program->Start(nullptr));
    EXPECT_EQ(boxes.take(), QStringList{QStringLiteral("Port 6161 is in use, the system stops!")});
    EXPECT_TRUE(Window().exitRequested());
    EXPECT_FALSE(Window().isVisible());
    ASSERT_NE(Window().Services(), nullptr);
    EXPECT_TRUE(Window().Services()->stopped());
    EXPECT_EQ(DeviceSession().library, nullptr);
    EXPECT_TRUE(libraryPort.listen(QHostAddress::Any, terminalPort)) << libraryPort.errorString().toStdString();
}

STLX_BOTH_KINDS(AssembledProgram);

} // namespace
