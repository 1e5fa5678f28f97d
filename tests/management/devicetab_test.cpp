// The device tab over the real device library, simulated terminals on loopback, the dashboard bridge
// with a page on a real WebSocket, and both databases: the list by operator and group, ticks and
// buttons, deleting terminals, the single-terminal commands, device groups, the device selection and
// the real-time monitor with the scheduled download.
#include "devicetab_fixture.h"

#include "core/ribbondeclaration.h"
#include "core/settings.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/deviceoperations.h"
#include "management/devices/devicegroups.h"

using namespace stlx;

namespace {

// Builds the expected states from TerminalButtons() rather than from a list typed here. The whole
// hashes are compared, so a button missing from the tab's answer fails just as one with the wrong
// state does.
QHash<QString, bool> AllButtons(bool on)
{
    QHash<QString, bool> states;
    for (const QString &b : TerminalButtons())
        states.insert(b, on);
    return states;
}

// A rights word with one bit cleared and all the others set, for instance AllBut(3) = ~8 = -9 and
// AllBut(8) = ~256 = -257. With such a word a refusal can only come from the cleared bit.
constexpr std::int32_t AllBut(int bit)
{
    return ~(1 << bit);
}

} // namespace

// The states depend on the number of ticks in three steps: 0, exactly 1, and more than 1. 2 is the
// edge of the last step, and 45 shows that a larger number changes nothing more.
TEST(DeviceTabButtons, OneTickEnablesAllTenSeveralAllButModifyAndParameters)
{
    EXPECT_EQ(TerminalButtonStates(0), AllButtons(false));
    EXPECT_EQ(TerminalButtonStates(1), AllButtons(true));
    QHash<QString, bool> several = AllButtons(true);
    several["S_ModifyC"] = false;
    several["S_Set"] = false;
    EXPECT_EQ(TerminalButtonStates(2), several);
    EXPECT_EQ(TerminalButtonStates(45), several);
}

TEST(DeviceTabRights, MenuItemsWithoutABitOfTheirOwnFollowTheNetworkOrParameterRight)
{
    // There is no fixture here to reset the global LoginUser, so the test keeps a copy and puts it
    // back at the end for the tests that follow.
    const TLoginUser saved = LoginUser;
    LoginUser = TLoginUser();
    LoginUser.Name = "CLERK";
    LoginUser.Power.fill(-1);
    for (const char *item : {"S_Setlan", "S_updatever", "dxbrbtn1", "S_tempRecord", "S_set2", "S_Restore", "S_SyncTime"})
        EXPECT_TRUE(DeviceCommandAllowed(item)) << item;
    // Only bit 8 of word 10 is missing. These items must all be refused through it, while S_set2
    // stays allowed, which shows that it hangs on a different bit.
    LoginUser.Power[10] = AllBut(8);
    for (const char *item : {"S_Setlan", "S_OpenDoor", "S_updatever", "dxbrbtn1", "dxbrbtn2", "dxbrlrgbtn1", "dxbrbtn4",
                             "S_switchstatus", "S_tempRecord"})
        EXPECT_FALSE(DeviceCommandAllowed(item)) << item;
    EXPECT_TRUE(DeviceCommandAllowed("S_set2"));
    // The assignment replaces the whole word, so bit 8 is granted again and only bit 3 is missing.
    // S_set2 and S_Set now fall together, and S_All is untouched.
    LoginUser.Power[10] = AllBut(3);
    EXPECT_FALSE(DeviceCommandAllowed("S_set2"));
    EXPECT_FALSE(DeviceCommandAllowed("S_Set"));
    EXPECT_TRUE(DeviceCommandAllowed("S_All"));
    LoginUser = saved;
}

// Each row of the command table names the ribbon item whose right it needs; that right alone decides.
TEST(DeviceTabRights, EveryTerminalCommandNeedsTheRightItsRowNames)
{
    const TLoginUser saved = LoginUser;
    LoginUser = TLoginUser();
    LoginUser.Name = "CLERK";
    // Walks the command table itself, so a row added later is tested without a change here. The
    // trace names the row in a failure message, since every row runs the same checks.
    for (const TTerminalCommand &command : TerminalCommands()) {
        SCOPED_TRACE(command.item);
        // The row holds only the name of the ribbon item. Its right, a word and a bit in
        // LoginUser.Power, comes from the item's declaration, so the lookup must succeed before
        // anything below can be read.
        const TRibbonItemDeclaration *owner = FindRibbonItem(QString::fromLatin1(command.rightOf));
        ASSERT_NE(owner, nullptr);
        ASSERT_NE(owner->right.word, 0);
        // Grants everything again on each pass, because the row before left its word at 0 and that
        // would refuse later rows for the wrong reason.
        LoginUser.Power.fill(-1);
        EXPECT_TRUE(DeviceCommandAllowed(command.item));
        // First only the named bit is taken away, which proves that the other bits don't matter
        // when it is missing. Then the whole word goes to 0, which must refuse as well.
        LoginUser.Power[owner->right.word] = AllBut(owner->right.bit);
        EXPECT_FALSE(DeviceCommandAllowed(command.item));
        LoginUser.Power[owner->right.word] = 0;
        EXPECT_FALSE(DeviceCommandAllowed(command.item));
    }
    LoginUser = saved;
}

// Adds nothing to the fixture. It gives these tests a suite name of their own, which the macro
// after them needs to run each one on both kinds of database.
class DeviceListTest : public DeviceTabTest
{
};

TEST_P(DeviceListTest, AdminInAnyCaseSeesEveryTerminalOthersTheirOwnAndAGroupOnlyItsOwn)
{
    Exec("insert into DeviceGroup (devicegroupname, supdevicegroupid) values ('Gate', 0)");
    // The database assigns the group's id, so it is read back by name and not assumed.
    const int gate = Scalar("select devicegroupid from DeviceGroup where devicegroupname='Gate'").toInt();
    AddRow(1, gate);
    AddRow(2, -1);
    AddRow(3, gate);
    // Operator 7 gets terminals 3 and 2, in that order, and operator 8 gets terminal 1. The list
    // is expected as 2, 3, so it must not simply follow the order of assignment.
    Exec("insert into OPClient (Opid, ClientNumber) values (7, 3)");
    Exec("insert into OPClient (Opid, ClientNumber) values (7, 2)");
    Exec("insert into OPClient (Opid, ClientNumber) values (8, 1)");

    for (const char *name : {"ADMIN", "admin", "Admin"}) {
        LogIn(name, 1, -1);
        tab->LoadTerminalList(std::nullopt);
        EXPECT_EQ(Listed(), QStringList({"1", "2", "3"})) << name;
    }
    // A fresh list has every terminal ticked.
    EXPECT_EQ(tab->TickedCount(), 3);
    // The tab reports the states through buttonsChanged, which the fixture stores in buttons.
    // Three ticks give the state for several: all on but S_ModifyC and S_Set.
    EXPECT_EQ(buttons, TerminalButtonStates(3));
    tab->LoadTerminalList(gate);
    EXPECT_EQ(Listed(), QStringList({"1", "3"}));

    LogIn("CLERK", 7, -1);
    tab->LoadTerminalList(std::nullopt);
    EXPECT_EQ(Listed(), QStringList({"2", "3"}));
    // Operator and group narrow the list together: the group has 1 and 3, the operator has 2 and
    // 3, so only 3 is left.
    tab->LoadTerminalList(gate);
    EXPECT_EQ(Listed(), QStringList({"3"}));

    // An empty group: no terminal, all ten buttons off.
    Exec("insert into DeviceGroup (devicegroupname, supdevicegroupid) values ('Empty', 0)");
    tab->LoadTerminalList(Scalar("select devicegroupid from DeviceGroup where devicegroupname='Empty'").toInt());
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_EQ(buttons, AllButtons(false));
}

TEST_P(DeviceListTest, TicksFromTheTabAndFromThePageSetTheButtonsAndReachThePage)
{
    AddRow(1, -1);
    AddRow(2, -1);
    tab->LoadTerminalList(std::nullopt);
    // The host creates this client when the bridge loads the page and replaces it on another load,
    // so the pointer holds only until then. The socket opens in the event loop, and a message sent
    // before it is connected would be lost.
    DevicePageClient *page = host.pages[DashboardPage::Device].get();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return page->connected(); }));

    tab->SetTick(2, false);
    EXPECT_EQ(buttons, AllButtons(true)); // one tick: S_ModifyC and S_Set too
    ASSERT_TRUE(WaitUntil([&] { return page->commands().contains("send/carddeviceupdate"); }));

    // The page unticks the other terminal: none ticked, all off.
    page->send(QJsonObject{{"cmd", "send/changeState"}, {"data", QJsonObject{{"id", "1"}, {"data", "0"}}}});
    // The message passes through a real socket and is handled in the event loop. WaitUntil keeps
    // that loop running for up to five seconds, so a check straight after sending would come too
    // early.
    ASSERT_TRUE(WaitUntil([&] { return tab->TickedCount() == 0; }));
    EXPECT_EQ(buttons, AllButtons(false));

    // From no ticks the inversion gives two. After one is taken away, TickAll must again give two:
    // it sets every tick and doesn't turn them over.
    tab->InvertTicks();
    EXPECT_EQ(tab->TickedCount(), 2);
    tab->SetTick(1, false);
    tab->TickAll();
    EXPECT_EQ(tab->TickedCount(), 2);
    EXPECT_EQ(buttons, TerminalButtonStates(2));

    // A right click makes the terminal current and opens the menu.
    page->send(QJsonObject{{"cmd", "send/rightClick"}, {"data", QJsonObject{{"id", "2"}}}});
    ASSERT_TRUE(WaitUntil([&] { return !host.calls.isEmpty(); }));
    // The fixture's menu callback adds the number of the record where MemDeviceCard stands. "menu
    // 2" therefore proves that the terminal was made current before the menu opened, not after.
    EXPECT_EQ(host.calls, QStringList({"menu 2"}));
}

TEST_P(DeviceListTest, DeletingFortyFiveTerminalsListsTenTwoPerLineAndRemovesEverything)
{
    // Each terminal gets a row in UserPower and in OPClient, so the counts at the end show that
    // its dependent rows go with it. Terminal 46 gets neither, which is why both tables must end
    // up empty.
    for (int n = 1; n <= 45; ++n) {
        AddRow(n, -1);
        Exec("insert into UserPower (Userid, ClientNumber, PowerFlag) values ('1', :n, 0)", {{"n", n}});
        Exec("insert into OPClient (Opid, ClientNumber) values (1, :n)", {{"n", n}});
    }
    AddRow(46, -1);
    tab->LoadTerminalList(std::nullopt);
    tab->SetTick(46, false);

    // Cancelled: nothing happens.
    op.answers.push_back(SureAnswer{false, false, false});
    // The queued answer refuses this first question only. The next call finds no queued answer and
    // goes ahead, because the scripted operator then agrees. Both questions are counted in
    // op.asked.
    EXPECT_FALSE(tab->DeleteTickedTerminals());
    EXPECT_EQ(Scalar("select count(*) from FingerClient").toInt(), 46);

    ASSERT_TRUE(tab->DeleteTickedTerminals());
    ASSERT_EQ(op.asked.size(), 2);
    // Both %1 in an entry are replaced by the same number. An odd entry ends with a comma and an
    // even one with a line break, so the text begins "1(T1) , 2(T2)" and a new line. After ten
    // entries the dots stand for the other 35.
    QString list;
    for (int n = 1; n <= 10; ++n)
        list += QString("%1(T%1)").arg(n) + (n % 2 == 0 ? "\r\n" : " , ");
    const QString expected = FormatText(TranslateText("Message", "Msg00", "本操作将处理所有选择的机器：%s确定要继续吗？"),
                                        {"\r\n" + list + "......\r\n"});
    EXPECT_EQ(op.asked[1], SureBoxCaption + "|" + expected);
    EXPECT_EQ(Listed(), QStringList({"46"}));
    EXPECT_EQ(Scalar("select count(*) from FingerClient").toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from UserPower").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from OPClient").toInt(), 0);
    // The log gets one line per terminal, not one per batch: 45 lines in all, and exactly one for
    // terminal 45. The cancelled attempt must not have added any.
    const QString logLine = TranslateText("Resource", "WriteOPLog17", "删除终端") + " 45";
    EXPECT_EQ(Scalar("select count(*) from Oplog where Oplog=:t", {{"t", logLine}}).toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from Oplog").toInt(), 45);
    EXPECT_EQ(buttons, AllButtons(false));

    // Nothing ticked: "Msg40" and nothing asked.
    tab->SetTick(46, false);
    // The check for ticks comes before the confirmation, so the operator is informed and not asked
    // to confirm an empty list.
    EXPECT_FALSE(tab->DeleteTickedTerminals());
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|" + TranslateText("Message", "Msg40", "尚未选择考勤机！"));
}

TEST_P(DeviceListTest, AddingProposesTheNextNumberAndModifyingNeedsExactlyOneTick)
{
    int proposed = 0, modified = 0;
    tab->addTerminalDialog = [&](int n) { proposed = n; };
    tab->modifyTerminalDialog = [&](int n) { modified = n; };
    // With no terminal in the table the proposal is 1. With 4 and 17 it is 18, one above the
    // highest, and the gaps below stay unused. The list isn't loaded again in between, so the
    // number comes from the database.
    tab->AddTerminal();
    EXPECT_EQ(proposed, 1);
    AddRow(4, -1);
    AddRow(17, -1);
    tab->AddTerminal();
    EXPECT_EQ(proposed, 18);

    tab->LoadTerminalList(std::nullopt);
    // Both terminals are ticked after the load, so it is unclear which one to modify and the
    // dialog must not open. Taking the tick from 4 leaves 17 as the one choice.
    EXPECT_FALSE(tab->ModifyTerminal());
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|" + TranslateText("Message", "Msg52", "请只选择一个考勤机！"));
    tab->SetTick(4, false);
    ASSERT_TRUE(tab->ModifyTerminal());
    EXPECT_EQ(modified, 17);
    // QryDeviceCard must also stand on the chosen terminal, not only the number given to the
    // callback.
    EXPECT_EQ(DM->QryDeviceCard.fieldByName("ClientNumber").asInteger(), 17);
}

TEST_P(DeviceListTest, ARecordDownloadWithTheStartAfterTheEndDoesNothing)
{
    AddRow(1, -1);
    tab->LoadTerminalList(std::nullopt);
    // The start is one day after the end. The command must give up before the confirmation and
    // without a message, so both lists of the scripted operator stay empty.
    tab->setRecordDownloadFilter({QDate(2026, 12, 5), QDate(2026, 12, 4), "12"});
    EXPECT_FALSE(tab->RunBatchCommand("S_ReadRecord"));
    EXPECT_TRUE(op.asked.isEmpty());
    EXPECT_TRUE(op.informed.isEmpty());
}

STLX_BOTH_KINDS(DeviceListTest);

class TerminalCommandTest : public DeviceTabTest
{
protected:
    // The state in which a command must leave the device session, whether it succeeded or failed:
    // no device index, SID at -1 and no link. A dialog opened during a command sees an index above
    // 0 instead.
    bool Reset() const
    {
        return DeviceSession().terminal.devIndex == 0 && DeviceSession().terminal.SID == -1 && !DeviceSession().terminal.IsLinked;
    }
};

TEST_P(TerminalCommandTest, OpenDoorOnAnsweringAndSilentTerminalsEndsResetIdleAndEnabled)
{
    sim::Terminal &good = DialledTerminal(1, State(8101));
    sim::Terminal &silent = DialledTerminal(2, State(8102));
    // The second terminal takes the connection and receives 0x5E, but never answers it. The set is
    // changed under the simulator's lock because the simulator may be reading it at the same time.
    sim.Locked([&] {
        silent.silent.insert(0x5E);
        return 0;
    });
    tab->LoadTerminalList(std::nullopt);
    QStringList doorButton;
    // Records each switch of a menu item in order, "-" for off and "+" for on. The door item must
    // go off while the command runs and come back afterwards.
    tab->setItemEnabled = [&](const QString &item, bool on) { doorButton << item + (on ? "+" : "-"); };

    ASSERT_TRUE(tab->SelectTerminal(1));
    EXPECT_TRUE(tab->RunTerminalCommand("S_OpenDoor"));
    EXPECT_EQ(Bodies(good, 0x5E).size(), 1u);
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|" + TranslateText("Message", "Msg6", "软件开门成功"));
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.busy);
    EXPECT_TRUE(Reset());
    EXPECT_EQ(doorButton, QStringList({"S_OpenDoor-", "S_OpenDoor+"}));

    op.informed.clear();
    ASSERT_TRUE(tab->SelectTerminal(2));
    EXPECT_FALSE(tab->RunTerminalCommand("S_OpenDoor"));
    // The command went out exactly once, so a missing answer doesn't lead to a second attempt at
    // opening the door.
    EXPECT_EQ(Bodies(silent, 0x5E).size(), 1u);
    EXPECT_FALSE(op.informed.contains(MsgBoxCaption + "|" + TranslateText("Message", "Msg6", "软件开门成功")));
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.busy);
    EXPECT_TRUE(Reset());
}

TEST_P(TerminalCommandTest, AFaceTerminalsFailedPreparationStillEndsIdle)
{
    DialledTerminal(1, State(8201));
    // Changes the type before the list is loaded, so that the tab takes the terminal for a face
    // terminal. Its preparation then fails, and the dialog must not open, but the busy state and
    // the session must still be cleared.
    Exec("update FingerClient set DeviceType=1");
    tab->LoadTerminalList(std::nullopt);
    int opened = 0;
    tab->setDialogOpener(toUnitInfo, [&](const TOperationAnswer &) { ++opened; });
    ASSERT_TRUE(tab->SelectTerminal(1));
    EXPECT_FALSE(tab->RunTerminalCommand("S_UnitInfo"));
    EXPECT_EQ(opened, 0);
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.busy);
    EXPECT_TRUE(Reset());
}

TEST_P(TerminalCommandTest, ADialogOpensOnTheConnectedTerminalWithBusyFlagHeldWhereItMust)
{
    DialledTerminal(1, State(8301));
    tab->LoadTerminalList(std::nullopt);
    std::vector<std::pair<bool, int>> seen;
    QString machineId;
    // The opener runs in the middle of the command, the only moment when the held state can be
    // seen. It is stored here and checked after the command has ended and reset everything.
    tab->setDialogOpener(toUnitInfo, [&](const TOperationAnswer &) {
        seen.push_back({BusyFlag, DeviceSession().terminal.devIndex});
    });
    tab->setDialogOpener(toMachineNumber, [&](const TOperationAnswer &answer) {
        seen.push_back({BusyFlag, DeviceSession().terminal.devIndex});
        machineId = answer.machineId;
    });
    ASSERT_TRUE(tab->RunTerminalCommand("S_UnitInfo"));
    ASSERT_TRUE(tab->RunTerminalCommand("dxbrbtn1"));
    ASSERT_EQ(seen.size(), 2u);
    // The two dialogs differ in the flag alone: S_UnitInfo runs with BusyFlag held and dxbrbtn1
    // with it released. Both need the terminal connected, so the index is above 0 in each.
    EXPECT_TRUE(seen[0].first);
    EXPECT_GT(seen[0].second, 0);
    EXPECT_FALSE(seen[1].first);
    EXPECT_GT(seen[1].second, 0);
    EXPECT_EQ(machineId, "8301"); // the dialog gets what the first step read
    EXPECT_FALSE(BusyFlag);
    EXPECT_TRUE(Reset());
}

TEST_P(TerminalCommandTest, ClearingAdminsCancelledNeverConnects)
{
    sim::Terminal &t = DialledTerminal(1, State(8401, "B3")); // a model whose administrators can be cleared
    tab->LoadTerminalList(std::nullopt);
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_FALSE(tab->RunTerminalCommand("S_ClearMG"));
    EXPECT_EQ(op.asked.size(), 1);
    // A connection started in spite of the refusal would show up only once messages are processed.
    // The short wait gives it that chance, as otherwise the next check could pass too soon.
    DelayWithMessages(100);
    EXPECT_FALSE(sim.Locked([&] { return t.connected || !t.received.empty(); }));

    EXPECT_TRUE(tab->RunTerminalCommand("S_ClearMG"));
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|" + TranslateText("Message", "Msg164", "清除管理员成功"));
}

TEST_P(TerminalCommandTest, WithoutTheNetworkRightNoFirmwareUploadStartsFromMenuOrPage)
{
    sim::Terminal &t = DialledTerminal(1, State(8501));
    tab->LoadTerminalList(std::nullopt);
    // The list was loaded as administrator and stays in place, so the terminal is still there and
    // the refusal comes from the missing bit 8 alone.
    LogIn("CLERK", 1, AllBut(8));
    EXPECT_FALSE(tab->RunTerminalCommand("S_updatever"));
    EXPECT_EQ(op.informed.last(), MsgBoxCaption + "|" + TranslateText("Resource", "Information14", "没有操作权限！"));

    // The page's door and information requests are refused alike.
    DevicePageClient *page = host.pages[DashboardPage::Device].get();
    ASSERT_TRUE(WaitUntil([&] { return page->connected(); }));
    page->send(QJsonObject{{"cmd", "send/opendoor"}, {"deviceno", "1"}});
    page->send(QJsonObject{{"cmd", "send/deviceInfo"}, {"id", "1"}});
    // Nothing is expected to happen, so there is no condition to wait for. A fixed time is given
    // in which a request wrongly let through would reach the terminal.
    DelayWithMessages(300);
    EXPECT_TRUE(op.filters.isEmpty()); // no firmware file was asked for
    EXPECT_FALSE(sim.Locked([&] { return t.connected || !t.received.empty(); }));

    // With the right the page's door request opens the door.
    LogIn(AdminOperatorName, 1, -1);
    page->send(QJsonObject{{"cmd", "send/opendoor"}, {"deviceno", "1"}});
    ASSERT_TRUE(WaitUntil([&] { return Bodies(t, 0x5E).size() == 1; }));
    // The terminal receives the command before the success message is shown, so the message needs
    // a wait of its own. op.informed already holds the earlier refusal, which is why its last
    // entry is compared and not just its presence.
    ASSERT_TRUE(WaitUntil(
        [&] { return !op.informed.isEmpty() && op.informed.last().endsWith(TranslateText("Message", "Msg6", "软件开门成功")); }));
    EXPECT_FALSE(BusyFlag);
}

TEST_P(TerminalCommandTest, TheSelectionRunsTheOperationOnlyWhenLeftWithOk)
{
    sim::Terminal &t = DialledTerminal(1, State(8601));
    int shown = 0;
    // Stands in for the selection dialog: it loads the list, which ticks the terminal, and returns
    // how the dialog was left. The inner function outlives this call, so it must hold its own copy
    // of ok; a reference would be left dangling.
    const auto closeWith = [&](bool ok) {
        return [&, ok] {
            ++shown;
            tab->LoadTerminalList(std::nullopt);
            return ok;
        };
    };
    // Left without OK: the dialog was shown, but the batch didn't even ask for confirmation, and
    // the device page is loaded afterwards.
    EXPECT_FALSE(tab->RunOnSelectedTerminals(doSyncTime, closeWith(false)));
    EXPECT_TRUE(op.asked.isEmpty());
    EXPECT_TRUE(bridge->DevicePageLoaded());
    EXPECT_TRUE(tab->RunOnSelectedTerminals(doSyncTime, closeWith(true)));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(op.asked.size(), 1); // the batch's own confirmation
    // The clock was set: the batch wrote its line for the terminal.
    EXPECT_EQ(Scalar("select count(*) from Oplog where Oplog like '%1(T1)'").toInt(), 1);
    EXPECT_TRUE(sim.Locked([&] { return t.connected || !t.received.empty(); }));
}

STLX_BOTH_KINDS(TerminalCommandTest);

class DeviceGroupTest : public DeviceTabTest
{
};

TEST_P(DeviceGroupTest, NamesStayUniqueAndDeletingReleasesTheTerminalsById)
{
    int gate = 0, yard = 0, inner = 0;
    ASSERT_EQ(AddDeviceGroup("Gate", 1, &gate), GroupChange::Done);
    ASSERT_EQ(AddDeviceGroup("Yard", 1, &yard), GroupChange::Done);
    // Names are unique across the whole tree, not just under one parent: "Gate" stands under 1 and
    // is refused under yard too. An empty name, or a rename to the same name, counts as nothing to
    // do and not as a duplicate.
    EXPECT_EQ(AddDeviceGroup("Gate", yard), GroupChange::Duplicate);
    EXPECT_EQ(AddDeviceGroup("", yard), GroupChange::Nothing);
    EXPECT_EQ(RenameDeviceGroup(yard, "Yard", "Gate"), GroupChange::Duplicate);
    EXPECT_EQ(RenameDeviceGroup(yard, "Yard", "Yard"), GroupChange::Nothing);
    ASSERT_EQ(RenameDeviceGroup(yard, "Yard", "Back yard"), GroupChange::Done);
    EXPECT_EQ(Scalar("select devicegroupname from DeviceGroup where devicegroupid=:id", {{"id", yard}}).toString(), "Back yard");
    ASSERT_EQ(AddDeviceGroup("Inner", gate, &inner), GroupChange::Done);
    EXPECT_EQ(Scalar("select supdevicegroupid from DeviceGroup where devicegroupid=:id", {{"id", inner}}).toInt(), gate);

    AddRow(1, gate);
    AddRow(2, yard);
    // Only the terminals of the deleted group are released, by setting FloorID to -1. Terminal 2
    // keeps its group, which shows that the update is limited by id.
    ASSERT_EQ(DeleteDeviceGroup(gate), GroupChange::Done);
    EXPECT_EQ(Scalar("select count(*) from DeviceGroup where devicegroupid=:id", {{"id", gate}}).toInt(), 0);
    EXPECT_EQ(Scalar("select FloorID from FingerClient where ClientNumber=1").toInt(), -1);
    EXPECT_EQ(Scalar("select FloorID from FingerClient where ClientNumber=2").toInt(), yard);
    // The released terminal is listed under the root.
    tab->LoadTerminalList(std::nullopt);
    EXPECT_EQ(Listed(), QStringList({"1", "2"}));
}

TEST(DeviceGroupCommands, NoSelectionNothingRootOrParentNoDeleteLeafAll)
{
    // The third argument is the state so far. A group with others below it never gets remove,
    // while add and modify stay as they were: on from on, off from off. A leaf turns all three on
    // even from off.
    const GroupCommands on{true, true, true}, off{};
    EXPECT_FALSE(GroupCommandsFor(false, false, on).add);
    const GroupCommands parent = GroupCommandsFor(true, true, on);
    EXPECT_TRUE(parent.add && parent.modify && !parent.remove);
    const GroupCommands kept = GroupCommandsFor(true, true, off);
    EXPECT_FALSE(kept.add || kept.modify || kept.remove);
    const GroupCommands leaf = GroupCommandsFor(true, false, off);
    EXPECT_TRUE(leaf.add && leaf.modify && leaf.remove);
}

STLX_BOTH_KINDS(DeviceGroupTest);

class MonitorTest : public DeviceTabTest
{
protected:
    // A terminal that dials the library and sends its records at once.
    sim::Terminal &Pusher(int number, std::uint32_t machineId)
    {
        AddTerminalRow(number, machineId, 4);
        sim::Terminal &t = sim.AddConnecting("127.0.0.1", port, State(machineId));
        // Waits until the library has sent the terminal a 0x30, so the two are talking before a
        // record is pushed. The check doesn't end the test at once, because a fatal one can't be
        // used in a function that returns a value.
        EXPECT_TRUE(sim.WaitFor([&] { return t.CountReceived(0x30) > 0; }, 3000));
        DelayWithMessages(200);
        return t;
    }
    // Pushes a record as the terminal would on its own, without a request from the library. The
    // record is built first, so that the lock is held only for the push.
    void Send(sim::Terminal &t, std::uint64_t user, std::uint32_t seconds)
    {
        const auto r = sim::MakeRecord(user, seconds, 1, 0);
        sim.Locked([&] { t.Push(sim::Reply{0xDF, 0, sim::Bytes(r.begin(), r.end()), std::nullopt}); });
    }
    bool WaitRows(int n)
    {
        return WaitUntil([&] { return Rows() == n; }, 3000);
    }
    // Reads the user numbers from column 1 in grid order, so the comparisons also check the
    // sequence of the records and not just which ones are there.
    QStringList Shown() const
    {
        QStringList users;
        const TMemTable &rows = monitor.grid.rows;
        for (int r = 0; r < rows.recordCount(); ++r)
            users << rows.rowAt(r)->at(1).toString();
        return users;
    }
};

TEST_P(MonitorTest, NothingTickedLeavesTheMonitorStopped)
{
    Pusher(1, 9301);
    tab->LoadTerminalList(std::nullopt);
    tab->SetTick(1, false);
    EXPECT_FALSE(monitor.Start());
    EXPECT_FALSE(monitor.running());
}

TEST_P(MonitorTest, ShowsOnlyWhatArrivesAfterTheStartInOrderAndWaitsForBusyOperations)
{
    BaseSet.RealTimeRecordCount = 20;
    sim::Terminal &t = Pusher(1, 9401);
    Exec("insert into Userinfo (Userid, Name, UserCode) values ('601', 'Ada', 'E601')");
    // This record exists before the start. The monitor takes the highest Logid at its start as its
    // base line, so the record must never appear in the grid.
    Exec("insert into Checkinout (Userid, CheckTime, CheckType, Sensorid) values ('600', '2026-12-01 08:00:00', 0, 1)");
    tab->LoadTerminalList(std::nullopt);
    std::vector<bool> states;
    monitor.stateChanged = [&](bool on) { states.push_back(on); };
    ASSERT_TRUE(monitor.Start());
    EXPECT_EQ(states, std::vector<bool>({true}));
    EXPECT_EQ(monitor.lastLogid(), Scalar("select max(Logid) from Checkinout").toULongLong());

    const std::uint32_t t0 = 789000000;
    Send(t, 601, t0);
    Send(t, 602, t0 + 60);
    // Three rows are the old one and the two new ones. The records must be in the database before
    // Poll, which picks up what lies above its last Logid; polling earlier could show only part of
    // them.
    ASSERT_TRUE(WaitRows(3));
    ASSERT_TRUE(monitor.Poll());
    EXPECT_EQ(Shown(), QStringList({"601", "602"}));
    EXPECT_EQ(monitor.grid.rows.rowAt(0)->at(2).toString(), "Ada");
    EXPECT_FALSE(op.busy);

    // While another operation runs the tick shows nothing; the next one catches up.
    Send(t, 603, t0 + 120);
    ASSERT_TRUE(WaitRows(4));
    // A poll during another operation returns false and must not move the base line, or record 603
    // would be skipped for good. The poll after it shows 603, and one more adds nothing twice.
    BusyFlag = true;
    EXPECT_FALSE(monitor.Poll());
    EXPECT_EQ(Shown().size(), 2);
    BusyFlag = false;
    ASSERT_TRUE(monitor.Poll());
    EXPECT_EQ(Shown(), QStringList({"601", "602", "603"}));
    ASSERT_TRUE(monitor.Poll());
    EXPECT_EQ(Shown().size(), 3);

    // A click shows the employee; one not in Userinfo shows the number and empty name and department.
    monitor.ShowEmployee("", "601");
    EXPECT_EQ(monitor.grid.R_Name, "Ada");
    monitor.ShowEmployee("", "603");
    EXPECT_EQ(monitor.grid.R_Userid, "603");
    EXPECT_TRUE(monitor.grid.R_Name.isEmpty());

    // While it runs the scheduled download only reschedules.
    BaseSet.NextDownloadTime = "09:00";
    // The frame count and the cleared arms list mark the state before the two ticks, one a second
    // before the set time and one right on it. A download would add frames. The timer must be
    // armed again, but no new progress may start.
    const std::size_t frames = sim.Locked([&] { return t.received.size(); });
    arms.clear();
    monitor.ScheduledDownloadTick(QTime(8, 59, 59));
    monitor.ScheduledDownloadTick(QTime(9, 0, 0));
    DelayWithMessages(100);
    EXPECT_EQ(sim.Locked([&] { return t.received.size(); }), frames);
    EXPECT_TRUE(op.titles.size() == 1); // only the start's progress
    EXPECT_FALSE(arms.empty());

    // Leaving the tab stops it: no more polling.
    EXPECT_TRUE(monitor.KeepPolling(true));
    // KeepPolling gets the same argument before and after Stop, so its change from true to false
    // comes from the monitor no longer running.
    monitor.Stop();
    EXPECT_FALSE(monitor.running());
    EXPECT_FALSE(monitor.KeepPolling(true));
    EXPECT_EQ(states, std::vector<bool>({true, false}));
}

STLX_BOTH_KINDS(MonitorTest);
