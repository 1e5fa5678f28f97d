// Person commands against the simulator: lists in pages by record family, uploads with one result
// per person, the delete.
#include "online_fixture.h"

using namespace stlx;
using namespace stlx::test;

namespace {

// One row per record layout. The row sets up the simulated terminal and also holds the requests
// the library must send to it, so a change to page sizes or command codes in the library has to be
// matched here.
struct ListCase
{
    const char *name;
    std::uint32_t flag;
    // In the order given by the rows: record size, card length, name length, and whether the
    // record has the two reserved bytes. CardNo7 is 3 bytes longer than Family4 (43 against 40)
    // because its card takes 7 bytes instead of 4.
    WireForm form;
    std::uint32_t users;
    // First byte 1 opens the list and 0 continues it; the second byte is how many persons are
    // asked for. The counts of a row must add up to users: for Family1, 12 + 12 + 6 = 30.
    std::vector<sim::Bytes> pages; // bodies of the list requests
    std::uint8_t listCode;
};

const ListCase kListCases[] = {
    {"Family1", 0x101201, {27, 3, 10, false}, 30, {{1, 12}, {0, 12}, {0, 6}}, 0x42},
    {"Family4", 0x101204, {40, 4, 20, true}, 17, {{1, 8}, {0, 8}, {0, 1}}, 0x72},
    {"Family8", 0x101208, {84, 4, 64, true}, 13, {{1, 6}, {0, 6}, {0, 1}}, 0x22},
    {"CardNo7", 0x1101204, {43, 7, 20, true}, 10, {{1, 8}, {0, 2}}, 0x72},
};

// Each row of kListCases becomes a separate test through GetParam, on top of the connection
// helpers of PersonFixture.
class PersonList : public PersonFixture, public ::testing::WithParamInterface<ListCase>
{
};

} // namespace

TEST_P(PersonList, AllPersonsComeInPagesOfTheFamily)
{
    const ListCase &c = GetParam();
    sim::TerminalState s;
    s.users = c.users;
    // Must agree with the form used by Encode below, since the terminal serves the records as raw
    // bytes of this size.
    s.people.recordSize = c.form.size;
    for (std::uint32_t k = 0; k < c.users; ++k) {
        WirePerson p;
        // Ids start at 1000 so that an id cannot be mistaken for a running number, which starts at
        // 1. Fields not set here keep the defaults of WirePerson, and the single-person checks
        // below expect those.
        p.id = 1000 + k;
        p.name = "Person" + std::to_string(k);
        s.people.persons.push_back(Encode(c.form, p));
    }
    const int idx = Online(s, c.flag);
    ASSERT_EQ(Stlx_ListPersonInfo(h, idx), 1);
    const auto persons = TakeAll(STLX_RES_DLEMPLOYEE, c.users);
    // Has to be an ASSERT: the checks after it index the results and call front(), which is
    // undefined on an empty vector.
    ASSERT_EQ(persons.size(), c.users);
    EXPECT_EQ(Sent(c.listCode), c.pages);
    for (std::size_t k = 0; k < persons.size(); ++k) {
        const auto &r = persons[k];
        const auto p = r.As<STLX_RET_PERSON_INFO_STRU>();
        // The running number goes on across pages instead of restarting: for Family1 the first
        // person of the second page has 13. This loop also reads the CardNo7 results through the
        // common struct, so the index, total and id must sit at the same offsets in both structs.
        EXPECT_EQ(p.CurIdx, static_cast<int>(k + 1));
        EXPECT_EQ(p.TotalCnt, static_cast<int>(c.users));
        EXPECT_EQ(sim::IdOf(p.EmployeeId), 1000 + k);
    }
    // Every field of one person, in the record the terminal's layout posts.
    const auto &first = persons.front();
    // A 7-byte card is posted in a struct of its own, with the card as raw bytes instead of a
    // number. The checks after this block do not apply to it, hence the early return.
    if (c.form.cardLen == 7) {
        ASSERT_EQ(first.payload.size(), sizeof(STLX_RET_PERSON_INFO_CARDNO7_STRU));
        const auto p = first.As<STLX_RET_PERSON_INFO_CARDNO7_STRU>();
        EXPECT_EQ(sim::Bytes(p.CardNo, p.CardNo + 7), Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}));
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(p.EmployeeName)), "Person0");
        EXPECT_EQ(p.password_len, 4);
        EXPECT_EQ(p.password, 1234);
        EXPECT_EQ(p.Fp_Status, 0x0201u);
        EXPECT_EQ(p.Special, 9);
        return;
    }
    // The payload has the size of the Z8 struct but is read through the common one, so the fields
    // checked here must have the same place in both.
    ASSERT_EQ(first.payload.size(), sizeof(STLX_RET_PERSON_INFO_Z8_STRU));
    const auto p = first.As<STLX_RET_PERSON_INFO_STRU>();
    EXPECT_EQ(p.password_len, 4);
    EXPECT_EQ(p.max_password, 6);
    EXPECT_EQ(p.password, 1234);
    // The limit follows the card length of the layout: 3 bytes give 6, 4 bytes give 10.
    EXPECT_EQ(p.max_card_id, c.form.cardLen == 3 ? 6 : 10);
    EXPECT_EQ(p.card_id, c.form.cardLen == 3 ? 0xABCDEFu : 0x00ABCDEFu);
    // The reported limit is the width of the name field in the record, so 10, 20 or 64 here, not
    // the length of the name itself.
    EXPECT_EQ(p.max_EmployeeName, c.form.nameLen);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p.EmployeeName)), "Person0");
    EXPECT_EQ(p.DepartmentId, 2);
    EXPECT_EQ(p.GroupId, 3);
    EXPECT_EQ(p.Mode, 4);
    EXPECT_EQ(p.Fp_Status, 0x0201u);
    // A layout without reserved bytes, here Family1, must report 0xFF in both fields instead of
    // leaving them at zero.
    EXPECT_EQ(p.Rserved1, c.form.reserved ? 0x5A : 0xFF);
    EXPECT_EQ(p.Rserved2, c.form.reserved ? 0x5B : 0xFF);
    EXPECT_EQ(p.Special, 9);
}

// The row name becomes the test's suffix, so a failure shows its layout. GoogleTest needs these
// names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Families, PersonList, ::testing::ValuesIn(kListCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PersonFixture, ListEndsAtAShortOrMalformedPage)
{
    sim::TerminalState s;
    s.users = 20; // the terminal announces more persons than it holds
    for (int k = 0; k < 11; ++k)
        s.people.persons.push_back(Encode({40, 4, 20, true}, WirePerson{.id = static_cast<std::uint64_t>(k + 1)}));
    const int idx = Online(s);
    ASSERT_EQ(Stlx_ListPersonInfo(h, idx), 1);
    EXPECT_EQ(TakeAll(STLX_RES_DLEMPLOYEE, 11).size(), 11u);
    // With 20 announced, full pages would be 8, 8 and 4. The second page brings just 3 of its 8
    // persons (8 + 3 = 11), which ends the list, so the request {0, 4} must not appear.
    EXPECT_EQ(Sent(0x72), (std::vector<sim::Bytes>{{1, 8}, {0, 8}}));
    // A page whose length does not match its count posts nothing; the next list starts afresh.
    AnswerShort(0x72);
    ASSERT_EQ(Stlx_ListPersonInfo(h, idx), 1);
    // Nothing is expected, so this waits out its limit; the explicit 500 keeps that wait bounded.
    EXPECT_FALSE(Take(STLX_RES_DLEMPLOYEE, 500));
    // Sent counts from the start of the test: two requests of the first list plus one of the
    // second. A retry or a further page after the bad answer would make it more.
    EXPECT_EQ(Sent(0x72).size(), 3u);
}

TEST_F(PersonFixture, SchedulingPersonsComePagedByEmployeeId)
{
    sim::TerminalState s;
    s.capacity = 50000; // a scheduling terminal
    s.users = 20;
    s.people.recordSize = 53;
    // Even ids leave gaps, so a page that starts one past the last id starts at an id nobody has.
    // That tells this rule apart from starting at the next stored person.
    for (int k = 0; k < 20; ++k)
        s.people.persons.push_back(Encode({53, 4, 20, true}, WirePerson{.id = static_cast<std::uint64_t>(100 + 2 * k)}));
    const int idx = Online(s);
    const STLX_EMPLOYEE_KEY_STRU key{{0, 0, 0, 0, 0}, 0x80}; // as many as the user counter says
    ASSERT_EQ(Stlx_GetPersonInfoEx(h, idx, &key), 1);
    const auto persons = TakeAll(STLX_RES_DLEMPLOYEE_SCHEDULING, 20);
    ASSERT_EQ(persons.size(), 20u);
    const auto last = persons.back().As<STLX_RET_DLEMPLOYEE_SCHEDULING_INFO_STRU>();
    // The twentieth person has k = 19, so 100 + 2 * 19 = 138.
    EXPECT_EQ(sim::IdOf(last.EmployeeId), 138u);
    EXPECT_EQ(last.CurIdx, 20);
    EXPECT_EQ(last.max_EmployeeName, 0);
    // Pages of 8, each from one past the last id the terminal reported.
    const auto pages = Sent(0x72);
    ASSERT_EQ(pages.size(), 3u);
    // The first page holds 100 to 114, so the second starts at 115; it holds 116 to 130, so the
    // third starts at 131. The start id lies at byte 2 of the body and the count at byte 7, where
    // the last page asks for the remaining 20 - 16 = 4.
    EXPECT_EQ(sim::IdOf(pages[1].data() + 2), 115u);
    EXPECT_EQ(sim::IdOf(pages[2].data() + 2), 131u);
    EXPECT_EQ(pages[2][7], 4);
}

TEST_F(PersonFixture, UploadPostsOneResultPerPersonFromTheRefusalMask)
{
    sim::TerminalState s;
    // The refused person is the middle one, so a result mask read from the wrong end or shifted by
    // one would show up in the order of results.
    s.people.rejected = {602};
    const int idx = Online(s);
    // The vector zeroes its elements. The test relies on that for the end of the 3-byte name and
    // for the department, group, mode and reserved fields it leaves unset.
    std::vector<STLX_RET_PERSON_INFO_STRU> persons(3);
    for (int k = 0; k < 3; ++k) {
        auto &p = persons[k];
        sim::PutId(p.EmployeeId, 601 + k);
        p.password_len = 3;
        p.password = 777;
        p.card_id = 0x01020304;
        std::memcpy(p.EmployeeName, "Bob", 3);
        p.Fp_Status = 0x0003;
        p.Special = 1;
    }
    ASSERT_EQ(Stlx_ModifyPersonInfo(h, idx, persons.data(), 3), 1);
    const auto results = TakeAll(STLX_RES_ULEMPLOYEE2_UNICODE, 3);
    ASSERT_EQ(results.size(), 3u);
    // A refusal concerns one person: the call returns 1 and the persons before and after the
    // refused one still get 0.
    const int results3[] = {0, -1, 0};
    for (int k = 0; k < 3; ++k) {
        const auto r = results[k].As<STLX_RET_EMPLOYEE_RESULT_STRU>();
        EXPECT_EQ(r.Result, results3[k]);
        EXPECT_EQ(sim::IdOf(r.EmployeeId), 601u + k);
    }
    // The terminal stored the accepted ones in its own layout.
    const auto stored = People([](auto &p) { return p.persons; });
    ASSERT_EQ(stored.size(), 2u);
    // Positional values: id, password length, password, card, name, department, group, mode,
    // fingerprint status and special. Comparing the whole record also catches a field written at
    // the wrong offset.
    auto expected = Encode({40, 4, 20, true}, WirePerson{601, 3, 777, 0x01020304, "Bob", 0, 0, 0, 3, 1});
    expected[37] = expected[38] = 0; // the reserved bytes as the caller gave them
    EXPECT_EQ(stored[0], expected);
}

TEST_F(PersonFixture, UploadLongerThanAPacketGoesOnFromTheAcknowledgedCount)
{
    const int idx = Online({});
    const WireForm form{40, 4, 20, true};
    std::vector<std::uint8_t> records;
    for (int k = 0; k < 19; ++k) {
        // This call takes records already in the terminal's layout, 40 bytes each, laid end to end
        // without gaps, unlike Stlx_ModifyPersonInfo, which takes structs.
        const auto r = Encode(form, WirePerson{.id = static_cast<std::uint64_t>(k + 1)});
        records.insert(records.end(), r.begin(), r.end());
    }
    ASSERT_EQ(Stlx_UploadEmployee2UnicodeInfo(h, idx, records.data(), 19), 1);
    const auto results = TakeAll(STLX_RES_ULEMPLOYEE2_UNICODE, 19);
    ASSERT_EQ(results.size(), 19u);
    for (int k = 0; k < 19; ++k)
        EXPECT_EQ(sim::IdOf(results[k].As<STLX_RET_EMPLOYEE_RESULT_STRU>().EmployeeId), static_cast<std::uint64_t>(k + 1));
    std::vector<int> counts;
    for (const auto &b : Sent(0x73))
        counts.push_back(b[0]);
    // The first byte of each body is the number of persons in that packet. 19 records go out as 8
    // + 8 + 3, and the results still arrive as one unbroken series in upload order.
    EXPECT_EQ(counts, (std::vector<int>{8, 8, 3}));
    EXPECT_EQ(People([](auto &p) { return p.persons.size(); }), 19u);
    // The upload state was freed: the next command of its family goes out.
    ASSERT_EQ(Stlx_UploadEmployee2UnicodeInfo(h, idx, records.data(), 1), 1);
    EXPECT_TRUE(Take(STLX_RES_ULEMPLOYEE2_UNICODE));
}

TEST_F(PersonFixture, SchedulingUploadTakesOneAnswerPerPerson)
{
    sim::TerminalState s;
    s.people.recordSize = 53;
    s.people.rejected = {8};
    const int idx = Online(s);
    std::vector<STLX_RET_DLEMPLOYEE_SCHEDULING_INFO_STRU> persons(2);
    sim::PutId(persons[0].EmployeeId, 7);
    sim::PutId(persons[1].EmployeeId, 8);
    persons[0].schedulingID = 5;
    ASSERT_EQ(Stlx_ModifyPersonInfoEx(h, idx, persons.data(), 2), 1);
    const auto results = TakeAll(STLX_RES_ULEMPLOYEE_SCHEDULING, 2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].As<STLX_RET_EMPLOYEE_RESULT_STRU>().Result, 0);
    EXPECT_EQ(results[1].As<STLX_RET_EMPLOYEE_RESULT_STRU>().Result, -1);
    const auto sent = Sent(0x73);
    ASSERT_EQ(sent.size(), 1u);
    // A four-byte header precedes the records here, ending in the record size 53 and the count 2.
    // Both persons share one packet although each gets an answer of its own.
    EXPECT_EQ(sim::Bytes(sent[0].begin(), sent[0].begin() + 4), Bytes({4, 4, 53, 2}));
    // The header takes 4 bytes and the field lies 48 bytes into the first record, so it is byte 52
    // of the body.
    EXPECT_EQ(sent[0][4 + 48], 5); // schedulingID behind the two dates
}

TEST_F(PersonFixture, UploadRefusesCountsOutsideOneByte)
{
    const int idx = Online({});
    // Large enough for 256 records (10,240 of its 12,000 bytes), so the calls below stay within
    // the buffer whatever the library reads before it refuses.
    std::vector<std::uint8_t> records(300 * 40);
    EXPECT_EQ(Stlx_UploadEmployee2UnicodeInfo(h, idx, records.data(), 256), -1);
    EXPECT_EQ(Stlx_UploadEmployee2UnicodeInfo(h, idx, records.data(), 0), -1);
    // Family 4 terminal: the version-4 and Z8 encoders do not serve it.
    EXPECT_EQ(Stlx_ModifyPersonInfo_VER_4_NEWID(h, idx, records.data(), 1), -1);
    EXPECT_EQ(Stlx_ModifyPersonZ8Info(h, idx, records.data(), 1), -1);
}

TEST_F(PersonFixture, DeleteAndOnePerson)
{
    sim::TerminalState s;
    s.people.persons.push_back(Encode({40, 4, 20, true}, WirePerson{.id = 55, .name = "Eve"}));
    const int idx = Online(s);
    std::uint8_t id[5];
    sim::PutId(id, 55);
    ASSERT_EQ(Stlx_GetOnePersonInfo(h, idx, id), 1);
    auto one = Take(STLX_RES_GET_ONE_PERSON_INFO);
    ASSERT_TRUE(one);
    // A single read reports index 0 of 1 on success, whereas a list numbers from 1. Index -1 is
    // kept for a person who was not found, as checked at the end.
    EXPECT_EQ(one->As<STLX_RET_PERSON_INFO_STRU>().CurIdx, 0);
    EXPECT_EQ(one->As<STLX_RET_PERSON_INFO_STRU>().TotalCnt, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(one->As<STLX_RET_PERSON_INFO_STRU>().EmployeeName)), "Eve");

    STLX_EMPLOYEE_KEY_STRU key{};
    std::memcpy(key.EmployeeId, id, 5);
    // With 255 the whole person goes, as the empty list below confirms.
    key.Backup = 255;
    ASSERT_EQ(Stlx_DeletePersonInfo(h, idx, &key), 1);
    auto del = Take(STLX_RES_DEL_EMPLOYEE);
    ASSERT_TRUE(del);
    EXPECT_EQ(del->payload.size(), sizeof(STLX_RET_EMPLOYEE_RESULT_STRU));
    EXPECT_EQ(del->As<STLX_RET_EMPLOYEE_RESULT_STRU>().Result, 0);
    EXPECT_EQ(sim::IdOf(del->As<STLX_RET_EMPLOYEE_RESULT_STRU>().EmployeeId), 55u);
    EXPECT_EQ(People([](auto &p) { return p.persons.size(); }), 0u);

    // Gone now: the delete and the read are refused.
    ASSERT_EQ(Stlx_DeletePersonInfo(h, idx, &key), 1);
    EXPECT_EQ(Take(STLX_RES_DEL_EMPLOYEE)->As<STLX_RET_EMPLOYEE_RESULT_STRU>().Result, -1);
    ASSERT_EQ(Stlx_GetOnePersonInfo(h, idx, id), 1);
    one = Take(STLX_RES_GET_ONE_PERSON_INFO);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->As<STLX_RET_PERSON_INFO_STRU>().CurIdx, -1);
}

TEST_F(PersonFixture, VersionFourTerminalsTakeTheLongKeyLayout)
{
    sim::TerminalState s;
    s.version = "04.10.01"; // with its machine-id command set, family 4 becomes version 4
    s.people.recordSize = 71;
    const int idx = Online(s);
    std::vector<STLX_RET_PERSON_INFO_VER4_STRU> persons(2);
    for (int k = 0; k < 2; ++k) {
        // The id fills just the front of the long key, so the byte at index 27 is set separately
        // to expose a key cut short on the way.
        sim::PutId(persons[k].EmployeeKey, 900 + k);
        persons[k].EmployeeKey[27] = 0x77; // the key's last byte travels too
        std::memcpy(persons[k].EmployeeName, "Long", 4);
        persons[k].StartValue[0] = 0x31;
        persons[k].EndValue[3] = 0x32;
    }
    EXPECT_EQ(Stlx_ModifyPersonInfo(h, idx, persons.data(), 2), -1); // no DevTypeFlag id
    ASSERT_EQ(Stlx_ModifyPersonInfo_VER_4_NEWID(h, idx, persons.data(), 2), 1);
    const auto results = TakeAll(STLX_RES_ULEMPLOYEE_VER4, 2);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].payload.size(), sizeof(STLX_RET_EMPLOYEE_RESULT_VER4_STRU));
    EXPECT_EQ(results[1].As<STLX_RET_EMPLOYEE_RESULT_VER4_STRU>().Result, 0);
    EXPECT_EQ(results[1].As<STLX_RET_EMPLOYEE_RESULT_VER4_STRU>().EmployeeKey[27], 0x77);

    // The persons were uploaded after the connection, so the counter is raised by hand. The list
    // takes its length from the count the library last read, so the record status must be fetched,
    // and its result taken, before the list is started.
    sim.Locked([&] { return term->state.users = 2; });
    ASSERT_EQ(Stlx_GetRecordInfoStatus(h, idx), 1);
    ASSERT_TRUE(Take(STLX_RES_RECORD_INFO));
    ASSERT_EQ(Stlx_ListPersonInfo(h, idx), 1);
    const auto listed = TakeAll(STLX_RES_DLEMPLOYEE, 2);
    ASSERT_EQ(listed.size(), 2u);
    ASSERT_EQ(listed[0].payload.size(), sizeof(STLX_RET_PERSON_INFO_VER4_STRU));
    const auto p = listed[0].As<STLX_RET_PERSON_INFO_VER4_STRU>();
    EXPECT_EQ(sim::IdOf(p.EmployeeKey), 900u);
    EXPECT_EQ(p.EmployeeKey[27], 0x77);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p.EmployeeName)), "Long");
    EXPECT_EQ(p.StartValue[0], 0x31);
    EXPECT_EQ(p.EndValue[3], 0x32);
    EXPECT_EQ(p.max_card_id, 10);
}
