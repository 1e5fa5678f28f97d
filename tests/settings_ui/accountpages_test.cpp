// The operators, database and password pages driven through their controls on both kinds of
// database; their captions in both language files and a picture of each under a real X server.
#include "core/db/operatorpassword.h"
#include "core/db/upgrade.h"
#include "core/login/operatorlogin.h"
#include "core/operatorrights.h"
#include "core/settings.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "settings/ui/settingspages.h"
#include "settings_fixture.h"
#include "tests/support/captionkeys.h"
#include "tests/support/test_application.h"
#include "tests/support/testframe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <memory>

namespace {

// Controls are looked up by object name and type. A wrong name or another type gives null and a
// failure that names the control.
template <class T> T *Child(QWidget *page, const char *name)
{
    T *child = page->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The pages work on shared globals such as LoginUser, so the fixture sets the operator anew for
// each test. Rights and settings a page depends on have to be changed before Open creates it.
class AccountPagesUi : public SettingsTest
{
protected:
    void SetUp() override
    {
        TestApplication();
        SettingsTest::SetUp();
        context.dm = DM;
        context.op = &op;
        context.frame = &frame;
        // The logged-in operator is "Admin" of the group "Admin", which the upgrade made.
        LoginUser.Name = AdminOperatorName;
        LoginUser.ID = Scalar("select OPID from OPInfo where OPName = 'Admin'").toInt();
        // Item n of a rights word is bit n, so items 1 and 10 are granted here. Tests of other
        // pages replace this word with the item they need.
        LoginUser.Power[1] = SystemWord({1, 10});
    }
    std::unique_ptr<TTabPage> Open(TTabPage *(*create)(const TPageContext &))
    {
        std::unique_ptr<TTabPage> page(create(context));
        page->resize(1000, 700);
        // No tab control switches to the page here, so the test makes the call that tells it that
        // it is shown.
        page->pageShown();
        return page;
    }
    int Word(const char *group, int n)
    {
        // A column name cannot be a bound parameter, so the number is put into the text and only
        // the group name is bound.
        return Scalar(QStringLiteral("select OPGroupPower%1 from OPGroup where OPGroupName = :g").arg(n), {{"g", group}}).toInt();
    }

    TPageContext context;
    TTestFrame frame;
};

TEST_P(AccountPagesUi, OperatorsPageCascadesAppliesAndAddsOperators)
{
    auto page = Open(CreateOperatorsPage);
    auto *groups = Child<QListWidget>(page.get(), "L_Group");
    ASSERT_GE(groups->count(), 1);
    EXPECT_EQ(groups->currentItem()->text(), "Admin");
    EXPECT_TRUE(Child<QPushButton>(page.get(), "Button40")->text().endsWith("(917364)"));

    // An area box ticks and unticks its items; Invert leaves the area boxes without their cascade.
    auto *area4 = Child<QCheckBox>(page.get(), "C_Power4");
    auto *item4 = Child<QCheckBox>(page.get(), "C_Power4_3");
    area4->setChecked(true);
    EXPECT_TRUE(item4->isChecked());
    area4->setChecked(false);
    EXPECT_FALSE(item4->isChecked());
    // Area and item are both clear and must both end up ticked. If ticking the area also ticked
    // its item during the inversion, the item would be flipped twice.
    Child<QPushButton>(page.get(), "Button33")->click();
    EXPECT_TRUE(area4->isChecked());
    EXPECT_TRUE(item4->isChecked());
    // The second Invert brings back the earlier state, so the rights applied below start from what
    // the group had.
    Child<QPushButton>(page.get(), "Button33")->click();

    // The admin group keeps its operators page; its member (the logged-in operator) follows at once.
    Child<QCheckBox>(page.get(), "C_Power1")->setChecked(false);
    Child<QCheckBox>(page.get(), "C_Power6")->setChecked(true);
    Child<QPushButton>(page.get(), "Button34")->click();
    EXPECT_EQ(Word("Admin", 1), 1 | (1 << 10));
    // Bit 0 stands for the area box and bits 1 and 2 for its two items, 7 in all.
    EXPECT_EQ(Word("Admin", 6), 1 | 2 | 4);
    // The box is ticked again too, so the page shows what was stored and not what was clicked.
    EXPECT_TRUE(Child<QCheckBox>(page.get(), "C_Power1_10")->isChecked());
    EXPECT_EQ(frame.operatorChanges, 1);
    // The rights in memory have to follow the stored ones, otherwise the operator would keep the
    // old rights until the next login.
    EXPECT_EQ(LoginUser.Power[6], 1 | 2 | 4);

    Child<QLineEdit>(page.get(), "E_User3")->setText("newbie");
    Child<QPushButton>(page.get(), "Button35")->click();
    auto *users = Child<QListWidget>(page.get(), "L_User");
    ASSERT_EQ(users->currentItem()->text(), "newbie");
    EXPECT_TRUE(OperatorPasswordMatches(Scalar("select OPID from OPInfo where OPName = 'newbie'").toInt(),
                                        DefaultInitialOperatorPassword));

    // The logged-in operator cannot delete himself.
    users->setCurrentRow(0);
    // This makes sure that the row to be deleted is the logged-in operator; with another row
    // selected the count below would prove nothing.
    ASSERT_EQ(users->currentItem()->text(), "Admin");
    Child<QPushButton>(page.get(), "Button36")->click();
    EXPECT_EQ(Scalar("select count(*) from OPInfo where OPName = 'Admin'").toInt(), 1);
}

TEST_P(AccountPagesUi, PasswordAndDatabasePagesWorkThroughTheirControls)
{
    // A known password is stored first, because the page checks the old one before it accepts a
    // new one.
    ASSERT_TRUE(SetOperatorPassword(LoginUser.ID, "secret"));
    auto password = Open(CreatePasswordPage);
    Child<QLineEdit>(password.get(), "OldPass")->setText("secret");
    Child<QLineEdit>(password.get(), "NewPass")->setText("fresh");
    Child<QLineEdit>(password.get(), "RePass")->setText("fresh");
    Child<QPushButton>(password.get(), "Button6")->click();
    EXPECT_EQ(op.informed, QStringList{Box("管理员密码修改成功！")});
    EXPECT_TRUE(OperatorPasswordMatches(LoginUser.ID, "fresh"));

    op.informed.clear();
    auto database = Open(CreateDatabasePage);
    EXPECT_EQ(Child<QRadioButton>(database.get(), "RB_S")->isChecked(), kind() == DbKind::PostgreSQL);
    // The file path applies to SQLite alone; on the server kind this field has nothing to compare
    // with.
    if (kind() == DbKind::SQLite) {
        EXPECT_EQ(Child<QLineEdit>(database.get(), "DB_1")->text(), SqliteFilePath(DM->connectionString()));
    }
    // The open connection again: nothing at all.
    Child<QPushButton>(database.get(), "Button5")->click();
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_EQ(frame.ends, 0);
    // A server that cannot be reached: refused, Att.ini unchanged, the program goes on.
    AttIni().writeString("System", "DBConnection", "KEEP");
    Child<QRadioButton>(database.get(), "RB_S")->setChecked(true);
    // Nothing is expected to listen on port 1 of the loopback address, so the connection fails
    // without leaving the machine.
    Child<QLineEdit>(database.get(), "DB_2")->setText("127.0.0.1:1");
    Child<QLineEdit>(database.get(), "DB_3")->setText("nobody");
    Child<QLineEdit>(database.get(), "DB_5")->setText("none");
    Child<QPushButton>(database.get(), "Button5")->click();
    EXPECT_EQ(op.informed, QStringList{Box("数据库连接失败，请重新配置数据库！")});
    EXPECT_EQ(AttIni().readString("System", "DBConnection"), "KEEP");
    EXPECT_EQ(frame.ends, 0);
}

TEST_P(AccountPagesUi, SystemParametersPageStoresPortsAndFields)
{
    LoginUser.Power[1] = SystemWord({2});
    BaseSet = TBaseSet();
    // 6000 differs from the default 5010, so the field shows that the page reads the current
    // setting.
    BaseSet.NetPort = 6000;
    auto page = Open(CreateSystemParametersPage);
    auto *port = Child<QLineEdit>(page.get(), "C_Port");
    EXPECT_EQ(port->text(), "6000");
    port->clear();
    Child<QPushButton>(page.get(), "Button1")->click();
    // An empty port field falls back to 5010. The same value has to reach the frame, the field and
    // Att.ini.
    EXPECT_EQ(frame.ports, QList<int>{5010});
    EXPECT_EQ(port->text(), "5010");
    EXPECT_EQ(AttIni().readString("CommSetting", "NETPort"), "5010");

    auto *name = Child<QLineEdit>(page.get(), "E_NewField");
    for (const char *field : {"A", "B", "C"}) {
        name->setText(field);
        Child<QPushButton>(page.get(), "S_AddField")->click();
    }
    auto *list = Child<QListWidget>(page.get(), "L_CustomField");
    // Row 1 is "B", the middle of three, so the deletion must close the gap and keep the order of
    // the others.
    list->setCurrentRow(1);
    Child<QPushButton>(page.get(), "S_DelField")->click();
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "C");
    // The names are stored in one text with a comma after each, including the last.
    EXPECT_EQ(Scalar("select CustomField from BasePara").toString(), "A,C,");
    // The page itself is not on the screen, so isVisible() would be false for any control.
    // isVisibleTo asks whether the box would show if the page did.
    EXPECT_FALSE(Child<QWidget>(page.get(), "GroupBox1")->isVisibleTo(page.get()));
    // BaseSet is global, so it is reset to keep these values out of the tests that follow.
    BaseSet = TBaseSet();
}

TEST_P(AccountPagesUi, DoorPageSharesZonesRefusesA25thAndSendsOperation10)
{
    LoginUser.Power[1] = SystemWord({9});
    QList<int> sent;
    // This takes the place of the frame's own handling and records the operation number. The list
    // of employees has to be empty, as the settings are sent for no particular employee.
    frame.selection = [&](int operation, const QStringList &employeeIds) {
        EXPECT_TRUE(employeeIds.isEmpty());
        sent << operation;
        return true;
    };
    auto page = Open(CreateDoorSettingsPage);
    auto *groups = Child<QListWidget>(page.get(), "T_xm3");
    ASSERT_EQ(groups->count(), 17);
    // The row equals the group number, so the page opens on group 2 and its entry later reads
    // "2-Day".
    EXPECT_EQ(groups->currentRow(), 2);
    EXPECT_FALSE(Child<QWidget>(page.get(), "GroupBox24")->isEnabled());

    Child<QLineEdit>(page.get(), "T_Memo2")->setText("Day");
    Child<QCheckBox>(page.get(), "CB_time1")->setChecked(true);
    // The times of a zone can be edited only while its box is ticked.
    EXPECT_TRUE(Child<QWidget>(page.get(), "GroupBox24")->isEnabled());
    Child<QLineEdit>(page.get(), "T_MonFrom1")->setText("08:00");
    Child<QLineEdit>(page.get(), "T_MonTo1")->setText("18:00");
    Child<QPushButton>(page.get(), "S_Save2")->click();
    EXPECT_EQ(op.informed, QStringList{Box("设置成功！")});
    EXPECT_EQ(groups->item(2)->text(), "2-Day");
    // Group 3 with the same times (the editors keep them) shares the zone.
    groups->setCurrentRow(3);
    Child<QLineEdit>(page.get(), "T_Memo2")->setText("Also day");
    Child<QCheckBox>(page.get(), "CB_time1")->setChecked(true);
    Child<QPushButton>(page.get(), "S_Save2")->click();
    // Two groups with equal times need one zone between them, which matters because the number of
    // zones is limited.
    EXPECT_EQ(Scalar("select count(*) from AccessTime").toInt(), 1);
    // The id is kept for the loop below, which must not insert it twice. If the zone is 1, the
    // loop adds 2 to 24 and the table holds 24.
    const int zone = Scalar("select AccessTimeid1 from AccessGroup where AccessGroupid = 2").toInt();
    EXPECT_GT(zone, 0);
    EXPECT_EQ(Scalar("select AccessTimeid1 from AccessGroup where AccessGroupid = 3").toInt(), zone);

    // With 24 zones stored a new combination is refused and group 4 is not written.
    for (int id = 1; id <= 24; ++id)
        if (id != zone)
            Exec("insert into AccessTime (AccessTimeid, accesstimesn) values (:id, :sn)",
                 {{"id", id}, {"sn", QStringLiteral("zone%1").arg(id)}});
    groups->setCurrentRow(4);
    Child<QCheckBox>(page.get(), "CB_time2")->setChecked(true);
    // This Sunday time makes a combination that no stored zone has, so the group cannot share one
    // and would need a 25th.
    Child<QLineEdit>(page.get(), "T_SunTo2")->setText("23:00");
    op.informed.clear();
    Child<QPushButton>(page.get(), "S_Save2")->click();
    EXPECT_EQ(op.informed, QStringList{Box("设置失败，时间段超过限制！")});
    // The zone is settled before the group is written, so a refusal leaves no half-stored group.
    EXPECT_EQ(Scalar("select count(*) from AccessGroup where AccessGroupid = 4").toInt(), 0);

    Child<QPushButton>(page.get(), "S_UpdateAccess")->click();
    EXPECT_EQ(sent, QList<int>{10});

    // Without item 9 both buttons are refused by what they run.
    LoginUser.Power[1] = SystemWord({1, 2, 10});
    op.informed.clear();
    groups->setCurrentRow(5);
    Child<QPushButton>(page.get(), "S_Save2")->click();
    Child<QPushButton>(page.get(), "S_UpdateAccess")->click();
    EXPECT_EQ(op.informed, QStringList(2, Box("没有操作权限！")));
    EXPECT_EQ(sent, QList<int>{10});
    // Groups 2 and 3 are the ones stored; neither the refused group 4 nor group 5 left a row.
    EXPECT_EQ(Scalar("select count(*) from AccessGroup").toInt(), 2);
}

STLX_BOTH_KINDS(AccountPagesUi);

// Under a real X server: each page with its captions in both language files, kept in tests/artefacts/.
TEST(AccountPagesScreenshot, EveryPage)
{
    TestApplication();
    // Declared before the database, so the folder is removed only after the connection to the file
    // in it is gone.
    QTemporaryDir dir;
    SetAppDir(dir.path());
    TDM dm;
    ASSERT_TRUE(dm.openConnection(QStringLiteral("Provider=SQLite;Data Source=") + dir.path() + QStringLiteral("/shot.db")));
    ASSERT_TRUE(UpgradeDatabase());
    ScriptedOperator op;
    TPageContext context;
    context.dm = &dm;
    context.op = &op;
    // Clears the operator that earlier tests may have left in this global, so the pictures do not
    // depend on which tests ran before.
    LoginUser = TLoginUser();
    for (auto create :
         {CreateOperatorsPage, CreateDatabasePage, CreatePasswordPage, CreateSystemParametersPage, CreateDoorSettingsPage}) {
        std::unique_ptr<TTabPage> page(create(context));
        page->resize(1100, 700);
        page->pageShown();
        // The captions are looked up under FrmMain, the section shared by all five pages.
        CheckCaptionsAndShoot(page.get(), QStringLiteral("FrmMain"));
    }
}

} // namespace
