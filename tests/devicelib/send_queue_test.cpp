// The send queue of a terminal socket, run with the sanitizers: what the socket does not take waits
// in the terminal's own queue; a queue that stops moving for the answer time-out, or grows past its
// limit, marks the terminal for dropping; a queue the peer drains marks nothing.
#include "devicelib/stlx_private.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

using namespace stlx;

namespace {

struct QueueFixture : ::testing::Test
{
    void SetUp() override
    {
        ts = TsInit(0, nullptr, false); // client mode: no listener, no manager needed to send
        ASSERT_NE(ts, nullptr);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
        const int small = 4096;
        ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        idx = TsAddUsrSkt(ts, ends[0]);
        ASSERT_GT(idx, 0);
    }
    void TearDown() override
    {
        TsFree(ts);
        ::close(ends[1]);
    }
    std::vector<int> Stalled(std::uint32_t at)
    {
        std::vector<int> out;
        TsStalledClients(ts, at, out);
        return out;
    }
    // Reads what the peer has been sent so far into received.
    void Drain()
    {
        std::uint8_t buf[65536];
        for (long got; (got = ::recv(ends[1], buf, sizeof buf, MSG_DONTWAIT)) > 0;)
            received.insert(received.end(), buf, buf + got);
    }

    TS_MAIN_STRU *ts = nullptr;
    int ends[2] = {-1, -1};
    int idx = 0;
    std::vector<std::uint8_t> received;
    std::vector<std::uint8_t> frame = std::vector<std::uint8_t>(60000, 0xA5);
};

} // namespace

TEST_F(QueueFixture, BytesTheSocketDoesNotTakeWaitAndArriveInOrder)
{
    for (int k = 0; k < 8; ++k) {
        frame[0] = static_cast<std::uint8_t>(k);
        ASSERT_EQ(TsSendData(ts, idx, frame.data(), frame.size()), static_cast<long>(frame.size()));
    }
    const std::uint32_t now = NowTick();
    EXPECT_TRUE(Stalled(now).empty());
    EXPECT_EQ(Stalled(now + kAnswerTimeoutMs), std::vector<int>{idx}) << "nothing taken for the answer time-out";

    // The peer reads; every write-ready event hands the socket more until the queue is empty.
    std::vector<epoll_event> events(8);
    for (int round = 0; round < 2000 && received.size() < 8 * frame.size(); ++round) {
        Drain();
        TsIsFdset(ts, events, TsWait(ts, events, 10));
    }
    Drain();
    ASSERT_EQ(received.size(), 8 * frame.size());
    for (std::size_t k = 0; k < 8; ++k)
        EXPECT_EQ(received[k * frame.size()], k) << "frame " << k << " in its place";
    EXPECT_TRUE(Stalled(NowTick() + kAnswerTimeoutMs).empty()) << "a drained queue stalls nothing";
}

TEST_F(QueueFixture, AQueuePastItsLimitRefusesAndMarksTheTerminal)
{
    std::size_t accepted = 0;
    long last = 0;
    while ((last = TsSendData(ts, idx, frame.data(), frame.size())) > 0 && accepted < 4 * kSendQueueLimit)
        accepted += static_cast<std::size_t>(last);
    EXPECT_EQ(last, -1);
    EXPECT_GT(accepted, kSendQueueLimit - frame.size());
    EXPECT_LE(accepted, kSendQueueLimit + 65536);
    EXPECT_EQ(Stalled(NowTick()), std::vector<int>{idx});
    EXPECT_EQ(TsSendData(ts, idx, frame.data(), 10), -1) << "nothing more is taken for a terminal being dropped";
}
