// The temperature-screening records and their photos against the simulator's photo commands over a
// stand-in for the USB tunnel: pages of 50, resends, photos in packets, deletes, column texts.
#include "core/language.h"
#include "event_wait.h"
#include "management/photos/temperaturephotos.h"
#include "simulated_usb_terminal.h"
#include "tests/support/scriptedoperator.h"
#include "tests/support/simbytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace stlx;

namespace {

constexpr std::uint32_t Machine = 0x01020304;
// 2000-04-11 10:20:30 on the terminal's clock.
constexpr std::uint32_t Seconds = 100 * 86400 + 10 * 3600 + 20 * 60 + 30;

// Lays out one 16-byte record head: id in bytes 0 to 7, seconds in 8 to 11, tenths of a degree in
// 12 and 13, then type and mask. The texts test feeds the same layout to PictureHeadsFromReply, so
// both sides must agree on these offsets.
sim::Bytes Head(std::uint64_t id, std::uint32_t seconds, std::uint16_t tenths, std::uint8_t type, std::uint8_t mask)
{
    sim::Bytes h(16);
    for (int k = 0; k < 8; ++k)
        h[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(id >> (56 - 8 * k));
    sim::PutBe(h.data() + 8, seconds, 4);
    sim::PutBe(h.data() + 12, tenths, 2);
    h[14] = type;
    h[15] = mask;
    return h;
}

// Everything in the photo follows from its arguments, so a test can build the same photo again to
// compare with a saved file. The record's time is Seconds plus the id: id 2 is taken at 10:20:32,
// which gives the 102032 in its file name.
sim::StoredPhoto Photo(std::uint64_t id, std::uint8_t type = 10, std::uint16_t tenths = 365, std::size_t pictureBytes = 100)
{
    sim::StoredPhoto p;
    p.head = Head(id, Seconds + static_cast<std::uint32_t>(id), tenths, type, 1);
    // The key is the eight id bytes and the type, nine bytes. Photo and delete requests name a
    // record by them, so they must match the head.
    p.key = sim::Bytes(p.head.begin(), p.head.begin() + 8);
    p.key.push_back(type);
    p.picture.resize(pictureBytes);
    // The pattern starts at a different byte for nearby ids and moves by 7 per byte. For id 2 the
    // picture starts with 62 and has 158 at offset 4000, so a packet lost, doubled or out of place
    // shows in the comparison.
    for (std::size_t k = 0; k < pictureBytes; ++k)
        p.picture[k] = static_cast<std::uint8_t>(id * 31 + k * 7);
    return p;
}

sim::TerminalState Holding(std::size_t photos)
{
    sim::TerminalState s;
    s.machineId = Machine;
    for (std::size_t k = 1; k <= photos; ++k)
        s.blocks.photos.push_back(Photo(k));
    return s;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TemperaturePhotosTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        folder = dir.path() + "/AttPic/";
    }
    std::unique_ptr<TTemperaturePhotos> Dialog(SimulatedUsbTerminal &terminal)
    {
        auto d = std::make_unique<TTemperaturePhotos>(op, terminal, folder);
        d->deviceid = Machine;
        return d;
    }
    // The flag byte of each heads or photo request offered.
    static QList<int> Flags(const SimulatedUsbTerminal &t, std::uint8_t command)
    {
        // 1 opens a sequence, 0 asks for the next part and 0x10 repeats a request that failed. Use
        // this only for commands whose body begins with the flag, since body[0] is read without a
        // size test.
        QList<int> flags;
        for (const QByteArray &body : t.Bodies(command))
            flags << static_cast<std::uint8_t>(body[0]);
        return flags;
    }

    QTemporaryDir dir;
    QString folder;
    ScriptedOperator op;
};

} // namespace

// A heads request is flag, count and type code: 01 32 0A asks for 50 of type 10, and 120 records
// make 50, 50 and 0x14 = 20.
TEST_F(TemperaturePhotosTest, HundredTwentyHeadsComeInPagesOfFiftyFiftyAndTwenty)
{
    SimulatedUsbTerminal terminal(Holding(120));
    auto d = Dialog(terminal);
    d->C_type = 1; // normal temperature: type code 10
    int gaugeEvents = 0;
    QObject::connect(d.get(), &TTemperaturePhotos::gaugeChanged, [&] { ++gaugeEvents; });
    d->ReadInfo();
    ASSERT_EQ(d->rows().size(), 120);
    EXPECT_EQ(terminal.Bodies(0x2B),
              (QList<QByteArray>{QByteArray::fromHex("01320A"), QByteArray::fromHex("00320A"), QByteArray::fromHex("00140A")}));
    // The count request: A5, the machine number, 0x2A, one body byte, the CRC; 11 bytes.
    ASSERT_EQ(terminal.requests[0].size(), 11);
    // The 00 01 before the last byte is the body length, and the body is the type code 10 that
    // C_type = 1 stands for.
    EXPECT_EQ(terminal.requests[0].left(9), QByteArray::fromHex("A5010203042A00010A"));
    EXPECT_EQ(terminal.requests[1].size(), 13);
    EXPECT_EQ(d->gaugePosition(), 120);
    EXPECT_EQ(d->gaugeMaximum(), 120);
    EXPECT_GE(gaugeEvents, 4);
    const TTemperatureRecordRow &first = d->rows()[0];
    EXPECT_EQ(first.id, "0000000000000001");
    EXPECT_EQ(first.g_datetime.toString("yyyy-MM-dd HH:mm:ss"), "2000-04-11 10:20:31");
    EXPECT_DOUBLE_EQ(first.g_temp, 36.5);
    EXPECT_EQ(first.g_type, 10);
    EXPECT_EQ(first.g_masktype, 1);
    EXPECT_EQ(d->rows()[119].id, "0000000000000078");

    // Nothing on the terminal: the list stays empty, no heads are asked for.
    SimulatedUsbTerminal empty(Holding(0));
    auto e = Dialog(empty);
    e->ReadInfo();
    EXPECT_TRUE(e->rows().isEmpty());
    EXPECT_TRUE(empty.Bodies(0x2B).isEmpty());
    EXPECT_TRUE(op.informed.isEmpty());
}

TEST_F(TemperaturePhotosTest, APageIsResentAndTheCommandEndsAfterThreeResends)
{
    // Exchanges count from 1: the count request is 1, the pages follow from 2. Losing 3 costs the
    // second page one resend, after which the third page goes out with flag 0. Losing 3 to 6 uses
    // up the three resends; the 50 rows of the first page stay.
    const struct
    {
        const char *name;
        std::set<int> lost;
        int rows;
        QList<int> flags;
    } cases[] = {
        {"second page lost once", {3}, 120, {1, 0, 0x10, 0}},
        {"second page lost four times", {3, 4, 5, 6}, 50, {1, 0, 0x10, 0x10, 0x10}},
        {"count lost: nothing to resend from", {1}, 0, {}},
    };
    for (const auto &c : cases) {
        SimulatedUsbTerminal terminal(Holding(120));
        terminal.lost = c.lost;
        auto d = Dialog(terminal);
        d->ReadInfo();
        EXPECT_EQ(d->rows().size(), c.rows) << c.name;
        EXPECT_EQ(Flags(terminal, 0x2B), c.flags) << c.name;
        // A resent request is the same request with the flag 0x10 and its own CRC.
        const QList<QByteArray> bodies = terminal.Bodies(0x2B);
        for (const QByteArray &body : bodies) {
            if (static_cast<std::uint8_t>(body[0]) == 0x10) {
                EXPECT_EQ(body.mid(1), bodies[1].mid(1)) << c.name;
            }
        }
        for (const QByteArray &r : terminal.requests) {
            // Lost requests are in the list too. The CRC covers all but the last two bytes and
            // goes low byte first; the shift below binds tighter than the bitwise or.
            const std::uint16_t crc =
                CalcCrc16(reinterpret_cast<const std::uint8_t *>(r.constData()), static_cast<std::size_t>(r.size() - 2));
            EXPECT_EQ(static_cast<std::uint8_t>(r[r.size() - 2]) | static_cast<std::uint8_t>(r[r.size() - 1]) << 8, crc)
                << c.name;
        }
        EXPECT_TRUE(op.informed.isEmpty()) << c.name;
    }
}

TEST_F(TemperaturePhotosTest, PhotosOfSeveralPacketsAreJoinedAndSaved)
{
    auto state = Holding(3);
    state.blocks.photos[1] = Photo(2, 20, 0xFFFF, 10000);
    state.blocks.pictureChunk = 4000;
    SimulatedUsbTerminal terminal(state);
    auto d = Dialog(terminal);
    d->ReadInfo();
    ASSERT_EQ(d->rows().size(), 3);
    EXPECT_TRUE(d->img6load(1).isEmpty());
    // The numbers in lost are compared with the size of requests, so clearing it restarts the
    // count at 1 for the photo requests.
    terminal.requests.clear();
    terminal.lost = {2}; // the second packet of the second photo once
    d->ReadSelected({1, 2});
    const QString second = folder + "0000000000000002_102032.jpg";
    EXPECT_EQ(ReadAll(second), Bytes(state.blocks.photos[1].picture));
    EXPECT_EQ(ReadAll(folder + "0000000000000003_102033.jpg"), Bytes(Photo(3).picture));
    // 10000 bytes at 4000 per packet: first packet, second lost, its resend, third packet of 2000,
    // then flag 1 again for the next photo, which fits into one packet.
    EXPECT_EQ(Flags(terminal, 0x2C), (QList<int>{1, 0, 0x10, 0, 1}));
    // Each request names the record: its id and its type.
    EXPECT_EQ(terminal.Bodies(0x2C)[0].mid(1), QByteArray::fromHex("000000000000000214"));
    EXPECT_EQ(d->img6load(1), second);
    // Not a total over the selection: two photos were read and the gauge still ends at 1 of 1.
    EXPECT_EQ(d->gaugePosition(), 1);
    EXPECT_EQ(d->gaugeMaximum(), 1);
}

TEST_F(TemperaturePhotosTest, APhotoBeyondTheReplyBufferEndsTheCommand)
{
    auto state = Holding(2);
    state.blocks.photos[0] = Photo(1, 10, 365, 400000);
    state.blocks.pictureChunk = 60000; // no packet fits into the reply buffer
    SimulatedUsbTerminal terminal(state);
    auto d = Dialog(terminal);
    d->ReadInfo();
    ASSERT_EQ(d->rows().size(), 2);
    terminal.requests.clear();
    d->ReadSelected({0, 1});
    EXPECT_EQ(Flags(terminal, 0x2C), (QList<int>{1, 0x10, 0x10, 0x10})); // and the second row is not asked for
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST_F(TemperaturePhotosTest, RepliesCutShortOrRefusedEndTheCommand)
{
    SimulatedUsbTerminal halfPages(Holding(60));
    // The simulator is already running, so its state is changed under the host's lock.
    halfPages.Locked([&] { return halfPages.terminal->shortBody.insert(0x2B); });
    auto d = Dialog(halfPages);
    d->ReadInfo();
    EXPECT_TRUE(d->rows().isEmpty());
    // One request and no resend: a reply that arrives with too short a body ends the command at
    // once, unlike a lost exchange.
    EXPECT_EQ(halfPages.Bodies(0x2B).size(), 1);

    SimulatedUsbTerminal refused(Holding(5));
    refused.Locked([&] { return refused.terminal->refuse.insert(0x2A); });
    auto r = Dialog(refused);
    r->ReadInfo();
    EXPECT_TRUE(r->rows().isEmpty());
    EXPECT_TRUE(refused.Bodies(0x2B).isEmpty());

    // A photo the terminal no longer has: refused, nothing saved.
    SimulatedUsbTerminal gone(Holding(2));
    auto g = Dialog(gone);
    g->ReadInfo();
    gone.Locked([&] {
        gone.terminal->state.blocks.photos.clear();
        return 0;
    });
    g->ReadSelected({0});
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(op.informed.isEmpty());
}

TEST_F(TemperaturePhotosTest, DeletesTakeTheCurrentRowOrEverythingAndKeepOtherPhotos)
{
    SimulatedUsbTerminal terminal(Holding(3));
    auto d = Dialog(terminal);
    d->ReadInfo();
    d->ReadSelected({0, 1, 2});
    ASSERT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    // Photos of another terminal and of the comparison-photo dialog share the folder.
    for (const char *other : {"00000000000000FF_101010.jpg", "000001E2402A1B3C4D.jpg"}) {
        QFile f(folder + other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The argument is a row index: row 1 is id 2. Its nine-byte key goes out without a flag, and
    // once it is gone id 3 moves up to index 1.
    d->DeleteSelected(1);
    ASSERT_EQ(d->rows().size(), 2);
    EXPECT_EQ(d->rows()[1].id, "0000000000000003");
    EXPECT_FALSE(QFile::exists(folder + "0000000000000002_102032.jpg"));
    EXPECT_EQ(terminal.Bodies(0x2D), QList<QByteArray>{QByteArray::fromHex("00000000000000020A")});
    EXPECT_EQ(terminal.Locked([&] { return terminal.terminal->state.blocks.photos.size(); }), 2u);

    // Refused by the terminal: "Msg26", nothing changes.
    terminal.Locked([&] { return terminal.terminal->refuse.insert(0x2D); });
    d->DeleteSelected(0);
    EXPECT_EQ(op.informed, QStringList(QString::fromUtf8("系统提示|删除失败")));
    EXPECT_EQ(d->rows().size(), 2);
    d->DeleteAll("Photo Manage", "Delete all images");
    EXPECT_EQ(op.informed.size(), 2);
    EXPECT_EQ(d->rows().size(), 2);
    terminal.Locked([&] { return terminal.terminal->refuse.erase(0x2D); });

    // Cancelled: nothing sent.
    const auto sent = terminal.Bodies(0x2D).size();
    // Queued for one question. With the queue empty, as in the call before and the one after, the
    // delete goes ahead.
    op.answers.push_back(SureAnswer{false, false, false});
    d->DeleteAll("Photo Manage", "Delete all images");
    EXPECT_EQ(terminal.Bodies(0x2D).size(), sent);

    d->DeleteAll("Photo Manage", "Delete all images");
    EXPECT_EQ(op.asked.last(), "Photo Manage|Delete all images");
    EXPECT_EQ(terminal.Bodies(0x2D).last(), QByteArray::fromHex("FFFFFFFFFFFFFFFF00"));
    EXPECT_TRUE(d->rows().isEmpty());
    EXPECT_EQ(terminal.Locked([&] { return terminal.terminal->state.blocks.photos.size(); }), 0u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"00000000000000FF_101010.jpg", "000001E2402A1B3C4D.jpg"}));
}

TEST(TemperaturePhotoTexts, TemperatureTypeAndMaskColumns)
{
    // 0xFFFF shows as zero degrees. Celsius drops a zero decimal, 380 giving 38, while Fahrenheit
    // keeps it: 38 * 1.8 + 32 = 100.4 and 0 gives 32.0.
    const struct
    {
        std::uint16_t tenths;
        const char *celsius;
        const char *fahrenheit;
    } cases[] = {{0xFFFF, "0", "32.0"}, {365, "36.5", "97.7"}, {380, "38", "100.4"}, {0, "0", "32.0"}};
    for (const auto &c : cases) {
        // Nine header bytes, the last two being the body length: 0x0011 = 17, one byte with the
        // value 1 and one head of 16.
        QByteArray reply =
            QByteArray::fromHex("A501020304AB000011") + QByteArray(1, 1) + Bytes(Head(7, Seconds, c.tenths, 10, 2));
        // Zeros in the place of the CRC are enough, since PictureHeadsFromReply leaves that check
        // to the exchange.
        reply += QByteArray(2, '\0');
        const auto heads = PictureHeadsFromReply(reply);
        ASSERT_TRUE(heads && heads->size() == 1) << c.tenths;
        EXPECT_EQ(TemperatureText(heads->at(0).temperature, false), c.celsius) << c.tenths;
        EXPECT_EQ(TemperatureText(heads->at(0).temperature, true), c.fahrenheit) << c.tenths;
    }
    EXPECT_EQ(RecordTypeText(10), QString::fromUtf8("正常"));
    EXPECT_EQ(RecordTypeText(20), QString::fromUtf8("异常"));
    EXPECT_EQ(RecordTypeText(30), "30");
    EXPECT_EQ(MaskText(0), QString::fromUtf8("没戴"));
    EXPECT_EQ(MaskText(1), QString::fromUtf8("戴了"));
    EXPECT_EQ(MaskText(2), QString::fromUtf8("没检测"));
    EXPECT_EQ(MaskText(5), "5");
    // Maps the index in RecordTypeItems to the terminal's type code, so the order of those items
    // and these codes must stay in step.
    EXPECT_EQ((QList<int>{RecordTypeCode(0), RecordTypeCode(1), RecordTypeCode(2)}), (QList<int>{0, 10, 20}));
    EXPECT_EQ(RecordTypeItems(), QStringList({"All Records", "Normal Temperature", "Abnormal Temperature"}));
}
