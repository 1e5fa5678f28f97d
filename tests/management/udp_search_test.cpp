// The search list and the set-up against simulated terminals on a loopback segment: the search
// target is the segment's loopback port, so nothing is broadcast.
#include "event_wait.h"
#include "management/udp/udpsearch.h"
#include "platform/crc16.h"
#include "platform/inifile.h"
#include "tests/support/scriptedoperator.h"
#include "tools/terminal_sim_udp.h"

#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace stlx;

namespace {

// What the program logged while a test ran.
QStringList LoggedLines;
// Takes the place of Qt's message handler while installed. Qt wants a plain function there, which
// cannot capture anything, so the lines go to a variable of the file.
void KeepLogLine(QtMsgType, const QMessageLogContext &, const QString &message)
{
    LoggedLines << message;
}

// A list line made by hand, for tests that need no network. The URL is set only together with a
// DNS server, as in the replies, where the short form has neither.
TFoundTerminal Row(const char *model, std::uint8_t mode, const char *dns = "")
{
    TFoundTerminal r;
    r.deviceType = QString::fromLatin1(model);
    r.machineNumber = 42;
    r.ip = "192.168.1.20";
    r.mask = "255.255.255.0";
    r.gateway = "192.168.1.1";
    r.serverIp = "192.168.1.2";
    r.mac = "00-1A-2B-3C-4D-01";
    r.port = 5010;
    r.mode = mode;
    r.dns = QString::fromLatin1(dns);
    r.serverUrl = r.dns.isEmpty() ? QString() : QStringLiteral("http://cloud.example");
    return r;
}

// Joins a search to a simulated segment on loopback. SetUp only builds the search; a test adds its
// terminals, starts the segment and then searches, or activates the listener alone and feeds it
// with SendRaw.
class UdpSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because Qt delivers socket events through an application object, which the
        // search made below relies on.
        EnsureCoreApplication();
        TUdpSearchSettings s;
        s.targetAddress = "127.0.0.1";
        // Read before a test calls Start(), so the segment must know its port from construction
        // on.
        s.targetPort = segment.Port();
        s.bindAddress = "127.0.0.1";
        // Port 0 lets the system choose a free one, so tests do not collide with a running
        // program. SendRaw asks the search for the port it got.
        s.localPort = 0;
        search = std::make_unique<TUdpTerminalSearch>(op, s);
    }
    void TearDown() override
    {
        // The search goes first, so it is no longer listening when the segment stops.
        search.reset();
        segment.Stop();
    }

    // Sends raw bytes to the search's listener from a socket of the test's own.
    void SendRaw(const QByteArray &bytes)
    {
        // The port is known only once the search is listening, so Activate() or Search() has to
        // come before this.
        sim::SendToLoopback(search->localPort(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }

    // Declared ahead of the search, which is built with it, and therefore destroyed after it.
    ScriptedOperator op;
    sim::UdpSegment segment;
    std::unique_ptr<TUdpTerminalSearch> search;
};

} // namespace

TEST_F(UdpSearchTest, ThreeTerminalsOneAnsweringTwiceGiveThreeLinesAndANewSearchListsThemAgain)
{
    // Both answers carry the same MAC, number and serial number and differ only in the DNS and URL
    // part. An empty DNS in the line therefore tells that the first answer was kept and the second
    // did not overwrite it.
    segment.Add(sim::SearchedTerminal(0xA1,
                                      {sim::SearchAnswerBody("J8QEX", "SN-A", sim::SegmentMac(1), false, 10),
                                       sim::SearchAnswerBody("J8QEX", "SN-A", sim::SegmentMac(1), true, 10)},
                                      1));
    segment.Add(sim::SearchedTerminal(0xB2, {sim::SearchAnswerBody("MIRU2YX", "SN-B", sim::SegmentMac(2), true, 11)}, 2));
    segment.Add(sim::SearchedTerminal(0xC3, {sim::SearchAnswerBody("B3", "SN-C", sim::SegmentMac(3), false, 12)}, 3));
    segment.Start();

    QString error;
    ASSERT_TRUE(search->Search(&error)) << error.toStdString();
    ASSERT_TRUE(WaitUntil([&] { return search->rows().size() == 3; }));
    Settle(); // the second answer of the first terminal has arrived and was dropped
    // Waiting for three lines alone would not catch a duplicate that comes late; a fourth line
    // would show here.
    ASSERT_EQ(search->rows().size(), 3);

    const auto frames = segment.Received(1, 1000);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].raw, (sim::Bytes{0xA5, 0, 0, 0, 0, 0x02, 0, 0, 0x47, 0x23}));

    // In arrival order; the first terminal's short answer came first, so its line has no DNS.
    const QList<TFoundTerminal> &rows = search->rows();
    // The id 0xA1 is shown as 161 and mode 0 as "Server". The two empty texts at the end are DNS
    // and URL, which the short answer lacks.
    EXPECT_EQ(UdpSearchRowTexts(rows[0]), (QStringList{"J8QEX", "161", "SN-A", "192.168.1.10", "255.255.255.0", "192.168.1.1",
                                                       "00-1A-2B-3C-4D-01", "0.0.0.0", "5010", "Server", "03.10.01", "", ""}));
    EXPECT_EQ(rows[1].machineNumber, 0xB2u);
    EXPECT_EQ(rows[1].dns, "0.0.0.0");
    EXPECT_EQ(rows[1].serverUrl, "http://cloud.example");
    EXPECT_EQ(rows[2].mac, "00-1A-2B-3C-4D-03");
    EXPECT_TRUE(rows[2].serverUrl.isEmpty());
    // The MACs stand in the order of the lines, so an index into one list fits the other.
    EXPECT_EQ(search->ListDevice(), (QStringList{"00-1A-2B-3C-4D-01", "00-1A-2B-3C-4D-02", "00-1A-2B-3C-4D-03"}));

    int cleared = 0;
    // Connected after the first search, so the count covers the second one only.
    QObject::connect(search.get(), &TUdpTerminalSearch::rowsCleared, [&] { ++cleared; });
    ASSERT_TRUE(search->Search());
    EXPECT_EQ(cleared, 1);
    // Asks only for fewer than three lines, not for none, so the check also holds if an answer has
    // been listed by now.
    EXPECT_TRUE(search->rows().size() < 3);
    ASSERT_TRUE(WaitUntil([&] { return search->rows().size() == 3; }));
    // Two searches, two requests: the segment's record runs on over both.
    EXPECT_EQ(segment.Received(2, 1000).size(), 2u);
}

TEST_F(UdpSearchTest, SetupRequestsAndTheirConfirmations)
{
    segment.Add(sim::SearchedTerminal(0x55, {sim::SearchAnswerBody("J8QEX", "SN-1", sim::SegmentMac(1), false, 21)}, 1));
    segment.Add(sim::SearchedTerminal(0x66, {sim::SearchAnswerBody("J8QEX", "SN-2", sim::SegmentMac(2), true, 22)}, 2));
    segment.Start();
    ASSERT_TRUE(search->Search());
    ASSERT_TRUE(WaitUntil([&] { return search->rows().size() == 2; }));
    const int withoutDns = search->rows()[0].dns.isEmpty() ? 0 : 1;

    // The first terminal without a DNS server: 67 bytes; the second with one: 171 bytes.
    LoggedLines.clear();
    // Installed before the password is first entered, so whatever the set-up logs from here on is
    // caught.
    const QtMessageHandler previous = qInstallMessageHandler(KeepLogLine);
    // The order matters for the checks below: frame 0 is the search request, frame 1 the short
    // set-up and frame 2 the long one.
    for (const int row : {withoutDns, 1 - withoutDns}) {
        const auto fields = search->BeginSetup(row);
        ASSERT_TRUE(fields);
        TUdpSetupFields f = *fields;
        // User name and password are not part of a search reply, so the dialog opens with both
        // empty and they are typed in here.
        f.Edit1 = "admin";
        f.Edit2 = "Pw-7381";
        f.Edit4 = QStringLiteral("192.168.1.%1").arg(100 + row);
        // The MAC is taken from the list line and not from the dialog's fields, so an edited
        // address cannot change which terminal is meant.
        const auto info = DeviceInfoFromSetupFields(f, search->rows()[row].mac);
        ASSERT_TRUE(info);
        ASSERT_TRUE(search->SetDeviceInfo(*info));
    }
    const auto frames = segment.Received(3, 2000);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[1].raw.size(), 67u);
    EXPECT_EQ(frames[2].raw.size(), 171u);
    EXPECT_EQ(frames[2].raw[65], 0u); // the DNS the terminal told (0.0.0.0) goes back
    // Two terminals took their settings: two confirmations.
    ASSERT_TRUE(WaitUntil([&] { return op.informed.size() == 2; }));
    EXPECT_EQ(op.informed[0], QString::fromUtf8("System|设置完成，请重新搜索设备，进行确认。"));
    EXPECT_EQ(search->ListResult().size(), 2);
    // Shows that the password did go out in the request. Without this, its absence from the log
    // would prove nothing.
    EXPECT_NE(QByteArray(reinterpret_cast<const char *>(frames[1].raw.data()), static_cast<qsizetype>(frames[1].raw.size()))
                  .indexOf("Pw-7381"),
              -1);
    qInstallMessageHandler(previous);
    EXPECT_FALSE(LoggedLines.join('\n').contains("Pw-7381")); // the terminal's password is never logged

    // The same terminal answering twice is confirmed once, until the next set-up dialog.
    const TDeviceInfo again = *DeviceInfoFromSetupFields(*search->BeginSetup(0), search->rows()[0].mac);
    ASSERT_TRUE(search->SetDeviceInfo(again));
    ASSERT_TRUE(search->SetDeviceInfo(again));
    // One search, two set-ups from the loop and these two make five frames.
    ASSERT_EQ(segment.Received(5, 2000).size(), 5u);
    Settle();
    // Two confirmations from before and one for the two sends. Settle() gives the second answer
    // time to arrive, so the count shows that it was dropped.
    EXPECT_EQ(op.informed.size(), 3);
}

TEST_F(UdpSearchTest, HostileDatagramsNeverListAnything)
{
    // The segment is never started here, so what the listener receives comes from SendRaw alone.
    ASSERT_TRUE(search->Activate());
    const sim::Bytes body = sim::SearchAnswerBody("J8QEX", "SN-1", sim::SegmentMac(9), true);
    QByteArray good;
    // The high length byte is written as a fixed 0, so this header fits only a body of less than
    // 256 bytes.
    good += QByteArray::fromHex("A5000000018200") + char(0) + char(body.size());
    good += QByteArray(reinterpret_cast<const char *>(body.data()), static_cast<qsizetype>(body.size()));
    const std::uint16_t crc =
        CalcCrc16(reinterpret_cast<const std::uint8_t *>(good.constData()), static_cast<std::size_t>(good.size()));
    good += char(crc & 0xFF);
    good += char(crc >> 8);

    // Result 1 with an announced body of 11 bytes; the 13 zeros fill that body and the two CRC
    // places. Were the result ignored, this would bring up a confirmation.
    const QByteArray refusedSetup = QByteArray::fromHex("A5000000668301000B") + QByteArray(13, '\0');
    // The header still announces the whole body, but the datagram ends after 100 bytes.
    QByteArray longerThanSent = good.left(100);
    QByteArray noStart = good;
    noStart[0] = 0x5A;
    // The seven-byte entry stops before its length bytes. The 4000 bytes of A5 have a valid start
    // byte but a code that is neither 82 nor 83, and the 1200 zeros have no start byte.
    const QByteArray hostile[] = {QByteArray(),          QByteArray::fromHex("A5000000018200"),
                                  longerThanSent,        noStart,
                                  refusedSetup,          QByteArray(4000, '\xA5'),
                                  QByteArray(1200, '\0')};
    // These go ahead of the reply that counts, so when its line appears they have been through the
    // listener as well.
    for (const QByteArray &d : hostile)
        SendRaw(d);
    // A reply with a wrong CRC is still listed (terminals are read without it elsewhere too), and
    // bytes after its frame are not read.
    QByteArray wrongCrc = good + QByteArray(3000, 'z');
    // Indexed by the size of the frame, not of the datagram: the byte changed is the last one of
    // the CRC, in front of the 3000 added ones.
    wrongCrc[good.size() - 1] = static_cast<char>(wrongCrc[good.size() - 1] ^ 1);
    SendRaw(wrongCrc);
    ASSERT_TRUE(WaitUntil([&] { return search->rows().size() == 1; }));
    Settle();
    ASSERT_EQ(search->rows().size(), 1);
    EXPECT_EQ(search->rows()[0].mac, "00-1A-2B-3C-4D-09");
    // The URL ends where it should, with none of the added z characters.
    EXPECT_EQ(search->rows()[0].serverUrl, "http://cloud.example");
    EXPECT_TRUE(op.informed.isEmpty());
}

TEST_F(UdpSearchTest, ATakenPortSendsNothing)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The braces leave the port at 0, so bind picks a free one, and getsockname then tells which
    // it was.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    TUdpSearchSettings s;
    s.targetAddress = "127.0.0.1";
    s.targetPort = segment.Port();
    s.bindAddress = "127.0.0.1";
    // The socket address holds the port in network byte order, while the settings take a plain
    // number.
    s.localPort = ntohs(addr.sin_port);
    // A search of its own, because the fixture's has local port 0 and would never meet a taken
    // one.
    TUdpTerminalSearch taken(op, s);
    // The segment must be running, or the empty record at the end would say nothing about whether
    // a request was sent.
    segment.Start();
    QString error;
    EXPECT_FALSE(taken.Search(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(taken.isActive());
    EXPECT_TRUE(segment.Received(1, 200).empty());
    ::close(fd);
}

TEST(UdpSearchSettings, BroadcastDefaultsAndSettingsOfAttIni)
{
    QTemporaryDir dir;
    // The directory is new and empty, so the first load finds no settings and has to give the
    // defaults.
    IniFile ini(dir.path() + "/Att.ini");
    TUdpSearchSettings s = LoadUdpSearchSettings(ini);
    EXPECT_EQ(s.targetAddress, "255.255.255.255");
    EXPECT_EQ(s.targetPort, 5050);
    EXPECT_EQ(s.bindAddress, "0.0.0.0");
    EXPECT_EQ(s.localPort, 5060);
    ini.writeString("UdpSearch", "TargetAddress", "127.0.0.1");
    ini.writeString("UdpSearch", "TargetPort", "15050");
    ini.writeString("UdpSearch", "BindAddress", "127.0.0.2");
    // Above 65535. Only this value falls back to its default; the three beside it are still taken.
    ini.writeString("UdpSearch", "LocalPort", "70000"); // not a port: the default stays
    s = LoadUdpSearchSettings(ini);
    EXPECT_EQ(s.targetAddress, "127.0.0.1");
    EXPECT_EQ(s.targetPort, 15050);
    EXPECT_EQ(s.bindAddress, "127.0.0.2");
    EXPECT_EQ(s.localPort, 5060);
}

// The third entry of the mode list needs both a DNS server and offerDdns. Index 2 is chosen only
// for UdpModeClientDdns with that entry present; without it the mode falls back to 1, the plain
// client. An unknown mode such as 7 is also treated as a client.
TEST(UdpSetupFields, ModeComesFromTheModeByte)
{
    const struct
    {
        std::uint8_t mode;
        const char *dns;
        bool offerDdns;
        int items, index;
    } cases[] = {
        {UdpModeServer, "", true, 2, 0},
        {UdpModeClient, "", true, 2, 1},
        {UdpModeClientDdns, "8.8.8.8", true, 3, 2},
        {UdpModeClientDdns, "", true, 2, 1},
        {UdpModeClientDdns, "8.8.8.8", false, 2, 1},
        {UdpModeClientWifi, "8.8.8.8", true, 3, 1},
        {7, "", true, 2, 1},
    };
    for (const auto &c : cases) {
        const TUdpSetupFields f = UdpSetupFieldsFor(Row("J8QEX", c.mode, c.dns), c.offerDdns);
        EXPECT_EQ(f.CB01Items.size(), c.items) << int(c.mode) << c.dns;
        EXPECT_EQ(f.CB01, c.index) << int(c.mode) << c.dns << c.offerDdns;
        EXPECT_EQ(f.CB01Items[0], QString::fromUtf8("服务器"));
        // Compares the first character with zero, that is, asks whether the text is not empty.
        EXPECT_EQ(f.dnsEnabled, *c.dns != 0);
        EXPECT_TRUE(f.Edit1.isEmpty() && f.Edit2.isEmpty());
    }
    const TUdpSetupFields f = UdpSetupFieldsFor(Row("J8QEX", UdpModeClientDdns, "8.8.8.8"), true);
    EXPECT_EQ(f.CB01Items[2], "Client+DDNS");
    EXPECT_EQ((QStringList{f.Edit3, f.Edit4, f.Edit5, f.Edit6, f.Edit7, f.Edit8, f.edt1, f.edt2}),
              (QStringList{"42", "192.168.1.20", "255.255.255.0", "192.168.1.1", "192.168.1.2", "5010", "8.8.8.8",
                           "http://cloud.example"}));

    // The added terminal's link mode: dialled when the terminal is a server, else it dials in.
    EXPECT_EQ(NewTerminalFromSearch(Row("J8QEX", UdpModeServer)).linkMode, LinkModeNetworkServer);
    for (const std::uint8_t mode : {1, 2, 3, 9})
        EXPECT_EQ(NewTerminalFromSearch(Row("J8QEX", mode)).linkMode, LinkModeNetworkClient);
    const TNewTerminalFromSearch n = NewTerminalFromSearch(Row("J8QEX", UdpModeServer));
    EXPECT_EQ((QStringList{n.machineNumber, n.port, n.ip}), (QStringList{"42", "5010", "192.168.1.20"}));
    EXPECT_EQ(UdpWebPageUrl(Row("J8QEX", 0)).toString(), "http://192.168.1.20");
}

TEST(UdpSetupFields, SetButtonRefusesWhatItCannotSend)
{
    // Has a DNS server, so that its field is checked too; an empty one would be accepted, as the
    // end of this test shows.
    const TUdpSetupFields valid = UdpSetupFieldsFor(Row("J8QEX", UdpModeClientDdns, "8.8.8.8"), true);
    const struct
    {
        // The exact text matters, as there are two kinds of number error: "4294967296" and "-1"
        // are numbers out of range, whereas "12a" and an empty text are not numbers at all.
        void (*change)(TUdpSetupFields &);
        const char *error;
    } cases[] = {
        {[](TUdpSetupFields &f) { f.Edit3 = "4294967296"; }, "The machine number must be a number from 0 to 4294967295."},
        {[](TUdpSetupFields &f) { f.Edit3 = "-1"; }, "The machine number must be a number from 0 to 4294967295."},
        {[](TUdpSetupFields &f) { f.Edit3 = ""; }, "'' is not a valid number."},
        {[](TUdpSetupFields &f) { f.Edit3 = "12a"; }, "'12a' is not a valid number."},
        {[](TUdpSetupFields &f) { f.Edit8 = "65536"; }, "The port must be a number from 0 to 65535."},
        {[](TUdpSetupFields &f) { f.Edit8 = "50.10"; }, "'50.10' is not a valid number."},
        {[](TUdpSetupFields &f) { f.Edit4 = "192.168.1"; }, "'192.168.1' is not an IPv4 address of four numbers from 0 to 255."},
        {[](TUdpSetupFields &f) { f.Edit5 = "255.255.256.0"; },
         "'255.255.256.0' is not an IPv4 address of four numbers from 0 to 255."},
        {[](TUdpSetupFields &f) { f.Edit6 = ""; }, "'' is not an IPv4 address of four numbers from 0 to 255."},
        {[](TUdpSetupFields &f) { f.Edit7 = "10.1"; }, "'10.1' is not an IPv4 address of four numbers from 0 to 255."},
        {[](TUdpSetupFields &f) { f.edt1 = "8.8"; }, "'8.8' is not an IPv4 address of four numbers from 0 to 255."},
    };
    for (const auto &c : cases) {
        TUdpSetupFields f = valid;
        c.change(f);
        QString error;
        EXPECT_FALSE(DeviceInfoFromSetupFields(f, "00-1A-2B-3C-4D-01", &error)) << c.error;
        EXPECT_EQ(error, QString::fromLatin1(c.error));
    }
    TUdpSetupFields f = valid;
    f.Edit3 = "4294967295";
    f.Edit8 = "65535";
    // Clearing the DNS server is allowed and leads to the 67-byte request. The mode stays 2, since
    // it comes from the list choice and not from the DNS text.
    f.edt1.clear();
    const auto info = DeviceInfoFromSetupFields(f, "00-1A-2B-3C-4D-01");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->DeviceID, 4294967295LL);
    EXPECT_EQ(info->DevicePort, 65535);
    EXPECT_EQ(info->DeviceMode, 2);
    EXPECT_EQ(UdpSetConfigRequest(*info).size(), 67);
}

TEST_F(UdpSearchTest, ButtonsAndTheCommandsOfTheSelectedRow)
{
    // Nothing listed: the commands only disable their buttons.
    search->ListViewClick({});
    // With an empty list the commands return nothing and stay silent. Further down, the same call
    // with -1 does bring a message, because lines are listed by then.
    EXPECT_FALSE(search->BeginSetup(-1));
    EXPECT_FALSE(search->AddTerminal(0));
    EXPECT_FALSE(search->WebLogin(0));
    EXPECT_TRUE(op.informed.isEmpty());

    segment.Add(sim::SearchedTerminal(1, {sim::SearchAnswerBody("J8QEX", "SN-1", sim::SegmentMac(1), false)}, 1));
    segment.Add(sim::SearchedTerminal(2, {sim::SearchAnswerBody("B3", "SN-2", sim::SegmentMac(2), false, 11)}, 2));
    segment.Start();
    ASSERT_TRUE(search->Search());
    ASSERT_TRUE(WaitUntil([&] { return search->rows().size() == 2; }));
    // Either terminal may answer first, so the index is looked up; 1 - j8 is the other line.
    const int j8 = search->rows()[0].deviceType == "J8QEX" ? 0 : 1;

    TUdpSearchButtons b = search->ListViewClick({j8});
    EXPECT_TRUE(b.setup && b.add && b.web);
    b = search->ListViewClick({1 - j8});
    EXPECT_TRUE(b.setup && b.add);
    EXPECT_FALSE(b.web); // that model has no web page
    // The commands work on one terminal, so two selected lines switch off the three buttons.
    b = search->ListViewClick({0, 1});
    EXPECT_FALSE(b.setup || b.add || b.web);

    // No selection: "Msg40".
    EXPECT_FALSE(search->BeginSetup(-1));
    EXPECT_FALSE(search->AddTerminal(-1));
    EXPECT_FALSE(search->WebLogin(-1));
    // One message for each of the three commands, with title and text joined by a bar.
    EXPECT_EQ(op.informed, QStringList(3, QString::fromUtf8("系统提示|尚未选择考勤机！")));

    EXPECT_EQ(search->WebLogin(j8), QUrl("http://192.168.1.10"));
    search->ListViewClick({1 - j8});
    EXPECT_FALSE(search->WebLogin(1 - j8));
    EXPECT_FALSE(search->buttons().web);
    // The last click was on the other line, yet machine number 1 of the J8QEX comes back: the
    // command goes by its argument, not by the last selection.
    ASSERT_TRUE(search->AddTerminal(j8));
    EXPECT_EQ(search->AddTerminal(j8)->machineNumber, "1");
}
