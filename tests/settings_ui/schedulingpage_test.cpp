// The scheduling page driven as the operator drives it, on both kinds of database: a time slot, a
// weekly shift, an employee's assignment, his day view and a temporary shift; the right of each tab;
// the captions of the page and its dialogs in both language files; a screenshot under a real X server.
#include "core/db/datamodule.h"
#include "core/db/upgrade.h"
#include "core/ui/gridview.h"
#include "scheduling_fixture.h"
#include "settings/ui/schedulingdialogs.h"
#include "settings/ui/schedulingpage.h"
#include "settings/ui/timeeditor.h"
#include "tests/support/captionkeys.h"
#include "tests/support/process_deadlines.h"
#include "tests/support/test_application.h"
#include "tests/support/windowinspection.h"
#include "core/language.h"
#include "platform/appdir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Acts on the next modal dialog of the given kind once it is shown; the guard fails a test whose
// dialog nobody answers.
template <class Dialog> void WhenShown(std::function<void(Dialog *)> act)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto *dialog = dynamic_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start(20);
}

QString CellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *cell = grid->item(row - 1, column);
    return cell ? cell->text() : QString();
}

class SchedulingPageTest : public SchedulingTest
{
protected:
    void SetUp() override
    {
        TestApplication();
        SchedulingTest::SetUp();
        context.dm = DM;
        context.op = &op;
        page = std::make_unique<TSchedulingPage>(context);
        page->resize(1100, 700);
        page->pageShown();
    }

    TPageContext context;
    std::unique_ptr<TSchedulingPage> page;
    UnansweredModalGuard guard{4000};
};

TEST_P(SchedulingPageTest, ASlotAWeeklyShiftAnAssignmentTheViewAndATemporaryShift)
{
    EXPECT_EQ(page->PageControl4->currentIndex(), 2);

    // A time slot: the name first, then the times, whose windows and minutes are proposed on leaving.
    page->PageControl4->setCurrentIndex(0);
    page->T_Name4->setText("Day");
    page->T_Name4Exit();
    EXPECT_EQ(page->T_intime->timeText(), EmptyTimeText);
    EXPECT_EQ(page->T_long->text(), "480");
    page->T_intime->setTimeText("08:00");
    page->T_intimeExit();
    page->T_outtime->setTimeText("17:30");
    page->T_outtimeExit();
    EXPECT_EQ(page->T_in1->timeText(), "06:00");
    EXPECT_EQ(page->T_in2->timeText(), "10:00");
    EXPECT_EQ(page->T_out1->timeText(), "15:30");
    EXPECT_EQ(page->T_Out2->timeText(), "19:30");
    EXPECT_EQ(page->T_long->text(), "570");
    page->T_Day->setText("0.0"); // no spelling of zero work days is taken
    page->Time_Add->click();
    EXPECT_EQ(Count("select count(*) from TimeTable"), 0);
    EXPECT_EQ(op.informed.last(), Box("输入的信息有误！"));
    page->T_Day->setText("1");
    page->Time_Add->click();
    ASSERT_EQ(page->timeSlotModel.rowCount(), 1);
    EXPECT_EQ(Rows("select Timename, Intime, Outtime, BIntime, EOuttime, Longtime from TimeTable"),
              QStringList{"Day|08:00|17:30|06:00|19:30|570"});

    // A shift of two weeks with the slot on both Mondays.
    page->PageControl4->setCurrentIndex(1);
    page->B_name->setText("Week");
    page->B_dw->setCurrentIndex(CycleWeeks);
    page->B_zq->setValue(2);
    ASSERT_EQ(page->B_List->rowCount(), 14);
    EXPECT_EQ(CellText(page->B_List, 9, 0), QString::fromUtf8("星期一"));
    WhenShown<TFrmClassTime>([](TFrmClassTime *dialog) {
        ASSERT_EQ(dialog->CB_List->count(), 14);
        EXPECT_EQ(dialog->CB_List->item(8)->text(), QString::fromUtf8("星期一"));
        EXPECT_TRUE(dialog->CB_List->item(8)->flags() & Qt::ItemIsUserCheckable); // still a check list once shown
        dialog->TickRows({2, 9});
        dialog->S_OKClick();
    });
    page->B_AddClick();
    EXPECT_EQ(CellText(page->B_List, 2, 1), "Day");
    EXPECT_EQ(CellText(page->B_List, 9, 1), "Day");
    // The same slot again on a Monday that holds it: the day is named, nothing changes.
    WhenShown<TFrmClassTime>([](TFrmClassTime *dialog) {
        dialog->TickRows({9, 10});
        dialog->S_OKClick();
    });
    page->B_AddClick();
    EXPECT_TRUE(op.informed.last().contains(QString::fromUtf8("星期一:Day(08:00-17:30)"))) << op.informed.last().toStdString();
    EXPECT_EQ(CellText(page->B_List, 9, 2), "");
    EXPECT_EQ(CellText(page->B_List, 10, 1), "Day");
    page->B_List->setCurrentCell(9, 1); // row 10
    page->B_Del->click();
    EXPECT_EQ(CellText(page->B_List, 10, 1), "");
    page->Shift_Add->click();
    ASSERT_EQ(page->shiftModel.rowCount(), 1);
    EXPECT_EQ(Rows("select t.BeginDay, m.Timename from SchTime t join TimeTable m on t.Timeid = m.Timeid order by t.BeginDay"),
              (QStringList{"1|Day", "8|Day"}));

    // An employee found by his number gets the shift from a Wednesday on.
    AddEmployee("1", 1, 0, "A7");
    AddEmployee("2", 1, 0, "B8");
    page->PageControl4->setCurrentIndex(2);
    page->U_Sel->setText("A7");
    page->T_Sel->click();
    ASSERT_EQ(page->employeeModel.rowCount(), 1);
    page->T_shift->click(); // nobody selected yet
    EXPECT_EQ(op.informed.last(), Box("请先选择要进行排班的人员！"));
    page->employeeModel.selectKeys({QStringLiteral("1")});
    WhenShown<TFrmSelClass>([this](TFrmSelClass *dialog) {
        EXPECT_TRUE(dialog->RB0->isChecked()); // his mode so far
        dialog->RB1->setChecked(true);
        dialog->C_bc->setCurrentText("Week");
        dialog->Sdate->setDate(QDate(2024, 5, 1));
        dialog->Edate->setDate(QDate(2024, 12, 31));
        dialog->C_AddClick();
        EXPECT_EQ(dialog->assignmentModel.rowCount(), 1);
        EXPECT_TRUE(dialog->S_OKClick());
        EXPECT_EQ(op.finished.last(), QString::fromUtf8("保存员工排班记录完成！"));
    });
    page->T_shift->click();
    EXPECT_EQ(
        Rows("select u.userid, u.BeginDate, u.EndDate, i.ClassFlag from Usershift u join Userinfo i on i.Userid = u.userid"),
        QStringList{"1|2024-05-01|2024-12-31|1"});
    EXPECT_EQ(page->employeeModel.selectedCount(), 0);
    EXPECT_EQ(page->employeeModel.data(page->employeeModel.index(0, 3)).toString(), QString::fromUtf8("正常排班"));

    // His days from Monday to Wednesday: the slot on Monday only.
    page->employeeModel.selectKeys({QStringLiteral("1")});
    page->EDate->setDate(QDate(2024, 5, 8)); // before the start for a moment: the grid stays as it is
    page->SDate->setDate(QDate(2024, 5, 6));
    ASSERT_EQ(page->B_List2->rowCount(), 3);
    EXPECT_EQ(CellText(page->B_List2, 1, 1), "Day");
    EXPECT_EQ(CellText(page->B_List2, 2, 1), "");

    // A temporary shift: Monday emptied, Tuesday given the slot.
    page->T_Set->click();
    ASSERT_TRUE(page->T_Save->isEnabled());
    EXPECT_FALSE(page->SDate->isEnabled());
    EXPECT_FALSE(page->Panel10->isEnabled());
    page->T_Clear->click();
    WhenShown<TFrmAppAdd>([](TFrmAppAdd *dialog) {
        ASSERT_EQ(dialog->CB_List->count(), 3);
        dialog->TickRows({2});
        dialog->S_OKClick();
    });
    page->T_add->click();
    EXPECT_EQ(CellText(page->B_List2, 2, 1), "Day");
    page->T_Save->click();
    EXPECT_FALSE(page->T_Save->isEnabled());
    EXPECT_TRUE(page->SDate->isEnabled());
    EXPECT_EQ(Rows("select Workdate, Timeid from UserTempshift order by Workdate"),
              (QStringList{"2024-05-06|-1", QStringLiteral("2024-05-07|%1").arg(Scalar("select Timeid from TimeTable").toInt()),
                           "2024-05-08|-1"}));
    EXPECT_EQ(CellText(page->B_List2, 1, 1), "");
    EXPECT_EQ(CellText(page->B_List2, 2, 1), "Day");

    // Revoked: the shift's days again.
    page->T_Delete->click();
    EXPECT_EQ(Count("select count(*) from UserTempshift"), 0);
    EXPECT_EQ(CellText(page->B_List2, 1, 1), "Day");
    EXPECT_EQ(CellText(page->B_List2, 2, 1), "");

    // The slot is used now: it stays.
    page->PageControl4->setCurrentIndex(0);
    page->timeSlotModel.selectKeys({page->timeSlotModel.keyOf(0)});
    page->Time_Del->click();
    EXPECT_EQ(op.informed.last(), Box("该时段已被使用，需要先删除相关的班次！"));
    EXPECT_EQ(page->timeSlotModel.rowCount(), 1);
}

TEST_P(SchedulingPageTest, EachTabAndItsActionsNeedTheirItemOfRightsWord2)
{
    LoginUser.Power[2] = SystemWord({2, 3}); // shifts and employees, no time slots
    page->rightsChanged();
    EXPECT_FALSE(page->PageControl4->isTabVisible(0));
    EXPECT_TRUE(page->PageControl4->isTabVisible(1));
    page->T_Name4->setText("Day");
    page->T_intime->setTimeText("08:00");
    page->T_outtime->setTimeText("17:00");
    page->T_in1->setTimeText("07:00");
    page->T_in2->setTimeText("09:00");
    page->T_out1->setTimeText("16:00");
    page->T_Out2->setTimeText("18:00");
    page->Time_Add->click();
    EXPECT_EQ(Count("select count(*) from TimeTable"), 0);
    EXPECT_EQ(op.informed.last(), Box("没有操作权限！"));
}

TEST_P(SchedulingPageTest, TheTimeEditorShowsItsEmptyMaskAndKeepsTheTextAsTyped)
{
    TTimeEditor free("E_Free");
    EXPECT_EQ(free.timeText(), "  :  ");
    free.setTimeText("08:30");
    EXPECT_EQ(free.timeText(), "08:30");
    free.setTimeText({});
    EXPECT_EQ(free.timeText(), EmptyTimeText);
    TTimeEditor digits("E_Digits", TTimeEditor::Places::Digits);
    digits.setTimeText("ab:12");
    EXPECT_EQ(digits.timeText().right(2), "12");
    EXPECT_FALSE(digits.timeText().contains('a'));
}

STLX_BOTH_KINDS(SchedulingPageTest);

// The page's and its dialogs' captions are keys of their sections in both language files; under a
// real X server the page with a slot, a shift and an employee's view is kept in tests/artefacts/.
TEST(SchedulingPageScreenshot, ThePageAndItsDialogs)
{
    TestApplication();
    TDM dm;
    // A folder of its own: the offscreen run and the X server's run of this test go at the same time.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString file = scratch.filePath(QStringLiteral("scheduling_page_shot.db"));
    ASSERT_TRUE(dm.openConnection(QStringLiteral("Provider=SQLite;Data Source=") + file));
    ASSERT_TRUE(UpgradeDatabase());
    LoginUser = TLoginUser();
    LoginUser.Power[2] = SystemWord({1, 2, 3});
    LoginUser.DeptS = QStringLiteral("0,1");
    ScriptedOperator op;
    TPageContext context;
    context.dm = &dm;
    context.op = &op;
    TSchedulingPage page(context);
    page.resize(1100, 700);
    page.show();
    page.pageShown();

    page.PageControl4->setCurrentIndex(0);
    page.T_Name4->setText("Day");
    page.T_intime->setTimeText("08:00");
    page.T_intimeExit();
    page.T_outtime->setTimeText("17:00");
    page.T_outtimeExit();
    page.Time_Add->click();
    page.PageControl4->setCurrentIndex(1);
    page.B_name->setText("Week");
    page.B_dw->setCurrentIndex(CycleWeeks);
    for (int row = 2; row <= 6; ++row)
        page.shift.grid.SetCell(row, 1, "Day");
    page.Shift_Add->click();
    ASSERT_EQ(page.shiftModel.rowCount(), 1);
    emit page.cxGridDBTableView10->clicked(page.shiftModel.index(0, 0));
    EXPECT_EQ(page.B_List->item(1, 1)->text(), "Day");
    // An employee with the shift since Monday 6 May 2024, viewed for that week.
    dm.database().exec(QStringLiteral("insert into Userinfo (Userid, UserCode, Name, Deptid, ClassFlag, Isrest) "
                                      "values ('1', 'A7', 'Ada', 1, 1, 0)"));
    dm.database().exec(QStringLiteral("insert into Usershift (userid, Schid, BeginDate, EndDate) "
                                      "select '1', Schid, '2024-05-06', '2024-12-31' from Schedule"));
    page.T_Sel->click();
    ASSERT_EQ(page.employeeModel.rowCount(), 1);
    page.employeeModel.selectKeys({QStringLiteral("1")});
    page.EDate->setDate(QDate(2024, 5, 12));
    page.SDate->setDate(QDate(2024, 5, 6));
    EXPECT_EQ(page.B_List2->item(0, 1)->text(), "Day");

    const QString folder = QStringLiteral(STLX_BINARY_DIR "/tests/artefacts");
    QDir().mkpath(folder);
    for (int tab = 0; tab < 3; ++tab) {
        page.PageControl4->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        EXPECT_TRUE(page.grab().toImage().save(
            folder + QStringLiteral("/scheduling-%1.png").arg(page.PageControl4->widget(tab)->objectName())));
    }
    for (const char *fileName : {"English.lng", "Chinese.lng"}) {
        const IniFile language(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/") + QString::fromLatin1(fileName));
        EXPECT_EQ(MissingCaptionKeys(&page, language, QStringLiteral("FrmMain")), QStringList()) << fileName;
    }
    TSlotGrid grid = page.shift.grid;
    TFrmClassTime classTime(dm, grid, op, &page);
    CheckCaptionsAndShoot(&classTime, QStringLiteral("FrmClassTime"));
    TFrmAppAdd appAdd(dm, grid, op, &page);
    CheckCaptionsAndShoot(&appAdd, QStringLiteral("FrmAppAdd"));
    TScheduledEmployee employee;
    employee.userid = QStringLiteral("1");
    employee.classFlag = 1;
    TFrmSelClass selClass(dm, op, employee, {QStringLiteral("1")}, &page);
    CheckCaptionsAndShoot(&selClass, QStringLiteral("FrmSelClass"));
    LoginUser = TLoginUser();
}

} // namespace

namespace {

// The employee-scheduling dialog has a fixed width: in each delivered language every caption fits
// its room and nothing covers the labels of the shift's dates.
TEST(SchedulingDialogs, TheEmployeeScheduleFitsItsCaptionsInEachLanguage)
{
    TestApplication();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = AppDir();
    SetAppDir(folder.path());
    ASSERT_TRUE(QDir().mkpath(AppDir() + QStringLiteral("Languages")));
    TDM dm;
    ASSERT_TRUE(dm.openConnection(QStringLiteral("Provider=SQLite;Data Source=") + folder.filePath(QStringLiteral("s.db"))));
    ASSERT_TRUE(UpgradeDatabase());
    ScriptedOperator op;
    TScheduledEmployee employee;
    employee.userid = QStringLiteral("1");
    employee.classFlag = 1;
    for (const char *language : {"English", "Chinese"}) {
        const QString file = QString::fromLatin1(language) + QStringLiteral(".lng");
        ASSERT_TRUE(QFile::copy(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/") + file,
                                AppDir() + QStringLiteral("Languages/") + file));
        SetCurrentLanguage(QString::fromLatin1(language));
        TFrmSelClass dialog(dm, op, employee, {QStringLiteral("1")});
        dialog.show();
        QCoreApplication::processEvents();
        WindowInspector inspector(InspectionRules{.forbidChinese = QLatin1String(language) == QLatin1String("English")});
        inspector.inspectWindow(&dialog, QString::fromLatin1(language));
        EXPECT_EQ(inspector.findings(), QStringList());
    }
    SetCurrentLanguage(QString());
    SetAppDir(before);
}

} // namespace
