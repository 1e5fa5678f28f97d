// The UDP and photo codecs and the address key filter under AddressSanitizer and UBSan: random and
// half-valid datagrams, replies and key presses. Every input sits in a buffer of exactly its size,
// so a read past what arrived is caught.
#include "management/photos/temperaturephotoframes.h"
#include "management/udp/ipv4keyfilter.h"
#include "management/udp/udpmessages.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace {

// Bytes that are not copied: QByteArray over an exactly sized heap block.
struct ExactBytes
{
    // An empty input still gets a one-byte block, so the pointer is valid, while the view keeps
    // its true length of 0.
    explicit ExactBytes(const std::vector<char> &bytes) : block(new char[std::max<std::size_t>(1, bytes.size())])
    {
        std::copy(bytes.begin(), bytes.end(), block.get());
        // fromRawData only refers to the block, so the view may be used only while this object
        // lives.
        view = QByteArray::fromRawData(block.get(), static_cast<qsizetype>(bytes.size()));
    }
    // Declared before the view, the block is destroyed after it.
    std::unique_ptr<char[]> block;
    QByteArray view;
};

// A frame-like byte string: start byte, id, command, result and a length field that may or may not
// match what follows, then random bytes.
std::vector<char> FrameLike(std::mt19937 &rng, const std::vector<std::uint8_t> &commands, std::size_t maxBody)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<char> out;
    // Seven of eight frames get the right start byte, so most inputs reach the checks behind it.
    const bool start = rng() % 8 != 0;
    out.push_back(static_cast<char>(start ? 0xA5 : byte(rng)));
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>(byte(rng)));
    out.push_back(static_cast<char>(commands[rng() % commands.size()]));
    out.push_back(static_cast<char>(rng() % 4 == 0 ? byte(rng) : 0));
    const std::size_t body = rng() % (maxBody + 1);
    // Two thirds of the frames declare their true body length; the rest declare a random one up to
    // 65535, often far more than follows.
    const std::size_t declared = rng() % 3 == 0 ? static_cast<std::size_t>(byte(rng) << 8 | byte(rng)) : body;
    // The length goes out high byte first: a body of 300 gives 0x01, 0x2C.
    out.push_back(static_cast<char>(declared >> 8));
    out.push_back(static_cast<char>(declared & 0xFF));
    // Two more random bytes follow the body, so an uncut frame with a body of n bytes has n + 11
    // bytes.
    for (std::size_t k = 0; k < body + 2; ++k)
        out.push_back(static_cast<char>(byte(rng)));
    // Cut anywhere, including inside the header.
    if (rng() % 3 == 0)
        out.resize(rng() % (out.size() + 1));
    // The cut can take everything, so callers must also cope with an empty vector.
    return out;
}

} // namespace

TEST(CodecFuzz, UdpDatagramsOfAnyShape)
{
    // The fixed seed repeats the same inputs, so a failing round can be reproduced.
    std::mt19937 rng(20240301);
    int replies = 0, setups = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::vector<char> wire = FrameLike(rng, {0x82, 0x83, 0x02, 0x03, 0x7F}, 400);
        // The listener copies at most the copy limit and keeps the datagram's length.
        const std::vector<char> copy(wire.begin(),
                                     wire.begin() + static_cast<long>(std::min<std::size_t>(wire.size(), UdpDatagramCopyLimit)));
        ExactBytes bytes(copy);
        // One datagram in ten reports a length unrelated to its bytes, up to 69999. The parsers
        // must limit their reads by the bytes held, not by this number.
        const int length = rng() % 10 == 0 ? static_cast<int>(rng() % 70000) : static_cast<int>(wire.size());
        const TUdpDatagram d{bytes.view, length};
        const TUdpAnswer a = ClassifyUdpDatagram(d);
        // Each parser runs only on the kind the classifier gave, so the classifier must let
        // through nothing its parser can't read.
        if (a.kind == UdpAnswerKind::SearchReply) {
            ++replies;
            const TFoundTerminal t = ParseUdpSearchReply(d);
            EXPECT_LE(t.deviceType.size(), 10);
            EXPECT_LE(t.serverUrl.size(), 100);
        } else if (a.kind == UdpAnswerKind::SetupAccepted) {
            ++setups;
            EXPECT_EQ(UdpSetupAnswerKey(d).size(), 22);
        }
        EXPECT_LE(a.frameLength, std::max(length, 0));
    }
    // The checks above sit inside branches. Without these minimums the test would also pass if
    // every datagram were rejected.
    EXPECT_GT(replies, 100);
    EXPECT_GT(setups, 100);
}

TEST(CodecFuzz, PhotoRepliesOfAnyShape)
{
    std::mt19937 rng(77);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        // Mostly short bodies probe the edges of the fixed fields; one in four may reach 1200
        // bytes, leaving room for longer lists and picture data.
        const std::vector<char> wire = FrameLike(rng, {0xAA, 0xAB, 0xAC, 0xAD, 0x2B}, rng() % 4 == 0 ? 1200 : 40);
        ExactBytes reply(wire);
        for (const std::uint8_t command : {PictureCountCommand, PictureHeadsCommand, PicturePacketCommand, PictureDeleteCommand})
            accepted += IsPictureReply(reply.view, command) ? 1 : 0;
        // The three parsers get every reply, including those IsPictureReply refused, so each has
        // to check the frame for itself.
        if (const auto n = PictureCountFromReply(reply.view)) {
            EXPECT_GE(*n, 0);
        }
        if (const auto heads = PictureHeadsFromReply(reply.view)) {
            for (const TTemperatureRecordHead &h : *heads)
                EXPECT_EQ(h.id.size(), 16);
        }
        if (const auto packet = PicturePacketFromReply(reply.view)) {
            // The picture data must be shorter than the reply, since the reply also carries its
            // header.
            EXPECT_LT(packet->data.size(), reply.view.size());
        }
    }
    EXPECT_GT(accepted, 1000);
}

TEST(CodecFuzz, KeyPressesOnAnyTextCaretAndSelection)
{
    std::mt19937 rng(5);
    // The doubled dot makes separators more frequent, and the x puts in a character no address
    // has.
    const QString alphabet = QStringLiteral("0123456789..x");
    const QChar keys[] = {u'0', u'5', u'9', u'.', u'a', QChar(IpKeyBackspace), QChar(IpKeyCopy), QChar(IpKeyPaste)};
    const QString clipboards[] = {QStringLiteral("10.1.2.3"), QStringLiteral("255.255.255.255"), QString(),
                                  QStringLiteral("1.2")};
    for (int round = 0; round < 50000; ++round) {
        QString text;
        const int n = static_cast<int>(rng() % 20);
        for (int k = 0; k < n; ++k)
            text += alphabet[static_cast<int>(rng() % alphabet.size())];
        // The start runs from -3 to 22 and the length from -2 to 5, while the text has at most 19
        // characters, so selections fall before, across and past its ends.
        const int selStart = static_cast<int>(rng() % 26) - 3;
        const int selLength = static_cast<int>(rng() % 8) - 2;
        const TIpKeyOutcome o = FilterIpv4Key({text, selStart, selLength}, keys[rng() % 8], clipboards[rng() % 4]);
        // The caret is checked against the text after the key press, which may be shorter or
        // longer than before.
        EXPECT_GE(o.caret, 0);
        EXPECT_LE(o.caret, o.text.size());
        // Both values are clamped because a negative length would make mid return everything up to
        // the end.
        const QString selected = text.mid(std::max(0, selStart), std::max(0, selLength));
        // The results of these three calls are not checked; they run for the sanitizers. Only the
        // first four keys, three digits and the dot, are inserted.
        InsertOFF(text, selStart, selected, keys[rng() % 4]);
        SubCount(text, QStringLiteral("."));
        CheckIP(text);
    }
}

TEST(CodecFuzz, SetupRequestsOfAnyFields)
{
    std::mt19937 rng(11);
    const QString texts[] = {QString(),
                             QStringLiteral("1.2.3.4"),
                             QStringLiteral("300.1.1.1"),
                             QString(300, QChar(0x4E2D)),
                             QStringLiteral("00-1A-2B-3C-4D-5E"),
                             QStringLiteral("-----"),
                             QStringLiteral("1.2.3.4.5.6")};
    for (int round = 0; round < 5000; ++round) {
        TDeviceInfo info;
        // Each field draws from the whole list, so an address field may get a hardware address, an
        // overlong text or nothing.
        auto pick = [&] { return texts[rng() % 7]; };
        info.UserName = pick();
        info.UserPWD = pick();
        info.DeviceMac = pick();
        info.DeviceIP = pick();
        info.DeviceMask = pick();
        info.DeviceGate = pick();
        info.DeviceServerIP = pick();
        info.DeviceDNS = pick();
        info.DeviceServerUrl = pick();
        // The range starts at -1000 and goes beyond what a signed 32-bit number holds.
        info.DeviceID = static_cast<qint64>(rng()) - 1000;
        const QByteArray f = UdpSetConfigRequest(info);
        // The request is either empty or one of two fixed sizes, so even the text of 300
        // characters must not lengthen it.
        EXPECT_TRUE(f.isEmpty() || f.size() == 67 || f.size() == 171);
    }
}
