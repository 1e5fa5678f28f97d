// The comparison photos of a connected terminal over the real device library, the result pump and
// the simulator on loopback, on a database of each kind.
#include "../devicecomm/devicecomm_fixture.h"
#include "core/messagepump.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/deviceoperations.h"
#include "management/photos/comparephotos.h"
#include "simulated_usb_terminal.h"
#include "tests/support/scriptedoperator.h"

#include <QDir>
#include <QFile>

using namespace stlx;

namespace {

// A photo key: the employee id (5 bytes) and the photo's terminal time (4 bytes).
sim::Bytes Key(std::uint64_t employee, std::uint32_t seconds)
{
    sim::Bytes k(9);
    sim::PutId(k.data(), employee);
    sim::PutBe(k.data() + 5, seconds, 4);
    return k;
}

sim::StoredPhoto Photo(std::uint64_t employee, std::uint32_t seconds, std::size_t bytes)
{
    sim::StoredPhoto p;
    p.key = p.head = Key(employee, seconds);
    p.picture.resize(bytes);
    for (std::size_t k = 0; k < bytes; ++k)
        p.picture[k] = static_cast<std::uint8_t>(employee + k * 13);
    return p;
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ComparePhotosTest : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        DeviceCommTest::SetUp();
        BusyFlag = false;
        StartLibrary();
    }
    void TearDown() override
    {
        ResetCurrentDevice(DeviceSession());
        BusyFlag = false;
        DeviceCommTest::TearDown();
    }
};

} // namespace

TEST_P(ComparePhotosTest, ListDownloadAndDeleteOnTheConnectedTerminal)
{
    Exec("insert into Userinfo(Userid,UserCode,Name) values('1001','1001','Li')");
    sim::TerminalState state;
    state.machineId = 7001;
    state.model = "KR4927"; // a model with comparison photos
    state.blocks.photos = {Photo(1001, 762480000, 9000), Photo(0, 762480060, 300), Photo(4711, 762480120, 5000)};
    state.blocks.pictureChunk = 4096;
    sim::Terminal &t = ListedTerminal(1, state);
    sim.Locked([&] {
        AddPhotoDeleteAll(t);
        return 0;
    });
    ASSERT_TRUE(DM->MemDeviceCard.locate("clientnumber", {1}));
    ASSERT_TRUE(ConnectForOperation(DeviceSession(), toComparePhotos, op));

    TComparePhotos photos(op, "1(T1)");
    photos.ReadInfo();
    ASSERT_EQ(photos.rows().size(), 3);
    EXPECT_EQ(photos.rows()[0].id, 1);
    EXPECT_EQ(photos.rows()[2].id, 3);
    EXPECT_EQ(photos.rows()[0].g_filename, "00000003E92D728580");
    EXPECT_EQ(photos.rows()[0].g_datetime.toString("yyyy-MM-dd HH:mm:ss"), "2024-03-01 00:00:00");
    EXPECT_EQ(photos.UserName(*DM, photos.rows()[0]), "Li");
    EXPECT_EQ(photos.UserName(*DM, photos.rows()[1]), ""); // employee 0
    EXPECT_EQ(photos.UserName(*DM, photos.rows()[2]), ""); // not in the database
    EXPECT_FALSE(photos.Saved(photos.rows()[0]));
    EXPECT_EQ(photos.gaugeMaximum(), 3);

    photos.ReadSelected({0, 2});
    const QString folder = AttPicFolder();
    EXPECT_EQ(ReadAll(folder + "00000003E92D728580.jpg"),
              QByteArray(reinterpret_cast<const char *>(state.blocks.photos[0].picture.data()), 9000));
    EXPECT_TRUE(photos.Saved(photos.rows()[2]));
    EXPECT_FALSE(photos.Saved(photos.rows()[1]));
    EXPECT_EQ(photos.img6load(0), folder + "00000003E92D728580.jpg");
    EXPECT_TRUE(photos.img6load(1).isEmpty());

    // The current row only; its local photo goes with it.
    photos.DeleteSelected(0);
    ASSERT_EQ(photos.rows().size(), 2);
    EXPECT_FALSE(QFile::exists(folder + "00000003E92D728580.jpg"));
    EXPECT_EQ(sim.Locked([&] { return t.state.blocks.photos.size(); }), 2u);

    // A refused delete changes nothing and shows nothing.
    sim.Locked([&] { return t.refuse.insert(0x2D); });
    photos.DeleteSelected(0);
    EXPECT_EQ(photos.rows().size(), 2);
    sim.Locked([&] { return t.refuse.erase(0x2D); });

    // Delete all: the terminal's photos and this list's files; the other dialog's and other terminals'
    // photos in AttPic stay.
    for (const char *other : {"0000000000000001_102031.jpg", "000000000100000002.jpg"}) {
        QFile f(folder + other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    photos.DeleteAll("Photo Manage", "Delete all images");
    EXPECT_EQ(op.asked, QStringList("Photo Manage|Delete all images"));
    EXPECT_TRUE(photos.rows().isEmpty());
    EXPECT_EQ(sim.Locked([&] { return t.state.blocks.photos.size(); }), 0u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"0000000000000001_102031.jpg", "000000000100000002.jpg"}));
    EXPECT_TRUE(op.informed.isEmpty());
}

STLX_BOTH_KINDS(ComparePhotosTest);
