// Record commands against the simulator: paged downloads, the new-record mark, deletes, uploads,
// pushed records and the query by employee and time.
#include "sdk_fixture.h"

using namespace stlx;
using namespace stlx::test;

namespace {

constexpr std::uint32_t kDay = 86400;

sim::TerminalState WithRecords(std::size_t all, std::size_t fresh)
{
    sim::TerminalState s;
    s.machineId = 42;
    for (std::size_t k = 0; k < all; ++k)
        s.records.push_back(sim::MakeRecord(100 + k % 3, static_cast<std::uint32_t>(9000 * kDay + k * 60)));
    s.newRecords = fresh;
    return s;
}

class RecordFixture : public SdkFixture {
protected:
    // A terminal online with its counters read, so that downloads know their totals.
    int Online(sim::TerminalState state)
    {
        term = &Connect(std::move(state));
        const int idx = Take(STLX_RES_DEV_ONLINE)->idx;
        EXPECT_EQ(Stlx_GetRecordInfoStatus(h, idx), 1);
        EXPECT_TRUE(Take(STLX_RES_RECORD_INFO));
        seen.clear();
        return idx;
    }

    std::vector<sim::Bytes> BodiesSent(std::uint8_t code)
    {
        return sim.Locked([&] {
            std::vector<sim::Bytes> out;
            for (const auto &f : term->received)
                if (f.code == code)
                    out.push_back(f.body);
            return out;
        });
    }

    sim::Terminal *term = nullptr;
};

} // namespace

struct PagingCase {
    const char *name;
    std::size_t records;
    std::vector<sim::Bytes> pages; // bodies of the 0x40 requests
};

class DownloadPaging : public RecordFixture, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(DownloadPaging, AllRecordsComeInPagesOf25)
{
    const auto &c = GetParam();
    StartServer();
    const int idx = Online(WithRecords(c.records, 0));
    ASSERT_EQ(Stlx_DownloadAllRecords(h, idx), 1);
    const auto got = TakeAll(STLX_RES_DLRECORD, c.records);
    ASSERT_EQ(got.size(), c.records);
    for (std::size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].payload.size(), sizeof(STLX_RET_RECORD_STRU));
        const auto r = got[k].As<STLX_RET_RECORD_STRU>();
        EXPECT_EQ(r.MachineId, 42u);
        EXPECT_EQ(r.NewRecordFlag, 0);
        EXPECT_EQ(r.CurIdx, static_cast<int>(k + 1));
        EXPECT_EQ(r.TotalCnt, static_cast<int>(c.records));
        const auto expected = sim::MakeRecord(100 + k % 3, static_cast<std::uint32_t>(9000 * kDay + k * 60));
        EXPECT_EQ(0, std::memcmp(r.Record, expected.data(), 14)) << "record " << k;
    }
    ASSERT_TRUE(sim.WaitFor([&] { return term->CountReceived(0x40) == c.pages.size(); }, 2000));
    EXPECT_EQ(BodiesSent(0x40), c.pages);
    EXPECT_FALSE(Take(STLX_RES_DLRECORD, 300));
}

INSTANTIATE_TEST_SUITE_P(Totals, DownloadPaging,
                         ::testing::Values(PagingCase{"Sixty", 60, {{1, 25}, {0, 25}, {0, 10}}},
                                           PagingCase{"ExactlyTwoPages", 50, {{1, 25}, {0, 25}}},
                                           PagingCase{"LastPageOfOne", 26, {{1, 25}, {0, 1}}},
                                           PagingCase{"None", 0, {{1, 0}}}),
                         [](const auto &info) { return std::string(info.param.name); });

struct MarkCase {
    const char *name;
    int recordFlag;
    bool complete;
    bool clearMarkSent;
};

class NewRecordMark : public RecordFixture, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(NewRecordMark, IsClearedOnlyAfterACompleteDownloadWithTheSetting)
{
    const auto &c = GetParam();
    StartServer();
    Stlx_SetSdkConfig(h, 0, c.recordFlag, 0);
    const int idx = Online(WithRecords(40, 12));
    if (!c.complete)
        sim.Locked([&] {
            // The terminal sends 5 of the 12 records it announced.
            term->SetHandler(0x40, [](sim::Terminal &t, const sim::Frame &f) {
                sim::Bytes body{5};
                for (int k = 0; k < 5; ++k)
                    body.insert(body.end(), t.state.records[k].begin(), t.state.records[k].end());
                return std::vector<sim::Reply>{t.Answer(f, body)};
            });
        });
    ASSERT_EQ(Stlx_DownloadAllNewRecords(h, idx), 1);
    const auto got = TakeAll(STLX_RES_DLRECORD_NEW, c.complete ? 12 : 5);
    ASSERT_EQ(got.size(), c.complete ? 12u : 5u);
    EXPECT_EQ(got.back().As<STLX_RET_RECORD_STRU>().NewRecordFlag, 1);
    EXPECT_EQ(got.back().As<STLX_RET_RECORD_STRU>().TotalCnt, 12);
    if (c.clearMarkSent) {
        auto cleared = Take(STLX_RES_DEL_RECORD_OR_FLAG);
        ASSERT_TRUE(cleared);
        EXPECT_EQ(cleared->As<STLX_RET_COUNT_STRU>().Count, 12);
        EXPECT_EQ(BodiesSent(0x4E), (std::vector<sim::Bytes>{{0x02, 0, 0, 12}}));
        auto counters = Take(STLX_RES_RECORD_INFO_CHANGED);
        ASSERT_TRUE(counters);
        EXPECT_EQ(counters->As<STLX_RET_RECORD_INFO_STRU>().NewRecordCount, 0);
        EXPECT_EQ(sim.Locked([&] { return term->state.newRecords; }), 0u);
    } else {
        EXPECT_FALSE(Take(STLX_RES_DEL_RECORD_OR_FLAG, 400));
        EXPECT_EQ(sim.Locked([&] { return term->CountReceived(0x4E); }), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, NewRecordMark,
                         ::testing::Values(MarkCase{"FlagOnComplete", 1, true, true},
                                           MarkCase{"FlagOnIncomplete", 1, false, false},
                                           MarkCase{"FlagOff", 0, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecordFixture, DeleteAnswerPostsCountAndChangedCounters)
{
    StartServer();
    const int idx = Online(WithRecords(20, 8));
    STLX_DEL_RECORD_STRU del{};
    del.DelType = 2;
    del.Count = 5;
    ASSERT_EQ(Stlx_DeleteRecordInfo(h, idx, &del), 1);
    auto counters = Take(STLX_RES_RECORD_INFO_CHANGED);
    auto count = Take(STLX_RES_DEL_RECORD_OR_FLAG);
    ASSERT_TRUE(counters && count);
    EXPECT_EQ(counters->As<STLX_RET_RECORD_INFO_STRU>().NewRecordCount, 3);
    EXPECT_EQ(counters->As<STLX_RET_RECORD_INFO_STRU>().RecordCount, 20);
    EXPECT_EQ(count->As<STLX_RET_COUNT_STRU>().Result, 0);
    EXPECT_EQ(count->As<STLX_RET_COUNT_STRU>().Count, 5);
    EXPECT_EQ(BodiesSent(0x4E), (std::vector<sim::Bytes>{{0x02, 0, 0, 5}}));

    del.DelType = 0; // delete everything
    ASSERT_EQ(Stlx_DeleteRecordInfo(h, idx, &del), 1);
    counters = Take(STLX_RES_RECORD_INFO_CHANGED);
    count = Take(STLX_RES_DEL_RECORD_OR_FLAG);
    ASSERT_TRUE(counters && count);
    EXPECT_EQ(counters->As<STLX_RET_RECORD_INFO_STRU>().RecordCount, 0);
    EXPECT_EQ(count->As<STLX_RET_COUNT_STRU>().Count, 20);

    sim.Locked([&] { term->refuse.insert(0x4E); });
    ASSERT_EQ(Stlx_DeleteRecordInfo(h, idx, &del), 1);
    count = Take(STLX_RES_DEL_RECORD_OR_FLAG);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->As<STLX_RET_COUNT_STRU>().Result, -1);
    EXPECT_EQ(count->As<STLX_RET_COUNT_STRU>().Count, 0);
    EXPECT_FALSE(Take(STLX_RES_RECORD_INFO_CHANGED, 300));
}

TEST_F(RecordFixture, UploadedRecordReachesTheTerminal)
{
    StartServer();
    const int idx = Online(WithRecords(0, 0));
    const auto record = sim::MakeRecord(0x0102030405ull, 12345);
    ASSERT_EQ(Stlx_UploadRecord(h, idx, reinterpret_cast<const STLX_ATT_RECORD *>(record.data())), 1);
    auto result = Take(STLX_RES_UPLOAD_RECORD);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->payload.size(), 16u);
    const auto r = result->As<STLX_RET_EMPLOYEE_RESULT_STRU>();
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(0, std::memcmp(r.EmployeeId, record.data(), 5));
    EXPECT_EQ(sim.Locked([&] { return term->state.records.size(); }), 1u);
    // A 37-byte record does not fit a terminal with 5-byte ids: the builder refuses it.
    std::uint8_t long37[37] = {};
    ASSERT_EQ(Stlx_UploadRecord_VER_4_NEWID(h, idx, long37), 1);
    EXPECT_FALSE(Take(STLX_RES_UPLOAD_RECORD, 400));
}

TEST_F(RecordFixture, PushedRecordsArePostedAndWrongLengthsDropped)
{
    StartServer();
    Online(WithRecords(0, 0));
    const auto record = sim::MakeRecord(7, 999);
    sim.Locked([&] {
        term->Push(sim::Reply{0xDF, 0, sim::Bytes(20, 1), std::nullopt}); // wrong length
        term->Push(sim::Reply{0xDF, 0, sim::Bytes(record.begin(), record.end()), std::nullopt});
    });
    auto live = Take(STLX_RES_LIVE_SEND_ATTENDANCE);
    ASSERT_TRUE(live);
    ASSERT_EQ(live->payload.size(), sizeof(STLX_RET_LIVE_RECORD_STRU));
    const auto r = live->As<STLX_RET_LIVE_RECORD_STRU>();
    EXPECT_EQ(r.MachineId, 42u);
    EXPECT_EQ(r.Result, 0);
    EXPECT_EQ(0, std::memcmp(r.Record, record.data(), 14));
    EXPECT_FALSE(Take(STLX_RES_LIVE_SEND_ATTENDANCE, 300)); // only the good one
}

TEST_F(RecordFixture, QueryByEmployeeAndTimeAcrossPages)
{
    StartServer();
    // 90 records of employees 100, 101, 102: 30 of employee 101.
    const int idx = Online(WithRecords(90, 0));
    STLX_RECORD_QUERY_STRU query{};
    const std::uint8_t employee[5] = {0, 0, 0, 0, 101};
    std::memcpy(query.EmployeeId, employee, 5);
    sim::PutBe(query.StartTime, 0, 4);
    sim::PutBe(query.EndTime, 0xFFFFFFFF, 4);

    ASSERT_EQ(Stlx_GetRecordNumByEmployeeIdAndTime(h, idx, &query), 1);
    auto count = Take(STLX_RES_GET_RECORD_NUMBER);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->As<STLX_RET_COUNT_STRU>().Count, 30);

    ASSERT_EQ(Stlx_DownloadRecordByEmployeeIdAndTime(h, idx, &query), 1);
    const auto got = TakeAll(STLX_RES_GET_RECORD_BY_TIME, 30);
    ASSERT_EQ(got.size(), 30u);
    for (std::size_t k = 0; k < got.size(); ++k) {
        const auto r = got[k].As<STLX_RET_QUERY_RECORD_STRU>();
        EXPECT_EQ(r.CurIdx, static_cast<int>(k + 1));
        EXPECT_EQ(r.TotalCnt, 30);
        EXPECT_EQ(r.Record[4], 101);
    }
    const auto pages = BodiesSent(0x0E);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].size(), 17u);
    EXPECT_EQ(sim::GetBe(pages[0].data() + 13, 3), 0u);
    EXPECT_EQ(pages[0][16], 25);
    EXPECT_EQ(sim::GetBe(pages[1].data() + 13, 3), 25u);
    EXPECT_EQ(pages[1][16], 5);

    // A refused page ends the query with one refusal.
    sim.Locked([&] { term->refuse.insert(0x0E); });
    ASSERT_EQ(Stlx_DownloadRecordByEmployeeIdAndTime(h, idx, &query), 1);
    auto refused = Take(STLX_RES_GET_RECORD_BY_TIME);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->As<STLX_RET_QUERY_RECORD_STRU>().Result, -1);
}

TEST_F(RecordFixture, CounterChangeStartsTheAutomaticDownload)
{
    StartServer();
    Stlx_SetSdkConfig(h, 1, 0, 0);
    Connect(WithRecords(30, 4));
    ASSERT_TRUE(Take(STLX_RES_DEV_ONLINE));
    const auto got = TakeAll(STLX_RES_DLRECORD_NEW, 4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].As<STLX_RET_RECORD_STRU>().CurIdx, 4);
}
