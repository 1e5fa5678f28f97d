/*
 * Starts the library in server or client mode, lets simulated terminals connect to it and collects
 * what it reports. A test calls StartServer or StartClientMode first, since the handle, and in
 * server mode the port, exist only after that. Drain moves results from the library into seen, and
 * Take picks them out by type, so a test may ask for results in another order than they came.
 * TearDown ends both sides.
 */
#pragma once
// A manager of the device library and simulated terminals over loopback, and a result collector.
#include "devicelib/vantrel_sdk.h"
#include "tools/terminal_sim.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

namespace stlx::test {

struct Result
{
    int idx = 0;
    int type = 0;
    std::vector<std::uint8_t> payload;
    // A payload shorter than T leaves the remaining bytes zero, so a test that depends on the
    // length has to check payload.size() itself.
    template <class T> T As() const
    {
        T value{};
        std::memcpy(&value, payload.data(), std::min(sizeof value, payload.size()));
        return value;
    }
};

class SdkFixture : public ::testing::Test
{
protected:
    void TearDown() override
    {
        sim.Stop();
        // A test that stops the manager itself must set h to null, or it would be stopped a second
        // time here.
        if (h)
            Stlx_Stop(h);
    }

    void StartServer()
    {
        h = Stlx_Start_With_Param(0, 0);
        ASSERT_NE(h, nullptr);
        port = static_cast<std::uint16_t>(Stlx_Get_Service_Port(h));
        sim.Start();
    }

    void StartClientMode()
    {
        h = Stlx_Start_With_Param(1, 0);
        ASSERT_NE(h, nullptr);
        sim.Start();
    }

    sim::Terminal &Connect(sim::TerminalState state = {}) { return sim.AddConnecting("127.0.0.1", port, std::move(state)); }

    // Takes every queued result into seen.
    void Drain()
    {
        std::vector<char> buf(1 << 20);
        int idx = 0, type = 0;
        for (;;) {
            const int n = Stlx_Update(h, &idx, &type, buf.data(), static_cast<int>(buf.size()));
            if (n == 0)
                return;
            // A negative count would leave the same result at the head of the queue and this loop
            // would never end, so it fails the test.
            ASSERT_GT(n, 0);
            seen.push_back({idx, type, std::vector<std::uint8_t>(buf.begin(), buf.begin() + n)});
        }
    }

    // The next result of this type not taken yet (results of other types stay in seen).
    std::optional<Result> Take(int type, int timeoutMs = 3000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            Drain();
            for (std::size_t k = 0; k < seen.size(); ++k)
                if (seen[k].type == type) {
                    Result r = seen[k];
                    seen.erase(seen.begin() + static_cast<long>(k));
                    return r;
                }
            // Checked after the look, so even the shortest time-out gives one full pass.
            if (std::chrono::steady_clock::now() > end)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The time-out holds for each result and not for the whole set. On a miss the list comes back
    // short, so callers check its size.
    std::vector<Result> TakeAll(int type, std::size_t count, int timeoutMs = 5000)
    {
        std::vector<Result> out;
        while (out.size() < count) {
            auto r = Take(type, timeoutMs);
            if (!r)
                break;
            out.push_back(*r);
        }
        return out;
    }

    // Connects a terminal and waits for its online result; returns its client index (and the
    // simulated terminal through terminal when given).
    int ConnectOnline(sim::TerminalState state = {}, sim::Terminal **terminal = nullptr)
    {
        sim::Terminal &t = Connect(std::move(state));
        if (terminal)
            *terminal = &t;
        auto online = Take(STLX_RES_DEV_ONLINE);
        EXPECT_TRUE(online.has_value());
        return online ? online->idx : -1;
    }

    STLX_HANDLE h = nullptr;
    std::uint16_t port = 0;
    sim::SimHost sim;
    std::vector<Result> seen;
};

inline std::vector<std::uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<std::uint8_t> out;
    for (int v : list)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

} // namespace stlx::test
