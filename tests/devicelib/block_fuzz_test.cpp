// Under the sanitizers: random answers to the message, photo, firmware and log-record commands in
// every terminal form, random datagrams answering the UDP search and set-up, the message layout
// table, and the set-up frame's password in frame dumps.
#include "devicelib/commands.h"
#include "devicelib/debug_log.h"
#include "sdk_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

using namespace stlx;
using namespace stlx::test;

// Six flag values go through MessageLayoutFor. In each row the message size less the head is 200,
// 96 or 48 bytes: 240 - 40 and 217 - 17 both give 200. The second three rows have heads 23 bytes
// shorter than the first three but the same result types, so the head length must not influence
// which result is reported.
TEST(MessageLayout, EveryCodingAndIdWidthHasItsSizesAndResults)
{
    struct Row
    {
        std::uint32_t flag;
        std::size_t size, head;
        bool utf16;
        int read, add, heads;
    };
    const Row rows[] = {
        {0x100444, 240, 40, true, 34, 35, 36}, {0x101240, 130, 34, true, 13, 15, 20}, {0x101140, 82, 34, false, 12, 14, 17},
        {0x100404, 217, 17, true, 34, 35, 36}, {0x101204, 107, 11, true, 13, 15, 20}, {0x101102, 59, 11, false, 12, 14, 17},
    };
    for (const auto &r : rows) {
        const MessageLayout l = MessageLayoutFor(r.flag);
        EXPECT_EQ(l.messageBytes, r.size) << std::hex << r.flag;
        EXPECT_EQ(l.headBytes, r.head) << std::hex << r.flag;
        EXPECT_EQ(l.utf16, r.utf16) << std::hex << r.flag;
        // The three types are compared as one vector, so a mismatch prints all of them together.
        EXPECT_EQ(std::vector<int>({l.readType, l.addType, l.headsType}), std::vector<int>({r.read, r.add, r.heads}));
    }
}

TEST(FrameDump, SetupPasswordIsMasked)
{
    // The name starts at offset 33 and the password at 45, inside a body of 161 bytes. Moving
    // either offset would put the bytes outside the field that the dump has to mask.
    std::vector<std::uint8_t> body(161, 0);
    std::memcpy(body.data() + 33, "admin", 5);
    const std::uint8_t password[6] = {0x13, 0x57, 0x9b, 0xdf, 0x24, 0x68};
    std::memcpy(body.data() + 45, password, sizeof password);
    std::vector<std::uint8_t> f(200);
    // The buffer starts larger than needed and is then cut to the length BuildRequest returns, so
    // the dump sees exactly one frame and no trailing zeros.
    f.resize(frame::BuildRequest(f.data(), f.size(), 0, 0x03, body.data(), body.size()));
    const std::string dump = FrameDump(f.data(), f.size());
    // The first four and the last four password bytes are searched for in lower-case hex, so
    // either run left readable fails the test.
    EXPECT_EQ(dump.find("13579bdf"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("9bdf2468"), std::string::npos) << dump;
}

class HostileBlocks : public SdkFixture
{
};

// Three terminals answer with random bodies while every command is issued in three rounds. Return
// values are ignored on purpose: the test asks that the library survives and goes on delivering
// results, not that a given command succeeds.
TEST_F(HostileBlocks, RandomAnswersToTheBlockCommands)
{
    StartServer();
    // The seed is fixed. The generator is shared because each handler keeps a copy of the pointer,
    // and the handlers stay in the simulator after this function's locals are gone.
    auto rng = std::make_shared<std::mt19937>(23);
    std::vector<sim::Terminal *> terms;
    for (int k = 0; k < 3; ++k) {
        sim::TerminalState s;
        s.machineId = static_cast<std::uint32_t>(k + 1);
        s.model = k == 2 ? "MIRU2YX" : "J8QEX";
        if (k == 1) {
            s.flagByte = 0x41;
            s.protocolByte = 2;
        }
        terms.push_back(&Connect(s));
    }
    // Handlers are replaced only after all three terminals are online, so identification still
    // gets the simulator's normal answers.
    const auto online = TakeAll(STLX_RES_DEV_ONLINE, terms.size());
    ASSERT_EQ(online.size(), terms.size());
    sim.Locked([&] {
        for (auto *t : terms)
            for (int code : {0x10, 0x11, 0x13, 0x2A, 0x2B, 0x2C, 0x2D, 0x56, 0x57, 0x58, 0x59})
                t->SetHandler(static_cast<std::uint8_t>(code), [rng](sim::Terminal &term, const sim::Frame &f) {
                    auto &r = *rng;
                    // About a third of the bodies have 0 to 599 bytes and the rest 0 to 39, so
                    // empty, truncated and overlong answers all occur.
                    sim::Bytes body(r() % 3 == 0 ? r() % 600 : r() % 40);
                    // A quarter of the bytes are forced into 0 to 3, which makes small counts and
                    // indices common in otherwise random data.
                    for (auto &b : body)
                        b = static_cast<std::uint8_t>(r() % 4 == 0 ? r() % 4 : r());
                    std::vector<sim::Reply> replies{term.Answer(f, body, static_cast<std::uint8_t>(r() % 4 == 0))};
                    if (r() % 4 == 0) // a pushed log entry of random length behind it
                        replies.push_back(sim::Reply{0x93, 0, sim::Bytes(r() % 60, 5), std::nullopt});
                    return replies;
                });
        return 0;
    });
    std::uint8_t block[64] = {};
    // 70,000 bytes is more than 65,535, so the file size does not fit in 16 bits.
    const std::vector<std::uint8_t> file(70000, 1);
    for (int round = 0; round < 3; ++round)
        for (const auto &o : online) {
            const int i = o.idx;
            // Byte 8 is 1, 0 and 3 in rounds 0, 1 and 2; the rest of the block stays zero for
            // every call that takes it.
            block[8] = static_cast<std::uint8_t>(round == 0 ? 1 : round == 1 ? 0 : 3);
            Stlx_ManageLogRecord(h, i, block);
            Stlx_UploadFile(h, i, 1, "fw", file.data(), static_cast<int>(file.size()));
            Stlx_UpdateDevStatus(h, i);
            Stlx_MsgGetByIdx(h, i, 1);
            Stlx_MsgAddNew(h, i, block, 64);
            Stlx_MsgGetAllHead(h, i);
            Stlx_MsgDelByIdx(h, i, 1);
            Stlx_GetPictureNumber(h, i);
            Stlx_GetPictureAllHeadInfo(h, i);
            Stlx_GetPictureByEmployeeIdAndTime(h, i, reinterpret_cast<const STLX_PICTURE_KEY_STRU *>(block));
            Stlx_GetPictureByEmployeeIdAndTime_VER_4_NEWID(h, i, block);
            Stlx_DelPictureByEmployeeIdAndTime(h, i, reinterpret_cast<const STLX_PICTURE_KEY_STRU *>(block));
            Stlx_DelPictureByEmployeeIdAndTime_VER_4_NEWID(h, i, block);
        }
    // Random answers make the number and kind of results unpredictable, so the loop collects for a
    // fixed three seconds instead of waiting for particular ones.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < end) {
        Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The loops make 3 x 3 x 13 = 117 calls; more than 20 results shows that the queue kept
    // moving.
    EXPECT_GT(seen.size(), 20u);
}

TEST_F(HostileBlocks, RandomDatagramsAnswerTheSearchAndTheSetup)
{
    StartServer();
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port is left at zero, so the system picks a free one at bind and getsockname reads it
    // back.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    // The target has to be set before either job starts, so that the request reaches this socket.
    ASSERT_EQ(Stlx_SetUdpSearchTarget(h, "127.0.0.1", ntohs(addr.sin_port), 0), 1);
    std::mt19937 rng(5);
    STLX_UDP_CFG_STRU cfg{};
    for (int job = 0; job < 2; ++job) {
        ASSERT_EQ(job == 0 ? STlx_Udp_Search_Dev(h) : STlx_Udp_Set_Dev_Config(h, &cfg), 1);
        std::uint8_t request[256];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        // This blocks until the request arrives and stores the sender's address, to which all the
        // random datagrams are then sent.
        ASSERT_GT(::recvfrom(fd, request, sizeof request, 0, reinterpret_cast<sockaddr *>(&from), &fromLen), 0);
        for (int k = 0; k < 300; ++k) {
            // Frames with right and wrong lengths, several to a datagram, and plain junk.
            std::vector<std::uint8_t> d;
            // Each pass goes on with a chance of two in three, so about a third of the datagrams
            // are empty and a few hold many frames.
            while (d.size() < 1500 && rng() % 3 != 0) {
                std::vector<std::uint8_t> body(rng() % 200);
                for (auto &b : body)
                    b = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0 : rng());
                std::vector<std::uint8_t> f(frame::kMaxFrame);
                f.resize(frame::BuildAnswer(f.data(), f.size(), rng(), static_cast<std::uint8_t>(rng() % 2 ? 0x82 : 0x83),
                                            static_cast<std::uint8_t>(rng() % 2), body.data(), body.size()));
                if (rng() % 4 == 0)
                    f[8] = static_cast<std::uint8_t>(rng()); // a length that does not match
                // A cut frame moves the start of the next one to where its stated length does not
                // lead.
                if (rng() % 5 == 0)
                    f.resize(rng() % f.size());
                d.insert(d.end(), f.begin(), f.end());
            }
            ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&from), fromLen);
        }
        // Despite the junk, each job must end with its own result within ten seconds; the second
        // job starts only after the first has reported.
        auto done = Take(job == 0 ? STLX_RES_UDP_SEARCH_DEV : STLX_RES_UDP_SET_DEV_CONFIG, 10000);
        ASSERT_TRUE(done);
        if (job == 0)
            EXPECT_LE(done->As<STLX_RET_UDP_SEARCH_STRU>().Count, 100);
    }
    ::close(fd);
}
