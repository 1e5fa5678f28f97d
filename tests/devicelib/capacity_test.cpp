// A manager holds 2047 terminals; the 2048th connection is closed at once and the others stay.
#include "devicelib/vantrel_sdk.h"
#include "platform/crc16.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int ConnectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The terminal's keep-alive frame (code 0x7F, no body): a connection that has sent a frame is a
// terminal, not an idle socket that the library closes after a few seconds.
void SendKeepAlive(int fd)
{
    std::uint8_t f[10] = {0xA5, 0, 0, 0, 0, 0x7F, 0, 0};
    const std::uint16_t crc = CalcCrc16(f, 8);
    f[8] = static_cast<std::uint8_t>(crc & 0xFF);
    f[9] = static_cast<std::uint8_t>(crc >> 8);
    ASSERT_EQ(::send(fd, f, sizeof f, MSG_NOSIGNAL), 10);
}

// Waits until fd has bytes or is closed; returns what recv returned (-2 on time-out).
long AwaitData(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0)
        return -2;
    char buf[64];
    return ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
}

} // namespace

TEST(SdkCapacity, The2048thConnectionIsClosedAndTheOthersStay)
{
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 4500) {
        lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 8192);
        ::setrlimit(RLIMIT_NOFILE, &lim);
    }
    if (lim.rlim_cur < 4200)
        GTEST_SKIP() << "this test holds both ends of 2,048 connections: it needs about 4,200 open files, "
                     << "the hard limit here is " << lim.rlim_max;

    STLX_HANDLE h = Stlx_Start_With_Param(0, 0);
    ASSERT_NE(h, nullptr);
    const int port = Stlx_Get_Service_Port(h);
    std::vector<int> fds;
    for (int k = 0; k < 2047; ++k) {
        const int fd = ConnectLoopback(port);
        ASSERT_GE(fd, 0);
        SendKeepAlive(fd);
        fds.push_back(fd);
    }
    // Every accepted terminal is greeted by the identification request.
    std::vector<bool> greeted(fds.size(), false);
    std::size_t remaining = fds.size();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (remaining > 0 && std::chrono::steady_clock::now() < end) {
        std::vector<pollfd> set;
        std::vector<std::size_t> which;
        for (std::size_t k = 0; k < fds.size(); ++k)
            if (!greeted[k]) {
                set.push_back({fds[k], POLLIN, 0});
                which.push_back(k);
            }
        if (::poll(set.data(), set.size(), 200) <= 0)
            continue;
        for (std::size_t n = 0; n < set.size(); ++n)
            if (set[n].revents) {
                ASSERT_GT(AwaitData(set[n].fd, 0), 0) << "connection " << which[n] << " was closed";
                greeted[which[n]] = true;
                --remaining;
            }
    }
    ASSERT_EQ(remaining, 0u);
    const int extra = ConnectLoopback(port);
    ASSERT_GE(extra, 0);
    EXPECT_EQ(AwaitData(extra, 5000), 0) << "the 2048th connection must be closed";
    ::close(extra);
    // The others stay connected: nothing closed them.
    int closed = 0;
    for (int fd : fds)
        if (AwaitData(fd, 0) == 0)
            ++closed;
    EXPECT_EQ(closed, 0);
    for (int fd : fds)
        ::close(fd);
    Stlx_Stop(h);
}
