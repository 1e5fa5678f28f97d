// The extended command 0x6C and the JSON command against the simulator: T-records in pages, face
// templates in packets, verification modes, KVX tables.
#include "online_fixture.h"

using namespace stlx;
using namespace stlx::test;

namespace {

// The 18 bytes differ for each k: the employee is 500 + k, the time moves on by k seconds and byte
// 15 holds k itself. A lost, doubled or swapped record therefore shows when a result is compared
// with TRecord(k).
sim::Bytes TRecord(int k)
{
    const auto r = sim::MakeRecord(500 + k, 9000u * 86400u + static_cast<std::uint32_t>(k));
    sim::Bytes out(18, 0);
    std::copy(r.begin(), r.end(), out.begin());
    out[14] = 0x01; // temperature, mask and door bytes behind the record
    out[15] = static_cast<std::uint8_t>(k);
    out[17] = 1;
    return out;
}

} // namespace

// Sixty records need three requests, of 25, 25 and 10. The test follows them from the page
// requests through the numbered results to the 0x4E command that goes out behind the last page.
TEST_F(PersonFixture, TRecordsComeInPagesOf25AndTheMarkIsCleared)
{
    sim::TerminalState s;
    s.model = "MIRU2X"; // a T-record terminal
    for (int k = 0; k < 60; ++k)
        s.people.tRecords.push_back(TRecord(k));
    // The count of new records is a field of its own beside the list. Setting it to the list's
    // size makes all 60 count as new.
    s.people.newTRecords = 60;
    const int idx = Online(s);
    Stlx_SetSdkConfig(h, 0, 1, 0);
    ASSERT_EQ(Stlx_TM_DownloadAllNewRecords(h, idx), 1);
    const auto records = TakeAll(STLX_RES_TM_DLRECORD_NEW, 60);
    ASSERT_EQ(records.size(), 60u);
    // CurIdx counts from 1 through the whole download and doesn't restart with a page: k = 25, the
    // first record of the second page, has CurIdx 26. TotalCnt is already 60 on the first result.
    for (int k = 0; k < 60; ++k) {
        const auto r = records[k].As<STLX_RET_TRECORD_STRU>();
        EXPECT_EQ(r.CurIdx, k + 1);
        EXPECT_EQ(r.TotalCnt, 60);
        EXPECT_EQ(r.NewRecordFlag, 1);
        EXPECT_EQ(sim::Bytes(r.TRecord, r.TRecord + 18), TRecord(k));
    }
    // The third byte is 2 on the first request and 0 on the later ones. The fourth is the number
    // of records asked for, and the last request asks for the 10 that remain, not for a full 25.
    EXPECT_EQ(Sent(0x6C), (std::vector<sim::Bytes>{{0xC0, 0xF1, 2, 25}, {0xC0, 0xF1, 0, 25}, {0xC0, 0xF1, 0, 10}}));
    // The results can be complete before the terminal has received the 0x4E command, so the test
    // waits up to two seconds for it before it looks at the body, which ends in the count of 60.
    EXPECT_TRUE(sim.WaitFor([&] { return term->CountReceived(0x4E) == 1; }, 2000));
    EXPECT_EQ(Sent(0x4E), (std::vector<sim::Bytes>{{2, 0, 0, 60}}));
    // The plain download export takes the same road on these terminals.
    ASSERT_EQ(Stlx_DownloadAllRecords(h, idx), 1);
    // The results arrive under the T-record code, and no 0x40 request is sent, so a caller of the
    // plain export has to expect STLX_RES_TM_DLRECORD from such a terminal.
    EXPECT_EQ(TakeAll(STLX_RES_TM_DLRECORD, 60).size(), 60u);
    EXPECT_EQ(Sent(0x40).size(), 0u);
}

TEST_F(PersonFixture, TRecordPageOfTheWrongLengthEndsTheDownload)
{
    sim::TerminalState s;
    s.model = "MIRU2X";
    // Thirty records are more than one page holds, so a download that went on after the bad page
    // would show up as a second 0x6C request.
    for (int k = 0; k < 30; ++k)
        s.people.tRecords.push_back(TRecord(k));
    const int idx = Online(s);
    AnswerShort(0x6C);
    ASSERT_EQ(Stlx_TM_DownloadAllRecords(h, idx), 1);
    // The half second without a result also leaves time for a further request, which gives the
    // count of one below its meaning.
    EXPECT_FALSE(Take(STLX_RES_TM_DLRECORD, 500));
    EXPECT_EQ(Sent(0x6C).size(), 1u);
}

// The upload splits 40,000 bytes into 32,768 and 7,232. Each packet body starts with 11 bytes of
// head, of which bytes 8, 9 and 10 are the first flag, the last flag and the packet number.
TEST_F(PersonFixture, FaceTemplateLargerThanOnePacket)
{
    const int idx = Online({});
    sim::Bytes face(40000);
    for (std::size_t k = 0; k < face.size(); ++k)
        face[k] = static_cast<std::uint8_t>(k * 13);
    STLX_EMPLOYEE_KEY_STRU key{};
    sim::PutId(key.EmployeeId, 31);
    key.Backup = 2;
    ASSERT_EQ(Stlx_UploadFacePictureModule(h, idx, &key, face.data(), static_cast<int>(face.size())), 1);
    auto up = Take(STLX_RES_UPLOAD_PORTRAIT_MODULE);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->As<STLX_RET_KEY_RESULT_STRU>().Result, 0);
    const auto packets = Sent(0x6C);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(sim::Bytes(packets[0].begin() + 8, packets[0].begin() + 11), Bytes({1, 0, 0})); // first, not last, packet 0
    EXPECT_EQ(sim::Bytes(packets[1].begin() + 8, packets[1].begin() + 11), Bytes({0, 1, 1}));
    EXPECT_EQ(packets[0].size(), 11u + 32768u);
    // The lambda gives back empty bytes unless exactly one face is stored. A missing template then
    // fails the comparison instead of dereferencing begin() of an empty map.
    EXPECT_EQ(People([](auto &p) { return p.faces.size() == 1 ? p.faces.begin()->second : sim::Bytes{}; }), face);

    ASSERT_EQ(Stlx_DownloadFacePictureModule(h, idx, &key), 1);
    auto down = Take(STLX_RES_DL_PORTRAIT_MODULE);
    ASSERT_TRUE(down);
    const auto head = down->As<STLX_RET_FACE_MODULE_STRU>();
    EXPECT_EQ(head.Result, 0);
    EXPECT_EQ(head.DataLen, 40000);
    // The payload is the fixed head with the template directly behind it. The size has to be right
    // before the bytes after the head are compared.
    ASSERT_EQ(down->payload.size(), sizeof head + face.size());
    EXPECT_EQ(sim::Bytes(down->payload.begin() + sizeof head, down->payload.end()), face);
    // The two upload packets are still in the list, and the download adds 40000 / 4000 = 10
    // requests, one for each packet.
    EXPECT_EQ(Sent(0x6C).size(), 2u + 10u); // packets of 4000 bytes
}

// A face template of any length that a download delivers goes back up in numbered packets of
// 32,768 bytes and comes down again unchanged; one byte more is refused by the export.
TEST_F(PersonFixture, FaceTemplatesOfEveryDownloadableLengthGoUpAndBack)
{
    const int idx = Online({});
    // This sets the size of the simulator's download packets, which is separate from the 32,768
    // bytes the upload uses. The larger value keeps the number of requests low for the longest
    // template.
    People([](auto &p) { return p.facePacket = 60000; });
    struct Case
    {
        int length;
        std::size_t packets;
    };
    // The lengths lie around the packet border: 65528 is 32768 + 32760, 65536 fills two packets
    // exactly, and 65537 needs a third packet for a single byte.
    const Case cases[] = {{65528, 2}, {65536, 2}, {65537, 3}, {STLX_MAX_FACE_TEMPLATE, 32}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        sim::Bytes face(static_cast<std::size_t>(c.length));
        // The k / 251 term shifts the pattern as it goes on. With k * 7 alone each packet would
        // start alike; here byte 0 is 0 and byte 32768 is 130, so exchanged packets are noticed.
        for (std::size_t k = 0; k < face.size(); ++k)
            face[k] = static_cast<std::uint8_t>(k * 7 + k / 251);
        STLX_EMPLOYEE_KEY_STRU key{};
        // Each length gets an employee of its own, so a download can't be satisfied by the
        // template of an earlier round.
        sim::PutId(key.EmployeeId, 40 + static_cast<std::uint64_t>(c.length));
        // Clearing the list makes the packet count below cover this round's upload alone, without
        // the download requests of the round before. The comma expression gives the lambda a value
        // to return.
        sim.Locked([&] { return term->received.clear(), 0; });
        ASSERT_EQ(Stlx_UploadFacePictureModule(h, idx, &key, face.data(), c.length), 1);
        auto up = Take(STLX_RES_UPLOAD_PORTRAIT_MODULE, 10000);
        ASSERT_TRUE(up);
        EXPECT_EQ(up->As<STLX_RET_KEY_RESULT_STRU>().Result, 0);
        const auto packets = Sent(0x6C);
        ASSERT_EQ(packets.size(), c.packets);
        for (std::size_t k = 0; k < packets.size(); ++k) {
            EXPECT_EQ(packets[k][8], k == 0 ? 1 : 0) << "first flag of packet " << k;
            EXPECT_EQ(packets[k][9], k + 1 == packets.size() ? 1 : 0) << "last flag of packet " << k;
            EXPECT_EQ(packets[k][10], k) << "number of packet " << k;
        }

        ASSERT_EQ(Stlx_DownloadFacePictureModule(h, idx, &key), 1);
        auto down = Take(STLX_RES_DL_PORTRAIT_MODULE, 10000);
        ASSERT_TRUE(down);
        const auto head = down->As<STLX_RET_FACE_MODULE_STRU>();
        EXPECT_EQ(head.Result, 0);
        EXPECT_EQ(head.DataLen, c.length);
        // The form of std::equal with four iterators also compares the lengths, so a payload that
        // is too short or too long fails without being read past its end.
        EXPECT_TRUE(std::equal(down->payload.begin() + sizeof head, down->payload.end(), face.begin(), face.end()));
    }
    sim::Bytes tooLong(STLX_MAX_FACE_TEMPLATE + 1);
    STLX_EMPLOYEE_KEY_STRU key{};
    // The refusal is the return value of the call itself, so there is no result to wait for.
    EXPECT_EQ(Stlx_UploadFacePictureModule(h, idx, &key, tooLong.data(), static_cast<int>(tooLong.size())), -1);
}

// The test reads the modes, sets them and then sends free JSON text. The first two are checked
// against what the simulator holds, the last against the bytes that went out.
TEST_F(PersonFixture, VerificationModesAndTheJsonCommand)
{
    const int idx = Online({});
    ASSERT_EQ(Stlx_GetVerificationInfo(h, idx), 1);
    auto info = Take(STLX_RES_GET_VERIFICATION_INFO);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->payload.size(), sizeof(STLX_RET_VERIFICATION_INFO_STRU));
    const auto v = info->As<STLX_RET_VERIFICATION_INFO_STRU>();
    EXPECT_EQ(v.Result, 0);
    EXPECT_EQ(v.FormatVersion, 1);
    EXPECT_EQ(v.DVT, 3);
    EXPECT_EQ(std::vector<int>(v.VTL, v.VTL + 4), (std::vector<int>{1, 2, 4, 0}));

    ASSERT_EQ(Stlx_SetVerificationInfo(h, idx, 5, 2), 1);
    auto set = Take(STLX_RES_SET_VERIFICATION_INFO);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->As<STLX_RET_COMMON_STRU>().Result, 0);
    // Of the two values passed, 5 and 2, only the 5 appears in the text the terminal stores.
    EXPECT_EQ(People([](auto &p) { return p.verification; }), "{\"DVT\":5}");

    const std::string text = "{\"cmd\":\"get\"}";
    ASSERT_EQ(Stlx_cmd_json(h, idx, text.data(), static_cast<int>(text.size())), 1);
    auto json = Take(STLX_RES_CMD_JSON);
    ASSERT_TRUE(json);
    EXPECT_EQ(json->As<STLX_RET_COMMON_STRU>().Result, 0);
    // The answer's text starts behind the 8 bytes of the common result. On the way out the
    // caller's text follows two leading bytes, 0x02 and 0x01, and is otherwise unchanged.
    EXPECT_EQ(std::string(json->payload.begin() + 8, json->payload.end()), "{\"ok\":1}");
    const auto sent = Sent(0x60);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::string(sent[0].begin() + 2, sent[0].end()), text);
    EXPECT_EQ(sent[0][0], 0x02);
    EXPECT_EQ(sent[0][1], 0x01);
}

// Result 0 says that the terminal answered, not that its text could be read. DVT stays 0 although
// its 7 stands complete before the cut, so values from a broken text aren't taken over in part.
TEST_F(PersonFixture, VerificationTextThatDoesNotParseLeavesZeros)
{
    sim::TerminalState s;
    s.people.verification = "{\"DVT\":7,\"VTL\":[1,"; // cut short
    const int idx = Online(s);
    ASSERT_EQ(Stlx_GetVerificationInfo(h, idx), 1);
    auto info = Take(STLX_RES_GET_VERIFICATION_INFO);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->As<STLX_RET_VERIFICATION_INFO_STRU>().Result, 0);
    EXPECT_EQ(info->As<STLX_RET_VERIFICATION_INFO_STRU>().DVT, 0);
}

TEST_F(PersonFixture, KvxUploadAndPagedDownload)
{
    sim::TerminalState s;
    s.model = "KVX1";
    // Each record is its own index as four big-endian bytes, which lets the first record of a page
    // tell where the page started. The 600 records make one full page and one of 100.
    for (std::uint32_t k = 0; k < 600; ++k) {
        sim::Bytes r(4);
        sim::PutBe(r.data(), k, 4);
        s.people.tables[3].push_back(r);
    }
    const int idx = Online(s);
    const sim::Bytes data{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
    // This export's return value depends on the table: 50 for table 58 here and 0 for table 20
    // below. A caller can't test it for 1 as with the other commands.
    EXPECT_EQ(Stlx_KVX_Upload_Common(h, idx, 58, 3, data.data(), static_cast<int>(data.size())), 50);
    auto up = Take(STLX_RES_KVX_UPLOAD);
    ASSERT_TRUE(up);
    // Behind the 16 bytes of head come 3 more, as many as there were records in the upload.
    EXPECT_EQ(up->payload.size(), 16u + 3u);
    EXPECT_EQ(up->As<STLX_RET_KVX_COUNT_STRU>().Table, 58);
    EXPECT_EQ(up->As<STLX_RET_KVX_COUNT_STRU>().Result, 0);
    EXPECT_EQ(up->As<STLX_RET_KVX_COUNT_STRU>().Count, 3);
    EXPECT_EQ(People([](auto &p) { return p.tables[58].size(); }), 3u);
    // Bytes 2 and 3 hold the length of what follows: 14 is the two count bytes plus three records
    // of 4 bytes.
    EXPECT_EQ(Sent(0x6C)[0], Bytes({58, 2, 0, 14, 0, 3, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
    EXPECT_EQ(Stlx_KVX_Upload_Common(h, idx, 20, 1, data.data(), 4), 0); // queued; the table takes no packets

    // Table 3 pages hold 500 records: a full page asks for the next one.
    ASSERT_EQ(Stlx_KVX_Download_Common(h, idx, 3), 1);
    const auto pages = TakeAll(STLX_RES_KVX_DOWNLOAD, 2);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].As<STLX_RET_KVX_PAGE_STRU>().Records, 500);
    EXPECT_EQ(pages[0].As<STLX_RET_KVX_PAGE_STRU>().PageSize, 500);
    // Pages count from 0, so the second is number 1. Its 100 records are fewer than the page size
    // of 500, which ends the download, and they take 100 * 4 = 400 bytes.
    EXPECT_EQ(pages[1].As<STLX_RET_KVX_PAGE_STRU>().PageNo, 1);
    EXPECT_EQ(pages[1].As<STLX_RET_KVX_PAGE_STRU>().Records, 100);
    EXPECT_EQ(pages[1].payload.size(), sizeof(STLX_RET_KVX_PAGE_STRU) + 400u);
    EXPECT_EQ(sim::GetBe(pages[1].payload.data() + sizeof(STLX_RET_KVX_PAGE_STRU), 4), 500u);
}

TEST_F(PersonFixture, KvxCommandOnAnotherTerminalSendsNothing)
{
    const int idx = Online({});
    // The return value 1 means that the command was queued. That the model has no such tables
    // shows only later, when it is dropped without a request or a result.
    ASSERT_EQ(Stlx_KVX_Init_Common(h, idx, 3), 1);
    ASSERT_EQ(Stlx_GetVerificationInfo(h, idx), 1); // queued behind it, still goes out
    // This answer proves that the queue has moved past the dropped command, so the count of one
    // 0x6C request below is not taken too early.
    EXPECT_TRUE(Take(STLX_RES_GET_VERIFICATION_INFO));
    EXPECT_EQ(Sent(0x6C).size(), 1u);
    EXPECT_FALSE(Take(STLX_RES_KVX_INIT, 100));
}

// Odd k give employee 501 and even k give 500, 502, 504 and so on, so exactly 30 of the 60 records
// match and fill one page of 25 and one of 5.
TEST_F(PersonFixture, TRecordsByEmployeeAndTimeComeInPages)
{
    sim::TerminalState s;
    s.model = "MIRU2X";
    for (int k = 0; k < 60; ++k)
        s.people.tRecords.push_back(TRecord(k % 2 ? 1 : k)); // employee 501 on every second record
    const int idx = Online(s);
    STLX_RECORD_QUERY_STRU query{};
    sim::PutId(query.EmployeeId, 501);
    // The end time is the largest 32-bit value, so it excludes none of the records.
    sim::PutBe(query.EndTime, 0xFFFFFFFF, 4);
    ASSERT_EQ(Stlx_TM_DownloadRecordByEmployeeIdAndTime(h, idx, &query), 1);
    const auto records = TakeAll(STLX_RES_TM_DLRECORD_BY_TIME, 30);
    ASSERT_EQ(records.size(), 30u);
    // The total is what arrived so far: 25 after the first page, 30 after the second.
    EXPECT_EQ(records[24].As<STLX_RET_TRECORD_STRU>().TotalCnt, 25);
    EXPECT_EQ(records[29].As<STLX_RET_TRECORD_STRU>().CurIdx, 30);
    EXPECT_EQ(records[29].As<STLX_RET_TRECORD_STRU>().TotalCnt, 30);
    EXPECT_EQ(records[29].As<STLX_RET_TRECORD_STRU>().NewRecordFlag, 0);
    const auto pages = Sent(0x6C);
    ASSERT_EQ(pages.size(), 2u); // the short second page ends the query
    // Bytes 15 to 17 of the request are the start position as a three-byte big-endian number. The
    // second page starts behind the 25 records already delivered.
    EXPECT_EQ(sim::GetBe(pages[1].data() + 15, 3), 25u);

    // A refusal posts one result of -1.
    sim.Locked([&] {
        // This handler replaces the simulator's own answer for 0x6C with a two-byte body and
        // result 1.
        term->SetHandler(0x6C, [](sim::Terminal &t, const sim::Frame &f) {
            return std::vector<sim::Reply>{t.Answer(f, {0xC0, 0xFE}, 1)};
        });
        return 0;
    });
    ASSERT_EQ(Stlx_TM_DownloadRecordByEmployeeIdAndTime(h, idx, &query), 1);
    auto refused = Take(STLX_RES_TM_DLRECORD_BY_TIME);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->As<STLX_RET_TRECORD_STRU>().Result, -1);
    EXPECT_FALSE(Take(STLX_RES_TM_DLRECORD_BY_TIME, 200));
}

TEST_F(PersonFixture, PassThroughPhotosAreListedDownloadedAndDeleted)
{
    sim::TerminalState s;
    // Entry k consists of the byte k, and its photo of the byte 0x40 + k. Photo 3 alone has 10,000
    // bytes, so its download has to deliver far more than the others' 10.
    for (int k = 0; k < 30; ++k) {
        sim::Bytes entry(22, static_cast<std::uint8_t>(k));
        sim::Bytes photo(k == 3 ? 10000 : 10, static_cast<std::uint8_t>(0x40 + k));
        s.people.throughPhotos.emplace_back(entry, photo);
    }
    const int idx = Online(s);
    const std::uint8_t query[13] = {};
    ASSERT_EQ(Stlx_ThroughPhoto_list_REQ(h, idx, query), 1);
    const auto entries = TakeAll(STLX_RES_THROUGH_PHOTO_LIST, 30);
    ASSERT_EQ(entries.size(), 30u);
    const auto last = entries[29].As<STLX_RET_THROUGH_PHOTO_STRU>();
    EXPECT_EQ(last.CurIdx, 30);
    EXPECT_EQ(last.Received, 30);
    EXPECT_EQ(sim::Bytes(last.Entry, last.Entry + 22), sim::Bytes(22, 29));
    const auto pages = Sent(0x6C);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(sim::GetBe(pages[1].data() + 15, 3), 25u); // the second page starts at 25

    // Entry 3 is 22 times the byte 3, so eight bytes of 3 name it.
    const sim::Bytes id(8, 3);
    ASSERT_EQ(Stlx_ThroughPhoto_Download_by_recid_REQ(h, idx, id.data()), 1);
    auto photo = Take(STLX_RES_THROUGH_PHOTO_DOWNLOAD);
    ASSERT_TRUE(photo);
    const auto head = photo->As<STLX_RET_THROUGH_PHOTO_DATA_STRU>();
    EXPECT_EQ(head.Result, 0);
    EXPECT_EQ(head.DataLen, 10000);
    EXPECT_EQ(sim::Bytes(photo->payload.begin() + sizeof head, photo->payload.end()), sim::Bytes(10000, 0x43));

    ASSERT_EQ(Stlx_ThroughPhoto_delete_by_recid_REQ(h, idx, id.data()), 1);
    EXPECT_EQ(Take(STLX_RES_THROUGH_PHOTO_DELETE)->As<STLX_RET_COMMON_STRU>().Result, 0);
    // The same id is sent again. The first call has removed the photo, so the second is answered
    // with -1: deleting twice is reported as a failure.
    ASSERT_EQ(Stlx_ThroughPhoto_delete_by_recid_REQ(h, idx, id.data()), 1);
    EXPECT_EQ(Take(STLX_RES_THROUGH_PHOTO_DELETE)->As<STLX_RET_COMMON_STRU>().Result, -1);
}
