// The device page's search panel, USB-disk bar and comparison-photo window, driven through the
// page's ribbon items on the offscreen platform on both databases: the search toggle, adding a found
// terminal, the three USB-disk commands on a temporary folder as the drive, and the photo window
// over the real device library against a simulated terminal on loopback.
#include "devicetab_fixture.h"
#include "event_wait.h"
#include "modal_wait.h"
#include "simulated_usb_terminal.h"
#include "test_application.h"
#include "testframe.h"

#include "core/language.h"
#include "core/ribbonmodel.h"
#include "core/settings.h"
#include "core/ui/gridview.h"
#include "management/photos/ui/Tfrmphotomang.h"
#include "management/udisk/ui/udiskbar.h"
#include "management/udp/ui/udpsearchpanel.h"
#include "management/ui/devicepage.h"
#include "management/ui/terminalrecordwindows.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "tools/terminal_sim_udp.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QToolButton>

using namespace stlx;

namespace {

// The page holds a web engine view; as root the engine runs only without its sandbox (set before the
// application is made).
const bool sandboxOff = qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");

class DevicePageToolsTest : public DeviceTabTest
{
protected:
    static void SetUpTestSuite()
    {
        TestApplication();
        DeviceTabTest::SetUpTestSuite();
    }
    void SetUp() override
    {
        DeviceTabTest::SetUp();
        disk = m_dir.path() + "/disk/";
        QDir().mkpath(disk);
        // The search goes to the segment's loopback port, the disk is a temporary folder.
        IniFile ini(AttIniPath());
        ini.writeString("UdpSearch", "TargetAddress", "127.0.0.1");
        ini.writeInteger("UdpSearch", "TargetPort", segment.Port());
        ini.writeString("UdpSearch", "BindAddress", "127.0.0.1");
        ini.writeInteger("UdpSearch", "LocalPort", 0);
        ini.writeString("UDisk", "Folders", disk);

        for (const QString &bar : {QStringLiteral("dxBarManager1Bar17"), QStringLiteral("dxBarManager1Bar13")})
            for (const QString &item : ribbon.barItems(bar)) {
                QWidget *widget = item == "C_U" ? static_cast<QWidget *>(new QComboBox(&ribbonHost))
                                                : static_cast<QWidget *>(new QToolButton(&ribbonHost));
                widget->setObjectName(item);
                ribbonItems.insert(item, widget);
            }
        TPageContext context;
        context.dm = DM;
        context.op = &op;
        context.ribbon = &ribbon;
        context.frame = &frame;
        context.dashboard = bridge.get();
        TPageRegistry registry;
        RegisterDevicePages(registry);
        page.reset(static_cast<TDevicePage *>(registry.entries().front().create(context)));
        page->resize(1100, 560);
        // The items run the page's handlers, as the main window wires them.
        const auto handlers = page->ribbonHandlers();
        for (auto it = handlers.begin(); it != handlers.end(); ++it)
            if (auto *button = qobject_cast<QToolButton *>(ribbonItems.value(it.key())))
                QObject::connect(button, &QToolButton::clicked, it.value());
    }
    void TearDown() override
    {
        page.reset();
        segment.Stop();
        DeviceTabTest::TearDown();
    }
    QToolButton *Item(const QString &name) { return qobject_cast<QToolButton *>(ribbonItems.value(name)); }
    void Write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    sim::UdpSegment segment;
    TRibbonModel ribbon = TRibbonModel::Standard();
    TTestFrame frame;
    QWidget ribbonHost;
    QHash<QString, QWidget *> &ribbonItems = frame.ribbonItems; // the frame hands them to the page
    std::unique_ptr<TDevicePage> page;
    QString disk;
};

} // namespace

TEST_P(DevicePageToolsTest, TheSearchToggleAndAFoundTerminalAddedByItsModeByte)
{
    sim::Bytes clientAnswer = sim::SearchAnswerBody("J8QEX", "SN-C", sim::SegmentMac(2), false, 22);
    clientAnswer[59 - 9] = UdpModeClient;
    sim::UdpTerminal server, client;
    server.machineId = 0xA1;
    server.mac = sim::SegmentMac(1);
    server.searchAnswers = {sim::SearchAnswerBody("J8QEX", "SN-S", sim::SegmentMac(1), false, 21)};
    client.machineId = 0xB2;
    client.mac = sim::SegmentMac(2);
    client.searchAnswers = {clientAnswer};
    segment.Add(server);
    segment.Add(client);
    segment.Start();
    AddRow(1, -1);
    page->pageShown();

    // The toggle brings the search panel; released (or closed on the panel) the device list comes back.
    Item("S_SearchC")->click();
    EXPECT_EQ(page->Front->currentWidget(), page->pnl5);
    Item("S_SearchC")->click();
    EXPECT_EQ(page->Front->currentWidget(), page->Panel15);
    Item("S_SearchC")->click();
    page->pnl5->btn22->click();
    EXPECT_EQ(page->Front->currentWidget(), page->Panel15);
    EXPECT_FALSE(Item("S_SearchC")->isChecked());

    Item("S_SearchC")->click();
    page->pnl5->btn18->click();
    ASSERT_TRUE(WaitUntil([&] { return page->pnl5->ListView->topLevelItemCount() == 2; }));

    // "增加终端" opens the add-terminal dialog filled from the line; nothing is stored until the
    // operator completes it and presses OK, and cancelling it stores nothing.
    const struct
    {
        int line;
        bool server;
        const char *sid, *ip, *port, *name;
        bool ok;
    } adds[] = {
        {0, true, "161", "192.168.1.21", "5010", nullptr, false},
        {0, true, "161", "192.168.1.21", "5010", "Gate A", true},
        {1, false, "178", "192.168.1.22", "5010", "Gate B", true},
    };
    for (const auto &a : adds) {
        SCOPED_TRACE(a.name ? a.name : "cancelled");
        const int before = Scalar("select count(*) from FingerClient").toInt();
        page->pnl5->ListView->clearSelection();
        page->pnl5->ListView->topLevelItem(a.line)->setSelected(true);
        bool shown = false;
        OnNextModal<TFrmNew>([&](TFrmNew *d) {
            shown = true;
            EXPECT_EQ(d->E_ID->text(), QString::number(before + 1));
            EXPECT_EQ(d->E_SID->text(), a.sid);
            EXPECT_EQ(d->E_IP->text(), a.ip);
            EXPECT_EQ(d->edt1->text(), a.port);
            EXPECT_EQ(d->RB2->isChecked(), a.server);
            EXPECT_EQ(d->RB5->isChecked(), !a.server);
            EXPECT_EQ(d->E_Name->text(), "");
            EXPECT_EQ(Scalar("select count(*) from FingerClient").toInt(), before) << "nothing stored before OK";
            if (!a.ok) {
                d->S_Exit->click();
                return;
            }
            d->E_Name->setText(a.name);
            d->edt2->setText("4321");
            d->S_OK->click();
        });
        page->pnl5->B_AddC->click();
        EXPECT_TRUE(shown);
        EXPECT_EQ(Scalar("select count(*) from FingerClient").toInt(), before + (a.ok ? 1 : 0));
        // Once added, the search gives way to the device list, which shows the new terminal.
        EXPECT_EQ(page->Front->currentWidget(), a.ok ? page->Panel15 : page->pnl5);
        if (a.ok)
            Item("S_SearchC")->click();
    }
    const QStringList listed = Listed();
    EXPECT_EQ(listed.size(), 3);
    EXPECT_EQ(Scalar("select LinkMode from FingerClient where Clientid=161").toInt(), 1);
    EXPECT_EQ(Scalar("select IPaddress from FingerClient where Clientid=161").toString(), "192.168.1.21");
    EXPECT_EQ(Scalar("select CommPort from FingerClient where Clientid=161").toInt(), 5010);
    EXPECT_EQ(Scalar("select ClientName from FingerClient where Clientid=161").toString(), "Gate A");
    EXPECT_EQ(Scalar("select LinkMode from FingerClient where Clientid=178").toInt(), 4); // client mode
    EXPECT_EQ(Scalar("select ClientNumber from FingerClient where Clientid=178").toInt(), 3);
    EXPECT_EQ(Scalar("select ClientName from FingerClient where Clientid=178").toString(), "Gate B");
    EXPECT_FALSE(Scalar("select CommPWD from FingerClient where Clientid=178").toString().isEmpty());
    EXPECT_EQ(Scalar("select count(*) from OpClient where OPid=1 and ClientNumber in (2,3)").toInt(), 2);
    EXPECT_TRUE(op.informed.isEmpty());

    // The same terminal again: "Msg86" in the dialog, nothing added.
    OnNextModal<TFrmNew>([&](TFrmNew *d) {
        d->E_Name->setText("Again");
        d->S_OK->click();
        d->S_Exit->click();
    });
    page->pnl5->B_AddC->click();
    EXPECT_EQ(op.informed, QStringList(MsgBoxCaption + "|" + QString::fromUtf8("机器编号或机器序号已经存在！")));
    EXPECT_EQ(Scalar("select count(*) from FingerClient").toInt(), 3);

    // Without the right to add terminals, nothing is added however the button is reached.
    LogIn("clerk", 2, 0);
    LoginUser.Power.fill(0);
    op.informed.clear();
    Exec("delete from FingerClient where Clientid=178");
    page->pnl5->B_AddC->click();
    EXPECT_EQ(op.informed, QStringList(MsgBoxCaption + "|" + QString::fromUtf8("没有操作权限！")));
    EXPECT_EQ(Scalar("select count(*) from FingerClient").toInt(), 2);
}

TEST_P(DevicePageToolsTest, TheUsbDiskCommandsOnAFolderAsTheDrive)
{
    page->pageShown(); // the switch to the tab looks for disks
    auto *drives = qobject_cast<QComboBox *>(ribbonItems.value("C_U"));
    ASSERT_EQ(drives->count(), 1);
    EXPECT_EQ(drives->currentText(), disk);

    // Nothing to read: "Msg195".
    Item("U_Record")->click();
    EXPECT_EQ(op.finished, QStringList(QString::fromUtf8("U盘中不存在考勤记录文件！")));

    // A disk with only a machine folder: its bak.kq is read (empty but readable counts as found),
    // here through the submenu.
    Write(disk + "12345/bak.kq", QByteArray(3, '\0'));
    op = ScriptedOperator();
    QAction *read = page->UDiskBar().U_excuteMenu()->findChild<QAction *>("U2_Record");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(Item("U_excute")->menu(), page->UDiskBar().U_excuteMenu());
    read->trigger();
    EXPECT_EQ(op.finished, QStringList(QString::fromUtf8("操作完成")));
    EXPECT_EQ(op.asked.size(), 1); // "Msg0"

    // The backup stopped during the second family leaves the others unwritten.
    for (const char *id : {"3", "20"})
        Exec("insert into Userinfo(Userid,UserCode,Name) values(:u,:u,'x')", {{"u", id}});
    op = ScriptedOperator();
    op.stopAfter = 3;
    Item("U_Backup")->click();
    EXPECT_EQ(op.finished, QStringList(QString::fromUtf8("操作被终止")));
    EXPECT_TRUE(QFile::exists(disk + "BAK.YG5"));
    for (const char *file : {"BAK.YG2", "BAK.ZW2", "BAK.FAC"})
        EXPECT_FALSE(QFile::exists(disk + file)) << file;

    // A restore reads the users back.
    Exec("delete from Userinfo");
    op = ScriptedOperator();
    Item("U_Restore")->click();
    EXPECT_EQ(op.finished, QStringList(QString::fromUtf8("操作完成")));
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 2);
}

TEST_P(DevicePageToolsTest, TheComparisonPhotoWindowFromTheTerminalMenu)
{
    Exec("insert into Userinfo(Userid,UserCode,Name) values('1001','1001','Li')");
    sim::TerminalState state;
    state.machineId = 7001;
    state.model = "KR4927"; // a model with comparison photos
    for (const auto &[employee, seconds] : {std::pair<std::uint64_t, std::uint32_t>{1001, 762480000}, {0, 762480060}}) {
        sim::StoredPhoto p;
        p.key.resize(9);
        sim::PutId(p.key.data(), employee);
        sim::PutBe(p.key.data() + 5, seconds, 4);
        p.head = p.key;
        p.picture.assign(300, static_cast<std::uint8_t>(employee));
        state.blocks.photos.push_back(p);
    }
    sim::Terminal &t = ListedTerminal(1, state);
    sim.Locked([&] {
        AddPhotoDeleteAll(t);
        return 0;
    });
    ASSERT_TRUE(DM->MemDeviceCard.locate("clientnumber", {1}));
    const QString folder = AttPicFolder();
    QDir().mkpath(folder);
    for (const char *other : {"0000000000000001_102031.jpg", "000000000100000002.jpg"}) {
        QFile f(folder + other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QStringList names, saved;
    bool shown = false;
    OnNextModal<Tfrmphotomang>([&](Tfrmphotomang *w) {
        shown = true;
        w->btnS_ReadInfo->click();
        for (int r = 0; r < w->Model().rowCount(); ++r)
            names << w->Model().index(r, 2).data().toString();
        w->cxgrdbtblvwGrid1->selectAll();
        w->btnS_ReadFile->click();
        for (int r = 0; r < w->Model().rowCount(); ++r)
            saved << w->Model().index(r, 4).data(Qt::CheckStateRole).toString();
        w->btnS_Delall->click();
        EXPECT_EQ(w->Model().rowCount(), 0);
        w->reject();
    });
    page->MenuAction("dxbrlrgbtn1")->trigger();
    ASSERT_TRUE(shown);
    EXPECT_EQ(names, (QStringList{"Li", ""}));
    EXPECT_EQ(saved, (QStringList{"2", "2"})); // both ticked
    EXPECT_EQ(sim.Locked([&] { return t.state.blocks.photos.size(); }), 0u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"0000000000000001_102031.jpg", "000000000100000002.jpg"}));
    EXPECT_FALSE(BusyFlag);
    EXPECT_EQ(DeviceSession().terminal.SID, -1); // the terminal is reset when the window closes
}

STLX_BOTH_KINDS(DevicePageToolsTest);
