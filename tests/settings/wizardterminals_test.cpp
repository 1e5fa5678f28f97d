// The wizard's terminals step: the search and set-up against simulated terminals on a loopback
// segment (the step's target and port settings point there, nothing is broadcast), its own listener's
// port, and the addition of terminals on both databases.
#include "dbtest.h"
#include "platform/crc16.h"
#include "core/login/pageaction.h"
#include "settings/wizard/terminalsstep.h"
#include "tests/management/event_wait.h"
#include "tests/support/scriptedoperator.h"
#include "tools/terminal_sim_udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace stlx;

namespace {

// A search answer's body in the mode given (byte 59 of the datagram).
sim::Bytes Body(std::uint8_t mac, bool longForm, std::uint8_t mode = UdpModeServer)
{
    sim::Bytes body = sim::SearchAnswerBody("J8QEX", "SN-" + std::to_string(mac), sim::SegmentMac(mac), longForm, mac);
    // The body starts after the answer's 9-byte header, so byte 59 of the datagram is byte 50
    // here.
    body[59 - 9] = mode;
    return body;
}

// A whole search answer as a terminal sends it, for the tests that hand it over without a network.
TUdpDatagram SearchAnswer(std::uint32_t machine, const sim::Bytes &body)
{
    // The header is the start byte 0xA5, four bytes of machine number with the highest first, the
    // command 0x82, a zero and the body length in two bytes. Machine 7 gives A5 00 00 00 07 82 00
    // and then the length.
    QByteArray bytes = QByteArray::fromHex("A5") + char(machine >> 24) + char(machine >> 16) + char(machine >> 8) + char(machine)
                       + char(0x82) + char(0) + char(body.size() >> 8) + char(body.size() & 0xFF);
    bytes += QByteArray(reinterpret_cast<const char *>(body.data()), static_cast<qsizetype>(body.size()));
    // The CRC has to be taken before its own bytes are appended. It covers the start byte through
    // the end of the body and goes out low byte first, unlike the length.
    const std::uint16_t crc = CalcCrc16(reinterpret_cast<const std::uint8_t *>(bytes.constData()), bytes.size());
    bytes += char(crc & 0xFF);
    bytes += char(crc >> 8);
    return {bytes, static_cast<int>(bytes.size())};
}

// A loopback port nobody uses right now.
std::uint16_t FreePort()
{
    // The port in the zeroed address is 0, which makes the system choose an unused one.
    // getsockname then tells which it was, and closing the socket gives it back for the step to
    // bind.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Binds a socket of the test's own to the loopback port; -1 when the port is taken.
int Bind(std::uint16_t port)
{
    // No address reuse option is set, so a port held by another socket makes bind fail. Port 0
    // gets one chosen by the system. On success the caller owns the descriptor and has to close
    // it.
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SendTo(std::uint16_t port, const QByteArray &bytes)
{
    sim::SendToLoopback(port, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The count leaves out the two CRC bytes at the end: a 171-byte request is summed over its first
// 169 bytes.
std::uint16_t Crc(const sim::Bytes &raw, std::size_t count)
{
    return CalcCrc16(raw.data(), count);
}

// This is a global because a Qt message handler is a plain function and cannot carry a pointer to
// the test.
QStringList LoggedLines;
void KeepLogLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    LoggedLines << message;
}

// A test adds its terminals, starts the segment and then calls Enter, which builds the step.
// Changes to the settings, such as a fixed local port, have to be made before Enter because the
// step is constructed with them.
class WizardTerminalsSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        settings.targetAddress = QStringLiteral("127.0.0.1");
        settings.targetPort = segment.Port();
        settings.bindAddress = QStringLiteral("127.0.0.1");
        // Port 0 lets the system pick the listener's port, so the tests do not depend on a fixed
        // one being free. The real number is read from the search's localPort() once it listens.
        settings.localPort = 0;
    }
    void TearDown() override
    {
        // The step goes before the segment it talks to, so no step is left running when the
        // simulated terminals stop.
        step.reset();
        segment.Stop();
    }
    void Enter()
    {
        step = std::make_unique<TFrmSBset>(dm, op, context, settings);
        // The result is handed over by pointer, so the step's later decisions, such as canNext
        // after outReturn, can be read from the fixture's own member.
        step->csh(&result);
        step->inReturn();
    }
    // The search sent and the segment's answers listed.
    void SearchAndWait(int rows)
    {
        ASSERT_TRUE(step->B_SelClick()) << op.informed.join('\n').toStdString();
        // Answers arrive through the event loop, so the count is polled. Settle then leaves time
        // for a surplus answer, and the second count catches a row too many. With 0 rows expected
        // the poll ends at once and Settle does the waiting.
        ASSERT_TRUE(WaitUntil([&] { return step->search().rows().size() == rows; }));
        Settle();
        ASSERT_EQ(step->search().rows().size(), rows);
    }

    TDM dm;
    ScriptedOperator op;
    TWizardContext context;
    TStepResult result;
    TUdpSearchSettings settings;
    sim::UdpSegment segment;
    // Declared last and therefore destroyed first, while the database, operator and context it was
    // built with still exist.
    std::unique_ptr<TFrmSBset> step;
};

} // namespace

TEST_F(WizardTerminalsSearchTest, SearchListsATerminalOncePerSearchWithDnsOnlyFromTheLongAnswer)
{
    // This terminal sends two answers with the same MAC, the short form first, and must still take
    // up a single row. The second terminal sends the long form alone.
    segment.Add(sim::SearchedTerminal(0xA1, {Body(1, false), Body(1, true)}, 1));
    segment.Add(sim::SearchedTerminal(0xB2, {Body(2, true)}, 2));
    segment.Start();
    Enter();
    EXPECT_TRUE(result.canNext) << "the step may be passed without a search";
    EXPECT_FALSE(step->search().isActive()) << "the listener waits for the first search";

    SearchAndWait(2);
    const auto frames = segment.Received(1, 1000);
    ASSERT_EQ(frames.size(), 1u);
    // The request goes to machine number 0 with command 0x02 and body length 0, followed by the
    // two CRC bytes. A terminal's answer carries the command with the top bit set: 0x02 is
    // answered by 0x82.
    EXPECT_EQ(frames[0].raw, (sim::Bytes{0xA5, 0, 0, 0, 0, 0x02, 0, 0, 0x47, 0x23}));

    const QList<TFoundTerminal> &rows = step->search().rows();
    // The two terminals may answer in either order, so the row is found by the end of its MAC and
    // the other one is 1 - shortRow.
    const int shortRow = rows[0].mac.endsWith("01") ? 0 : 1;
    // Machine number 0xA1 is shown in decimal as 161. The two empty texts at the end belong to
    // fields that the short answer does not bring.
    EXPECT_EQ(UdpSearchRowTexts(rows[shortRow]),
              (QStringList{"J8QEX", "161", "SN-1", "192.168.1.1", "255.255.255.0", "192.168.1.1", "00-1A-2B-3C-4D-01", "0.0.0.0",
                           "5010", "Server", "03.10.01", "", ""}))
        << "the terminal's short answer came first; its long one was dropped";
    EXPECT_EQ(rows[1 - shortRow].dns, "0.0.0.0");
    EXPECT_EQ(rows[1 - shortRow].serverUrl, "http://cloud.example");

    // A new search empties the list and lists every terminal again.
    SearchAndWait(2);
    // Received counts from the start of the segment, so the second search brings the total to 2.
    EXPECT_EQ(segment.Received(2, 1000).size(), 2u);
}

TEST_F(WizardTerminalsSearchTest, SetupSendsTheLongOrShortRequestAndReportsEachAnswerOnce)
{
    segment.Add(sim::SearchedTerminal(0x55, {Body(1, false)}, 1));
    segment.Add(sim::SearchedTerminal(0x66, {Body(2, true)}, 2));
    segment.Start();
    Enter();
    SearchAndWait(2);
    // The short answer leaves dns empty, which tells the two rows apart whatever their order. The
    // other terminal's row is 1 - withDns.
    const int withDns = step->search().rows()[0].dns.isEmpty() ? 1 : 0;

    LoggedLines.clear();
    // From here log lines are collected instead of printed. The handler stays in place through
    // both set-ups and their answers, so the password check below covers sending as well as
    // receiving.
    const QtMessageHandler previous = qInstallMessageHandler(KeepLogLine);
    // Login and password are entered before "设置" is chosen, to show that opening the set-up for a
    // row does not clear them.
    step->setup.Edit1 = QStringLiteral("admin");
    step->setup.Edit2 = QStringLiteral("Pw-7781");
    ASSERT_TRUE(step->B_SetClick(withDns));
    EXPECT_TRUE(step->setup.dnsEnabled);
    EXPECT_EQ(step->setup.Edit2, "Pw-7781") << "login and password are kept from the last set-up";
    step->setup.edt2 = QStringLiteral("abc.cn/x12");
    ASSERT_TRUE(step->btn1Click(withDns));
    // btn1Click returns once the request is sent. The message comes later, when the terminal's
    // answer is read in the event loop.
    ASSERT_TRUE(WaitUntil([&] { return op.informed.size() == 1; }));
    EXPECT_EQ(op.informed[0], QString::fromUtf8("System|设置完成，请重新搜索设备，进行确认。"));

    // Frame 0 is the search, so the set-up request is frame 1.
    const sim::Bytes set = segment.Received(2, 1000).at(1).raw;
    // An 8-byte header, a 161-byte body and 2 CRC bytes make 171. The header is one byte shorter
    // than an answer's, and its byte 7 holds the low byte of the body length.
    ASSERT_EQ(set.size(), 171u);
    EXPECT_EQ(set[5], 0x03);
    EXPECT_EQ(set[7], 161);
    EXPECT_EQ(std::string(set.begin() + 69, set.begin() + 79), "abc.cn/x12");
    // The address typed has 10 characters in bytes 69 to 78, and a zero has to end it. The address
    // the terminal reported is longer, so a leftover of it would show up here.
    EXPECT_EQ(set[79], 0);
    EXPECT_EQ(set[169] | (set[170] << 8), Crc(set, 169));
    EXPECT_EQ(std::string(set.begin() + 53, set.begin() + 60), "Pw-7781");

    // The same answer again is not reported until the next "设置".
    ASSERT_TRUE(step->btn1Click(withDns));
    // The request itself does go out a second time. What stays at one is the number of messages to
    // the operator.
    ASSERT_EQ(segment.Received(3, 1000).size(), 3u);
    Settle();
    EXPECT_EQ(op.informed.size(), 1);

    // The short answer's terminal: no DNS, so the 57-byte body.
    ASSERT_TRUE(step->B_SetClick(1 - withDns));
    EXPECT_FALSE(step->setup.dnsEnabled);
    EXPECT_TRUE(step->setup.edt1.isEmpty());
    ASSERT_TRUE(step->btn1Click(1 - withDns));
    const sim::Bytes shortSet = segment.Received(4, 1000).at(3).raw;
    // 8 header bytes, 57 body bytes and 2 CRC bytes make 67, and the CRC covers the first 65.
    ASSERT_EQ(shortSet.size(), 67u);
    EXPECT_EQ(shortSet[7], 57);
    EXPECT_EQ(shortSet[65] | (shortSet[66] << 8), Crc(shortSet, 65));
    ASSERT_TRUE(WaitUntil([&] { return op.informed.size() == 2; }));
    qInstallMessageHandler(previous);
    for (const QString &line : LoggedLines)
        EXPECT_FALSE(line.contains("Pw-7781")) << line.toStdString();

    // Nothing sent without a selection or with an address that does not convert.
    EXPECT_FALSE(step->btn1Click(-1));
    // 300 does not fit into one byte of an IPv4 address, so the request cannot be built.
    step->setup.Edit4 = QStringLiteral("192.168.1.300");
    EXPECT_FALSE(step->btn1Click(1 - withDns));
    Settle();
    // Four frames in all: one search and three set-ups. Neither refused call added a fifth.
    EXPECT_EQ(segment.Received().size(), 4u);
}

TEST_F(WizardTerminalsSearchTest, SetupModeFollowsTheModeByte)
{
    const struct
    {
        std::uint8_t mode;
        int entry; // 0 server, 1 client
    } cases[] = {{UdpModeServer, 0}, {UdpModeClient, 1}, {UdpModeClientDdns, 1}, {UdpModeClientWifi, 1}, {9, 1}};
    for (std::uint8_t i = 0; i < std::size(cases); ++i)
        segment.Add(sim::SearchedTerminal(i + 1, {Body(i + 1, true, cases[i].mode)}, i + 1));
    segment.Start();
    Enter();
    SearchAndWait(static_cast<int>(std::size(cases)));
    for (int row = 0; row < step->search().rows().size(); ++row) {
        // Rows come in order of arrival, not in order of the table. The last two hex digits of the
        // MAC are i + 1, so a MAC ending in 03 belongs to cases[2].
        const std::uint8_t mac = static_cast<std::uint8_t>(step->search().rows()[row].mac.right(2).toInt(nullptr, 16));
        ASSERT_TRUE(step->B_SetClick(row));
        EXPECT_EQ(step->setup.CB01Items.size(), 2) << "server and client only";
        EXPECT_EQ(step->setup.CB01, cases[mac - 1].entry) << "mode byte " << int(cases[mac - 1].mode);
    }
    // Without a selection: "Msg40", nothing else.
    EXPECT_FALSE(step->B_SetClick(-1));
    EXPECT_FALSE(step->B_AddClick(-1));
    // One message comes from B_SetClick and one from B_AddClick.
    EXPECT_EQ(op.informed, QStringList(2, QString::fromUtf8("Message|尚未选择考勤机！")));
}

TEST_F(WizardTerminalsSearchTest, ShortOversizedAndForeignDatagramsAreDropped)
{
    segment.Start();
    Enter();
    // No terminal answers here. The search is needed because it opens the listener, and its port
    // is known only after that.
    SearchAndWait(0);
    const std::uint16_t port = step->search().localPort();
    // A well-formed answer serves as the pattern. Two of the bad datagrams differ from it in one
    // byte, the start byte or the command, and a third is cut to 120 bytes.
    const TUdpDatagram good = SearchAnswer(7, Body(4, true));
    QByteArray foreignStart = good.bytes;
    foreignStart[0] = 0x5A;
    QByteArray unknownCommand = good.bytes;
    unknownCommand[5] = char(0x84);
    const QByteArray datagrams[] = {
        QByteArray(),
        QByteArray::fromHex("A500000001820000"),                          // shorter than 10 bytes
        good.bytes.left(120),                                             // its body declared longer than what came
        foreignStart,                                                     //
        unknownCommand,                                                   //
        QByteArray::fromHex("A5000000668301000B") + QByteArray(13, '\0'), // a refused set-up
        QByteArray(5000, '\xA5'),                                         // oversized
        QByteArray(1400, '\0'),
    };
    for (const QByteArray &d : datagrams)
        SendTo(port, d);
    // The good answer goes last. Datagrams sent over loopback to one socket are read in the order
    // sent, so once it is listed the bad ones before it have been dealt with.
    SendTo(port, good.bytes);
    ASSERT_TRUE(WaitUntil([&] { return step->search().rows().size() == 1; }));
    Settle();
    EXPECT_EQ(step->search().rows().size(), 1);
    EXPECT_EQ(step->search().rows()[0].mac, "00-1A-2B-3C-4D-04");
    // The refused set-up must not reach the operator either, since no set-up was sent from this
    // step.
    EXPECT_TRUE(op.informed.isEmpty());
}

TEST_F(WizardTerminalsSearchTest, NextReleasesThePort)
{
    // A known port is needed here, because the test itself tries to bind it before and after Next.
    settings.localPort = FreePort();
    segment.Add(sim::SearchedTerminal(0x11, {Body(1, false)}, 1));
    segment.Start();
    Enter();
    SearchAndWait(1);
    EXPECT_EQ(Bind(settings.localPort), -1) << "the step's listener holds its port";

    step->outReturn();
    EXPECT_TRUE(result.canNext);
    EXPECT_FALSE(step->search().isActive());
    const int fd = Bind(settings.localPort);
    EXPECT_GE(fd, 0) << "the main window can bind the port after the wizard";
    ::close(fd);
    // The test's own socket is closed by now, so nothing but a listener left open by the step
    // could receive this answer.
    SendTo(settings.localPort, SearchAnswer(3, Body(3, true)).bytes);
    Settle();
    // The row found before Next stays in the list, so the count must be 1, not 0 or 2.
    EXPECT_EQ(step->search().rows().size(), 1) << "answers after Next are not received";
}

TEST_F(WizardTerminalsSearchTest, ATakenPortSendsNothingAndSaysWhy)
{
    // The socket stays open until the end of the test, which keeps the port taken while the step
    // tries to listen on it.
    const int taken = Bind(0);
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    ::getsockname(taken, reinterpret_cast<sockaddr *>(&addr), &len);
    settings.localPort = ntohs(addr.sin_port);
    segment.Start();
    Enter();
    EXPECT_FALSE(step->B_SelClick());
    ASSERT_EQ(op.informed.size(), 1);
    EXPECT_TRUE(op.informed[0].startsWith(context.WizardCaption + '|')) << op.informed[0].toStdString();
    EXPECT_EQ(op.pictures.at(0), InfoPicture::Failure);
    // The listener is opened before anything is sent. When that fails no request may go out, as
    // its answers could not be received.
    EXPECT_TRUE(segment.Received(1, 200).empty());
    ::close(taken);
}

namespace {

// These tests need no network: a search answer is handed straight to the step. The database is
// real, and the rows stored in it are compared after each addition.
class WizardTerminalsAddTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        EnsureCoreApplication();
        OpenFreshDatabase();
        // The default operator with an id other than 1.
        Exec("delete from OPInfo");
        // "Other" takes the first id, so "Admin" gets a higher one and is the sole operator left
        // after the delete. Code that assumed operator 1 would then store the grant for the wrong
        // id.
        Exec("insert into OPInfo(OPName, OPGroupID) values('Other', 1)");
        Exec("insert into OPInfo(OPName, OPGroupID) values('Admin', 1)");
        Exec("delete from OPInfo where OPName = 'Other'");
        m_operator = Scalar("select OPID from OPInfo").toInt();
        ASSERT_NE(m_operator, 1);
        for (const char *id : {"E1", "E2", "E3"})
            Exec("insert into Userinfo(Userid, Name) values(:id, :id)", {{"id", QString::fromLatin1(id)}});
        m_step = std::make_unique<TFrmSBset>(*DM, m_op, m_context, TUdpSearchSettings());
        m_step->csh(&m_result);
        m_step->inReturn();
    }
    // The terminal of a search answer, listed as if it had arrived, chosen with "增加".
    void AddFromSearch(std::uint32_t machine)
    {
        // The machine number doubles as the MAC byte, so machine 22 has the address 192.168.1.22.
        // The new answer is the last row, hence size() - 1.
        m_step->search().ViewDevice(SearchAnswer(machine, Body(static_cast<std::uint8_t>(machine), false)));
        ASSERT_TRUE(m_step->B_AddClick(static_cast<int>(m_step->search().rows().size()) - 1));
    }
    int Terminals() { return Scalar("select count(*) from FingerClient").toInt(); }
    QString Row(int number)
    {
        // The ten columns are joined into one text so that a stored row can be compared at once.
        // Joining a null makes the whole text null, so the three columns that may be null are
        // shown as "-".
        return Scalar("select cast(Clientid as varchar(10)) || '|' || ClientName || '|' || cast(RecStatus as varchar(2)) || '|' "
                      "|| cast(deviceflag as varchar(2)) || '|' || cast(FloorID as varchar(4)) || '|' || "
                      "cast(MachineType as varchar(5)) || '|' || cast(DeviceType as varchar(2)) || '|' || "
                      "coalesce(cast(LinkMode as varchar(2)), '-') || '|' || coalesce(IPaddress, '-') || '|' || "
                      "coalesce(cast(Baudrate as varchar(2)), '-') from FingerClient where ClientNumber = :n",
                      {{"n", number}})
            .toString();
    }

    ScriptedOperator m_op;
    TWizardContext m_context;
    TStepResult m_result;
    std::unique_ptr<TFrmSBset> m_step;
    int m_operator = 0;
};

} // namespace

TEST_P(WizardTerminalsAddTest, AddingFromTheSearchStoresTheTerminalItsGrantAndTheEmployeesRights)
{
    AddFromSearch(21);
    EXPECT_EQ(m_step->terminal.E_ID, "1") << "an empty table starts at 1";
    EXPECT_EQ(m_step->terminal.E_SID, "21");
    EXPECT_EQ(m_step->terminal.E_Name, "21");
    EXPECT_EQ(m_step->terminal.E_IP, "192.168.1.21");
    // These are set after the choice from the list, which resets the first two. They come back in
    // the stored row as "2|1|3", behind the number and the name.
    m_step->terminal.E_ZT = 2;
    m_step->terminal.E_BS = 1;
    m_step->terminal.groupId = 3;

    EXPECT_EQ(m_step->btnS_OKClick(), TWizardAddOutcome::Added);
    EXPECT_EQ(Row(1), "21|21|2|1|3|2011|0|1|192.168.1.21|-");
    // The grant must carry the id read in SetUp. The total count below shows that no other
    // operator was given one.
    EXPECT_EQ(Scalar("select count(*) from OpClient where OPid = :op and ClientNumber = 1", {{"op", m_operator}}).toInt(), 1);
    EXPECT_EQ(Scalar("select count(*) from OpClient").toInt(), 1);
    EXPECT_EQ(m_op.asked, QStringList{m_context.WizardCaption + '|'
                                      + MessageSectionText("Msg232", "增加终端成功,是否要设置所有人员对该终端有权限？")});
    // One right for each of the three employees, because the scripted operator agrees when no
    // answer is queued.
    EXPECT_EQ(Scalar("select count(*) from UserPower where ClientNumber = 1 and PowerFlag = 0").toInt(), 3);

    // The next one after the highest number; declined rights store none.
    Exec("update FingerClient set ClientNumber = 7");
    AddFromSearch(22);
    // The highest number is 7, so 8 is proposed. Counting the rows would have given 2.
    EXPECT_EQ(m_step->terminal.E_ID, "8");
    EXPECT_EQ(m_step->terminal.E_ZT, 0) << "the lists start again at their first entries";
    // The queued answer declines the question about rights. The terminal is still added, but
    // without rows in UserPower.
    m_op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(m_step->btnS_OKClick(), TWizardAddOutcome::Added);
    EXPECT_EQ(Row(8), "22|22|0|0|3|2011|0|1|192.168.1.22|-") << "the device group stays as chosen";
    EXPECT_EQ(Scalar("select count(*) from UserPower where ClientNumber = 8").toInt(), 0);
    EXPECT_TRUE(m_op.informed.isEmpty());
}

TEST_P(WizardTerminalsAddTest, TypedTerminalsLinkByTheirKindAndRepeatsAreRefused)
{
    const QString msg230 = m_context.WizardCaption + '|' + MessageSectionText("Msg230", "终端信息输入不完整！");
    const QString msg231 = m_context.WizardCaption + '|' + MessageSectionText("Msg231", "机器编号或机器序号已经存在！");
    const struct
    {
        const char *id, *sid, *name;
        bool serverMode;
        int type;
        TWizardAddOutcome outcome;
        // In a stored row a terminal outside server mode has link mode 4, no address and baud rate
        // 5. In server mode all three stay null.
        const char *row; // the stored row, or the message shown
    } cases[] = {
        {"5", "50", "Hall", false, 0, TWizardAddOutcome::Added, "50|Hall|0|0|-1|2011|0|4|-|5"},
        {"6", "60", "Face", true, 1, TWizardAddOutcome::Added, "60|Face|0|0|-1|2011|1|-|-|-"},
        {"", "70", "Gate", true, 0, TWizardAddOutcome::Incomplete, nullptr},
        {"7", "70", "", true, 0, TWizardAddOutcome::Incomplete, nullptr},
        {"5", "70", "Gate", true, 0, TWizardAddOutcome::Exists, nullptr},
        {"7", "60", "Gate", true, 0, TWizardAddOutcome::Exists, nullptr},
        {"7x", "70", "Gate", true, 0, TWizardAddOutcome::NotANumber, nullptr},
        {"7", "99999999999", "Gate", true, 0, TWizardAddOutcome::NotANumber, nullptr},
    };
    // The order of the table matters: the first two cases store number 5 with 50 and number 6 with
    // 60, and the two Exists cases collide with them. 99999999999 consists of digits but exceeds a
    // 32-bit integer.
    for (const auto &c : cases) {
        m_op.informed.clear();
        m_step->terminal = TWizardTerminal();
        m_step->terminal.E_ID = QString::fromLatin1(c.id);
        m_step->terminal.E_SID = QString::fromLatin1(c.sid);
        m_step->terminal.E_Name = QString::fromLatin1(c.name);
        // The address is filled in for all cases, so the "-" in the stored rows shows that a typed
        // terminal does not keep it.
        m_step->terminal.E_IP = QStringLiteral("10.0.0.9");
        m_step->terminal.serverMode = c.serverMode;
        m_step->terminal.E_Type = c.type;
        const int before = Terminals();
        EXPECT_EQ(m_step->btnS_OKClick(), c.outcome) << c.id << "/" << c.sid;
        if (c.outcome == TWizardAddOutcome::Added) {
            EXPECT_EQ(Row(QString::fromLatin1(c.id).toInt()), QString::fromLatin1(c.row));
            continue;
        }
        EXPECT_EQ(Terminals(), before) << c.id << "/" << c.sid;
        ASSERT_EQ(m_op.informed.size(), 1);
        if (c.outcome == TWizardAddOutcome::Incomplete)
            EXPECT_EQ(m_op.informed[0], msg230);
        else if (c.outcome == TWizardAddOutcome::Exists)
            EXPECT_EQ(m_op.informed[0], msg231);
        else
            EXPECT_EQ(m_op.pictures.back(), InfoPicture::Failure);
    }
}

// A TEST_P suite does not run until it is instantiated; this does so for both kinds of database.
STLX_BOTH_KINDS(WizardTerminalsAddTest);
