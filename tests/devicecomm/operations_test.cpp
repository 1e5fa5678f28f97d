// The terminal operations over the real library and simulated terminals: the batch frame with its
// confirmation, progress, Stop and operator log; clocks, bells, the status list and the parameters.
#include "core/messagepump.h"
#include "core/settings.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/dispatcher.h"
#include "devicecomm/downloadschedule.h"
#include "devicecomm/recorddownload.h"
#include "devicecomm/scheduleddownload.h"
#include "devicecomm/settingswrappers.h"
#include "devicecomm/terminalparams.h"
#include "devicecomm/timezones.h"
#include "devicecomm_fixture.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

#include <QTimer>

using namespace stlx;

namespace {

class OperationsTest : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        DeviceCommTest::SetUp();
        BusyFlag = false;
        BaseSet.TimezoneIndex = 0;
        StartLibrary();
    }
    void TearDown() override
    {
        BusyFlag = false;
        BaseSet.TimezoneIndex = 0;
        DeviceCommTest::TearDown();
    }

    sim::Terminal &Checked(int number, sim::TerminalState state, bool checked = true)
    {
        return ListedTerminal(number, std::move(state), checked);
    }
    void Select(int number) { ASSERT_TRUE(DM->MemDeviceCard.locate("clientnumber", {number})); }

    // Terminal 1, dialled, with three new records of the users from firstUser on, for the scheduled
    // download; the library downloads nothing by itself.
    void TerminalForTheScheduledDownload(std::uint32_t machineId, std::uint64_t firstUser)
    {
        auto state = State(machineId);
        for (int k = 0; k < 3; ++k)
            state.records.push_back(sim::MakeRecord(firstUser + k, 762480000 + k));
        state.newRecords = 3;
        DialledTerminal(1, state);
        Stlx_SetSdkConfig(DeviceSession().library, 0, 0, 0);
    }

    bool HasLine(const QString &part) const
    {
        for (const QString &l : op.lines)
            if (l.contains(part))
                return true;
        return false;
    }

    // The information boxes as "picture:text", the questions' texts, the last progress window's end.
    QStringList Boxes() const
    {
        QStringList boxes;
        for (int k = 0; k < op.informed.size(); ++k)
            boxes << QString("%1:%2").arg(int(op.pictures[k])).arg(op.informed[k].section('|', 1));
        return boxes;
    }
    QStringList Questions() const
    {
        QStringList questions;
        for (const QString &q : op.asked)
            questions << q.section('|', 1);
        return questions;
    }
    // The parameter and bell dialogs' values.
    TFrmSetValues params;
    TFrmSetRingValues bells;
    QString Ended() const { return op.finished.isEmpty() ? QString() : op.finished.last(); }
};

} // namespace

TEST(CheckedTerminalListTest, TenLabelsAtMostInTheColumnsTheCountAsksFor)
{
    QStringList labels;
    for (int k = 1; k <= 12; ++k)
        labels << QString("%1(T)").arg(k);
    struct Case
    {
        int shown, checked;
        QString expected;
    } cases[] = {
        {2, 2, "\r\n1(T)\r\n2(T)\r\n"},
        {3, 45, "\r\n1(T) , 2(T)\r\n3(T) , \r\n"},
        {12, 12, "\r\n1(T)\r\n2(T)\r\n3(T)\r\n4(T)\r\n5(T)\r\n6(T)\r\n7(T)\r\n8(T)\r\n9(T)\r\n10(T)\r\n......\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckedTerminalList(labels.mid(0, c.shown), c.checked), c.expected) << c.checked;
}

TEST(TerminalPasswordTest, DigitCountFormBothWays)
{
    struct Case
    {
        QString text;
        std::array<std::uint8_t, 3> bytes;
        QString shown;
    } cases[] = {
        {"", {0, 0, 0}, ""}, // no password
        {"1234", {0x40, 0x04, 0xD2}, "1234"},
        {"0012", {0x40, 0x00, 0x0C}, "0012"}, // leading zeros: the full length, the value
        {"999999", {0x6F, 0x42, 0x3F}, "999999"},
    };
    for (const Case &c : cases) {
        std::uint8_t out[3];
        PasswordTextBytes(c.text, out);
        EXPECT_EQ((std::array<std::uint8_t, 3>{out[0], out[1], out[2]}), c.bytes) << c.text.toStdString();
        EXPECT_EQ(PasswordBytesText(c.bytes.data()), c.shown);
    }
    const std::uint8_t unset[3] = {0x0F, 0xFF, 0xFF};
    EXPECT_EQ(PasswordBytesText(unset), "");
}

TEST(SettingsBlocksTest, AdminCardServiceUrlAndStatusSwitchBlocks)
{
    const auto none = AdminCardBlock("", "");
    EXPECT_EQ(std::vector<std::uint8_t>(none.begin(), none.end()),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3}));
    const auto card = AdminCardBlock("16", "0");
    EXPECT_EQ(std::vector<std::uint8_t>(card.begin(), card.end()),
              (std::vector<std::uint8_t>{0, 0, 0, 0x10, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}));

    std::array<std::uint8_t, 104> url{};
    EXPECT_FALSE(ServiceUrlBlock("10.0.1", "x", url));
    ASSERT_TRUE(ServiceUrlBlock("10.0.1.9", "ab", url));
    EXPECT_EQ(url[0], 10);
    EXPECT_EQ(url[3], 9);
    EXPECT_EQ(url[4], 'a');
    EXPECT_EQ(url[6], 0);

    TFrmSetStatus2Values week;
    week.C_sn = 3;
    week.C_Status[0] = 2;
    week.DateTimePicker[0] = QTime(8, 30);
    week.DateTimePicker[1] = QTime(9, 15);
    week.DateTimePicker[2] = QTime(10, 0); // period 2 has no status: five zero bytes
    const auto b = StatusSwitchWeekBlock(week);
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin(), b.begin() + 11),
              (std::vector<std::uint8_t>{3, 8, 30, 9, 15, 2, 0, 0, 0, 0, 0}));

    TFrmMessageValues message{"123456", QDate(2024, 5, 31), QDate(2025, 1, 2), QString::fromUtf8("Hi李")};
    EXPECT_EQ(MessageBlock(message, 0x200), QByteArray::fromHex("000001E240"
                                                                "18051F"
                                                                "190102"
                                                                "00480069674E"));
    EXPECT_EQ(MessageBlock(message, 0x100).mid(11), QByteArray("Hi\x4E", 3)); // one byte a character
    message.E_Text = QString(60, QLatin1Char('x'));
    EXPECT_EQ(MessageBlock(message, 0x100).size(), 11 + 48);
    EXPECT_EQ(MessageBlock(message, 0x200).size(), 11 + 96);

    const STLX_PICTURE_KEY_STRU key = PictureKeyBytes("000001E2402A1B3C4D");
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(&key), 9).toHex().toUpper(), "000001E2402A1B3C4D");

    TAccessPeriod period;
    period.number = 4;
    period.times.fill("00:00");
    period.times[0] = "07:45";
    period.times[13] = "23:59";
    const auto p = AccessPeriodBlock(period);
    EXPECT_EQ(p[0], 4);
    EXPECT_EQ(p[1], 7);
    EXPECT_EQ(p[2], 45);
    EXPECT_EQ(p[27], 23);
    EXPECT_EQ(p[28], 59);
}

TEST_P(OperationsTest, ABatchOverThreeTerminalsGoesOnPastARefusalAndASilentTerminal)
{
    BaseSet.TimezoneIndex = 1;
    sim::Terminal &tokyo = Checked(1, State(8101));
    sim::Terminal &refusing = Checked(2, State(8102));
    sim::Terminal &silent = Checked(3, State(8103));
    Checked(4, State(8104), false); // not checked: never touched
    sim.Locked([&] {
        refusing.refuse.insert(0x39);
        silent.silent.insert(0x30);
        return 0;
    });
    Exec("update FingerClient set timezone='(UTC+09:00) Osaka, Sapporo, Tokyo' where Clientid=8101");

    // Tokyo's wall clock, held without a zone, before and after the run: the batch goes on to the slow
    // terminals after the first one's clock is set, however long the machine takes for them.
    const auto tokyoWallClock = [] {
        const QDateTime now = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Asia/Tokyo"));
        return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::UTC);
    };
    const QDateTime before = tokyoWallClock();
    RunDeviceOperation(DeviceSession(), doSyncTime, op);
    const QDateTime after = tokyoWallClock();

    ASSERT_EQ(Questions().size(), 1);
    EXPECT_TRUE(Questions()[0].contains("\r\n1(T1)\r\n2(T2)\r\n3(T3)\r\n")) << Questions()[0].toStdString();
    EXPECT_FALSE(Questions()[0].contains("T4"));
    const auto clock = Bodies(tokyo, 0x39);
    ASSERT_EQ(clock.size(), 1u);
    ASSERT_EQ(clock[0].size(), 6u);
    // The terminal gets the wall-clock time of its own zone, nine hours ahead of UTC.
    const QDateTime sent(QDate(2000 + clock[0][0], clock[0][1], clock[0][2]), QTime(clock[0][3], clock[0][4], clock[0][5]),
                         Qt::UTC);
    EXPECT_TRUE(before <= sent && sent <= after)
        << sent.toString(Qt::ISODate).toStdString() << " is not between " << before.toString(Qt::ISODate).toStdString() << " and "
        << after.toString(Qt::ISODate).toStdString();

    EXPECT_TRUE(HasLine("1(T1)" + MessageText("Msg2", "同步时间成功")));
    EXPECT_TRUE(HasLine("2(T2)" + MessageText("Msg1", "同步时间失败")));
    EXPECT_TRUE(HasLine("3(T3)" + MessageText("Msg42", "连接不到机器")));
    EXPECT_EQ(op.position, 3);
    EXPECT_EQ(op.maximum, 3);
    // Two terminals did not take the time: the end says so.
    EXPECT_EQ(Ended(), "操作结束，2 台终端未能完成，见上面的记录");
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.busy);
    // Only the terminal that took the time is in the operator log.
    EXPECT_EQ(Scalar("select count(*) from OPLog").toInt(), 1);
    EXPECT_EQ(Scalar("select OPlog from OPLog").toString(), "同步考勤机时间 1(T1)");
}

TEST_P(OperationsTest, StopEndsTheBatchAfterTheTerminalBeingProcessed)
{
    sim::Terminal &first = Checked(1, State(8201));
    sim::Terminal &second = Checked(2, State(8202));
    // The operator presses Stop while the first terminal is worked on.
    op.onLabel = [](const QString &text) {
        if (text.contains("1(T1)"))
            BusyFlag = false;
    };
    RunDeviceOperation(DeviceSession(), doSyncTime, op);
    EXPECT_EQ(Bodies(first, 0x39).size(), 1u);
    EXPECT_EQ(Bodies(second, 0x39).size(), 0u);
    EXPECT_EQ(Ended(), "操作被终止");
    EXPECT_FALSE(op.busy);
}

TEST_P(OperationsTest, NothingCheckedOrCancelledDoesNothing)
{
    sim::Terminal &t = Checked(1, State(8301), false);
    RunDeviceOperation(DeviceSession(), doSyncTime, op);
    EXPECT_EQ(Boxes(), QStringList{"1:尚未选择考勤机！"});
    DM->MemDeviceCard.first();
    DM->MemDeviceCard.edit();
    DM->MemDeviceCard.setValue("checked", true);
    ASSERT_TRUE(DM->MemDeviceCard.post());
    op.answerWhenEmpty = false;
    RunDeviceOperation(DeviceSession(), doSyncTime, op);
    EXPECT_EQ(Questions().size(), 1);
    EXPECT_EQ(Bodies(t, 0x39).size(), 0u);
    EXPECT_FALSE(BusyFlag);

    // With the caller's own confirmation nothing is asked.
    RunDeviceOperation(DeviceSession(), doSyncTime, op, true);
    EXPECT_EQ(Questions().size(), 1);
    EXPECT_EQ(Bodies(t, 0x39).size(), 1u);
}

// Commands of the pages and the ribbon can arrive while a batch runs (its waits handle events): every
// long operation then refuses to start and leaves the running one alone.
TEST_P(OperationsTest, NoLongOperationStartsWhileAnotherRuns)
{
    sim::Terminal &first = Checked(1, State(8311));
    sim::Terminal &second = Checked(2, State(8312));
    int inner = 0;
    bool busyAfterInner = false;
    op.onLabel = [&](const QString &text) {
        if (text.contains("1(T1)") && inner++ == 0) {
            RunDeviceOperation(DeviceSession(), doSyncTime, op);
            RunDeviceOperation(DeviceSession(), doReadNewRecords, op);
            AutoReadNewRecords(DeviceSession(), op, QTime(23, 59, 59));
            EXPECT_FALSE(ConnectForOperation(DeviceSession(), toUnitInfo, op));
            busyAfterInner = BusyFlag;
        }
    };
    RunDeviceOperation(DeviceSession(), doSyncTime, op);
    EXPECT_TRUE(busyAfterInner);
    EXPECT_EQ(Questions().size(), 1); // only the running batch asked
    EXPECT_EQ(Bodies(first, 0x39).size(), 1u);
    EXPECT_EQ(Bodies(second, 0x39).size(), 1u); // the batch went on to its end
    EXPECT_EQ(Ended(), "操作完成");
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.busy);
}

TEST_P(OperationsTest, BellsAreWrittenAndDeletedOnesCleared)
{
    sim::Terminal &t = Checked(1, State(8401));
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    bells.rows = {{"08:00", 0x3E}, {"12:30", 0x3E}, {"17:45", 0x7F}};
    bells.RingTimes = 6; // the dialog loaded five bells
    ASSERT_TRUE(UploadBellTimes(DeviceSession(), "1(T1)", bells));
    const auto sent = Bodies(t, 0x55);
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[0], (sim::Bytes{1, 8, 0, 0x3E}));
    EXPECT_EQ(sent[2], (sim::Bytes{3, 17, 45, 0x7F}));
    for (std::size_t k = 3; k < 6; ++k)
        EXPECT_EQ(sent[k], (sim::Bytes{static_cast<std::uint8_t>(k + 1), 0, 0, 0}));
    EXPECT_TRUE(HasLine("1(T1)设置打铃时间成功"));

    // Thirty bells: the library takes bell numbers below 30 only, so the last one fails at once.
    bells.rows.clear();
    for (int k = 0; k < 30; ++k)
        bells.rows.push_back({"06:00", 1});
    bells.RingTimes = 0;
    const std::uint32_t start = TickCount();
    EXPECT_FALSE(UploadBellTimes(DeviceSession(), "1(T1)", bells));
    EXPECT_LT(TickCount() - start, 1500u * 29 / 10 + 1500u);
    EXPECT_EQ(Bodies(t, 0x55).size(), 6u + 29u);
    EXPECT_TRUE(HasLine("1(T1)设置打铃时间失败"));
}

TEST_P(OperationsTest, TheStatusListEndsAtTheFirstStateWithoutAName)
{
    Exec("delete from Status");
    const char *texts[] = {"In", "Out", "2", "Break"};
    for (int k = 0; k < 4; ++k)
        Exec("insert into Status(Statusid,StatusChar,StatusText) values(:id,'',:t)", {{"id", k}, {"t", texts[k]}});
    sim::Terminal &t = Checked(1, State(8501));
    RunDeviceOperation(DeviceSession(), doUpdateStatus, op, true);
    const auto lists = Bodies(t, 0x71);
    ASSERT_EQ(lists.size(), 1u);
    ASSERT_GE(lists[0].size(), 1u + 2 * 20);
    EXPECT_EQ(lists[0][0], 2); // two statuses
    const bool unicode = lists[0].size() == 2 * 160 + 1;
    const std::size_t slot = unicode ? 20 : 10;
    const sim::Bytes first(lists[0].begin() + 1, lists[0].begin() + 1 + static_cast<long>(slot));
    EXPECT_EQ(first[unicode ? 1 : 0], 'I');
    EXPECT_EQ(lists[0][1 + slot + (unicode ? 1 : 0)], 'O');
    EXPECT_TRUE(HasLine("1(T1)设置终端状态列表成功"));
}

TEST_P(OperationsTest, ParametersAreReadChangedAndWrittenWithTheirClamps)
{
    auto state = State(8601);
    state.password = 1234;
    state.passwordDigits = 4;
    sim::Terminal &t = Checked(1, state);
    // The second block as a terminal keeps it: precision 1, site code 7, mode 2, work code 5 (shown
    // as off), real time 1, update 0, bell 3, lock 4, threshold 300, repeat 10, door delay 20, 14/15.
    sim.Locked([&] {
        t.SetHandler(0x32, [](sim::Terminal &term, const sim::Frame &f) {
            // Until a block is written; then the last one written.
            sim::Bytes block{1, 7, 2, 5, 1, 0, 3, 4, 0x00, 0x01, 0x2C, 10, 20, 0xA1, 0xA2};
            for (const auto &r : term.received)
                if (r.code == 0x33)
                    block = r.body;
            return std::vector<sim::Reply>{term.Answer(f, block)};
        });
        return 0;
    });
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    ASSERT_TRUE(ReadDeviceParameters(DeviceSession(), "1(T1)", params));
    TFrmSetValues &f = params;
    EXPECT_EQ(f.E_pass, "1234");
    EXPECT_EQ(f.E_Sleep, "5");
    EXPECT_EQ(f.E_vol, "3");
    EXPECT_EQ(f.E_DTFormat, 1);
    EXPECT_EQ(f.E_TTFormat, 1);
    EXPECT_EQ(f.E_ver, 1);
    EXPECT_EQ(f.E_wghead, "7");
    EXPECT_EQ(f.E_Wiegand, 2);
    EXPECT_EQ(f.E_Workcode, 0);
    EXPECT_EQ(f.E_RealTime, 1);
    EXPECT_EQ(f.E_Locktime, "4");
    EXPECT_EQ(f.E_Record, "300");
    EXPECT_EQ(f.E_Space, "10");
    EXPECT_EQ(f.EdtMagnetic, "20");

    struct Case
    {
        QString sleep, volume, lock, record, space, magnetic;
        sim::Bytes block1Tail; // sleep, volume of the sent block 1
        sim::Bytes block2;     // the 15 bytes of the sent block 2
    } cases[] = {
        {"300", "9", "20", "9999", "251", "999", {250, 5}, {1, 7, 2, 0, 1, 0, 3, 15, 0x00, 0x13, 0x88, 250, 250, 0xA1, 0xA2}},
        {"", "", "", "", "", "", {0xFF, 0xFF}, {1, 7, 2, 0, 1, 0, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xA1, 0xA2}},
    };
    for (const Case &c : cases) {
        sim.Locked([&] {
            t.received.clear();
            return 0;
        });
        f.E_Sleep = c.sleep;
        f.E_vol = c.volume;
        f.E_Locktime = c.lock;
        f.E_Record = c.record;
        f.E_Space = c.space;
        f.EdtMagnetic = c.magnetic;
        f.E_pass = "0012";
        f.E_Ring = 2; // the third entry goes out as 3
        f.E_Workcode = 0;
        op.informed.clear();
        op.pictures.clear();
        ASSERT_TRUE(WriteDeviceParameters(DeviceSession(), "1(T1)", params));
        EXPECT_EQ(Boxes(), QStringList{"1:设置考勤机参数成功"});
        const auto b1 = Bodies(t, 0x31);
        ASSERT_EQ(b1.size(), 1u);
        EXPECT_EQ(sim::Bytes(b1[0].begin(), b1[0].begin() + 3), (sim::Bytes{0x40, 0x00, 0x0C}));
        EXPECT_EQ(sim::Bytes(b1[0].begin() + 3, b1[0].begin() + 5), c.block1Tail);
        EXPECT_EQ(b1[0][5], 0xFF); // the language is left as it is
        EXPECT_EQ(b1[0][6], 0x11);
        const auto b2 = Bodies(t, 0x33);
        ASSERT_EQ(b2.size(), 1u);
        EXPECT_EQ(b2[0], c.block2);
    }
    IniFile info(AppDir() + "MachineInfo.dat");
    EXPECT_EQ(info.readInteger("TCParam", "Ring", -9), 2);
    EXPECT_NE(info.readString("TCParam", "CommPassword"), "0012"); // never in the clear

    // The terminal now answers what was written.
    ASSERT_TRUE(ReadDeviceParameters(DeviceSession(), "1(T1)", params));
    EXPECT_EQ(f.E_Ring, 3);
    EXPECT_EQ(f.E_Locktime, "");
    EXPECT_EQ(f.E_Record, "");
}

TEST_P(OperationsTest, BellCodedModelsAndModelsWithoutAThirdBlock)
{
    // KR4927 codes "bell off" as 3; LIQ terminals have no third block.
    sim::Terminal &bells = Checked(1, State(8651, "KR4927"));
    sim::Terminal &noThird = Checked(2, State(8652, "LIQ1"));
    sim.Locked([&] {
        bells.SetHandler(0x32, [](sim::Terminal &term, const sim::Frame &f) {
            return std::vector<sim::Reply>{term.Answer(f, {0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0})};
        });
        return 0;
    });
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    ASSERT_TRUE(ReadDeviceParameters(DeviceSession(), "1(T1)", params));
    EXPECT_EQ(params.E_Ring, 0);
    EXPECT_FALSE(params.grp1Enabled); // no company data on this model
    EXPECT_EQ(params.edt1, "");
    for (const auto &[index, sent] : {std::pair{0, 3}, std::pair{1, 0}}) {
        params.E_Ring = index;
        ASSERT_TRUE(WriteDeviceParameters(DeviceSession(), "1(T1)", params));
        EXPECT_EQ(Bodies(bells, 0x33).back()[6], sent);
    }
    ResetCurrentDevice(DeviceSession());

    LoadTerminal(2);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    ASSERT_TRUE(ReadDeviceParameters(DeviceSession(), "2(T2)", params));
    EXPECT_FALSE(params.cbb1Enabled);
    EXPECT_FALSE(params.cbb2Enabled);
    ASSERT_TRUE(WriteDeviceParameters(DeviceSession(), "2(T2)", params));
    EXPECT_TRUE(Bodies(noThird, 0x34).empty());
    EXPECT_TRUE(Bodies(noThird, 0x35).empty());
    EXPECT_EQ(Bodies(noThird, 0x33).size(), 1u);
}

TEST_P(OperationsTest, AFailedReadIsNeverWrittenBack)
{
    sim::Terminal &t = Checked(1, State(8701));
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    sim.Locked([&] {
        t.silent.insert(0x32);
        return 0;
    });
    params.E_Sleep = "9"; // what another terminal showed
    EXPECT_FALSE(ReadDeviceParameters(DeviceSession(), "1(T1)", params));
    EXPECT_TRUE(HasLine("1(T1)获取终端参数失败"));
    EXPECT_FALSE(WriteDeviceParameters(DeviceSession(), "1(T1)", params));
    EXPECT_TRUE(Bodies(t, 0x31).empty());
    EXPECT_TRUE(Bodies(t, 0x33).empty());
}

TEST_P(OperationsTest, RealTimeSendingIsSwitchedOnOnlyWhereItIsOff)
{
    sim::Terminal &off = Checked(1, State(8801));
    sim::Terminal &on = Checked(2, State(8802));
    sim.Locked([&] {
        on.SetHandler(0x32, [](sim::Terminal &term, const sim::Frame &f) {
            return std::vector<sim::Reply>{term.Answer(f, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})};
        });
        return 0;
    });
    RunDeviceOperation(DeviceSession(), doStartRealTime, op);
    const auto written = Bodies(off, 0x33);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0][4], 1);
    EXPECT_TRUE(Bodies(on, 0x33).empty());
    EXPECT_TRUE(DeviceSession().realTimeStarted);
    EXPECT_EQ(op.closed, 1);

    // While the monitor runs the downloads write no progress lines; once it stops they do again.
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    op.lines.clear();
    ASSERT_TRUE(DownloadNewRecords(DeviceSession(), "1(T1)"));
    EXPECT_TRUE(op.lines.isEmpty());
    StopRealTimeMonitor(DeviceSession());
    EXPECT_FALSE(DeviceSession().realTimeStarted);
    ASSERT_TRUE(DownloadNewRecords(DeviceSession(), "1(T1)"));
    EXPECT_TRUE(HasLine("1(T1)没有新记录"));
}

TEST_P(OperationsTest, ASingleOperationConnectsChecksAndAsks)
{
    Checked(1, State(8901));
    Checked(2, State(8902));
    Exec("update FingerClient set DeviceType=1 where Clientid=8902");
    DM->MemDeviceCard.locate("clientnumber", {2});
    DM->MemDeviceCard.edit();
    DM->MemDeviceCard.setValue("DeviceType", 1);
    ASSERT_TRUE(DM->MemDeviceCard.post());

    Select(1);
    ASSERT_TRUE(ConnectForOperation(DeviceSession(), toMachineNumber, op));
    EXPECT_EQ(DeviceSession().answers.machineIdText, "8901");
    EXPECT_GT(DeviceSession().terminal.devIndex, 0); // stays connected for the dialog
    EXPECT_FALSE(BusyFlag);
    ResetCurrentDevice(DeviceSession());

    // Not a terminal: false, no box, everything enabled again.
    Select(2);
    EXPECT_FALSE(ConnectForOperation(DeviceSession(), toUnitInfo, op));
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.busy);

    // While another operation runs nothing starts.
    Select(1);
    BusyFlag = true;
    EXPECT_FALSE(ConnectForOperation(DeviceSession(), toUnitInfo, op));
    BusyFlag = false;
}

// "GPRS 设置" never opens a dialog of guessed fields; the operator is told why, and a model without
// GPRS hears that it has none.
TEST_P(OperationsTest, TheGprsSettingsSayWhyNothingOpens)
{
    Checked(1, State(8911, "KR4927"));
    Checked(2, State(8912));
    const struct
    {
        int terminal;
        QString box;
    } cases[] = {
        {1, "1:1(T1)"
                + TranslateText("Message", "GprsNotExchanged",
                                QString::fromUtf8("：本软件无法读取此终端的GPRS设置，请在终端上设置。"))},
        {2, "1:2(T2)" + TranslateText("Message", "Msg99", QString::fromUtf8("该机型无此功能"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.terminal);
        op.informed.clear();
        op.pictures.clear();
        Select(c.terminal);
        EXPECT_FALSE(ConnectForOperation(DeviceSession(), toGprs, op));
        EXPECT_EQ(Boxes(), QStringList{c.box});
        EXPECT_FALSE(BusyFlag);
    }
}

TEST_P(OperationsTest, AnUnreadableFirmwareFileSendsNothingAndLeavesEverythingAsItWas)
{
    sim::Terminal &t = Checked(1, State(9001)); // J8QEX terminals take firmware
    op.files.push_back(m_dir.path() + "/missing.zip");
    Select(1);
    EXPECT_FALSE(ConnectForOperation(DeviceSession(), toFirmware, op));
    EXPECT_EQ(op.filters, QStringList{"Firmware file (*.zip)"});
    ASSERT_EQ(Boxes().size(), 1);
    EXPECT_TRUE(Boxes()[0].startsWith("2:Update failed.")) << Boxes()[0].toStdString();
    EXPECT_TRUE(op.titles.isEmpty());
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.busy);
    EXPECT_TRUE(Bodies(t, 0x10).empty());
    EXPECT_EQ(DeviceSession().terminal.devIndex, 0);
}

TEST_P(OperationsTest, TheScheduledDownloadRunsAtItsSecondAndIsSkippedWhileBusy)
{
    TerminalForTheScheduledDownload(9101, 500);
    std::vector<bool> arms;
    DeviceSession().events.armDownloadTimer = [&](bool on) { arms.push_back(on); };

    BaseSet.NextDownloadTime = "09:00";
    BusyFlag = true; // another operation runs at that second: this time is skipped
    EXPECT_FALSE(AutoReadNewRecords(DeviceSession(), op, QTime(8, 59, 59)));
    EXPECT_FALSE(AutoReadNewRecords(DeviceSession(), op, QTime(9, 0, 0)));
    BusyFlag = false;
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(arms.size(), 2u);

    BaseSet.NextDownloadTime = "10:00";
    EXPECT_FALSE(AutoReadNewRecords(DeviceSession(), op, QTime(9, 59, 58)));
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(AutoReadNewRecords(DeviceSession(), op, QTime(10, 0, 0)));
    EXPECT_EQ(Rows(), 3);
    EXPECT_TRUE(HasLine("读取新记录 1[T1]"));
    EXPECT_EQ(op.closed, 1);
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.busy);
}

// The download times cleared at 23:30 switch the timer off; 06:00 set at 10:00 the next day arms it
// again. Its first tick comes at 10:00:01 and is no late tick of the night before: nothing runs until
// 06:00 the morning after.
TEST_P(OperationsTest, TheScheduledDownloadArmedAgainAfterItWasOffWaitsForItsTime)
{
    TerminalForTheScheduledDownload(9102, 600);
    TScheduledDownload timer(DeviceSession(), op, {});
    const auto setTimes = [&](const char *time, const char *minuteNow) {
        BaseSet.DownloadTime1 = time;
        BaseSet.DownloadTime2 = BaseSet.DownloadTime3 = BaseSet.DownloadTime4 = BaseSet.DownloadTime5 = "";
        ScheduleNextDownload(DeviceSession().events.armDownloadTimer, [minuteNow] { return QString(minuteNow); });
    };

    setTimes("06:00", "23:29");
    ASSERT_TRUE(timer.timer()->isActive());
    EXPECT_FALSE(AutoReadNewRecords(DeviceSession(), op, QTime(23, 29, 59)));
    setTimes("", "23:30");
    EXPECT_FALSE(timer.timer()->isActive());
    setTimes("06:00", "10:00");
    ASSERT_TRUE(timer.timer()->isActive());
    EXPECT_FALSE(AutoReadNewRecords(DeviceSession(), op, QTime(10, 0, 1)));
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(op.titles.isEmpty());
    EXPECT_TRUE(timer.timer()->isActive());

    EXPECT_FALSE(AutoReadNewRecords(DeviceSession(), op, QTime(5, 59, 59)));
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(AutoReadNewRecords(DeviceSession(), op, QTime(6, 0, 0)));
    EXPECT_EQ(Rows(), 3);
    EXPECT_TRUE(HasLine("读取新记录 1[T1]"));
}

// The commands the terminal dialogs send, each against the simulated terminal: what it sends and what
// comes back into the dialog's values or the mirrors of the device state.
TEST_P(OperationsTest, TheTerminalDialogsCommandsReachTheTerminal)
{
    sim::Terminal &t = Checked(1, State(9201));
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    const QString label = "1(T1)";

    // The network block, written and read back.
    std::array<std::uint8_t, 27> net{};
    for (std::size_t k = 0; k < net.size(); ++k)
        net[k] = static_cast<std::uint8_t>(k + 1);
    ASSERT_TRUE(SetDeviceNetConfig(DeviceSession(), label, net));
    EXPECT_EQ(GetDeviceNetConfig(DeviceSession(), label), std::optional<TNetConfig>(net));

    // The server address and its DNS, written and read back; a DNS text of three parts sends nothing.
    ASSERT_TRUE(SetDeviceServiceUrl(DeviceSession(), label, {"att.example.com", "10.0.1.9"}));
    const std::optional<TDDNS> ddns = GetDeviceServiceUrl(DeviceSession(), label);
    ASSERT_TRUE(ddns);
    EXPECT_EQ(ddns->dns, "10.0.1.9");
    EXPECT_EQ(ddns->serverurl, "att.example.com");
    EXPECT_FALSE(SetDeviceServiceUrl(DeviceSession(), label, {"att.example.com", "10.0.1"}));
    EXPECT_EQ(Bodies(t, 0x0B).size(), 1u);

    // The management cards go as their block.
    ASSERT_TRUE(SetDeviceAdminCard(DeviceSession(), label, {"16", "0"}));
    const auto cards = Bodies(t, 0x1D);
    ASSERT_EQ(cards.size(), 1u);
    const auto block = AdminCardBlock("16", "0");
    EXPECT_EQ(cards[0], sim::Bytes(block.begin(), block.end()));

    // The machine number as the terminal reports it, then a new one that it takes. The library knows
    // the terminal by its old number until it connects again, so this comes last but one.
    EXPECT_EQ(GetDeviceMachineId(DeviceSession(), label), std::optional<QString>("9201"));

    // A message: added, listed, read, deleted; a second delete finds nothing.
    const TFrmMessageValues message{"123456", QDate(2024, 5, 31), QDate(2025, 1, 2), "Hi"};
    ASSERT_TRUE(AddDeviceMessage(DeviceSession(), label, message));
    const auto added = Bodies(t, 0x57);
    ASSERT_EQ(added.size(), 1u);
    const QByteArray sent = MessageBlock(message, DeviceSession().terminal.devFlag);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(added[0].data()), static_cast<int>(added[0].size())).left(sent.size()),
              sent);
    DM->MemMessage.close();
    DM->MemMessage.open();
    ASSERT_TRUE(ReadMessageHeads(DeviceSession(), label));
    EXPECT_EQ(Bodies(t, 0x58).size(), 1u);
    EXPECT_EQ(ReadDeviceMessage(DeviceSession(), label, 1), std::optional<QString>("Hi"));
    EXPECT_EQ(Bodies(t, 0x56).size(), 1u);
    ASSERT_TRUE(DeleteDeviceMessage(DeviceSession(), label, 1));
    EXPECT_TRUE(sim.Locked([&] { return t.state.blocks.messages.empty(); }));
    EXPECT_FALSE(DeleteDeviceMessage(DeviceSession(), label, 1));

    // The status switch by weekday goes with the weekday the values name, and is asked for by it.
    TFrmSetStatus2Values week;
    week.C_sn = 4;
    week.C_Status[0] = 1;
    week.DateTimePicker[0] = QTime(7, 0);
    week.DateTimePicker[1] = QTime(7, 30);
    ASSERT_TRUE(WriteStatusSwitchWeek(DeviceSession(), label, week));
    const auto weekBlocks = Bodies(t, 0x69);
    ASSERT_EQ(weekBlocks.size(), 1u);
    const auto weekBlock = StatusSwitchWeekBlock(week);
    EXPECT_EQ(sim::Bytes(weekBlocks[0].begin(), weekBlocks[0].begin() + 11),
              sim::Bytes(weekBlock.begin(), weekBlock.begin() + 11));
    TFrmSetStatus2Values readWeek;
    readWeek.C_sn = 4;
    ASSERT_TRUE(ReadStatusSwitchWeek(DeviceSession(), label, readWeek));
    const auto weekAsked = Bodies(t, 0x68);
    ASSERT_EQ(weekAsked.size(), 1u);
    EXPECT_EQ(weekAsked[0], sim::Bytes{4});

    // Wi-Fi and GPRS settings are not exchanged with these terminals: false, nothing sent, the
    // arguments as they were.
    QString name = "net", password = "pw";
    EXPECT_FALSE(GetDeviceWifi(label, name, password));
    EXPECT_EQ(name, "net");
    EXPECT_EQ(password, "pw");
    EXPECT_FALSE(SetDeviceWifi(label, name, password));
    std::array<std::uint8_t, 128> gprs{};
    gprs[0] = 7;
    EXPECT_FALSE(GetDeviceGprs(gprs, label));
    EXPECT_EQ(gprs[0], 7);
    EXPECT_FALSE(SetDeviceGprs(gprs, label));
    for (std::uint8_t code : {0x6E, 0x6F, 0x16, 0x17})
        EXPECT_TRUE(Bodies(t, code).empty()) << int(code);

    ASSERT_TRUE(SetDeviceMachineId(DeviceSession(), label, 9299));
    EXPECT_EQ(sim.Locked([&] { return t.state.machineId; }), 9299u);
    ResetCurrentDevice(DeviceSession());
}

// The status switch by slot, on a model that keeps one: written from the values, read back into them.
TEST_P(OperationsTest, TheStatusSwitchBySlotIsWrittenAndReadBack)
{
    sim::Terminal &t = Checked(1, State(9202, "YU38X"));
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    TFrmSetStatusValues slot;
    slot.C_sn = 2;
    slot.C_Status = 3;
    for (std::size_t k = 0; k < slot.DateTimePicker.size(); ++k)
        slot.DateTimePicker[k] = QTime(6 + static_cast<int>(k), 15);
    ASSERT_TRUE(WriteStatusSwitch(DeviceSession(), "1(T1)", slot));
    const auto written = Bodies(t, 0x21);
    ASSERT_EQ(written.size(), 1u);
    const auto block = StatusSwitchBlock(slot);
    ASSERT_LE(written[0].size(), block.size());
    EXPECT_EQ(written[0], sim::Bytes(block.begin(), block.begin() + static_cast<long>(written[0].size())));

    TFrmSetStatusValues read;
    read.C_sn = 2;
    ASSERT_TRUE(ReadStatusSwitch(DeviceSession(), "1(T1)", read));
    const auto asked = Bodies(t, 0x20);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].back(), 3); // slots count from 1 on the terminal
    ResetCurrentDevice(DeviceSession());
}

STLX_BOTH_KINDS(OperationsTest);

namespace {

// Answers that the dispatcher copies into the plain values of the terminal dialogs.
class DialogAnswersTest : public DeviceCommTest
{
protected:
    void Dispatch(const sim::Bytes &payload, int type)
    {
        DeviceSession().terminal.devIndex = 3;
        DeviceSession().waitingResultTypes = {type};
        DeviceSession().terminal.commRet = CommPending;
        DispatchDeviceEvent(DeviceSession(), 3, ResultPayload(payload.data(), static_cast<int>(payload.size())), type);
        DeviceSession().waitingResultTypes.clear();
    }
};

} // namespace

TEST_P(DialogAnswersTest, MessageHeadsStatusSwitchesAndTheThirdBlock)
{
    sim::Bytes heads(564, 0);
    std::fill(heads.begin() + 12, heads.end(), 0xFF); // every slot empty ...
    const sim::Bytes publicHead{0, 0, 0, 0, 0, 24, 5, 31, 24, 6, 1};
    const sim::Bytes privateHead{0, 0, 1, 0xE2, 0x40, 24, 1, 2, 24, 1, 3};
    std::copy(publicHead.begin(), publicHead.end(), heads.begin() + 12 + 11 * 2);
    std::copy(privateHead.begin(), privateHead.end(), heads.begin() + 12 + 11 * 7);
    DM->MemMessage.close();
    DM->MemMessage.open();
    Dispatch(heads, STLX_RES_MSGGETALLHEAD_UTF16);
    EXPECT_EQ(DeviceSession().terminal.commRet, CommSuccess);
    ASSERT_EQ(DM->MemMessage.recordCount(), 2);
    ASSERT_TRUE(DM->MemMessage.locate("Message_id", {2}));
    EXPECT_EQ(DM->MemMessage.fieldByName("Ucode").asString(), "0");
    EXPECT_EQ(DM->MemMessage.fieldByName("Message_SDate").asString(), "2024-05-31");
    EXPECT_EQ(DM->MemMessage.fieldByName("Message_Flag").asString(), "公共消息");
    ASSERT_TRUE(DM->MemMessage.locate("Message_id", {7}));
    EXPECT_EQ(DM->MemMessage.fieldByName("Ucode").asString(), "123456");
    EXPECT_EQ(DM->MemMessage.fieldByName("Message_Flag").asString(), "私人消息");

    // Status switch by weekday: period 1 08:00-09:30 state 2, period 2 a state the box does not hold.
    sim::Bytes week(52, 0);
    const sim::Bytes p1{8, 0, 9, 30, 2}, p2{25, 0, 12, 0, 9};
    std::copy(p1.begin(), p1.end(), week.begin() + 9);
    std::copy(p2.begin(), p2.end(), week.begin() + 14);
    TFrmSetStatus2Values weekValues;
    weekValues.DateTimePicker[2] = QTime(7, 7);
    Dispatch(week, STLX_RES_GET_STATUS_SWITCH_EXT);
    ReadStatusSwitchWeekAnswer(DeviceSession().answers.statusSwitchWeek, weekValues);
    EXPECT_EQ(weekValues.DateTimePicker[0], QTime(8, 0));
    EXPECT_EQ(weekValues.DateTimePicker[1], QTime(9, 30));
    EXPECT_EQ(weekValues.C_Status[0], 2);
    EXPECT_EQ(weekValues.DateTimePicker[2], QTime(7, 7)); // 25:00 is no time
    EXPECT_EQ(weekValues.DateTimePicker[3], QTime(12, 0));
    EXPECT_EQ(weekValues.C_Status[1], -1);

    // Picture heads go to the photo dialog's table; the last one ends the wait.
    DeviceSession().answers.photos = TPhotoDialogValues();
    for (int k = 1; k <= 2; ++k) {
        sim::Bytes head(28, 0);
        head[8] = static_cast<std::uint8_t>(k);
        head[12] = 2;
        const sim::Bytes keyBytes{0, 0, 1, 0xE2, 0x40, 0, 0, 0x01, static_cast<std::uint8_t>(k)};
        std::copy(keyBytes.begin(), keyBytes.end(), head.begin() + 16);
        Dispatch(head, STLX_RES_PICTURE_GET_ALL_HEAD);
        EXPECT_EQ(DeviceSession().terminal.commRet, k == 2 ? CommSuccess : CommPending);
    }
    ASSERT_EQ(DeviceSession().answers.photos.kbmtbl1.size(), 2);
    EXPECT_EQ(DeviceSession().answers.photos.kbmtbl1[1].id, 2);
    EXPECT_EQ(DeviceSession().answers.photos.kbmtbl1[1].g_usercode, 123456);
    EXPECT_EQ(DeviceSession().answers.photos.kbmtbl1[1].g_filename, "000001E240000001"
                                                                    "02");
    EXPECT_EQ(DeviceSession().answers.photos.kbmtbl1[1].g_datetime.toString("yyyy-MM-dd HH:mm:ss"), "2000-01-02 00:04:18");
    EXPECT_EQ(DeviceSession().answers.photos.gPB_1, 2);

    // The third block: byte 4 comes from the answer (block byte 13).
    sim::Bytes third(24, 0);
    third[8] = 1;
    third[21] = 1;
    third[22] = 2;
    DeviceSession().answers.basicConfig3 = {};
    Dispatch(third, STLX_RES_GET_BASIC_CFG3);
    EXPECT_EQ(DeviceSession().answers.basicConfig3[0], 1);
    EXPECT_EQ(DeviceSession().answers.basicConfig3[1], 2);
    EXPECT_EQ(DeviceSession().answers.basicConfig3[4], 1);
}

// The dispatcher works on the session it is handed: an answer completes that session's wait and lands
// in its buffers, and another session (the program's own among them) sees nothing of it.
TEST_P(DialogAnswersTest, AnAnswerLandsInTheSessionItIsDispatchedInto)
{
    TDeviceSession asked, other;
    for (TDeviceSession *s : {&asked, &other}) {
        s->terminal.devIndex = 3;
        s->terminal.commRet = CommPending;
    }
    asked.waitingResultTypes = {STLX_RES_GET_MACHINE_ID};
    other.waitingResultTypes = {STLX_RES_GET_MACHINE_ID};
    DeviceSession().answers.machineIdText.clear();
    sim::Bytes answer(12, 0);
    answer[8] = 0x71; // machine number 8305
    answer[9] = 0x20;
    DispatchDeviceEvent(asked, 3, ResultPayload(answer.data(), static_cast<int>(answer.size())), STLX_RES_GET_MACHINE_ID);
    EXPECT_EQ(asked.terminal.commRet, CommSuccess);
    EXPECT_EQ(asked.answers.machineIdText, "8305");
    EXPECT_EQ(other.terminal.commRet, CommPending);
    EXPECT_TRUE(other.answers.machineIdText.isEmpty());
    EXPECT_TRUE(DeviceSession().answers.machineIdText.isEmpty());
}

STLX_BOTH_KINDS(DialogAnswersTest);
