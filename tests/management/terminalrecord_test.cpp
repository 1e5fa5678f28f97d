// The terminal record dialog and the machine-number and card dialogs on a database of each kind, with
// the real device library and simulated terminals over loopback where a terminal takes part.
#include "core/operatorrights.h"
#include "core/scrambler.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm_fixture.h"
#include "management/terminaldialogs/carddialogs.h"
#include "management/terminaldialogs/terminalrecord.h"

using namespace stlx;

namespace {

// Fixture for the dialogs, run once for each database kind. SetUp logs in operator 3 and collects
// the device-change events as text, New fills an editor as an operator would, and Told returns the
// messages shown without their captions.
class TerminalRecordTest : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        DeviceCommTest::SetUp();
        BusyFlag = false;
        LoginUser = TLoginUser();
        LoginUser.ID = 3;
        LoginUser.Name = "ADMIN";
        LoginUser.Power.fill(-1);
        // Each event becomes "kind number checked", for example "1 7 1", so that tests can compare
        // content and order as plain strings.
        DeviceSession().events.pushCardDeviceChange = [this](int kind, const QString &number, const QString &checked) {
            pushed << QString("%1 %2 %3").arg(kind).arg(number, checked);
        };
        // The dialogs keep this in-memory terminal list in step with the table, and the tests look
        // terminals up in it with locate.
        DM->MemDeviceCard.open();
        StartLibrary();
    }
    void TearDown() override
    {
        ResetCurrentDevice(DeviceSession());
        LoginUser = TLoginUser();
        DeviceCommTest::TearDown();
    }

    // A new terminal as the dialog would be filled for it.
    TTerminalEditor New(const QString &number, const QString &machineId, const QString &name)
    {
        // PrepareNew runs first so that the values set below are the ones that remain. The type,
        // link mode and baud rate that the first test reads back are not set here; they come from
        // the editor itself.
        TTerminalEditor editor(op);
        editor.PrepareNew(99);
        editor.record.E_ID = number;
        editor.record.E_SID = machineId;
        editor.record.E_Name = name;
        editor.record.E_IP = "127.0.0.1";
        editor.record.edt2 = "secret";
        return editor;
    }
    QStringList Told() const
    {
        QStringList texts;
        // Messages are recorded as caption, bar, text. Taking everything from section 1 on keeps a
        // text whole even if it contains a bar itself.
        for (const QString &t : op.informed)
            texts << t.section('|', 1);
        return texts;
    }
    // Also used to read a single numeric column. A missing row or a NULL reads as 0.
    int Count(const QString &sql, const QVariantMap &params = {}) { return Scalar(sql, params).toInt(); }

    QStringList pushed;
};

TEST_P(TerminalRecordTest, NumbersAreSavedAsNumbersAndUsedOnesRefused)
{
    // Leading zeros are dropped on saving: "007" is stored as 7 and "0012" as 12, and the record
    // shows the shortened number afterwards.
    TTerminalEditor added = New("007", "0012", "Gate");
    ASSERT_TRUE(added.Save());
    EXPECT_EQ(added.record.E_ID, "7");
    EXPECT_EQ(Count("select count(*) from FingerClient where ClientNumber=7 and Clientid=12"), 1);
    EXPECT_EQ(Count("select MachineType from FingerClient where ClientNumber=7"), 2011);
    EXPECT_EQ(Count("select LinkMode from FingerClient where ClientNumber=7"), 1);
    EXPECT_EQ(Count("select Baudrate from FingerClient where ClientNumber=7"), 5);
    // The password is stored scrambled, so the column must differ from the typed text and yield it
    // again with the terminal key.
    const QString stored = Scalar("select CommPWD from FingerClient where ClientNumber=7").toString();
    EXPECT_NE(stored, "secret");
    EXPECT_EQ(UnscrambleText(stored, TerminalPasswordKey), "secret");
    EXPECT_EQ(Count("select count(*) from OpClient where OPid=3 and ClientNumber=7"), 1);
    EXPECT_TRUE(DM->MemDeviceCard.locate("clientnumber", {7}));
    // value(0) gives an empty string when nothing was pushed, so a missing event fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(pushed.value(0), "1 7 1");
    EXPECT_EQ(Count("select count(*) from OPLog where OPid=3"), 1);

    // An incomplete record names the field to fill in, focuses it and keeps everything typed.
    const QString incomplete = QString::fromUtf8("终端信息输入不完整！\n");
    using F = TTerminalEditor::Focus;
    // The rows also fix the order of the checks: with number and machine number both empty, the
    // number is asked for first. A field that holds a number is shortened even when another one is
    // refused ("0013" becomes "13"), while "4x" and the too large 99999999999 stay as typed.
    struct Case
    {
        const char *number, *machineId, *name;
        QString told;
        F focus;
        const char *keptNumber, *keptMachineId;
    } refused[] = {
        {"8", "12", "Other", QString::fromUtf8("机器编号或机器序号已经存在！"), F::E_ID, "8", "12"}, // the machine number is used
        {"7", "99", "Other", QString::fromUtf8("机器编号或机器序号已经存在！"), F::E_ID, "7", "99"}, // the number is used
        {"9", "99999999999", "Big", incomplete + QString::fromUtf8("请输入终端的机器号（整数）。"), F::E_SID, "9", "99999999999"},
        {"009", "13", "", incomplete + QString::fromUtf8("请输入终端的机器名称。"), F::E_Name, "9", "13"},
        {"", "0013", "Name only", incomplete + QString::fromUtf8("请输入终端的编号（整数）。"), F::E_ID, "", "13"},
        {"", "", "Name only", incomplete + QString::fromUtf8("请输入终端的编号（整数）。"), F::E_ID, "", ""},
        {"4x", "14", "Typo", incomplete + QString::fromUtf8("请输入终端的编号（整数）。"), F::E_ID, "4x", "14"},
    };
    for (const Case &c : refused) {
        op.informed.clear();
        TTerminalEditor editor = New(c.number, c.machineId, c.name);
        EXPECT_FALSE(editor.Save()) << c.number << " " << c.machineId;
        EXPECT_EQ(Told(), QStringList{c.told}) << c.number << " " << c.machineId;
        EXPECT_EQ(editor.focus, c.focus) << c.number << " " << c.machineId;
        EXPECT_EQ(editor.record.E_ID, c.keptNumber);
        EXPECT_EQ(editor.record.E_SID, c.keptMachineId);
        EXPECT_EQ(editor.record.E_Name, c.name);
    }
    // Still just the terminal saved at the start: none of the refused records left a row.
    EXPECT_EQ(Count("select count(*) from FingerClient"), 1);

    // Changing a terminal: its own machine number may stay, another terminal's may not.
    ASSERT_TRUE(New("9", "13", "Door").Save());
    TTerminalEditor modify(op);
    ASSERT_TRUE(modify.LoadForModify(7));
    EXPECT_FALSE(modify.record.adding);
    EXPECT_EQ(modify.record.edt2, "secret");
    modify.record.E_Name = "Front gate";
    // Machine number 12 is in the table already, but on the very row being changed, so it does not
    // count as used.
    ASSERT_TRUE(modify.Save());
    EXPECT_EQ(Scalar("select ClientName from FingerClient where ClientNumber=7").toString(), "Front gate");
    modify.record.E_SID = "13";
    op.informed.clear();
    EXPECT_FALSE(modify.Save());
    // When adding, a used number puts the focus on E_ID; when changing a terminal it goes to the
    // machine number.
    EXPECT_EQ(modify.focus, TTerminalEditor::Focus::E_SID);
    EXPECT_EQ(Count("select Clientid from FingerClient where ClientNumber=7"), 12);
}

TEST_P(TerminalRecordTest, AddingConnectsAtOnceAndKeepsOneOperatorRow)
{
    std::uint16_t termPort = 0;
    // AddListening hands back the port the simulated terminal listens on, and edt1 passes it to
    // the editor so that the connection made during Save finds it.
    sim.AddListening(termPort, State(9401));
    Exec("insert into OpClient(OPid, ClientNumber) values(3, 20)"); // already listed for the operator
    TTerminalEditor editor = New("20", "9401", "Hall");
    editor.record.edt1 = QString::number(termPort);
    bool showed = false;
    editor.showDeviceList = [&] { showed = true; };
    ASSERT_TRUE(editor.Save());
    EXPECT_TRUE(showed);
    // The row inserted beforehand is kept and no second one is added beside it.
    EXPECT_EQ(Count("select count(*) from OpClient where OPid=3 and ClientNumber=20"), 1);
    EXPECT_EQ(DeviceSession().terminal.ID, 20);
    EXPECT_EQ(DeviceSession().terminal.SID, 9401);
    // The session holds the password in plain form, although the table has it scrambled.
    EXPECT_EQ(DeviceSession().terminal.CommPWD, "secret");
    EXPECT_TRUE(DeviceSession().terminal.IsLinked);
    EXPECT_EQ(pushed, QStringList({"1 20 1", "2 20 1"}));
}

// A database that refuses the row: the operator is told and the dialog stays open.
TEST_P(TerminalRecordTest, ADatabaseErrorIsShownAndTheDialogStays)
{
    ASSERT_TRUE(New("1", "1", "Gate").Save());
    // The editor checks numbers but not names. With a unique index on the name, the free number 2
    // passes those checks and the insert itself fails in the database. The index is created after
    // the first save, so that save is not affected.
    Exec("create unique index ix_test_clientname on FingerClient (ClientName)");
    op.informed.clear();
    TTerminalEditor editor = New("2", "2", "Gate");
    EXPECT_FALSE(editor.Save());
    EXPECT_EQ(Told(), QStringList{QString::fromUtf8("终端资料保存失败！")});
    EXPECT_EQ(op.pictures.back(), InfoPicture::Failure);
    EXPECT_EQ(Count("select count(*) from FingerClient"), 1);
}

TEST_P(TerminalRecordTest, AMachineNumberChangesOnlyAfterTheTerminalTookIt)
{
    sim::Terminal &t = ListedTerminal(1, State(9411));
    // Terminal 2 is just a table row; its purpose is to occupy machine number 9412.
    AddTerminalRow(2, 9412, 1);
    ASSERT_TRUE(DM->MemDeviceCard.locate("clientnumber", {1}));
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));

    TMachineNumberDialog dialog(op, "1(T1)");
    // Unlike the terminal editor, this dialog refuses the terminal's present number too.
    for (const char *used : {"9411", "9412"}) { // its own and another terminal's
        op.informed.clear();
        dialog.edt1 = used;
        EXPECT_FALSE(dialog.Ok());
        EXPECT_EQ(Told(), QStringList{QString::fromUtf8("机器编号或机器序号已经存在！")});
    }
    dialog.edt1 = "";
    EXPECT_FALSE(dialog.Ok());
    // Refused input must be stopped before anything is sent, so neither command that could carry
    // the number has reached the terminal.
    EXPECT_TRUE(Bodies(t, 0x47).empty() && Bodies(t, 0x75).empty());

    // Both commands are refused, so the change fails whichever of them the dialog uses.
    sim.Locked([&] {
        t.refuse.insert(0x47);
        return t.refuse.insert(0x75).second;
    });
    dialog.edt1 = "9499";
    op.informed.clear();
    EXPECT_FALSE(dialog.Ok());
    EXPECT_EQ(Told(), QStringList{QString::fromUtf8("设置参数失败！")});
    // The table is written after the terminal agrees. Otherwise it would say 9499 while the
    // terminal still answers to 9411.
    EXPECT_EQ(Count("select Clientid from FingerClient where ClientNumber=1"), 9411);

    sim.Locked([&] {
        t.refuse.erase(0x47);
        return t.refuse.erase(0x75);
    });
    // The same dialog tries again with 9499 still in its field. Terminal, table and in-memory list
    // must then all show the new number.
    ASSERT_TRUE(dialog.Ok());
    EXPECT_EQ(sim.Locked([&] { return t.state.machineId; }), 9499u);
    EXPECT_EQ(Count("select Clientid from FingerClient where ClientNumber=1"), 9499);
    ASSERT_TRUE(DM->MemDeviceCard.locate("clientnumber", {1}));
    EXPECT_EQ(DM->MemDeviceCard.fieldByName("clientid").asInteger(), 9499);
}

TEST_P(TerminalRecordTest, ManagementCardsAreCheckedThenSent)
{
    sim::Terminal &t = ListedTerminal(1, State(9421));
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    TAdminCardDialog dialog(op, "1(T1)");
    EXPECT_FALSE(dialog.Ok()); // both empty: nothing happens
    dialog.edt1 = "4294967295";
    EXPECT_FALSE(dialog.Ok());
    // One message in all: the empty attempt before was silent, and this one comes from the number
    // above the card limit.
    EXPECT_EQ(op.informed.size(), 1);
    EXPECT_TRUE(Bodies(t, 0x1D).empty());
    dialog.edt1 = "16";
    dialog.edt2 = ""; // no delete card
    ASSERT_TRUE(dialog.Ok());
    const auto sent = Bodies(t, 0x1D);
    ASSERT_EQ(sent.size(), 1u);
    // Thirteen bytes: card 16 as 00 00 00 10, high byte first, then eight FF bytes where no card
    // is given, and a closing 2.
    EXPECT_EQ(sent[0], (sim::Bytes{0, 0, 0, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2}));
}

// Creates the runs for both database kinds; the TEST_P bodies above do not run without it.
STLX_BOTH_KINDS(TerminalRecordTest);

} // namespace
