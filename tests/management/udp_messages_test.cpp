// The UDP search and set-up messages byte by byte, and the received datagrams that count.
#include "management/udp/udpmessages.h"
#include "platform/crc16.h"
#include "tools/terminal_sim_udp.h"
#include "tests/support/simbytes.h"

#include <gtest/gtest.h>

namespace {

// QByteArray hands out char, which is signed on many platforms: a byte of 0x92 would compare as
// -110. The cast makes it 146, so it can be held against plain numbers and halves of a CRC.
std::uint8_t At(const QByteArray &b, int k)
{
    return static_cast<std::uint8_t>(b[k]);
}

// A reply frame: A5, id, code, result, body length, body, CRC low byte first.
QByteArray Reply(std::uint32_t id, std::uint8_t code, std::uint8_t result, const QByteArray &body)
{
    QByteArray f;
    f += static_cast<char>(0xA5);
    // The id goes out high byte first: 0x00BC614E becomes 00 BC 61 4E. The counter has to be
    // signed, since the loop ends when it drops to -8.
    for (int s = 24; s >= 0; s -= 8)
        f += static_cast<char>((id >> s) & 0xFF);
    f += static_cast<char>(code);
    f += static_cast<char>(result);
    // The length is written high byte first, unlike the CRC: a body of 400 bytes gives 01 90.
    f += static_cast<char>(body.size() >> 8);
    f += static_cast<char>(body.size() & 0xFF);
    f += body;
    // The CRC runs from the start byte to the end of the body, so it must be taken before its own
    // two bytes are added. The finished frame is 11 bytes longer than its body.
    const std::uint16_t crc =
        CalcCrc16(reinterpret_cast<const std::uint8_t *>(f.constData()), static_cast<std::size_t>(f.size()));
    f += static_cast<char>(crc & 0xFF);
    f += static_cast<char>(crc >> 8);
    return f;
}

// Pairs the copy, cut at UdpDatagramCopyLimit, with the full length on the wire. The two differ
// only for a longer datagram, which is how a test gets a reply whose CRC cannot be checked.
TUdpDatagram Datagram(const QByteArray &wire)
{
    return {wire.left(UdpDatagramCopyLimit), static_cast<int>(wire.size())};
}

// A set of fields that UdpSetConfigRequest accepts, from which a test changes what it needs. DNS
// and URL are left unset, so the request built from it is the 67-byte form.
TDeviceInfo Info()
{
    TDeviceInfo i;
    i.UserName = QStringLiteral("admin");
    i.UserPWD = QStringLiteral("s3cret");
    i.DeviceMac = QStringLiteral("00-1A-2B-3C-4D-5E");
    i.DeviceID = 0x01020304;
    i.DeviceIP = QStringLiteral("192.168.1.20");
    i.DeviceMask = QStringLiteral("255.255.255.0");
    i.DeviceGate = QStringLiteral("192.168.1.1");
    i.DeviceServerIP = QStringLiteral("10.0.0.2");
    i.DevicePort = 5010;
    i.DeviceMode = 2;
    return i;
}

// The same six bytes as the DeviceMac text in Info(), in the form the simulated replies take.
const std::array<std::uint8_t, 6> Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

} // namespace

TEST(UdpMessages, SearchRequestIsTheTenFixedBytes)
{
    // Start byte, four id bytes, code 02, a zero length and two CRC bytes. A request has no result
    // byte, so its header is 8 bytes where a reply has 9.
    EXPECT_EQ(UdpSearchRequest(), QByteArray::fromHex("A5000000000200004723"));
}

TEST(UdpMessages, SetupRequestOfBothLengthsCarriesEveryField)
{
    struct Case
    {
        QString dns;
        QString url;
        // 67 is 8 header bytes, a body of 57 and 2 CRC bytes; a DNS server adds its 4 bytes and a
        // URL field of 100, which gives 171. A URL without DNS does not lengthen the request, and
        // the 120 characters of the last case have to be cut to 100.
        int length;
    } cases[] = {{{}, QStringLiteral("ignored without DNS"), 67},
                 {QStringLiteral("8.8.4.4"), QStringLiteral("http://cloud.example/att"), 171},
                 {QStringLiteral("1.1.1.1"), QString(120, QLatin1Char('u')), 171}};
    for (const Case &c : cases) {
        TDeviceInfo info = Info();
        info.UserName = QStringLiteral("a-very-long-user-name"); // cut to 12
        info.DeviceDNS = c.dns;
        info.DeviceServerUrl = c.url;
        // Starts at a wrong value, so that the None expected below proves that success sets it
        // too.
        UdpSetupField failed = UdpSetupField::Mac;
        const QByteArray f = UdpSetConfigRequest(info, &failed);
        // A wrong length ends the test here, because the checks below read at fixed offsets up to
        // the last byte.
        ASSERT_EQ(f.size(), c.length) << c.length;
        EXPECT_EQ(failed, UdpSetupField::None);
        // The last two header bytes are the body length: 0x39 is 57 and 0xA1 is 161.
        EXPECT_EQ(f.left(8), QByteArray::fromHex(c.length == 67 ? "A500000000030039" : "A5000000000300A1"));
        EXPECT_EQ(f.mid(8, 4), QByteArray::fromHex("C0A80114"));
        EXPECT_EQ(f.mid(12, 4), QByteArray::fromHex("FFFFFF00"));
        EXPECT_EQ(f.mid(16, 4), QByteArray::fromHex("C0A80101"));
        EXPECT_EQ(f.mid(20, 6), QByteArray::fromHex("001A2B3C4D5E"));
        EXPECT_EQ(f.mid(26, 4), QByteArray::fromHex("0A000002"));
        // Port 5010 is 0x1392, high byte first.
        EXPECT_EQ(f.mid(30, 2), QByteArray::fromHex("1392"));
        EXPECT_EQ(At(f, 32), 2);
        EXPECT_EQ(f.mid(33, 4), QByteArray::fromHex("01020304"));
        EXPECT_EQ(f.mid(37, 4), QByteArray(4, '\0'));
        EXPECT_EQ(f.mid(41, 12), QByteArray("a-very-long-"));
        // A text shorter than its 12 bytes is filled up with zeros. One that is cut, like the user
        // name above, has no closing zero.
        EXPECT_EQ(f.mid(53, 12), QByteArray("s3cret") + QByteArray(6, '\0'));
        if (c.length == 171) {
            EXPECT_EQ(f.mid(65, 4), QByteArray::fromHex(c.dns == "8.8.4.4" ? "08080404" : "01010101"));
            const QByteArray url = c.url.left(100).toLatin1();
            EXPECT_EQ(f.mid(69, url.size()), url);
            // The 24-character URL leaves 76 zero bytes. The one cut to 100 leaves none, and both
            // sides are then empty.
            EXPECT_EQ(f.mid(69 + url.size(), 100 - url.size()), QByteArray(100 - url.size(), '\0'));
        }
        const std::uint16_t crc =
            CalcCrc16(reinterpret_cast<const std::uint8_t *>(f.constData()), static_cast<std::size_t>(c.length - 2));
        EXPECT_EQ(At(f, c.length - 2), crc & 0xFF);
        EXPECT_EQ(At(f, c.length - 1), crc >> 8);
    }
}

TEST(UdpMessages, SetupRequestRefusesWhatItCannotWrite)
{
    // Each case spoils one field of an accepted set, so the field reported can only be that one.
    // Cut to four bytes, 4294967296 would go out as 0 and -1 as FFFFFFFF, so both must be refused,
    // not shortened.
    struct Case
    {
        void (*change)(TDeviceInfo &);
        UdpSetupField field;
    } cases[] = {
        {[](TDeviceInfo &i) { i.DeviceID = 4294967296LL; }, UdpSetupField::MachineNumber},
        {[](TDeviceInfo &i) { i.DeviceID = -1; }, UdpSetupField::MachineNumber},
        {[](TDeviceInfo &i) { i.DeviceIP = "192.168.1"; }, UdpSetupField::Address},
        {[](TDeviceInfo &i) { i.DeviceMask = "255.255.256.0"; }, UdpSetupField::Mask},
        {[](TDeviceInfo &i) { i.DeviceGate = "a.b.c.d"; }, UdpSetupField::Gateway},
        {[](TDeviceInfo &i) { i.DeviceServerIP = "1.2.3.4.5"; }, UdpSetupField::ServerAddress},
        {[](TDeviceInfo &i) { i.DeviceDNS = "8.8.8"; }, UdpSetupField::Dns},
        {[](TDeviceInfo &i) { i.DeviceMac = "00-1A-2B-3C-4D"; }, UdpSetupField::Mac},
        {[](TDeviceInfo &i) { i.DeviceMac = "00-1A-2B-3C-4D-XY"; }, UdpSetupField::Mac},
    };
    for (const Case &c : cases) {
        TDeviceInfo info = Info();
        c.change(info);
        UdpSetupField failed = UdpSetupField::None;
        EXPECT_TRUE(UdpSetConfigRequest(info, &failed).isEmpty()) << int(c.field);
        EXPECT_EQ(failed, c.field);
    }
    // The largest number that fits in four bytes still passes. This call also leaves out the
    // second argument, so a caller need not ask for the failed field.
    TDeviceInfo largest = Info();
    largest.DeviceID = 4294967295LL;
    EXPECT_EQ(UdpSetConfigRequest(largest).mid(33, 4), QByteArray::fromHex("FFFFFFFF"));
}

TEST(UdpMessages, DottedAddressesAreFourNumbersUpTo255)
{
    const struct
    {
        const char *text;
        std::optional<std::uint32_t> value;
    } cases[] = {{"192.168.1.10", 0xC0A8010Au},
                 {"0.0.0.0", 0u},
                 {"255.255.255.255", 0xFFFFFFFFu},
                 {"010.1.1.1", 0x0A010101u},
                 {"256.1.1.1", std::nullopt},
                 {"1.2.3", std::nullopt},
                 {"1.2.3.", std::nullopt},
                 {"1..2.3", std::nullopt},
                 {"+1.2.3.4", std::nullopt},
                 {" 1.2.3.4", std::nullopt},
                 {"0x1.2.3.4", std::nullopt},
                 {"1.2.3.4444", std::nullopt},
                 {"", std::nullopt}};
    for (const auto &c : cases)
        EXPECT_EQ(ParseDottedAddress(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(UdpMessages, LongAndShortSearchRepliesAndMissingFields)
{
    const QByteArray longBody = Bytes(stlx::sim::SearchAnswerBody("J8QEX", "SN-0001", Mac, true, 20));
    // The machine number travels as the frame's id, not in the body: 0x00BC614E is the 12345678
    // expected below.
    const QByteArray longReply = Reply(0x00BC614E, 0x82, 0, longBody);
    ASSERT_EQ(longReply.size(), UdpLongSearchReplyLength);
    const TUdpDatagram d = Datagram(longReply);
    const TUdpAnswer a = ClassifyUdpDatagram(d);
    EXPECT_EQ(a.kind, UdpAnswerKind::SearchReply);
    EXPECT_TRUE(a.crcChecked && a.crcMatches);
    TFoundTerminal t = ParseUdpSearchReply(d);
    EXPECT_EQ(t.deviceType, "J8QEX");
    EXPECT_EQ(t.machineNumber, 12345678u);
    EXPECT_EQ(t.serialNumber, "SN-0001");
    EXPECT_EQ(t.ip, "192.168.1.20");
    EXPECT_EQ(t.mask, "255.255.255.0");
    EXPECT_EQ(t.gateway, "192.168.1.1");
    EXPECT_EQ(t.mac, "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(t.serverIp, "0.0.0.0");
    EXPECT_EQ(t.port, 5010);
    EXPECT_EQ(t.mode, 0);
    EXPECT_EQ(t.firmware, "03.10.01");
    EXPECT_EQ(t.dns, "0.0.0.0");
    EXPECT_EQ(t.serverUrl, "http://cloud.example");

    // The short form: the same fields without DNS and URL.
    const QByteArray shortReply = Reply(7, 0x82, 0, Bytes(stlx::sim::SearchAnswerBody("B3", "SN-2", Mac, false)));
    t = ParseUdpSearchReply(Datagram(shortReply));
    EXPECT_EQ(t.deviceType, "B3");
    EXPECT_EQ(t.firmware, "03.10.01");
    EXPECT_TRUE(t.dns.isEmpty());
    EXPECT_TRUE(t.serverUrl.isEmpty());

    // A body of 26 bytes holds type and serial number: everything after it reads as zero, also when
    // more bytes (a second frame) follow in the datagram.
    QByteArray body = longBody.left(26);
    // 26 is 10 bytes of type and 16 of serial number. A parser that went by the datagram's end and
    // not by the body length would fill the other fields from the CRC and the second frame.
    const QByteArray truncated = Reply(9, 0x82, 0, body) + longReply;
    ASSERT_EQ(ClassifyUdpDatagram(Datagram(truncated)).kind, UdpAnswerKind::SearchReply);
    t = ParseUdpSearchReply(Datagram(truncated));
    EXPECT_EQ(t.deviceType, "J8QEX");
    EXPECT_EQ(t.machineNumber, 9u);
    EXPECT_EQ(t.ip, "0.0.0.0");
    EXPECT_EQ(t.mac, "00-00-00-00-00-00");
    EXPECT_EQ(t.port, 0);
    EXPECT_TRUE(t.firmware.isEmpty());
    EXPECT_TRUE(t.dns.isEmpty());

    // Texts that fill their whole field end at the field.
    body = longBody;
    // With no zero byte in either field, reading up to a terminator would run from the Ms into the
    // Ss.
    body.replace(0, 10, QByteArray(10, 'M'));
    body.replace(10, 16, QByteArray(16, 'S'));
    t = ParseUdpSearchReply(Datagram(Reply(1, 0x82, 0, body)));
    EXPECT_EQ(t.deviceType, QString(10, QLatin1Char('M')));
    EXPECT_EQ(t.serialNumber, QString(16, QLatin1Char('S')));
}

TEST(UdpMessages, OnlyWholeFramesOfTheTwoRepliesCount)
{
    const QByteArray search = Reply(1, 0x82, 0, QByteArray(60, '\0'));
    QByteArray badCrc = search;
    // The last byte is the high half of the CRC. XOR with a value other than zero changes it
    // whatever it was.
    badCrc[badCrc.size() - 1] = static_cast<char>(badCrc[badCrc.size() - 1] ^ 0x55);
    QByteArray oversized = Reply(1, 0x82, 0, QByteArray(400, 'x'));
    // The announced frame is measured against the length on the wire, not the copy. The search
    // reply has 71 bytes, so 70 are refused, while a 20-byte copy with a stated length of 20000
    // counts with its CRC unchecked. A wrong CRC does not turn a reply away; a result of 1 does so
    // for a set-up answer.
    const struct
    {
        const char *name;
        TUdpDatagram datagram;
        UdpAnswerKind kind;
        bool crcChecked, crcMatches;
    } cases[] = {
        {"search reply", Datagram(search), UdpAnswerKind::SearchReply, true, true},
        {"set-up taken", Datagram(Reply(2, 0x83, 0, QByteArray(11, '\0'))), UdpAnswerKind::SetupAccepted, true, true},
        {"set-up refused", Datagram(Reply(2, 0x83, 1, QByteArray(11, '\0'))), UdpAnswerKind::Ignored, true, true},
        {"other command", Datagram(Reply(2, 0x84, 0, {})), UdpAnswerKind::Ignored, true, true},
        {"wrong CRC kept", Datagram(badCrc), UdpAnswerKind::SearchReply, true, false},
        {"oversized, cut copy", Datagram(oversized), UdpAnswerKind::SearchReply, false, false},
        {"nine bytes", Datagram(search.left(9)), UdpAnswerKind::Ignored, false, false},
        {"body longer than the datagram", Datagram(search.left(search.size() - 1)), UdpAnswerKind::Ignored, false, false},
        {"no start byte", Datagram(QByteArray(1, 'x') + search.mid(1)), UdpAnswerKind::Ignored, false, false},
        {"length larger than the copy", {search.left(20), 20000}, UdpAnswerKind::SearchReply, false, false},
        {"empty", {QByteArray(), 0}, UdpAnswerKind::Ignored, false, false},
    };
    for (const auto &c : cases) {
        const TUdpAnswer a = ClassifyUdpDatagram(c.datagram);
        EXPECT_EQ(a.kind, c.kind) << c.name;
        EXPECT_EQ(a.crcChecked, c.crcChecked) << c.name;
        EXPECT_EQ(a.crcMatches, c.crcMatches) << c.name;
    }
    // The cut copy of an oversized reply is read only as far as it reaches.
    EXPECT_EQ(ParseUdpSearchReply(Datagram(oversized)).deviceType, "xxxxxxxxxx");
}

TEST(UdpMessages, SetupAnswerKeyIsItsFirstElevenBytes)
{
    QByteArray body(11, '\0');
    // Byte 3 of the body is byte 12 of the frame. The key ends at byte 10, so this 0x12 must not
    // show in it.
    body[3] = 0x12;
    EXPECT_EQ(UdpSetupAnswerKey(Datagram(Reply(0x66, 0x83, 0, body))), "A5000000668300000B0000");
    // A datagram shorter than eleven bytes is filled up with zeros, so the key still has 22 hex
    // digits.
    EXPECT_EQ(UdpSetupAnswerKey({QByteArray::fromHex("A5"), 1}), "A5000000000000000000"
                                                                 "00");
}
