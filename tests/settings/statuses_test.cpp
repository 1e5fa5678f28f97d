// The attendance-state page: the grid edited in place, the states in memory refreshed when it is left,
// and the state list sent by operation 35 over the real device library to simulated terminals.
#include "attendance/store.h"
#include "core/language.h"
#include "devicecomm_fixture.h"
#include "management/devices/devicetab.h"
#include "settings/statustable.h"
#include "settings_fixture.h"

#include <QHash>
#include <functional>

namespace {

// Fixture for the state page: a grid model edits the database, and sending goes through a device
// tab that is given the same scripted operator, so op records the messages of both.
class StatusPage : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        DeviceCommTest::SetUp();
        // BusyFlag outlives a single test, so it is cleared before and after each one; a test that
        // stops halfway would otherwise leave the next one busy.
        BusyFlag = false;
        LoginUser = TLoginUser();
        LoginUser.ID = 7;
        LoginUser.Power[1] = SystemWord({3, 4, 5, 6, 7, 8});
        // Reads the states of this test's database into memory, so that a name changed by an
        // earlier test does not linger in StatusTexts.
        LoadStatusTable(DM->database());
    }
    void TearDown() override
    {
        BusyFlag = false;
        LoginUser = TLoginUser();
        DeviceCommTest::TearDown();
    }

    // The machine id is the terminal's own number, e.g. 8501; ticks and messages go by the client
    // number given to ListedTerminal, e.g. 1.
    static stlx::sim::TerminalState State(std::uint32_t machineId)
    {
        stlx::sim::TerminalState s;
        s.machineId = machineId;
        s.model = "J8QEX";
        return s;
    }

    // The device tab's selection as the main window lends it: the operator's ticks in the device list
    // (client number -> ticked), then OK; or Cancel when confirm is false. Counts how often it was shown.
    std::function<bool(int)> Selection(QHash<int, bool> ticks, bool confirm = true)
    {
        // The ticks are captured by value because the parameter is gone once Selection returns.
        // The inner lambda refers to these copies, so it may only be called while
        // RunOnSelectedTerminals is running.
        return [this, ticks, confirm](int operation) {
            return m_tab.RunOnSelectedTerminals(operation, [&] {
                ++shown;
                // A terminal the hash does not name keeps the tick it had.
                for (auto tick = ticks.begin(); tick != ticks.end(); ++tick)
                    m_tab.SetTick(tick.key(), tick.value());
                return confirm;
            });
        };
    }

    PictureOperator op;
    int shown = 0;

private:
    // Declared after op because it is constructed with it: members are built in order of
    // declaration and destroyed in reverse.
    TDeviceTab m_tab{op, nullptr};
};

TEST_P(StatusPage, EditsAreStoredAtOnceAndReachMemoryWhenTheGridIsLeft)
{
    TStatusTableModel model(*DM, op);
    model.Reload();
    ASSERT_EQ(model.rowCount(), ShownStates);
    EXPECT_EQ(model.data(model.index(0, TStatusTableModel::StatusTextColumn)).toString(), "In");
    // Row and state number agree here, which is why the tests address state 2 as row 2.
    EXPECT_EQ(model.data(model.index(5, TStatusTableModel::StatusIdColumn)).toInt(), 5);
    EXPECT_FALSE(model.flags(model.index(2, TStatusTableModel::StatusIdColumn)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(2, TStatusTableModel::StatusTextColumn)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QString::fromUtf8("状态描述说明"));

    ASSERT_TRUE(model.setData(model.index(2, TStatusTableModel::StatusTextColumn), QString::fromUtf8("外出")));
    ASSERT_TRUE(model.setData(model.index(2, TStatusTableModel::StatusCharColumn), "B"));
    EXPECT_FALSE(model.setData(model.index(2, TStatusTableModel::StatusIdColumn), 9));
    EXPECT_FALSE(model.setData(model.index(3, TStatusTableModel::StatusCharColumn), "ABCDEFGHIJK")); // longer than the column
    EXPECT_EQ(Scalar("select StatusText from Status where Statusid = 2").toString(), QString::fromUtf8("外出"));
    EXPECT_EQ(Scalar("select StatusChar from Status where Statusid = 2").toString(), "B");
    // The refused edit leaves the former text, not a shortened one.
    EXPECT_EQ(Scalar("select StatusChar from Status where Statusid = 3").toString(), "3");
    EXPECT_EQ(StatusTexts[2].Text, "2"); // memory follows when the grid is left
    model.Leave();
    EXPECT_EQ(StatusTexts[2].Text, QString::fromUtf8("外出"));
    EXPECT_EQ(StatusTexts[2].Char, "B");

    // Without item 5 of rights word 1 nothing is stored.
    LoginUser.Power[1] = SystemWord({3, 4, 6, 7, 8});
    // The same model stored edits a moment ago: the right is looked up at each edit, not when the
    // model is built.
    EXPECT_FALSE(model.setData(model.index(1, TStatusTableModel::StatusTextColumn), "Leave"));
    EXPECT_EQ(Scalar("select StatusText from Status where Statusid = 1").toString(), "Out");
    EXPECT_EQ(model.data(model.index(1, TStatusTableModel::StatusTextColumn)).toString(), "Out");
    // This is the only message of the whole test, so the refusals of the number column and of the
    // overlong text above were silent.
    EXPECT_EQ(op.informed, QStringList{MsgBoxCaption + QString::fromUtf8("|没有操作权限！")});
}

TEST_P(StatusPage, ARenamedStateTwoReachesTheChosenTerminalAndStateThreeEndsTheList)
{
    StartLibrary();
    // The terminals start with the opposite of the ticks the selection sets later, so the result
    // shows that the selection decides who gets the list.
    stlx::sim::Terminal &chosen = ListedTerminal(1, State(8501), false);
    stlx::sim::Terminal &other = ListedTerminal(2, State(8502), true);

    TStatusTableModel model(*DM, op);
    model.Reload();
    ASSERT_TRUE(model.setData(model.index(2, TStatusTableModel::StatusTextColumn), "Break"));
    // Brings the new name into StatusTexts before the sending, which is handed no database.
    model.Leave();
    // Precondition of the count below: a state whose text is still its own number ends the list,
    // so renaming state 2 makes it three states long and state 3 stops it.
    ASSERT_EQ(StatusTexts[3].Text, "3");

    ASSERT_EQ(SendStatusesToTerminals(op, Selection({{1, true}, {2, false}})), TActionOutcome::Done);
    EXPECT_EQ(shown, 1);
    const auto lists = Bodies(chosen, 0x71);
    ASSERT_EQ(lists.size(), 1u);
    // Guards the indexing below: a count byte and three slots of 10 bytes make at least 31 bytes.
    ASSERT_GE(lists[0].size(), 1u + 3 * 10);
    EXPECT_EQ(lists[0][0], 3); // states 0 to 2
    // The body comes in two layouts. A size of 2 * 160 + 1 = 321 bytes means slots of 20 bytes,
    // any other size slots of 10; state 2 then starts at byte 41 or 21.
    const bool unicode = lists[0].size() == 2 * 160 + 1;
    const std::size_t slot = unicode ? 20 : 10;
    // Leaving out zero bytes drops the padding and, in the wide layout, the empty half of each
    // character, so "In" reads the same from both. This works only for plain Latin names.
    const auto text = [&](int state) {
        QByteArray bytes;
        for (std::size_t k = 0; k < slot; ++k) {
            const std::uint8_t b = lists[0][1 + std::size_t(state) * slot + k];
            if (b != 0)
                bytes += char(b);
        }
        return QString::fromLatin1(bytes);
    };
    EXPECT_EQ(text(0), "In");
    EXPECT_EQ(text(1), "Out");
    EXPECT_EQ(text(2), "Break");
    EXPECT_TRUE(Bodies(other, 0x71).empty());

    // The question, the progress window and its lines went to the operator.
    ASSERT_EQ(op.asked.size(), 1);
    EXPECT_TRUE(op.asked[0].contains("1(T1)"));
    EXPECT_FALSE(op.asked[0].contains("2(T2)"));
    EXPECT_EQ(op.titles, QStringList{QString::fromUtf8("更新考勤状态")});
    EXPECT_TRUE(op.lines.join('\n').contains(QString::fromUtf8("1(T1)设置终端状态列表成功")));
    // The progress window must be closed again once the sending is over.
    EXPECT_FALSE(op.inProgress);
}

TEST_P(StatusPage, SendingIsRefusedWithoutTheRightOrWhenNothingIsChosen)
{
    StartLibrary();
    stlx::sim::Terminal &t = ListedTerminal(1, State(8601), true);
    LoginUser.Power[1] = SystemWord({3, 4, 6, 7, 8});
    EXPECT_EQ(SendStatusesToTerminals(op, Selection({})), TActionOutcome::Refused);
    EXPECT_EQ(shown, 0) << "no selection is offered without the right";
    EXPECT_EQ(op.informed, QStringList{MsgBoxCaption + QString::fromUtf8("|没有操作权限！")});
    EXPECT_TRUE(op.asked.isEmpty());

    // OK with every tick taken off: the operator is told, nothing is sent.
    LoginUser.Power[1] = SystemWord({5});
    op.informed.clear();
    SendStatusesToTerminals(op, Selection({{1, false}}));
    // Still one, since the refused attempt above never opened the selection.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(op.informed, QStringList{MsgBoxCaption + QString::fromUtf8("|尚未选择考勤机！")});
    EXPECT_TRUE(op.asked.isEmpty());

    // Cancel: nothing at all.
    op.informed.clear();
    // The terminal is ticked this time, so only the Cancel can be what stops the sending.
    EXPECT_EQ(SendStatusesToTerminals(op, Selection({{1, true}}, false)), TActionOutcome::Nothing);
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_TRUE(op.asked.isEmpty());
    // Covers all three attempts: the terminal never received a list.
    EXPECT_TRUE(Bodies(t, 0x71).empty());
}

// Gives the tests above their parameter, the kind of database; without it they would not run.
STLX_BOTH_KINDS(StatusPage);

} // namespace
