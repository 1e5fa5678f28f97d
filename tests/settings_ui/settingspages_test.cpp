// The system tab's rule, master-table and department pages driven as the operator drives them, on both
// kinds of database; their texts in both language files; a screenshot of each under a real X server.
#include "attendance/store.h"
#include "core/db/datamodule.h"
#include "core/db/upgrade.h"
#include "platform/inifile.h"
#include "core/tabids.h"
#include "settings/ui/attendanceparameterspage.h"
#include "settings/ui/departmentspage.h"
#include "settings/ui/masterpages.h"
#include "settings/ui/rulespages.h"
#include "settings/ui/pagewidgets.h"
#include "core/ui/gridview.h"
#include "settings_fixture.h"
#include "tests/support/captionkeys.h"
#include "tests/support/test_application.h"
#include "tests/support/testframe.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QTemporaryDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

namespace {

class SettingsPagesTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        TestApplication();
        SettingsTest::SetUp();
        context.dm = DM;
        context.op = &op;
        context.editedDeptFlag = &deptEdited;
        context.frame = &frame;
        // As at start-up: the rules, items and states are read (and made sure of) before any page opens.
        LoadAttendanceParameters(DM->database());
        LoadStatusTable(DM->database());
    }

    template <class Page> std::unique_ptr<Page> Open()
    {
        auto page = std::make_unique<Page>(context);
        page->resize(1000, 640);
        page->pageShown();
        return page;
    }

    TPageContext context;
    TTestFrame frame;
    bool deptEdited = false;
};

TEST_P(SettingsPagesTest, ParametersApplyStoresBothSubPagesAndTheWeightThatWasZeroReadsOne)
{
    auto page = Open<TAttendanceParametersPage>();
    EXPECT_EQ(page->T_daylong->value(), BasePar.DayLong);
    for (QCheckBox *box : page->restDayBoxes)
        box->setChecked(true);
    page->weightEdits[0]->setText("0");
    page->levelEdits[0]->setText("8");
    page->pgc2->setCurrentIndex(1);
    page->btn29->click(); // the "Overtime" sub-page's button stores the "Attendance" sub-page too
    EXPECT_EQ(Scalar("select RestDays from BasePara").toInt(), 127);
    EXPECT_DOUBLE_EQ(Scalar("select WOvertime from BasePara").toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(Scalar("select gw_leave1 from BasePara").toDouble(), 8.0);
    EXPECT_EQ(page->weightEdits[0]->text(), "1");
    EXPECT_EQ(BasePar.RestDays, 127);
    EXPECT_EQ(op.informed, QStringList{Box("设置成功！")});

    // Opening the page again drops what was typed since.
    page->weightEdits[1]->setText("9");
    page->pageShown();
    EXPECT_EQ(page->weightEdits[1]->text(), TwoDecimalText(BasePar.HOvertime));
}

TEST_P(SettingsPagesTest, PickingAnotherItemStoresTheOneShownWithoutAMessage)
{
    auto page = Open<TAttendanceParametersPage>();
    page->T_name->setCurrentIndex(1); // "Normal" in hours
    page->T_xm->setCurrentRow(1);
    emit page->T_xm->itemClicked(page->T_xm->item(1));
    EXPECT_EQ(Scalar("select Units from Statitems where Itemname = 'Normal'").toInt(), 1);
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_EQ(page->T_name->currentIndex(), StatRules[1].Dname);
    EXPECT_EQ(page->editedItem(), 1);

    // A minimum unit that is no number keeps the item shown.
    page->T_count->setText(".");
    emit page->T_xm->itemClicked(page->T_xm->item(2));
    EXPECT_EQ(page->editedItem(), 1);
}

TEST_P(SettingsPagesTest, DepartmentsAreAddedUnderTheSelectionAndDeletedAfterTheQuestion)
{
    auto page = Open<TDepartmentsPage>();
    ASSERT_GE(page->cxTreeView3->topLevelItemCount(), 1);
    QTreeWidgetItem *head = page->cxTreeView3->topLevelItem(0);
    EXPECT_EQ(page->E_SelDept->text(), head->text(0));
    ASSERT_TRUE(page->U_Add->isEnabled());
    EXPECT_FALSE(page->U_Del->isEnabled()); // the head company is never deleted

    page->U_Add->click();
    EXPECT_TRUE(page->E_NewDept->isEnabled());
    EXPECT_FALSE(page->U_Add->isEnabled());
    page->E_NewDept->setText(QString::fromUtf8("研发部"));
    page->btn20->click();
    EXPECT_EQ(Scalar("select count(*) from Dept where DeptName = :n", {{"n", QString::fromUtf8("研发部")}}).toInt(), 1);
    EXPECT_TRUE(deptEdited);
    ASSERT_EQ(head->childCount(), 1);
    EXPECT_EQ(page->cxTreeView3->currentItem(), head); // the selection stays on the parent
    EXPECT_FALSE(page->E_NewDept->isEnabled());
    EXPECT_TRUE(LogLines().contains(QString::fromUtf8("增加部门研发部")));

    // The same name again is refused and the edit stays open.
    page->cxTreeView3->setCurrentItem(head);
    page->U_Add->click();
    page->E_NewDept->setText(QString::fromUtf8("研发部"));
    page->btn20->click();
    EXPECT_TRUE(page->E_NewDept->isEnabled());
    EXPECT_TRUE(op.informed.last().endsWith(QString::fromUtf8("输入的部门名称与已有部门重复！")));
    page->btn21->click();
    EXPECT_FALSE(page->E_NewDept->isEnabled());

    page->cxTreeView3->setCurrentItem(head->child(0));
    ASSERT_TRUE(page->U_Del->isEnabled());
    op.answers.push_back(SureAnswer{false, false, false});
    page->U_Del->click();
    EXPECT_EQ(head->childCount(), 1); // declined
    page->U_Del->click();
    EXPECT_EQ(head->childCount(), 0);
    EXPECT_EQ(Scalar("select count(*) from Dept where DeptName = :n", {{"n", QString::fromUtf8("研发部")}}).toInt(), 0);
}

TEST_P(SettingsPagesTest, AddsInARowPutSiblingsBesideEachOther)
{
    auto page = Open<TDepartmentsPage>();
    ASSERT_GE(page->cxTreeView3->topLevelItemCount(), 1);
    QTreeWidgetItem *head = page->cxTreeView3->topLevelItem(0);
    const int headId = Scalar("select min(Deptid) from Dept where SupDeptid = 0").toInt();
    const QStringList names = {"Sales", "Stores", "Finance"};
    for (const QString &name : names) {
        page->U_Add->click();
        ASSERT_TRUE(page->E_NewDept->isEnabled()) << name.toStdString();
        page->E_NewDept->setText(name);
        page->btn20->click();
        EXPECT_EQ(page->E_SelDept->text(), head->text(0)) << name.toStdString();
    }
    ASSERT_EQ(head->childCount(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(head->child(i)->text(0), names[i]);
        EXPECT_EQ(head->child(i)->childCount(), 0);
        EXPECT_EQ(Scalar("select SupDeptid from Dept where DeptName = :n", {{"n", names[i]}}).toInt(), headId)
            << names[i].toStdString();
    }
}

TEST_P(SettingsPagesTest, LeaveClassesWorkCodesAndHolidaysChangeOnlyThroughTheirButtons)
{
    auto leave = Open<TLeaveClassPage>();
    const int classes = leave->model.rowCount();
    leave->L_Name->setText(QString::fromUtf8(" 公出 "));
    leave->L_Add->click();
    EXPECT_EQ(leave->model.rowCount(), classes);
    EXPECT_TRUE(op.informed.last().endsWith(QString::fromUtf8("保存失败，请检查假类名称！")));
    leave->L_Name->setText(QString::fromUtf8("年假"));
    leave->rule->rounding[1]->setChecked(true);
    leave->L_Add->click();
    ASSERT_EQ(leave->model.rowCount(), classes + 1);
    EXPECT_EQ(Scalar("select SRControl from LeaveClass where Classname = :n", {{"n", QString::fromUtf8("年假")}}).toInt(), 1);

    auto work = Open<TWorkCodePage>();
    work->W_ID->setText("12");
    work->W_Name->setText(QString::fromUtf8("焊工"));
    work->W_Add->click();
    ASSERT_EQ(work->model.rowCount(), 1);
    work->model.selectKeys({12});
    work->W_del->click();
    EXPECT_EQ(work->model.rowCount(), 0);

    auto holiday = Open<THolidayPage>();
    holiday->H_Name->setText(QString::fromUtf8("国庆"));
    holiday->H_Date->setDate(QDate(2026, 10, 1));
    holiday->H_Day->setValue(7);
    holiday->H_Add->click();
    ASSERT_EQ(holiday->model.rowCount(), 1);
    EXPECT_EQ(Scalar("select BDate from Holiday").toString().left(10), "2026-10-01");
    holiday->H_Name->clear();
    const QVariant id = holiday->model.keyOf(0);
    emit holiday->grid->clicked(holiday->model.index(0, 0));
    EXPECT_EQ(holiday->H_Name->text(), QString::fromUtf8("国庆"));
    EXPECT_EQ(holiday->H_Day->value(), 7);
    holiday->model.selectKeys({id});
    holiday->H_Day->setValue(3);
    holiday->H_Edit->click();
    EXPECT_EQ(Scalar("select Days from Holiday").toInt(), 3);
}

TEST_P(SettingsPagesTest, AnOperatorWithoutTheRightIsRefusedByThePage)
{
    LoginUser.Power[1] = SystemWord({3}); // attendance parameters only
    auto holiday = Open<THolidayPage>();
    holiday->H_Name->setText(QString::fromUtf8("国庆"));
    holiday->H_Add->click();
    EXPECT_EQ(Scalar("select count(*) from Holiday").toInt(), 0);
    EXPECT_TRUE(op.informed.last().endsWith(QString::fromUtf8("没有操作权限！")));
}

TEST_P(SettingsPagesTest, TheStatesGoThroughTheSharedDeviceSelection)
{
    // The device selection lists only the operator's terminals and tells him when he ticked none; the
    // page must hand the operation to it and show no list of its own.
    QList<int> sent;
    frame.selection = [&](int operation, const QStringList &employeeIds) {
        EXPECT_TRUE(employeeIds.isEmpty());
        sent << operation;
        return true;
    };
    auto page = Open<TStatusPage>();
    ASSERT_EQ(page->model.rowCount(), ShownStates);
    // A window of the page's own would wait for the operator: it is closed at the deadline and fails.
    QStringList ownWindows;
    QTimer::singleShot(2000, page.get(), [&] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            ownWindows << modal->objectName();
            modal->close();
        }
    });
    page->Button8->click();
    EXPECT_TRUE(ownWindows.isEmpty()) << ownWindows.join(' ').toStdString();
    EXPECT_EQ(sent, QList<int>{35});

    // Without the right the selection is not even offered.
    LoginUser.Power[1] = SystemWord({3});
    page->Button8->click();
    EXPECT_EQ(sent, QList<int>{35});
    EXPECT_TRUE(op.informed.last().endsWith(QString::fromUtf8("没有操作权限！")));
}

STLX_BOTH_KINDS(SettingsPagesTest);

// Every caption of the pages is a key of the main window's section in both language files.
TEST(SettingsPagesTexts, EveryNamedCaptionIsInBothLanguageFiles)
{
    TestApplication();
    TDM dm;
    ScriptedOperator op;
    TPageContext context{&dm, &op, nullptr, nullptr};
    TPageRegistry registry;
    RegisterRulePages(registry);
    ASSERT_EQ(registry.pagesOfTab(Tab::Settings).size(), 6);
    const QString languages = QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/");
    for (const char *file : {"English.lng", "Chinese.lng"}) {
        const IniFile language(languages + QString::fromLatin1(file));
        QStringList missing;
        for (const TTabPageEntry &entry : registry.entries()) {
            std::unique_ptr<TTabPage> page(entry.create(context));
            EXPECT_EQ(page->objectName(), entry.objectName);
            missing << MissingCaptionKeys(page.get(), language, QStringLiteral("FrmMain"));
        }
        missing.removeDuplicates();
        EXPECT_TRUE(missing.isEmpty()) << file << " lacks: " << missing.join(' ').toStdString();
    }
}

// Under a real X server: each page as the operator sees it, kept in tests/artefacts/.
TEST(SettingsPagesScreenshot, EveryPage)
{
    TestApplication();
    TDM dm;
    // A folder of its own: the offscreen run and the X server's run of this test go at the same time.
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString file = scratch.filePath(QStringLiteral("settings_pages_shot.db"));
    ASSERT_TRUE(dm.openConnection(QStringLiteral("Provider=SQLite;Data Source=") + file));
    ASSERT_EQ(DM, &dm);
    ASSERT_TRUE(UpgradeDatabase());
    LoadAttendanceParameters(dm.database());
    LoadStatusTable(dm.database());
    ScriptedOperator op;
    bool flag = false;
    TPageContext context{&dm, &op, nullptr, &flag};
    TPageRegistry registry;
    RegisterRulePages(registry);
    const QString folder = QStringLiteral(STLX_BINARY_DIR "/tests/artefacts");
    QDir().mkpath(folder);
    for (const TTabPageEntry &entry : registry.entries()) {
        std::unique_ptr<TTabPage> page(entry.create(context));
        page->resize(1100, 640);
        page->show();
        page->pageShown();
        QCoreApplication::processEvents();
        const QImage picture = page->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture.save(folder + QStringLiteral("/settings-%1.png").arg(entry.objectName)));
    }
}

} // namespace
