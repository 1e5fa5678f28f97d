// Record commands against the simulator: paged downloads, the new-record mark, deletes, uploads,
// pushed records and the query by employee and time.
#include "online_fixture.h"

using namespace stlx;
using namespace stlx::test;

namespace {

constexpr std::uint32_t kDay = 86400;

// Builds a terminal state whose records follow from their index alone: record k belongs to
// employee 100 + k % 3 and lies k minutes after the start of day 9000. Tests repeat that formula
// to know what must come back, so a change here has to be made there too. The second argument is
// just a count and is not checked against the number of records.
sim::TerminalState WithRecords(std::size_t all, std::size_t fresh)
{
    sim::TerminalState s;
    s.machineId = 42;
    for (std::size_t k = 0; k < all; ++k)
        s.records.push_back(sim::MakeRecord(100 + k % 3, static_cast<std::uint32_t>(9000 * kDay + k * 60)));
    s.newRecords = fresh;
    return s;
}

using RecordFixture = OnlineFixture;

} // namespace

// Each page body is two bytes: 1 for the first request of a download or 0 for a later one, then
// the number of records asked for.
struct PagingCase
{
    const char *name;
    std::size_t records;
    std::vector<sim::Bytes> pages; // bodies of the 0x40 requests
};

class DownloadPaging : public RecordFixture, public ::testing::WithParamInterface<PagingCase>
{
};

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
        // CurIdx counts from 1 over the whole download and does not start again at a page: the
        // first record of the second page has 26.
        EXPECT_EQ(r.CurIdx, static_cast<int>(k + 1));
        EXPECT_EQ(r.TotalCnt, static_cast<int>(c.records));
        const auto expected = sim::MakeRecord(100 + k % 3, static_cast<std::uint32_t>(9000 * kDay + k * 60));
        EXPECT_EQ(0, std::memcmp(r.Record, expected.data(), 14)) << "record " << k;
    }
    // In the empty case nothing was waited for so far, so the single request may still be on its
    // way; comparing the bodies at once could find none.
    ASSERT_TRUE(sim.WaitFor([&] { return term->CountReceived(0x40) == c.pages.size(); }, 2000));
    EXPECT_EQ(Sent(0x40), c.pages);
    EXPECT_FALSE(Take(STLX_RES_DLRECORD, 300));
}

// 60 splits into 25 + 25 + 10. At 50 the second page ends the download, with no empty third
// request. Zero records still cost one request, asking for 0.
INSTANTIATE_TEST_SUITE_P(Totals, DownloadPaging,
                         ::testing::Values(PagingCase{"Sixty", 60, {{1, 25}, {0, 25}, {0, 10}}},
                                           PagingCase{"ExactlyTwoPages", 50, {{1, 25}, {0, 25}}},
                                           PagingCase{"LastPageOfOne", 26, {{1, 25}, {0, 1}}}, PagingCase{"None", 0, {{1, 0}}}),
                         [](const auto &info) { return std::string(info.param.name); });

struct MarkCase
{
    const char *name;
    int recordFlag;
    bool complete;
    bool clearMarkSent;
};

class NewRecordMark : public RecordFixture, public ::testing::WithParamInterface<MarkCase>
{
};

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
    // Waits for as many as will come; asking for 12 in the incomplete case would run into the
    // time-out of TakeAll.
    const auto got = TakeAll(STLX_RES_DLRECORD_NEW, c.complete ? 12 : 5);
    ASSERT_EQ(got.size(), c.complete ? 12u : 5u);
    EXPECT_EQ(got.back().As<STLX_RET_RECORD_STRU>().NewRecordFlag, 1);
    // The total stays at the 12 the terminal announced even when 5 arrive, which is how a host can
    // tell that a download fell short.
    EXPECT_EQ(got.back().As<STLX_RET_RECORD_STRU>().TotalCnt, 12);
    if (c.clearMarkSent) {
        auto cleared = Take(STLX_RES_DEL_RECORD_OR_FLAG);
        ASSERT_TRUE(cleared);
        EXPECT_EQ(cleared->As<STLX_RET_COUNT_STRU>().Count, 12);
        // The clear is the same request as a delete of type 2: the type byte, then the count in
        // three bytes, high byte first, so 12 becomes 0, 0, 12.
        EXPECT_EQ(Sent(0x4E), (std::vector<sim::Bytes>{{0x02, 0, 0, 12}}));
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
                                           MarkCase{"FlagOnIncomplete", 1, false, false}, MarkCase{"FlagOff", 0, true, false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RecordFixture, DeleteAnswerPostsCountAndChangedCounters)
{
    StartServer();
    const int idx = Online(WithRecords(20, 8));
    STLX_DEL_RECORD_STRU del{};
    // Type 2 takes the new-record mark off and keeps the records: of 8 new ones 5 are cleared,
    // leaving 3, while the record count stays at 20.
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
    EXPECT_EQ(Sent(0x4E), (std::vector<sim::Bytes>{{0x02, 0, 0, 5}}));

    del.DelType = 0; // delete everything
    // Count still holds 5 from the step before, yet the result reports 20: for type 0 it is the
    // number of records removed that counts.
    ASSERT_EQ(Stlx_DeleteRecordInfo(h, idx, &del), 1);
    counters = Take(STLX_RES_RECORD_INFO_CHANGED);
    count = Take(STLX_RES_DEL_RECORD_OR_FLAG);
    ASSERT_TRUE(counters && count);
    EXPECT_EQ(counters->As<STLX_RET_RECORD_INFO_STRU>().RecordCount, 0);
    EXPECT_EQ(count->As<STLX_RET_COUNT_STRU>().Count, 20);

    // From here on the terminal refuses 0x4E. A refusal gives Result -1 with Count 0 and leaves
    // the counters alone, so no change may be posted.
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
    // A 37-byte record does not fit a terminal with 5-byte ids: it is dropped, and does not hold
    // back the commands queued behind it.
    std::uint8_t long37[37] = {};
    // The return value 1 says that the command was queued, not that the terminal will get it; the
    // export accepts the record even though it is dropped later.
    ASSERT_EQ(Stlx_UploadRecord_VER_4_NEWID(h, idx, long37), 1);
    ASSERT_EQ(Stlx_GetRecordInfoStatus(h, idx), 1);
    EXPECT_TRUE(Take(STLX_RES_RECORD_INFO));
    EXPECT_FALSE(Take(STLX_RES_UPLOAD_RECORD, 100));
}

TEST_F(RecordFixture, PushedRecordsArePostedAndWrongLengthsDropped)
{
    StartServer();
    Online(WithRecords(0, 0));
    const auto record = sim::MakeRecord(7, 999);
    sim.Locked([&] {
        // Pushed ahead of the good record: had it been posted, it would be the first result taken
        // below and fail the compare there.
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
    // A page request is 17 bytes: 13 for the 5-byte employee id and the two 4-byte times, then the
    // index of the first record wanted in three bytes, then how many. For 30 matches that makes 0
    // with 25, then 25 with 5.
    const auto pages = Sent(0x0E);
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
    // Set before the terminal connects, so the first counters it sends already meet the setting;
    // the test itself never asks for a download.
    Stlx_SetSdkConfig(h, 1, 0, 0);
    Connect(WithRecords(30, 4));
    ASSERT_TRUE(Take(STLX_RES_DEV_ONLINE));
    const auto got = TakeAll(STLX_RES_DLRECORD_NEW, 4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[3].As<STLX_RET_RECORD_STRU>().CurIdx, 4);
}

// A paged record transfer, started on an online terminal holding records records.
struct HoldCase
{
    const char *name;
    std::uint8_t pageCode; // the request of every page
    int resultType;
    int (*start)(STLX_HANDLE h, int idx);
    std::int32_t (*curIdx)(const Result &r);
};

// Asks for the records of all employees at all times: the 0xFF fill sets the employee id and the
// end time to their highest values, and the start time is then put back to 0. Without that last
// step the range would shrink to a single moment.
int StartQuery(STLX_HANDLE h, int idx)
{
    STLX_RECORD_QUERY_STRU everyone;
    std::memset(&everyone, 0xFF, sizeof everyone);
    sim::PutBe(everyone.StartTime, 0, 4);
    return Stlx_DownloadRecordByEmployeeIdAndTime(h, idx, &everyone);
}

class HostTakesSlowly : public RecordFixture, public ::testing::WithParamInterface<HoldCase>
{
};

// The host takes nothing for a while: the library asks for pages only until the terminal's results
// waiting in the queue reach the bound, sends nothing else meanwhile, and goes on as the host takes
// them, every record in order and none twice.
TEST_P(HostTakesSlowly, PagesWaitUntilTheHostTakesTheRecords)
{
    const auto &c = GetParam();
    // More than twice the bound, so the transfer has to stop with pages still to ask for.
    constexpr std::size_t kRecords = 2 * kHoldResults + 110;
    // Rounds up, since a last page may be partly filled: 110 records would need (110 + 24) / 25 =
    // 5 pages.
    constexpr std::size_t kPages = (kRecords + 24) / 25;
    StartServer();
    sim::TerminalState s = WithRecords(kRecords, 0);
    if (c.pageCode == 0x6C) {
        s.model = "MIRU2X"; // a T-record terminal
        for (const auto &r : s.records) {
            sim::Bytes t(18, 0);
            std::copy(r.begin(), r.end(), t.begin());
            s.people.tRecords.push_back(t);
        }
    }
    const int idx = Online(std::move(s));
    const auto pages = [&] { return sim.Locked([&] { return term->CountReceived(c.pageCode); }); };
    ASSERT_EQ(c.start(h, idx), 1);
    // The host has taken nothing since the start, so once this many records were asked for the
    // queue is at its bound or about to reach it.
    ASSERT_TRUE(sim.WaitFor([&] { return term->CountReceived(c.pageCode) * 25 >= kHoldResults; }, 10000));
    // Queued behind the transfer; its request, 0x38, must stay back until the last record is
    // through.
    ASSERT_EQ(Stlx_GetTime(h, idx), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::size_t held = pages();
    // A page already asked for may carry the queue past the bound, so a little room is left: with
    // a bound of 100, 5 pages of 25 would pass and 6 would not.
    EXPECT_LT(held * 25, kHoldResults + 2 * 25) << "the queue grew past the bound";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(pages(), held);
    EXPECT_EQ(sim.Locked([&] { return term->CountReceived(0x38); }), 0u) << "a request went out in the middle";

    // The host takes everything: the records come whole and in order, then the queued request.
    std::vector<char> buf(4096);
    std::int32_t expected = 1;
    bool answered = false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!answered && std::chrono::steady_clock::now() < end) {
        int from = 0, type = 0;
        // Calls Stlx_Update directly and not through Take, because Take sorts by type and would
        // hide whether the time came before a record.
        const int n = Stlx_Update(h, &from, &type, buf.data(), static_cast<int>(buf.size()));
        ASSERT_GE(n, 0);
        // An empty queue is normal here: taking results is what lets the library ask for the next
        // page, and the answer needs a moment.
        if (n == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        const Result r{from, type, std::vector<std::uint8_t>(buf.begin(), buf.begin() + n)};
        if (type == c.resultType) {
            ASSERT_EQ(c.curIdx(r), expected++);
        }
        if (type == STLX_RES_GETTIME) {
            EXPECT_EQ(expected, static_cast<std::int32_t>(kRecords + 1)) << "the time came before the last record";
            answered = true;
        }
    }
    EXPECT_TRUE(answered);
    EXPECT_EQ(expected, static_cast<std::int32_t>(kRecords + 1));
    EXPECT_EQ(pages(), kPages);
}

INSTANTIATE_TEST_SUITE_P(Transfers, HostTakesSlowly,
                         ::testing::Values(HoldCase{"AllRecords", 0x40, STLX_RES_DLRECORD, Stlx_DownloadAllRecords,
                                                    [](const Result &r) { return r.As<STLX_RET_RECORD_STRU>().CurIdx; }},
                                           HoldCase{"ByEmployeeAndTime", 0x0E, STLX_RES_GET_RECORD_BY_TIME, StartQuery,
                                                    [](const Result &r) { return r.As<STLX_RET_QUERY_RECORD_STRU>().CurIdx; }},
                                           HoldCase{"TRecords", 0x6C, STLX_RES_TM_DLRECORD, Stlx_TM_DownloadAllRecords,
                                                    [](const Result &r) { return r.As<STLX_RET_TRECORD_STRU>().CurIdx; }}),
                         [](const auto &info) { return std::string(info.param.name); });
