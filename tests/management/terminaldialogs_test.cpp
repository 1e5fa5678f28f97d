// The terminal dialogs' logic against simulated terminals over loopback through the real device
// library, on a database of each kind: parameters, bells, messages, status switching and network.
#include "core/login/operatorlogin.h"
#include "core/operatorrights.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm_fixture.h"
#include "management/terminaldialogs/messagedialogs.h"
#include "management/terminaldialogs/networkdialogs.h"
#include "management/terminaldialogs/parameterdialog.h"
#include "management/terminaldialogs/terminalinput.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QFile>

using namespace stlx;

namespace {

// The tests share globals with the program: BusyFlag, LoginUser, the current device and the
// message table. SetUp and TearDown put the first three back, so a test may change them freely. op
// records what the dialogs ask and tell, sim holds the simulated terminals, and refusing or
// silencing a command code there is how a test makes a single step fail.
class TerminalDialogsTest : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        DeviceCommTest::SetUp();
        BusyFlag = false;
        LoginUser = TLoginUser();
        LoginUser.ID = 1;
        LoginUser.Name = "ADMIN";
        // -1 has all bits set, so each right is granted; a test that needs fewer narrows one
        // entry, as with Power[10].
        LoginUser.Power.fill(-1);
        StartLibrary();
    }
    void TearDown() override
    {
        // Done before the base class's own teardown; a device left current would carry over into
        // the next test.
        ResetCurrentDevice(DeviceSession());
        LoginUser = TLoginUser();
        BusyFlag = false;
        DeviceCommTest::TearDown();
    }

    // The information boxes as "picture:text".
    QStringList Boxes() const
    {
        QStringList boxes;
        // op.pictures and op.informed are read by the same index, so they must be cleared
        // together, as ClearBoxes does. The title ahead of the first bar is dropped, which leaves
        // the picture number and the bare message to compare.
        for (int k = 0; k < op.informed.size(); ++k)
            boxes << QString("%1:%2").arg(int(op.pictures[k])).arg(op.informed[k].section('|', 1));
        return boxes;
    }
    void ClearBoxes()
    {
        op.informed.clear();
        op.pictures.clear();
    }
    void Refuse(sim::Terminal &t, std::uint8_t code)
    {
        // The simulator's state is changed under its lock while it runs. The code stays refused
        // for the rest of the test, and adding it twice changes nothing.
        sim.Locked([&] { return t.refuse.insert(code).second; });
    }
    void Silence(sim::Terminal &t, std::uint8_t code)
    {
        sim.Locked([&] { return t.silent.insert(code).second; });
    }
    QString MachineInfo() const { return AppDir() + "MachineInfo.dat"; }
    // The keys of a section of MachineInfo.dat in file order.
    QStringList KeysOf(const QString &section) const
    {
        // Read as plain text and not through IniFile, because the order of the keys in the file is
        // what gets compared.
        QFile file(MachineInfo());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList keys;
        bool inside = false;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString l = QString::fromUtf8(line).trimmed();
            // Each header line decides anew, so the next section ends the collecting and a section
            // that occurs twice adds its keys from both places.
            if (l.startsWith('['))
                inside = l.compare('[' + section + ']', Qt::CaseInsensitive) == 0;
            else if (inside && l.contains('='))
                keys << l.section('=', 0, 0);
        }
        return keys;
    }
};

TEST_P(TerminalDialogsTest, ParametersAreReadChangedAndWrittenBackWithTheirRecord)
{
    auto state = State(9301);
    state.password = 4321;
    state.passwordDigits = 4;
    sim::Terminal &t = ConnectedListedTerminal(1, state);
    TParameterDialog dialog(op, "9301(T1)");
    dialog.Open();
    ASSERT_TRUE(dialog.okAllowed);
    EXPECT_TRUE(dialog.initialiseAllowed);
    EXPECT_EQ(dialog.values.E_pass, "4321");
    EXPECT_EQ(dialog.values.E_Sleep, "5");
    EXPECT_EQ(dialog.values.E_language, -1); // the terminal does not report it

    dialog.values.E_Sleep = TParameterDialog::LimitTyped("E_Sleep", "7");
    dialog.values.E_vol = "2";
    ASSERT_TRUE(dialog.Write());
    EXPECT_EQ(Boxes(), QStringList{"1:设置考勤机参数成功"});
    const auto block1 = Bodies(t, 0x31);
    ASSERT_EQ(block1.size(), 1u);
    // Bytes 3 and 4 of the 0x31 body are sleep time and volume, the two values just changed.
    EXPECT_EQ(sim::Bytes(block1[0].begin() + 3, block1[0].begin() + 5), (sim::Bytes{7, 2}));

    // The record of the last write: in the section's key order, the unset language as -1, and no
    // password, not even a scrambled one.
    EXPECT_EQ(KeysOf("TCParam"),
              QStringList({"SleepTime", "Volume", "Language", "DTFormat", "TTFormat", "VerPrecision", "RecordAlarm", "RepeatAtt",
                           "WorkCode", "RealTime", "Ring", "UpdateFP", "WiegandMode", "WiegandHead", "LockTime"}));
    const IniFile info(MachineInfo());
    // The default 9 is unlike -1, so a missing key would not pass.
    EXPECT_EQ(info.readInteger("TCParam", "Language", 9), -1);
    EXPECT_EQ(info.readString("TCParam", "SleepTime"), "7");
    EXPECT_FALSE(info.hasKey("TCParam", "CommPassword"));
}

TEST(TerminalParameterTyping, LimitsWhileTyping)
{
    // Values above the editor's upper limit become the limit: 300 typed into E_Sleep shows 250,
    // 255 into E_wghead shows 254. EdtMagnetic keeps 999, an empty text stays empty rather than
    // turning into 0, and text that is no number becomes 0.
    struct Case
    {
        const char *editor, *typed, *shown;
    } cases[] = {
        {"E_Sleep", "300", "250"},  {"E_vol", "6", "5"},        {"E_Record", "9999", "5000"}, {"E_Space", "251", "250"},
        {"E_wghead", "255", "254"}, {"E_Locktime", "20", "15"}, {"E_Sleep", "12", "12"},      {"EdtMagnetic", "999", "999"},
        {"E_Sleep", "", ""},        {"E_vol", "x", "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TParameterDialog::LimitTyped(c.editor, c.typed), c.shown) << c.editor << " " << c.typed;
}

TEST_P(TerminalDialogsTest, TheInitialiseRightAndTheDefaults)
{
    ConnectedListedTerminal(1, State(9311));
    Exec("update FingerClient set usercount=5, recordcount=9 where ClientNumber=1");
    LoginUser.Power[10] = 1; // the device-communication area without its initialise item
    TParameterDialog without(op, "9311(T1)");
    without.Open();
    EXPECT_FALSE(without.initialiseAllowed);

    // 4 is the bit for initialise, added to 1 for the area: 1 | 4 = 5.
    LoginUser.Power[10] = 1 | 4;
    TParameterDialog with(op, "9311(T1)");
    with.Open();
    EXPECT_TRUE(with.initialiseAllowed);
    with.Defaults();
    EXPECT_EQ(with.values.E_pass, ShippedTerminalPassword);
    EXPECT_EQ(with.values.E_Sleep, "10");
    EXPECT_EQ(with.values.E_Wiegand, 1);
    EXPECT_EQ(with.values.E_wghead, "");
    // The one answer is used up by the first Initialise, which leaves usercount at 5; the second
    // finds none queued, goes ahead and zeroes both counts.
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_FALSE(with.Initialise()); // cancelled at the question
    EXPECT_EQ(Scalar("select usercount from FingerClient where ClientNumber=1").toInt(), 5);
    EXPECT_TRUE(with.Initialise());
    EXPECT_EQ(Scalar("select usercount from FingerClient where ClientNumber=1").toInt(), 0);
    EXPECT_EQ(Scalar("select recordcount from FingerClient where ClientNumber=1").toInt(), 0);
}

TEST_P(TerminalDialogsTest, AFailedReadOffersNoWriteAndARefusedThirdBlockIsAFailure)
{
    sim::Terminal &t = ConnectedListedTerminal(1, State(9321));
    // With block 0x32 silent the read fails and okAllowed stays false. Write then refuses even
    // when called directly: values that were not read must neither go out nor be recorded in
    // MachineInfo.dat.
    Silence(t, 0x32);
    TParameterDialog dialog(op, "9321(T1)");
    dialog.Open();
    EXPECT_FALSE(dialog.okAllowed);
    dialog.values.E_Sleep = "9";
    EXPECT_FALSE(dialog.Write());
    EXPECT_TRUE(Bodies(t, 0x31).empty());
    EXPECT_TRUE(Bodies(t, 0x33).empty());
    EXPECT_FALSE(QFile::exists(MachineInfo()));

    // Another terminal refuses its third block.
    ResetCurrentDevice(DeviceSession());
    sim::Terminal &third = ConnectedListedTerminal(2, State(9322));
    Refuse(third, 0x35);
    TParameterDialog refused(op, "9322(T2)");
    refused.Open();
    ASSERT_TRUE(refused.okAllowed);
    ASSERT_TRUE(refused.values.cbb1Enabled);
    ClearBoxes();
    EXPECT_FALSE(refused.Write());
    EXPECT_EQ(Boxes(), QStringList{"2:设置考勤机高级参数失败"});
    EXPECT_EQ(Bodies(third, 0x35).size(), 1u);
    EXPECT_FALSE(QFile::exists(MachineInfo())); // nothing recorded for a failed write
}

TEST_P(TerminalDialogsTest, BellsLoadUpToTheFirstEmptySlotAndSaveAllSixtyKeys)
{
    {
        IniFile file(MachineInfo());
        // The fourth time is empty, so loading stops there: three bells, and the 21:00 in slot 5
        // is not taken although it is complete.
        const char *times[] = {"08:00", "12:00", "17:30", "", "21:00"};
        for (int i = 1; i <= 5; ++i) {
            file.writeString("RingTime", QString("RingTime%1").arg(i), times[i - 1]);
            file.writeInteger("RingTime", QString("RingWeek%1").arg(i), 0x3E);
        }
    }
    TBellList list = LoadRingTimes(MachineInfo());
    EXPECT_EQ(list.bells.size(), 3);
    // RingTimes is the slot where loading stopped, here 4, not the number of bells. With the list
    // ended at slot 2 below it is 2 for one bell; with all 30 slots full it stays at 30.
    EXPECT_EQ(list.RingTimes, 4);

    IniFile(MachineInfo()).writeInteger("RingTime", "RingWeek2", 0); // a bell without weekdays ends the list
    TBellDialog dialog(op, MachineInfo());
    dialog.Load();
    ASSERT_EQ(dialog.rows.size(), 1);
    EXPECT_EQ(dialog.RingTimes, 2);
    EXPECT_EQ(dialog.T_Ringtime, "08:00");
    SaveRingTimes(MachineInfo(), dialog.rows);
    // Each save writes 30 times and 30 weekday masks, whatever the list holds, so the bells that
    // stood in slots 3 and 5 are blanked.
    EXPECT_EQ(KeysOf("RingTime").size(), 60);
    const IniFile saved(MachineInfo());
    EXPECT_EQ(saved.readString("RingTime", "RingTime3"), "");
    EXPECT_EQ(saved.readString("RingTime", "RingTime5"), "");
    EXPECT_EQ(saved.readInteger("RingTime", "RingWeek30", 7), 0);

    // Adding: a time that is none, a duplicate and a good one.
    struct Case
    {
        const char *time;
        bool added;
        const char *told;
    } cases[] = {
        {"25:00", false, "不是"}, {"08:00", false, "该打铃时间设置重复！"}, {"  :  ", false, nullptr}, {"09:15", true, nullptr}};
    // A null told means no box. A time field left blank is turned down silently, 08:00 is the one
    // row already there, and 09:15 makes the second.
    for (const Case &c : cases) {
        ClearBoxes();
        dialog.T_Ringtime = c.time;
        EXPECT_EQ(dialog.Add(), c.added) << c.time;
        if (c.told)
            EXPECT_EQ(op.informed.size(), 1) << c.time;
        else
            EXPECT_TRUE(op.informed.isEmpty()) << c.time;
    }
    EXPECT_EQ(dialog.rows.size(), 2);
}

// A list loaded full: the bySlot that deletions free are cleared on the terminal; the bell edited at
// OK is checked as on Add.
TEST_P(TerminalDialogsTest, AFullListClearsTheSlotsItsDeletionsFreed)
{
    sim::Terminal &t = ListedTerminal(1, State(9331));
    {
        IniFile file(MachineInfo());
        for (int i = 1; i <= 30; ++i) {
            // Distinct quarter hours, since equal times would be duplicates: slot 1 is 06:15, slot
            // 4 is 07:00, slot 30 is 13:30.
            file.writeString("RingTime", QString("RingTime%1").arg(i),
                             QString("%1:%2").arg(6 + i / 4, 2, 10, QChar('0')).arg((i % 4) * 15, 2, 10, QChar('0')));
            file.writeInteger("RingTime", QString("RingWeek%1").arg(i), 0x7F);
        }
    }
    TBellDialog dialog(op, MachineInfo());
    dialog.Load();
    ASSERT_EQ(dialog.rows.size(), 30);
    EXPECT_EQ(dialog.RingTimes, 30);

    dialog.T_Ringtime = "25:00";
    EXPECT_FALSE(dialog.Ok({0})); // refused as on Add: nothing saved, nothing sent
    EXPECT_TRUE(Bodies(t, 0x55).empty());

    EXPECT_TRUE(dialog.DeleteRows({28, 29}));
    dialog.T_Ringtime = "05:45";
    dialog.weekdays = 0x41;
    ASSERT_TRUE(dialog.Ok({0}));
    const auto sent = Bodies(t, 0x55);
    ASSERT_EQ(sent.size(), 29u); // 28 bells, then slot 29 cleared (the library takes no bell 30)
    // A bell goes out as slot, hour, minute, weekdays; a cleared slot is its number followed by
    // three zeros.
    EXPECT_EQ(sent[0], (sim::Bytes{1, 5, 45, 0x41}));
    EXPECT_EQ(sent[28], (sim::Bytes{29, 0, 0, 0}));
    const IniFile saved(MachineInfo());
    EXPECT_EQ(saved.readString("RingTime", "RingTime1"), "05:45");
    EXPECT_EQ(saved.readString("RingTime", "RingTime29"), "");
}

TEST_P(TerminalDialogsTest, MessagesForUnknownEmployeesAreRefusedAndDeletionsKeepTheListTrue)
{
    Exec("insert into Userinfo(Userid,UserCode,Name) values('1001','1001','Li')");
    sim::Terminal &t = ConnectedListedTerminal(1, State(9341));
    TMessageDialog dialog(op, "1[T1]");
    dialog.E_Userid = "4711";
    dialog.E_Text = "Hello";
    EXPECT_EQ(dialog.Add(), TMessageDialog::Focus::Userid);
    EXPECT_EQ(Boxes(), QStringList{"1:输入的人员编号不存在，请检查！"});
    dialog.E_Text.clear();
    dialog.E_Userid = "1001";
    EXPECT_EQ(dialog.Add(), TMessageDialog::Focus::Text);
    EXPECT_TRUE(Bodies(t, 0x57).empty()); // nothing reached the terminal

    dialog.SetKind(1);
    EXPECT_EQ(dialog.E_Userid, "0");
    dialog.SetKind(0);
    EXPECT_EQ(dialog.E_Userid, "0"); // back to private keeps the text: a public message
    dialog.E_Text = "To all";
    ClearBoxes();
    EXPECT_EQ(dialog.Add(), TMessageDialog::Focus::None);
    EXPECT_EQ(Boxes(), QStringList{"1:增加消息成功！"});
    const auto added = Bodies(t, 0x57);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(sim::Bytes(added[0].begin(), added[0].begin() + 5), (sim::Bytes{0, 0, 0, 0, 0})); // employee 0: public

    // Three messages on the terminal and in the list; the second refuses its delete.
    sim.Locked([&] {
        t.state.blocks.messages = {{1, {1}}, {2, {2}}, {3, {3}}};
        // Takes the place of the terminal's delete: message 2 is refused, and so is an id that is
        // not there, since erase then returns 0. The test for an empty body must come first,
        // because body[0] is read after it.
        t.SetHandler(0x59, [](sim::Terminal &term, const sim::Frame &f) {
            const bool ok = !f.body.empty() && f.body[0] != 2 && term.state.blocks.messages.erase(f.body[0]) == 1;
            return std::vector<sim::Reply>{term.Answer(f, {}, ok ? 0 : 1)};
        });
        return 0;
    });
    TMemTable &messages = DM->MemMessage;
    // Closed and opened to start from an empty table, since the Add above may have put a row in
    // it; the counts below rely on that.
    messages.close();
    messages.open();
    for (int id : {1, 2, 3}) {
        messages.append();
        messages.setValue("Message_id", id);
        messages.setValue("Ucode", "0");
        messages.post();
    }
    ClearBoxes();
    // Deleting stops at the first refusal: 1 goes, 2 is refused and 3 is not tried, so both sides
    // keep 2 and 3. A row leaves the list once the terminal has accepted the delete of its
    // message.
    EXPECT_FALSE(dialog.DeleteSelected({1, 2, 3}));
    EXPECT_EQ(Boxes(), QStringList{"2:删除消息失败！"});
    EXPECT_EQ(sim.Locked([&] { return t.state.blocks.messages.size(); }), 2u);
    EXPECT_FALSE(messages.locate("Message_id", {1})); // gone on the terminal, gone from the list
    EXPECT_TRUE(messages.locate("Message_id", {2}));
    EXPECT_TRUE(messages.locate("Message_id", {3}));

    // A refused delete-all keeps the list; an accepted one empties it.
    ClearBoxes();
    // The first handler is still in place: delete-all sends 255, no message has that id, and so it
    // is refused.
    EXPECT_FALSE(dialog.DeleteAll());
    EXPECT_EQ(messages.recordCount(), 2);
    sim.Locked([&] {
        t.SetHandler(0x59, [](sim::Terminal &term, const sim::Frame &f) {
            term.state.blocks.messages.clear();
            return std::vector<sim::Reply>{term.Answer(f, {})};
        });
        return 0;
    });
    EXPECT_TRUE(dialog.DeleteAll());
    EXPECT_EQ(messages.recordCount(), 0);
    EXPECT_EQ(Bodies(t, 0x59).back(), sim::Bytes{255});
}

TEST_P(TerminalDialogsTest, StatusSwitchEntriesAndWeekdays)
{
    sim::Terminal &bySlot = ConnectedListedTerminal(1, State(9351, "YU38X"));
    TStatusSwitchDialog byEntry(op, "9351(T1)");
    EXPECT_FALSE(byEntry.Set()); // no entry chosen
    byEntry.C_sn = 0;
    EXPECT_FALSE(byEntry.Set()); // no state chosen
    EXPECT_TRUE(Bodies(bySlot, 0x21).empty());
    byEntry.values.C_Status = 2;
    // Both ends of the range: the index counts from 0 and the terminal's entry number from 1, so 0
    // goes out as 1 and 15 as 16.
    for (int entry : {0, 15}) {
        byEntry.C_sn = entry;
        ASSERT_TRUE(byEntry.Set());
        EXPECT_EQ(Bodies(bySlot, 0x21).back()[0], entry + 1);
    }
    EXPECT_TRUE(byEntry.Get());
    EXPECT_EQ(Bodies(bySlot, 0x20).back().back(), 16);
    ResetCurrentDevice(DeviceSession());

    sim::Terminal &week = ConnectedListedTerminal(2, State(9352));
    TWeekStatusSwitchDialog byDay(op, "9352(T2)");
    EXPECT_FALSE(byDay.Set());
    byDay.values.C_Status[0] = 1;
    byDay.values.DateTimePicker[0] = QTime(7, 0);
    byDay.values.DateTimePicker[1] = QTime(8, 30);
    byDay.values.DateTimePicker[2] = QTime(12, 0); // period 2 has no state
    byDay.values.DateTimePicker[3] = QTime(13, 0);
    for (int day : {0, 6}) {
        byDay.C_sn = day;
        ASSERT_TRUE(byDay.Set());
        const sim::Bytes sent = Bodies(week, 0x69).back();
        // Unlike the entry number above, the day goes out as the index itself, 0 and 6.
        EXPECT_EQ(sent[0], day);
        // Five bytes per period: start hour and minute, end hour and minute, state. Period 2 is
        // five zeros because it has no state, although its pickers say 12:00 to 13:00.
        EXPECT_EQ(sim::Bytes(sent.begin() + 1, sent.begin() + 11), (sim::Bytes{7, 0, 8, 30, 1, 0, 0, 0, 0, 0}));
    }
}

TEST_P(TerminalDialogsTest, NetworkSettingsChangeOnlyTheTickedFields)
{
    sim::Terminal &t = ConnectedListedTerminal(1, State(9361));
    std::array<std::uint8_t, 27> net{};
    // Each byte holds its offset plus 1, so the texts below show which bytes a field is taken
    // from: Edit1 is bytes 0 to 3, Edit4 is 8 to 13, and Edit7 is 23 and 24, high byte first.
    for (std::size_t k = 0; k < net.size(); ++k)
        net[k] = static_cast<std::uint8_t>(k + 1);
    net[25] = 0;
    ASSERT_TRUE(SetDeviceNetConfig(DeviceSession(), "1(T1)", net));
    const std::optional<TNetConfig> read = GetDeviceNetConfig(DeviceSession(), "1(T1)");
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, net);
    // Forgets the block sent by SetDeviceNetConfig, so that the 0x3B bodies counted below are the
    // dialog's own.
    sim.Locked([&] {
        t.received.clear();
        return 0;
    });

    TNetworkDialog dialog(op, "1(T1)");
    dialog.Fill(*read);
    EXPECT_EQ(dialog.Edit1, "1.2.3.4");
    EXPECT_EQ(dialog.Edit4, "09-0A-0B-0C-0D-0E");
    EXPECT_EQ(dialog.MacPrefixText(), "09-0A-0B-");
    EXPECT_EQ(dialog.Edit7, QString::number(24 * 256 + 25));
    EXPECT_TRUE(dialog.Save()); // nothing ticked: only closes
    EXPECT_TRUE(Bodies(t, 0x3B).empty());

    // Each case points at one tick box and its editor in dialog, with a text that must be turned
    // down: two parts of an address, an address of all ones, five hardware address groups where
    // six are needed, and a number above 65535.
    struct Refused
    {
        bool *box;
        QString *editor;
        const char *text;
        TNetworkDialog::Field field;
    } refused[] = {{&dialog.CB1, &dialog.Edit1, "10.1", TNetworkDialog::Field::Edit1},
                   {&dialog.CB2, &dialog.Edit2, "255.255.255.255", TNetworkDialog::Field::Edit2},
                   {&dialog.CB4, &dialog.Edit4, "09-0A-0B-0C-0D", TNetworkDialog::Field::Edit4},
                   {&dialog.CB7, &dialog.Edit7, "70000", TNetworkDialog::Field::Edit7}};
    for (const Refused &r : refused) {
        // Text and tick are put back after each case, so the next one fails because of its own
        // field.
        const QString kept = *r.editor;
        *r.box = true;
        *r.editor = r.text;
        ClearBoxes();
        EXPECT_FALSE(dialog.Save()) << r.text;
        EXPECT_EQ(dialog.focus, r.field) << r.text;
        EXPECT_EQ(op.informed.size(), 1);
        *r.box = false;
        *r.editor = kept;
    }
    EXPECT_TRUE(Bodies(t, 0x3B).empty());

    dialog.CB1 = true;
    dialog.Edit1 = "192.168.1.50";
    dialog.CB7 = true;
    dialog.Edit7 = "5011";
    ClearBoxes();
    ASSERT_TRUE(dialog.Save());
    EXPECT_EQ(Boxes(), QStringList{"1:设置网络参数成功，需要重新启动考勤机！"});
    const auto written = Bodies(t, 0x3B);
    ASSERT_EQ(written.size(), 1u);
    // Starts from the block read, so each byte of a field without a tick must come back as it was,
    // not as zero.
    sim::Bytes expected(net.begin(), net.end());
    expected[0] = 192, expected[1] = 168, expected[2] = 1, expected[3] = 50;
    expected[23] = 5011 >> 8, expected[24] = 5011 & 0xFF;
    EXPECT_EQ(sim::Bytes(written[0].begin(), written[0].begin() + 27), expected);
    EXPECT_EQ(Scalar("select IPAddress from FingerClient where Clientid=9361").toString(), "192.168.1.50");

    // A server address the terminal refuses fails the save; the network block is not sent.
    Refuse(t, 0x0B);
    TNetworkDialog url(op, "1(T1)");
    url.Fill(*read);
    url.chk1 = url.chk2 = true;
    url.edt1 = "att.example.com";
    url.edt2 = "10.0.0.1";
    ClearBoxes();
    EXPECT_FALSE(url.Save());
    EXPECT_EQ(Boxes(), QStringList{"2:设置网络参数失败！"});
    EXPECT_EQ(Bodies(t, 0x0B).size(), 1u);
    // Still the one from the successful save above: bodies add up over the rest of the test.
    EXPECT_EQ(Bodies(t, 0x3B).size(), 1u);

    // A server address ticked alone goes with the DNS this dialog read, never with what an earlier
    // dialog typed: this one read none, so nothing is sent.
    TNetworkDialog fresh(op, "1(T1)");
    fresh.Fill(*read);
    fresh.chk1 = true;
    fresh.edt1 = "att.example.com";
    ClearBoxes();
    EXPECT_FALSE(fresh.Save());
    EXPECT_EQ(Bodies(t, 0x0B).size(), 1u);

    // The Wi-Fi modes cannot be read from these terminals: back to the first mode.
    url.ModeChanged(3);
    EXPECT_EQ(url.CB6_Flag, 0);
    EXPECT_FALSE(url.wifiEnabled);
    EXPECT_TRUE(op.informed.last().endsWith(QString::fromUtf8("该机型无此功能")));
}

TEST_P(TerminalDialogsTest, TheInformationDialogShowsCountsAddressesAndNoStrayPicture)
{
    auto state = State(9371, "J8QEX");
    state.users = 12;
    state.cards = 3;
    sim::Terminal &t = ConnectedListedTerminal(1, state);
    std::array<std::uint8_t, 27> net{};
    net[0] = 10, net[1] = 0, net[2] = 0, net[3] = 7;
    net[8] = 0x00, net[9] = 0x1B, net[10] = 0xC9, net[11] = 0x01, net[12] = 0x02, net[13] = 0xAB;
    ASSERT_TRUE(SetDeviceNetConfig(DeviceSession(), "1(T1)", net));
    TUnitInfoDialog dialog(op, "1(T1)");
    ASSERT_TRUE(dialog.Get());
    EXPECT_EQ(dialog.info.Edit[0], "12");
    EXPECT_EQ(dialog.info.Edit[3], "3");
    EXPECT_EQ(dialog.info.L_mtype, "J8QEX");
    EXPECT_FALSE(dialog.info.Edit[7].isEmpty()); // the serial number
    EXPECT_EQ(dialog.info.Edit[8], "10.0.0.7");
    // Lower-case digits here, where the network dialog shows a hardware address in upper case.
    EXPECT_EQ(dialog.info.Edit[9], "00-1b-c9-01-02-ab");
    EXPECT_EQ(dialog.info.picture, QString()); // no picture delivered for it here

    // Silence on 0x3A alone makes the whole Get fail, although the same call worked above.
    Silence(t, 0x3A);
    ClearBoxes();
    EXPECT_FALSE(dialog.Get());
    EXPECT_TRUE(Boxes().contains("2:获取终端信息失败！"));
}

// The TEST_P bodies run only through this instantiation, once per kind of database;
// LimitsWhileTyping is a plain TEST and runs once.
STLX_BOTH_KINDS(TerminalDialogsTest);

} // namespace
