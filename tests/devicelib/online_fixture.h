#pragma once
// A terminal online with its counters read and the requests it received, for the tests of the
// commands; persons in a terminal's wire layout for the person and template tests.
#include "devicelib/stlx_private.h"
#include "sdk_fixture.h"

namespace stlx::test {

// One person in a wire layout: id, password, card, name, department/group/mode, Fp_Status, the
// reserved bytes, Special, zeros for the tails.
struct WirePerson
{
    std::uint64_t id = 1;
    std::uint8_t digits = 4;
    std::uint32_t password = 1234;
    std::uint32_t card = 0x00ABCDEF;
    std::string name = "Ann";
    std::uint8_t dept = 2, group = 3, mode = 4;
    std::uint16_t fp = 0x0201;
    std::uint8_t special = 9;
};

struct WireForm
{
    std::size_t size, cardLen, nameLen;
    bool reserved;
};

inline sim::Bytes Encode(const WireForm &w, const WirePerson &p)
{
    sim::Bytes r(w.size, 0);
    std::uint8_t *o = r.data();
    sim::PutId(o, p.id);
    o += 5;
    sim::PutBe(o, static_cast<std::uint32_t>(p.digits) << 20 | p.password, 3);
    o += 3;
    if (w.cardLen == 7)
        for (int k = 0; k < 7; ++k)
            o[k] = static_cast<std::uint8_t>(0x11 * (k + 1));
    else
        sim::PutBe(o, p.card, w.cardLen);
    o += w.cardLen;
    std::memcpy(o, p.name.data(), std::min(p.name.size(), w.nameLen));
    o += w.nameLen;
    *o++ = p.dept;
    *o++ = p.group;
    *o++ = p.mode;
    sim::PutBe(o, p.fp, 2);
    o += 2;
    if (w.reserved) {
        *o++ = 0x5A;
        *o++ = 0x5B;
    }
    *o = p.special;
    return r;
}

class OnlineFixture : public SdkFixture
{
protected:
    // Connects a terminal, sets DevTypeFlag when asked (the record families that no model of the
    // table gives), reads the counters so that lists know their totals.
    int Online(sim::TerminalState state, std::optional<std::uint32_t> flag = std::nullopt)
    {
        if (!h)
            StartServer();
        term = &Connect(std::move(state));
        auto online = Take(STLX_RES_DEV_ONLINE);
        EXPECT_TRUE(online);
        const int idx = online ? online->idx : 0;
        if (flag) {
            std::lock_guard lock(h->cs);
            h->devices[idx]->DevTypeFlag = *flag;
        }
        EXPECT_EQ(Stlx_GetRecordInfoStatus(h, idx), 1);
        EXPECT_TRUE(Take(STLX_RES_RECORD_INFO));
        seen.clear();
        sim.Locked([&] {
            term->received.clear();
            return 0;
        });
        return idx;
    }

    // Bodies of the requests of a code the terminal received, in order.
    std::vector<sim::Bytes> Sent(std::uint8_t code)
    {
        return sim.Locked([&] {
            std::vector<sim::Bytes> out;
            for (const auto &f : term->received)
                if (f.code == code)
                    out.push_back(f.body);
            return out;
        });
    }

    // Codes of the requests received, leaving out the counter polls.
    std::vector<int> Codes()
    {
        return sim.Locked([&] {
            std::vector<int> out;
            for (const auto &f : term->received)
                if (f.code != 0x3C)
                    out.push_back(f.code);
            return out;
        });
    }

    // The terminal answers requests of this code with half their body.
    void AnswerShort(std::uint8_t code)
    {
        sim.Locked([&] { return term->shortBody.insert(code); });
    }

    template <class F> auto People(F f)
    {
        return sim.Locked([&] { return f(term->state.people); });
    }

    sim::Terminal *term = nullptr;
};

using PersonFixture = OnlineFixture;

} // namespace stlx::test
