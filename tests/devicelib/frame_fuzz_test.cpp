// The frame cutter and the whole receive path under AddressSanitizer: any byte stream from a peer
// (short, oversized, wrong lengths, wrong CRC, junk) is cut without reading outside the buffer,
// and a manager fed such streams over loopback keeps running.
#include "devicelib/frame.h"
#include "devicelib/debug_log.h"
#include "devicelib/model_table.h"
#include "sdk_fixture.h"

#include <array>
#include <memory>
#include <random>

using namespace stlx;
using namespace stlx::test;

namespace {

// The buffer starts at the largest frame size and is then cut to the length BuildAnswer returns,
// so the vector's size is the length of the frame.
std::vector<std::uint8_t> Answer(std::uint32_t id, std::uint8_t code, std::uint8_t result, std::vector<std::uint8_t> body)
{
    std::vector<std::uint8_t> out(frame::kMaxFrame);
    out.resize(frame::BuildAnswer(out.data(), out.size(), id, code, result, body.data(), body.size()));
    return out;
}

// Cuts a stream delivered in the given piece sizes the way a receive buffer does; returns the codes.
std::vector<int> CutInPieces(const std::vector<std::uint8_t> &stream, std::size_t piece)
{
    // Exactly sized heap buffer so that the sanitizer sees any read past it.
    auto buf = std::make_unique<std::uint8_t[]>(stream.size() + 1);
    // Bytes that don't yet make a complete frame stay at the front of the buffer, and held is
    // their number. The next piece goes directly behind them.
    std::size_t held = 0;
    std::vector<int> codes;
    // The piece size must not be 0, or the position would never move. The last piece may be
    // shorter than the others.
    for (std::size_t pos = 0; pos < stream.size(); pos += piece) {
        const std::size_t n = std::min(piece, stream.size() - pos);
        std::memcpy(buf.get() + held, stream.data() + pos, n);
        // The bytes held back were all delivered earlier, so held + n can't exceed the stream's
        // length and the buffer is large enough for any way of cutting.
        held = frame::CutFrames(buf.get(), held + n, [&](const frame::FrameView &f) {
            codes.push_back(f.code);
            return true;
        });
    }
    return codes;
}

} // namespace

TEST(FrameCutting, FramesAreFoundWhateverTheSegmentation)
{
    // None of these three bytes is the start byte 0xA5, so the cutter has to skip them to find the
    // first frame.
    std::vector<std::uint8_t> stream = {0x00, 0x11, 0x22}; // junk before the first start byte
    const auto a = Answer(5, 0xC8, 0, {'J', '8', 'Q', 'E', 'X', 0, 0, 0});
    const auto b = Answer(5, 0xBC, 0, std::vector<std::uint8_t>(18, 1));
    // The request buffer is exactly as long as its fixed part and the two body bytes. Requests and
    // answers are laid out differently, and having one between two answers shows that the cutter
    // finds the right end for both.
    std::vector<std::uint8_t> request(frame::kRequestFixed + 2);
    const std::uint8_t body[2] = {1, 2};
    request.resize(frame::BuildRequest(request.data(), request.size(), 0, 0x7F, body, 2));
    stream.insert(stream.end(), a.begin(), a.end());
    stream.insert(stream.end(), request.begin(), request.end());
    stream.insert(stream.end(), b.begin(), b.end());
    // Pieces of one byte complete a frame only with its very last byte, while the whole stream at
    // once makes a single call deliver three frames. The codes and their order must be the same
    // each time.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{11}, stream.size()})
        EXPECT_EQ(CutInPieces(stream, piece), (std::vector<int>{0xC8, 0x7F, 0xBC})) << "pieces of " << piece;
}

TEST(FrameCutting, WrongCrcIsCutLikeAnyFrame)
{
    auto a = Answer(1, 0xB0, 0, std::vector<std::uint8_t>(22, 0));
    // Flipping all bits of the last byte surely changes the CRC. The frame is still handed over,
    // so whoever receives it from the cutter has to check the CRC.
    a.back() ^= 0xFF;
    EXPECT_EQ(CutInPieces(a, a.size()), (std::vector<int>{0xB0}));
}

TEST(FrameCutting, MaximumLengthAnswerWaitsForAllItsBytes)
{
    const auto big = Answer(1, 0xF2, 0, std::vector<std::uint8_t>(0xFFFF, 0x5A));
    // The 65,535 body bytes are the most a two-byte length can announce, and the frame adds 11 of
    // its own: start byte, four for the id, code, result, two for the length and two for the CRC.
    ASSERT_EQ(big.size(), 65546u);
    // The buffer has exactly the frame's size, so the sanitizer would report a read one byte
    // further.
    auto buf = std::make_unique<std::uint8_t[]>(big.size());
    std::memcpy(buf.get(), big.data(), big.size() - 1);
    int frames = 0;
    auto count = [&](const frame::FrameView &) {
        ++frames;
        return true;
    };
    // With one byte missing nothing is cut and all bytes stay where they are. That puts the
    // missing byte at buf[held], the last place in the buffer.
    std::size_t held = frame::CutFrames(buf.get(), big.size() - 1, count);
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(held, big.size() - 1);
    buf[held] = big.back();
    held = frame::CutFrames(buf.get(), held + 1, count);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(held, 0u);
}

TEST(FrameCutting, RandomStreamsNeverReadOutsideTheBuffer)
{
    // The fixed seed gives the same streams on each run, so a failure can be repeated.
    std::mt19937 rng(20261216);
    for (int round = 0; round < 3000; ++round) {
        // The length runs from 0 to 299, and an empty stream is one of the cases.
        std::vector<std::uint8_t> stream(rng() % 300);
        // About a quarter of the bytes are start bytes, where plain random bytes would give one in
        // 256. Most streams therefore get as far as the length handling and aren't just skipped as
        // junk.
        for (auto &b : stream)
            b = (rng() % 4 == 0) ? 0xA5 : static_cast<std::uint8_t>(rng());
        // Adding 1 keeps the piece size between 1 and 40; a 0 would never end the loop in
        // CutInPieces. The codes are ignored, since the sanitizer decides whether the round was
        // good.
        CutInPieces(stream, 1 + rng() % 40);
    }
}

TEST(FrameDump, SecretsAreMaskedInDumps)
{
    STLX_AUTH_STRU auth{};
    std::memcpy(auth.UserName, "admin", 5);
    std::memcpy(auth.Password, "\x12\x34\x56\x78", 4);
    std::vector<std::uint8_t> f(64);
    f.resize(frame::BuildRequest(f.data(), f.size(), 0, 0x04, reinterpret_cast<const std::uint8_t *>(&auth), 24));
    const std::string dump = FrameDump(f.data(), f.size());
    // The dump writes bytes as hex digits, so the password is looked for in that form. The shorter
    // search catches a mask that covers only part of it.
    EXPECT_EQ(dump.find("12345678"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("1234"), std::string::npos) << dump;
    // These are the hex digits of the first four letters of the user name. They show that the rest
    // of the body is still dumped and not masked as a whole.
    EXPECT_NE(dump.find("61646d69"), std::string::npos) << "the user name stays readable: " << dump;
}

// Malformed answers to every command the library sends: wrong lengths, short bodies, random bytes.
class HostileTerminal : public SdkFixture
{
};

TEST_F(HostileTerminal, MalformedAnswersNeverBreakTheManager)
{
    StartServer();
    std::mt19937 rng(7);
    auto &t = Connect();
    // Four commands now get bodies of 0 to 39 random bytes and a result of 0 or 1, which may or
    // may not fit what the library expects.
    sim.Locked([&] {
        for (int code : {0x04, 0x30, 0x3C, 0x48})
            t.SetHandler(static_cast<std::uint8_t>(code), [&rng](sim::Terminal &term, const sim::Frame &f) {
                sim::Bytes body(rng() % 40);
                for (auto &b : body)
                    b = static_cast<std::uint8_t>(rng());
                return std::vector<sim::Reply>{term.Answer(f, body, static_cast<std::uint8_t>(rng() % 2))};
            });
        // Unknown codes, a huge length that never completes, and frames with lengths longer than sent.
        t.PushRaw({0xA5, 0, 0, 0, 1, 0xFF, 0, 0, 0, 0, 0});
        t.PushRaw({0xA5, 0, 0, 0, 1, 0xDF, 0, 0, 3, 1, 2, 3, 0, 0});
        return 0;
    });
    auto online = Take(STLX_RES_DEV_ONLINE, 5000);
    ASSERT_TRUE(online);
    EXPECT_EQ(Stlx_GetRecordInfoStatus(h, online->idx), 1);
    // A result has to arrive even though the answer's content is random; a command that got no
    // result would leave its caller waiting.
    EXPECT_TRUE(Take(STLX_RES_RECORD_INFO, 3000));
    sim.Locked([&] {
        t.PushRaw({0xA5, 0, 0, 0, 1, 0xC8, 0, 0xFF, 0xFF, 1, 2}); // announces 65535 bytes, sends 2
        return 0;
    });
    // The announced body never arrives, so no result can signal that the bytes were handled. The
    // pause gives the manager time to receive them before the test ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST(ModelTable, DesignationsGiveTheirCapabilityWords)
{
    struct Row
    {
        const char *type;
        std::uint32_t flag;
        std::uint32_t machineIdSet;
    };
    // The rows hold full names, beginnings and near misses. MIRU2TOQ and MIRU2X share five
    // characters but differ in their words, and a blank at the end of X4KQ8Q changes the second
    // value from 0 to 1. VANXX gets the same values as an empty designation.
    const Row rows[] = {
        {"", 0x101204, 0},         {"Z8", 0x101204, 1},       {"Z8QEX", 0x101204, 1},    {"Z4QEX", 0x101204, 1},
        {"MIRU2YX", 0x740204, 1},  {"J8LUMA", 0x101204, 1},   {"X4KQ8Q ", 0x101204, 1},  {"X4KQ8Q", 0x101204, 0},
        {"D2QEX", 0x101102, 0},    {"D2KORA", 0x101204, 1},   {"B3ABC", 0x101102, 0},    {"KVX100", 0x101280, 1},
        {"KR4927KE", 0x104204, 1}, {"KR4927KX", 0x108204, 1}, {"UKTA5803", 0x102204, 1}, {"MIRU6", 0x120204, 1},
        {"MIRUSUXO", 0x120204, 1}, {"MIRU2OB", 0x140204, 1},  {"MIRU2TOQ", 0x140204, 1}, {"MIRU2X", 0x340204, 1},
        {"MIRU2Y", 0x740204, 1},   {"YUMOR1", 0x980204, 1},   {"YUMOR1Y", 0xF80204, 1},  {"YUMOR1X", 0xB10204, 1},
        {"YUMOR1YX", 0xF10204, 1}, {"Z6", 0x980204, 1},       {"Z6X", 0xB10204, 1},      {"SUXO9KY", 0xF80204, 1},
        {"VANXX", 0x101204, 0},    {"Q3E+-K", 0x101204, 0},   {"RU19", 0x101204, 1},     {"RU4", 0x101102, 0},
    };
    for (const auto &r : rows) {
        // The lookup takes a field of eight bytes filled up with zeros. No row is longer than
        // eight characters, so the copy fits, and a row of exactly eight leaves no zero at the
        // end.
        char type8[8] = {};
        std::memcpy(type8, r.type, std::strlen(r.type));
        EXPECT_EQ(DevTypeFlagForModel(type8), r.flag) << r.type;
        EXPECT_EQ(stlx_get_machine_id_cmd_set(type8), r.machineIdSet) << r.type;
    }
    // An eight-character designation fills the field; it equals only eight-character rows.
    const char full[8] = {'M', 'I', 'R', 'U', '2', 'T', 'O', 'Q'};
    EXPECT_EQ(DevTypeFlagForModel(full), 0x140204u);
    const char longer[8] = {'Z', '4', 'Q', 'E', 'X', 'A', 'B', 'C'};
    EXPECT_EQ(stlx_get_machine_id_cmd_set(longer), 1u); // begins with Z4QEX
}

TEST(ModelTable, TemplateLengthFollowsTheLengthBits)
{
    // The length depends on one bit of the word: 0x102204 contains 0x2000 and gives 2400, while
    // 0x104204 contains 0x4000 and gives 2048. The last row, 0x103000, has both 0x1000 and 0x2000
    // and gives 338, so 0x1000 goes first.
    const std::pair<std::uint32_t, int> rows[] = {{0x102204, 2400}, {0x104204, 2048},  {0x108204, 6144},
                                                  {0x110204, 2052}, {0x120204, 15360}, {0x140204, 2056},
                                                  {0x180204, 1028}, {0x101204, 338},   {0x103000, 338}};
    for (auto [flag, len] : rows)
        EXPECT_EQ(dev_type_to_fp_len(flag), len) << std::hex << flag;
}

// Every command answered with random bodies, lengths and results; pushed frames in between.
TEST_F(HostileTerminal, RandomAnswersToEveryCommand)
{
    StartServer();
    // The handlers stay with the terminals after this test's local variables are gone. Each one
    // holds a share of the generator and so keeps it alive.
    auto rng = std::make_shared<std::mt19937>(11);
    std::vector<sim::Terminal *> terms;
    for (int k = 0; k < 4; ++k) {
        sim::TerminalState s;
        // Different machine ids keep the four terminals apart. Their models differ so that
        // commands tied to a certain model, such as those for T-records and KVX tables, find a
        // terminal that takes them.
        s.machineId = static_cast<std::uint32_t>(k + 1);
        s.model = std::array<const char *, 4>{"J8QEX", "MIRU2YX", "KVX1", "YUMOR1"}[static_cast<std::size_t>(k)];
        s.records.assign(30, sim::MakeRecord(1, 2));
        terms.push_back(&Connect(s));
    }
    const auto online = TakeAll(STLX_RES_DEV_ONLINE, terms.size());
    ASSERT_EQ(online.size(), terms.size());
    sim.Locked([&] {
        // The random answers are put in place only after all four terminals are online, so the
        // connection itself went through with proper ones. The loop stops below 0x80 because the
        // top bit marks answers.
        for (auto *t : terms)
            for (int code = 0; code < 0x80; ++code)
                if (code != 0x3C) // keep the terminal's counters answered, so it is polled on
                    t->SetHandler(static_cast<std::uint8_t>(code), [rng](sim::Terminal &term, const sim::Frame &f) {
                        auto &r = *rng;
                        // One body in three may have up to 399 bytes, the others at most 29, so
                        // both short and overlong bodies occur for the same command.
                        sim::Bytes body(r() % 3 == 0 ? r() % 400 : r() % 30);
                        for (auto &b : body)
                            b = static_cast<std::uint8_t>(r());
                        // Extended answers keep their type and answer sub-command so that they reach
                        // the sub-protocols' parsers.
                        if (f.code == 0x6C && f.body.size() >= 2 && body.size() >= 2 && r() % 4 != 0) {
                            // The answer's sub-command is the request's plus 8: a request that
                            // starts with 58, 2 is answered with 58, 10. One suitable answer in
                            // four keeps its random bytes and so tests the check in front of the
                            // parsers.
                            body[0] = f.body[0];
                            body[1] = static_cast<std::uint8_t>(f.body[1] + 8);
                        }
                        // About one answer in three reports result 1, so the paths for refused
                        // commands run too.
                        std::vector<sim::Reply> replies{term.Answer(f, body, static_cast<std::uint8_t>(r() % 3 == 0))};
                        if (r() % 4 == 0) { // a pushed frame of random length behind it (0xEC: table data)
                            const std::uint8_t pushed[] = {0xDF, 0xAF, 0xEC};
                            sim::Bytes extra(r() % 40, 0x5A);
                            // A body of 0 or 1 bytes has no second byte to set, and it goes out as
                            // it is.
                            if (extra.size() >= 2)
                                extra[1] = 13;
                            replies.push_back(sim::Reply{pushed[r() % 3], 0, extra, std::nullopt});
                        }
                        return replies;
                    });
    });
    // One zeroed block serves as the input of many exports. It has to be at least as long as the
    // largest length passed with it, the 400 bytes of the face template.
    std::uint8_t block[400] = {};
    STLX_RECORD_QUERY_STRU query{};
    STLX_DEL_RECORD_STRU del{1, {}, 3};
    STLX_AUTH_STRU auth{};
    // The return values are ignored, since a command may be refused for one model and accepted for
    // another. All commands are handed over without waiting, so the answers come while others are
    // still queued.
    for (const auto &o : online) {
        const int i = o.idx;
        Stlx_DownloadAllRecords(h, i);
        Stlx_DownloadAllNewRecords(h, i);
        Stlx_DownloadRecordByEmployeeIdAndTime(h, i, &query);
        Stlx_GetRecordNumByEmployeeIdAndTime(h, i, &query);
        Stlx_DeleteRecordInfo(h, i, &del);
        Stlx_UploadRecord(h, i, reinterpret_cast<STLX_ATT_RECORD *>(block));
        Stlx_GetBasicConfigInfo(h, i);
        Stlx_GetBasicConfigInfo2(h, i);
        Stlx_GetTime(h, i);
        Stlx_GetInfomationCode(h, i);
        Stlx_GetUserAttendanceStatusInfo(h, i);
        Stlx_GetCardNo(h, i);
        Stlx_GetSpecialStatus(h, i);
        Stlx_GetGPRS_INFO_REQ(h, i);
        Stlx_GetMachineId(h, i);
        Stlx_GetTeamInfo(h, i, 1);
        Stlx_GetTeamInfo2(h, i, 1, 2, 3);
        Stlx_GetStatusSwitch(h, i, 1);
        Stlx_GetStatusSwitch_EXT(h, i, 1);
        Stlx_GetWIFI_INFO_REQ(h, i, 0);
        Stlx_GetNetConfig(h, i);
        Stlx_GetDevExtInfo(h, i);
        Stlx_GetBellInfo(h, i);
        Stlx_RebootDevice(h, i);
        Stlx_ConnectionAuthentication(h, i, &auth);
        Stlx_SetMachineId(h, i, 99);
        const STLX_EMPLOYEE_KEY_STRU key{{0, 0, 0, 0, 1}, 0x80};
        Stlx_ListPersonInfo(h, i);
        Stlx_DownloadEmployee3Info(h, i, 0);
        Stlx_GetPersonInfoEx(h, i, &key);
        Stlx_GetOnePersonInfo(h, i, block);
        Stlx_ModifyPersonInfo(h, i, block, 1);
        Stlx_UploadEmployee2UnicodeInfo(h, i, block, 9);
        Stlx_ModifyPersonInfoEx(h, i, block, 2);
        Stlx_DeletePersonInfo(h, i, &key);
        Stlx_DownloadFingerPrint(h, i, block, 1);
        Stlx_UploadFingerPrint(h, i, block, 1, block, 338);
        STlx_AddFingerprintOnline(h, i, &key);
        Stlx_TM_DownloadAllNewRecords(h, i);
        Stlx_TM_UploadRecord(h, i, reinterpret_cast<STLX_T_RECORD *>(block));
        Stlx_TM_DownloadRecordByEmployeeIdAndTime(h, i, &query);
        Stlx_DownloadFacePictureModule(h, i, &key);
        Stlx_UploadFacePictureModule(h, i, &key, block, 400);
        Stlx_ThroughPhoto_list_REQ(h, i, block);
        Stlx_ThroughPhoto_delete_by_recid_REQ(h, i, block);
        Stlx_ThroughPhoto_Download_by_recid_REQ(h, i, block);
        Stlx_GetVerificationInfo(h, i);
        Stlx_SetVerificationInfo(h, i, 1, 2);
        Stlx_KVX_Download_Common(h, i, 3);
        Stlx_KVX_Upload_Common(h, i, 58, 2, block, 8);
        Stlx_KVX_Delete_Common(h, i, 58, 2, block, 8);
        Stlx_KVX_Init_Common(h, i, 9);
        Stlx_cmd_json(h, i, "{}", 2);
    }
    // Whatever came back was read within its bounds (the sanitizers watch); the manager still runs.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    // How many results arrive depends on the random answers, so the loop runs for a fixed time
    // instead of waiting for a number. The steady clock isn't affected by changes of the system
    // time.
    while (std::chrono::steady_clock::now() < end) {
        Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // At least one result must have come through; otherwise the run would pass with a manager that
    // had stopped.
    EXPECT_GT(seen.size(), 0u);
}

TEST(SdkSettingsFile, ReadsFourIntegersEachFromItsOwnSection)
{
    struct Case
    {
        const char *text;
        SdkConfig expected;
    };
    // The expected values stand in the order Debug, LogFile, SetRecordFlag, SetAutoDownload. A
    // value is read up to its first character that is no digit, so 2x gives 2 and abc gives 0. A
    // missing entry also gives 0.
    const Case cases[] = {
        {"[Debug]\nDebug=1\n[LogFile]\nLogFile = 1\n[SetRecordFlag]\nSetRecordFlag=1\n[SetAutoDownload]\nSetAutoDownload=1\n",
         {1, 1, 1, 1}},
        {"[debug]\r\nDEBUG=1\r\n[logfile]\r\nlogfile=2x\r\n", {1, 2, 0, 0}}, // case-insensitive, CRLF, digits as far as they go
        {"[Debug]\nLogFile=1\n[LogFile]\nDebug=1\n", {0, 0, 0, 0}},          // a key counts only in its own section
        {"[Debug]\nDebug=1\nDebug=0\n", {1, 0, 0, 0}},                       // the first entry counts
        {"[SetAutoDownload]\nSetAutoDownload=abc\n", {0, 0, 0, 0}},
    };
    const std::string path = testing::TempDir() + "vantrel_sdk_test.ini";
    for (const auto &c : cases) {
        // Opening with "w" empties the file, so nothing of the case before remains. It is closed
        // before ReadSdkConfig opens it, because the text may still be in the stream's buffer
        // until then.
        FILE *f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(c.text, f);
        std::fclose(f);
        const SdkConfig got = ReadSdkConfig(path.c_str());
        EXPECT_EQ(got.Debug, c.expected.Debug) << c.text;
        EXPECT_EQ(got.LogFile, c.expected.LogFile) << c.text;
        EXPECT_EQ(got.SetRecordFlag, c.expected.SetRecordFlag) << c.text;
        EXPECT_EQ(got.SetAutoDownload, c.expected.SetAutoDownload) << c.text;
    }
    // A file that doesn't exist is no error for the caller: all four settings come back as 0, as
    // if the file were empty.
    const SdkConfig missing = ReadSdkConfig((testing::TempDir() + "no_such_file.ini").c_str());
    EXPECT_EQ(missing.Debug + missing.LogFile + missing.SetRecordFlag + missing.SetAutoDownload, 0);
}
