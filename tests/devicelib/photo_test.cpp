// Stored photos over loopback in the three terminal forms: count, heads across pages of 50, one
// photo in pieces (and one too large for the picture buffer), delete.
#include "sdk_fixture.h"

using namespace stlx;
using namespace stlx::test;

namespace {

// What differs between the three forms: the key and head lengths on the wire, the result types,
// and the sizes of the posted payloads. The tests also tell the one-byte form from the others by
// its result types.
struct FormCase
{
    const char *name;
    const char *model;
    bool ver4;
    // The key names one photo in read and delete requests; the head is what the list returns for
    // it. They differ in length on the one-byte form alone, 9 against 16.
    std::size_t keyBytes, headBytes;
    int countType, headType, pictureType, deleteType;
    // Sizes include padding to four bytes. A plain head starts at offset 16 and has 9 bytes, so 25
    // becomes 28; a plain delete result is 8 + 9 = 17, so 20. The 32-byte keys need no padding: 16
    // + 32 = 48.
    std::size_t headPayload, picturePayloadHead, deletePayload;
};

const FormCase kForms[] = {
    {"Plain", "J8QEX", false, 9, 9, STLX_RES_PICTURE_GET_NUMBER, STLX_RES_PICTURE_GET_ALL_HEAD, STLX_RES_PICTURE_GET_BY_TIME,
     STLX_RES_PICTURE_DEL_BY_TIME, 28, 24, 20},
    {"Ver4", "J8QEX", true, 32, 32, STLX_RES_PICTURE_GET_NUMBER, STLX_RES_PICTURE_GET_ALL_HEAD, STLX_RES_PICTURE_GET_BY_TIME,
     STLX_RES_PICTURE_DEL_BY_TIME, 48, 44, 40},
    {"OneByte", "MIRU2YX", false, 9, 16, STLX_RES_TRECORD_PICTURE_NUMBER, STLX_RES_TRECORD_PICTURE_HEAD, STLX_RES_TRECORD_PICTURE,
     STLX_RES_TRECORD_PICTURE_DELETE, 32, 24, 20},
};

// Makes a repeatable pattern that depends on the seed, wrapping at 256: Filled(3, 250) gives 250,
// 1, 8. A shorter buffer with the same seed is a prefix of a longer one, which the tests use to
// relate keys to heads.
sim::Bytes Filled(std::size_t n, std::uint8_t seed)
{
    sim::Bytes b(n);
    for (std::size_t k = 0; k < n; ++k)
        b[k] = static_cast<std::uint8_t>(seed + k * 7);
    return b;
}

// Reads a field straight from the payload bytes, so one test can serve several struct layouts. The
// copy avoids unaligned access; the offset plus the size of T must lie within the payload, so
// check the payload size first.
template <class T> T At(const Result &r, std::size_t offset)
{
    T v{};
    std::memcpy(&v, r.payload.data() + offset, sizeof v);
    return v;
}

} // namespace

class PhotoFormTest : public SdkFixture, public ::testing::WithParamInterface<FormCase>
{
protected:
    int Online(std::size_t photos)
    {
        const FormCase c = GetParam();
        StartServer();
        sim::TerminalState s;
        s.model = c.model;
        // Plain and Ver4 share a model, so these two bytes are what makes the library choose the
        // 32-byte key form.
        if (c.ver4) {
            s.flagByte = 0x41;
            s.protocolByte = 2;
        }
        // Must match the record type 3 that the list test asks for.
        s.blocks.photoRecordType = 3;
        // Photo k has seed k in both head and key, so a test can rebuild either from the index
        // alone. On the one-byte form the 9-byte key equals the first 9 bytes of the 16-byte head.
        // The pictures differ in length, 1000 + k.
        for (std::size_t k = 0; k < photos; ++k)
            s.blocks.photos.push_back({Filled(c.headBytes, static_cast<std::uint8_t>(k)),
                                       Filled(c.keyBytes, static_cast<std::uint8_t>(k)), Filled(1000 + k, 1)});
        return ConnectOnline(s, &term);
    }
    // Set by Online. The simulator uses the terminal from its own side, so the tests reach its
    // state through sim.Locked.
    sim::Terminal *term = nullptr;
};

TEST_P(PhotoFormTest, HeadsComeInPagesOfFiftyWithRunningNumbers)
{
    const FormCase c = GetParam();
    const int idx = Online(60);
    const std::uint8_t recordType[4] = {3};
    ASSERT_EQ(c.countType == STLX_RES_TRECORD_PICTURE_NUMBER ? Stlx_GetTRecordByType(h, idx, recordType)
                                                             : Stlx_GetPictureAllHeadInfo(h, idx),
              1);
    auto heads = TakeAll(c.headType, 60);
    ASSERT_EQ(heads.size(), 60u);
    for (std::size_t k = 0; k < heads.size(); ++k) {
        ASSERT_EQ(heads[k].payload.size(), c.headPayload);
        const bool oneByte = c.headType == STLX_RES_TRECORD_PICTURE_HEAD;
        // The one-byte form puts the head first, at 8, and the numbers behind it, at 24 and 28;
        // the others put the numbers at 8 and 12 and the head at 16. Numbers run on across pages,
        // so the first photo of the second page is 51.
        EXPECT_EQ(At<std::int32_t>(heads[k], oneByte ? 24 : 8), static_cast<int>(k + 1));
        EXPECT_EQ(At<std::int32_t>(heads[k], oneByte ? 28 : 12), 60);
        const sim::Bytes head(heads[k].payload.begin() + (oneByte ? 8 : 16),
                              heads[k].payload.begin() + (oneByte ? 8 : 16) + static_cast<long>(c.headBytes));
        EXPECT_EQ(head, Filled(c.headBytes, static_cast<std::uint8_t>(k))) << k;
    }
    // Count first (with the record type on one-byte terminals), then [1, 50] and [0, 10].
    const auto frames = sim.Locked([&] { return term->received; });
    std::vector<sim::Bytes> bodies;
    // Keeps just the count and head requests, since connecting may have left other frames in the
    // log.
    for (const auto &f : frames)
        if (f.code == 0x2A || f.code == 0x2B)
            bodies.push_back(f.body);
    const bool oneByte = c.countType == STLX_RES_TRECORD_PICTURE_NUMBER;
    const std::vector<sim::Bytes> expected =
        oneByte ? std::vector<sim::Bytes>{{3}, {1, 50, 3}, {0, 10, 3}} : std::vector<sim::Bytes>{{}, {1, 50}, {0, 10}};
    EXPECT_EQ(bodies, expected);

    ASSERT_EQ(oneByte ? Stlx_GetTRecordNumberByType(h, idx, recordType) : Stlx_GetPictureNumber(h, idx), 1);
    auto count = Take(c.countType);
    ASSERT_TRUE(count);
    EXPECT_EQ(At<std::int32_t>(*count, 8), 60);
    if (oneByte) {
        EXPECT_EQ(At<std::int32_t>(*count, 12), 3);
    }
}

TEST_P(PhotoFormTest, NoPhotosGiveOneEmptyHeadAndTheTerminalStaysFree)
{
    const FormCase c = GetParam();
    const int idx = Online(0);
    // The general call is used for all three forms, yet the answer must still come as the result
    // type of the terminal's own form.
    ASSERT_EQ(Stlx_GetPictureAllHeadInfo(h, idx), 1);
    auto head = Take(c.headType);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->payload.size(), c.headPayload);
    EXPECT_EQ(At<std::int32_t>(*head, 4), 0);
    // Without a photo the payload keeps its full size, and everything behind the first 8 bytes,
    // numbers included, is zero.
    EXPECT_EQ(std::count(head->payload.begin() + 8, head->payload.end(), 0), static_cast<long>(c.headPayload - 8));
    ASSERT_EQ(Stlx_GetPictureNumber(h, idx), 1);
    auto count = Take(c.countType);
    ASSERT_TRUE(count);
    EXPECT_EQ(At<std::int32_t>(*count, 8), 0);
}

TEST_P(PhotoFormTest, PhotoArrivesInPiecesAndIsDeletedByItsKey)
{
    const FormCase c = GetParam();
    const int idx = Online(2);
    const sim::Bytes picture = Filled(10000, 9);
    sim.Locked([&] {
        term->state.blocks.photos[1].picture = picture;
        // 10,000 bytes in chunks of 4,096 make three pieces: 4,096 + 4,096 + 1,808.
        return term->state.blocks.pictureChunk = 4096;
    });
    // Seed 1 names the second photo, the one whose picture was replaced above.
    const sim::Bytes key = Filled(c.keyBytes, 1);
    ASSERT_EQ(c.keyBytes == 32
                  ? Stlx_GetPictureByEmployeeIdAndTime_VER_4_NEWID(h, idx, key.data())
                  : Stlx_GetPictureByEmployeeIdAndTime(h, idx, reinterpret_cast<const STLX_PICTURE_KEY_STRU *>(key.data())),
              1);
    auto photo = Take(c.pictureType);
    ASSERT_TRUE(photo);
    ASSERT_EQ(photo->payload.size(), c.picturePayloadHead + picture.size());
    EXPECT_EQ(At<std::int32_t>(*photo, 4), 0);
    EXPECT_EQ(sim::Bytes(photo->payload.begin() + static_cast<long>(c.picturePayloadHead), photo->payload.end()), picture);
    // The one-byte form splits the key: 8 bytes at offset 8, then the ninth widened to an integer
    // at 16, with the length behind it at 20. The other forms put the length first, at 8, and the
    // key unbroken at 12.
    if (c.pictureType == STLX_RES_TRECORD_PICTURE) {
        EXPECT_EQ(sim::Bytes(photo->payload.begin() + 8, photo->payload.begin() + 16), sim::Bytes(key.begin(), key.begin() + 8));
        EXPECT_EQ(At<std::int32_t>(*photo, 16), key[8]);
        EXPECT_EQ(At<std::int32_t>(*photo, 20), 10000);
    } else {
        EXPECT_EQ(At<std::int32_t>(*photo, 8), 10000);
        EXPECT_EQ(sim::Bytes(photo->payload.begin() + 12, photo->payload.begin() + 12 + static_cast<long>(c.keyBytes)), key);
    }
    // Three pieces: the first asked with 1, the others with 0, each followed by the key.
    const auto asked = sim.Locked([&] {
        std::vector<std::uint8_t> firsts;
        for (const auto &f : term->received)
            if (f.code == 0x2C) {
                // An EXPECT, because an ASSERT returns without a value and would not compile in a
                // lambda that returns one.
                EXPECT_EQ(sim::Bytes(f.body.begin() + 1, f.body.end()), key);
                firsts.push_back(f.body[0]);
            }
        return firsts;
    });
    EXPECT_EQ(asked, (std::vector<std::uint8_t>{1, 0, 0}));

    ASSERT_EQ(c.keyBytes == 32
                  ? Stlx_DelPictureByEmployeeIdAndTime_VER_4_NEWID(h, idx, key.data())
                  : Stlx_DelPictureByEmployeeIdAndTime(h, idx, reinterpret_cast<const STLX_PICTURE_KEY_STRU *>(key.data())),
              1);
    auto deleted = Take(c.deleteType);
    ASSERT_TRUE(deleted);
    ASSERT_EQ(deleted->payload.size(), c.deletePayload);
    EXPECT_EQ(At<std::int32_t>(*deleted, 4), 0);
    // The delete result holds the key unbroken at offset 8 in all three forms, unlike the photo
    // result of the one-byte form.
    EXPECT_EQ(sim::Bytes(deleted->payload.begin() + 8, deleted->payload.begin() + 8 + static_cast<long>(c.keyBytes)), key);
    EXPECT_EQ(sim.Locked([&] { return term->state.blocks.photos.size(); }), 1u);
}

INSTANTIATE_TEST_SUITE_P(Forms, PhotoFormTest, ::testing::ValuesIn(kForms),
                         [](const auto &info) { return std::string(info.param.name); });

// These tests use one fixed terminal each and need no form table, so they build on SdkFixture
// directly.
class PhotoLimits : public SdkFixture
{
};

TEST_F(PhotoLimits, PhotoLargerThanTheBufferEndsRefusedWithoutItsBytes)
{
    StartServer();
    sim::TerminalState s;
    const sim::Bytes key = Filled(9, 4);
    s.blocks.photos.push_back({Filled(9, 4), key, Filled(300000, 2)});
    s.blocks.pictureChunk = 60000;
    sim::Terminal *t = nullptr;
    const int idx = ConnectOnline(s, &t);
    ASSERT_EQ(Stlx_GetPictureByEmployeeIdAndTime(h, idx, reinterpret_cast<const STLX_PICTURE_KEY_STRU *>(key.data())), 1);
    auto photo = Take(STLX_RES_PICTURE_GET_BY_TIME);
    ASSERT_TRUE(photo);
    // Just the fixed head is posted: the 240,000 bytes already collected are dropped, and the
    // length field says 0 so a caller does not look for a partial picture.
    EXPECT_EQ(photo->payload.size(), 24u);
    EXPECT_EQ(At<std::int32_t>(*photo, 4), -1);
    EXPECT_EQ(At<std::int32_t>(*photo, 8), 0);
    // 4 × 60,000 bytes fit into 256,000; the fifth piece does not, and nothing further is asked.
    EXPECT_EQ(sim.Locked([&] { return t->CountReceived(0x2C); }), 5u);
    // The terminal is free for the next command.
    ASSERT_EQ(Stlx_GetPictureNumber(h, idx), 1);
    EXPECT_TRUE(Take(STLX_RES_PICTURE_GET_NUMBER));
}

TEST_F(PhotoLimits, KeyOfTheOtherFormIsDroppedAndTheTerminalStaysFree)
{
    StartServer();
    sim::Terminal *t = nullptr;
    // A default terminal has the 9-byte key form, so the 32-byte calls below do not suit it. They
    // still return 1, but post no frame to the terminal.
    const int idx = ConnectOnline({}, &t);
    const sim::Bytes key32 = Filled(32, 1);
    ASSERT_EQ(Stlx_GetPictureByEmployeeIdAndTime_VER_4_NEWID(h, idx, key32.data()), 1);
    ASSERT_EQ(Stlx_DelPictureByEmployeeIdAndTime_VER_4_NEWID(h, idx, key32.data()), 1);
    ASSERT_EQ(Stlx_GetPictureNumber(h, idx), 1);
    EXPECT_TRUE(Take(STLX_RES_PICTURE_GET_NUMBER));
    // Checked after the count result has arrived. An earlier look could find zero simply because
    // the two commands had not been handled yet.
    EXPECT_EQ(sim.Locked([&] { return t->CountReceived(0x2C) + t->CountReceived(0x2D); }), 0u);
}
