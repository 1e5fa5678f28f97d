// Employees' rights on terminals: the rights grid and its group column, replacing and adding rights
// with the employees enrolled on and removed from simulated terminals over the real device library,
// copying one employee's rights, and the rights each action checks.
#include "setpower_fixture.h"

TEST_P(SetPowerTest, ViewAllClientListsEveryTerminalWithTheEmployeesRights)
{
    TerminalRow(1, gate);
    TerminalRow(2, hall);
    TerminalRow(3, gate);
    TerminalRow(4, hall);
    Employee("101", "Ann");
    Right("101", 2, 0);
    Right("101", 3, 5);
    Right("101", 4, 7); // a group without a row
    Right("101", 9, 2); // no such terminal
    Right("102", 1, 2); // someone else

    TSetPower power(op);
    power.LoadGroupTexts();
    EXPECT_EQ(power.GroupTexts(), QStringList({closed, open, "2-Day", "5-Night"}));
    power.ViewAllClient("101");
    const bool hallFirst = hall < gate;
    QStringList hallRows{"2:1:0:" + closed, "4:1:7:7-"}, gateRows{"1:0:1:", "3:1:5:5-Night"};
    EXPECT_EQ(Grid(), hallFirst ? hallRows + gateRows : gateRows + hallRows);
    ASSERT_TRUE(DM->Mempower.locate("clientnumber", {2}));
    EXPECT_EQ(DM->Mempower.fieldByName("devicegroupname").asString(), "Hall");
    EXPECT_EQ(DM->Mempower.fieldByName("clientname").asString(), "T2");

    // Without an employee every terminal is unticked with group 1 and no text.
    power.ViewAllClient("");
    for (const QString &row : Grid())
        EXPECT_TRUE(row.endsWith(":0:1:")) << row.toStdString();
    EXPECT_EQ(Grid().size(), 4);
}

TEST_P(SetPowerTest, TheGroupColumnGivesTheNumberBeforeItsDash)
{
    TerminalRow(1, hall);
    TerminalRow(2, hall);
    TerminalRow(3, gate);
    TSetPower power(op);
    power.LoadGroupTexts();
    power.ViewAllClient("");

    const struct
    {
        int terminal;
        const char *field;
        QVariant value;
        bool accepted;
        const char *row; // the row afterwards
    } edits[] = {
        {1, "yesno", true, true, "1:1::"}, // ticked without a group: empty, stored as group 0
        {1, "accessgroupname", "5-Night", true, "1:1:5:5-Night"},
        {1, "accessgroupname", QString::fromUtf8("1-常开组"), true, "1:1:1:1-常开组"},
        {1, "accessgroupname", "3-Ghost", false, "1:1:1:1-常开组"}, // not in the list
        {1, "accessgroupname", "", false, "1:1:1:1-常开组"},
        {1, "clientname", "X", false, "1:1:1:1-常开组"},
        {1, "yesno", false, true, "1:0:1:1-常开组"},
        {2, "yesno", true, true, "2:1::"},
        {2, "AccessGroupName", "2-Day", true, "2:1:2:2-Day"},
        {8, "yesno", true, false, ""}, // no such terminal
    };
    for (const auto &e : edits) {
        EXPECT_EQ(power.EditCell(e.terminal, e.field, e.value), e.accepted) << e.field << " " << e.value.toString().toStdString();
        if (*e.row) {
            EXPECT_TRUE(Grid().contains(QString::fromUtf8(e.row))) << e.row << " in " << Grid().join(' ').toStdString();
        }
    }

    // Saved: a terminal ticked without a group is group 0. (The clerk has no terminals, so nothing is
    // sent anywhere.)
    ASSERT_TRUE(power.EditCell(1, "yesno", true));
    ASSERT_TRUE(power.EditCell(3, "yesno", true));
    const TSelectedEmployee ann = Employee("101", "Ann");
    EXPECT_EQ(power.AddRights({ann}), TAccessOutcome::Done);
    const std::map<int, int> stored{{1, 1}, {2, 2}, {3, 0}};
    EXPECT_EQ(Rights("101"), stored);

    // A read-only view changes nothing.
    power.SetReadOnly(true);
    EXPECT_FALSE(power.EditCell(1, "yesno", false));
    EXPECT_EQ(power.ReplaceRights({ann}), TAccessOutcome::Refused);
    EXPECT_EQ(Rights("101"), stored);
}

// Three employees lose and keep terminals. Each terminal afterwards holds exactly the employees whose
// rights name it, with their group: the third terminal, which only the second and third employee had,
// is cleared too.
TEST_P(SetPowerTest, ReplacingTheRightsOfThreeEmployeesLeavesEachTerminalWithExactlyItsGrantedEmployees)
{
    StartLibrary();
    sim::Terminal &t1 = Door(1, hall, {{101, 2}});
    sim::Terminal &t2 = Door(2, hall, {{101, 2}, {102, 2}, {104, 4}});
    sim::Terminal &t3 = Door(3, gate, {{102, 2}, {103, 3}});
    const TSelectedEmployee a = Employee("101", "Ann"), b = Employee("102", "Bob"), c = Employee("103", "Cy");
    Employee("104", "Di"); // not selected
    Right("101", 1, 2);
    Right("101", 2, 2);
    Right("102", 2, 2);
    Right("102", 3, 2);
    Right("103", 3, 3);
    Right("104", 2, 4);

    TSetPower power(op);
    power.LoadGroupTexts();
    power.ViewAllClient("101"); // the dialog opens for the first selected employee
    ASSERT_TRUE(power.EditCell(1, "accessgroupname", "5-Night"));
    std::vector<std::pair<int, int>> gauge;
    power.gauge = [&](int position, int maximum) { gauge.push_back({position, maximum}); };

    EXPECT_EQ(power.ReplaceRights({a, b, c}), TAccessOutcome::Done);

    const std::map<int, int> granted{{1, 5}, {2, 2}};
    EXPECT_EQ(Rights("101"), granted);
    EXPECT_EQ(Rights("102"), granted);
    EXPECT_EQ(Rights("103"), granted);
    EXPECT_EQ(Rights("104"), (std::map<int, int>{{2, 4}}));
    EXPECT_EQ(Held(t1), (std::map<std::uint64_t, int>{{101, 5}, {102, 5}, {103, 5}}));
    EXPECT_EQ(Held(t2), (std::map<std::uint64_t, int>{{101, 2}, {102, 2}, {103, 2}, {104, 4}}));
    EXPECT_TRUE(Held(t3).empty());
    EXPECT_EQ(gauge.back(), std::make_pair(3, 3));

    // Both operations went to the operator's progress window, no question was asked, and the device
    // list is as it was.
    EXPECT_EQ(op.titles, QStringList({QString::fromUtf8("从设备删除人员"), QString::fromUtf8("上传人员及指纹")}));
    EXPECT_TRUE(op.asked.isEmpty());
    EXPECT_FALSE(op.inProgress);
    EXPECT_TRUE(op.lines.join('\n').contains(QString::fromUtf8("3(T3)从设备删除人员完成"))) << op.lines.join('\n').toStdString();
    EXPECT_FALSE(DM->MemDeviceCard.isOpen() && !DM->MemDeviceCard.isEmpty());
}

TEST_P(SetPowerTest, AddingRightsKeepsTheTerminalsThatAreNotTicked)
{
    StartLibrary();
    sim::Terminal &t1 = Door(1, hall, {{101, 2}});
    sim::Terminal &t2 = Door(2, hall, {});
    sim::Terminal &t3 = Door(3, gate, {{101, 3}});
    const TSelectedEmployee a = Employee("101", "Ann"), b = Employee("102", "Bob");
    Right("101", 1, 2);
    Right("101", 3, 3);
    // The device tab lists one terminal, ticked; the operation leaves it so.
    sim::TerminalState listed;
    listed.machineId = 9799;
    ListedTerminal(4, listed, true);
    sim.Locked([&] {
        t3.received.clear();
        return 0;
    });

    TSetPower power(op);
    power.LoadGroupTexts();
    power.ViewAllClient("");
    ASSERT_TRUE(power.EditCell(1, "yesno", true)); // no group chosen: 0
    ASSERT_TRUE(power.EditCell(2, "yesno", true));
    ASSERT_TRUE(power.EditCell(2, "accessgroupname", "5-Night"));
    EXPECT_EQ(power.AddRights({a, b}), TAccessOutcome::Done);

    EXPECT_EQ(Rights("101"), (std::map<int, int>{{1, 0}, {2, 5}, {3, 3}}));
    EXPECT_EQ(Rights("102"), (std::map<int, int>{{1, 0}, {2, 5}}));
    EXPECT_EQ(Held(t1), (std::map<std::uint64_t, int>{{101, 0}, {102, 0}}));
    EXPECT_EQ(Held(t2), (std::map<std::uint64_t, int>{{101, 5}, {102, 5}}));
    EXPECT_EQ(Held(t3), (std::map<std::uint64_t, int>{{101, 3}}));
    EXPECT_EQ(Frames(t3), 0u); // not ticked: not even reached
    EXPECT_EQ(op.titles, QStringList{QString::fromUtf8("上传人员及指纹")});
    TMemTable &cards = DM->MemDeviceCard;
    ASSERT_EQ(cards.recordCount(), 1);
    cards.first();
    EXPECT_EQ(cards.fieldByName("clientnumber").asInteger(), 4);
    EXPECT_TRUE(cards.fieldByName("checked").asBoolean());
}

TEST_P(SetPowerTest, CopyingGivesTheSourcesRightsToEverySelectedEmployeeButTheSource)
{
    TerminalRow(1, hall);
    TerminalRow(2, hall);
    TerminalRow(3, gate);
    const TSelectedEmployee source = Employee("100", "Src"), a = Employee("101", "Ann"), b = Employee("102", "Bob");
    Exec("update Userinfo set Groupid = 3, UserFlag = 2 where Userid = '100'");
    Right("100", 1, 5);
    Right("100", 2, 0);
    Right("101", 3, 2);
    TCopyPower copy(op);
    std::vector<std::pair<int, int>> bar;
    copy.progress = [&](int position, int maximum) { bar.push_back({position, maximum}); };

    // Nothing typed, an unknown employee, and a cancelled question change nothing.
    EXPECT_EQ(copy.CopyRights("", {a, b}), TAccessOutcome::Nothing);
    EXPECT_EQ(copy.CopyRights("555", {a, b}), TAccessOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("输入的人员编号不存在，请检查！")});
    op.answers.push_back({false, false, false});
    EXPECT_EQ(copy.CopyRights("100", {a, source, b}), TAccessOutcome::Nothing);
    EXPECT_EQ(op.asked, QStringList{SureBoxCaption + QString::fromUtf8("|确定要复制选择人员的功能权限吗？")});
    EXPECT_EQ(Rights("101"), (std::map<int, int>{{3, 2}}));

    EXPECT_EQ(copy.CopyRights("100", {a, source, b}), TAccessOutcome::Done);
    const std::map<int, int> sources{{1, 5}, {2, 0}};
    EXPECT_EQ(Rights("100"), sources);
    EXPECT_EQ(Rights("101"), sources);
    EXPECT_EQ(Rights("102"), sources);
    for (const char *id : {"101", "102"}) {
        EXPECT_EQ(Scalar("select Groupid from Userinfo where Userid = :u", {{"u", id}}).toInt(), 3) << id;
        EXPECT_EQ(Scalar("select UserFlag from Userinfo where Userid = :u", {{"u", id}}).toInt(), 2) << id;
    }
    EXPECT_EQ(bar.back(), std::make_pair(3, 3)); // the source moves the bar too
    EXPECT_EQ(op.informed.last(), Box("复制选择人员的功能权限完成！"));

    // From an employee without terminals the targets keep none.
    Employee("103", "Nil");
    EXPECT_EQ(copy.CopyRights("103", {a}), TAccessOutcome::Done);
    EXPECT_TRUE(Rights("101").empty());

    // The source's rights in the read-only view.
    TSetPower view(op);
    EXPECT_FALSE(copy.ViewSourceRights("777", view));
    ASSERT_TRUE(copy.ViewSourceRights("100", view));
    EXPECT_TRUE(view.ReadOnly());
    EXPECT_EQ(Grid(), QStringList({"1:1:5:5-Night", "2:1:0:" + closed, "3:0:1:"}));
    EXPECT_FALSE(view.EditCell(3, "yesno", true));

    EXPECT_TRUE(TCopyPower::SourceIdKeyAccepted('7'));
    EXPECT_TRUE(TCopyPower::SourceIdKeyAccepted(QChar(8)));
    EXPECT_FALSE(TCopyPower::SourceIdKeyAccepted('a'));
    EXPECT_FALSE(TCopyPower::SourceIdKeyAccepted('-'));
}

// Each action checks its right where it runs: without it nothing is stored, nobody is enrolled or
// removed, and the operator is told.
TEST_P(SetPowerTest, AnOperatorWithoutTheRightIsStoppedInTheAction)
{
    StartLibrary();
    sim::Terminal &t1 = Door(1, hall, {{101, 2}});
    sim::Terminal &t2 = Door(2, hall, {});
    const TSelectedEmployee a = Employee("101", "Ann"), b = Employee("102", "Bob");
    Right("101", 1, 2);
    Right("100", 2, 5);
    Employee("100", "Src");

    TSetPower power(op);
    power.LoadGroupTexts();
    power.ViewAllClient("101");
    ASSERT_TRUE(power.EditCell(1, "yesno", false));
    ASSERT_TRUE(power.EditCell(2, "yesno", true));
    TCopyPower copy(op);
    TSetPower view(op);

    const struct
    {
        const char *name;
        std::function<bool()> action; // true when the action reported a refusal
    } actions[] = {
        {"replace",
         [&] {
             return power.ReplaceRights({a, b}) == TAccessOutcome::Refused;
         }},
        {"add",
         [&] {
             return power.AddRights({a, b}) == TAccessOutcome::Refused;
         }},
        {"remove", [&] { return !power.SetDevice(true, {a}); }},
        {"enrol", [&] { return !power.SetDevice(false, {a}); }},
        {"copy",
         [&] {
             return copy.CopyRights("100", {a, b}) == TAccessOutcome::Refused;
         }},
        {"view", [&] { return !copy.ViewSourceRights("100", view); }},
    };
    // Word 4 without items 5 and 6, then with its area off though the items are set.
    for (std::int32_t word4 : {SystemWord({1, 2, 3, 4, 7, 8}), (1 << 5) | (1 << 6)}) {
        LoginUser.Power[4] = word4;
        for (const auto &entry : actions) {
            op.informed.clear();
            EXPECT_TRUE(entry.action()) << entry.name;
            EXPECT_EQ(op.informed, QStringList{NoRight()}) << entry.name;
        }
    }
    EXPECT_TRUE(op.asked.isEmpty());
    EXPECT_TRUE(op.titles.isEmpty());
    EXPECT_EQ(Rights("101"), (std::map<int, int>{{1, 2}}));
    EXPECT_TRUE(Rights("102").empty());
    EXPECT_EQ(Frames(t1) + Frames(t2), 0u);
    EXPECT_FALSE(view.ReadOnly());

    // With the rights back the same replace goes through.
    LoginUser.Power[4] = SystemWord({5});
    EXPECT_EQ(power.ReplaceRights({a, b}), TAccessOutcome::Done);
    EXPECT_EQ(Held(t1), (std::map<std::uint64_t, int>{}));
    EXPECT_EQ(Held(t2), (std::map<std::uint64_t, int>{{101, 0}, {102, 0}}));
}

STLX_BOTH_KINDS(SetPowerTest);
