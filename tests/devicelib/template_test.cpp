// Fingerprint templates and the online enrolment chain against the simulator.
#include "online_fixture.h"

using namespace stlx;
using namespace stlx::test;

namespace {

// Each byte is k * 7 + seed cut to eight bits, so seed 5 gives 5, 12, 19 and so on. The seeds used
// in this test differ at each position, so stale bytes from another template cannot match.
sim::Bytes Pattern(std::size_t n, int seed)
{
    sim::Bytes out(n);
    for (std::size_t k = 0; k < n; ++k)
        out[k] = static_cast<std::uint8_t>(k * 7 + seed);
    return out;
}

struct TemplateCase
{
    const char *name;
    const char *model;
    std::size_t length;  // the terminal's template length
    std::uint8_t finger; // finger number the requests carry for finger 3
};

const TemplateCase kTemplateCases[] = {
    {"Length338", "J8QEX", 338, 3}, {"Length15360", "MIRU", 15360, 11}, // one template per person
};

class Templates : public PersonFixture, public ::testing::WithParamInterface<TemplateCase>
{
};

} // namespace

TEST_P(Templates, UploadThenDownloadCarryTheTerminalsLength)
{
    const TemplateCase &c = GetParam();
    sim::TerminalState s;
    s.model = c.model;
    const int idx = Online(s);
    std::uint8_t id[5];
    sim::PutId(id, 4242);
    const sim::Bytes templ = Pattern(c.length, 5);
    ASSERT_EQ(Stlx_UploadFingerPrint(h, idx, id, 3, templ.data(), static_cast<int>(templ.size())), 1);
    auto up = Take(STLX_RES_ULFINGERPRT);
    ASSERT_TRUE(up);
    ASSERT_EQ(up->payload.size(), sizeof(STLX_RET_FINGERPRINT_STRU));
    const auto *u = reinterpret_cast<const STLX_RET_FINGERPRINT_STRU *>(up->payload.data());
    EXPECT_EQ(u->Result, 0);
    // The caller passed finger 3, yet on MIRU the result reports 11, the number the request
    // carried; J8QEX keeps 3. The simulator stores the template under that same number, hence
    // c.finger in the lookup below.
    EXPECT_EQ(u->Finger, c.finger);
    EXPECT_EQ(u->TemplateLen, static_cast<int>(c.length));
    EXPECT_EQ(People([&](auto &p) { return p.templates[{4242, c.finger}]; }), templ);

    ASSERT_EQ(Stlx_DownloadFingerPrint(h, idx, id, 3), 1);
    auto down = Take(STLX_RES_DLFINGERPRT);
    ASSERT_TRUE(down);
    const auto *t = reinterpret_cast<const STLX_RET_FINGERPRINT_STRU *>(down->payload.data());
    EXPECT_EQ(t->Result, 0);
    EXPECT_EQ(sim::IdOf(t->EmployeeId), 4242u);
    EXPECT_EQ(t->TemplateLen, static_cast<int>(c.length));
    EXPECT_EQ(sim::Bytes(t->Template, t->Template + c.length), templ);

    // A template of another length than the terminal's is a refusal, with no template bytes.
    People([&](auto &p) { return p.templates[{4242, c.finger}] = Pattern(c.length - 10, 1); });
    ASSERT_EQ(Stlx_DownloadFingerPrint(h, idx, id, 3), 1);
    down = Take(STLX_RES_DLFINGERPRT);
    ASSERT_TRUE(down);
    t = reinterpret_cast<const STLX_RET_FINGERPRINT_STRU *>(down->payload.data());
    EXPECT_EQ(t->Result, -1);
    // A refusal still reports the terminal's full length. The comparison below therefore covers
    // 338 or 15360 bytes and requires zero in each, so no part of the stored 328 or 15350 bytes
    // may reach the result.
    EXPECT_EQ(t->TemplateLen, static_cast<int>(c.length));
    EXPECT_EQ(sim::Bytes(t->Template, t->Template + c.length), sim::Bytes(c.length, 0));
}

INSTANTIATE_TEST_SUITE_P(Lengths, Templates, ::testing::ValuesIn(kTemplateCases),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

struct EnrolCase
{
    const char *name;
    const char *model;
    std::uint8_t finger;
    std::vector<int> codes; // requests of the chain, in order
};

const EnrolCase kEnrolCases[] = {
    {"ScanTwiceAndClearUp", "J8QEX", 1, {0x48, 0x4C, 0x5C, 0x5C, 0x44, 0x4C}},
    {"TerminalKeepsItsTemplate", "MIRU", 11, {0x48, 0x5C, 0x44}},
};

class Enrolment : public PersonFixture, public ::testing::WithParamInterface<EnrolCase>
{
};

} // namespace

TEST_P(Enrolment, ChainSendsItsCommandsInOrderAndPostsOneTemplate)
{
    const EnrolCase &c = GetParam();
    sim::TerminalState s;
    s.model = c.model;
    const std::size_t length = std::string(c.model) == "MIRU" ? 15360 : 338;
    s.people.enrolTemplate = Pattern(length, 9);
    s.people.persons.push_back(Encode({40, 4, 20, true}, WirePerson{.id = 77}));
    const int idx = Online(s);
    STLX_EMPLOYEE_KEY_STRU key{};
    sim::PutId(key.EmployeeId, 77);
    ASSERT_EQ(STlx_AddFingerprintOnline(h, idx, &key), 1);
    auto r = Take(STLX_RES_ADD_FINGERPRINT_ONLINE);
    ASSERT_TRUE(r);
    const auto *t = reinterpret_cast<const STLX_RET_FINGERPRINT_STRU *>(r->payload.data());
    EXPECT_EQ(t->Result, 0);
    EXPECT_EQ(t->Finger, c.finger);
    EXPECT_EQ(sim::Bytes(t->Template, t->Template + length), Pattern(length, 9));
    EXPECT_TRUE(sim.WaitFor([&] { return term->CountReceived(0x44) == 1 && !term->received.empty(); }, 2000));
    // The result can arrive before the chain's last request. J8QEX still owes its second 0x4C
    // while MIRU must send none, and an absence shows only after waiting a while; without the
    // pause Codes() could be read too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the closing delete, if any
    EXPECT_EQ(Codes(), c.codes);
    for (const auto &body : Sent(0x4C))
        EXPECT_EQ(body.back(), 255);
    // Each 0x5C body holds the five id bytes with the low byte last, the finger, then the step
    // counted from 0. J8QEX gives two bodies, ending in 1, 0 and 1, 1; MIRU gives one, ending in
    // 11, 0. The number of steps is already settled by the Codes() comparison.
    const auto steps = Sent(0x5C);
    for (std::size_t k = 0; k < steps.size(); ++k)
        EXPECT_EQ(steps[k], Bytes({0, 0, 0, 0, 77, c.finger, static_cast<int>(k)}));
    // Exactly one result: neither a second template nor the closing delete's answer.
    EXPECT_FALSE(Take(STLX_RES_ADD_FINGERPRINT_ONLINE, 300));
    EXPECT_FALSE(Take(STLX_RES_DEL_EMPLOYEE, 10));
}

INSTANTIATE_TEST_SUITE_P(Terminals, Enrolment, ::testing::ValuesIn(kEnrolCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(PersonFixture, EnrolmentRefusedByTheTerminalPostsOneFailure)
{
    const int idx = Online({});
    // Set after Online, so the refusal meets the enrolment and not the connecting. It is not
    // lifted again in this test.
    sim.Locked([&] {
        term->refuse.insert(0x5C);
        return 0;
    });
    STLX_EMPLOYEE_KEY_STRU key{};
    sim::PutId(key.EmployeeId, 78);
    ASSERT_EQ(STlx_AddFingerprintOnline(h, idx, &key), 1);
    auto r = Take(STLX_RES_ADD_FINGERPRINT_ONLINE);
    ASSERT_TRUE(r);
    // A failure posts the full-size structure too. Result is then read through the common
    // structure, which relies on both placing that field alike.
    EXPECT_EQ(r->payload.size(), sizeof(STLX_RET_FINGERPRINT_STRU));
    EXPECT_EQ(r->As<STLX_RET_COMMON_STRU>().Result, -1);
    EXPECT_FALSE(Take(STLX_RES_ADD_FINGERPRINT_ONLINE, 300));
    // The chain is over: a new enrolment starts.
    ASSERT_EQ(STlx_AddFingerprintOnline(h, idx, &key), 1);
    // 0x5C is still refused, so this run is not expected to succeed; only the arrival of a second
    // result matters.
    EXPECT_TRUE(Take(STLX_RES_ADD_FINGERPRINT_ONLINE));
}

TEST_F(PersonFixture, FaceEnrolmentFetchesTheFaceTemplate)
{
    sim::TerminalState s;
    s.model = "YUMOR1"; // face enrolment, one template per person
    const sim::Bytes face = Pattern(9000, 3);
    s.people.faces[std::uint64_t{79} << 8 | 4] = face; // the key: employee id, then the caller's byte
    const int idx = Online(s);
    STLX_EMPLOYEE_KEY_STRU key{};
    sim::PutId(key.EmployeeId, 79);
    key.Backup = 4;
    ASSERT_EQ(STlx_AddFingerprintOnline_FacePicture(h, idx, &key), 1);
    auto r = Take(STLX_RES_PORTRAIT_MODULE_ONLINE);
    ASSERT_TRUE(r);
    const auto head = r->As<STLX_RET_FACE_MODULE_STRU>();
    EXPECT_EQ(head.Result, 0);
    EXPECT_EQ(head.DataLen, 9000);
    // The face bytes follow the fixed structure directly, so the payload's size varies with
    // DataLen.
    EXPECT_EQ(sim::Bytes(r->payload.begin() + sizeof head, r->payload.end()), face);
    // The closing 0x4C may reach the terminal after the result is posted, so wait for it before
    // comparing the codes. The face comes through 0x6C requests, and 0x44, which both fingerprint
    // chains use, must not appear.
    EXPECT_TRUE(sim.WaitFor([&] { return term->CountReceived(0x4C) == 1; }, 2000));
    EXPECT_EQ(Codes(), (std::vector<int>{0x48, 0x5C, 0x6C, 0x6C, 0x6C, 0x4C})); // three face packets
    EXPECT_FALSE(Take(STLX_RES_ADD_FINGERPRINT_ONLINE, 300));
    EXPECT_FALSE(Take(STLX_RES_DEL_EMPLOYEE, 10));
}
